#include <algorithm>
#include <filesystem>
#include <set>

#include "foundation/filetypes.h"
#include "foundation/files.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "model/zone_frame.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/zone_sfz.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
struct StatusScope {
  StatusScope() { ShowStatus(1); }
  ~StatusScope() { ShowStatus(-1); }
};

// Prepares each sample the regions name, once, for the target. A sample that cannot be used (missing, not
// a sample file, no data) leaves its regions out; the log and the closing message name it. Returns the
// paths of those left out.
std::vector<std::string> PrepareSfzSamples(const std::vector<std::string>& blocks, const std::string& folder,
                                           const std::string& name, SamplePrep& prep, UsedNames& usedSamples) {
  std::vector<std::string> unusable;
  for (const std::string& block : blocks) {
    const std::string value = SfzSampleValue(block);
    if (value.empty()) continue;
    const std::string path = ResolveSfzSamplePath(folder, value);
    if (!usedSamples.AddIfAbsent(path)) continue;
    try {
      PrepareSampleForTarget(prep, StripExtension(fs::path(path).filename().string()), path);
    } catch (const Error& e) {
      WriteLog("The sample " + path + " of \"" + name + "\" cannot be used (" + e.description() +
               "); its regions are left out");
      unusable.push_back(path);
      NoteRunItem(RunNote::kSampleLeftOut, fs::path(path).filename().string());
    }
  }
  return unusable;
}

// Hands the output object a zone for each region with a usable sample, with the opcodes of the headers in
// force before it. Returns the number of zones handed.
size_t HandSfzZones(const std::string& text, const std::string& folder, const std::vector<std::string>& blocks,
                    const std::vector<std::string>& unusable, WaveMap& waveMap, int32_t targetType,
                    OutputObject& out) {
  size_t handed = 0;
  ForEachSfzRegion(text, blocks, [&](const std::string& block, const std::string& inherited) {
    if (const std::string value = SfzSampleValue(block); !value.empty()) {
      const std::string path = ResolveSfzSamplePath(folder, value);
      if (std::find(unusable.begin(), unusable.end(), path) != unusable.end()) return;
    }
    CKontaktStruct zone = GetKZFromSFZ(text, folder, block, waveMap, inherited);
    if (!ZoneHasSample(zone)) return;
    UseConvertedSample(zone, waveMap, targetType);
    out.AddSample(zone);
    ++handed;
    if (CheckCancelPressed()) throw Cancelled();
  });
  return handed;
}
}  // namespace

