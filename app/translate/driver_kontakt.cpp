// Kontakt instruments (.nki): the compressed file becomes its XML text; every "NiSS_Zone" of "Zones" is a
// zone of the "NiSS_Group" of "Groups" that its groupIdx names. The samples the zones name are searched for
// and prepared first, then each instrument's zones are handed over grouped by their dimensions.
#include <filesystem>
#include <set>

#include "formats/soft/kontakt_text.h"
#include "formats/soft/kontakt_xml.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "translate/driver_frame.h"
#include "translate/driver_handover.h"
#include "translate/driver_kits.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "translate/sample_search.h"
#include "zones/zone_kontakt.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
constexpr int32_t kStopped = 3;

// The text between the first pair of double quotes after the first "name" of the instrument text.
std::string InstrumentName(const std::string& text) {
  const size_t at = text.find("name");
  if (at == std::string::npos) return {};
  const size_t q1 = text.find('"', at);
  const size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
  if (q2 == std::string::npos) return {};
  return UnescapeXMLText(text.substr(q1 + 1, q2 - q1 - 1));
}

void Progress(size_t done, size_t count) { SetStatusPercent(count ? static_cast<int>(done * 100 / count) : 0); }
}  // namespace

int32_t KontaktToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                     int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                     bool& showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  DriverOptions opt = ReadDriverOptions(targetType);
  opt.uniqueMode = opt.ForceEXSUnique ? 128 : 3;
  SampleSearch search(extra, GetOptionInt("ReplaceCharCaseSensitive", 0) == 1);
  const ObjectListRun run(selection, sourcePath, ft::kKontaktInstrument, targetType, opt, true);
  const std::vector<std::string>& objects = run.objects;
  const std::vector<size_t>& indexes = run.indexes;
  const std::string& statusText = run.statusText;

  int32_t result = kDriverDone;
  bool anyAccepted = false, lastHanded = false;
  DriverFolders folders;
  std::string name, objectPath, outFolder, folderName;
  WaveMap waveMap(0, 4);
  int32_t counter = -1;
  UsedNames usedNames;
  std::map<std::string, std::string> found;  // resolved reference -> the file the search gave
  std::set<std::string> prepared, before;
  std::unique_ptr<SamplePrep> prep;
  size_t handedRows = 0;
  const size_t sourceColumn = IsConvertingTarget(targetType) ? 0 : 3;
  try {
    for (size_t i = 0; i < objects.size(); ++i) {
      objectPath = objects[i];
      name = StripExtension(fs::path(objectPath).filename().string());
      std::string base = destPath;
      if (LowerAscii(objectPath).starts_with(LowerAscii(WithSlash(destPath))))
        base = fs::path(objectPath).parent_path().string();
      folderName = fs::path(objectPath).parent_path().filename().string();
      ByteBuffer none;
      if (!prep) {
        if (!PrepareDriverFolders(objectPath, none, name, ft::kKontaktInstrument, ft::kKontaktInstrument, targetType,
                                  opt.uniqueMode, fileLocation, base, out, folders, nullptr, &name)) {
          result = kDriverStop;
          break;
        }
        outFolder = folders.out;
        before = FilesInFolder(folders.samples);
        prep = std::make_unique<SamplePrep>(SamplePrep{waveMap, counter, usedNames, &selection, folders.samples, destPath,
                                                       name, targetType, ft::kKontaktInstrument, opt.relocateSamples,
                                                       opt.NoWAVRelocate, 0, {}});
      } else {
        outFolder = LaterObjectFolder(folders, objectPath, none, name, ft::kKontaktInstrument, targetType,
                                      opt.uniqueMode, base, opt.kontaktMultis, opt.motifMultis);
        prep->objectName = name;
      }
      const std::string status = "Translating Kontakt Instrument \"" + name + "\"" + statusText + "...";
      SetStatusText(status);
      try {
        const std::string text = LoadKontaktXML(objectPath);
        std::vector<std::string> groups, zones;
        SplitKontaktInstrument(text, groups, zones);

        // Samples: each file once; with relocation a sample that is not where the zone says is searched for.
        for (size_t z = 0; z < zones.size(); ++z) {
          Progress(z, zones.size());
          const std::string path = ResolveKontaktSamplePath(objectPath, KontaktZoneSampleReference(zones[z]));
          if (path.empty()) continue;
          if (!found.count(path)) found[path] = opt.relocateSamples ? search.Find(path, objectPath) : path;
          const std::string& file = found[path];
          if (file.empty() || !prepared.insert(file).second) continue;
          try {
            PrepareSampleForTarget(*prep, StripExtension(fs::path(file).filename().string()), file);
          } catch (const Error& e) {
            WriteLog("The sample " + file + " of \"" + name + "\" cannot be used (" + e.description() + ")");
          }
          if (CheckCancelPressed()) throw Cancelled();
        }
        HandOverPreparedWaves(*out, waveMap, *prep, targetType, handedRows);
        handedRows = static_cast<size_t>(counter + 1);

        const std::string instrument = MakeLegalName(InstrumentName(text));
        if (!instrument.empty()) name = instrument;
        CKontaktStruct program;
        std::vector<CKontaktStruct> groupRecords(groups.size());
        std::vector<CKontaktStruct> records;
        for (size_t z = 0; z < zones.size(); ++z) {
          SetStatusText(status + "\r\nConverting Zone #" + std::to_string(z + 1) + " of " + std::to_string(zones.size()) +
                        "...");
          Progress(z, zones.size());
          const auto g = static_cast<size_t>(KontaktZoneGroupIndex(zones[z]));
          if (g >= groups.size()) {
            WriteLog("Zone " + std::to_string(z + 1) + " of " + objectPath + " names group " + std::to_string(g) +
                     ", which the instrument does not have; it is left out");
            continue;
          }
          CKontaktStruct zone =
              GetKZFromKontakt(objectPath, text, groups[g], zones[z], waveMap, program, groupRecords[g], sourceColumn);
          if (!ZoneHasSample(zone)) {
            WriteLog("Zone " + std::to_string(z + 1) + " of " + objectPath + " is left out: its sample " +
                     zone.SampleFileName + " was not found");
            continue;
          }
          UseConvertedSample(zone, waveMap, targetType);
          records.push_back(std::move(zone));
          if (CheckCancelPressed()) throw Cancelled();
        }
        if (records.empty()) {
          ReportNothingConverted(name);
          continue;
        }
        const auto index = static_cast<int32_t>(i), last = static_cast<int32_t>(objects.size() - 1);
        if (HandOverZones(*out, outFolder, folderName, name, records, targetType, index, last, opt.prefix, opt.suffix,
                          opt.kontaktMultis, opt.motifMultis, status))
          anyAccepted = true;
        lastHanded = index == last;
      } catch (const Error& e) {
        // This instrument cannot be read; the others of the drop go on.
        ReportTranslationError("KontaktToEXS", TargetDisplayName(targetType), objectPath, name, e);
      }
    }
    if (result == kDriverDone && out)
      FinishSharedObjectRun(*out, {targetType, opt.kontaktMultis, opt.motifMultis, anyAccepted, lastHanded, outFolder,
                                   opt.prefix + folderName + opt.suffix, opt.prefix + name + opt.suffix},
                            waveMap, before, selection, indexes, objects.size(), showFinished);
  } catch (const Cancelled&) {
    result = kStopped;
  } catch (const Error& e) {
    ReportTranslationError("KontaktToEXS", TargetDisplayName(targetType), objectPath, name, e);
  }
  const std::vector<std::string> written = NewConvertedSampleFiles(waveMap, before);
  if (!anyAccepted && result == kDriverDone) RemoveFoldersMade({folders.madeSamples, folders.madeOut}, written, folders.before);
  return EndDriverRun(result, anyAccepted, folders, written, out);
}

}  // namespace velunor
