/*
 * Turns an EOS bank into one or more ESi banks and stores each as a .esi file or as a bank on an
 * E-mu disk. EOSFileToESi loads a file and sees to its prefix; EOSToESi has all banks built in
 * memory, then writes them one by one through WriteESiImage. A bank grows by appending: the empty
 * template, the presets, then the sample objects, with tables and totals filled in as positions
 * become known. Offsets in an image count the 512-byte prefix. The envelope converters for Ensoniq
 * data take no part in the EOS path.
 */
#include "formats/emu/esi_make.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_files.h"
#include "formats/emu/emu_write.h"
#include "formats/emu/eos_bank.h"
#include "formats/emu/emu_options.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "model/timescales.h"
#include "samples/extract.h"

namespace velunor::emu {

namespace fs = std::filesystem;

namespace {

void PutText(ByteBuffer& image, int64_t at, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i) image[at + static_cast<int64_t>(i)] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

int64_t CeilBlocks(int64_t bytes) { return (bytes + 511) / 512; }

}  // namespace

// Adds the times of the codes and gives the last target code whose time does not exceed the sum:
// with target times 0, 0.5, 1 and 2, a sum of 1.2 gives code 2. A sum past the table gives its
// last code. An unsupported pair of scales or a code outside its table gives nothing. The search
// relies on times that rise with the code.
std::optional<int32_t> ConvertEnvelopeTimeCodes(int32_t fromScale, int32_t toScale,
                                                const std::vector<int32_t>& codes) {
  const bool known = (fromScale == kEnsoniqTimeScale && toScale == kESiTimeScale) ||
                     (fromScale == kESiTimeScale && toScale == kEnsoniqTimeScale);
  if (!known) return std::nullopt;
  std::vector<float> from, to;
  GetTimeTable(fromScale, from);
  GetTimeTable(toScale, to);
  double sum = 0;
  for (int32_t c : codes) {
    if (c < 0 || c >= static_cast<int32_t>(from.size())) return std::nullopt;
    sum += from[static_cast<size_t>(c)];
  }
  for (size_t k = 0; k < to.size(); ++k)
    if (to[k] > sum) return static_cast<int32_t>(k == 0 ? 0 : k - 1);
  return static_cast<int32_t>(to.size()) - 1;
}

std::array<uint8_t, 5> ConvertEnsoniqEnvelopeToESi(const EnsoniqEnvelope& env) {
  const auto C = [](std::vector<int32_t> codes) {
    return static_cast<uint8_t>(ConvertEnvelopeTimeCodes(kEnsoniqTimeScale, kESiTimeScale, codes).value_or(0));
  };
  const auto& L = env.level;
  const auto& T = env.time;
  std::array<uint8_t, 5> out{};
  // The first two segments stay apart when the level rises by more than 30 over a time code above
  // 40, or when it changes by 20 or more while level 0 is at most 30 or time 0 at most 40. Levels
  // 20 and 60 with time 10 stay apart; levels 50 and 60 with time 10 are joined, both times going
  // into the second byte.
  if ((L[1] - L[0] > 30 && T[0] > 40) || ((L[0] <= 30 || T[0] <= 40) && std::abs(L[0] - L[1]) >= 20)) {
    out[0] = C({T[0]});
    out[1] = C({T[1]});
  } else {
    out[0] = 0;
    out[1] = C({T[0], T[1]});
  }
  out[2] = C({T[2], T[3]});
  out[3] = static_cast<uint8_t>(L[4]);
  if (T[5] == 0) {
    out[4] = C({T[4]});
  } else {
    // The last time code is scaled by its level before it is added: level 192 gives 63, so a time
    // code of 64 becomes 64 x 63 / 127 = 31. Levels under 128 leave it whole.
    const int32_t level = L[5] < 128 ? 127 : L[5] - 129;
    out[4] = C({T[4], static_cast<int32_t>(static_cast<int64_t>(T[5]) * level / 127)});
  }
  return out;
}

ByteBuffer BuildEmptyESiBank(std::optional<int32_t> kind) {
  const int32_t k = kind ? *kind : EmuOptions::Current().emuPreference & 7;
  ByteBuffer image(static_cast<size_t>(kESiEmptyBankSize));
  // Template A: type text, names, the fixed header values.
  PutText(image, 512, "EMULATOR 3X", 15);
  PutText(image, 528, "               X", 16);
  for (int i = 0; i < 4; ++i) PutLE(image, 544 + 4 * i, 1);
  PutLE(image, 560, 11047);
  image[570] = 128;
  PutLE(image, 572, 24);
  PutText(image, 588, "               X", 16);
  image[608] = 1;
  // An empty E3 preset table.
  for (int i = 0; i < 101; ++i) PutLE(image, 620 + 4 * i, 108286);
  // Template B.
  static constexpr uint8_t kRowB[20] = {0xFF, 0xFF, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0x28, 0, 2, 0, 5, 0, 0, 0, 0, 0, 0, 0};
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 20; ++i) image[2274 + 20 * r + i] = kRowB[i];
  for (int i = 2412; i <= 2428; ++i) image[i] = 0x7F;
  for (int i = 2446; i <= 2461; ++i) image[i] = 0xFF;
  // Template C.
  static constexpr uint8_t kGroups[10] = {55, 39, 41, 43, 44, 46, 48, 50, 51, 53};
  image[4246] = 84;
  image[4247] = 77;
  for (int g = 0; g < 10; ++g) {
    const int64_t at = 4248 + 4 * g;
    image[at] = kGroups[g];
    image[at + 1] = 112;
    image[at + 2] = 1;
    if (g < 9) image[at + 3] = 0;
  }
  if (k == 3) PutText(image, 512, "EMU SI-32 v3", 15);
  return image;
}

