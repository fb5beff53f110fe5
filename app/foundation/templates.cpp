#include "foundation/templates.h"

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
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "sampler.dat";
  std::filesystem::path dir = exe.parent_path();
  for (const auto& candidate : {dir / "sampler.dat", dir / ".." / "share" / "velunor" / "sampler.dat",
                                dir / ".." / "bin" / "sampler.dat"}) {
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
  }
  return dir / "sampler.dat";
}

int64_t GetTemplate(ByteBuffer& buffer, std::string_view tag, std::optional<int64_t> offset, int64_t start) {
  const std::string want = UpperAscii(tag);
  if (offset && *offset < 0) ThrowRange("Template offset " + std::to_string(*offset), "GetTemplate");
  const std::filesystem::path path = TemplateFilePath();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return -1;
  ScopedFileNumber file(path);
  const int fd = file.fd();
  const auto fileLength = static_cast<int64_t>(std::filesystem::file_size(path, ec));
  if (ec) return -1;

  // 64-bit positions: a huge stored length moves past the end of the file and ends the search.
  int64_t pos = std::max<int64_t>(start, 1);
  for (;;) {
    if (pos > fileLength) return -1;
    ByteBuffer head = ReadFileBytesAt(fd, pos - 1, 8);
    if (head.size() < 8) return -1;
    const int64_t length = GetDWordLE(head, 4);
    if (head.ToString().substr(0, 4) == want) {
      int64_t size = want == "AS1K" ? 150 : want == "AS3S" ? 192 : length;
      if (size > kMaxTemplateRecord) {
        WriteLog("Template record " + want + " is too large: " + std::to_string(size) + " bytes");
        return -1;
      }
      // Bytes past the end of the file read as 0.
      ByteBuffer data = ReadFileBytesAt(fd, pos + 7, size);
      data.resize(static_cast<size_t>(size));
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
