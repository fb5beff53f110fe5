// The S5000/S6000 driver: a program file (.akp) or a multi (.akm) naming up to 32 program files, each on a
// MIDI channel. The samples are the .wav files beside each program, named by its zones; one object per MIDI
// channel holds the zones of all programs of that channel and is named after its last program.
#include <algorithm>
#include <filesystem>
#include <set>

#include "formats/akai/akp.h"
#include "foundation/chunks.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/notes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "foundation/textfields.h"
#include "model/zone_frame.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "samples/reader.h"
#include "translate/driver_frame.h"
#include "translate/driver_steps.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/zone_akai.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kMultiParts = 32;

// A name read from a program or multi that can stand as a file name in the program's own folder: no
// separator, no "." or "..", no control character.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(),
                      [](char ch) { return ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 32; });
}

// One zone of a loaded program that names a sample.
struct AkpZoneRef {
  int64_t kgrp = 0;
  int32_t zone = 0;
  int32_t loKey = 0, hiKey = 0;
  std::string sample;  // the zone's name
  std::string path;    // its .wav beside the program; empty when the name is no plain file name
};

struct LoadedProgram {
  std::string name;
  ByteBuffer bytes;
  std::vector<AkpZoneRef> zones;
};

LoadedProgram LoadAkpProgram(Asker& asker, const std::string& path) {
  LoadedProgram p;
  p.name = StripExtension(fs::path(path).filename().string());
  if (LoadFile(asker, path, p.bytes) != 0 || p.bytes.empty())
    throw Error(err::kFileNotFound, "The program file " + path + " could not be read", "S5000ToEXS");
  const akai::AkpLayout layout = akai::ReadAkpLayout(p.bytes);
  const std::string folder = fs::path(path).parent_path().string();
  for (const akai::AkpKeygroupLayout& k : layout.keygroups)
    for (int32_t z = 0; z < 4; ++z) {
      AkpZoneRef r;
      r.kgrp = k.kgrp, r.zone = z;
      r.loKey = p.bytes[k.kloc + 4], r.hiKey = p.bytes[k.kloc + 5];
      r.sample = akai::GetAkpZoneName(p.bytes, k.zone[static_cast<size_t>(z)]);
      if (r.sample.empty()) continue;
      if (PlainFileName(r.sample)) r.path = (fs::path(folder) / (r.sample + ".wav")).string();
      else WriteLog("S5000ToEXS: the zone sample name \"" + r.sample + "\" of " + p.name + " is no plain file name");
      p.zones.push_back(r);
    }
  return p;
}

}  // namespace

std::vector<std::vector<std::string>> ReadAkaiMultiParts(const ByteBuffer& multi, const std::string& folder) {
  std::vector<std::vector<std::string>> channels(16);
  const int64_t first = FindChunk(multi, "part", 12);
  if (first <= 0) throw Error(err::kBadFormat, "The multi file has no \"part\" chunk", "S5000ToEXS");
  const int64_t step = int64_t{GetDWordLE(multi, first + 4)} + 8;
  for (int32_t i = 0; i < kMultiParts; ++i) {
    const int64_t at = first + step * i;
    if (!multi.Contains(at, 43)) break;
    const int32_t length = multi[at + 9];
    if (length == 0 || multi[at + 10] == 0) continue;
    if (!multi.Contains(at + 10, length)) break;
    std::string name = BytesToText(multi, at + 10, length);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    const int32_t channel = multi[at + 42];
    if (!PlainFileName(name) || channel > 15) {
      WriteLog("S5000ToEXS: part " + std::to_string(i + 1) + " of the multi names no usable program (\"" + name +
               "\", channel " + std::to_string(channel + 1) + ")");
      continue;
    }
    channels[static_cast<size_t>(channel)].push_back((fs::path(folder) / (name + ".akp")).string());
  }
  return channels;
}

void AddAkaiZoneWithSide(OutputObject& out, int32_t targetType, const ByteBuffer& image, int64_t program,
                         int64_t keygroup, int32_t zone, int32_t kind, int64_t sampleHeader, int32_t sampleNum,
                         const WaveMap& waveMap, int32_t channel) {
  CKontaktStruct kz = GetKZFromAKP(image, program, keygroup, zone, kind, sampleHeader, sampleNum, waveMap);
  if (!ZoneHasSample(kz)) return;
  if (kind == kAkaiKindAkp) kz.Side = channel + 1;
  UseConvertedSample(kz, waveMap, targetType);
  out.AddSample(kz);
}

