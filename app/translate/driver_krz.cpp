// The Kurzweil translation driver: the programs of a .krz/.k25/.k26 file (or one program of it), each
// assembled into a zone grid and handed to the output object rectangle by rectangle.
#include <algorithm>
#include <filesystem>
#include <set>

#include "formats/kurzweil/krz_assembly.h"
#include "formats/kurzweil/krz_extract.h"
#include "formats/kurzweil/krz_file.h"
#include "formats/kurzweil/krz_read.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/zone_frame.h"
#include "model/zonerects.h"
#include "samples/extract.h"
#include "samples/extract_util.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_run.h"
#include "translate/driver_samples.h"
#include "translate/drivers.h"
#include "zones/zone_krz.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;
using namespace kurzweil;
constexpr int32_t kWholeFile = ft::kKurzweilKrz, kOneProgram = ft::kKurzweilProgram;

// The program objects of the file in order. An object whose length would not move the walk on, or that
// lies past the file, makes the file corrupt.
std::vector<int64_t> ProgramObjects(const ByteBuffer& krz) {
  std::vector<int64_t> found;
  const int64_t end = ObjectEnd(krz);
  for (int64_t at = kFirstObject; at + 5 < end;) {
    if (!krz.Contains(at, 28) || ObjectLength(krz, at) <= 0)
      throw Error(err::kBadFormat, "the Kurzweil file is corrupt: its object at " + std::to_string(at) +
                                       " has no valid length", "KurzweilToEXS");
    if (ObjectType(krz, at) == kProgram) found.push_back(at);
    at += ObjectLength(krz, at);
  }
  return found;
}

bool ShortNames(int32_t t) { return t == ft::kXv5080 || t == ft::kFantom || t == ft::kRolandImage; }

// The zones of one assembled program: each rectangle of its grid that plays one sample the same way, handed
// over; true when one was.
bool HandOverProgramZones(OutputObject& out, const ByteBuffer& krz, const ZoneGrid& grid, const WaveMap& waveMap,
                          const std::string& name, const std::string& statusText, const std::string& full) {
  ZoneRectGrid cells;
  cells.slots = grid.slots();
  cells.filled = [&](int32_t s, int32_t k, int32_t v) { return !grid.at(v, k, s).empty(); };
  // Keys of one rectangle play the same sample the same way: their keymap entries may differ only in
  // what the zone does not read (the entry's tune counts).
  cells.same = [&](int32_t s, int32_t k0, int32_t v0, int32_t k, int32_t v) {
    ZoneCell a = grid.at(v, k, s), b = grid.at(v0, k0, s);
    if (a.entry != b.entry && GetKurzweilEntryTune(krz, a.entry, a.method) != GetKurzweilEntryTune(krz, b.entry, b.method))
      return false;
    a.entry = b.entry;
    return a == b;
  };
  bool handed = false;
  ScanZoneRectangles(cells, [&](int32_t s, int32_t lk, int32_t hk, int32_t lv, int32_t hv) {
    SetStatusText("Translating Kurzweil file \"" + name + "\"" + statusText + "\r\nConverting Program \"" +
                  full + "\"; assembling KeyRange " + std::to_string(lk) + "-" + std::to_string(hk));
    CKontaktStruct zone = GetKZFromKurzweil(krz, grid, waveMap, s, lk, hk, lv, hv);
    if (!ZoneHasSample(zone)) return;
    out.AddSample(zone);
    handed = true;
  });
  return handed;
}

}  // namespace

