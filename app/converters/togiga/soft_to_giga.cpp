/*
 * Converts EXS24, HALion and Kontakt instruments, each into one .gig file. Each converter reads
 * its source, looks up and pools the sample files, and places its zones on the key map of a
 * SoftConversion. SoftConversion::Write then walks the map by key runs and calls back into the
 * converter to fill each sub-region. The link between the two halves is the zone number in plane
 * 1, which indexes the converter's own table, so that table needs an entry even for zones that
 * were skipped. Changed sample references go back into an EXS24 or Kontakt source after the .gig
 * file has been written.
 */
#include "converters/togiga/soft_to_giga.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "converters/converter_options.h"
#include "converters/togiga/giga_errors.h"
#include "converters/togiga/wav_to_giga.h"
#include "formats/giga/gigartic.h"
#include "formats/giga/gigkeymap.h"
#include "formats/soft/exs_chunks.h"
#include "formats/soft/exs_params.h"
#include "formats/soft/halion_chunks.h"
#include "formats/soft/kontakt_text.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone.h"
#include "samples/extract.h"
#include "zones/zone_exs.h"
#include "zones/zone_halion.h"
#include "zones/zone_kontakt.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;

namespace {

// The last component of a stored reference, whichever separator it was written with.
std::string StoredFileName(const std::string& stored) {
  // Backslash, colon and slash all count, so "D:\Kits\kick.wav" and "Disk:Kits:kick.wav" both give
  // "kick.wav". Without a separator the text is returned whole.
  const size_t at = stored.find_last_of("\\:/");
  return at == std::string::npos ? stored : stored.substr(at + 1);
}

// A file of folder named name, matched without case when the exact name is absent.
std::string FileInFolder(const fs::path& folder, const std::string& name) {
  // These names would lead to the folder itself or its parent, not to a file inside it.
  if (name.empty() || name == "." || name == "..") return {};
  std::error_code ec;
  // The exact spelling is tried first, which matters where the file system lets two names differ
  // in case alone.
  if (fs::is_regular_file(folder / name, ec)) return (folder / name).string();
  const std::string wanted = LowerAscii(name);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (LowerAscii(it->path().filename().string()) == wanted && it->is_regular_file(ec)) return it->path().string();
  return {};
}

std::string FileStem(const std::string& path) { return fs::path(path).stem().string(); }

// The whole file an instrument is converted from; one that cannot be read stops routine's conversion.
ByteBuffer LoadInstrumentFile(Asker& asker, const std::string& source, const char* routine) {
  ByteBuffer file;
  // The error is thrown for the converter's catch block, which turns it into the failed result.
  if (LoadFile(asker, source, file) != 0) throw Error(err::kFileNotFound, source + " cannot be read", routine);
  return file;
}

std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

// One wave of the pool as a source sample became it.
struct SoftWave {
  // -1 marks a sample without a usable wave; the converters test it before they place a zone.
  int32_t index = -1;
  int32_t channels = 0;
};

// The working data of one conversion: the pool, the key map, the alerts, the question's last answer.
struct SoftConversion {
  explicit SoftConversion(Asker& runAsker) : pool(runAsker), asker(&runAsker) {}

  GigaPool pool;
  // The layer count is fixed when the conversion object is made. Zones that find no layer free are
  // dropped by Place.
  GigaKeyMap map{kGigaKeyMapPlanes, GigaLayerCount()};
  std::string alerts;
  // Kept for the whole conversion, so an answer "to all" settles the later samples without a
  // question.
  int32_t lastAnswer = 0;
  Asker* asker = nullptr;  // the run's
  // EXS24 waves keep their 24 bits unless GigaDither asks for 16 (the other families always take 16).
  bool keepDepth = false;

  // Each line goes to the log at once and is also collected, because Write shows the collected
  // alerts to the user at the end.
  void Alert(const std::string& line) {
    WriteLog(line);
    alerts += line + "\r\n";
  }

