/*
 * Turns Kurzweil programs into Giga instruments. The samples are extracted and pooled once, then
 * each program is assembled into a grid of velocity, key and slot. Lay copies that grid into a key
 * map and reduces its cells to a list of distinct sounds, and Fill later looks a sound up through
 * the map to set the tuning, loop, envelope and pan of a region. Map and sound list therefore
 * belong together and are made anew for each program, while the pool and the file series last for
 * the whole conversion.
 */
#include "converters/togiga/krz_to_giga.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "converters/converter_options.h"
#include "converters/togiga/giga_errors.h"
#include "converters/togiga/giga_extracted.h"
#include "converters/togiga/giga_series.h"
#include "formats/giga/gigartic.h"
#include "formats/giga/gigenvelopes.h"
#include "formats/kurzweil/krz_assembly.h"
#include "formats/kurzweil/krz_extract.h"
#include "formats/kurzweil/krz_file.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/envconvert.h"
#include "samples/extract_util.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;
using namespace velunor::kurzweil;

namespace {

const char* const kSource = "KurzweilToGigasampler";
// Lay stores in these planes the wave's pool index, the index into the sound list and 1 for a
// two-channel wave.
constexpr int32_t kPlaneWave = 0, kPlaneSound = 1, kPlaneStereo = 2;
constexpr size_t kSampleRows = 2000;  // sample IDs, and their right halves at ID + 1000

// A distinct way a cell sounds: its assembly cell, with the bytes of its keymap entry standing for the
// entry's position (keys whose entries read alike play alike).
struct Sound {
  ZoneCell cell;
  ByteBuffer entry;
  bool Same(const ZoneCell& c, const ByteBuffer& bytes) const {
    // The copy takes over the stored entry offset, so the comparison of cells ignores where the
    // entries lie and the bytes decide instead.
    ZoneCell a = c;
    a.entry = cell.entry;
    return a == cell && bytes == entry;
  }
};

// Gives an empty buffer when the cell has no method or entry, or the entry runs past the image;
// such cells are then told apart by their other fields alone.
ByteBuffer EntryBytes(const ByteBuffer& image, const ZoneCell& c) {
  const int64_t size = c.method >= 0 ? GetKurzweilKeymapEntrySize(c.method) : 0;
  return c.entry >= 0 && size > 0 && image.Contains(c.entry, size) ? image.Slice(c.entry, size) : ByteBuffer();
}

struct ProgramSound {
  const ByteBuffer& image;
  const std::vector<PooledWave>& waves;
  std::vector<Sound> sounds;
  bool perKey = false;

  // Lays the assembled grid into the key map: slot s on layer s; slots past the map's layers are left out.
  int32_t Lay(const ZoneGrid& grid, GigaKeyMap& map) {
    sounds.clear();
    int32_t dropped = 0;
    for (int32_t v = 0; v < 128; ++v)
      for (int32_t k = 0; k < 128; ++k)
        for (int32_t s = 0; s < grid.slots(); ++s) {
          const ZoneCell& c = grid.at(v, k, s);
          // A negative sample ID becomes a huge number in the cast, so this one test turns away
          // IDs on both sides of the range.
          if (c.empty() || static_cast<size_t>(c.sample) >= waves.size()) continue;
          const PooledWave& w = waves[static_cast<size_t>(c.sample)];
          if (w.pool < 0) continue;
          if (s >= map.layers()) {
            // Counts cells, not keys or layers: one extra slot sounding on all keys at all
            // velocities adds 128 x 128 = 16384.
            ++dropped;
            continue;
          }
          const ByteBuffer bytes = EntryBytes(image, c);
          auto it = std::find_if(sounds.begin(), sounds.end(), [&](const Sound& x) { return x.Same(c, bytes); });
          if (it == sounds.end()) it = sounds.insert(sounds.end(), Sound{c, bytes});
          map.at(kPlaneWave, v, k, s) = w.pool;
          // The list only grows while the grid is being laid, so an index stored earlier stays
          // valid.
          map.at(kPlaneSound, v, k, s) = static_cast<int32_t>(it - sounds.begin());
          map.at(kPlaneStereo, v, k, s) = w.channels == 2 ? 1 : 0;
        }
    return dropped;
  }