int32_t SFZToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                 int32_t& fileLocation, int32_t targetType, SampleCatalogue* /*catalogue*/, std::unique_ptr<OutputObject>& out,
                 bool& showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  constexpr int32_t kSourceType = ft::kSfz;
  const DriverOptions opt = ReadDriverOptions(targetType);
  std::vector<std::string> objects;
  std::vector<size_t> indexes;
  SelectSourceObjects(selection, sourcePath, objects, indexes, kSourceType, targetType, opt.kontaktMultis,
                      opt.motifMultis, false);
  StatusScope status;
  std::string name;
  std::string objectPath;
  int32_t result = kDriverDone;
  bool anyAccepted = false;  // an object the output object took (it refuses one that does not fit)
  std::string leftOut;       // file names of the samples that could not be used
  // The folders of the object at hand, and what was there before them (a failed object's folders go).
  std::string madeOut, madeSamples;
  FolderSnapshot foldersBefore;
  std::vector<std::string> written;  // sample files this object's sample step wrote
  try {
    for (const std::string& object : objects) {
      objectPath = object;
      std::string base = destPath;
      if (LowerAscii(object).starts_with(LowerAscii(WithSlash(destPath))))
        base = fs::path(object).parent_path().string();
      name = StripExtension(fs::path(object).filename().string());
      ByteBuffer sourceBuffer;
      foldersBefore = FolderSnapshot{};
      foldersBefore.Take(base);
      const std::string destFolder =
          GetEXSDir(object, sourceBuffer, name, kSourceType, targetType, opt.uniqueMode, base);
      foldersBefore.Take(destFolder);
      madeOut = destFolder;
      madeSamples.clear();
      written.clear();
      std::string ext, statusText;
      GetTargetExtensionAndStatus(targetType, ext, statusText);
      if (!out) {
        out = CreateOutputObject(targetType, kSourceType, fileLocation, name, destFolder, sourceBuffer);
        if (!out) {
          // The output object has told the user why (no free slot); nothing more to say.
          result = kDriverStop;
          break;
        }
      }
      const std::string sampleFolder = GetTargetSampleFolder(WithSlash(destFolder), targetType, name, destPath);
      madeSamples = sampleFolder;
      SetStatusText("Converting \"" + name + "\" ..");

      // The source text is read from the object's own path, wherever the drop went.
      const std::string text = ReadTextFile(object);
      const std::string folder = fs::path(object).parent_path().string();
      const std::vector<std::string> blocks = SfzRegionBlocks(text);

      WaveMap waveMap(0, 4);
      int32_t counter = -1;
      UsedNames usedNames, usedSamples;
      SamplePrep prep{waveMap, counter, usedNames, &selection, sampleFolder, destPath, name, targetType,
                      kSourceType, opt.relocateSamples, opt.NoWAVRelocate, 0, {}};
      const std::set<std::string> before = FilesInFolder(sampleFolder);
      const std::vector<std::string> unusable = PrepareSfzSamples(blocks, folder, name, prep, usedSamples);
      const std::vector<std::string> converted = NewConvertedSampleFiles(waveMap, before);
      written.insert(written.end(), converted.begin(), converted.end());
      HandOverPreparedWaves(*out, waveMap, prep, targetType);
      const size_t handed = HandSfzZones(text, folder, blocks, unusable, waveMap, targetType, *out);
      if (!unusable.empty()) {
        leftOut += leftOut.empty() ? "" : ", ";
        for (size_t i = 0; i < unusable.size(); ++i)
          leftOut += (i ? ", " : "") + fs::path(unusable[i]).filename().string();
      }
      if (handed == 0) {
        // Nothing to write: no object, and no claim that it was converted.
        WriteLog("\"" + name + "\" has no region that could be converted");
        const std::string text = "Nothing was converted from \"" + name +
                                 "\": none of its regions has a sample that can be used" +
                                 (unusable.empty() ? std::string(".") : ". Samples left out: " + leftOut + ".");
        NoteNothingConverted(text);
        Ask(text, kOKOnly | kCritical, "Translation Error");
        RemoveUnusedSampleFiles(*out, waveMap, 3, targetType, before);
        RemoveFoldersMade({madeSamples, madeOut}, written, foldersBefore);
        continue;
      }
      if (out->ReturnObject(destFolder, opt.prefix + name + opt.suffix, true) != kReturnRefused)
        anyAccepted = true;
      // The converted samples that the object does not use (it was refused, or its keys went to level
      // copies) go again.
      RemoveUnusedSampleFiles(*out, waveMap, 3, targetType, before);
      written.clear();  // the object has had its answer: its files are named, or went above
    }
    if (result == kDriverDone) {
      if (objects.size() > 1)
        for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) selection[*it].clear();
      // A refused object has had its own message; "Finished converting" would report it as done.
      if (anyAccepted)
        ShowTranslationFinished(targetType, opt.prefix + name + opt.suffix, showFinished);
    }
    // Nothing was taken: what the run gathered was said in the messages already given.
    if (!anyAccepted && showFinished) (void)TakeRunNotes();
  } catch (const Error& e) {
    // The object at hand was not written: the sample files its step wrote go, and the folders made for it
    // when they are left empty.
    RemoveFoldersMade({madeSamples, madeOut}, written, foldersBefore);
    ReportTranslationError("SFZToEXS", TargetDisplayName(targetType), objectPath, name, e);
    result = kDriverDone;
  } catch (const Cancelled&) {
    RemoveFoldersMade({madeSamples, madeOut}, written, foldersBefore);
    out.reset();
    throw;
  } catch (...) {
    out.reset();
    throw;
  }
  out.reset();
  return result;
}

}  // namespace velunor