  // The sample file at path into the pool; a file that cannot be used gets no wave and an alert naming
  // what (the sample as the source calls it).
  SoftWave AddWave(const std::string& path, const std::string& what) {
    std::string ext = LowerAscii(fs::path(path).extension().string());
    if (ext.empty()) {
      // A file without extension is taken by its contents.
      const int32_t type = GetFileType(path);
      if (type != ft::kWav && type != ft::kAif) {
        Alert("The sample " + what + " is neither a WAV nor an AIFF file; its zones are left out.");
        return {};
      }
    } else if (ext != ".wav" && ext != ".aif" && ext != ".aiff") {
      // A file with any other extension is refused without a look at its contents.
      Alert("The sample " + what + " is not a WAV or AIFF file; its zones are left out.");
      return {};
    }
    try {
      // The error of a single file is caught here, so that sample loses its zones while the
      // conversion goes on.
      const PooledFile f = PoolSampleFile(*asker, pool, path, keepDepth);
      return {f.index, f.channels};
    } catch (const Error& e) {
      Alert("The sample " + what + " cannot be read (" + e.description() + "); its zones are left out.");
      return {};
    }
  }

  // Places a zone playing wave; false when every layer is taken there.
  bool Place(int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel, const SoftWave& wave, int32_t zone,
             int32_t ref) {
    const int32_t stereo = wave.channels > 1 ? 1 : 0;
    // In plane order: pool wave, zone number, stereo flag, reference, stereo flag. The reference
    // is the group number for EXS24 zones and 0 for the other two families.
    const std::array<int32_t, kGigaKeyMapPlanes> refs{wave.index, zone, stereo, ref, stereo};
    // A negative result means that no layer was free. That is logged but not added to the alerts,
    // and the zone does not appear in the instrument.
    if (PlaceGigaZone(map, loKey, hiKey, loVel, hiVel, refs) >= 0) return true;
    WriteLog("Zone " + std::to_string(zone) + " finds no free layer at keys " + std::to_string(loKey) + "-" +
             std::to_string(hiKey) + "; it is left out");
    return false;
  }

  // The question about a sample found elsewhere (kind 2: Yes, Yes to All, Skip, Skip All, Rename, Cancel;
  // kind 1: Yes, Yes to All, No, Cancel). True when the reference is to change.
  bool AskRelink(int kind, const std::string& stored, const std::string& found, const std::string& source) {
    if (LowerAscii(stored) == LowerAscii(found)) return false;
    std::error_code ec;
    // When the stored file does not exist the comparison reports an error and returns false, so
    // the question is still asked.
    if (fs::equivalent(stored, found, ec)) return false;  // the same file by another spelling
    if (lastAnswer == kRefYesToAll) return true;
    if (lastAnswer == kRefSkipAll) return false;
    // The plain answers are stored too, but they hold for this one sample, since the two tests
    // above look for the "to all" answers.
    lastAnswer = asker->Vexa(
        "This sample is improperly referenced in the original file. Do you want to permanently change the "
        "sample reference for \"" + StoredFileName(stored) + "\" in \"" + FileName(source) + "\"?",
        kind);
    return lastAnswer == kRefYes || lastAnswer == kRefYesToAll;
  }

  // The first used cell of key: layer 0 first, velocities upwards.
  std::optional<std::pair<int32_t, int32_t>> FirstCell(int32_t key) const {
    // The pair returned is layer, then velocity, while map.at takes velocity before key and layer.
    for (int32_t l = 0; l < map.layers(); ++l)
      for (int32_t v = 0; v < 128; ++v)
        if (map.at(0, v, key, l) >= 0) return std::make_pair(l, v);
    return std::nullopt;
  }

  // Writes the instrument (one region per key run, the family filling each sub-region from the cell's
  // zone) and the pool, and puts the file in place. False when the user refused the alerts.
  bool Write(const std::string& target, const std::string& name, GigaConversionRun& run,
             const std::function<GigaRegionFamily(int32_t lo)>& familyFor) {
    // The order matters: the instrument is begun, its regions are added by the walk, then it is
    // ended, and Finish comes last with the pool and every alert collected on the way.
    GigaOutputFile out(*asker, target, name);
    out.BeginInstrument(name);
    UpdateStatus(*asker, "Setting up Giga Instrument " + name);
    WalkGigaKeyRuns(
        map, false,
        [&](int32_t lo, int32_t hi) {
          UpdateStatus(*asker, "Translating to Giga Instrument \"" + name + "\"\r\nAssembling Region " + NoteName(lo) + "-" +
                            NoteName(hi));
          ShowProgressPercent(*asker, lo, 127);
          // The family is made once per key run from its lowest key, so values shared by the run
          // are computed here and not again for each cell.
          const GigaRegionFamily family = familyFor(lo);
          return BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, family);
        },
        std::array<int32_t, 1>{1});
    out.EndInstrument(2);
    UpdateStatus(*asker, "Cleaning up " + target + ", please wait...");
    // A refusal returns before the target is recorded, so run.written lists finished files.
    if (!out.Finish(run.questions(), pool, alerts)) {
      run.result = kGigaFailed;
      return false;
    }
    run.written.push_back(target);
    return true;
  }
};

