/*
 * Turns a SoundFont into .gig files in two passes: first the usable samples go into one pool, then
 * each preset or instrument becomes a Giga instrument. For the second pass its zones are laid on a
 * grid of layer, key and velocity, and each distinct zone is resolved once. The resulting key map
 * carries numbers alone: one plane leads to the pool wave, another to the resolved zone. The fill
 * callback follows the second to derive tuning, loop, envelopes and filter. The pool has to be
 * filled before the first map is built, since the map stores pool indexes.
 */
#include "converters/togiga/sf2_to_giga.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "converters/converter_options.h"
#include "converters/sf2_ensoniq.h"
#include "converters/togiga/giga_errors.h"
#include "converters/togiga/giga_series.h"
#include "formats/giga/gigartic.h"
#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "formats/soundfont/sf_layers.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folderpaths.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/sampletools.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;

namespace {

const char* const kSource = "SoundFontToGigasampler";
// Byte sizes of one preset, instrument and sample header record. The records lie back to back
// behind an 8-byte chunk header, hence the recurring offset of 8 plus size times index.
constexpr int64_t kPhdrSize = 38, kInstSize = 22, kShdrSize = 46;

// One sample header, its points counted from the start of "smpl".
struct SampleHead {
  std::string name;
  // The end is the point after the last one, so end - start is the length. The loop points count
  // from the same origin as start, not from start itself.
  int64_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
  int32_t rate = 0;
  int32_t pitch = 60;  // an unpitched sample (255) or one past the keyboard plays at 60
  int32_t correction = 0;
};

// The name fills a fixed field of 20 bytes. What follows a NUL is dropped before trimming, so
// leftover bytes behind the terminator do not get into the name.
std::string RecordName(const ByteBuffer& image, int64_t at) {
  return xutil::Trim(xutil::CutNul(image.Slice(at, 20).ToString()));
}

SampleHead ReadHead(const ByteBuffer& image, int64_t at) {
  SampleHead h;
  h.name = RecordName(image, at);
  h.start = GetDWordLE(image, at + 20);
  h.end = GetDWordLE(image, at + 24);
  h.loopStart = GetDWordLE(image, at + 28);
  h.loopEnd = GetDWordLE(image, at + 32);
  // The stored rate is an unsigned 32-bit number; holding it at INT32_MAX keeps the cast from
  // turning a huge rate negative.
  h.rate = static_cast<int32_t>(std::min<int64_t>(GetDWordLE(image, at + 36), INT32_MAX));
  h.pitch = image[at + 40] <= 127 ? image[at + 40] : 60;
  // The correction is a signed byte in cents: a stored 254 means -2.
  h.correction = static_cast<int8_t>(image[at + 41]);
  return h;
}

// A folder the files cannot go into: a CD-ROM, a read-only mount, no write access, or no write permission
// bit at all (which a user with every right would still mean to keep).
bool FolderReadOnly(const std::string& folder) {
  if (IsOnCdRom(folder)) return true;
  struct statvfs vfs {};
  // A failing statvfs decides nothing here; the access and permission checks below still have
  // their say.
  if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return true;
  if (::access(folder.c_str(), W_OK) != 0) return true;
  struct stat st {};
  // A folder that cannot be examined counts as read-only, which sends the caller to the folder
  // chooser.
  return ::stat(folder.c_str(), &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Clamping comes before the cast because converting a double outside the range of int32_t is
// undefined. The fraction is dropped toward zero, so -1.9 gives -1.
int32_t Trunc(double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)); }

// 2^(timecents / 1200) seconds, scaled, as .gig time cents.
int32_t EnvelopeTime(int32_t timecents, double scale = 1.0) {
  // 1200 timecents are 2 seconds; with a scale of 0.5 they are passed on as 1 second.
  return SecondsToTimecents(static_cast<float>(std::pow(2.0, timecents / 1200.0) * scale));
}

// Takes a level in thousandths of full and drops the fraction of the percent: 755 becomes 75
// percent.
int32_t Level(double tenths) {
  float percent = static_cast<float>(Trunc(tenths * 0.1));
  return PercentToGigaLevel(percent);
}

// Puts every sample of the SoundFont into the pool in header order; poolOf[s] is sample s's wave (-1 for a
// sample that was left out with an alert line).
std::vector<int32_t> PoolSamples(Asker& asker, const SoundFontEnsoniqSource& src,
                                 const std::vector<SampleHead>& heads, const std::string& sfName, GigaPool& pool,
                                 std::string& alerts) {
  const bool legal = CurrentOptions<ConverterOptions>().gigaDosSampleNames;
  const giga::GigaOptions gigaOptions = CurrentOptions<giga::GigaOptions>();
  const int64_t fadeValue = gigaOptions.fadeInValue;
  // The setting is one more than the fade length in bytes, so values below 1 switch the fade off.
  const bool fade = fadeValue - 1 >= 0 && gigaOptions.fadeIns == 1;
  UsedNames names;
  // Sized to the header list and preset to -1, so a sample that is skipped keeps its slot and
  // later samples keep their numbers.
  std::vector<int32_t> poolOf(heads.size(), -1);
  for (size_t s = 0; s < heads.size(); ++s) {
    const SampleHead& h = heads[s];
    SetStatusText(asker, "Converting Samples in \"" + sfName + "\"\r\nConverting Sample \"" + h.name + "\"");
    // Dividing by the count less one lets the last sample show 100 percent; the lower bound of 1
    // avoids a division by zero with a single sample.
    ShowProgressPercent(asker, static_cast<double>(s), static_cast<double>(std::max<size_t>(1, heads.size() - 1)));
    // Only reports the sample. The continue after each call is what leaves its poolOf entry at -1.
    auto leaveOut = [&](const std::string& why) {
      alerts += "SoundFont sample " + std::to_string(s) + " \"" + h.name + "\" " + why + "; it was left out.\r\n";
      WriteLog(std::string(kSource) + ": sample " + std::to_string(s) + " \"" + h.name + "\" " + why);
    };
    // This test also protects the division by the rate further down.
    if (h.rate <= 0) {
      leaveOut("has no sample rate");
      continue;
    }
    if (h.end <= h.start) {
      leaveOut("holds no sample data");
      continue;
    }
    if (h.end > src.sampleFrames) {
      leaveOut("has its data past the end of the sample chunk");
      continue;
    }
    // The points are 16-bit mono, two bytes each, which also gives the factor in the file offset
    // below.
    const int64_t bytes = 2 * (h.end - h.start);
    ByteBuffer data = sfio::LoadRange(src.path, src.sampleData + 2 * h.start, bytes);
    // A short read ends the whole conversion, while the header faults above cost just the one
    // sample.
    if (static_cast<int64_t>(data.size()) != bytes)
      throw Error(err::kInputPastEnd, src.path + ": the sample data of \"" + h.name + "\" cannot be read", kSource);
    if (fade) FadeInSample(data, 1, static_cast<int32_t>(std::min<int64_t>(fadeValue - 1, bytes)));

    ByteBuffer head = MakeGigaWaveHead(bytes);
    SetGigaWaveFormat(head, 1, h.rate);
    ByteBuffer record = pool.trailerTemplate();
    // The sample period in nanoseconds: 44100 Hz gives 22675.
    PutLE(record, 16, Trunc(1.0 / (h.rate / 1000000000.0)));
    PutLE(record, 20, h.pitch);
    SetGigaSampleFineTune(record, h.correction);
    // The pooled wave carries no loop of its own: the loop count and the loop's start and end are
    // cleared. Zones sharing a sample can loop differently, so FillSubRegion writes the loop per
    // sub-region.
    record[36] = 0;
    PutLE(record, 52, 0);
    PutLE(record, 56, 0);
    std::string name = legal ? MakeLegalName(h.name) : h.name;
    // The set of used names lives across the whole loop, so two samples with the same header name
    // end up with different pool names.
    ShortenUniqueName(name, names, 0);
    SetGigaSampleName(head, name);
    poolOf[s] = pool.AddEntry(std::move(head), std::move(data), std::move(record));
  }
  return poolOf;
}

// The sound of one sub-region from the resolved generators of its zone.
void FillSubRegion(ByteBuffer& sub, const SoundFontGenerators& g, const SampleHead& h) {
  // The zone's own root key wins when it is 1 or more, else the header's pitch counts. Coarse tune
  // is subtracted, since a lower root sounds higher: root 60 with a tune of +12 gives 48.
  const int32_t root = std::clamp((g[58] >= 1 ? g[58] : h.pitch) - g[51], 0, 127);
  const int64_t frames = h.end - h.start;
  // Modes 1 (loop throughout) and 3 (loop until release) both become a plain loop.
  bool looped = g[54] == 1 || g[54] == 3;
  // The offsets come as a fine part in points and a coarse part in units of 32768 points.
  // Subtracting the sample's start makes the result relative to the pooled wave: loop start 10500,
  // offset 20 and sample start 10000 give 520.
  int64_t loopStart = h.loopStart + g[2] + 32768 * int64_t{g[45]} - h.start;
  int64_t loopEnd = h.loopEnd + g[3] + 32768 * int64_t{g[50]} - h.start;  // the point after the loop
  // A loop that leaves the wave is held inside it.
  loopStart = std::clamp<int64_t>(loopStart, 0, std::max<int64_t>(0, frames - 1));
  // The loop keeps at least one point. In a wave of 1000 points a loop of 990 to 1200 becomes 990
  // to 1000, and 999 is passed on below because the last looped point is wanted there.
  loopEnd = std::clamp<int64_t>(loopEnd, loopStart + 1, std::max<int64_t>(loopStart + 1, frames));
  if (frames < 1) looped = false;
  SetGigaSubRegionWave(sub, root, g[52], looped, static_cast<int32_t>(loopStart), static_cast<int32_t>(loopEnd - 1));
  // A scale tuning of 0 means that every key plays at the same pitch.
  if (g[56] == 0) sub[172] = 1;

  // Sustain attenuations past 100 dB are silence: the hold factor stays between 0 and 1.
  const int32_t volumeHold = std::clamp(1000 - int32_t{g[37]}, 0, 1000);
  PutLE(sub, 92, EnvelopeTime(g[34]));
  PutLE(sub, 96, EnvelopeTime(g[36], volumeHold / 1000.0));
  SetGigaAttackFloor(sub, 92);
  PutLE(sub, 100, Level(volumeHold));
  // The release starts at the sustain level, so it takes that share of the full time: an
  // attenuation of 250 leaves a hold of 750, and a release of 1 second is written as 0.75.
  PutLE(sub, 104, EnvelopeTime(g[38], volumeHold / 1000.0));
  // Right of centre maps to 0 and up, left of centre to 64 and up, both growing away from the
  // centre: 100 gives 12, -100 gives 76. The clamp holds full left at 127.
  const int32_t pan = g[17] < 0 ? 64 - Trunc(g[17] * 0.128) : Trunc(g[17] * 0.126);
  sub[173] = static_cast<uint8_t>(std::clamp(pan, 0, 127));

  const int32_t cutoff = std::clamp<int32_t>(g[8], 1500, 13500);
  // A cutoff at the top of the range means an open filter; the filter bytes and the modulation
  // envelope then keep their template values.
  if (cutoff != 13500) {
    const int32_t modHold = std::clamp(1000 - int32_t{g[29]}, 0, 1000);
    // The cutoff is spread over the values from 128 upwards: 7500 gives 128 + 63 = 191.
    sub[196] = static_cast<uint8_t>(std::clamp(128 + Trunc((cutoff - 1500) * 0.010583333333333333), 0, 255));
    sub[200] = static_cast<uint8_t>(std::clamp(Trunc(g[9] * 0.13229166666666667), 0, 255));
    PutLE(sub, 116, EnvelopeTime(g[26]));
    PutLE(sub, 124, Level(modHold));
    PutLE(sub, 120, EnvelopeTime(g[28], modHold / 1000.0));
    SetGigaAttackFloor(sub, 116);
    PutLE(sub, 128, EnvelopeTime(g[30], modHold / 1000.0));
  }
}

// The zones of one Giga instrument: each distinct cell of the zone grid, resolved once.
struct InstrumentZones {
  struct Zone {
    SoundFontGenerators g{};
    int32_t wave = -1;
  };
  // Zones whose sample is missing are stored too, because the ids handed out in Map are positions
  // in this list.
  std::vector<Zone> zones;

