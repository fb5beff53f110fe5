/*
 * Moves fixed-width text between strings and byte buffers or files. The readers end in
 * BytesToText, which gathers the characters with Collect and then cleans them with CleanField;
 * IntegersToText first lays its values out as bytes, and ReadTextFromFile first loads the bytes
 * from the file. Positions outside the buffer are skipped when reading, while the writers check
 * the full span before their first store.
 */
#include "foundation/textfields.h"

#include <unistd.h>

#include <cerrno>

#include "foundation/filefacts.h"
#include "foundation/mapfile.h"
#include "foundation/paths.h"

namespace velunor {

namespace {

void CheckStep(int64_t step, const char* source) {
  if (step < 1) throw Error(err::kInvalidCall, "Field step " + std::to_string(step) + " is less than 1", source);
}

// Applies the clean-up rules to the collected characters and removes trailing spaces.
std::string CleanField(std::string s, bool makeLegal) {
  // The cut at the zero byte comes before the replacements, which would turn that byte into a
  // space and keep what follows: "AB", 0, "x" must give "AB".
  size_t end = s.find('\0');
  if (end != std::string::npos) s.resize(end);
  for (char& c : s) {
    // Unsigned, because with a signed char the bytes 128 to 255 would compare as below 32 and
    // become spaces.
    auto u = static_cast<unsigned char>(c);
    if (u == 127) c = '-';
    else if (u < 32) c = ' ';
  }
  // Trimming after the loop also removes trailing control characters, which are spaces by now.
  size_t last = s.find_last_not_of(' ');
  s.resize(last == std::string::npos ? 0 : last + 1);
  return makeLegal ? MakeLegalName(s) : s;
}

std::string Collect(const uint8_t* data, int64_t size, int64_t pos, int64_t length, int64_t step) {
  std::string s;
  if (length <= 0) return s;
  if (step == 1) {
    // Clips both ends: pos -2 and length 5 in a large enough buffer give bytes 0 to 2.
    int64_t from = std::max<int64_t>(pos, 0);
    int64_t to = std::min(pos + length, size);  // exclusive
    if (to > from) s.assign(reinterpret_cast<const char*>(data) + from, static_cast<size_t>(to - from));
    return s;
  }
  for (int64_t i = 0; i < length; ++i) {
    int64_t c = pos + i * step;
    // Skipped positions leave no gap: pos 1, length 4, step 3 in 8 bytes reads 1, 4 and 7 and
    // drops 10.
    if (c >= 0 && c < size) s.push_back(static_cast<char>(data[c]));
  }
  return s;
}

}  // namespace

std::string BytesToText(const ByteBuffer& buf, int64_t pos, int64_t length, int64_t step, bool makeLegal) {
  CheckStep(step, "BytesToText");
  return CleanField(Collect(buf.data(), static_cast<int64_t>(buf.size()), pos, length, step), makeLegal);
}

std::string IntegersToText(const IntegerArray& values, int64_t pos, int64_t length, int64_t step,
                           bool makeLegal) {
  CheckStep(step, "IntegersToText");
  // Byte 2i is the low byte of value i, whatever the host's byte order.
  ByteBuffer bytes(values.size() * 2);
  for (size_t i = 0; i < values.size(); ++i) {
    // The unsigned form makes the shift work on the bit pattern: -1 gives the bytes 255 and 255.
    auto u = static_cast<uint16_t>(values[i]);
    bytes.data()[2 * i] = static_cast<uint8_t>(u);
    bytes.data()[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
  return BytesToText(bytes, pos, length, step, makeLegal);
}

void TextToBytes(ByteBuffer& buf, int64_t pos, int64_t length, int64_t step, std::string_view text) {
  CheckStep(step, "TextToBytes");
  // Returns before the span is computed, since the formula needs at least one character; length 4
  // at step 2 spans 7 bytes.
  if (length <= 0) return;
  // Check the whole field first so that a field running past the end writes nothing.
  buf.Check(pos, (length - 1) * step + 1);
  for (int64_t n = 0; n < length; ++n) {
    uint8_t c = n < static_cast<int64_t>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(n)]) : 32;
    buf[pos + n * step] = c == 0 ? 32 : c;
  }
}

void PutWideText(ByteBuffer& buf, int64_t pos, std::string_view text) {
  if (text.empty()) return;
  // The span ends at the last character's own byte, so three characters need 5 bytes, not 6.
  buf.Check(pos, static_cast<int64_t>(text.size() - 1) * 2 + 1);
  for (size_t i = 0; i < text.size(); ++i) buf[pos + static_cast<int64_t>(2 * i)] = static_cast<uint8_t>(text[i]);
}

std::string ReadTextFromFile(int fileNumber, int64_t pos, int64_t length) {
  if (pos < 1) throw Error(err::kInvalidCall, "Bad record number", "ReadTextFromFile");
  int fd = FileDescriptor(fileNumber);
  if (fd < 0) throw Error(err::kBadFileNumber, "Bad file name or number", "ReadTextFromFile");
  ByteBuffer bytes = ReadFileBytesAt(fd, pos - 1, std::max<int64_t>(length, 0));
  return BytesToText(bytes, 0, static_cast<int64_t>(bytes.size()), 1, false);
}

std::string ReadTextFromFile(const std::filesystem::path& path, int64_t pos, int64_t length) {
  // The object must live through the inner call, which works on its number.
  ScopedFileNumber file(path);
  return ReadTextFromFile(file.number(), pos, length);
}

}  // namespace velunor
