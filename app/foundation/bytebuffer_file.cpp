// PutLongBEToFile: 4 big-endian bytes into an open numbered file. Kept apart from the buffer code so that
// users of the buffers alone do not pull in the file-number table.
#include <unistd.h>

#include <cerrno>

#include "foundation/bytebuffer.h"
#include "foundation/filefacts.h"
#include "foundation/log.h"

namespace velunor {

void PutLongBEToFile(Asker& asker, int fileNumber, int64_t value, int64_t position) {
  GuardStep(asker, "FourHighWordBinaryWrite", [&] {
    if (value < 0 || value > 2147483647)
      throw Error(err::kOverflow, "Overflow", "FourHighWordBinaryWrite");
    if (position < 1) throw Error(err::kInvalidCall, "Bad record number", "FourHighWordBinaryWrite");
    int fd = FileDescriptor(fileNumber);
    if (fd < 0) throw Error(err::kBadFileNumber, "Bad file name or number", "FourHighWordBinaryWrite");
    auto bytes = SplitLongBytes(value);
    ssize_t done = pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(position - 1));
    if (done != static_cast<ssize_t>(bytes.size()))
      throw Error(err::kDeviceIO, "Device I/O error", "FourHighWordBinaryWrite", done < 0 ? errno : 0);
  });
}

}  // namespace velunor