// Writes the end into this preset's slot and all later ones, so unused slots repeat the last end.
// Presets must therefore be set in rising order: ends 400 and 900 for presets 0 and 1 leave 400 in
// slot 0 and 900 in the rest.
void SetESiPresetEnd(ByteBuffer& image, int32_t preset, int64_t presetBytes) {
  for (int64_t at = kESiPresetTable + 4 * int64_t{preset}; at <= kESiPresetTable + 4 * (kESiMaxPresets - 1); at += 4)
    PutLE(image, at, presetBytes);
}

// Both parts are rounded up to blocks separately. With dataStart 20000 and 100000 sample bytes,
// the first part is 19413 bytes or 38 blocks, the second 196 blocks, and the sum at 584 is 234.
void SetESiBankTotals(ByteBuffer& image, int64_t dataStart, int64_t sampleBytes) {
  const int64_t before = dataStart - 587;
  PutLE(image, 560, before);
  PutLE(image, 572, CeilBlocks(before));
  PutLE(image, 564, sampleBytes);
  PutLE(image, 576, CeilBlocks(sampleBytes));
  PutLE(image, 584, CeilBlocks(before) + CeilBlocks(sampleBytes));
  PutLE(image, kESiSampleEndWord, kESiSampleBias + sampleBytes);
}

int32_t SoundFontToESi(Asker& asker, std::string_view, std::string_view) {
  asker.Message("Translation work in progress. Please see next version.");
  return 1;
}