namespace {

// The programs of one channel that exist, loaded.
std::vector<LoadedProgram> LoadChannelPrograms(Asker& asker, const std::vector<std::string>& programs) {
  std::vector<LoadedProgram> loaded;
  for (const std::string& path : programs) {
    if (!fs::exists(path)) {
      WriteLog("S5000ToEXS: the program file " + path + " is missing");
      continue;
    }
    loaded.push_back(LoadAkpProgram(asker, path));
  }
  return loaded;
}

// The zones of a channel's programs handed over, each over the entry prepared for its sample (a sample
// left unusable or not found leaves its zone out).
void HandOverAkpZones(Asker& asker, OutputObject& out, int32_t targetType, const std::string& sourcePath,
                      const std::vector<LoadedProgram>& loaded, const std::set<std::string>& unusable,
                      const WaveMap& waveMap) {
  for (const LoadedProgram& p : loaded) {
    SetStatusText(asker, "Translating " + sourcePath + "...\r\nWriting header for \"" + p.name + "\"");
    const int64_t prg = akai::FindAkpProgram(p.bytes);
    for (const AkpZoneRef& z : p.zones) {
      if (z.path.empty() || unusable.count(z.path)) continue;
      if (!fs::exists(z.path)) {
        WriteLog("Could not find \"" + z.sample + "\" in WaveMap");
        continue;
      }
      int32_t entry = -1;
      for (size_t r : waveMap.FilledRows())
        if (const SampleEntry& e = waveMap.Entry(r); e.path == z.path || e.extra == z.path) {
          entry = static_cast<int32_t>(r);
          break;
        }
      if (entry < 0) {
        WriteLog("Could not find \"" + z.sample + "\" in WaveMap");
        continue;
      }
      SetStatusText(asker, "Translating " + sourcePath + "...\r\nWriting Zone; " + NoteName(z.loKey) + "-" +
                               NoteName(z.hiKey));
      if (targetType == ft::kTritonInstrument || targetType == ft::kSoundFont) {
        // These targets take a stereo sample as one zone per side (the Triton's first zone plays both).
        SampleInfo info;
        const bool stereo = GetWAVInfo(z.path, info) && info.Channels == 2;
        const int32_t firstSide = targetType == ft::kTritonInstrument ? -1 : 0;
        AddAkaiZoneWithSide(out, targetType, p.bytes, prg, z.kgrp, z.zone, kAkaiKindAkp, 0, entry, waveMap,
                            firstSide);
        if (stereo)
          AddAkaiZoneWithSide(out, targetType, p.bytes, prg, z.kgrp, z.zone, kAkaiKindAkp, 0, entry, waveMap,
                              firstSide + 1);
      } else {
        // The zone plays the converted copy where the target has one (the Fantom's smplNNNN.wav files).
        CKontaktStruct kz = GetKZFromAKP(p.bytes, prg, z.kgrp, z.zone, kAkaiKindAkp, 0, entry, waveMap);
        if (ZoneHasSample(kz)) {
          UseConvertedSample(kz, waveMap, targetType);
          out.AddSample(kz);
        }
      }
    }
  }
}

// The object of one channel: its programs' samples prepared for the target (a sample that two of them share
// keeps the zones of both), their zones handed over and the object returned. Cancelled when the user
// pressed Cancel during the sample step.
Outcome TranslateAkpChannel(DriverRun& run, const std::string& sourcePath, std::vector<std::string>& selection,
                            const std::vector<LoadedProgram>& loaded, const std::string& objectName,
                            Asker& asker) {
  OutputObject& out = *run.out;
  const int32_t targetType = run.target;
  WaveMap waveMap(0, 4);
  int32_t counter = -1;
  UsedNames usedNames, usedSamples;
  SamplePrep prep{waveMap, counter, usedNames, run.asker, &selection, run.folders.samples, run.dest, objectName,
                  targetType, ft::kWav, run.options.relocateSamples, run.options.NoWAVRelocate, 0, {}};
  const std::set<std::string> before = FilesInFolder(run.folders.samples);
  std::set<std::string> unusable;
  for (const LoadedProgram& p : loaded)
    for (const AkpZoneRef& z : p.zones) {
      if (z.path.empty() || !fs::exists(z.path) || !usedSamples.AddIfAbsent(z.path)) continue;
      SetStatusText(asker, "Translating S-5000 Instrument \"" + objectName + "\"\r\nConverting Sample \"" + z.sample +
                    "\"...");
      try {
        PrepareSampleForTarget(prep, z.sample, z.path);
      } catch (const Error& e) {
        WriteLog("S5000ToEXS: the sample " + z.path + " cannot be used (" + e.description() +
                 "); its zones are left out");
        unusable.insert(z.path);
      }
      if (CheckCancelPressed(asker)) return Outcome::Cancelled;
    }
  const std::vector<std::string> made = NewConvertedSampleFiles(waveMap, before);
  run.written.insert(run.written.end(), made.begin(), made.end());
  if (counter < 0) {
    WriteLog("S5000ToEXS: no sample of channel object \"" + objectName + "\" could be found; nothing is written");
    return Outcome::Nothing;
  }
  HandOverPreparedWaves(out, prep.waveMap, prep, prep.targetType);

  HandOverAkpZones(asker, out, targetType, sourcePath, loaded, unusable, waveMap);
  HandOverObject(run, loaded.back().name);
  RemoveUnusedSampleFiles(out, waveMap, 3, targetType, before);
  return Outcome::Done;
}

// The S5000/S6000 driver's steps in the driver frame: a program (one object) or a multi (one object per
// MIDI channel, of the programs its parts play there).
class AkpDriver final : public DriverSteps {
 public:
  AkpDriver(const std::string& sourcePath, std::vector<std::string>& selection)
      : sourcePath_(sourcePath), selection_(selection),
        first_(selection.empty() ? sourcePath : selection.front()), ext_(GetExtension(first_)) {}

