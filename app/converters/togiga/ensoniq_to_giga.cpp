/*
 * Turns one Ensoniq instrument image into up to four .gig instruments, one per patch that places a
 * wavesample. The wavesamples are extracted and pooled first; each patch's layers are then laid
 * out in a key map by velocity, key and layer, and the region builder works through that map with
 * InstrumentSound filling the sub-regions. The map holds only numbers (pool index, wavesample,
 * root, fine tune). The sound parameters are read from the image during the filling, so the image
 * must stay unchanged until the last patch is built. Pool and file series are shared by the
 * patches.
 */
#include "converters/togiga/ensoniq_to_giga.h"

#include <algorithm>
#include <array>

#include "converters/converter_options.h"
#include "converters/togiga/giga_errors.h"
#include "converters/togiga/giga_extracted.h"
#include "converters/togiga/giga_series.h"
#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/giga/gigartic.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "model/timescales.h"
#include "samples/extract_util.h"

namespace velunor::togiga {

using namespace velunor::giga;
using namespace velunor::ensoniq;

namespace {

const char* const kSource = "EnsoniqToGigasampler";
// Planes past the frame's: the zone's root key and fine tune.
constexpr int32_t kPlaneWave = 0, kPlaneWavesample = 1, kPlaneStereo = 2, kPlaneRoot = kGigaKeyMapPlanes,
                  kPlaneFine = kGigaKeyMapPlanes + 1;
constexpr std::array<const char*, 4> kPatchMarks{"", " OX", " XO", " XX"};

int32_t Fix(double v) { return static_cast<int32_t>(v); }
uint8_t Byte(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255)); }

// Carries what Fill needs across the patches. image and waves are references, so both must outlive
// it. regionSet is cleared when a region starts and set by the first Fill in it; perKey is raised
// by Fill and nothing here lowers it.
struct InstrumentSound {
  const ByteBuffer& image;
  const std::vector<PooledWave>& waves;  // by wavesample number
  std::vector<float> times;              // seconds by Ensoniq time value
  bool perKey = false;
  bool regionSet = false;

  // A time value past the table takes its last entry; before the table is loaded the result is 0.
  float T(int32_t i) const { return times.empty() ? 0.0f : times[static_cast<size_t>(std::clamp<int32_t>(i, 0, static_cast<int32_t>(times.size()) - 1))]; }

  // The wavesample whose parameters and data a wavesample plays: its source when it copies one.
  int32_t Source(int32_t n) const {
    // Only one step is followed: a source that itself copies another is returned as it is. A zero,
    // too large or absent source number leaves n standing for itself.
    const int32_t copy = image[WavesampleOffset(image, n) + 34];
    return copy > 0 && copy <= kWavesamples && Present(WavesampleOffset(image, copy)) ? copy : n;
  }
  // The pool wave of wavesample n: its own, or its source's.
  const PooledWave* Wave(int32_t n) const {
    if (waves[static_cast<size_t>(n)].pool >= 0) return &waves[static_cast<size_t>(n)];
    const int32_t s = Source(n);
    return waves[static_cast<size_t>(s)].pool >= 0 ? &waves[static_cast<size_t>(s)] : nullptr;
  }
  // A wavesample that only repeats its source places no cell of its own.
  bool Refers(int32_t n) const { return waves[static_cast<size_t>(n)].pool < 0 && Source(n) != n; }

  // The region's key and level, from the first used cell's wavesample.
  void Region(ByteBuffer& region, int32_t lo, int64_t w0) const {
    // A region starting above key 0 gets the root shifted by its distance from key 60: lo 36 with
    // root 48 gives 24. A result below 0 is stored as key 0 with the rest as cents at offset 46,
    // so lo 10 with root 40 gives key 0 and -1000.
    const int32_t root = image[w0 + 170];
    if (lo > 0) {
      const int32_t k0 = lo + root - 60;
      if (k0 < 0) {
        region[44] = 0;
        PutLE(region, 46, 100 * k0, 2);
      } else {
        region[44] = Byte(k0);
      }
    } else {
      region[44] = static_cast<uint8_t>(root);
    }
    // The value is what the level lacks to 100 percent, in tenths: level 64 without boost gives
    // 496, with boost 1 it gives 246. The floor of 0 catches boosts that pass 100 percent.
    PutLE(region, 50, std::max(0, Fix((100 - (image[w0 + 208] * 0.7874015748031497 + image[w0 + 225] * 25)) * 10)), 2);
  }