int32_t WriteESiImage(Asker& asker, std::string_view destination, ByteBuffer& image, const std::string& dirName,
                      std::string* error, std::string* fileOut) {
  const auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return 1;
  };
  if (IsDevicePath(destination)) {
    std::string dest = GetEmuDefaultFolderPath(asker, destination);  // a bare disk: its first folder
    if (dest.empty()) return fail("the E-mu disk has no folder");
    if (dest.back() != '\\') dest += '\\';
    std::string why;
    // The image is used up here: WriteEmuBank takes the prefix off and pads the rest, so the
    // caller cannot write it a second time. A name the folder already holds, in upper or lower
    // case, is refused, and that reason is handed on through error.
    const int32_t r = WriteEmuBank(asker, EmuDevicePart(destination), image, dest + dirName, 40, &why);
    if (r != 2) return fail(why.empty() ? "the bank was not written" : why);
    if (fileOut) *fileOut = dest + dirName;
    return 2;
  }
  std::string legal = MakeLegalName(dirName);
  if (legal.empty()) legal = "Bank";
  std::string target = SafeChildPath(std::string(destination), legal + ".esi");
  const int32_t check = CheckTargetFile(asker, target, ".esi", 3);
  if (check == tfc::kCancel || check == tfc::kSkip || check == tfc::kSkipAll) return fail("not written");
  if (!SaveEmuFile(target, image, 512)) return fail("could not write " + target);
  if (fileOut) *fileOut = target;
  return 2;
}

// ---- EOS banks ------------------------------------------------------------------------------------------