  // Sets up one region from the cell at this key, layer and velocity. The cell must have been
  // filled by Lay on the same object: that is what makes the index into waves valid, and an index
  // outside the sound list throws.
  void Fill(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity, ByteBuffer& region, ByteBuffer& sub) {
    const ZoneCell& c = sounds.at(static_cast<size_t>(map.at(kPlaneSound, velocity, key, layer))).cell;
    const PooledWave& w = waves[static_cast<size_t>(c.sample)];
    const int64_t object = FindKurzweilSample(image, c.sample);
    if (object == 0) throw Error(err::kBadFormat, "sample " + std::to_string(c.sample) + " is missing", kSource);
    const int64_t h = ObjectBody(image, object) + 12;  // the first channel header
    const int64_t t64 = FindKurzweilSegment(image, c.layer, 0x40);
    const int64_t r83 = FindKurzweilSegment(image, c.layer, 0x53);
    if (c.body >= 0 && (image[c.body + 3] & 1)) region[30] = 1;

    // Tuning: the wave's own fraction, the layer's transpose and tune, the keymap entry's tune.
    sub[172] = t64 != 0 && IsKurzweilLayerTransposed(image, t64) ? 0 : 1;
    int32_t t = w.fine;
    // The sum is in cents: bytes 2 and 18 count semitones, byte 19 and the entry's tune single
    // cents. With 1, 0, 20 and an entry tune of 0, a wave fraction of 5 becomes 125. Without this
    // segment the entry's tune is left out as well.
    if (t64 != 0)
      t += 100 * (SignedByteAt(image, t64 + 2) + SignedByteAt(image, t64 + 18)) + SignedByteAt(image, t64 + 19) +
           GetKurzweilEntryTune(image, c.entry, c.method);
    if (sub[172] == 1) {
      if (t >= -49 && t <= 50) sub[172] = 2;
      else perKey = true;
    }
    // Splits the cents into a unity key and a fine tune of -49 to 50. With root 60 and t = 160,
    // the division gives unity 59 and fine 60; as 60 is above 50, it becomes -40 and unity drops
    // to 58. With t = -160 the result is unity 62 and fine 40. The clamps keep the key within 0 to
    // 127.
    int32_t unity = std::clamp(w.root - t / 100, 0, 127), fine = t % 100;
    if (fine >= 51) {
      fine -= 100;
      unity = std::max(unity - 1, 0);
    } else if (fine < -49) {
      fine += 100;
      unity = std::min(unity + 1, 127);
    }
    // A loop needs both the pooled wave's loop and a clear top bit in the second byte of the
    // channel header.
    const bool looped = w.looped && !(image[h + 1] & 0x80);
    SetGigaSubRegionWave(sub, unity, fine, looped, w.loopStart, w.loopEnd);
    sub[40] = looped ? 16 : 0;

    // Amplitude envelope: the sample's own when the layer asks for it, else the layer's.
    const int64_t e32 = FindKurzweilSegment(image, c.layer, 0x20);
    if (e32 != 0 && image[e32 + 2] != 0) {
      const EnvelopeTargetValues e = KurzweilSampleEnvelopeToTargetValues(image, h, kScaleGiga);
      PutLE(sub, 92, e.Attack);
      PutLE(sub, 96, e.Decay);
      // The factor is 100/127 and the cast drops the fraction, so a sustain of 64 gives 50.39 and
      // is stored as 50 percent.
      float sustain = static_cast<float>(static_cast<int32_t>(e.Sustain * 0.7874015748031497));
      PutLE(sub, 100, PercentToGigaLevel(sustain));
      PutLE(sub, 104, e.Release);
      SetGigaAttackFloor(sub, 92);
    } else if (const int64_t e33 = FindKurzweilSegment(image, c.layer, 0x21); e33 != 0) {
      KurzweilEnvelopeToGiga(image, e33, sub, 92);
    }

    // Per-key pan of a mono wave.
    if (map.at(kPlaneStereo, velocity, key, layer) == 0 && t64 != 0 && r83 != 0) {
      const int32_t p = GetKurzweilFineTune(image, c.keymap, t64, r83);
      // Folds a signed value into one byte: 3 becomes 27, while -3 becomes 63 + 27 = 90.
      sub[173] = static_cast<uint8_t>(p < 0 ? 63 - 9 * p : 9 * p);
    }
  }
};

// Collects the offsets of the program objects in the order of the walk, which is also the order of
// the instruments written.
std::vector<int64_t> Programs(const ByteBuffer& file) {
  std::vector<int64_t> found;
  ForEachKurzweilObject(file, [&](int64_t at) {
    if (ObjectType(file, at) == kProgram) found.push_back(at);
    return true;
  });
  return found;
}

}  // namespace