// Removes the files a caller made for the conversion, on every way out.
struct TemporaryCleanup {
  // Null when the caller has no files to remove.
  const GigaTemporaryFiles* files;
  // Running in the destructor covers early returns and exceptions alike.
  ~TemporaryCleanup() {
    if (!files) return;
    for (const std::string& f : files->files) {
      std::error_code ec;
      // The form with an error code is used because a destructor must not throw; a file that is
      // already gone is no problem.
      fs::remove(f, ec);
    }
  }
};

// The end of a conversion that the Cancel button stopped.
int32_t StopAtCancel(GigaConversionRun& run) {
  // The flag lets the caller tell a cancelled run from one that failed, as both return the same
  // result.
  run.cancelPressed = true;
  return run.result = kGigaFailed;
}

// The fields of a sub-region that say which part of the wave plays and how it is tuned.
void SetSoftSubRegion(ByteBuffer& sub, int32_t unity, int32_t fine, bool fixedPitch, bool looped, int64_t loopStart,
                      int64_t loopEnd) {
  PutLE(sub, 24, std::clamp(unity, 0, 127), 2);
  PutLE(sub, 26, std::clamp(fine, -32768, 32767), 2);
  sub[172] = fixedPitch ? 1 : 0;
  // A loop with a negative start, with its end before its start, or with a length past the 32-bit
  // range is dropped and the wave plays unlooped.
  looped = looped && loopStart >= 0 && loopEnd >= loopStart && loopEnd - loopStart < INT32_MAX;
  sub[36] = looped ? 1 : 0;
  // 16 is the size of one loop record in the DLS wave sample layout, which these offsets follow;
  // it is cleared together with the loop count.
  PutLE(sub, 40, looped ? 16 : 0);
  PutLE(sub, 48, looped ? loopStart : 0);
  // The end is the last looped point, so a loop of 100 to 199 has a length of 100.
  PutLE(sub, 52, looped ? loopEnd - loopStart + 1 : 0);
}

std::string TrimmedField(const ByteBuffer& image, int64_t pos, int64_t size) {
  // The field is cut at the end of the image, and a position past the end gives an empty string
  // instead of a read outside the buffer.
  const int64_t n = std::min<int64_t>(size, std::max<int64_t>(0, static_cast<int64_t>(image.size()) - pos));
  std::string s = n > 0 ? image.Slice(pos, n).ToString() : std::string();
  s = s.substr(0, s.find('\0'));
  const size_t a = s.find_first_not_of(" \t\r\n");
  // A field of blanks counts as empty, which makes the callers keep the name taken from the file.
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

GigaSampleFinder OpenGigaSampleSearch(const GigaConversionRun& run) {
  // A search supplied by the run takes precedence over the plain lookup below.
  if (run.openSampleSearch) return run.openSampleSearch();
  return [](const std::string& stored, const std::string& instrument) -> std::string {
    std::error_code ec;
    // The stored path is tried as it stands, then its file name in the instrument's own folder. An
    // empty result means not found.
    if (!stored.empty() && fs::is_regular_file(stored, ec)) return stored;
    return FileInFolder(fs::path(instrument).parent_path(), StoredFileName(stored));
  };
}

}  // namespace

// ---- EXS24 ------------------------------------------------------------------------------------------------

