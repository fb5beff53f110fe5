/*
 * Cuts signal sections out of a WaveFrame file's text, looks up fields in them, and loads a
 * signal's sound as 16-bit PCM. The loader reaches the device only through the reader it is given:
 * it reads the record, takes name, size and channel count from the record's NUL-delimited text,
 * then fetches and decodes the samples. No state is kept between calls.
 */
#include "formats/soft/waveframe_text.h"

#include <algorithm>

#include "foundation/error.h"
#include "foundation/text.h"
#include "platform/durnix_bind.h"

namespace velunor {

namespace {

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

void GetWaveFrameSPSLines(const std::string& text, std::vector<std::string>& sections) {
  sections.clear();
  const size_t a = text.find("\r\nSPS\r\n");
  const size_t b = text.rfind("EndSPS");
  // The 7 is the length of the opening marker; an end marker directly behind it leaves nothing to
  // split.
  if (a == std::string::npos || b == std::string::npos || b <= a + 7) return;
  SplitText(std::string_view(text).substr(a + 7, b - a - 7), "\r\nEndSPS", sections);
}

std::string GetWaveFrameField(const std::string& section, const std::string& name) {
  std::vector<std::string> lines;
  SplitText(section, "\r\n", lines);
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    // A plain prefix test: "Sig" would also match a line "SigUFn 5", giving "UFn 5".
    if (!name.empty() && line.compare(0, name.size(), name) == 0) return Trim(line.substr(name.size()));
  }
  return {};
}

namespace {

// A field of a record's text: "\0" name "\0" value, the value up to the next NUL, trimmed.
std::string RecordField(const ByteBuffer& record, const std::string& name) {
  const std::string text = record.ToString();
  const size_t at = text.find(std::string(1, '\0') + name + std::string(1, '\0'));
  if (at == std::string::npos) return {};
  const size_t value = at + name.size() + 2;
  // Without a closing NUL the count becomes huge and substr stops at the end of the text.
  return Trim(text.substr(value, text.find('\0', value) - value));
}

int64_t Decimal(const std::string& s) {
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    // Capping at every digit keeps the product from overflowing; "12a" gives 12, "" gives 0.
    v = std::min<int64_t>(v * 10 + (c - '0'), INT32_MAX);
  }
  return v;
}

}  // namespace

WaveFrameSignal ReadWaveFrameSignal(const WaveFrameBlockReader& read, const std::string& device, int64_t block) {
  constexpr int64_t kHead = 128, kUnitBytes = 4096;
  auto channel = [&](const ByteBuffer& record) {
    const int64_t length = Decimal(RecordField(record, "Size"));
    if (length <= kHead)
      ThrowFormat("The WaveFrame signal \"" + RecordField(record, "Name") + "\" holds no samples", "ReadWaveFrameSignal");
    // Size includes the head, and an odd last byte is dropped: 1001 gives 873, read as 872.
    ByteBuffer data = read(device, int64_t{GetDWordLE(record, 36)} * 8, kHead, (length - kHead) & ~int64_t{1});
    for (int64_t i = 0; i + 2 <= static_cast<int64_t>(data.size()); i += 2)
      PutIntLE(data, i, durnix::GetWaveFrameSample(GetWordLE(data, i)));
    return data;
  };
  const ByteBuffer first = read(device, block, 0, kUnitBytes);
  WaveFrameSignal s;
  s.name = RecordField(first, "Name");
  s.pcm = channel(first);
  if (RecordField(first, "NumberOfChannels") == "2") {
    ByteBuffer partner = read(device, block + 8, 0, kUnitBytes);
    if (RecordField(partner, "Name") != s.name) partner = read(device, block - 8, 0, kUnitBytes);
    ByteBuffer right = channel(partner);
    // Both channels are cut to the shorter one, so every left sample has a right one.
    const size_t n = std::min(right.size(), s.pcm.size());
    right.resize(n);
    s.pcm.resize(n);
    InterleaveStereo(s.pcm, right, 0);
    s.channels = 2;
  }
  return s;
}

}  // namespace velunor