namespace {

// Tested after a source preset is complete, so a bank may pass the limit by what that one preset
// adds. The samples come later and do not count.
constexpr int64_t kBankLimit = 220001;

struct EosSource {
  const ByteBuffer* image = nullptr;
  int64_t form = 0;
  std::vector<EOSTocEntry> toc;
  std::string name;  // 16 characters
};

ByteBuffer PresetTemplate() {
  ByteBuffer t;
  if (GetTemplate(t, "ESIP") < 0 || t.size() < 142) throw Error(err::kBadFormat, "the template record \"ESIP\" is missing", "EOSToESi");
  // The 142 bytes end with the 88-entry key map that starts at 54; the voice records are appended
  // directly behind it.
  t.resize(142);
  return t;
}

ByteBuffer ZoneTemplate() {
  ByteBuffer t;
  if (GetTemplate(t, "ESIZ") < 0 || t.size() < 48) throw Error(err::kBadFormat, "the template record \"ESIZ\" is missing", "EOSToESi");
  t.resize(48);
  return t;
}

uint8_t EnvelopeSum(const ByteBuffer& img, int64_t at) {
  const float s = TimeValueToSeconds(img[at], kScaleEmu) + TimeValueToSeconds(img[at + 2], kScaleEmu);
  return static_cast<uint8_t>(SecondsToTimeValue(s, kScaleEmu));
}

int32_t CordAmount(const ByteBuffer& img, int64_t cords, int32_t source, int32_t dest) {
  for (int64_t i = 0; i < 72; ++i)
    if (img[cords + i] == source && img[cords + i + 1] == dest) return static_cast<int8_t>(img[cords + i + 2]);
  return 0;
}

// One ESi preset from up to two EOS voices (v1 < 0: none).
ByteBuffer MakePairPreset(const ByteBuffer& img, int64_t v0, int64_t v1, const std::string& name, int32_t link,
                          const ByteBuffer& header, const ByteBuffer& zoneTemplate) {
  ByteBuffer p = header;
  PutText(p, 0, name, 16);
  p[49] = static_cast<uint8_t>(link);
  p[45] = img[v0 + 16];
  p[46] = img[v0 + 19];
  if (v1 >= 0) {
    p[47] = img[v1 + 16];
    p[48] = img[v1 + 19];
  }
  // Per layer and key index (MIDI - 21): the zone offset that plays it, -1 none.
  std::array<std::array<int64_t, 88>, 2> keys{};
  for (auto& t : keys) t.fill(-1);
  const auto fill = [&](int layer, int64_t v) {
    const int32_t zones = img[v + 2];
    const auto mark = [&](int32_t lo, int32_t hi, int64_t zone) {
      // Keys are clipped to MIDI 21 to 108, which become indices 0 to 87 (60 is 39). Where zones
      // of one layer overlap, the later one takes the key.
      for (int32_t m = std::max(lo, 21); m <= std::min(hi, 108); ++m) keys[layer][m - 21] = zone;
    };
    if (zones == 1) {
      mark(img[v + 12], img[v + 15], v + 284);
    } else {
      for (int32_t z = 0; z < zones; ++z) {
        const int64_t zone = v + 284 + 22 * int64_t{z};
        mark(img[zone], img[zone + 3], zone);
      }
    }
  };
  fill(0, v0);
  if (v1 >= 0) fill(1, v1);

  const int32_t cord = CordAmount(img, v0 + 188, 12, 64);
  const auto zoneRecord = [&](int64_t zone) {
    ByteBuffer z = zoneTemplate;
    z[0] = static_cast<uint8_t>(img[zone + 12] - 21);
    SetE3SampleNumber(z, 0, GetBE(img, zone + 8, 2), 3);
    // Maps -96 to 0, 0 to 90 and 10 to 100, with the fraction cut off.
    z[40] = static_cast<uint8_t>(static_cast<int32_t>((static_cast<int8_t>(img[zone + 13]) + 96) * 0.9439252336448598));
    z[44] = static_cast<uint8_t>(64 + static_cast<int8_t>(img[zone + 14]));
    static constexpr int kFrom[9] = {108, 112, 116, 124, 128, 132, 140, 144, 148};
    static constexpr int kTo[9] = {4, 6, 8, 13, 15, 17, 20, 22, 24};
    // The voice holds three groups 16 bytes apart, each with six time bytes that are folded in
    // pairs into three: 108 with 110, 112 with 114, 116 with 118, and likewise from 124 and 140.
    for (int i = 0; i < 9; ++i) z[kTo[i]] = EnvelopeSum(img, v0 + kFrom[i]);
    z[7] = img[v0 + 115];
    z[16] = img[v0 + 129];
    z[23] = img[v0 + 143];
    // Scales by 100/127 and rounds: 127 becomes 100, 64 becomes 50. A negative amount is stored as
    // its two's complement, -127 as 156.
    z[28] = static_cast<uint8_t>(static_cast<int32_t>(std::nearbyint(cord * 0.7874015748031497)));
    return z;
  };

  ByteBuffer voices, zones;
  int32_t voiceCount = 0, zoneCount = 0;
  int k = 0;
  // Each pass makes one ESi voice for the pair of zones at the next key played and gives it to the
  // following keys with the same pair. Silent keys in between are passed over and keep the
  // template's entry; a different pair ends the run. If keys 0-9 and 12-20 play one zone and 10-11
  // are silent, they share a voice. A pair that returns after another one gets a new voice and new
  // zone records.
  while (k < 88) {
    const int64_t a = keys[0][k], b = keys[1][k];
    if (a < 0 && b < 0) {
      ++k;
      continue;
    }
    const uint8_t v = static_cast<uint8_t>(voiceCount++);
    // The last two bytes are the zone numbers of the two layers, 255 for none. At most 88 runs of
    // two zones make 176 zones, so a real number never reaches 255.
    uint8_t voice[4] = {134, 18, 255, 255};
    if (a >= 0) {
      zones.append(zoneRecord(a));
      voice[2] = static_cast<uint8_t>(zoneCount++);
    }
    if (b >= 0) {
      zones.append(zoneRecord(b));
      voice[3] = static_cast<uint8_t>(zoneCount++);
    }
    voices.append(std::span<const uint8_t>(voice, 4));
    p[54 + k] = v;
    int j = k + 1;
    for (; j < 88; ++j) {
      if (keys[0][j] == a && keys[1][j] == b) p[54 + j] = v;
      else if (keys[0][j] >= 0 || keys[1][j] >= 0) break;
    }
    k = j;
  }
  p[53] = static_cast<uint8_t>(voiceCount);
  p.append(voices);
  p.append(zones);
  return p;
}

// The ESi object of the sample chunk at s: the chunk from its tenth byte up to its class's end position
// (never past the chunk), then three zero bytes; its positions follow the ESi rules.
ByteBuffer SampleObject(const ByteBuffer& img, int64_t s) {
  const uint8_t cls = img[s + 68];
  int64_t length = 0;
  if (cls < 64) length = static_cast<uint32_t>(GetLE(img, s + 38)) + 2;
  else if (cls < 112) length = static_cast<uint32_t>(GetLE(img, s + 42)) + 2;
  else length = static_cast<int64_t>(static_cast<uint32_t>(GetLE(img, s + 38))) * 2 + 2;
  const int64_t chunkEnd = std::min<int64_t>(s + 8 + static_cast<uint32_t>(GetBE(img, s + 4)), static_cast<int64_t>(img.size()));
  const int64_t have = std::max<int64_t>(0, std::min(length, chunkEnd - (s + 9)));
  if (have < 1) throw Error(err::kBadFormat, "a sample chunk is empty", "EOSToESi");
  // The copy starts at the low byte of the chunk's number, so chunk offset x lies at x - 9 in the
  // object: the end positions at 38 and 42 turn up at 29 and 33. The number byte itself is cleared
  // at the end.
  ByteBuffer obj = img.Slice(s + 9, have);
  obj.resize(static_cast<size_t>(have + 3));
  // ESi positions: F frames end 2F + 4 bytes behind the start (EOS: 2F + 6), loop points two frames earlier.
  const auto shift = [&](int64_t at, int64_t by) {
    if (!obj.Contains(at, 4)) return;
    // Stops at 0, so a position smaller than the shift does not wrap to a huge number.
    PutLE(obj, at, std::max<int64_t>(0, static_cast<int64_t>(static_cast<uint32_t>(GetLE(obj, at))) - by));
  };
  for (int64_t at : {29, 33}) shift(at, 2);
  for (int64_t at : {37, 41, 45, 49}) shift(at, 4);
  obj[0] = 0;
  return obj;
}

}  // namespace