  // The key map of the grid: plane 0 the pool wave, plane 1 the zone (from 1). Cells whose sample was left
  // out stay empty.
  GigaKeyMap Map(const ByteBuffer& image, const SoundFontZoneGrid& grid, const std::vector<int32_t>& poolOf,
                 const std::string& name, std::string& alerts) {
    GigaKeyMap map(kGigaKeyMapPlanes, grid.slots());
    std::map<std::pair<int32_t, int32_t>, size_t> ids;
    for (int32_t l = 0; l < grid.slots(); ++l)
      for (int32_t k = 0; k < 128; ++k)
        for (int32_t v = 0; v < 128; ++v) {
          const SoundFontZoneCell& cell = grid.at(l, k, v);
          if (cell.presetZone < 0) continue;
          // The new id is the list's size before the zone is added, so each fresh pair must be
          // pushed exactly once or later ids point at the wrong zone.
          const auto [it, fresh] = ids.try_emplace({cell.presetZone, cell.instZone}, zones.size());
          if (fresh) {
            Zone z;
            ResolveSoundFontZone(image, cell, z.g);
            const int32_t s = z.g[53];
            // A sample number outside the header list leaves the wave at -1, the same as a sample
            // that was left out.
            if (s >= 0 && static_cast<size_t>(s) < poolOf.size()) z.wave = poolOf[static_cast<size_t>(s)];
            // Being inside the fresh branch, the alert appears once per zone and not once per
            // cell.
            if (z.wave < 0) alerts += "\"" + name + "\": a zone on sample " + std::to_string(s) + " was left out.\r\n";
            zones.push_back(z);
          }
          const Zone& z = zones[it->second];
          // Leaving the cell empty is also what lets the fill callback use the zone's sample
          // number without a range check.
          if (z.wave < 0) continue;
          map.at(0, v, k, l) = z.wave;
          map.at(1, v, k, l) = static_cast<int32_t>(it->second) + 1;
        }
    return map;
  }
};

}  // namespace