  std::string Name() const override { return "S5000ToEXS"; }
  FrameShape Shape() const override { return {true, DriverClose::kNoteThenReset}; }

  // Only programs and multis (their extension says which).
  bool Accepts(const DriverRun& run) const override {
    if (ext_ == ".akp" || ext_ == ".akm") return true;
    run.asker.Message("\"" + fs::path(first_).filename().string() + "\" is no S5000/S6000 program or multi.",
                      kOKOnly | kCritical, "Translation Error");
    return false;
  }

  DriverEnd Open(DriverRun& run) override {
    static const ByteBuffer kUnread;
    run.name = StripExtension(fs::path(sourcePath_).filename().string());
    run.source = sourcePath_;
    run.image = &kUnread;
    run.folderType = run.createType = ft::kAkaiS5000Program;
    run.uniqueMode = run.options.uniqueMode;
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun& run) const override { return "Translating " + run.name + run.statusText; }

  DriverEnd HandOver(DriverRun& run) override {
    const std::string folder = fs::path(sourcePath_).parent_path().string();
    std::vector<std::vector<std::string>> channels(16);
    if (ext_ == ".akm") {
      ByteBuffer multi;
      if (LoadFile(run.asker, sourcePath_, multi) != 0 || multi.size() < 12)
        throw Error(err::kFileNotFound, "The multi file " + sourcePath_ + " could not be read", "S5000ToEXS");
      channels = ReadAkaiMultiParts(multi, folder);
    } else {
      channels[0].push_back(sourcePath_);
    }

    const int32_t targetType = run.target;
    const bool shortNames = targetType == ft::kTritonInstrument || targetType == ft::kXv5080 ||
                            IsFantomFile(targetType) || targetType == ft::kRolandImage || targetType == ft::kAsrxSound;
    UsedNames usedObjectNames;
    Asker& asker = run.asker;
    for (const std::vector<std::string>& programs : channels) {
      if (programs.empty()) continue;
      // The samples of one channel's programs are prepared once for its object: a sample that two of them
      // share keeps the zones of both.
      const std::vector<LoadedProgram> loaded = LoadChannelPrograms(asker, programs);
      if (loaded.empty()) continue;
      std::string objectName = loaded.back().name;
      if (shortNames) {
        objectName = MakeDosFileName(objectName);
        FitNameToTarget(objectName, targetType);
        ShortenUniqueName(objectName, usedObjectNames, 8);
        usedObjectNames.Add(objectName);
      }
      if (ClaimsTarget(run)) {
        const int32_t answer = ClaimObjectTarget(run, run.Decorated(objectName));
        if (answer == tfc::kCancel) return DriverEnd::Failed();
        if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
      }
      if (TranslateAkpChannel(run, sourcePath_, selection_, loaded, objectName, asker) == Outcome::Cancelled)
        return DriverEnd::Stopped();
    }
    return DriverEnd::Done();
  }

  void Finish(DriverRun& run) override {
    SyncFolderFileSystem(run.folders.samples);
    if (WritesEmbeddedSamples(run.target, run.options.kontaktMultis, run.options.motifMultis) ||
        (run.target == ft::kXv5080 && run.anyAccepted))
      run.out->WriteFiles(run.folders.out, run.Decorated(run.name));
    if (run.anyAccepted) ShowTranslationFinished(run.asker, run.target, run.Decorated(run.name), run.showFinished);
  }

  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    ReportTranslationError(run.asker, Name(), TargetDisplayName(run.target), sourcePath_, run.name, e);
    return DriverEnd::Failed();
  }

 private:
  const std::string& sourcePath_;
  std::vector<std::string>& selection_;
  const std::string first_;  // the file whose extension says what the source is
  const std::string ext_;
};

}  // namespace

int32_t S5000ToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                   std::vector<std::string>& selection, int32_t fileLocation, int32_t targetType,
                   std::unique_ptr<OutputObject>& out, bool showFinished) {
  // A target that nothing writes (an .akm into 225 among them) is refused before anything is made.
  AkpDriver driver(sourcePath, selection);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  const DriverEnd end = RunDriverFrame(driver, run);
  // The Cancel button during a channel's sample step: 3, as the callers have always been told.
  if (end.outcome == Outcome::Cancelled && !end.goesOn) return 3;
  return DriverEndNumber(end);
}

}  // namespace velunor