// Throws Error for a malformed source and returns Cancelled when the user stops. Either way banks
// may already hold finished ones, so the list is complete only after Done.
Outcome BuildESiBanksFromEOS(Asker& asker, const ByteBuffer& eos, std::vector<ESiBankImage>& banks) {
  banks.clear();
  ByteBuffer src = eos;
  int64_t form = FindEOSForm(src);
  if (form < 0) throw Error(err::kBadFormat, "not an EOS bank", "EOSToESi");
  if (form == 0) {  // a bank file: give it the prefix block the bank images carry
    ByteBuffer withPrefix(512);
    withPrefix.append(src);
    src = std::move(withPrefix);
    form = 512;
  }
  std::vector<EOSTocEntry> toc;
  const std::string tocError = ReadEOSToc(src, form, toc);
  if (!tocError.empty()) throw Error(err::kBadFormat, tocError, "EOSToESi");
  std::string name = src.Slice(0, 16).ToString();
  for (char& c : name)
    if (c == '\0') c = ' ';
  if (name.find_first_not_of(' ') == std::string::npos) name = "EOS Bank        ";
  const std::string trimmed = name.substr(0, name.find_last_not_of(' ') + 1);

  const ByteBuffer header = PresetTemplate();
  const ByteBuffer zoneTemplate = ZoneTemplate();
  std::vector<ByteBuffer> objects;
  std::vector<int32_t> numbers;
  for (const EOSTocEntry& e : toc)
    if (e.tag == "E3S1") {
      // The number picks the slot in the sample table directly, hence the range check. Samples are
      // converted once here and copied into each bank later.
      if (e.number < 0 || e.number > 999) throw Error(err::kBadFormat, "a sample number outside 0-999", "EOSToESi");
      SetStatusText(asker, "Converting EOS Bank \"" + trimmed + "\" to ESi format...\nCopying Sample \"" + e.name + "\"...");
      objects.push_back(SampleObject(src, form + e.offset));
      numbers.push_back(e.number);
    }

  size_t next = 0;
  int bankNumber = 1;
  while (true) {
    ByteBuffer image = BuildEmptyESiBank(0);
    // The source's prefix goes along, and with it the requested bank number in bytes 16, 17 and
    // 33. When several banks go into one folder, at most one gets that number; WriteEmuBank looks
    // for free ones for the others.
    image.Write(0, src.View(0, 512));
    PutText(image, 512, "EMU SI-32 v3", 15);
    std::string bankName = name;
    if (bankNumber > 1) {
      // Every digit of the number, so that banks 10 and later keep names of their own.
      const std::string tail = "-" + std::to_string(bankNumber);
      // The tail takes the last of the 16 places: bank 2 keeps 14 characters before "-2", bank 12
      // keeps 13 before "-12".
      bankName = name.substr(0, 16 - tail.size()) + tail;
      PutText(image, 0, bankName, 16);
    }
    PutText(image, 528, bankName, 16);
    PutText(image, 588, bankName, 16);
    int32_t q = 0;  // presets in this bank
    bool closed = false;
    // next carries over from bank to bank. When closed ends the loop, next has already moved past
    // the finished preset; the break inside leaves it on the preset that did not fit, so the
    // following bank starts with that one.
    for (; next < toc.size() && !closed; ++next) {
      const EOSTocEntry& e = toc[next];
      if (e.tag != "E4P1") continue;
      if (CheckCancelPressed(asker)) return Outcome::Cancelled;
      const int64_t c = form + e.offset;
      const std::string presetName = src.Slice(c + 10, 16).ToString();
      const int32_t voices = src[c + 29];
      std::vector<int64_t> offsets;
      int64_t v = c + 92;
      const int64_t chunkEnd = c + 8 + static_cast<uint32_t>(GetBE(src, c + 4));
      for (int32_t i = 0; i < voices; ++i) {
        const int64_t len = EOSVoiceLength(src, v);
        if (v + len > chunkEnd) throw Error(err::kBadFormat, "a voice runs past its preset", "EOSToESi");
        offsets.push_back(v);
        v += len;
      }
      const int32_t pairs = static_cast<int32_t>((offsets.size() + 1) / 2);
      // A preset is not split over two banks, because its parts are linked by their numbers within
      // the bank. One that does not fit an empty bank would never fit, so it ends the conversion
      // instead of opening banks forever.
      if (q + pairs > kESiMaxPresets) {
        if (q == 0) throw Error(err::kBadFormat, "a preset needs more than 256 ESi presets", "EOSToESi");
        break;  // this preset opens the next bank
      }
      for (int32_t p = 0; p < pairs; ++p) {
        const bool two = 2 * p + 1 < static_cast<int32_t>(offsets.size());
        SetStatusText(asker, "Converting EOS Bank \"" + trimmed + "\" to ESi format...\nTranslating Preset \"" + presetName +
                      "\"\n" + (two ? "Voices " + std::to_string(2 * p + 1) + " and " + std::to_string(2 * p + 2)
                                    : "Voice " + std::to_string(2 * p + 1)));
        const int64_t v0 = offsets[static_cast<size_t>(2 * p)];
        const int64_t v1 = two ? offsets[static_cast<size_t>(2 * p + 1)] : -1;
        const std::string pname = p == 0 ? presetName : "Link To Pst 1-" + std::to_string(p);
        // The link names the preset that follows (0-based) when another pair is to come.
        const int32_t link = p + 1 < pairs ? q + 1 : 0;
        image.append(MakePairPreset(src, v0, v1, pname, link, header, zoneTemplate));
        SetESiPresetEnd(image, q, static_cast<int64_t>(image.size()) - kESiEmptyBankSize);
        ++q;
      }
      ShowProgressPercent(asker, static_cast<double>(next + 1), static_cast<double>(toc.size()));
      if (static_cast<int64_t>(image.size()) > kBankLimit) closed = true;
    }
    // Samples: every sample of the source goes into every bank made from it.
    const int64_t dataStart = static_cast<int64_t>(image.size());
    int64_t total = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
      // The slot follows the source's own number, so the sample numbers already put into the zones
      // stay valid.
      PutLE(image, kESiSampleTable + 4 * int64_t{numbers[i]}, kESiSampleBias + total);
      image.append(objects[i]);
      total += static_cast<int64_t>(objects[i].size());
    }
    SetESiBankTotals(image, dataStart, total);
    banks.push_back({bankName.substr(0, bankName.find_last_not_of(' ') + 1), std::move(image)});
    bool more = false;
    // Only presets open another bank. A source without presets still yields one bank, holding its
    // samples alone.
    for (size_t i = next; i < toc.size(); ++i) more = more || toc[i].tag == "E4P1";
    if (!more) break;
    ++bankNumber;
  }
  return Outcome::Done;
}

