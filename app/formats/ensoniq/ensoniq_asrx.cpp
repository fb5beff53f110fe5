/*
 * Turns an Ensoniq instrument image held in memory into an ASR-X 1-SOUND file plus an AIFF file
 * for each wave that has data of its own. WriteASRXSound picks the paths and gets the bytes from
 * BuildASRXSound, which wraps BuildSound. That function sizes the sound, writes its head, has
 * PlanWaves fill the wave list and layer records, then adds key maps and tail. The wave list and
 * waveMap (slot number to list index) are shared by these steps, so PlanWaves must run before
 * SoundTail and AiffFile. Unusable data raises Corrupt, which the public functions turn into an
 * Error or a return of 1.
 */
#include "formats/ensoniq/ensoniq_asrx.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_options.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"
#include "samples/extract.h"
#include "samples/extract_util.h"

namespace velunor::ensoniq {

namespace fs = std::filesystem;

namespace {

constexpr int kLyr1 = 180;
// One layer's part of MAP1: 18 bytes of name and bits, then two bytes per key, so 194 has room for
// 88 keys.
constexpr int kLayerMap = 194;
constexpr int kSmp1 = 52;
// 13 bytes of wave index and folder text, then 41 for the file name with its closing zero.
constexpr int kWaveRef = 54;
// Where the sample data starts in the AIFF file, so AiffFile's fixed chunk offsets must add up to
// it.
constexpr int kAiffHead = 172;

constexpr int kSourceMap[16] = {2, 0, 5, 6, 9, 8, 8, 8, 11, 10, 14, 17, 19, 12, 15, 0};
constexpr int kLfoRates[100] = {
    1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  2,  2,  3,  3,  4,  5,  7,  9,  15, 29, 31, 33, 35, 37, 39,
    41, 43, 45, 47, 49, 51, 53, 55, 57, 59, 60, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75,
    75, 76, 76, 77, 77, 78, 78, 79, 79, 80, 80, 80, 81, 81, 81, 82, 82, 82, 83, 83, 83, 84, 84, 84, 85,
    85, 85, 86, 86, 86, 87, 87, 88, 88, 89, 89, 90, 90, 91, 92, 93, 94, 94, 95, 96, 97, 97, 98, 98, 99};
// Pitch corrections by rate code 0 to 98, in 1/256 semitone: 256 x 12 x log2 of the code's rate against
// the machine's reference (codes 31 and 74 follow that curve between their neighbours).
constexpr int32_t kPitchCorrection[99] = {
    582,   207,   8885,  7088,  5813,  4824,  4016,  3333,  2741,  2219,  1752,  1330,  944,   590,   261,
    -45,   -331,  -599,  -853,  -1092, -1320, -1536, -1742, -1939, -2128, -2309, -2482, -2650, -2811, -2966,
    -3117, -3262, -3403, -3539, -3671, -3800, -4046, -4164, -4279, -4392, -4501, -4608, -4712, -4814, -4914,
    -5011, -5106, -5200, -5291, -5381, -5468, -5554, -5639, -5722, -5803, -5883, -5961, -6038, -6114, -6189,
    -6262, -6334, -6405, -6475, -6543, -6611, -6678, -6743, -6808, -6873, -6919, -7021, -7086, -7163, -7229,
    -7294, -7351, -7408, -7464, -7519, -7573, -7627, -7680, -7732, -7784, -7835, -7886, -7936, -7986, -8035,
    -8083, -8131, -8178, -8225, -8272, -8318, -8363, -8408, -8453};

// Thrown inside the translation when the image holds a value that cannot be carried over; it must
// not leave this file, so the public functions catch it.
struct Corrupt {};

// Two's complement byte of a small signed value: -3 becomes 253. The value must lie between -128
// and 127 to read back as the same number.
uint8_t SignedByte(int v) { return static_cast<uint8_t>(v < 0 ? v + 256 : v); }
int Clamp99(int v) { return std::min(v, 99); }
int HalfEven(double v) { return ToInt32(v); }

// Strict form of MapEnsoniqModSource: a code above 15 gives up the whole sound instead of storing
// a wrong source.
int Source(int code) {
  const int m = MapEnsoniqModSource(code);
  if (m < 0) throw Corrupt{};
  return m;
}

// True when the three levels span at most 9, so that the middle one can be dropped with little
// change to the curve.
bool AreLevelsClose(int a, int b, int c) { return std::max({a, b, c}) - std::min({a, b, c}) < 10; }

void PutText(ByteBuffer& b, int64_t at, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) b[at + static_cast<int64_t>(i)] = static_cast<uint8_t>(text[i]);
}

// Writes the 20-byte ENV1 record at position at from envelope e, whose 44 bytes start at 40, 84 or
// 128. The source has five stages (levels A and B, time T), the target four time and level pairs,
// so a stage must be merged or dropped; Lv, the mean of A and B, decides which.
void Envelope(const ByteBuffer& ws, int e, ByteBuffer& out, int64_t at) {
  const int b = 40 + 44 * e;
  int A[5], B[5], T[5], Lv[5];
  for (int s = 0; s < 5; ++s) {
    A[s] = ws[b + 6 * s];
    B[s] = ws[b + 6 * s + 2];
    T[s] = ws[b + 6 * s + 4];
    Lv[s] = HalfEven((A[s] + B[s]) / 2.0);
  }
  std::array<int, 8> shape{};
  bool shaped = false;
  // With a real first time and level, the curve starts at B[0] at once (time 0) and a nearly flat
  // stretch is merged, its two times added up to at most 99. Means of 80, 60, 58, 55, 50 end with
  // a step of 5, so B[3] is dropped and T[2] + T[3] leads to B[4].
  if (T[0] != 0 && Lv[0] > 0) {
    shaped = true;
    if (std::abs(Lv[4] - Lv[3]) <= 9)
      shape = {0, B[0], T[0], B[1], T[1], B[2], Clamp99(T[2] + T[3]), B[4]};
    else if (AreLevelsClose(Lv[0], Lv[1], Lv[2]))
      shape = {0, B[0], Clamp99(T[0] + T[1]), B[2], T[2], B[3], T[3], B[4]};
    else if (AreLevelsClose(Lv[1], Lv[2], Lv[3]))
      shape = {0, B[0], T[0], B[2], Clamp99(T[1] + T[2]), B[3], T[3], B[4]};
    else if (AreLevelsClose(Lv[2], Lv[3], Lv[4]))
      shape = {0, B[0], T[0], B[1], T[1], B[3], Clamp99(T[2] + T[3]), B[4]};
    else
      shaped = false;
  }
  // Nothing could be merged. A low start (mean under 31) drops B[0] and keeps the four times.
  // After a fall of more than 40, levels 1 to 3 within 19 of each other are joined: 90, 40, 45, 30
  // gives B[0], B[1], B[2], B[4]. Otherwise the curve starts directly at B[1] and T[0] is lost.
  if (!shaped) {
    const std::array<int, 8> straight = {T[0], B[1], T[1], B[2], T[2], B[3], T[3], B[4]};
    if (Lv[0] < 31)
      shape = straight;
    else if (Lv[1] + 40 < Lv[0])
      shape = std::abs(Lv[1] - Lv[2]) > 19 || std::abs(Lv[2] - Lv[3]) > 19 || std::abs(Lv[1] - Lv[3]) > 19
                  ? straight
                  : std::array<int, 8>{0, B[0], T[0], B[1], Clamp99(T[1] + T[2]), B[2], T[3], B[4]};
    else
      shape = {0, B[1], T[1], B[2], T[2], B[3], T[3], B[4]};
  }
  PutText(out, at, "ENV1");
  out[at + 4] = 0;
  for (int i = 0; i < 8; ++i) out[at + 5 + i] = static_cast<uint8_t>(shape[static_cast<size_t>(i)]);
  int release = T[4];
  // Half of the extra value is added to the last time unless the byte at 32 is 129: 40 and 70 give
  // 90, while 40 and 90 would give 110 and stop at 99.
  if (ws[b + 32] != 129 && ws[b + 34] != 0) release = Clamp99(ws[b + 34] / 2 + T[4]);
  out[at + 13] = static_cast<uint8_t>(release);
  // Mean distance between the A and B levels of stages 1 and 2, stored when the mode byte is
  // non-zero: 20/60 and 30/50 give (40 + 20) / 2 = 30.
  out[at + 14] =
      ws[b + 30] != 0 ? static_cast<uint8_t>(HalfEven((std::abs(A[1] - B[1]) + std::abs(A[2] - B[2])) / 2.0)) : 0;
  out[at + 15] = ws[b + 36];
  out[at + 16] = ws[b + 38];
  out[at + 17] = ws[b + 40];
  const int mode = ws[b + 30];
  // Mode 3 becomes 6 and 0 becomes 4; other values pass unchanged.
  out[at + 18] = static_cast<uint8_t>(mode == 3 ? 6 : mode != 0 ? mode : 4);
  out[at + 19] = 0;
}

int DigitCount(int v) { return static_cast<int>(std::to_string(v).size()); }

std::string UpperAscii(std::string s) {
  // The cast to unsigned char matters because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A wave as the sound describes it.
struct Wave {
  int slot = 0;
  int64_t offset = 0;
  // Sample bytes after the 288-byte wavesample header; 0 marks a copy, which gets no wave file.
  int64_t dataSize = 0;
  int loopMode = 0;
  int32_t start = 0, loopStart = 0, endWhole = 0, endFraction = 0;
  int32_t pitch = 0;
  // Slot number of the source wavesample, not an index into the wave list; waveMap translates it.
  int copyOf = 0;
  std::string name;
  std::string aiff;  // "" without a file
};

// Builds a mono 16-bit AIFF file: a fixed 172-byte head and the image's sample bytes unchanged.
// PlanWaves must have checked that the data lies inside the image.
ByteBuffer AiffFile(const ByteBuffer& image, const Wave& w) {
  ByteBuffer f(static_cast<size_t>(kAiffHead));
  const int64_t n = w.dataSize;
  // Pitch in the low 16 bits, loop mode above them; both go into the ENSQ data.
  const int32_t ensq = w.pitch + w.loopMode * 65536;
  PutText(f, 0, "FORM");
  // FORM counts what follows its first 8 bytes: 172 - 8 + n, so 1,000 data bytes give 1,164.
  PutBE(f, 4, n + 164, 4);
  PutText(f, 8, "AIFF");
  PutText(f, 12, "APPL");
  PutBE(f, 16, 40, 4);
  PutText(f, 20, "ENSQ");
  PutBE(f, 24, ensq, 4);
  f[28] = 0;
  f[29] = 1;
  PutText(f, 60, "COMM");
  PutBE(f, 64, 18, 4);
  PutBE(f, 68, 1, 2);
  PutBE(f, 70, HalfEven(n / 2.0), 4);
  PutBE(f, 74, 16, 2);
  // High byte of the pitch word. Pitch 48450 is 0xBD42, so p is 189 and the exponent (189 + 15) /
  // 15 = 13. Just the exponent of the 80-bit rate varies, so one step more doubles the rate.
  const int p = (ensq >> 8) & 0xFF;
  const uint8_t exponent = static_cast<uint8_t>((p + 1 + 14) / 15);  // the ceiling of (p + 1) / 15
  const uint8_t rate[10] = {0x40, exponent, 0x9B, 0x5C, 0x59, 0x2F, 0x5B, 0xED, 0xE8, 0x00};
  for (int i = 0; i < 10; ++i) f[76 + i] = rate[i];
  PutText(f, 86, "INST");
  PutBE(f, 90, 20, 4);
  const uint8_t inst[6] = {60, 0, 0, 127, 0, 127};
  for (int i = 0; i < 6; ++i) f[94 + i] = inst[i];
  // The sustain loop plays forward from marker 0 to marker 1, so these numbers must match the ids
  // written in MARK.
  PutBE(f, 102, 1, 2);
  PutBE(f, 104, 0, 2);
  PutBE(f, 106, 1, 2);
  PutText(f, 114, "MARK");
  // Two bytes for the marker count and 16 per marker: id 2, position 4, length byte 1, text 8 and
  // one pad byte to stay even.
  PutBE(f, 118, 34, 4);
  PutBE(f, 122, 2, 2);
  PutBE(f, 124, 0, 2);
  PutBE(f, 126, w.loopStart, 4);
  f[130] = 8;
  PutText(f, 131, "beg loop");
  PutBE(f, 140, 1, 2);
  PutBE(f, 142, w.endWhole, 4);
  f[146] = 8;
  PutText(f, 147, "end loop");
  PutText(f, 156, "SSND");
  PutBE(f, 160, n + 8, 4);
  f.append(image.View(w.offset + 288, n));
  return f;
}

// The wave's name, unique (without case) against those before it.
std::string WaveName(const ByteBuffer& image, int64_t o, int index, const std::string& instrument,
                     const std::vector<Wave>& before) {
  std::string name = BytesToText(image, o + 10, 12, 2);
  // The first character is left out of the test, so whatever stands before "NNAMED" counts as a
  // default name and is replaced by the instrument's name and the wave number.
  if (name.size() >= 7 && name.substr(1, 6) == "NNAMED") {
    const std::string trimmed = xutil::RTrim(instrument);
    const int d = DigitCount(index + 1);
    // Cut so that name, blank and number fit 16 characters: for wave 10 at most 13 + 1 + 2.
    name = trimmed.substr(0, static_cast<size_t>(std::max(0, 15 - d))) + " " + std::to_string(index + 1);
  }
  auto taken = [&](const std::string& candidate) {
    for (const Wave& w : before)
      if (UpperAscii(w.name) == UpperAscii(candidate)) return true;
    return false;
  };
  const std::string original = name;
  // Starts again from the original name on each round so that digits do not pile up. The number
  // ends at column 15: a second "KICK" becomes "KICK", ten blanks and "1".
  for (int counter = 1; taken(name); ++counter) {
    std::string padded = original + std::string(15, ' ');
    const std::string digits = std::to_string(counter);
    name = padded.substr(0, 15 - digits.size()) + digits;
  }
  return name;
}

}  // namespace

int MapEnsoniqModSource(int code) { return code >= 0 && code <= 15 ? kSourceMap[code] : -1; }
int MapEnsoniqLFORate(int rate) { return rate >= 0 && rate <= 99 ? kLfoRates[rate] : -1; }

// Root key 60 with rate code 31 gives 202 x 256 - 3262 = 48450. Root keys from 229 up can also
// make the result negative, and PlanWaves refuses those along with the -1 for a bad code.
int32_t GetASRXPitchWord(int rootKey, int rateCode) {
  if (rateCode < 0 || rateCode > 98) return -1;
  return (262 - rootKey) * 256 + kPitchCorrection[rateCode];
}

// Fills one LYR1 record from a wavesample header; returns 2 when done and 1 for unusable data. On
// 1, out may be half filled and must not be used. The values kept in the Ensoniq layer are added
// afterwards by PlanWaves.
int BuildASRXLayer(const ByteBuffer& ws, ByteBuffer& out, int waveIndex) {
  try {
    if (!ws.Contains(0, 288)) return 1;
    out = ByteBuffer(static_cast<size_t>(kLyr1));
    PutBE(out, 0, kLyr1, 4);
    PutText(out, 4, "LYR1");
    out[9] = static_cast<uint8_t>(waveIndex);
    out[10] = 1;
    out[12] = 127;
    out[14] = 144;
    out[15] = 127;
    out[17] = 127;
    // Scales 0 to 127 onto -72 to 0: 64 gives 36 - 72 = -36. The switch at 225 adds 29, and the
    // sum is held to 14.
    int level = ws[208] * 73 / 128 - 72;
    if (ws[225] != 0) level += 29;
    out[21] = SignedByte(std::min(level, 14));
    // Integer division cuts toward zero, so 64 and -64 give 40 and -40, the latter stored as 216.
    out[22] = SignedByte(ToSignedByte(ws[221]) * 7 / 11);
    out[24] = ws[182];
    // The name's characters lie in alternate bytes; four blanks then fill it to 16.
    for (int i = 0; i < 12; ++i) out[32 + i] = ws[10 + 2 * i];
    PutText(out, 44, "    ");
    out[48] = SignedByte(ToSignedByte(ws[172]) / 4);
    out[49] = SignedByte(ToSignedByte(ws[174]) / 2);
    out[50] = 17;
    // There is room for one pitch modulation: a chosen source with an amount comes first, else the
    // amount at 176 is used with source 3.
    if (ws[180] != 0 && ws[184] != 0) {
      out[51] = static_cast<uint8_t>(Source(ws[180]));
      // The sign goes into byte 52 (129 is -127) and the size into byte 53 in eighths, rounded up:
      // 200 stands for -56 and gives 7, 100 gives 13. Rounding up keeps a small amount from
      // becoming 0.
      if (ws[184] >= 128) {
        out[52] = 129;
        out[53] = static_cast<uint8_t>((256 - ws[184] + 7) / 8);
      } else {
        out[52] = 127;
        out[53] = static_cast<uint8_t>((ws[184] + 7) / 8);
      }
    } else if (ws[176] != 0) {
      out[51] = 3;
      out[52] = ws[176];
      out[53] = 1;
    }
    out[55] = ws[186];
    // 150 becomes 127; the limit catches larger bytes, which would otherwise pass 127.
    out[57] = static_cast<uint8_t>(std::min(ws[188] * 127 / 150, 127));
    // Negative amounts are all stored as 129, whatever their size; positive ones pass unchanged.
    out[59] = ws[196] >= 128 ? 129 : ws[196];
    out[60] = static_cast<uint8_t>(Source(ws[200]));
    out[61] = ws[204];
    out[66] = static_cast<uint8_t>(std::min(ws[190] * 127 / 150, 127));
    out[68] = ws[198] >= 128 ? 129 : ws[198];
    out[69] = static_cast<uint8_t>(Source(ws[202]));
    out[70] = ws[206];
    out[76] = 128;
    out[77] = static_cast<uint8_t>(waveIndex);
    const int waveMod = ws[284];
    if ((waveMod == 2 || waveMod == 6 || waveMod == 7) && ws[280] != 0) {
      out[84] = static_cast<uint8_t>(Source(ws[278]));
      out[85] = ws[280];
    }
    out[90] = static_cast<uint8_t>(Source(ws[211]));
    out[91] = ws[223];
    out[97] = ws[236];
    out[101] = 3;
    // The records lie at 104, 124 and 144, ending where LFO1 begins at 164.
    for (int e = 0; e < 3; ++e) Envelope(ws, e, out, 104 + 20 * e);
    PutText(out, 164, "LFO1");
    out[168] = ws[224];
    int rate = MapEnsoniqLFORate(ws[226]);
    if (rate < 0) return 1;
    // The option adds one to the translated rate, not to the source rate: 20 maps to 31 and
    // becomes 32.
    if (EnsoniqOptions::Current().fasterLFO) rate = std::min(rate + 1, 99);
    out[170] = static_cast<uint8_t>(rate);
    out[173] = static_cast<uint8_t>(Source(ws[232]));
    out[174] = ws[231];
    out[175] = static_cast<uint8_t>(Source(ws[233]));
    out[176] = ws[227];
    out[177] = ws[235] == 2 ? 1 : ws[235];
    return 2;
  } catch (const Corrupt&) {
    return 1;
  } catch (const Error&) {
    return 1;
  }
}

// Path in the WAVES folder beside the sound's folder, with a base name of at most 8 characters;
// count 0 gives the plain name. It does not look at the disk, so the caller must test for names in
// use.
std::string MakeASRXWaveFileName(const std::string& souPath, int count) {
  const fs::path sou(souPath);
  const fs::path waves = sou.parent_path().parent_path() / "WAVES";
  std::string base = sou.filename().string();
  base = base.size() > 4 ? base.substr(0, base.size() - 4) : std::string();
  base = base.substr(0, 8);
  if (count > 0) {
    const std::string d = std::to_string(count);
    // "MYSOUND" with 3 fills the 8 characters as "MYSOUND3", and "SOUND" has room for "SOUND_3".
    // "BIG DRUM" is too long, so it loses its blank and becomes "BIGDRUM3".
    if (base.size() + d.size() == 8) {
      base += d;
    } else if (base.size() + d.size() < 8) {
      base += "_" + d;
    } else {
      std::string plain;
      for (char c : base)
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 128) plain += c;
      base = plain.size() + 1 + d.size() <= 8 ? plain + "_" + d : plain.substr(0, 8 - d.size()) + d;
    }
  }
  return (waves / (base + ".aif")).string();
}

