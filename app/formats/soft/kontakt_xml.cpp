/*
 * Moves Kontakt documents between their compressed files and plain XML strings, and decodes
 * "@"-coded sample paths. Loading asks the native library first and falls back on inflating the
 * older container here; saving goes through the library alone.
 */
#include "formats/soft/kontakt_xml.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "platform/durnix_bind.h"

namespace velunor {

namespace {

// The first is the size of the first read buffer; the second limits both the buffer growth and the
// inflated text of the older container.
inline constexpr size_t kKontaktXmlCapacity = 10'000'000, kKontaktXmlMost = size_t{1} << 30;
inline constexpr size_t kOldContainerHead = 170;

// The older container: a 170-byte head and a zlib stream of the text.
std::string InflateOldContainer(const std::string& path) {
  ByteBuffer file;
  // Besides refusing a file without a stream, the size test keeps the subtraction below from
  // wrapping round.
  if (LoadFile(UnwatchedLoads(), path, file) != 0 || file.size() <= kOldContainerHead) return {};
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return {};
  zs.next_in = file.data() + kOldContainerHead;
  zs.avail_in = static_cast<uInt>(file.size() - kOldContainerHead);
  std::string out;
  std::vector<char> chunk(1 << 16);
  int rc = Z_OK;
  // A stream that is cut short makes inflate report an error once its input is used up, which ends
  // the loop. Only Z_STREAM_END counts as success, so partial text is dropped.
  while (rc == Z_OK && out.size() < kKontaktXmlMost) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk.data());
    zs.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    out.append(chunk.data(), chunk.size() - zs.avail_out);
  }
  inflateEnd(&zs);
  return rc == Z_STREAM_END ? out : std::string();
}

// Reads at most n digits and stops at the first other character: "007" gives 7, "12x" gives 12,
// and no digit at all gives 0.
int Digits(const std::string& t, size_t at, size_t n) {
  if (at >= t.size() || t[at] < '0' || t[at] > '9') return 0;
  int v = 0;
  for (size_t i = at; i < at + n && i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
  return v;
}

}  // namespace

std::string LoadKontaktXML(const std::string& path) {
  // The text may be longer than the first buffer: a failed read is tried again with a doubled buffer while
  // the file could still inflate to more (zlib packs at most about 1,032 to 1).
  std::error_code ec;
  const uintmax_t fileSize = std::filesystem::file_size(path, ec);
  // A file of 20,000 bytes gives 22,000,000, so buffers of 10, 20 and 40 million bytes are tried.
  // An unreadable size gives 0 and thus a single try.
  const size_t most = ec ? 0 : static_cast<size_t>(std::min<uintmax_t>(fileSize * 1100, kKontaktXmlMost));
  std::vector<uint8_t> buf;
  int32_t length = 0;
  for (size_t capacity = kKontaktXmlCapacity; length < 1; capacity *= 2) {
    buf.assign(capacity, 0);
    try {
      length = durnix::GetKontaktXML(path, buf);
    } catch (const Error& e) {
      WriteLog(e.description());
      // A larger buffer is not tried after an exception, but the older container still is.
      break;
    }
    if (capacity >= most) break;
  }
  if (length >= 1) return std::string(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(length));
  std::string text = InflateOldContainer(path);
  if (text.empty()) WriteLog(path + " did not load, it is likely corrupted.");
  return text;
}

int32_t SaveKontaktXML(const std::string& path, const std::string& text) {
  const bool instrument = GetExtension(path) == ".nki";
  const std::string endTag = instrument ? "</NiSS_Program>" : "</NiSS_Bank>";
  const size_t at = text.find(endTag);
  if (at == std::string::npos) {
    WriteLog(path + " was not written: its text has no " + endTag);
    return 2;
  }
  // Whatever follows the first closing tag is dropped. The zero byte added at the end is counted
  // in the length passed on.
  std::vector<uint8_t> bytes(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at + endTag.size()));
  bytes.push_back(0);
  const int32_t rc =
      durnix::PutKontaktXML(path, bytes, static_cast<int32_t>(bytes.size()), instrument ? 1 : 2);
  if (rc == 0) AddNewFileToExplorer(path);
  return rc;
}

// Each code letter but 'b' is followed by a three-digit length and that many characters.
// "@v001Cd004Kitsf008000kick.wav" gives "C:\", then "C:\Kits", then "C:\Kits\kick.wav".
std::string DecodeKontaktPath(const std::string& t) {
  if (t.empty() || t[0] != '@') return t;
  std::string path;
  auto appendPart = [&](const std::string& part) {
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += part;
  };
  size_t p = 1;
  while (p < t.size()) {
    const char code = t[p++];
    if (code == 'b') {
      path += "..\\";
      continue;
    }
    // 'F' has five more characters before its length; they are passed over unread.
    if (code == 'F') p += 5;
    const size_t n = static_cast<size_t>(Digits(t, p, 3));
    p += 3;
    size_t skip = 0;
    if (code == 'f' || code == 'F') {
      // 'f' and 'F' carry a second number: how many characters to pass over after the name.
      skip = static_cast<size_t>(Digits(t, p, 3));
      p += 3;
    }
    // substr throws when it starts past the end, so a text that is cut short gives an empty part
    // instead.
    const std::string part = p < t.size() ? t.substr(p, n) : std::string();
    p += n + skip;
    if (code == 'v') path = part + ":\\";
    else if (code == 'd' || code == 'f' || code == 'F') appendPart(part);
    else if (code == 'm') path += part;
  }
  return path;
}

}  // namespace velunor
