// Reaktor sample maps (.map, source type 221): every entry becomes a zone. Samples embedded in the map are
// written out first (16-bit, interleaved); entries that name a sample file use that file, searched for when
// it is not where the map says. Nothing read from the map is followed to write: an embedded sample's file
// takes the legal form of the entry's file name inside the sample folder (or this run's private temporary
// folder, for targets that convert their samples into a folder of their own).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "formats/reaktor/reaktor_map.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/sampleinfo.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "translate/sample_search.h"
#include "translate/zone_reaktor.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;


// A folder of this run's own inside the private temporary folder, removed with what it holds.
class PrivateTempFolder {
 public:
  PrivateTempFolder() {
    std::string pattern = GetTempFolder() + "reaktorXXXXXX";
    if (!::mkdtemp(pattern.data())) throw Error(err::kPathNotFound, "cannot make a temporary folder", "ReaktorToEXS");
    path_ = pattern;
  }
  ~PrivateTempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  PrivateTempFolder(const PrivateTempFolder&) = delete;
  PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct StatusScope {
  explicit StatusScope(const std::string& text) { ShowStatus(1, text, true); }
  ~StatusScope() { ShowStatus(-1); }
};

// The file of an embedded sample: the entry's file name without its extension, or "<map> Entry N".
std::string EmbeddedFileName(const reaktor::ReaktorMapEntry& e, const std::string& mapName, size_t index) {
  const std::string stem = e.fileName.empty() ? mapName + " Entry " + std::to_string(index + 1) : StripExtension(e.fileName);
  const std::string legal = MakeLegalName(stem);
  return legal.empty() || legal.find_first_not_of('.') == std::string::npos ? mapName + " Entry " + std::to_string(index + 1)
                                                                            : legal;
}

}  // namespace