namespace {

// The sound's head: PRG1, OFST, PGP1 with the instrument's name, and the r layer offsets (those after the
// first nonZeroSlots blank when fewer than 16 slots are used).
void WriteSoundHead(ByteBuffer& sou, const std::string& instrument, int64_t S, int64_t M, int r, int nonZeroSlots,
                    int64_t lyrAt) {
  PutBE(sou, 0, S, 4);
  PutText(sou, 4, "PRG1");
  PutBE(sou, 8, 24, 4);
  PutText(sou, 12, "OFST");
  PutBE(sou, 16, 0, 4);
  PutBE(sou, 20, 32, 4);
  PutBE(sou, 24, 68, 4);
  PutBE(sou, 28, M, 4);
  PutBE(sou, 32, 36, 4);
  PutText(sou, 36, "PGP1");
  PutText(sou, 40, instrument);
  PutText(sou, 52, "    ");
  sou[57] = 2;
  sou[58] = 2;
  sou[59] = 1;
  sou[67] = 38;
  PutBE(sou, 68, 8 + 4 * r, 4);
  PutText(sou, 72, "OFST");
  // The table has at least 16 entries. With 5 slots used, entries 0 to 4 point to records 180
  // bytes apart, starting at 140, and the other 11 are zero.
  for (int m = 0; m < r; ++m) {
    const bool blank = nonZeroSlots > 0 && nonZeroSlots < 16 && m >= nonZeroSlots;
    PutBE(sou, 76 + 4 * m, blank ? 0 : lyrAt + static_cast<int64_t>(kLyr1) * m, 4);
  }
}

// Each wave's LYR1 record, its name, data size, loop and pitch, and the wave file it will be written to (the
// first free name not planned already); a copy names its source. files counts the wave files. Returns the
// data bytes of all waves.
int64_t PlanWaves(const ByteBuffer& image, const std::string& souPath, ByteBuffer& sou, std::vector<Wave>& waves,
                  const std::vector<int>& waveMap, int64_t lyrAt, int& files) {
  const int n = static_cast<int>(waves.size());
  std::set<std::string> planned;
  int64_t dataTotal = 0;
  for (int i = 0; i < n; ++i) {
    Wave& w = waves[static_cast<size_t>(i)];
    if (!image.Contains(w.offset, 288)) throw Corrupt{};
    const ByteBuffer ws = image.Slice(w.offset, 288);
    ByteBuffer lyr;
    if (BuildASRXLayer(ws, lyr, i) != 2) throw Corrupt{};
    const int64_t y = LayerOffset(image, GetEnsoniqWavesampleLayer(image, w.slot));
    // These values come from the Ensoniq layer that holds the wavesample. They must be set after
    // BuildASRXLayer, which makes the record anew and puts 127 at byte 17.
    lyr[17] = image[y + 42];
    lyr[18] = image[y + 40];
    lyr[19] = image[y + 46];
    lyr[20] = image[y + 47];
    lyr[25] = image[y + 34] != 0 ? 1 : 0;
    lyr[26] = image[y + 34] != 0 ? 1 : 0;
    lyr[27] = image[y + 36];
    sou.Write(lyrAt + static_cast<int64_t>(kLyr1) * i, lyr.span());

    // The instrument's name is read back from the sound's head, so WriteSoundHead must have run.
    // Just the waves before this one are passed, as their names are final.
    w.name = WaveName(image, w.offset, i, BytesToText(sou, 40, 12),
                      std::vector<Wave>(waves.begin(), waves.begin() + i));
    // The stored length includes the 288-byte header: 1,288 means 1,000 data bytes. Shorter
    // lengths count as no data.
    w.dataSize = std::max<int64_t>(0, GetEnsoniqLength(image, w.offset) - 288);
    if (w.dataSize > 0 && !image.Contains(w.offset + 288, w.dataSize)) throw Corrupt{};
    // Mode 4 is stored as 2, but wave modulation 6 or 7 overrides the mode with 4 or 5.
    int mode = ws[238] == 4 ? 2 : ws[238];
    if (ws[284] == 6 || ws[284] == 7) mode = ws[284] - 2;
    w.loopMode = mode;
    w.start = GetEnsoniqSampleAddress(ws, 240);
    w.loopStart = GetEnsoniqSampleAddress(ws, 256);
    // Modes 0 and 1 end at the address at 248; the others end at the one at 264, which also brings
    // a fraction.
    if (mode == 0 || mode == 1) {
      w.endWhole = GetEnsoniqSampleAddress(ws, 248);
    } else {
      float f = 0;
      w.endWhole = GetEnsoniqSampleAddress(ws, 264, &f);
      w.endFraction = static_cast<int32_t>(f);
    }
    w.copyOf = ws[34];
    w.pitch = GetASRXPitchWord(ws[170], ws[272]);
    if (w.pitch < 0) throw Corrupt{};
    // SoundTail later uses copyOf as an index into waveMap without a test, so its range must be
    // checked here.
    if (w.dataSize < 1) {
      // A copy names its source, which must be a wave of this sound.
      if (w.copyOf < 1 || w.copyOf > kWavesamples || waveMap[static_cast<size_t>(w.copyOf)] < 0) throw Corrupt{};
    } else {
      // The wave files do not exist yet, so the disk test alone would give two waves the same
      // name; planned holds those already handed out, without case. If the plain name is taken on
      // disk, the first wave gets 1, and the second starts at 1 and moves on to 2.
      for (int c = files;; ++c) {
        const std::string candidate = MakeASRXWaveFileName(souPath, c);
        if (!fs::exists(candidate) && planned.insert(UpperAscii(candidate)).second) {
          w.aiff = candidate;
          break;
        }
      }
      ++files;
    }
    dataTotal += w.dataSize;
  }
  return dataTotal;
}

// MAP1: each present layer's name, its bits and the wave of every key (255 for none).
void WriteKeyMaps(const ByteBuffer& image, ByteBuffer& sou, int64_t mapAt, int layersPresent,
                  const std::vector<int>& waveMap) {
  PutBE(sou, mapAt, 72 + static_cast<int64_t>(kLayerMap) * layersPresent, 4);
  PutText(sou, mapAt + 4, "MAP1");
  int64_t at = mapAt + 8;
  for (int l = 0; l < kLayers; ++l) {
    const int64_t y = LayerOffset(image, l);
    // Skipped layers take no room in the map; the test must agree with the count in BuildSound,
    // which sized it.
    if (!Present(y)) continue;
    for (int i = 0; i < 12; ++i) sou[at + i] = image[y + 10 + 2 * i];
    // Turns the layer's pointer-table position into its bit number: 1728 gives 2. Bit p of the
    // result is set when patch byte p has that bit; a number outside 0 to 7 leaves all four clear.
    const int b = HalfEven((GetWordBE(image, y + 4) - 1600) / 64.0);
    int bits = 0;
    for (int p = 0; p < 4; ++p)
      if (b >= 0 && b < 8 && (image[556 + 2 * p] >> b) & 1) bits |= 1 << p;
    sou[at + 16] = static_cast<uint8_t>(bits);
    for (int k = 0; k < kKeys; ++k) {
      const int ws = image[y + 48 + 2 * k];
      const int index = ws >= 1 && ws <= kWavesamples ? waveMap[static_cast<size_t>(ws)] : -1;
      // A key without a usable wave gets 255 in both bytes, else 0 and the list index, which
      // differs from the slot number when slots are empty.
      sou[at + 18 + 2 * k] = index < 0 ? 255 : 0;
      sou[at + 19 + 2 * k] = static_cast<uint8_t>(index < 0 ? 255 : index);
    }
    at += kLayerMap;
  }
}

// SOU1, the SMP1 record of every wave and the references of the wave files.
ByteBuffer SoundTail(const std::vector<Wave>& waves, const std::vector<int>& waveMap, int64_t S, int64_t dataTotal,
                     int files) {
  const int n = static_cast<int>(waves.size());
  ByteBuffer tail(20);
  PutText(tail, 0, "SOU1");
  tail[5] = 1;
  PutText(tail, 6, "2.67");
  PutBE(tail, 10, S + dataTotal, 4);
  tail[15] = 1;
  tail[17] = static_cast<uint8_t>(n);
  tail[19] = static_cast<uint8_t>(files);
  for (int i = 0; i < n; ++i) {
    const Wave& w = waves[static_cast<size_t>(i)];
    ByteBuffer rec(static_cast<size_t>(kSmp1));
    // The size counts the sample data although just the 52-byte record is added here; the data
    // itself goes into the wave file.
    PutBE(rec, 0, kSmp1 + w.dataSize, 4);
    PutText(rec, 4, "SMP1");
    for (int c = 8; c <= 22; ++c) rec[c] = ' ';
    rec[23] = 13;
    // Written over the blanks and the 13, so a name of 16 characters also replaces the 13.
    PutText(rec, 8, w.name.substr(0, 16));
    rec[26] = 60;
    if (w.dataSize < 1) {
      rec[30] = 0;
      // A copy points to its source by list index; a wave with its own data has 255 in both bytes.
      rec[31] = static_cast<uint8_t>(waveMap[static_cast<size_t>(w.copyOf)]);
    } else {
      rec[30] = 255;
      rec[31] = 255;
    }
    rec[33] = static_cast<uint8_t>(i);
    rec[36] = 127;
    rec[37] = static_cast<uint8_t>(w.loopMode);
    PutBE(rec, 38, w.pitch & 0xFFFF, 2);
    // Positions are stored in sixteenths: frame 100 becomes 1600, which leaves the low four bits
    // for a fraction.
    PutBE(rec, 40, static_cast<int64_t>(w.start) * 16, 4);
    PutBE(rec, 44, static_cast<int64_t>(w.loopStart) * 16, 4);
    PutBE(rec, 48, static_cast<int64_t>(w.endWhole) * 16 + w.endFraction, 4);
    tail.append(rec);
  }
  static constexpr uint8_t kRefDefault[41] = {0,   0,   1,   5,   153, 19,  1,   5,   121, 172, 1,   5,   4,   80,
                                              1,   153, 19,  1,   5,   121, 172, 0,   5,   4,   80,  11,  231, 114,
                                              172, 1,   5,   206, 246, 255, 255, 255, 255, 11,  228, 128, 20};
  for (int i = 0; i < n; ++i) {
    const Wave& w = waves[static_cast<size_t>(i)];
    if (w.aiff.empty()) continue;
    ByteBuffer ref(static_cast<size_t>(kWaveRef));
    ref[1] = static_cast<uint8_t>(i);
    ref[2] = 255;
    ref[3] = 255;
    PutText(ref, 4, "..\\WAVES\\");
    for (int k = 0; k < 41; ++k) ref[13 + k] = kRefDefault[k];
    const std::string file = UpperAscii(fs::path(w.aiff).filename().string());
    // The name goes over the default bytes and a zero closes it; what follows the zero keeps the
    // defaults. The cut at 40 leaves the last byte of the record for that zero.
    PutText(ref, 13, file.substr(0, 40));
    ref[13 + static_cast<int64_t>(std::min<size_t>(file.size(), 40))] = 0;
    tail.append(ref);
  }
  return tail;
}

ASRXSound BuildSound(const ByteBuffer& image, const std::string& souPath) {
  if (image.size() < 1168) throw Corrupt{};
  const std::string instrument = BytesToText(image, 522, 12, 2);
  // The waves.
  std::vector<Wave> waves;
  int nonZeroSlots = 0;
  for (int s = 0; s <= 127; ++s)
    if (GetEnsoniqPointer(image, 644 + 4 * s) != 0) ++nonZeroSlots;
  const int r = std::max(nonZeroSlots, 16);
  // List index by slot number, -1 for an empty slot. Empty slots are left out of the wave list, so
  // slots 3 and 7 alone become 0 and 1.
  std::vector<int> waveMap(128, -1);
  for (int s = 1; s <= kWavesamples; ++s) {
    if (GetEnsoniqPointer(image, 644 + 4 * s) == 0) continue;
    waveMap[static_cast<size_t>(s)] = static_cast<int>(waves.size());
    Wave w;
    w.slot = s;
    w.offset = WavesampleOffset(image, s);
    waves.push_back(w);
  }
  const int n = static_cast<int>(waves.size());
  int layersPresent = 0;
  for (int l = 0; l < kLayers; ++l)
    if (Present(LayerOffset(image, l))) ++layersPresent;
  // Layer records, key maps and tail follow the offset table. Two waves and one layer with the
  // smallest table give lyrAt 140, M 140 + 360 = 500 and S 500 + 72 + 194 = 766.
  const int64_t lyrAt = 76 + 4 * r;
  const int64_t M = lyrAt + static_cast<int64_t>(kLyr1) * n;
  const int64_t S = M + 72 + static_cast<int64_t>(kLayerMap) * layersPresent;

  ByteBuffer sou(static_cast<size_t>(S));
  WriteSoundHead(sou, instrument, S, M, r, nonZeroSlots, lyrAt);

  int files = 0;
  const int64_t dataTotal = PlanWaves(image, souPath, sou, waves, waveMap, lyrAt, files);

  // The key maps.
  WriteKeyMaps(image, sou, M, layersPresent, waveMap);

  // SOU1, SMP1 records and the wave-file references.
  const ByteBuffer tail = SoundTail(waves, waveMap, S, dataTotal, files);
  sou.append(tail);

  ASRXSound out;
  out.sou = std::move(sou);
  for (const Wave& w : waves)
    if (!w.aiff.empty()) out.waves.emplace_back(w.aiff, AiffFile(image, w));
  return out;
}

}  // namespace

