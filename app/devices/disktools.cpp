// .w2v voice-flag repair (see disktools.h).
#include "devices/disktools.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/error.h"
#include "foundation/log.h"

namespace velunor {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() { if (fd >= 0) ::close(fd); }
};

// True only when all n bytes were read; a short read at the end of the file counts as a failure.
bool ReadAt(int fd, uint8_t* p, size_t n, int64_t pos) { return ::pread(fd, p, n, pos) == static_cast<ssize_t>(n); }

uint32_t Be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

void FixW2vVoiceFlags(std::string_view path) {
  const std::string file(path);
  Fd f;
  f.fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (f.fd < 0) throw Error(err::kFileNotFound, std::strerror(errno), "FixW2vVoiceFlags", errno);
  const int64_t length = ::lseek(f.fd, 0, SEEK_END);
  uint8_t table[4096] = {};
  // The table at byte 512 holds up to 256 rows of 16 bytes; a shorter file just yields fewer rows.
  const ssize_t got = ::pread(f.fd, table, sizeof table, 512);
  const int64_t tableBytes = got > 0 ? got : 0;
  for (int64_t row = 0; row + 8 <= tableBytes; row += 16) {
    const int32_t first = static_cast<int32_t>(Be32(table + row));
    const uint32_t count = Be32(table + row + 4);
    // Skips rows whose offset is zero or has its top bit set.
    if (first <= 0) continue;
    int64_t at = first;
    for (uint32_t r = 0; r < count; ++r) {
      uint8_t len[4];
      // Requiring 51 bytes keeps the flag at offset 50 inside the file, so the write never extends
      // it. The break ends this row's list; later rows are still handled.
      if (at + 51 > length || !ReadAt(f.fd, len, 4, at)) {
        WriteLog("FixW2vVoiceFlags: record at " + std::to_string(at) + " lies outside " + file + "; list stopped");
        break;
      }
      const uint8_t flag = r + 1 == count ? 1 : 0;
      if (::pwrite(f.fd, &flag, 1, at + 50) != 1)
        throw Error(err::kDeviceIO, std::strerror(errno), "FixW2vVoiceFlags", errno);
      // The next record follows an 80-byte header and the data rounded up to 16 bytes: a length of
      // 100 takes 112, a step of 192.
      at += 80 + (static_cast<int64_t>(Be32(len)) + 15) / 16 * 16;
    }
  }
}

}  // namespace velunor
