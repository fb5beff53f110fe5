/*
 * Reads and writes a 36-byte header followed by a zlib stream. Probing and reading share
 * ReadKontaktHeader, which leaves the descriptor at byte 36, so the inflate loop goes on from
 * there without a seek. Reading builds the text in a local vector and hands it over once the
 * stream has ended within the capacity. Writing puts the header and then the deflated data into a
 * temporary file that takes the target's name near the end; guard objects clean up on early
 * returns.
 */
#include "kontakt/container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "durnix/durnix.h"
#include "common/io.h"

namespace durnix {

namespace {

constexpr size_t kStreamBuffer = 8192;

// Bytes 12 90 A8 7F give 0x7FA89012, whatever the byte order of the host.
uint32_t LE32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
// Closes the descriptor on every path.
struct Fd {
  int fd = -1;
  ~Fd() { if (fd >= 0) ::close(fd); }
};

// Retries a read that a signal interrupted. The count may still be short and 0 means end of file,
// so callers loop.
ssize_t ReadSome(int fd, uint8_t* p, size_t n) {
  for (;;) {
    const ssize_t r = ::read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

}  // namespace

// Two magics map to each kind; the writer emits the first of each pair. Callers test for 0 to
// detect a header they don't know.
int KontaktKindOfMagic(uint32_t magic) {
  switch (magic) {
    case 0x7FA89012: case 0xB36EE55E: return 1;
    case 0xAB85EF01: case 0xA4D6E55A: return 2;
    case 0x10874353: case 0x74B5A69B: return 3;
    default: return 0;
  }
}

namespace {

// Reads the 36 header bytes from fd and tests the magic, little-endian first, then byte-reversed (a
// big-endian header has every word reversed; only the magic is tested).
int32_t ReadKontaktHeader(int fd, ContainerProbe& probe) {
  uint8_t header[kKontaktHeaderSize];
  size_t got = 0;
  while (got < sizeof header) {
    const ssize_t r = ReadSome(fd, header + got, sizeof header - got);
    if (r <= 0) return DURNIX_PROBE_SHORT_HEADER;
    got += static_cast<size_t>(r);
  }
  const uint32_t magic = LE32(header);
  probe.kind = KontaktKindOfMagic(magic);
  probe.reversed = false;
  if (probe.kind == 0) {
    // File bytes 7F A8 90 12 read as 0x1290A87F, which is unknown; swapped they give 0x7FA89012,
    // so kind 1 with reversed set.
    probe.kind = KontaktKindOfMagic(__builtin_bswap32(magic));
    probe.reversed = probe.kind != 0;
  }
  // An unknown magic still counts as read, so callers must check kind as well.
  return DURNIX_PROBE_READ;
}

}  // namespace

int32_t ProbeKontaktContainer(const char* path, ContainerProbe& probe) {
  probe = ContainerProbe{};
  if (path == nullptr) return DURNIX_PROBE_CANNOT_OPEN;
  Fd file{::open(path, O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return DURNIX_PROBE_CANNOT_OPEN;
  return ReadKontaktHeader(file.fd, probe);
}

bool ReadKontaktContainer(const char* path, size_t capacity, std::vector<uint8_t>& text) {
  text.clear();
  if (path == nullptr) return false;
  Fd file{::open(path, O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return false;
  ContainerProbe probe;
  if (ReadKontaktHeader(file.fd, probe) != DURNIX_PROBE_READ || probe.kind == 0) return false;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  struct End { z_stream* z; ~End() { inflateEnd(z); } } end{&z};

  std::vector<uint8_t> in(kStreamBuffer);
  // Grows in steps of 4096 up to capacity + 1: one byte more than allowed shows that the text is too long.
  const size_t limit = capacity + 1;
  std::vector<uint8_t> out;
  int rc = Z_OK;
  bool eof = false;
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0 && !eof) {
      const ssize_t r = ReadSome(file.fd, in.data(), in.size());
      if (r < 0) return false;
      if (r == 0) eof = true;
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(r);
    }
    // Output space is added when the last step used it up. A text of exactly capacity bytes still
    // leaves one spare byte while inflate goes on to Z_STREAM_END; a longer one fills the limit
    // and either leaves the loop here or fails the length test below.
    if (out.size() - z.total_out == 0) {
      if (out.size() >= limit) break;
      out.resize(std::min(limit, out.size() + 4096));
    }
    z.next_out = out.data() + z.total_out;
    z.avail_out = static_cast<uInt>(out.size() - z.total_out);
    const uInt before = z.avail_out, beforeIn = z.avail_in;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) return false;
    if (rc == Z_BUF_ERROR || (z.avail_out == before && z.avail_in == beforeIn)) {
      // No progress: more input is needed; at the end of the file the stream is truncated.
      if (eof && z.avail_in == 0) return false;
    }
  }
  if (rc != Z_STREAM_END || z.total_out > capacity) return false;
  out.resize(z.total_out);
  text = std::move(out);
  return true;
}

int16_t WriteKontaktContainer(const char* path, const uint8_t* xml, size_t length, uint32_t headerLength,
                              int kind) {
  static constexpr uint32_t kMagic[4] = {0, 0x7FA89012, 0xAB85EF01, 0x10874353};
  if (path == nullptr || *path == 0 || (xml == nullptr && length > 0) || kind < 1 || kind > 3)
    return DURNIX_KONTAKT_BAD_ARGUMENT;

  uint8_t header[kKontaktHeaderSize] = {};
  PutLE32(header, kMagic[kind]);
  PutLE32(header + 4, 36);
  header[8] = 80;
  header[20] = 2;
  PutLE32(header + 24, static_cast<uint32_t>(std::time(nullptr)));
  PutLE32(header + 28, headerLength);

  // The temporary file lives beside the target so that the rename stays on one file system.
  std::string tmp = std::string(path) + ".XXXXXX";
  Fd file{::mkstemp(tmp.data())};
  if (file.fd < 0) return DURNIX_KONTAKT_CANNOT_CREATE;
  struct Remove {
    const std::string& name;
    bool keep = false;
    ~Remove() { if (!keep) ::unlink(name.c_str()); }
  } remove{tmp};
  {
    // A replaced file keeps its permissions; a new one gets the usual ones for the user's umask.
    struct stat st {};
    mode_t mode;
    if (::stat(path, &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      // The umask can be read only by setting it, so it is put back at once. With 022 a new file
      // gets 0644.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(file.fd, mode);
  }

  if (!WriteAll(file.fd, header, sizeof header)) return DURNIX_KONTAKT_HEADER_FAILED;

  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return DURNIX_KONTAKT_DATA_FAILED;
  struct End { z_stream* z; ~End() { deflateEnd(z); } } end{&z};
  uint8_t buf[kStreamBuffer];
  const uint8_t* src = xml;
  size_t left = length;
  int rc;
  do {
    // avail_in is a 32-bit count, so the input goes in pieces of at most 1 GiB. For 1.5 GiB the
    // first piece uses Z_NO_FLUSH and the second, of 512 MiB, Z_FINISH. An empty text makes one
    // pass with Z_FINISH and still yields a complete stream.
    const uInt chunk = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = chunk;
    const int flush = chunk == left ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buf;
      z.avail_out = sizeof buf;
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return DURNIX_KONTAKT_DATA_FAILED;
      if (!WriteAll(file.fd, buf, sizeof buf - z.avail_out)) return DURNIX_KONTAKT_DATA_FAILED;
    } while (z.avail_out == 0);
    src += chunk;
    left -= chunk;
  } while (left > 0);
  if (rc != Z_STREAM_END) return DURNIX_KONTAKT_DATA_FAILED;

  const int fd = file.fd;
  // The guard gives up the descriptor first, so it is not closed twice. The explicit close is
  // needed for its result, as a late write error may show up there.
  file.fd = -1;
  if (::close(fd) != 0) return DURNIX_KONTAKT_DATA_FAILED;
  if (::rename(tmp.c_str(), path) != 0) return DURNIX_KONTAKT_CANNOT_CREATE;
  remove.keep = true;
  return DURNIX_KONTAKT_WRITTEN;
}

}  // namespace durnix