int32_t SoundFontToGigasampler(const std::string& source, ByteBuffer& image, GigaConversionRun& run,
                               bool showFinished, const std::string& destFolder, bool intoFolder) {
  const RunConverterOptions runOptions;
  std::string sfName = fs::path(source).stem().string();
  std::string target;
  ShowStatus(run.questions(), 1, "Converting SoundFont " + sfName + " to Giga...", true);
  const GigaStatusCloser close{run.questions()};
  try {
    if (source.empty() || fs::is_directory(source)) throw Error(err::kBadFormat, source + " is no SoundFont file", kSource);
    const SoundFontEnsoniqSource src = OpenSoundFontForEnsoniq(source);
    image = src.image;
    const std::string info = GetRiffInfoName(image);
    // From here sfName serves for messages; the name of the output file is chosen separately
    // below.
    if (!info.empty()) sfName = info;
    const SoundFontChunks& c = src.chunks;
    const bool byInstrument = CurrentOptions<ConverterOptions>().sfPreferenceByInstrument;

    // The files go beside the SoundFont, or where the caller sends them.
    std::string folder = intoFolder && !destFolder.empty() ? RemoveBackslash(destFolder)
                                                           : fs::path(source).parent_path().string();
    if (folder.empty()) folder = ".";
    if (FolderReadOnly(folder)) {
      folder = ChooseFolder(run.questions(), destFolder.empty() ? GetUserFilesFolder() : destFolder,
                                      "Choose a folder for the Giga files");
      if (folder.empty()) {
        run.error = source + ": no folder was chosen for the Giga files";
        return run.result = kGigaFailed;
      }
    }
    std::string fileName = fs::path(source).stem().string();
    if (CurrentOptions<ConverterOptions>().soundFontFileName && !info.empty()) fileName = info;

    std::vector<SampleHead> heads;
    // The last record of a SoundFont list is a terminator and no sample, so the loop stops one
    // short; the record count below is reduced for the same reason.
    for (int64_t s = 0; s + 1 < c.nShdr; ++s) heads.push_back(ReadHead(image, c.shdr + 8 + kShdrSize * s));

    GigaPool pool(run.questions());
    std::string alerts;
    SetStatusText(run.questions(), "Converting Samples in \"" + sfName + "\"");
    const std::vector<int32_t> poolOf = PoolSamples(run.questions(), src, heads, sfName, pool, alerts);

    GigaFileSeries series(run.questions(), folder, fileName, pool, sfName);
    series.NameAfterPrevious();
    // The pooling alerts are handed over first, and the alerts of the zones and regions are added
    // behind them.
    series.alerts() = alerts;
    const int64_t records = std::max<int64_t>(0, (byInstrument ? c.nInst : c.nPhdr) - 1);
    SoundFontSampleUse use;
    bool cancelled = false;
    for (int64_t r = 0; r < records && !cancelled; ++r) {
      const int64_t rec = (byInstrument ? c.inst + 8 + kInstSize * r : c.phdr + 8 + kPhdrSize * r);
      const std::string name = RecordName(image, rec);
      if (byInstrument) SetStatusText(run.questions(), "Translating \"" + sfName + "\" (" + name + ")");
      else SetStatusText(run.questions(), "Translating \"" + sfName + "\" (" + name + ")\r\nPreset \"" + name + "\"");
      ShowProgressPercent(run.questions(), static_cast<double>(r), static_cast<double>(records));

      SoundFontZoneGrid grid(GigaLayerCount());
      use.number.assign(heads.size(), -1);
      use.count = 0;
      // Declared inside the loop, so an answer about the layer limit holds for this preset or
      // instrument and not for the next one.
      LayerLimitState limit;
      if (byInstrument) {
        SoundFontZoneLimits limits;
        limits.instrumentIndex = r;
        ConfirmGigaLayerLimit(run.questions(), image, grid, ft::kGig, &use, name, limits, c.inst, c.ibag, c.igen, 0, 0,
                              limit);
      } else {
        // A preset's zones run from its own bag index to that of the next record; for the last
        // preset the terminator supplies the end.
        const int64_t b0 = GetWordLE(image, rec + 24), b1 = GetWordLE(image, rec + kPhdrSize + 24);
        for (int64_t b = b0; b < b1 && b + 1 < c.nPbag; ++b) {
          const int64_t g0 = std::min<int64_t>(GetWordLE(image, c.pbag + 8 + 4 * b), c.nPgen);
          // Holding the end between g0 and the list's size turns indexes in the wrong order into
          // an empty range instead of a negative length.
          const int64_t g1 = std::clamp<int64_t>(GetWordLE(image, c.pbag + 8 + 4 * (b + 1)), g0, c.nPgen);
          const int64_t start = c.pgen + 8 + 4 * g0, bytes = 4 * (g1 - g0);
          SoundFontZoneLimits limits;
          ScanSoundFontPresetZone(image, start, bytes, limits);
          if (limits.instrumentGen == 0) continue;  // the preset's global zone places nothing
          // A false return stops the remaining zones of this preset. The zones already on the grid
          // are still converted unless limit.cancelled is set.
          if (!ConfirmGigaLayerLimit(run.questions(), image, grid, ft::kGig, &use, name, limits, c.inst, c.ibag, c.igen,
                                     start, static_cast<int32_t>(bytes), limit))
            break;
        }
      }
      if (limit.cancelled) {
        WriteLog(std::string(kSource) + ": \"" + name + "\" left out at the layer question");
        continue;
      }
      InstrumentZones zones;
      const GigaKeyMap map = zones.Map(image, grid, poolOf, name, series.alerts());
      if (!series.BeginInstrument(name)) {
        if (!series.refused()) run.error = source + ": the Giga file was not written";
        return run.result = kGigaFailed;
      }
      target = series.current();
      GigaRegionFamily family;
      // The callback refers to zones, which belongs to this pass of the loop, so the family must
      // not outlive it.
      family.fill = [&](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity, ByteBuffer&, ByteBuffer& sub) {
        // Plane 1 stores the zone number counted from 1, hence the subtraction.
        const InstrumentZones::Zone& z = zones.zones[static_cast<size_t>(m.at(1, velocity, key, layer) - 1)];
        FillSubRegion(sub, z.g, heads[static_cast<size_t>(z.g[53])]);
      };
      const std::array<int32_t, 1> same{1};
      WalkGigaKeyRuns(
          map, false,
          [&](int32_t lo, int32_t hi) {
            SetStatusText(run.questions(), "Translating \"" + sfName + "\" (" + name + ")\r\nConverting Region " +
                          NoteName(lo) + "-" + NoteName(hi));
            return BuildGigaKeyRunRegion(map, lo, hi, pool, series.out(), series.alerts(), family);
          },
          same);
      series.out().EndInstrument(2, 0);
      // Cancel is looked at between instruments, so the current one is completed before the loop
      // ends.
      if (CheckCancelPressed(run.questions())) cancelled = true;
    }
    SetStatusText(run.questions(), "Cleaning up \"" + sfName + "\"; please wait...");
    target = series.current();
    if (series.Close(run, cancelled, kGigaFailed) != kGigaDone) {
      // A reason that is already recorded is kept; this general one fills the gap.
      if (run.error.empty()) run.error = source + (cancelled ? ": cancelled" : ": the Giga file was not written");
      return run.result;
    }
  } catch (const Error& e) {
    return FailGigaConversion(run, kSource, e, sfName, source, target, source);
  }
  if (showFinished && !run.written.empty())
    run.questions().Message("Finished converting SoundFont " + source + " (\"" + sfName + "\") to Giga file \"" + run.written.back() + "\".");
  return run.result = kGigaDone;
}

}  // namespace velunor::togiga
