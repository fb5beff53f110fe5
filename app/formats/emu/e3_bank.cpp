#include "formats/emu/e3_bank.h"

#include <algorithm>
#include <ctime>

#include "foundation/filetypes.h"
#include "foundation/textfields.h"
#include "samples/eos_points.h"

namespace velunor::emu {

namespace {

constexpr int64_t kSampleBias = 0x400000;

std::string TextAt(const ByteBuffer& b, int64_t at, int64_t n) {
  if (!b.Contains(at, n)) return {};
  std::string s = BytesToText(b, at, n);
  if (const size_t z = s.find('\0'); z != std::string::npos) s.resize(z);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

int32_t GetEmuBankType(const ByteBuffer& image) {
  if (TextAt(image, 512, 14) == "EMULATOR THREE") return 1;
  if (TextAt(image, 512, 11) == "EMULATOR 3X") return 2;
  if (TextAt(image, 512, 12) == "EMU SI-32 v3") return 3;
  if (TextAt(image, 512, 4) == "FORM") return 4;
  if (image.Contains(512, 2) && image[512] == 0xAC && image[513] == 0x81) return 0;
  return 12;
}

EmuBankLayout SetE3BankLayout(const ByteBuffer& image) {
  EmuBankLayout l;
  l.BankType = GetEmuBankType(image);
  if (l.BankType == 1) {
    l.PresetDataStart = 2378;
    l.PresetTableOffset = 624;
    l.PresetPointerBias = 108286;
    l.SampleTableOffset = 1024;
    l.MaxPresets = 100;
    l.MaxSamples = 100;
  }
  l.SampleDataStart = image.Contains(560, 4) ? int64_t{GetLE(image, 560)} + 587 : 0;
  return l;
}

int64_t GetE3PresetLength(const ByteBuffer& image, int32_t number, const EmuBankLayout& l) {
  if (number < 0 || number >= l.MaxPresets) return 0;
  const int64_t a = l.PresetTableOffset + 4 * int64_t{number};
  if (!image.Contains(a - 4, 8)) return 0;
  return std::max<int64_t>(0, int64_t{GetLE(image, a)} - GetLE(image, a - 4));
}

int64_t GetE3ObjectOffset(const ByteBuffer& image, int32_t number, int32_t kind, const EmuBankLayout& l) {
  if (kind == 0) {
    if (number < 0 || number >= l.MaxPresets || !image.Contains(l.PresetTableOffset + 4 * int64_t{number} - 4, 8))
      return 0;
    const int64_t start =
        l.PresetDataStart + int64_t{GetLE(image, l.PresetTableOffset + 4 * int64_t{number} - 4)} - l.PresetPointerBias;
    const int64_t length = GetE3PresetLength(image, number, l);
    if (number > 0 && length == 0) return 0;
    return image.Contains(start, length) ? start : 0;
  }
  if (kind == 1) {
    if (number < 0 || number >= l.MaxSamples || !image.Contains(l.SampleTableOffset + 4 * int64_t{number}, 4))
      return 0;
    const int64_t at = l.SampleDataStart + int64_t{GetDWordLE(image, l.SampleTableOffset + 4 * int64_t{number})} - kSampleBias;
    return image.Contains(at, 97) ? at : 0;
  }
  return 0;
}

int64_t E3ObjectLength(const ByteBuffer& image, int64_t obj) {
  const int cls = GetCharClass(image[obj + 59]);
  const int64_t left = GetDWordLE(image, obj + 29), right = GetDWordLE(image, obj + 33);
  return (cls == 1 ? left : cls == 2 ? right : std::max(left, right)) + 2;
}

int32_t GetE3SampleNumber(const ByteBuffer& image, int64_t zone, int32_t bankType) {
  const uint8_t high = image[zone + (bankType == 2 ? 45 : 2)];
  const int32_t bits = bankType == 1 ? (high >> 6) & 1 : (high >> 6) & 3;
  const int32_t n = bits * 256 + image[zone + 1];
  return n == 0 ? -1 : n;
}

void SetE3SampleNumber(ByteBuffer& image, int64_t zone, int32_t number, int32_t bankType) {
  const int64_t hb = zone + (bankType == 2 ? 45 : 2);
  image[zone + 1] = static_cast<uint8_t>(number & 0xFF);
  image[hb] = static_cast<uint8_t>((image[hb] & 0x3F) | (((number >> 8) & 3) << 6));
}

void GetE3VoiceVelRange(const ByteBuffer& image, int64_t preset, int32_t voice, int32_t layer, int32_t bankType,
                        int32_t& low, int32_t& high) {
  const uint8_t mode = image[preset + 142 + 4 * int64_t{voice}];
  const int m = mode & 7;
  if ((bankType == 2 || bankType == 3) && (m == 1 || m == 2)) {
    const int b = (mode >> 3) & 1;
    const int32_t sw = static_cast<int8_t>(image[preset + 50]);
    if (layer == b) low = 0, high = sw + 64;
    else if (layer == 1 - b) low = sw + 65, high = 127;
  } else if (bankType == 3 && m == 6) {
    low = image[preset + 45 + 2 * int64_t{layer}];
    high = image[preset + 46 + 2 * int64_t{layer}];
  } else {
    low = 0, high = 127;
  }
}

int64_t GetE3BankHeaderSize(const ByteBuffer& firstBlock) { return int64_t{GetLE(firstBlock, 48)} - 11047; }

bool IsEmuBankFileType(int32_t t) {
  return t == ft::kEsiBank || t == ft::kE3Bank || t == ft::kE3xBank || t == ft::kEmuFamily || t == ft::kEosFile ||
         t == ft::kE4Bank || t == ft::kEmaxBank;
}

void AddEmaxutilLabel(ByteBuffer& image, const std::string& date) {
  if (image.Contains(0, 8) && image.Slice(0, 8).ToString() == "emaxutil") return;
  if (image.Contains(512, 1) && image[48] == 0 && image[512] >= 160) RemoveBytes(image, 0, 512);
  std::string today = date;
  if (today.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%A, %B %d, %Y", &tm);
    today = text;
  }
  SpliceBytes(image, ByteBuffer::FromString("emaxutil v1.1 " + today + "\n"), 0);
}

bool IsUserEmuBankEntry(const ByteBuffer& dir, int64_t entry) {
  const uint8_t flag = dir[entry + 26];
  if (!(flag > 128 || (flag == 128 && GetLE(dir, entry + 28) != 0))) return false;
  const std::string name = TextAt(dir, entry, 16);
  return name != "Backup Bank" && name != "E3 Main Code" && name != "E3X Main Code";
}

EmuSampleInfo GetEmuSampleInfo(const ByteBuffer& image, int64_t header, bool eos) {
  const int64_t h = eos ? header : header - 9;  // the EOS layout of the fields
  EmuSampleInfo s;
  s.channelClass = GetCharClass(image[h + 68]);
  s.channels = s.channelClass == 3 ? 2 : 1;
  const EOSSamplePoints p = GetEOSSamplePoints(image, header);
  const bool right = s.channelClass == 2 || (s.channelClass == 3 && GetDWordLE(image, h + 30) >= GetDWordLE(image, h + 34));
  const int64_t base = h + (right ? 34 : 30);
  const int64_t span = int64_t{GetDWordLE(image, base + 8)} - GetDWordLE(image, base);
  s.frames = std::max<int64_t>(0, (span - (eos ? 6 : 4)) / 2);
  s.end = p.end;
  s.loopStart = p.loopStart;
  s.loopEnd = p.loopEnd;
  s.rate = eos ? GetLE(image, h + 62) : GetWordLE(image, header + 53);
  s.loop = (image[h + 68] & 1) != 0;
  return s;
}

}  // namespace velunor::emu