int32_t EXSToGigasampler(const std::string& source, const std::string& destFolder, GigaConversionRun& run,
                         bool showFinished, const GigaTemporaryFiles* temporary) {
  const RunConverterOptions runOptions;
  static const char* const kRoutine = "EXSToGigasampler";
  // Set up before anything can fail, so the caller's temporary files are removed on each return
  // below.
  TemporaryCleanup cleanup{temporary};
  const GigaStatusCloser close{run.questions()};
  std::string name = FileStem(source), target;
  ShowStatus(run.questions(), 1, "Loading " + source + "...");
  try {
    ByteBuffer loaded = LoadInstrumentFile(run.questions(), source, kRoutine);
    if (ExsByteOrder(loaded) < 0) throw Error(err::kBadFormat, source + " is not an EXS24 instrument", kRoutine);
    ByteBuffer image = loaded;  // read from here; the parameter lookup may append its default chunk
    const ExsChunkTable table = ReadEXSChunkTable(image);
    UpdateStatus(run.questions(), "Translating " + source +
                 " to Giga format...\r\nCompiling EXS Instrument structure...");

    // The target is named after the source file before the header can replace name, so the setting
    // changes the instrument's name but not the file's.
    target = GigaTargetPath(run.questions(), destFolder, name);
    if (target.empty()) return run.result;
    if (CurrentOptions<ConverterOptions>().exsNames) {
      const std::string header = TrimmedField(loaded, kExsNameField, kExsNameSize);
      if (!header.empty()) name = header;
    }

    SoftConversion c(run.questions());
    c.keepDepth = !CurrentOptions<ConverterOptions>().gigaDither;
    GigaSampleFinder find = OpenGigaSampleSearch(run);
    bool relinked = false;
    // The counts of the header hold only as far as the chunks are there.
    auto isChunk = [&](int64_t chunk, int32_t type) { return image.Contains(chunk, kExsHeadSize) && image[chunk + 3] == type; };
    // Indexed by the EXS sample number, which is what the zones store.
    std::vector<SoftWave> waves;
    for (int32_t i = 0; i < table.samples; ++i) {
      const int64_t chunk = FindEXSChunk(image, i, 3);
      // The first missing sample chunk ends the list, whatever count the header gives.
      if (!isChunk(chunk, 3)) break;
      // The empty entry is added before any of the skips below, so a sample without a file does
      // not shift the numbers of those after it.
      waves.emplace_back();
      std::string fileName;
      const std::string stored = GetEXSSamplePath(image, chunk, fileName);
      if (stored.empty()) continue;
      ShowProgressPercent(run.questions(), i, table.samples);
      const std::string found = find(stored, source);
      if (found.empty()) {
        c.Alert("The sample \"" + fileName + "\" of \"" + FileName(source) +
                "\" was not found; its zones are left out.");
        continue;
      }
      // The copy that may be written back is changed first, and the working image follows when
      // that succeeded, so the two agree on the reference.
      if (c.AskRelink(2, stored, found, source) && RelinkEXSSample(loaded, chunk, found)) {
        RelinkEXSSample(image, chunk, found);
        relinked = true;
      }
      UpdateStatus(run.questions(),
                   "Translating \"" + FileName(source) + "\" to Giga format...\r\nConverting " + found);
      waves[static_cast<size_t>(i)] = c.AddWave(found, "\"" + fileName + "\"");
      // Checked after each pooled sample, at a point where the output file has not been started.
      if (CheckCancelPressed(run.questions())) return StopAtCancel(run);
    }

    // One chunk position per zone, filled also for zones that are not placed, so that the zone
    // number in plane 1 is the index here.
    std::vector<int64_t> zoneChunks;
    for (int32_t z = 0; z < table.zones; ++z) {
      const int64_t zc = FindEXSChunk(image, z, 1);
      if (!isChunk(zc, 1)) break;
      // The last field used is the 4-byte sample number at 176. Checking 180 bytes once lets the
      // fill callback read the zone without further tests.
      if (!image.Contains(zc, 180)) throw Error(err::kBadFormat, "zone " + std::to_string(z) + " runs past the end", kRoutine);
      zoneChunks.push_back(zc);
      const int32_t s = ExsGet(image, zc + 176);
      // The sign is tested before the cast, as a negative number would turn into a huge index.
      // Zones on a missing sample end here; the alert was already given with the sample.
      if (s < 0 || static_cast<size_t>(s) >= waves.size() || waves[static_cast<size_t>(s)].index < 0) continue;
      // The bytes at 90 and 91 bound the keys, those at 93 and 94 the velocities; the group number
      // goes along as the reference.
      c.Place(image[zc + 90], image[zc + 91], image[zc + 93], image[zc + 94], waves[static_cast<size_t>(s)], z,
              ExsGet(image, zc + 172));
    }

    CEXSParams params;
    const SampleNameTable noSamples(0, 4);
    // Called back from inside Write, so the local tables captured by reference are still alive.
    const bool written = c.Write(target, name, run, [&](int32_t lo) {
      GigaRegionFamily family;
      // The envelope comes from the run's first zone, everything else from each cell's own zone.
      CKontaktStruct record;
      if (const auto cell = c.FirstCell(lo)) {
        // The cell holds layer and velocity in that order, hence second before first in the map
        // access.
        const int64_t zc = zoneChunks.at(static_cast<size_t>(c.map.at(1, cell->second, lo, cell->first)));
        const int32_t group = ExsGet(image, zc + 172), sample = ExsGet(image, zc + 176);
        // A group number outside the table gives position 0 instead of a chunk.
        const int64_t gc = group >= 0 && group < table.groups ? FindEXSChunk(image, group, 2) : 0;
        record = GetKZFromEXS(image, noSamples, static_cast<int32_t>(zc), static_cast<int32_t>(gc),
                              static_cast<int32_t>(FindEXSChunk(image, sample, 3)), params);
      }
      float attack = record.AmpEnv_Attack;
      int32_t preAttack = 0;
      GetGigaPreAttack(attack, preAttack);
      // The factor is 100 / 127 and turns a sustain of 0 to 127 into whole percent: 64 gives 50.
      float sustain = static_cast<float>(TruncateToInt32(record.AmpEnv_Sustain * 0.7874015748031497));
      const int32_t level = PercentToGigaLevel(sustain);
      // A one-shot zone should sound on after the key is let go, so it gets a release of 10
      // seconds in place of its own.
      const float release = record.OneShot ? 10.0f : record.AmpEnv_Release;
      // The envelope values are captured by copy because they are locals of the enclosing
      // callback, which has returned by the time fill runs. The tables outside it can stay
      // references.
      family.fill = [&, preAttack, level, release, record](const GigaKeyMap& m, int32_t key, int32_t layer,
                                                           int32_t velocity, ByteBuffer&, ByteBuffer& sub) {
        const int64_t zc = zoneChunks.at(static_cast<size_t>(m.at(1, velocity, key, layer)));
        const int32_t volume = SignedByteAt(image, zc + 88);
        // The coarse tune is subtracted from the root key: root 60 with a tune of +12 gives unity
        // 48, which sounds an octave higher.
        SetSoftSubRegion(sub, image[zc + 85] - SignedByteAt(image, zc + 164), SignedByteAt(image, zc + 86),
                         (image[zc + 84] & 2) != 0, image[zc + 117] == 1, ExsGet(image, zc + 104),
                         ExsGet(image, zc + 108));
        // Volumes from 0 down are passed on positive and times ten, so -6 goes in as 60. A volume
        // above 0 writes -1 instead.
        PutLE(sub, 30, volume > 0 ? -1 : RemapGigaVelocityDepth(-10 * volume), 2);
        PutLE(sub, 150, 10 * preAttack, 2);
        PutLE(sub, 92, SecondsToTimecents(record.AmpEnv_Attack));
        PutLE(sub, 96, SecondsToTimecents(record.AmpEnv_Decay));
        PutLE(sub, 100, level);
        PutLE(sub, 104, SecondsToTimecents(release));
      };
      return family;
    });
    // Returning here leaves the source instrument as it was, even when new references were agreed
    // to.
    if (!written) return run.result;
    if (relinked) {
      // The instrument goes back as it was loaded, with the relinked sample chunks only.
      UpdateStatus(run.questions(), "Rewriting " + source + "...");
      WriteFileReplacing(source, [&](int fd) { WriteAt(fd, loaded.data(), loaded.size(), 0, kRoutine); });
    }
  } catch (const Error& e) {
    return FailGigaConversion(run, kRoutine, e, name, source, target, destFolder);
  }
  // The test for an empty list also guards back(), which needs at least one entry.
  if (showFinished && !run.written.empty()) ShowGigaFinished(run, name, run.written.back());
  return run.result;
}