int32_t EOSToESi(Asker& asker, std::string_view destination, const ByteBuffer& eos, std::string* error,
                 std::vector<std::string>* written) {
  std::string why;
  int32_t result = 1;
  ShowStatus(asker, 1, "Translating Emu EOS bank...");
  try {
    std::vector<ESiBankImage> banks;
    if (BuildESiBanksFromEOS(asker, eos, banks) == Outcome::Cancelled) {
      why = "cancelled";
    } else {
      // Writing begins once all banks are built, so a malformed source writes nothing. A failure
      // at a later bank leaves the earlier ones in place, and written lists them.
      for (ESiBankImage& bank : banks) {
        SetStatusText(asker, "Writing ESi Bank\"" + bank.name + "\"\nPlease wait...");
        std::string file;
        if (WriteESiImage(asker, destination, bank.image, bank.name, &why, &file) != 2)
          throw Error(err::kBadFormat, why, "EOSToESi");
        if (written) written->push_back(file);
      }
      result = 2;
    }
  } catch (const Cancelled&) {
    why = "cancelled";
  } catch (const Error& e) {
    why = e.description();
    WriteLog("EOSToESi Error - " + std::string(destination) + "; Last Error: " + std::to_string(e.systemError()) +
             "  Description: " + e.description());
    NoteReportedError("EOSToESi: " + why);
  }
  ShowStatus(asker, -1);
  if (error) *error = why;
  return result;
}