  // Expects a cell that the placement loop filled, because Wave(n) is dereferenced without a test.
  // Sound parameters come from the source wavesample, while the layer looked up for the pitch
  // table is that of n itself.
  void Fill(const GigaKeyMap& map, int32_t key, int32_t layer, int32_t velocity, ByteBuffer& region, ByteBuffer& sub) {
    const int32_t n = map.at(kPlaneWavesample, velocity, key, layer);
    const int64_t w = WavesampleOffset(image, Source(n));
    const PooledWave& wave = *Wave(n);
    if (!regionSet) {
      Region(region, key, w);
      regionSet = true;
    }

    // Tuning: the zone's fine tune; a layer on pitch table 1 plays every key at the root's pitch.
    const int32_t r = map.at(kPlaneRoot, velocity, key, layer);
    int32_t f = map.at(kPlaneFine, velocity, key, layer);
    const int64_t y = LayerOffset(image, std::min(GetEnsoniqWavesampleLayer(image, n), kLayers - 1));
    // Pitch table 1 has the tuning counted from key 60. Root 60 with fine 0 stays at 0 cents,
    // inside -49..50, and sub[172] becomes 2. Root 48 gives 1200 cents, too much for a fine tune,
    // so sub[172] stays 1 and perKey is raised; the split below then yields unity 12 + 48 = 60.
    if (Present(y) && image[y + 44] == 1) {
      sub[172] = 1;
      f += 6000 - 100 * r;
      if (f >= -49 && f <= 50) sub[172] = 2;
      else perKey = true;
    }
    const int32_t s = f / 100, m = f % 100;
    int32_t unity = s + r, fine = m;
    // Folds the remainder into -49..50 cents by moving the unity key: 70 cents at root 60 become
    // unity 59 and fine -30, and -60 cents become unity 61 and fine 40.
    if (m >= 51) {
      unity -= 1;
      fine = m - 100;
    } else if (m < -49) {
      unity += 1;
      fine = m + 100;
    }
    SetGigaSubRegionWave(sub, unity, fine, wave.looped, wave.loopStart, wave.loopEnd);
    sub[40] = wave.looped ? 16 : 0;

    const int32_t level = image[w + 208], boost = image[w + 225];
    PutLE(sub, 30, level > 100 && boost != 0 ? -1 : GetGigaVelocityDepth(Fix((level + 28 * boost) * 1.27)), 2);
    const int32_t pan = image[w + 221];
    // Values 0..127 halve to 0..63, and 129..255 run from 127 down to 64, so 255, which is -1 as a
    // signed byte, lands on 64.
    sub[173] = static_cast<uint8_t>(pan < 129 ? pan / 2 : (128 - pan) / 2 + 127);

    // Amplitude envelope (envelope 2).
    PutLE(sub, 150, Fix(image[w + 130] * 0.7874015748031497) * 10, 2);
    PutTableTimeAsTimecents(image[w + 132], sub, 92);
    float sustain = static_cast<float>(image[w + 154] * 0.7874015748031497);
    PutLE(sub, 100, PercentToGigaLevel(sustain));
    // Three stage times are added up because the sub-region has one decay field for them.
    const float decay = T(image[w + 138]) + T(image[w + 144]) + T(image[w + 150]);
    // In this mode the sound holds at 100 percent and the summed decay is not lost: it moves into
    // the release at offset 104.
    if (image[w + 168] == 1) {
      PutLE(sub, 96, SecondsToTimecents(0));
      float full = 100;
      PutLE(sub, 100, PercentToGigaLevel(full));
      PutLE(sub, 104, SecondsToTimecents(decay + T(image[w + 156])));
    } else if (SignedByteAt(image, w + 160) < -49) {
      PutLE(sub, 96, SecondsToTimecents(decay));
      PutTableTimeAsTimecents(image[w + 156], sub, 104);
    } else {
      PutLE(sub, 96, SecondsToTimecents(decay));
      // The second release value is divided before the table lookup, not its time afterwards. With
      // c = -25 the divisor is 2, so a value of 40 is looked up as 20; with c = 0 it stays 40. The
      // divisor is at least 1 here.
      const int32_t c = std::clamp(SignedByteAt(image, w + 160), -50, 0);
      PutLE(sub, 104, SecondsToTimecents(T(image[w + 156]) + T(Fix(image[w + 162] / (1 - c / 25.0)))));
    }
    SetGigaAttackFloor(sub, 92);

    // Filter cutoff and its envelope (envelope 1).
    const int32_t c0 = std::min(image[w + 188], image[w + 190]);
    // A provisional value that the filter type step at the end reads back and rewrites. With both
    // bytes at 29 or less, c0 = 100 gives 84.
    sub[196] = image[w + 196] <= 29 && image[w + 198] <= 29 ? Byte(Fix(c0 * 0.8466666666666667)) : 127;
    // Two thirds of the cutoff serve as a floor for the two envelope levels below: c0 = 100 gives
    // 66, which wins over an envelope level of 50 (39 percent).
    const int32_t g = Fix(c0 * 0.6666666666666666);
    int32_t trim = 0, startOffset = 0;
    GetEnsoniqSampleStartTrim(image, Source(n), 0, trim, startOffset);
    PutLE(sub, 168, startOffset, 2);
    EnsoniqEnvelopeRecord e1{}, e2{};
    GetEnsoniqEnvelope(image, w, 1, e1);
    GetEnsoniqEnvelope(image, w, 2, e2);
    PutLE(sub, 158, 10 * GetGigaVelocityScale(std::max(g, Fix(e1[0] * 0.7874015748031497))), 2);
    PutTableTimeAsTimecents(e1[2], sub, 116);
    PutLE(sub, 126, 10 * GetGigaVelocityScale(std::max(g, Fix(e1[12] * 0.7874015748031497))), 2);
    if (image[w + 124] == 1) {
      PutLE(sub, 120, SecondsToTimecents(T(e1[5]) + T(e1[8])));
      PutLE(sub, 152, SecondsToTimecents(T(e1[11]) + T(e1[14])));
      PutTableTimeAsTimecents(99, sub, 128);
    } else {
      PutLE(sub, 120, SecondsToTimecents(T(e1[5]) + T(e1[8]) + T(e1[11])));
      if (image[w + 116] >= 128 && image[w + 116] <= 160) PutTableTimeAsTimecents(e1[14], sub, 128);
      else PutLE(sub, 128, SecondsToTimecents(T(e1[14]) + T(e1[17])));
    }
    // Must follow the two branches above, because it replaces the release they wrote at offset
    // 128.
    if (!(image[w + 188] < 100 && image[w + 196] > 63 && (image[w + 190] > 63 || image[w + 198] > 63)))
      PutTableTimeAsTimecents(99, sub, 128);

    // Velocity curve (envelope 2) and the filter envelope's depth (envelope 1).
    const int32_t d = 5 - Fix((e2[0] - e2[1] + e2[3] - e2[4]) / 2.0 / 21.2);
    const int32_t curve = image[w + 158];
    sub[160] = Byte(curve == 0 ? 9 : curve == 1 ? d : curve == 2 ? d + 5 : d + 10);
    const int32_t depth = image[w + 114];
    // This test also keeps the kDepth index within 1..3.
    if (depth == 0 || depth > 3) {
      sub[198] = 127;
      sub[202] = 9;
    } else {
      static constexpr double kDepth[4] = {0, 0.7086614173228346, 0.5275590551181102, 0.905511811023622};
      const int32_t d1 = Fix((e1[0] - e1[1] + e1[3] - e1[4]) / 2.0 / 21.2);
      sub[198] = Byte(127 - Fix(d1 * kDepth[depth]));
      sub[202] = Byte(5 * depth - d1);
    }

    // Filter type.
    int32_t cutoff = std::clamp<int32_t>(sub[196], 1, 127);
    if (image[w + 186] > 1) {
      sub[203] = 0;
    } else if (image[w + 190] == 10 && image[w + 198] < 10) {
      // The cutoff is mirrored here: 8 becomes 119, and 127 becomes 0, which the last clamp lifts
      // to 1.
      sub[203] = 0;
      cutoff = 127 - cutoff;
    } else {
      sub[203] = 2;
      cutoff = Fix(cutoff * 0.9);
    }
    // The clamp to 1..127 leaves the top bit free for the flag: 90 is stored as 218.
    sub[196] = static_cast<uint8_t>(std::clamp(cutoff, 1, 127) | 128);
  }
};

}  // namespace