int32_t KurzweilToEXS(const std::string& sourcePath, std::string& destPath, ByteBuffer& image, int64_t programPosition,
                      int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out, bool showFinished) {
  if (RefuseUnsupportedTarget(targetType)) {
    out.reset();
    return kDriverStop;
  }
  ObjectDriverRun run;  // the multis flags, the name prefix and suffix, the status window
  int32_t result = kDriverDone;
  std::string name, target;
  DriverFolders folders;
  std::vector<std::string> written;
  bool anyAccepted = false;
  try {
    const bool km = run.kontaktMultis, mm = run.motifMultis;
    const std::string& prefix = run.prefix;
    const std::string& suffix = run.suffix;
    std::string source = sourcePath;
    // A PC file is loaded (a split set joined) and takes a name block with its name.
    if (!IsDevicePath(sourcePath) && fs::is_regular_file(sourcePath)) {
      ByteBuffer file;
      if (LoadFile(sourcePath, file) != 0) ThrowFormat("cannot read " + sourcePath, "KurzweilToEXS");
      if (!JoinKurzweilSplitFiles(sourcePath, file)) throw Cancelled();
      if (file.size() < 32 || file.Slice(0, 4).ToString() != "PRAM")
        ThrowFormat(sourcePath + " is not a Kurzweil file", "KurzweilToEXS");
      name = programPosition > 0 ? xutil::RTrim(ObjectName(file, programPosition))
                                 : StripExtension(fs::path(sourcePath).filename().string());
      image = std::move(file);
      InsertNameBlock(image, name);
      source = fs::path(sourcePath).parent_path().string();
    }
    // The file as its objects count their positions.
    ByteBuffer krz = image;
    if (!(krz.size() >= 4 && krz.Slice(0, 4).ToString() == "PRAM")) {
      if (name.empty() && krz.size() > kNameBlock)
        name = KurzweilSourceName(krz.Slice(0, kNameBlock));
      RemoveNameBlock(krz);
    }
    if (krz.size() < 32 || krz.Slice(0, 4).ToString() != "PRAM") ThrowFormat("not a Kurzweil file", "KurzweilToEXS");
    if (name.empty()) name = "Kurzweil";
    // The walk first: a corrupt file ends here, before any folder or file is made.
    std::vector<int64_t> programs = ProgramObjects(krz);
    if (programPosition > 0) {
      if (std::find(programs.begin(), programs.end(), programPosition) == programs.end())
        ThrowFormat("no program at position " + std::to_string(programPosition), "KurzweilToEXS");
      programs = {programPosition};
    }

    const int32_t uniqueMode = GetOptionInt("ForceEXSUnique", 1) == 1 ? 128 : 3;
    std::string ext, statusText;
    GetTargetExtensionAndStatus(targetType, ext, statusText);
    if (!PrepareDriverFolders(source, image, name, programPosition > 0 ? kOneProgram : kWholeFile, kWholeFile,
                              targetType, uniqueMode, fileLocation, destPath, out, folders)) {
      result = kDriverStop;
      throw Cancelled();
    }
    const std::string& outFolder = folders.out;
    const std::string& sampleFolder = folders.samples;
    run.OpenStatus("Translating " + name + "...", false);

    // Sample step: every sample object of the file, once.
    WaveMap waveMap(1, 4);
    const int32_t option = RolandSampleStepOption(targetType);
    if (option == 0) {
      Ask(NotSupportedMessage(targetType), kOKOnly | kInformation, "Translation");
      result = kDriverStop;
      throw Cancelled();
    }
    waveMap.Set(0, 0, name);
    std::string folder = WithSlash(sampleFolder);
    const std::set<std::string> before = FilesInFolder(folder);
    int32_t t = ft::kWav;
    const int32_t step = ExtractKurzweilSamples(image, 2, folder, waveMap, t, ExtractOptions::Number(option));
    written = NewSampleFiles(waveMap, before);
    if (step != kExtractWritten) {
      result = step == kExtractCancelled ? kDriverDone : kDriverStop;
      throw Cancelled();
    }
    SyncFolderFileSystem(folder);
    std::vector<int32_t> mods;
    if (IsRolandFile(targetType) || IsWaveListTarget(targetType)) out->AddWaves(waveMap, mods);

    ZoneGrid grid;
    bool entered = false;
    UsedNames used;
    int32_t lastAnswer = 0;
    size_t done = 0;
    for (const int64_t program : programs) {
      SetStatusPercent(static_cast<int>(done++ * 100 / programs.size()));
      const std::string full = xutil::RTrim(ObjectName(krz, program));
      std::string progName = full;
      if (ShortNames(targetType)) {
        progName = xutil::RTrim(progName.substr(0, std::min<size_t>(12, progName.size())));
        MakeNameUnique(progName, used, 12);
        used.Add(progName);
      }
      SetStatusText("Translating Kurzweil file \"" + name + "\"" + statusText + "\r\nChecking Program \"" + full +
                    "\" for validity...");
      if (entered) grid.Clear();
      entered = false;
      bool visited = false;
      int64_t body = ObjectBody(krz, program);
      AssemblyInputs inputs;
      inputs.sampleNames = &waveMap;
      inputs.targetType = targetType;
      // A program the user stopped assembling (too many layers) keeps what was placed.
      AssembleKurzweilProgram(krz, program, body, grid, inputs, entered, visited);
      if (!entered) continue;
      if (!ext.empty() && !(targetType == ft::kXv5080 && !target.empty())) {
        target = outFolder + xutil::Trim(MakeLegalName(progName)) + ext;
        const int32_t answer = ClaimTargetFile(target, ext, uniqueMode, lastAnswer);
        if (answer == tfc::kCancel) throw Cancelled();
        if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
      }
      const bool handed = HandOverProgramZones(*out, krz, grid, waveMap, name, statusText, full);
      if (handed) {
        // Onto a device the output object writes into the destination itself.
        if (ReturnTranslatedObject(*out, targetType, km, mm, folders.device ? destPath : outFolder,
                                   prefix + progName + suffix) != kReturnRefused)
          anyAccepted = true;
      }
      if (CheckCancelPressed()) {
        result = kDriverStop;
        throw Cancelled();
      }
    }
    FinishObjectHandOver(*out, targetType, km, mm, folder, outFolder, prefix + name + suffix, waveMap, before,
                         anyAccepted, showFinished);
  } catch (const Cancelled&) {
    // An early end with the result set above (or a cancel at a target-file check: 2).
  } catch (const Error& e) {
    ReportTranslationError("KurzweilToEXS", TargetDisplayName(targetType), folders.out, name, e);
    result = kDriverStop;
  }
  return EndDriverRun(result, anyAccepted, folders, written, out);
}

}  // namespace velunor