int32_t EOSFileToESi(Asker& asker, const std::string& source, std::string_view destination, std::string* error) {
  ByteBuffer bank;
  if (LoadFile(asker, source, bank) != 0 || bank.empty()) {
    if (error) *error = "cannot read " + source;
    return 1;
  }
  // A bare FORM gets its file name as the bank name, cut to 16 characters; a bank that already has
  // a prefix keeps the name in it. Data without an EOS FORM passes through and is refused by the
  // conversion.
  if (FindEOSForm(bank) == 0) {
    ByteBuffer image(512);
    PutText(image, 0, fs::path(source).stem().string(), 16);
    image.append(bank);
    bank = std::move(image);
  }
  return EOSToESi(asker, destination, bank, error);
}

ByteBuffer WithESiPrefix(const ByteBuffer& bytes, const std::string& name) {
  const auto typeAt = [&](int64_t at) {
    if (!bytes.Contains(at, 11)) return false;
    const std::string t = bytes.Slice(at, 11).ToString();
    return t.rfind("EMULATOR", 0) == 0 || t.rfind("EMU SI-32", 0) == 0;
  };
  // The second test is for an image that already has its prefix: a bank named "EMULATOR 3X" shows
  // the type text at 0 as well, and only the text at 512 tells it from a bare bank.
  if (!typeAt(0) || typeAt(512)) return bytes;
  ByteBuffer image(512);
  PutText(image, 0, name, 16);
  image.append(bytes);
  return image;
}

}  // namespace velunor::emu