int32_t ReaktorToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                     int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                     bool& showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  DriverOptions opt = ReadDriverOptions(targetType);
  opt.uniqueMode = opt.ForceEXSUnique ? 128 : 3;
  std::string name = StripExtension(fs::path(sourcePath).filename().string());
  std::string ext, statusText;
  GetTargetExtensionAndStatus(targetType, ext, statusText);
  StatusScope status("Loading " + sourcePath + "...");
  // The map's byte order is in force for this translation only, whatever way it ends.
  ScopedByteOrderMode order(0);

  int32_t result = kDriverDone;
  bool anyAccepted = false;
  DriverFolders folders;
  std::vector<std::string> written;  // the sample files this run made in the sample folder
  std::set<std::string> before;
  WaveMap waveMap(0, 4);
  try {
    ByteBuffer image;
    if (LoadFile(sourcePath, image) != 0 || image.empty())
      throw Error(err::kFileNotFound, "Cannot read " + sourcePath, "ReaktorToEXS");
    const reaktor::ReaktorMapLayout map = reaktor::ReadReaktorMapLayout(image);
    ByteOrderMode = map.bigEndian ? 1 : 0;

    std::string base = destPath;
    if (LowerAscii(sourcePath).starts_with(LowerAscii(WithSlash(destPath)))) base = fs::path(sourcePath).parent_path().string();
    const ByteBuffer noSource;
    if (!PrepareDriverFolders(sourcePath, image, name, ft::kReaktorMap, ft::kReaktorMap, targetType, opt.uniqueMode,
                              fileLocation, base, out, folders, &noSource, &name)) {
      out.reset();
      return kDriverStop;
    }
    before = FilesInFolder(folders.samples);
    const bool converting = IsConvertingTarget(targetType);
    std::unique_ptr<PrivateTempFolder> temp;
    if (converting) temp = std::make_unique<PrivateTempFolder>();
    const int32_t fileType = converting ? ft::kWav : GetTargetSampleFileType(targetType);

    int32_t counter = -1;
    UsedNames usedNames;
    SamplePrep prep{waveMap, counter, usedNames, &selection, folders.samples, destPath, name, targetType,
                    ft::kReaktorMap, opt.relocateSamples, opt.NoWAVRelocate, 0, {}};
    SampleSearch search(extra, GetOptionInt("ReplaceCharCaseSensitive", 0) == 1);
    std::vector<int32_t> rowOfEntry(map.entries.size(), -1);
    std::map<std::string, int32_t> rowOfFile;
    std::set<std::string> embeddedFiles;

    // Sample pass.
    for (size_t i = 0; i < map.entries.size(); ++i) {
      const reaktor::ReaktorMapEntry& e = map.entries[i];
      SetStatusText("Translating \"" + name + "\"" + statusText + "\r\nEntry " + std::to_string(i + 1));
      if (CheckCancelPressed()) throw Cancelled();
      if (e.blockLength != 0) {
        if (e.frames == 0 || e.rate <= 0) {
          WriteLog("Entry " + std::to_string(i + 1) + " of " + sourcePath + " holds no playable sample; it is left out");
          continue;
        }
        const std::string folder = converting ? temp->path() : folders.samples;
        const std::string stem = EmbeddedFileName(e, name, i);
        std::string path = SafeChildPath(folder, stem + FileTypeExtension(fileType));
        for (int n = 2; embeddedFiles.count(path); ++n)
          path = SafeChildPath(folder, stem + " " + std::to_string(n) + FileTypeExtension(fileType));
        embeddedFiles.insert(path);
        SampleInfo record;
        record.Channels = static_cast<uint8_t>(e.channels);
        record.SampleRate = e.rate;
        const reaktor::ReaktorZoneValues v = reaktor::ReadReaktorZoneValues(image, e, map.bigEndian);
        record.RootKey = static_cast<uint8_t>(std::clamp(v.rootKey, 0, 127));
        record.SS = 0;
        record.SE = e.frames;
        if (v.loopCount > 0 && v.loopEnd > v.loopStart) {
          record.numLoops = 1;
          record.LS = std::max(v.loopStart, 0);
          record.LE = std::min(v.loopEnd, e.frames - 1);
        }
        WriteSampleFile16(path, record, reaktor::ReaktorSamplePcm16(image, e, map.bigEndian), fileType);
        if (!converting) written.push_back(path);
        rowOfEntry[i] = PrepareSampleForTarget(prep, stem, path);
        continue;
      }
      // A sample file of its own: once per file, wherever the search finds it.
      std::string reference = e.path;
      std::replace(reference.begin(), reference.end(), '\\', '/');
      if (reference.empty()) continue;
      const std::string file = opt.RequireSamples ? (fs::is_regular_file(reference) ? reference : std::string())
                                                  : search.Find(reference, sourcePath);
      if (file.empty()) {
        WriteLog("The sample " + reference + " of " + sourcePath + " was not found; its entry is left out");
        continue;
      }
      if (const auto it = rowOfFile.find(file); it != rowOfFile.end()) {
        rowOfEntry[i] = it->second;
        continue;
      }
      try {
        rowOfEntry[i] = rowOfFile[file] = PrepareSampleForTarget(prep, StripExtension(fs::path(file).filename().string()), file);
      } catch (const Error& err) {
        WriteLog("The sample " + file + " of " + sourcePath + " cannot be used (" + err.description() + ")");
      }
    }
    const std::vector<std::string> converted = NewConvertedSampleFiles(waveMap, before);
    written.insert(written.end(), converted.begin(), converted.end());
    HandOverPreparedWaves(*out, waveMap, prep, targetType);

    // Zone pass: an older entry plays from its low key to one below the next entry's.
    size_t handed = 0;
    for (size_t i = 0; i < map.entries.size(); ++i) {
      const int32_t lo = std::clamp(map.entries[i].lowKey, 0, 127);
      const int32_t hi = i + 1 < map.entries.size() ? std::clamp(map.entries[i + 1].lowKey, 0, 128) - 1 : 127;
      if (AddReaktorMapZone(*out, targetType, image, map, waveMap, i, lo, hi, rowOfEntry[i])) ++handed;
    }
    if (handed == 0) {
      WriteLog("\"" + name + "\" has no entry that could be converted");
    } else if (ReturnTranslatedObject(*out, targetType, opt.kontaktMultis, opt.motifMultis, folders.out,
                                      opt.prefix + name + opt.suffix) != kReturnRefused) {
      anyAccepted = true;
    }
    if (anyAccepted && WritesEmbeddedSamples(targetType, opt.kontaktMultis, opt.motifMultis))
      out->WriteFiles(folders.out, opt.prefix + name + opt.suffix);
    RemoveUnusedSampleFiles(*out, waveMap, 3, targetType, before);
    if (anyAccepted) ShowTranslationFinished(targetType, opt.prefix + name + opt.suffix, showFinished);
  } catch (const Cancelled&) {
    result = kDriverStop;
  } catch (const Error& e) {
    ReportTranslationError("ReaktorToEXS", TargetDisplayName(targetType), sourcePath, name, e);
    result = kDriverStop;
  }
  return EndDriverRun(result, anyAccepted, folders, written, out);
}

}  // namespace velunor