// ---- HALion -----------------------------------------------------------------------------------------------

int32_t HALionToGigasampler(const std::string& source, const std::string& destFolder, GigaConversionRun& run,
                            bool showFinished) {
  const RunConverterOptions runOptions;
  static const char* const kRoutine = "HALionToGigasampler";
  const GigaStatusCloser close{run.questions()};
  std::string name = FileStem(source), target;
  ShowStatus(run.questions(), 1, "Loading " + source + "...");
  try {
    ByteBuffer image = LoadInstrumentFile(run.questions(), source, kRoutine);
    // The marker byte stands at the front of its 4-byte field in a little-endian file and at the
    // end in a big-endian one, so its place gives the byte order. When neither place has it, the
    // file is refused.
    const bool bigEndian = image.Contains(67, 1) && image[67] == 248;
    if (!bigEndian && !(image.Contains(64, 1) && image[64] == 248)) {
      WriteLog("HALionToGigasampler corruption");
      run.questions().Message("This may be a corrupted HALion file. Please check your file.", kOKOnly);
      run.result = kGigaFailed;
      run.error = source + ": not a HALion program";
      return kGigaFailed;
    }
    if (CurrentOptions<ConverterOptions>().exsNames) {
      const std::string header = TrimmedField(image, 428, 1024);
      if (!header.empty()) name = header;
    }
    UpdateStatus(run.questions(), "Translating " + source +
                 " to Giga format...\r\nCompiling HALion Program structure...");
    // The stem is taken anew because name may already hold the program name from the header.
    target = GigaTargetPath(run.questions(), destFolder, FileStem(source));
    if (target.empty()) return run.result;

    std::vector<int64_t> chunks = HALionSampleChunks(image, 0);
    const int32_t count = image.Contains(76, 4) ? (bigEndian ? GetBE(image, 76) : GetLE(image, 76)) : 0;
    // The stored count can shorten the list but not extend it: 12 chunks with a count of 10 leave
    // 10, while a count of 0 keeps all 12.
    if (count > 0 && static_cast<size_t>(count) < chunks.size()) chunks.resize(static_cast<size_t>(count));

    SoftConversion c(run.questions());
    std::vector<std::string> paths;  // distinct, in chunk order: the index is the wave's
    // Runs parallel to paths. A sample that failed is entered too, with index -1, so a path used
    // by many chunks is tried and reported once.
    std::vector<SoftWave> waves;
    const SampleNameTable noSamples(0, 4);
    std::vector<CKontaktStruct> zones;
    for (size_t l = 0; l < chunks.size(); ++l) {
      const std::string path = GetHALionSamplePath(image, chunks[l]);
      // Added before the skip for an empty path, so that the position in this list stays equal to
      // the chunk number stored in plane 1.
      zones.push_back(GetKZFromHALion(image, noSamples, chunks[l], kHalionQuickRead));
      if (path.empty()) continue;
      ShowProgressPercent(run.questions(), static_cast<double>(l), static_cast<double>(chunks.size()));
      auto it = std::find(paths.begin(), paths.end(), path);
      if (it == paths.end()) {
        UpdateStatus(run.questions(),
                     "Translating \"" + FileName(source) + "\" to Giga format...\r\nConverting " + path);
        std::error_code ec;
        SoftWave w;
        if (fs::is_regular_file(path, ec)) w = c.AddWave(path, "\"" + path + "\"");
        else c.Alert("The sample \"" + path + "\" was not found; its zones are left out.");
        paths.push_back(path);
        waves.push_back(w);
        // push_back may move the list's storage, so the iterator is taken again before it is used
        // below.
        it = paths.end() - 1;
        if (CheckCancelPressed(run.questions())) return StopAtCancel(run);
      }
      const SoftWave& w = waves[static_cast<size_t>(it - paths.begin())];
      // The chunk keeps its record in zones but gets no cell, so the fill callback is not asked
      // about it.
      if (w.index < 0) continue;
      const CWAVFileInfo& i = zones.back().wInfo;
      c.Place(i.LoKey, i.HiKey, i.LoVel, i.HiVel, w, static_cast<int32_t>(l), 0);
    }

    // The octave of a version-0 chunk, stored with 5 as no shift, in the file's byte order.
    auto octave = [&](size_t l) {
      // Chunks of a later version get no octave shift here.
      if (GetHALionVersion(image, chunks[l]) > 0) return 0;
      const int64_t at = SkipHALionSampleStrings(image, chunks[l]) + 700;
      if (!image.Contains(at, 4)) return 0;
      const int32_t v = bigEndian ? GetBE(image, at) : GetLE(image, at);
      // A stored 7 means two octaves up and a stored 3 two down; values outside 0 to 10 count as
      // no shift.
      return v >= 0 && v <= 10 ? v - 5 : 0;
    };
    const bool written = c.Write(target, name, run, [&](int32_t) {
      GigaRegionFamily family;
      family.fill = [&](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity, ByteBuffer&,
                        ByteBuffer& sub) {
        const auto l = static_cast<size_t>(m.at(1, velocity, key, layer));
        const CKontaktStruct& z = zones.at(l);
        // A fine tune beyond half a semitone is taken from the neighbouring unity note.
        int32_t fine = z.wInfo.FineTune, shift = 0;
        // A tune of 70 becomes -30 with a shift of one semitone up, and -60 becomes 40 with a
        // shift of one down, so the sum stays the same.
        if (fine > 50) {
          fine -= 100;
          shift = 1;
        } else if (fine < -49) {
          fine += 100;
          shift = -1;
        }
        // Everything is gathered in semitones and then subtracted from the root. With root 60, a
        // fine tune of 70 and no other tuning the unity note is 59 and the fine tune -30, together
        // 70 cents up.
        const int32_t transpose = z.wInfo.CoarseTune + 12 * octave(l) + shift;
        // The wave is looped when the chunk has exactly one loop; with any other count it plays
        // straight through. Without key tracking the pitch is fixed.
        SetSoftSubRegion(sub, z.wInfo.RootKey - transpose, fine, z.KeyTrack == 0, z.wInfo.numLoops == 1,
                         z.wInfo.LS, z.wInfo.LE);
      };
      return family;
    });
    if (!written) return run.result;
  } catch (const Error& e) {
    return FailGigaConversion(run, kRoutine, e, name, source, target, destFolder);
  }
  if (showFinished && !run.written.empty()) ShowGigaFinished(run, name, run.written.back());
  return run.result;
}

