/*
 * Builds one ESi bank image from an Akai volume and writes it to an E-mu disk or a folder. Samples
 * are converted first, because the zone records refer to them by number; their bytes are kept
 * aside while the presets are appended to the image, and follow last. For each program,
 * MapZonesToLayers spreads the zones over layers, and FillPresetZones turns runs of keys with the
 * same zones into voices, two zones to a voice. AddProgram then joins headers, voices and zones,
 * and advances the preset number and byte count shared by all programs.
 */
#include "converters/akai_esi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "converters/converter_errors.h"
#include "converters/converter_options.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/esi_make.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "model/timescales.h"
#include "samples/stereopair.h"

namespace velunor::emu {

namespace {

// The most zones that can sound on one key; at two per preset, a program takes at most eight
// presets.
constexpr int kLayers = 16;

// Cuts the template to exactly the given length and refuses a shorter one, so the fixed offsets
// written later lie inside the record.
ByteBuffer Record(std::string_view tag, int64_t length) {
  ByteBuffer t;
  if (GetTemplate(t, tag) < 0 || static_cast<int64_t>(t.size()) < length)
    throw Error(err::kBadFormat, "the template record \"" + std::string(tag) + "\" is missing", "AkaiToESi");
  t.resize(static_cast<size_t>(length));
  return t;
}

// A name of blanks comes back empty, which stands for "no sample" in a zone.
std::string Trimmed(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Fills exactly width bytes, padding with spaces and cutting longer names. The buffer must already
// reach that far.
void PutName(ByteBuffer& b, int64_t at, const std::string& name, size_t width) {
  for (size_t i = 0; i < width; ++i) b[at + static_cast<int64_t>(i)] = i < name.size() ? static_cast<uint8_t>(name[i]) : ' ';
}

struct Zone {
  // Keygroup 0 marks a free cell, so a value-initialized map is empty. The comparison lets whole
  // key columns be checked for equality.
  int32_t keygroup = 0, zone = 0;  // keygroup from 1
  bool operator==(const Zone&) const = default;
  bool Empty() const { return keygroup == 0; }
};

// The zone of each layer at each key.
using LayerMap = std::array<std::array<Zone, 128>, kLayers>;

// The volume's directory as the bank builder walks it: 24-byte entries, an object's start block and length.
struct AkaiDirectory {
  // Only a reference: the volume must outlive the directory.
  const ByteBuffer& vol;
  int32_t dirSize = 0;
  int64_t entries = 0;
  int64_t Start(int64_t e) const { return int64_t{GetWordLE(vol, e + 20)} * 8192; }
  int64_t Length(int64_t e) const {
    return int64_t{vol[e + 17]} | (int64_t{vol[e + 18]} << 8) | (int64_t{vol[e + 19]} << 16);
  }
};

// The bank's samples, in directory order: sample number = position in the list + 1.
struct BankSamples {
  // Runs in step with headers: both get their entry for a sample together, so one number serves
  // for both.
  std::vector<std::string> names;
  std::vector<int64_t> headers;  // the volume offset of each sample's header
  ByteBuffer bytes;              // the sample objects, one byte between objects
  // Returns 0 for an unknown name, which callers must test before using the number as an index.
  // With duplicate names the first one counts.
  int32_t Number(const std::string& n) const {
    auto it = std::find(names.begin(), names.end(), n);
    return it == names.end() ? 0 : static_cast<int32_t>(it - names.begin()) + 1;
  }
};

// The template records every object of the bank starts from.
struct EsiRecords {
  // Cut to 97, 142 and 48 bytes when loaded. Working out zone numbers depends on the 48.
  ByteBuffer sample, preset, zone;
};

// The sample object of the Akai sample whose header is at S (its directory entry's length: length).
ByteBuffer SampleObject(const ByteBuffer& vol, ByteBuffer& work, int64_t S, int64_t length, const std::string& sampleName,
                        const ByteBuffer& sampleHeader) {
  // Starts from the 97-byte template, fills in name, tuning and positions, and then appends the
  // data. The caller has checked that 150 header bytes can be read at S.
  ByteBuffer obj = sampleHeader;
  PutName(obj, 1, sampleName, 16);
  obj[53] = vol[S + 138];
  obj[54] = vol[S + 139];
  // Cents become 64ths of a semitone, cut toward zero, plus one: 50 cents give 33, -50 give -31.
  PutLE(obj, 57, static_cast<int64_t>(std::trunc(akai::GetAkaiTuneCents(vol, S + 20) * 0.64)) + 1, 2);
  ByteBuffer data, chunk(68);
  const int64_t words = GetDWordLE(vol, S + 26);
  // The header's length is what the entry's length leaves after two bytes per sample word. The
  // call fills data and the loop description in chunk, which the lines below read.
  const int64_t bytes = ExtractAkaiSampleData(work, data, S, chunk, length - 2 * words, vol[16]);
  const int64_t loops = chunk[36];
  // Gives 57 for a sample with a loop and 48 for one without; further loops change nothing.
  obj[59] = static_cast<uint8_t>(9 * std::min<int64_t>(loops, 1) + 48);
  // Positions from the start 92: F frames end at 96 + 2F, a loop point of frame a sits at 96 + 2a.
  PutLE(obj, 25, 92);
  // With 1000 frames, bytes is 2000 and the end 2096; a loop starting at frame 200 sits at 496.
  // Each position goes into two neighbouring fields.
  PutLE(obj, 29, bytes + 96);
  PutLE(obj, 33, bytes + 96);
  PutLE(obj, 37, int64_t{GetDWordLE(chunk, 52)} * 2 + 96);
  PutLE(obj, 41, int64_t{GetDWordLE(chunk, 52)} * 2 + 96);
  PutLE(obj, 45, int64_t{GetDWordLE(chunk, 56)} * 2 + 96);
  PutLE(obj, 49, int64_t{GetDWordLE(chunk, 56)} * 2 + 96);
  obj.append(data.View(0, bytes));
  obj.resize(obj.size() + 3);  // three zero bytes after the data
  return obj;
}

// Every sample of the volume as a sample object, its offset entered in the bank's sample table; nothing when
// the Cancel button was pressed.
std::optional<BankSamples> AddSamples(Asker& asker, const AkaiDirectory& dir, const std::string& name,
                                      const ByteBuffer& sampleHeader, ByteBuffer& image) {
  const ByteBuffer& vol = dir.vol;
  BankSamples out;
  ByteBuffer work = vol;  // the extraction may move a header's start field
  for (int64_t i = 0; i < dir.entries; ++i) {
    const int64_t e = 24 * i;
    if ((vol[e + 16] & 0x0F) != 3 || vol[e + 16] == 0) continue;
    const std::string sampleName = Trimmed(akai::GetAkaiName(vol, e));
    if (!akai::AkaiSampleExists(vol, {}, sampleName, dir.dirSize)) continue;
    // The limit is tested before the conversion, so the sample that would be number 1000 ends the
    // build.
    if (out.names.size() >= 999) throw Error(err::kBadFormat, "more than 999 samples", "AkaiToESi");
    if (CheckCancelPressed(asker)) return std::nullopt;
    SetStatusText(asker, "Translating Akai Program \"" + name + "\" to ESi format...\nConverting \"" + sampleName + "\" to Emu Sample...");
    const int64_t S = dir.Start(e), length = dir.Length(e);
    // Covers the header fields read directly and the whole object, as the entry's length is taken
    // from the directory unchecked.
    if (!vol.Contains(S, 150) || S + length > static_cast<int64_t>(vol.size()))
      throw Error(err::kBadFormat, "the sample " + sampleName + " lies outside the volume", "AkaiToESi");
    ByteBuffer obj = SampleObject(vol, work, S, length, sampleName, sampleHeader);
    out.names.push_back(sampleName);
    out.headers.push_back(S);
    // Must stand after the name is added and before the object is: the list's size is then this
    // sample's number, and the size of bytes its start. If the first object has 2000 data bytes,
    // it takes 97 + 2000 + 3 plus the separator, so the second starts 2101 further on.
    PutLE(image, kESiSampleTable + 4 * static_cast<int64_t>(out.names.size()),
          kESiSampleBias + static_cast<int64_t>(out.bytes.size()));
    out.bytes.append(obj);
    out.bytes.push_back(0);  // one byte between objects
  }
  return out;
}

// Each zone of the program's keygroups (K bytes each after the program header at P) in the first layer free
// over its key range; the number of layers used.
int32_t MapZonesToLayers(Asker& asker, const ByteBuffer& vol, int64_t P, int64_t K, int32_t keygroups, const std::string& program,
                         const BankSamples& samples, LayerMap& map) {
  // Takes the lowest layer that is free over the whole key range. If keygroup 1 has two zones on
  // keys 21-60 and keygroup 2 has one on 61-108, the first two get layers 0 and 1, the third gets
  // layer 0 again, and the result is 2.
  int32_t layersUsed = 0;
  for (int32_t g = 1; g <= keygroups; ++g) {
    const int64_t kg = P + g * K;
    const int lo = std::min<int>(vol[kg + 3], 127), hi = std::min<int>(vol[kg + 4], 127);
    for (int32_t z = 0; z < 4; ++z) {
      const std::string sample = Trimmed(akai::GetAkaiName(vol, kg + 34 + 24 * z));
      // Only zones with a converted sample enter the map; ZoneRecord relies on this when it looks
      // up the header.
      if (sample.empty() || samples.Number(sample) == 0) continue;
      int layer = 0;
      for (; layer < kLayers; ++layer) {
        bool free = true;
        for (int k = lo; k <= hi && free; ++k) free = map[static_cast<size_t>(layer)][static_cast<size_t>(k)].Empty();
        if (free) break;
      }
      // The zone is left out after the message, and the remaining zones are still tried.
      if (layer == kLayers) {
        asker.Message("Too many layers to completely support this " + program + ".");
        continue;
      }
      for (int k = lo; k <= hi; ++k) map[static_cast<size_t>(layer)][static_cast<size_t>(k)] = Zone{g, z};
      layersUsed = std::max(layersUsed, layer + 1);
    }
  }
  return layersUsed;
}

// The program at P (keygroup size K, directory type type) as the bank reads it.
struct AkaiProgram {
  int64_t P = 0, K = 0;
  uint8_t type = 0;
};

// The bank's zone record of one Akai zone.
ByteBuffer ZoneRecord(const ByteBuffer& vol, const AkaiProgram& prog, const Zone& zn, const BankSamples& samples,
                      const ByteBuffer& zoneTemplate, int32_t bankType) {
  const int64_t P = prog.P, K = prog.K;
  const int64_t kg = P + zn.keygroup * K, za = kg + 34 + 24 * zn.zone;
  const std::string sample = Trimmed(akai::GetAkaiName(vol, za));
  // Never 0 here, since the map holds only zones whose sample was found, so n - 1 is a valid
  // index.
  const int32_t n = samples.Number(sample);
  const int64_t S = samples.headers[static_cast<size_t>(n - 1)];
  ByteBuffer z = zoneTemplate;
  SetE3SampleNumber(z, 0, n, bankType);
  if (vol[kg + 132 + zn.zone] == 1) z[47] = static_cast<uint8_t>(z[47] | 4);
  else z[47] = static_cast<uint8_t>(z[47] & ~4);
  // Modes 1 and 2 loop and higher ones don't. Mode 0 follows the sample, which must have a loop, a
  // mode below 2 and a word other than zero at 48. Bit 32 has the reverse sense: it is set when
  // the loop is off.
  const uint8_t mode = vol[za + 19];
  bool loopOff;
  if (mode > 2) loopOff = true;
  else if (mode == 1 || mode == 2) loopOff = false;
  else loopOff = !(vol[S + 16] != 0 && vol[S + 19] < 2 && GetWordLE(vol, S + 48) > 0);
  z[47] = static_cast<uint8_t>(loopOff ? (z[47] | 32) : (z[47] & ~32));
  const int32_t T = akai::GetAkaiTuneCents(vol, za + 14) + akai::GetAkaiTuneCents(vol, kg + 5) +
                    akai::GetAkaiTuneCents(vol, P + 65) +
                    (prog.type == akai::kTypeS3000Program ? static_cast<int8_t>(vol[P + 75]) : 0);  // S3000 transpose
  // Keys count from 21 in the record, and whole semitones of tuning move the root the other way.
  // With root 60 and T = -150 this gives 60 - 21 + 1 = 40, and the remaining -50 cents become -32,
  // stored as 224.
  z[0] = static_cast<uint8_t>(std::clamp(vol[S + 2] - 21 - T / 100, 0, 127));
  z[41] = static_cast<uint8_t>(static_cast<int32_t>(std::trunc((T % 100) * 0.64)) & 0xFF);
  z[4] = static_cast<uint8_t>(ConvertTimeValue(vol[kg + 12], kScaleAkai, kScaleEmu));
  z[6] = static_cast<uint8_t>(ConvertTimeValue(vol[kg + 13], kScaleAkai, kScaleEmu));
  z[8] = static_cast<uint8_t>(ConvertTimeValue(vol[kg + 15], kScaleAkai, kScaleEmu));
  // Spreads 0-99 over the byte: 50 gives 129, and 99 reaches 256 and is held at 255.
  z[7] = static_cast<uint8_t>(std::min(255, static_cast<int32_t>(std::trunc(vol[kg + 14] * 2.585858585858586))));
  // Centres the signed value on 64: 25 gives 96, -50 gives 0, and 50 would give 128 and is held at
  // 127.
  z[44] = static_cast<uint8_t>(std::clamp(64 + static_cast<int32_t>(std::trunc(static_cast<int8_t>(vol[za + 18]) * 1.28)), 0, 127));
  return z;
}

// One key's column through all layers. Two keys belong to the same run when their columns are
// equal.
std::array<Zone, kLayers> CellsAt(const LayerMap& map, int k) {
  std::array<Zone, kLayers> cells{};
  for (int l = 0; l < kLayers; ++l) cells[static_cast<size_t>(l)] = map[static_cast<size_t>(l)][static_cast<size_t>(k)];
  return cells;
}

// The presets of one program: headers, voices (two layers each) and zones, filled key run by key run.
struct ProgramPresets {
  // Indexed by the preset's place within the program; the three lists have the same length.
  std::vector<ByteBuffer> headers, voices, zones;
};

// Walks keys 21 to 108, the range a preset's key table covers. Keys without a zone get no voice
// and keep the template's entry.
void FillPresetZones(Asker& asker, const ByteBuffer& vol, const AkaiProgram& prog, const LayerMap& map,
                     const std::string& name, const std::string& program, const BankSamples& samples,
                     const EsiRecords& rec, int32_t bankType, ProgramPresets& out) {
  for (int j = 21; j <= 108;) {
    const auto cells = CellsAt(map, j);
    // Gaps are closed up, so zones from layers 0 and 2 share the first preset's voice on keys
    // where layer 1 is empty. There are never more zones than layers used, so index f stays within
    // the presets made for the program.
    std::vector<Zone> present;
    for (const Zone& zn : cells)
      if (!zn.Empty()) present.push_back(zn);
    if (present.empty()) {
      ++j;
      continue;
    }
    // Stretches the run over the following keys as long as the same zones lie there in the same
    // layers, so a run costs one voice instead of one per key.
    int last = j;
    while (last + 1 <= 108 && CellsAt(map, last + 1) == cells) ++last;
    SetStatusText(asker, "Translating Akai \"" + name + "\" to ESi...\nConverting \"" + program +
                  "\"; creating Zones (" + NoteName(j) + "-" + NoteName(last) + ")");
    for (size_t f = 0; 2 * f < present.size(); ++f) {
      ByteBuffer& h = out.headers[f];
      // Byte 53 counts the voices made so far, so its value before the increase is the new voice's
      // number.
      const uint8_t voice = h[53];
      // One byte for each of the 88 keys, 54 to 141, which ends exactly with the 142-byte header.
      for (int k = j; k <= last; ++k) h[54 + (k - 21)] = voice;
      h[53] = static_cast<uint8_t>(voice + 1);
      uint8_t v[4] = {8, 0, 255, 255};
      // Must be read before the zones are appended. With at most 88 runs of two zones the numbers
      // end at 175, so none meets the 255 that stands for no second zone. Three zones on a run
      // give the first preset two and the second preset one, with 255 left in v[3].
      const uint8_t zoneNumber = static_cast<uint8_t>(out.zones[f].size() / 48);
      out.zones[f].append(ZoneRecord(vol, prog, present[2 * f], samples, rec.zone, bankType));
      v[2] = zoneNumber;
      if (2 * f + 1 < present.size()) {
        out.zones[f].append(ZoneRecord(vol, prog, present[2 * f + 1], samples, rec.zone, bankType));
        v[3] = static_cast<uint8_t>(zoneNumber + 1);
      }
      out.voices[f].append(std::span<const uint8_t>(v, 4));
    }
    j = last + 1;
  }
}

// One program of the directory entry at e as presets of the bank (two layers per preset, the further ones
// continuing it), appended to the image.
void AddProgram(Asker& asker, const AkaiDirectory& dir, int64_t e, const std::string& name, const EsiRecords& rec, int32_t bankType,
                const BankSamples& samples, ByteBuffer& image, int32_t& presetNumber, int64_t& presetBytes) {
  const ByteBuffer& vol = dir.vol;
  const uint8_t type = vol[e + 16];
  const std::string program = Trimmed(akai::GetAkaiName(vol, e));
  SetStatusText(asker, "Translating \"" + name + "\" to ESi...\nConverting Program \"" + program + "\" to Emu Preset...");
  AkaiProgram prog;
  prog.type = type;
  prog.P = dir.Start(e);
  prog.K = type == akai::kTypeS1000Program ? 150 : 192;  // the keygroup size of this program
  const int64_t P = prog.P, K = prog.K;
  if (!vol.Contains(P, K)) throw Error(err::kBadFormat, "the program " + program + " lies outside the volume", "AkaiToESi");
  // Byte 42 counts the keygroups after the header; the next check covers them all, so the mapping
  // and the zone records can read them directly.
  const int32_t keygroups = vol[P + 42];
  if (!vol.Contains(P, K * (keygroups + 1))) throw Error(err::kBadFormat, "the program " + program + " is cut short", "AkaiToESi");

  LayerMap map{};
  const int32_t layersUsed = MapZonesToLayers(asker, vol, P, K, keygroups, program, samples, map);
  // Two layers per preset, rounded up: five layers need three presets. A program without usable
  // zones adds none and uses up no preset number.
  const int32_t presets = (layersUsed + 1) / 2;
  if (presets == 0) return;
  if (presetNumber + presets > kESiMaxPresets) throw Error(err::kBadFormat, "more than 256 presets", "AkaiToESi");
  ProgramPresets out;
  out.headers.resize(static_cast<size_t>(presets));
  out.voices.resize(static_cast<size_t>(presets));
  out.zones.resize(static_cast<size_t>(presets));
  for (int32_t c = 0; c < presets; ++c) {
    ByteBuffer& h = out.headers[static_cast<size_t>(c)];
    h = rec.preset;
    // The further presets are marked with a star and their place: "STRINGS" is followed by
    // "*STRINGS L1". The cut to 12 characters can take the ending off a long name.
    PutName(h, 0, (c == 0 ? program : "*" + program + " L" + std::to_string(c)).substr(0, 12), 12);
    // With presetNumber 4 and three presets, the bytes are 5, 6 and 0. Zero can mean "none"
    // because a continuing preset never has number 0.
    h[49] = static_cast<uint8_t>(c + 1 < presets ? presetNumber + c + 1 : 0);  // the continuing preset, bank-wide
    h[53] = 0;
  }
  FillPresetZones(asker, vol, prog, map, name, program, samples, rec, bankType, out);
  for (int32_t c = 0; c < presets; ++c) {
    ByteBuffer p = out.headers[static_cast<size_t>(c)];
    p.append(out.voices[static_cast<size_t>(c)]);
    p.append(out.zones[static_cast<size_t>(c)]);
    image.append(p);
    presetBytes += static_cast<int64_t>(p.size());
    // The end counts from the first preset of the bank, so presetBytes must run on from program to
    // program.
    SetESiPresetEnd(image, presetNumber + c, presetBytes);
  }
  presetNumber += presets;
}

}  // namespace

// The order of steps matters: the sample table is filled while the samples are converted, the
// presets are appended next, and the sample bytes come last.
std::optional<ByteBuffer> BuildESiBankFromAkai(Asker& asker, const ByteBuffer& vol, int32_t kind,
                                               const std::string& name) {
  EsiRecords rec;
  rec.sample = Record("ESP2", 97);
  rec.preset = Record("ESIP", 142);
  rec.zone = Record("ESIZ", 48);
  const int32_t bankType = kind == 3 ? 3 : 2;
  ByteBuffer image = BuildEmptyESiBank(kind);
  // The name stands in two places of the bank; only as many bytes as it has, up to 16, are
  // replaced.
  for (size_t i = 0; i < name.size() && i < 16; ++i) {
    image[528 + static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
    image[588 + static_cast<int64_t>(i)] = static_cast<uint8_t>(name[i]);
  }
  AkaiDirectory dir{vol};
  dir.dirSize = akai::GetAkaiDirSize(vol);
  // Also bounded by the image size, so a short image isn't read beyond its last whole entry.
  dir.entries = std::min<int64_t>(dir.dirSize, static_cast<int64_t>(vol.size())) / 24;

  const std::optional<BankSamples> added = AddSamples(asker, dir, name, rec.sample, image);
  if (!added) return std::nullopt;
  const BankSamples& samples = *added;

  int32_t presetNumber = 0;
  int64_t presetBytes = 0;
  for (int64_t i = 0; i < dir.entries; ++i) {
    const int64_t e = 24 * i;
    const uint8_t type = vol[e + 16];
    if (type != akai::kTypeS1000Program && type != akai::kTypeS3000Program) continue;
    AddProgram(asker, dir, e, name, rec, bankType, samples, image, presetNumber, presetBytes);
  }
  // Taken after the last preset and before the sample bytes are appended, so it is the point where
  // the sample data begins.
  const int64_t dataStart = static_cast<int64_t>(image.size());
  image.append(samples.bytes);
  SetESiBankTotals(image, dataStart, static_cast<int64_t>(samples.bytes.size()));
  return image;
}

int32_t AkaiToESi(Asker& asker, const std::string& destination, const ByteBuffer& volume, const std::string& bankName,
                  std::string* error, std::string* written) {
  const RunConverterOptions runOptions;
  // Becomes 2 only as the last step of the conversion below, so a cancel, a damaged volume or a
  // failed write leaves it at 1.
  int32_t result = 1;
  int32_t kind = static_cast<int32_t>(CurrentOptions<ConverterOptions>().emuPreference & 7);
  // This question comes before any conversion work; refusing it ends the run with nothing written.
  if (kind != 2 && kind != 3) {
    if (asker.Message("Velunor only writes to ESi; not EOS or E3. Velunor will continue, translating to ESi version 3. Continue?",
            kOKCancel) == kCancel) {
      if (error) *error = "cancelled";
      return 1;
    }
    kind = 3;
  }
  // A given name wins; otherwise the volume's first directory entry supplies it, and "Akai" steps
  // in when that is blank too.
  std::string name = bankName.empty() && volume.size() >= 12 ? Trimmed(akai::GetAkaiName(volume, 0)) : bankName;
  if (name.empty()) name = "Akai";
  ShowStatus(asker, 1, "Translating Akai \"" + name + "\" to ESi...", true);
  converters::RunBankConversion(asker, "AkaiToESi", destination, error, [&](std::string& why) {
    std::optional<ByteBuffer> built = BuildESiBankFromAkai(asker, volume, kind, name);
    if (!built) {
      why = "cancelled";
      return;
    }
    ByteBuffer& image = *built;
    const std::string dirName = converters::BankDirectoryName(destination, name);
    SetStatusText(asker, "Writing \"" + name + "\"...");
    // The writer's reason is thrown on, so a failed write takes the same way out as a damaged
    // volume.
    if (WriteESiImage(asker, destination, image, dirName, &why, written) != 2)
      throw Error(err::kBadFormat, why, "AkaiToESi");
    result = 2;
  });
  return result;
}

}  // namespace velunor::emu
