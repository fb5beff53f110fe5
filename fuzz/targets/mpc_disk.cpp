// MPC disks and program files. Selector bit 0 clear: the rest is a disk image: its partition table, each
// partition's root directory and every program gathered with its samples (ReadMPCProgram), which follows the
// FAT16 chains. Bit 0 set: the rest is a .pgm file on the computer, gathered with the samples beside it.
#include "formats/akai/mpc_read.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

void Disk(const std::string& path) {
  const std::vector<int64_t> starts = ReadMPCPartitionStarts(fuzz::Questions(), path);
  for (size_t i = 0; i < starts.size() && i < 4; ++i) {
    try {
      int reads = 0;
      for (const MPCFile& f : ListMPCPartition(fuzz::Questions(), path, starts[i])) {
        if (f.ext != "pgm" || ++reads > 4) continue;
        ByteBuffer image;
        try {
          ReadMPCProgram(fuzz::Questions(), path, image, starts[i], f.startBlock);
          ListMPCRecords(image);
        } catch (const Error&) {
        }
      }
    } catch (const Error&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  try {
    if (in.selector & 1) {
      const fuzz::InputFile pgm(in.rest, "PROGRAM.PGM");
      ByteBuffer image;
      ReadMPCProgram(fuzz::Questions(), pgm.path(), image);
    } else {
      const fuzz::InputFile disk(in.rest, "mpc.img");
      Disk(disk.path());
    }
  } catch (const Error&) {
  }
  return 0;
}