// ---- Kontakt ----------------------------------------------------------------------------------------------

namespace {

// Points the sample reference of the zone element zoneXML (found in text from from) at path, as a plain
// "file" entry. The new position of the zone element's end, or npos when it was not found.
size_t RelinkKontaktZone(std::string& text, const std::string& zoneXML, size_t from, const std::string& path) {
  // Searching from the end of the last changed zone keeps a later zone with identical text from
  // matching the earlier one again.
  const size_t zone = text.find(zoneXML, from);
  if (zone == std::string::npos) return std::string::npos;
  const size_t end = zone + zoneXML.size();
  for (const char* key : {"name=\"file\"", "name=\"file_ex\""}) {
    const size_t name = text.find(key, zone);
    // The search runs on through the rest of the text, so a hit past the zone's end belongs to
    // another zone and is passed over.
    if (name == std::string::npos || name >= end) continue;
    const size_t open = text.rfind("<V", name);
    const size_t close = text.find('>', name);
    // The whole entry has to lie inside the zone; otherwise the replacement would cut into a
    // neighbouring element.
    if (open == std::string::npos || open < zone || close == std::string::npos || close >= end) continue;
    // The path is escaped because characters such as & or a quote would break the attribute.
    const std::string line = "<V name=\"file\" value=\"" + EscapeXMLText(path) + "\" />";
    text.replace(open, close + 1 - open, line);
    // The zone's end moves by the difference in length: an entry of 40 characters replaced by one
    // of 55 puts it 15 further on.
    return end + line.size() - (close + 1 - open);
  }
  // The text is unchanged in this case, and the caller does not count the zone as relinked.
  return std::string::npos;
}

}  // namespace

