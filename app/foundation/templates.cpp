#include "foundation/templates.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

#include "foundation/log.h"
#include "foundation/mapfile.h"

namespace velunor {

namespace {

std::filesystem::path& OverridePath() {
  static std::filesystem::path p;
  return p;
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

}  // namespace

void SetTemplateFilePath(std::filesystem::path path) { OverridePath() = std::move(path); }

std::filesystem::path TemplateFilePath() {
  if (!OverridePath().empty()) return OverridePath();
  // The program's folder does not change while it runs.
  static const std::optional<std::filesystem::path> exeDir = []() -> std::optional<std::filesystem::path> {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path();
  }();
  if (!exeDir) return "sampler.dat";
  const std::filesystem::path& dir = *exeDir;
  std::error_code ec;
  for (const auto& candidate : {dir / "sampler.dat", dir / ".." / "share" / "velunor" / "sampler.dat",
                                dir / ".." / "bin" / "sampler.dat"}) {
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return dir / "sampler.dat";
}

namespace {

// The template file's bytes with the identity, size and modification time of the version read: a writer
// copies several records for each file it makes, and the file is read again only when it changed.
struct TemplateCopy {
  std::mutex lock;
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  struct timespec mtime {};
  std::shared_ptr<const ByteBuffer> bytes;
};

// The bytes of the template file at path as it is now; none when it is missing or no regular file.
std::shared_ptr<const ByteBuffer> TemplateBytes(const std::filesystem::path& path) {
  static TemplateCopy copy;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  std::lock_guard<std::mutex> guard(copy.lock);
  if (copy.bytes && copy.path == path.string() && copy.dev == st.st_dev && copy.ino == st.st_ino &&
      copy.size == st.st_size && copy.mtime.tv_sec == st.st_mtim.tv_sec && copy.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return copy.bytes;
  ScopedFileNumber file(path);
  ByteBuffer bytes = ReadFileBytesAt(file.fd(), 0, static_cast<int64_t>(st.st_size));
  copy.path = path.string();
  copy.dev = st.st_dev;
  copy.ino = st.st_ino;
  copy.size = st.st_size;
  copy.mtime = st.st_mtim;
  copy.bytes = std::make_shared<const ByteBuffer>(std::move(bytes));
  return copy.bytes;
}

}  // namespace

int64_t GetTemplate(ByteBuffer& buffer, std::string_view tag, std::optional<int64_t> offset, int64_t start) {
  const std::string want = UpperAscii(tag);
  if (offset && *offset < 0) ThrowRange("Template offset " + std::to_string(*offset), "GetTemplate");
  const std::shared_ptr<const ByteBuffer> file = TemplateBytes(TemplateFilePath());
  if (!file) return -1;
  const auto fileLength = static_cast<int64_t>(file->size());
  const uint8_t* bytes = file->data();

  // 64-bit positions: a huge stored length moves past the end of the file and ends the search.
  int64_t pos = std::max<int64_t>(start, 1);
  for (;;) {
    if (pos > fileLength) return -1;
    if (fileLength - (pos - 1) < 8) return -1;
    const uint8_t* head = bytes + (pos - 1);
    const int64_t length = static_cast<int64_t>(uint32_t{head[4]} | uint32_t{head[5]} << 8 | uint32_t{head[6]} << 16 |
                                                uint32_t{head[7]} << 24);
    if (want.size() == 4 && std::memcmp(head, want.data(), 4) == 0) {
      int64_t size = want == "AS1K" ? 150 : want == "AS3S" ? 192 : length;
      if (size > kMaxTemplateRecord) {
        WriteLog("Template record " + want + " is too large: " + std::to_string(size) + " bytes");
        return -1;
      }
      // Bytes past the end of the file read as 0.
      const int64_t from = std::min(pos + 7, fileLength);
      const int64_t have = std::min(size, fileLength - from);
      ByteBuffer data(static_cast<size_t>(size));
      if (have > 0) std::memcpy(data.data(), bytes + from, static_cast<size_t>(have));
      if (!offset) {
        buffer = std::move(data);
      } else {
        if (static_cast<int64_t>(buffer.size()) < *offset + size) buffer.resize(static_cast<size_t>(*offset + size));
        buffer.Write(*offset, data.span());
      }
      return pos;
    }
    pos += 8 + length + (length & 1);
    if (pos >= fileLength) return -1;
  }
}

}  // namespace velunor
