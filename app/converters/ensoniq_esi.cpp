/*
 * Converts in both directions between Ensoniq instruments and E-mu banks. BuildESiBankFromEnsoniq
 * and BuildEnsoniqFromESi work purely in memory and return no value on a cancel; EnsoniqtoESi and
 * ESiToEnsoniq call them, own the status line and write the result. Both directions turn runs of
 * keys with the same assignment into one unit, and both keep sample data once, however many zones
 * or wavesamples play it. The byte offsets of the two directions mirror each other, so a change in
 * one usually needs its counterpart.
 */
#include "converters/ensoniq_esi.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include <map>

#include "converters/converter_errors.h"
#include "converters/converter_options.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/esi_make.h"
#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_rates.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "model/lfoscales.h"
#include "model/timescales.h"
#include "samples/eos_points.h"
#include "samples/extract.h"

namespace velunor::ensoniq {

namespace {

using emu::kESiEmptyBankSize;
using emu::kESiSampleBias;
using emu::kESiSampleTable;

constexpr int32_t kE3XType = 2;  // the bank keeps the E3X type text: sample-number high bits in byte 45

// Fills exactly width bytes: longer text is cut, shorter text is padded with blanks, and no
// terminator is written.
void PutText(ByteBuffer& image, int64_t at, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i)
    image[at + static_cast<int64_t>(i)] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

std::string WideText(const ByteBuffer& img, int64_t pos) {
  std::string s;
  for (int i = 0; i < 12; ++i) {
    const uint8_t c = img[pos + 2 * i];
    s += c == 0 ? ' ' : static_cast<char>(c);
  }
  // For an all-blank name find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is
  // empty.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// Guarantees a record of exactly the given length, so callers can index its fixed offsets
// unchecked. A longer template is cut; a missing or short one throws.
ByteBuffer Template(std::string_view tag, int64_t length, const char* routine) {
  ByteBuffer t;
  if (GetTemplate(t, tag) < 0 || static_cast<int64_t>(t.size()) < length)
    throw Error(err::kBadFormat, "the template record \"" + std::string(tag) + "\" is missing", routine);
  t.resize(static_cast<size_t>(length));
  return t;
}

// Reads the byte as signed, so 0xFE gives -2.
int32_t Signed(const ByteBuffer& img, int64_t at) { return static_cast<int8_t>(img[at]); }

// Collects six level and time pairs that lie 6 bytes apart: with firstLevel 86 the levels are at
// 86, 92 up to 116 and each time is 2 bytes behind its level.
emu::EnsoniqEnvelope Envelope(const ByteBuffer& img, int64_t w, int64_t firstLevel) {
  emu::EnsoniqEnvelope e;
  for (int i = 0; i < 6; ++i) {
    e.level[static_cast<size_t>(i)] = img[w + firstLevel + 6 * i];
    e.time[static_cast<size_t>(i)] = img[w + firstLevel + 2 + 6 * i];
  }
  return e;
}

// Keeps the low eight bits, so a negative value is stored in two's complement: -4 becomes 252.
uint8_t Byte(int64_t v) { return static_cast<uint8_t>(v & 0xFF); }

// The zone record of wavesample n (parameter record w) that plays sample number `sample`.
ByteBuffer ZoneRecord(const ByteBuffer& img, int32_t n, int64_t w, int32_t sample, const ByteBuffer& zoneTemplate) {
  ByteBuffer z = zoneTemplate;
  const double rate = GetEnsoniqSampleRate(100 - img[w + 272]) * 1000.0;
  const float s = SampleRateToSemitones(static_cast<float>(rate));
  const int32_t whole = static_cast<int32_t>(std::trunc(s));
  // Splits the tuning into whole keys and a remainder. With a rate shift of 2.0 semitones and a
  // fine tune of 10, a is 110: one more semitone is taken off the key in byte 0, and the remaining
  // 10 cents become 6 of the 64 steps in byte 41.
  const int32_t a = 100 - static_cast<int32_t>(std::trunc((s - static_cast<float>(whole)) * 100.0f)) + Signed(img, w + 182);
  z[0] = Byte(img[w + 170] + whole - 24 - 4 - a / 100);
  z[41] = Byte(static_cast<int32_t>(std::trunc((a - (a / 100) * 100) * 0.64)));
  const uint8_t filterMode = img[w + 124], ampMode = img[w + 168];
  // One bit serves both envelopes, so it is set only when both are in mode 1. When just one of
  // them is, the last value of that envelope is set to 127 further down instead.
  if (filterMode == 1 && ampMode == 1) z[47] = static_cast<uint8_t>(z[47] | 16);
  else if (filterMode != ampMode) z[47] = static_cast<uint8_t>(z[47] & ~16);

  const int32_t mode = img[w + 186], cut1 = img[w + 188], cut2 = img[w + 190], amount2 = img[w + 198];
  // Chooses one cutoff out of two. Modes above 1 add both, capped at 254 (200 and 100 give 254); a
  // second filter with cutoff and amount below 21 is ignored and the first is doubled; otherwise
  // the second cutoff is used. Byte 45 starts at 0 and gains 8 or 24, which leaves its lowest
  // three bits free for the LFO case below.
  if (mode > 1) {
    z[45] = Byte(z[45] + 8);
    z[12] = Byte(std::min(cut1 + cut2, 254));
  } else if (cut2 < 21 && amount2 < 21) {
    z[45] = Byte(z[45] + 8);
    // Doubling 128 would give 256, which a byte stores as 0, so values from 128 up are held at
    // 254.
    z[12] = Byte(cut1 >= 128 ? 254 : cut1 * 2);
  } else {
    z[45] = Byte(z[45] + 24);
    z[12] = Byte(cut2);
  }
  // From 224 up the filter envelope is not converted, and bytes 14 to 19 and 32 keep the
  // template's values.
  if (z[12] < 224) {
    const auto f = emu::ConvertEnsoniqEnvelopeToESi(Envelope(img, w, 86));
    for (int i = 0; i < 5; ++i) z[15 + i] = f[static_cast<size_t>(i)];
    if (filterMode == 1 && ampMode != 1) z[19] = 127;
    // The amounts are averaged as signed values: 60 and -20 give 20, where unsigned reading would
    // give 148 before halving is applied to the wrong sum.
    z[14] = mode > 1 ? Byte((Signed(img, w + 196) + Signed(img, w + 198)) / 2) : img[w + 198];
    // The mean gap between the second and first levels of the first three rows: 120, 100, 80
    // against 90, 70, 50 gives 30. EnvelopeRows goes the other way and sets this same flag byte.
    if (img[w + 114] != 0)
      z[32] = Byte((img[w + 86] + img[w + 92] + img[w + 98] - img[w + 84] - img[w + 90] - img[w + 96]) / 3);
  }
  z[34] = img[w + 120];
  const auto amp = emu::ConvertEnsoniqEnvelopeToESi(Envelope(img, w, 130));
  for (int i = 0; i < 5; ++i) z[4 + i] = amp[static_cast<size_t>(i)];
  if (ampMode == 1 && filterMode != 1) z[8] = 127;
  if (img[w + 158] != 0)
    z[28] = Byte((img[w + 130] + img[w + 136] + img[w + 142] - img[w + 128] - img[w + 134] - img[w + 140]) / 3);
  z[29] = img[w + 164];
  z[40] = img[w + 208];
  z[44] = Byte((Signed(img, w + 221) + 128) / 2);
  z[9] = Byte(ConvertLfoValue(192, 209, img[w + 226]));
  switch (img[w + 224]) {
    case 1: case 2: case 4: z[45] = Byte(z[45] + 1); break;
    case 5: z[45] = Byte(z[45] + 2); break;
    case 6: z[45] = Byte(z[45] + 3); break;
    default: break;
  }
  z[10] = img[w + 230];
  const int layer = GetEnsoniqWavesampleLayer(img, n);
  if (layer >= 0 && layer < kLayers) {
    const int64_t l = LayerOffset(img, layer);
    if (Present(l)) {
      // The layer's mono flag and its pitch-table selector.
      if (img[l + 34] != 0) z[47] = Byte(z[47] + 2);
      if (img[l + 44] == 1) z[47] = Byte(z[47] + 4);
    }
  }
  // The values 2, 4, 16 and 32 are separate bits and the byte starts at 0, so adding them never
  // carries into a neighbour.
  if (img[w + 238] < 2) z[47] = Byte(z[47] + 32);
  // The number's high bits share byte 45 with the filter and LFO bits added above.
  emu::SetE3SampleNumber(z, 0, sample, kE3XType);
  return z;
}

// The sample object of the data wavesample (record d, its parameters in w) numbered `number`.
ByteBuffer SampleObject(const ByteBuffer& img, int64_t w, int64_t d, int32_t number, const std::string& instrument,
                        const ByteBuffer& headerTemplate) {
  ByteBuffer obj = headerTemplate;
  std::string name = WideText(img, d + 10);
  if (name.rfind("UNNAMED", 0) != 0) {
    // The number always survives the cut to 16 characters: "GRAND PIANO" as number 12 becomes
    // "GRAND PIANO (12)", and a longer name loses its end.
    const std::string suffix = " (" + std::to_string(number) + ")";
    name = name.substr(0, 16 - suffix.size()) + suffix;
  } else {
    name = instrument + " " + std::to_string(number);
  }
  PutText(obj, 1, name.substr(0, 16), 16);
  const int64_t packed = GetEnsoniqLength(img, d);
  // The length covers 288 bytes in front of the sound data, so these are taken off before the
  // range check.
  const int64_t bytes = packed - 288;
  if (bytes < 2 || !img.Contains(d + 288, bytes))
    throw Error(err::kBadFormat, "wavesample data outside the instrument", "EnsoniqtoESi");
  // Rounded down to whole 16-bit words, 1001 to 1000, because the copy below works in byte pairs.
  const int64_t data = bytes & ~int64_t{1};
  // ESi positions from the start 92: F frames end at 96 + 2F; the loop points of frame a sit at 96 + 2a.
  PutLE(obj, 29, 96 + data);
  // Addresses count frames and the bank counts bytes: address 100 becomes 2 * 100 + 96 = 296.
  PutLE(obj, 37, int64_t{GetEnsoniqSampleAddress(img, w + 256)} * 2 + 96);
  PutLE(obj, 45, int64_t{GetEnsoniqSampleAddress(img, w + 264)} * 2 + 96);
  PutLE(obj, 53, static_cast<int64_t>(std::lround(GetEnsoniqSampleRate(100 - img[w + 272]) * 1000.0)));
  obj.resize(static_cast<size_t>(97 + data + 3));
  for (int64_t i = 0; i < data; i += 2) {
    // Swaps the two bytes of each sample word; BuildEnsoniqFromESi swaps them back.
    obj[97 + i] = img[d + 288 + i + 1];
    obj[97 + i + 1] = img[d + 288 + i];
  }
  return obj;
}

}  // namespace

std::optional<ByteBuffer> BuildESiBankFromEnsoniq(Asker& asker, const ByteBuffer& efe, std::string* bankName) {
  if (efe.size() < 1168) throw Error(err::kBadFormat, "not an Ensoniq instrument", "EnsoniqtoESi");
  const std::string name = WideText(efe, 522);
  if (bankName) *bankName = name;
  SetStatusText(asker, "Translating " + name);
  ByteBuffer header = Template("ESIP", 142, "EnsoniqtoESi");
  header[26] = 8;
  ByteBuffer zoneTemplate = Template("ESIZ", 48, "EnsoniqtoESi");
  // ZoneRecord adds its flags to bytes 45 and 47, so they must start at zero.
  zoneTemplate[13] = zoneTemplate[45] = zoneTemplate[47] = 0;
  const ByteBuffer sampleTemplate = Template("ESP2", 97, "EnsoniqtoESi");

  ByteBuffer image = emu::BuildEmptyESiBank(0);
  // The bank name stands in two places, each cut to 15 characters so that the 16th is a blank.
  PutText(image, 528, name.substr(0, 15), 16);
  PutText(image, 588, name.substr(0, 15), 16);

  // Patch 0's layers as columns of wavesample numbers by key index.
  std::vector<std::array<uint8_t, 88>> columns;
  for (int layer = 0; layer < kLayers; ++layer) {
    int64_t off = 0;
    // The call also sets off to the layer's record, which the key table below is read from.
    if (!IsEnsoniqLayerInPatch(efe, off, layer, 0)) continue;
    std::array<uint8_t, 88> keys{};
    for (int k = 0; k < kKeys; ++k) keys[static_cast<size_t>(k)] = efe[off + 48 + 2 * k];
    columns.push_back(keys);
  }

  std::vector<int32_t> converted;  // data wavesample numbers in sample order (sample number = index + 1)
  ByteBuffer samples;
  // Gives wavesample n its sample number and converts the data on first use. Wavesamples linked to
  // the same data share the number: if 3 and 5 both play the data of 3, the first call stores
  // sample 1 and the second returns 1 again.
  const auto sampleOf = [&](int32_t n) {
    int32_t linked = 0;
    int64_t w = 0, d = 0;
    GetEnsoniqWavesamplePair(efe, n, linked, w, d);
    auto it = std::find(converted.begin(), converted.end(), linked);
    if (it != converted.end()) return static_cast<int32_t>(it - converted.begin()) + 1;
    converted.push_back(linked);
    const int32_t number = static_cast<int32_t>(converted.size());
    if (number > 999) throw Error(err::kBadFormat, "more than 999 samples", "EnsoniqtoESi");
    // Entered before the append, while the size of samples is still the start of this object.
    PutLE(image, kESiSampleTable + 4 * int64_t{number}, kESiSampleBias + static_cast<int64_t>(samples.size()));
    int64_t lw = 0, ld = 0;
    int32_t ll = 0;
    // Looked up again for the linked number, because loop and rate must come from the wavesample
    // that owns the data and not from the one that borrows it.
    GetEnsoniqWavesamplePair(efe, linked, ll, lw, ld);
    samples.append(SampleObject(efe, lw, ld, number, name, sampleTemplate));
    return number;
  };

  int64_t presetBytes = 0;
  int32_t preset = 0;
  // A preset voice has room for two zones, so the layers go in pairs: five layers make three
  // presets, the last with kNone as its second layer.
  for (size_t c0 = 0; c0 < columns.size(); c0 += 2, ++preset) {
    const auto& first = columns[c0];
    if (std::all_of(first.begin(), first.end(), [](uint8_t v) { return v == 0; })) break;
    static const std::array<uint8_t, 88> kNone{};
    const auto& second = c0 + 1 < columns.size() ? columns[c0 + 1] : kNone;
    ByteBuffer p = header;
    // The first preset keeps the instrument's name; the others are marked, so "PIANO" is followed
    // by "!piano 1".
    PutText(p, 0, preset == 0 ? name : "!" + LowerAscii(name) + " " + std::to_string(preset), 16);
    SetStatusText(asker, "Translating " + name + "; Layer " + std::to_string(c0 + 1));
    ByteBuffer voices, zones;
    int32_t voiceCount = 0, zoneCount = 0;
    int k = 0;
    // Each run of keys with the same pair of wavesamples becomes one voice. If keys 0 to 11 play 1
    // and 4 and the rest 2 and 4, two voices and four zones result; wavesample 4 has a zone in
    // each voice but only one sample.
    while (k < kKeys) {
      const uint8_t a = first[static_cast<size_t>(k)], b = second[static_cast<size_t>(k)];
      if (a == 0 && b == 0) {
        ++k;
        continue;
      }
      if (CheckCancelPressed(asker)) return std::nullopt;
      // Bytes 2 and 3 hold zone indexes, with 255 for none. They fill from the left, so a key
      // sounding only in the second layer still uses byte 2. At most 88 voices with two zones give
      // index 175, which cannot be confused with 255.
      uint8_t voice[4] = {0, 0, 255, 255};
      int32_t slot = 2;
      for (uint8_t n : {a, b}) {
        if (n == 0) continue;
        int32_t linked = 0;
        int64_t w = 0, d = 0;
        GetEnsoniqWavesamplePair(efe, n, linked, w, d);
        zones.append(ZoneRecord(efe, n, w, sampleOf(n), zoneTemplate));
        voice[slot++] = static_cast<uint8_t>(zoneCount++);
      }
      voices.append(std::span<const uint8_t>(voice, 4));
      int j = k;
      while (j < kKeys && first[static_cast<size_t>(j)] == a && second[static_cast<size_t>(j)] == b) {
        p[54 + j] = static_cast<uint8_t>(voiceCount);
        ++j;
      }
      ++voiceCount;
      k = j;
    }
    p[53] = static_cast<uint8_t>(voiceCount);
    // The order is fixed: 142 header bytes, 4 per voice, 48 per zone. Two voices with four zones
    // make 342 bytes, and BuildEnsoniqFromESi finds the zones by the same sum.
    p.append(voices);
    p.append(zones);
    image.append(p);
    presetBytes += static_cast<int64_t>(p.size());
    emu::SetESiPresetEnd(image, preset, presetBytes);
  }
  const int64_t dataStart = static_cast<int64_t>(image.size());
  // Samples are gathered apart and added last, because their place depends on the size of all the
  // presets.
  image.append(samples);
  emu::SetESiBankTotals(image, dataStart, static_cast<int64_t>(samples.size()));
  return image;
}

// Returns 2 once the bank is written, otherwise 1 with the reason in error. RunBankConversion
// closes the status line opened here.
int32_t EnsoniqtoESi(Asker& asker, const std::string& destination, const ByteBuffer& efe, bool showMessage, std::string* error,
                     std::string* written) {
  const RunConverterOptions runOptions;
  std::string name;
  int32_t result = 1;
  ShowStatus(asker, 1, "Translating Ensoniq instrument...");
  converters::RunBankConversion(asker, "EnsoniqtoESi", destination, error, [&](std::string& why) {
    std::optional<ByteBuffer> built = BuildESiBankFromEnsoniq(asker, efe, &name);
    if (!built) {
      // A cancel seen by the builder arrives as an empty result and not as an exception, so the
      // text has to be set here.
      why = "cancelled";
      return;
    }
    ByteBuffer& image = *built;
    SetStatusText(asker, "Writing " + name + "...");
    const std::string dirName = converters::BankDirectoryName(destination, name);
    // Thrown so that a failed write is logged and reported in the same way as a failed conversion.
    if (emu::WriteESiImage(asker, destination, image, dirName.empty() ? "Ensoniq" : dirName, &why, written) != 2)
      throw Error(err::kBadFormat, why, "EnsoniqtoESi");
    result = 2;
    if (showMessage) asker.Message("Finished converting \"" + name + "\" to Emu Bank.");
  });
  return result;
}

}  // namespace velunor::ensoniq

// ---- E3/E3X/ESi banks into instruments --------------------------------------------------------------------

namespace velunor::ensoniq {

namespace {

constexpr int kPerDirectory = 38;
constexpr int32_t kMaxWavesamples = 127;

// Zero bytes become blanks, but the width is kept; Trimmed removes the trailing blanks where a
// name is wanted.
std::string FixedText(const ByteBuffer& img, int64_t at, int64_t width) {
  std::string s = img.Slice(at, width).ToString();
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

std::string Trimmed(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// The sub-directory base: the text at 0 cut so that the kind word fills ten characters.
std::string DirectoryBase(const ByteBuffer& bank) {
  const std::string type = FixedText(bank, 512, 16);
  const std::string kind = type.rfind("EMULATOR 3X", 0) == 0 ? "E3X" : type.rfind("EMULATOR THREE", 0) == 0 ? "E3" : "EMU ESI";
  // With "E3X" seven characters of the bank text remain, so "STRINGS 01" gives "STRINGSE3X". The
  // added blanks keep the base at ten characters when the text is short.
  return (FixedText(bank, 0, 16) + std::string(10, ' ')).substr(0, 10 - kind.size()) + kind;
}

uint8_t TimeCode(const ByteBuffer& img, int64_t at) {
  return static_cast<uint8_t>(std::clamp(ConvertTimeValue(img[at], kScaleEmu, kScaleEnsoniq), 0, 255));
}

// Envelope rows from the ESi voice V: the second levels and times of five stages from `first`, the first
// levels lowered by `lower` / 127, the flag row behind them set when lowered.
void EnvelopeRows(WavesampleOverrides& o, int first, const std::array<int32_t, 10>& rows, uint8_t lower) {
  // Each row is first level, second level and time at steps of 2. With first at 84 this puts the
  // levels at 86, the times at 88 and the flag at 114, where ZoneRecord reads them.
  for (int k = 0; k < 5; ++k) {
    o.Set(first + 2 + 6 * k, static_cast<uint8_t>(rows[static_cast<size_t>(2 * k)]));
    o.Set(first + 4 + 6 * k, static_cast<uint8_t>(rows[static_cast<size_t>(2 * k + 1)]));
    // A level of 127 lowered by 27 gives 127 * 100 / 127 = 100.
    o.Set(first + 6 * k, static_cast<uint8_t>(rows[static_cast<size_t>(2 * k)] * (127 - lower) / 127));
  }
  o.Set(first + 30, lower != 0 ? 1 : 0);
}

}  // namespace

// Makes one instrument per usable preset. Absent or damaged presets are passed over, a cancel
// returns no value, and sample data outside the bank throws and ends the whole conversion.
std::optional<std::vector<MadeEnsoniqInstrument>> BuildEnsoniqFromESi(Asker& asker, const ByteBuffer& bank) {
  std::vector<MadeEnsoniqInstrument> out;
  const emu::EmuBankLayout layout = emu::SetE3BankLayout(bank);
  const std::string bankName = Trimmed(FixedText(bank, 528, 16));
  UsedNames presetNames, sampleNames;
  int32_t presetsDone = 0;
  for (int32_t k = 0; k < layout.MaxPresets; ++k) {
    const int64_t R = emu::GetE3ObjectOffset(bank, k, 0, layout);
    if (R <= 0) continue;
    const int64_t length = emu::GetE3PresetLength(bank, k, layout);
    if (length < 142) continue;
    const std::string presetName = Trimmed(FixedText(bank, R, 16));
    std::string instName = presetName;
    FitNameToTarget(instName, ft::kEnsoniqEfe);
    // Made unique after the cut to the target's length, since different preset names can become
    // equal there. The name is added to the list only afterwards, or it would clash with itself.
    MakeNameUnique(instName, presetNames, 12);
    presetNames.Add(instName);
    ++presetsDone;
    const int32_t slots = bank[R + 53];
    // The zone records follow the 142 header bytes and the voices: ten voices put them at R + 182.
    const int64_t voiceBase = R + 142 + 4 * int64_t{slots};
    // Sample number and channel -> wavesample number | (byte 36 value << 8).
    std::map<std::pair<int32_t, int>, int32_t> stored;
    ByteBuffer inst;
    int32_t m = 0;
    bool tooMany = false;
    for (int H = 0; H < 88 && !tooMany;) {
      const uint8_t s = bank[R + 54 + H];
      if (s == 255) {
        ++H;
        continue;
      }
      int K = H;
      while (K + 1 < 88 && bank[R + 54 + K + 1] == s) ++K;
      SetStatusText(asker, "Translating \"" + presetName + "\"\r\nCreating Ensoniq wavesample from " + NoteName(H + 21) +
                    " to " + NoteName(K + 21));
      if (CheckCancelPressed(asker)) return std::nullopt;
      // Visits the two zone bytes of the voice. A voice index at or beyond the voice count has no
      // record and is ignored.
      for (int P = 0; P < 2 && s < slots && !tooMany; ++P) {
        const uint8_t v = bank[R + 142 + 4 * int64_t{s} + 2 + P];
        if (v == 255) continue;
        const int64_t V = voiceBase + 48 * int64_t{v};
        // The zone must lie inside this preset as well as the bank, or bytes of the next object
        // would be read as a zone.
        if (!bank.Contains(V, 48) || V + 48 > R + length) continue;
        const int32_t S = emu::GetE3SampleNumber(bank, V, layout.BankType);
        const int64_t U = S > 0 ? emu::GetE3ObjectOffset(bank, S, 1, layout) : 0;
        if (U <= 0 || !bank.Contains(U, 97)) continue;
        // Class 3 yields two wavesamples, one per channel; class 2 uses the right channel's
        // fields, every other class the left's.
        const int cls = GetCharClass(bank[U + 59]);
        std::string sampleName = Trimmed(FixedText(bank, U + 1, 16));
        FitNameToTarget(sampleName, ft::kEnsoniqEfe);
        MakeNameUnique(sampleName, sampleNames, 12);
        sampleNames.Add(sampleName);
        const EOSSamplePoints points = GetEOSSamplePoints(bank, U);
        const int channels = cls == 3 ? 2 : 1;
        for (int c = 0; c < channels && !tooMany; ++c) {
          // Channel fields: start at 21 (right 25), end at 29 (right 33); data at position + 5.
          const int field = (cls == 2 || c == 1) ? 4 : 0;
          const int64_t start = GetDWordLE(bank, U + 21 + field), end = GetDWordLE(bank, U + 29 + field);
          // Undoes the layout SampleObject writes: start 92 and end 296 give (296 - 92 - 4) / 2 =
          // 100 frames. Reversed positions count as none.
          const int64_t frames = std::max<int64_t>(0, (end - start - 4) / 2);
          SampleInfo info;
          info.Name = sampleName;
          info.Bits = 16;
          info.Channels = 1;
          // Key index 0 is note 21, so index 39 is note 60.
          info.LoKey = static_cast<uint8_t>(H + 21);
          info.HiKey = static_cast<uint8_t>(K + 21);
          info.LoVel = 0;
          info.HiVel = 127;
          info.Interleave = 0;
          info.numLoops = 1;
          info.RootKey = static_cast<uint8_t>(std::clamp(bank[V] + 21, 0, 127));
          info.SampleRate = static_cast<int32_t>(GetDWordLE(bank, U + 53));
          info.DataSize = static_cast<int32_t>(2 * frames);
          info.SS = 0;
          info.SE = static_cast<int32_t>(frames);
          // The inner maximum keeps the upper limit at 0 for a sample without frames; std::clamp
          // needs a limit that is not below the lower one.
          info.LS = static_cast<int32_t>(std::clamp<int64_t>(points.loopStart, 0, std::max<int64_t>(frames - 1, 0)));
          info.LE = static_cast<int32_t>(std::clamp<int64_t>(points.loopEnd, 0, std::max<int64_t>(frames - 1, 0)));
          WavesampleOverrides o;
          o.Clear();
          // Bytes 15, 17 and 19 are times and go through TimeCode, while 18 is a level and is
          // taken as it is.
          EnvelopeRows(o, 84, {0, TimeCode(bank, V + 15), 127, 0, 127, 0, 127, TimeCode(bank, V + 17), bank[V + 18],
                               TimeCode(bank, V + 19)}, bank[V + 32]);
          EnvelopeRows(o, 128, {40, TimeCode(bank, V + 4), 127, 0, 127, 0, 127, TimeCode(bank, V + 6), bank[V + 7],
                                TimeCode(bank, V + 8)}, bank[V + 28]);
          o.Set(188, 150);
          // Scales 0 to 255 onto 0 to 150, so 254 gives 149.
          o.Set(190, static_cast<uint8_t>(bank[V + 12] * 10 / 17));
          o.Set(196, 127);
          o.Set(198, bank[V + 25]);
          o.Set(208, bank[V + 40]);
          // The E-mu fine tune counts 1/64 semitone; the builder takes cents.
          const int32_t cents = std::clamp(static_cast<int32_t>(std::lround(static_cast<int8_t>(bank[V + 41]) * 1.5625)), -99, 99);
          o.Set(182, static_cast<uint8_t>(cents & 0xFF));
          o.Set(221, static_cast<uint8_t>(((64 - bank[V + 44]) * 127 / 64) & 0xFF));
          // Counts every wavesample, including those that only borrow data. The flag ends all the
          // surrounding loops, and the preset is dropped below while the other presets go on.
          if (++m > kMaxWavesamples) {
            asker.Message("\"" + presetName + "\" requires too many wavesamples - more than 127 - than an Ensoniq Instrument can "
                "handle. Velunor will skip writing this Preset.");
            tooMany = true;
            break;
          }
          // The two channels of a stereo sample are stored as separate data, so the channel
          // belongs to the key.
          const auto key = std::make_pair(S, channels == 2 ? c : 0);
          const uint8_t second = static_cast<uint8_t>(channels == 2 ? 2 * P + c : P);
          ByteBuffer data;
          auto it = stored.find(key);
          if (it != stored.end()) {
            // A repeated sample carries no data of its own and points to the wavesample that has
            // it. A stored 261 (1 * 256 + 5) means number 5 with byte 36 set to 1.
            o.Set(34, static_cast<uint8_t>(it->second & 0xFF));
            o.Set(36, static_cast<uint8_t>(it->second >> 8));
          } else {
            // Start 92 leads to U + 97, the first byte behind the sample header.
            const int64_t from = U + 5 + start;
            if (frames > 0 && !bank.Contains(from, 2 * frames))
              throw Error(err::kBadFormat, "sample data outside the bank", "ESiToEnsoniq");
            data = bank.Slice(from, 2 * frames);
            for (int64_t i = 0; i + 1 < static_cast<int64_t>(data.size()); i += 2) std::swap(data[i], data[i + 1]);
          }
          const int32_t number = AddEnsoniqWavesample(inst, data, info, o);
          if (number > 0 && it == stored.end()) stored[key] = number | (second << 8);
        }
      }
      H = K + 1;
    }
    ShowProgressPercent(asker, presetsDone, layout.MaxPresets);
    // A preset without a usable zone leaves inst empty and stops here, before the name is written
    // at 522 and up.
    if (tooMany || inst.size() <= 11) continue;
    // The instrument is named after its preset.
    std::string upper = instName;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string shown = PadEnsoniqName(upper);
    for (int i = 0; i < 12; ++i) inst[522 + 2 * i] = static_cast<uint8_t>(shown[static_cast<size_t>(i)]);
    FinishEnsoniqInstrument(inst);
    const std::string fault = CheckEnsoniqFileImage(inst);
    // A fault is only logged; the instrument is still handed on.
    if (!fault.empty()) WriteLog("ESiToEnsoniq: " + instName + ": " + fault);
    out.push_back({instName, std::move(inst)});
  }
  (void)bankName;
  return out;
}

// Returns 2 when the last step wrote an instrument, 1 after a cancel or an error, and 0 when there
// was nothing to write or every file was skipped. All instruments are built before the first is
// written, so a cancel while building leaves the destination untouched.
int32_t ESiToEnsoniq(Asker& asker, const std::string& destination, const ByteBuffer& bank, int32_t& folderBlock, bool showMessage,
                     std::vector<std::string>* written) {
  const RunConverterOptions runOptions;
  const std::string bankName = bank.size() > 544 ? Trimmed(FixedText(bank, 528, 16)) : std::string();
  ShowStatus(asker, 1, "Translating \"" + bankName + "\" to Ensoniq Instrument...", true);
  int32_t result = 0;
  std::string last;
  try {
    std::optional<std::vector<MadeEnsoniqInstrument>> built = BuildEnsoniqFromESi(asker, bank);
    if (!built) {
      // This return bypasses the closing call at the end, so the status line is closed here.
      ShowStatus(asker, -1);
      return 1;
    }
    std::vector<MadeEnsoniqInstrument>& instruments = *built;
    const bool device = IsDevicePath(destination);
    const size_t count = instruments.size();
    const bool spread = device && count > kPerDirectory;
    const std::string base = DirectoryBase(bank);
    // Kept outside the loop so that an answer meant for all files holds for the remaining
    // instruments.
    int32_t answer = 0;
    for (size_t l = 0; l < count; ++l) {
      MadeEnsoniqInstrument& e = instruments[l];
      SetStatusText(asker, "Translating \"" + e.name + "\"\r\nWriting to Ensoniq format....");
      if (device) {
        std::string folder = InnerOfEnsoniqPath(destination);
        // A directory takes 38 files, so instruments 0 to 37 go into the one ending in 1 and
        // instrument 38 starts the one ending in 2.
        if (spread) folder += (folder.empty() ? "" : "\\") + base + " " + std::to_string(l / kPerDirectory + 1);
        // The caller's block counts only when no folder is named; otherwise 0 leaves the directory
        // to be found from the folder text.
        int32_t dir = folder.empty() ? folderBlock : 0, first = 0;
        result = WriteEnsoniqFile(asker, VolumeOfEnsoniqPath(destination), "", e.image, folder, 0, dir, first);
        if (result != 2) break;
        if (written) written->push_back(folder + "\\" + e.name);
      } else {
        std::string file = SafeChildPath(destination, MakeLegalName(e.name) + ".efe");
        const int32_t r = ClaimTargetFile(asker, file, ".efe", 8, answer);
        if (r == tfc::kCancel) {
          result = 1;
          break;
        }
        if (r == tfc::kSkip || r == tfc::kSkipAll) continue;
        WriteFileReplacing(file, [&](int fd) { WriteAt(fd, e.image.data(), e.image.size(), 0, "ESiToEnsoniq"); });
        last = file;
        if (written) written->push_back(file);
        result = 2;
      }
    }
    if (showMessage && result == 2) asker.Message("Finished converting ESi Bank/Preset \"" + bankName + "\" to Ensoniq Instrument(s).");
  } catch (const Cancelled&) {
    result = 1;
  } catch (const Error& x) {
    converters::ShowEnsoniqConversionError(asker, "ESiToEnsoniq", last + " to Ensoniq", x);
    result = 1;
  }
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor::ensoniq