int32_t KontaktToGigasampler(const std::string& source, const std::string& destFolder, GigaConversionRun& run,
                             bool showFinished) {
  const RunConverterOptions runOptions;
  // The log line keeps the words the EXS24 conversion uses.
  static const char* const kRoutine = "EXSToGigasampler";
  const GigaStatusCloser close{run.questions()};
  const std::string name = FileStem(source);
  std::string target;
  ShowStatus(run.questions(), 1, "Loading " + source + "...");
  try {
    std::string text = LoadKontaktXML(source);
    if (text.empty()) throw Error(err::kBadFormat, source + " holds no Kontakt instrument", kRoutine);
    std::vector<std::string> groups, zones;
    SplitKontaktInstrument(text, groups, zones);
    if (zones.empty()) {
      // Instruments of the later element names.
      size_t at = 0, length = 0;
      GetXMLElementList(text, "Groups", "K2_Group", groups, at, length);
      GetXMLElementList(text, "Zones", "K2_Zone", zones, at, length);
    }
    UpdateStatus(run.questions(), "Translating " + source +
                 " to Giga format...\r\nCompiling EXS Instrument structure...");
    target = GigaTargetPath(run.questions(), destFolder, name);
    if (target.empty()) return run.result;

    SoftConversion c(run.questions());
    GigaSampleFinder find = OpenGigaSampleSearch(run);
    const SampleNameTable noSamples(0, 4);
    CKontaktStruct program;
    std::vector<CKontaktStruct> groupRecords(groups.size());
    // Indexed by zone number. A skipped zone keeps an empty record, which is not looked up because
    // the zone has no cell on the map.
    std::vector<CKontaktStruct> records(zones.size());
    // The references are changed in a copy, because text is still needed unchanged to convert the
    // zones that follow.
    std::string edited = text;
    bool relinked = false;
    size_t editFrom = 0;
    for (size_t n = 0; n < zones.size(); ++n) {
      ShowProgressPercent(run.questions(), static_cast<double>(n), static_cast<double>(zones.size()));
      const std::string reference = KontaktZoneSampleReference(zones[n]);
      const std::string stored = ResolveKontaktSamplePath(source, reference);
      if (reference.empty()) continue;
      // A negative group index becomes a huge number in the cast and so fails the same range test
      // as one that is too large.
      const auto g = static_cast<size_t>(KontaktZoneGroupIndex(zones[n]));
      if (g >= groups.size()) {
        c.Alert("Zone " + std::to_string(n + 1) + " of \"" + FileName(source) + "\" names group " +
                std::to_string(g) + ", which the instrument does not have; it is left out.");
        continue;
      }
      // When the reference cannot be resolved to a path, its decoded text is searched for instead;
      // the question below compares against the same value.
      const std::string found = find(stored.empty() ? DecodeKontaktPath(reference) : stored, source);
      if (found.empty()) {
        c.Alert("The sample \"" + StoredFileName(DecodeKontaktPath(reference)) + "\" of \"" + FileName(source) +
                "\" was not found; its zone is left out.");
        continue;
      }
      if (c.AskRelink(1, stored.empty() ? DecodeKontaktPath(reference) : stored, found, source)) {
        // If the entry cannot be replaced, the zone is still converted with the file that was
        // found; just the reference in the source stays as it was.
        const size_t next = RelinkKontaktZone(edited, zones[n], editFrom, found);
        if (next != std::string::npos) {
          editFrom = next;
          relinked = true;
        }
      }
      UpdateStatus(run.questions(),
                   "Translating \"" + FileName(source) + "\" to Giga format...\r\nConverting " + found);
      // Each zone gets a wave of its own, also where zones share a sample.
      const SoftWave w = c.AddWave(found, "\"" + StoredFileName(found) + "\"");
      if (CheckCancelPressed(run.questions())) return StopAtCancel(run);
      if (w.index < 0) continue;
      // The zone is translated after its wave is known to be usable. The program record and the
      // record of its group are passed along from zone to zone.
      records[n] = GetKZFromKontakt(source, text, groups[g], zones[n], noSamples, program, groupRecords[g]);
      const CWAVFileInfo& i = records[n].wInfo;
      c.Place(i.LoKey, i.HiKey, i.LoVel, i.HiVel, w, static_cast<int32_t>(n), 0);
    }

    const bool written = c.Write(target, name, run, [&](int32_t) {
      GigaRegionFamily family;
      // Only the unity note and the fine tune come from the zone; the rest keeps the template's values.
      family.fill = [&](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity, ByteBuffer&,
                        ByteBuffer& sub) {
        // Plane 1 holds the zone's position in the instrument, which is also its position in
        // records.
        const CWAVFileInfo& i = records.at(static_cast<size_t>(m.at(1, velocity, key, layer))).wInfo;
        PutLE(sub, 24, std::clamp(i.RootKey, 0, 127), 2);
        PutLE(sub, 26, std::clamp(i.FineTune, -32768, 32767), 2);
      };
      return family;
    });
    if (!written) return run.result;
    if (relinked) {
      UpdateStatus(run.questions(), "Rewriting " + source + "...");
      // A failure to save the references is logged and does not fail the run, since the .gig file
      // is already complete by then.
      if (const int32_t rc = SaveKontaktXML(source, edited); rc != 0)
        WriteLog("The new sample references could not be written into " + source + " (" + std::to_string(rc) + ")");
    }
  } catch (const Error& e) {
    return FailGigaConversion(run, kRoutine, e, name, source, target, destFolder);
  }
  if (showFinished && !run.written.empty()) ShowGigaFinished(run, name, run.written.back());
  return run.result;
}

}  // namespace velunor::togiga