ASRXSound BuildASRXSound(const ByteBuffer& image, const std::string& souPath) {
  try {
    return BuildSound(image, souPath);
  } catch (const Corrupt&) {
    ThrowFormat(souPath + " cannot be translated - file corrupt.", "WriteASRXSound");
  } catch (const Error& e) {
    ThrowFormat(souPath + " cannot be translated - file corrupt. (" + e.description() + ")", "WriteASRXSound");
  }
}

// Returns 2 when the sound is written and 1 after a failure, which is shown to the user. The path
// goes to souPathOut just on success.
int WriteASRXSound(Asker& asker, const std::string& sourcePath, const ByteBuffer& image, bool showMessage,
                   const std::string& chosenFolder, std::string* souPathOut) {
  (void)sourcePath;
  std::string souPath;
  try {
    if (image.size() < 1168) ThrowFormat("too short for an Ensoniq instrument");
    // Folders: FOLDER/sounds and FOLDER/WAVES, or a chosen "sounds" folder and WAVES beside it.
    fs::path chosen = fs::path(chosenFolder);
    // A path ending in a separator has no file name, so "Kit/sounds/" would not be recognised as a
    // "sounds" folder without this step.
    if (chosen.has_filename() == false) chosen = chosen.parent_path();
    const bool isSounds = EqualNoCase(chosen.filename().string(), "sounds");
    const fs::path soundsDir = isSounds ? chosen : chosen / "sounds";
    const fs::path wavesDir = soundsDir.parent_path() / "WAVES";
    const std::string instrument = BytesToText(image, 522, 12, 2);
    std::string legal = MakeLegalName(xutil::RTrim(instrument));
    if (legal.empty()) legal = "SOUND";
    souPath = SafeChildPath(soundsDir.string(), legal + ".sou");
    for (int i = 1; fs::exists(souPath); ++i)
      souPath = SafeChildPath(soundsDir.string(), legal + " " + std::to_string(i) + ".sou");

    // Built before a folder or file is made, so a corrupt image leaves the disk as it was.
    const ASRXSound sound = BuildASRXSound(image, souPath);
    // Everything is known: folders, wave files, then the sound.
    std::vector<fs::path> made, written;
    // Takes back wave files first, then folders in reverse order. The error code keeps remove from
    // throwing during the handling of another error, and a folder that is not empty stays.
    auto undo = [&]() {
      std::error_code ec;
      for (const fs::path& p : written) fs::remove(p, ec);
      for (auto it = made.rbegin(); it != made.rend(); ++it) fs::remove(*it, ec);
    };
    try {
      for (const fs::path& d : {soundsDir, wavesDir})
        if (!fs::exists(d)) {
          fs::create_directories(d);
          made.push_back(d);
        }
      for (const auto& wave : sound.waves) {
        const ByteBuffer& aiff = wave.second;
        WriteFileReplacing(wave.first, [&](int fd) { WriteAt(fd, aiff.data(), aiff.size(), 0, "WriteASRXSound"); });
        written.push_back(wave.first);
      }
      // The sound goes last, so it does not appear before the wave files it refers to.
      WriteFileReplacing(souPath, [&](int fd) {
        WriteAt(fd, sound.sou.data(), sound.sou.size(), 0, "WriteASRXSound");
      });
    } catch (...) {
      undo();
      throw;
    }
    if (souPathOut) *souPathOut = souPath;
    if (showMessage)
      asker.Message("\"" + xutil::RTrim(instrument) + "\" has been translated into the ASR-X 1-SOUND file " +
                        souPath + ".",
                    kOKOnly);
    return 2;
  } catch (const Error& e) {
    WriteLog("ASR-X Translation Error: " + e.description());
    // A format error's description is shown as it is; other errors get the sound's path in front,
    // or "The sound" when they came before a path was chosen.
    asker.Message(e.number() == err::kBadFormat ? e.description()
                                                : (souPath.empty() ? std::string("The sound") : souPath) +
                                                      " cannot be translated - " + e.description(),
                  kOKOnly);
    return 1;
  } catch (const fs::filesystem_error& e) {
    asker.Message(souPath + " cannot be written: " + e.what(), kOKOnly);
    return 1;
  }
}

}  // namespace velunor::ensoniq