int32_t KurzweilToGigasampler(const std::string& source, ByteBuffer& image, int64_t program,
                              const std::string& destFolder, GigaConversionRun& run, bool showFinished) {
  const RunConverterOptions runOptions;
  const GigaImageRelease erase{image};
  std::string name = fs::path(source).stem().string();
  const bool named = image.size() > kNameBlock && image.Slice(0, 4).ToString() != "PRAM";
  if (named) {
    const std::string block = KurzweilSourceName(image.Slice(0, kNameBlock));
    if (!block.empty()) name = block;
    // Has to come before any use of program, whose offset is counted from the start of the file
    // without this block.
    RemoveNameBlock(image);
  }
  ShowStatus(run.questions(), 1, "Translating " + name + "...", true);
  const GigaStatusCloser close{run.questions()};
  return ConvertIntoGiga(run, kSource, name, source, destFolder, showFinished, name,
                         [&](std::string& target) -> std::optional<int32_t> {
    if (!(image.size() >= 32 && image.Slice(0, 4).ToString() == "PRAM"))
      throw Error(err::kBadFormat, source + " is not a Kurzweil file", kSource);
    std::vector<int64_t> programs = Programs(image);
    if (program > 0) {
      // Checking the offset against the walk's list keeps the code below from reading an object at
      // a place where no program begins.
      if (std::find(programs.begin(), programs.end(), program) == programs.end())
        throw Error(err::kBadFormat, "no program at position " + std::to_string(program), kSource);
      programs = {program};
      name = xutil::Trim(ObjectName(image, program));
      if (name.empty()) name = "Program " + std::to_string(ObjectId(image, program));
    }

    // The sample pool: what an extraction of the file gives, as temporary files.
    SampleNameTable table(kSampleRows, 4);
    table.Set(0, 1, name);
    const int32_t step = ExtractTempWaves(ExtractKurzweilSamples, run.questions(), image, table);
    GigaPool pool(run.questions());
    std::string alerts;
    const ConverterOptions options = CurrentOptions<ConverterOptions>();
    const bool numbered = options.kurzweilSampleNameNumber;
    const bool legal = options.gigaDosSampleNames;
    const std::vector<PooledWave> waves = PoolExtractedSamples(
        run.questions(), table, pool, alerts,
        [&](size_t row, const std::string& sample) -> std::string {
          // Rows from 1000 up hold right halves and get no number. "Kick" in row 201 becomes
          // "Kick: 201", and the legal-name step comes last so that it sees the added characters
          // too.
          std::string n = numbered && row < 1000 ? sample + ": " + std::to_string(row) : sample;
          return legal ? MakeLegalName(n) : n;
        },
        options.sampleCellForce441 ? 44100 : 0);
    if (step == kExtractCancelled) {
      run.error = source + ": cancelled";
      return run.result = kGigaFailed;
    }
    if (pool.count() == 0) {
      run.error = "No samples in this Kurzweil file; cannot save to Giga file.";
      WriteLog(source + ": " + run.error);
      run.questions().Message(run.error, kOKOnly | kExclamation, "Translation");
      return run.result = kGigaFailed;
    }

    GigaFileSeries series(run.questions(), destFolder, name, pool, name);
    // Alerts raised while pooling go to the first file; the series clears them once that file is
    // finished.
    series.alerts() = alerts;
    const GigaKeyMap blank(kGigaKeyMapPlanes, GigaLayerCount());
    ZoneGrid grid;
    bool entered = true, cancelled = false;
    int32_t done = 0;
    for (const int64_t g : programs) {
      const std::string progName = xutil::RTrim(ObjectName(image, g));
      SetStatusText(run.questions(), "Translating Kurzweil file \"" + name + "\"\r\nChecking Program \"" + progName +
                    "\" for validity...");
      ShowProgressPercent(run.questions(), done++, static_cast<int32_t>(programs.size()));
      // The grid is cleared only after a program that entered something, since one that entered
      // nothing left it blank. The flag starts as true so that the first program clears it too.
      if (entered) grid.Clear();
      entered = false;
      bool visited = false;
      int64_t body = ObjectBody(image, g);
      AssemblyInputs inputs;
      inputs.sampleNames = &table;
      inputs.targetType = ft::kGig;
      AssembleKurzweilProgram(run.questions(), image, g, body, grid, inputs, entered, visited);
      // The program just assembled is dropped on a cancel; the instruments before it are already
      // in the series.
      if (CheckCancelPressed(run.questions())) {
        cancelled = true;
        break;
      }
      if (!entered) continue;
      GigaKeyMap map = blank;
      ProgramSound sound{image, waves, {}};
      if (const int32_t dropped = sound.Lay(grid, map); dropped > 0)
        series.alerts() += "Program \"" + progName + "\": " + std::to_string(dropped) +
                           " key cells on layers past the file's " + std::to_string(map.layers()) + " left out\r\n";
      // Cells may have been entered whose samples never reached the pool. Skipping here, before
      // BeginInstrument, avoids an empty instrument and a file opened for nothing.
      if (sound.sounds.empty()) continue;
      SetStatusText(run.questions(), "Translating Kurzweil file \"" + name + "\"\r\nSetting up Giga Inst \"" +
                    progName + "\"...");
      if (!series.BeginInstrument(progName)) {
        // A refusal must return at once, because Close would find no open file and report success.
        // A declined target only ends the loop, and the files finished so far are still handed
        // over.
        if (series.refused()) return run.result = kGigaFailed;
        break;
      }
      const std::array<int32_t, 1> same{kPlaneSound};
      BuildGigaKeyRunRegions(
          map, pool, series.out(), series.alerts(), same,
          [&](int32_t lo, int32_t hi) {
            SetStatusText(run.questions(), "Translating Kurzweil file \"" + name + "\"\r\nConverting to Giga Inst \"" +
                          progName + "\"; assembling Region " + NoteName(lo) + "-" + NoteName(hi));
          },
          GigaSoundFill(sound));
      series.out().EndInstrument(2, 0);
    }
    // Read before Close, which lets the open file go; after that current() would fall back to the
    // first file's path.
    target = series.current();
    // A cancel keeps the programs written so far in a finished file, and reports the conversion as stopped.
    if (series.Close(run, cancelled, kGigaFailed) != kGigaDone) {
      if (cancelled && run.error.empty()) run.error = source + ": cancelled";
      return run.result;
    }
    return std::nullopt;
  });
}

}  // namespace velunor::togiga