int32_t EnsoniqToGigasampler(const std::string& source, ByteBuffer& image, const std::string& destFolder,
                             GigaConversionRun& run, bool showFinished) {
  const GigaImageFrame frame{run.questions(), image, "Converting Ensoniq instrument to Giga..."};
  std::string name;
  return ConvertIntoGiga(run, kSource, name, source, destFolder, showFinished, name,
                         [&](std::string& target) -> std::optional<int32_t> {
    // Must come before the fixed reads at offsets 522, 578 and 579.
    if (image.size() < 660) throw Error(err::kBadFormat, source + " is not an Ensoniq instrument", kSource);
    name = xutil::Trim(BytesToText(image, 522, 12, 2));
    if (name.empty()) {
      run.error = source + ": the instrument has no name";
      return run.result = 0;
    }

    // The pool: every wavesample as the extraction gives it.
    SampleNameTable table(kWavesamples + 1, 3);
    const int32_t step = ExtractTempWaves(ExtractEnsoniqSamples, run.questions(), image, table);
    GigaPool pool(run.questions());
    std::string alerts;
    const std::vector<PooledWave> waves = PoolExtractedSamples(run.questions(), table, pool, alerts, {});
    if (step != kExtractWritten || pool.count() == 0) {
      run.error = source + ": " + (step == kExtractCancelled ? "cancelled" : "no wavesample could be read");
      WriteLog(run.error);
      return run.result = kGigaFailed;
    }

    InstrumentSound sound{image, waves, {}};
    GetTimeTable(1, sound.times);
    const int32_t offset = SignedByteAt(image, 578);
    GigaFileSeries series(run.questions(), destFolder, name, pool, name);
    series.alerts() = alerts;
    // The instrument's eight layers are the key map's layers, whatever the file's layer count.
    const GigaKeyMap blank(kGigaKeyMapPlanes + 2, kLayers);
    for (int32_t patch = 0; patch < 4; ++patch) {
      const std::string instrument = name + kPatchMarks[static_cast<size_t>(patch)];
      SetStatusText(run.questions(), "Setting up Giga Instrument \"" + instrument + "\"");
      ShowProgressPercent(run.questions(), patch, 4);
      GigaKeyMap map = blank;
      bool placed = false;
      for (int32_t l = 0; l < kLayers; ++l) {
        int64_t y = 0;
        if (!IsEnsoniqLayerInPatch(image, y, l, patch)) continue;
        // The lower bound of loVel keeps the range valid when the bytes are reversed: 100 and 40
        // become 100..100, one velocity instead of none.
        const int32_t loVel = std::clamp<int32_t>(image[y + 40], 0, 127), hiVel = std::clamp<int32_t>(image[y + 42], loVel, 127);
        for (int32_t k = 0; k < kKeys;) {
          int32_t high = 0, root = 60, fine = 0;
          if (!GetNextEnsoniqKeyZone(image, y, k, high, root, fine)) break;
          for (int32_t i = k; i <= std::max(k, high) && i < kKeys; ++i) {
            const int32_t n = image[y + 48 + 2 * i];
            // The key and the root lose the same offset, so a transposed instrument keeps its
            // pitch relation: with offset 12, i = 39 lands on key 48 and root 60 becomes 48.
            const int32_t key = i - offset + 21;
            // The range test on n must stay first, since Refers and Wave index the wave list with
            // it.
            if (n < 1 || n > kWavesamples || key < 0 || key > 127 || sound.Refers(n) || !sound.Wave(n)) continue;
            for (int32_t v = loVel; v <= hiVel; ++v) {
              map.at(kPlaneWave, v, key, l) = sound.Wave(n)->pool;
              map.at(kPlaneWavesample, v, key, l) = n;
              map.at(kPlaneStereo, v, key, l) = 0;  // the extraction pools every wavesample as a mono wave
              map.at(kPlaneRoot, v, key, l) = root - offset;
              map.at(kPlaneFine, v, key, l) = fine;
            }
            placed = true;
          }
          // Moves on by at least one key even when high lies below k, so the loop ends.
          k = std::max(k, high) + 1;
        }
      }
      if (!placed) continue;
      // A refusal fails the conversion; otherwise the loop just stops and the instruments already
      // built are still closed below.
      if (!series.BeginInstrument(instrument)) {
        if (series.refused()) return run.result = kGigaFailed;
        break;
      }
      const std::array<int32_t, 3> same{kPlaneWavesample, kPlaneRoot, kPlaneFine};
      BuildGigaKeyRunRegions(
          map, pool, series.out(), series.alerts(), same,
          [&](int32_t lo, int32_t hi) {
            SetStatusText(run.questions(), "Converting to Giga Instrument \"" + name + "\"" +
                          kPatchMarks[static_cast<size_t>(patch)] + "\r\nTranslating Region " + NoteName(lo) + " to " +
                          NoteName(hi));
            // Lets the next Fill write the region's key and level; without it only the first
            // region would get them.
            sound.regionSet = false;
          },
          GigaSoundFill(sound));
      series.out().EndInstrument(2, image[579] * 100);
    }
    target = series.current();
    if (series.Close(run, false, kGigaFailed) != kGigaDone) return run.result;
    return std::nullopt;
  });
}

}  // namespace velunor::togiga
