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
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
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
bool HandOverProgramZones(Asker& asker, OutputObject& out, const ByteBuffer& krz, const ZoneGrid& grid,
                          const WaveMap& waveMap, const std::string& name, const std::string& statusText,
                          const std::string& full) {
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
    SetStatusText(asker, "Translating Kurzweil file \"" + name + "\"" + statusText + "\r\nConverting Program \"" +
                             full + "\"; assembling KeyRange " + std::to_string(lk) + "-" + std::to_string(hk));
    CKontaktStruct zone = GetKZFromKurzweil(krz, grid, waveMap, s, lk, hk, lv, hv);
    if (!ZoneHasSample(zone)) return;
    out.AddSample(zone);
    handed = true;
  });
  return handed;
}

// The Kurzweil driver's steps in the frame.
class KurzweilDriver final : public DriverSteps {
 public:
  KurzweilDriver(const std::string& sourcePath, ByteBuffer& image, int64_t programPosition)
      : sourcePath_(sourcePath), image_(image), programPosition_(programPosition) {}

  std::string Name() const override { return "KurzweilToEXS"; }

  DriverEnd Open(DriverRun& run) override {
    run.source = sourcePath_;
    // A PC file is loaded (a split set joined) and takes a name block with its name.
    if (!IsDevicePath(sourcePath_) && fs::is_regular_file(sourcePath_)) {
      ByteBuffer file;
      if (LoadFile(run.asker, sourcePath_, file) != 0) ThrowFormat("cannot read " + sourcePath_, "KurzweilToEXS");
      Asker& asker = run.asker;
      if (!JoinKurzweilSplitFiles(asker, sourcePath_, file)) return DriverEnd::Kept();
      if (file.size() < 32 || file.Slice(0, 4).ToString() != "PRAM")
        ThrowFormat(sourcePath_ + " is not a Kurzweil file", "KurzweilToEXS");
      run.name = programPosition_ > 0 ? xutil::RTrim(kurzweil::ObjectName(file, programPosition_))
                                      : StripExtension(fs::path(sourcePath_).filename().string());
      image_ = std::move(file);
      InsertNameBlock(image_, run.name);
      run.source = fs::path(sourcePath_).parent_path().string();
    }
    // The file as its objects count their positions.
    krz_ = image_;
    if (!(krz_.size() >= 4 && krz_.Slice(0, 4).ToString() == "PRAM")) {
      if (run.name.empty() && krz_.size() > kNameBlock) run.name = KurzweilSourceName(krz_.Slice(0, kNameBlock));
      RemoveNameBlock(krz_);
    }
    if (krz_.size() < 32 || krz_.Slice(0, 4).ToString() != "PRAM") ThrowFormat("not a Kurzweil file", "KurzweilToEXS");
    if (run.name.empty()) run.name = "Kurzweil";
    // The walk first: a corrupt file ends here, before any folder or file is made.
    programs_ = ProgramObjects(krz_);
    if (programPosition_ > 0) {
      if (std::find(programs_.begin(), programs_.end(), programPosition_) == programs_.end())
        ThrowFormat("no program at position " + std::to_string(programPosition_), "KurzweilToEXS");
      programs_ = {programPosition_};
    }
    run.image = &image_;
    run.folderType = programPosition_ > 0 ? kOneProgram : kWholeFile;
    run.createType = kWholeFile;
    run.uniqueMode = run.options.UniqueMode(3);
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun& run) const override { return "Translating " + run.name + "..."; }
  bool StatusCancels() const override { return false; }

  // Sample step: every sample object of the file, once.
  DriverEnd PrepareSamples(DriverRun& run) override {
    run.waveMap.Set(0, 0, run.name);
    return RunBankSampleStep(run, image_, ExtractKurzweilSamples);
  }

  std::vector<DriverObject> ListObjects(DriverRun&) override {
    std::vector<DriverObject> objects;
    for (size_t i = 0; i < programs_.size(); ++i) objects.push_back({{}, i});
    return objects;
  }

  ZonesRead ReadZones(DriverRun& run, const DriverObject& object) override {
    const int64_t program = programs_[object.index];
    SetStatusPercent(run.asker, static_cast<int>(object.index * 100 / programs_.size()));
    full_ = xutil::RTrim(kurzweil::ObjectName(krz_, program));
    progName_ = full_;
    if (ShortNames(run.target)) {
      progName_ = xutil::RTrim(progName_.substr(0, std::min<size_t>(12, progName_.size())));
      MakeNameUnique(progName_, used_, 12);
      used_.Add(progName_);
    }
    SetStatusText(run.asker, "Translating Kurzweil file \"" + run.name + "\"" + run.statusText +
                                 "\r\nChecking Program \"" + full_ + "\" for validity...");
    if (entered_) grid_.Clear();
    entered_ = false;
    bool visited = false;
    int64_t body = ObjectBody(krz_, program);
    AssemblyInputs inputs;
    inputs.sampleNames = &run.waveMap;
    inputs.targetType = run.target;
    // A program the user stopped assembling (too many layers) keeps what was placed.
    Asker& asker = run.asker;
    AssembleKurzweilProgram(asker, krz_, program, body, grid_, inputs, entered_, visited);
    return entered_ ? ZonesRead::kReady : ZonesRead::kSkip;
  }

  // The XV-5080 gathers every program into the one file claimed first.
  bool ClaimsTarget(const DriverRun& run) const override {
    return !run.ext.empty() && !(run.target == ft::kXv5080 && !run.claimed.empty());
  }
  std::string ObjectName(const DriverRun&, const DriverObject&) const override { return progName_; }
  bool AddZones(DriverRun& run, const DriverObject&) override {
    return HandOverProgramZones(run.asker, *run.out, krz_, grid_, run.waveMap, run.name, run.statusText, full_);
  }

 private:
  const std::string& sourcePath_;
  ByteBuffer& image_;
  const int64_t programPosition_;
  ByteBuffer krz_;
  std::vector<int64_t> programs_;
  ZoneGrid grid_;
  bool entered_ = false;
  UsedNames used_;
  std::string full_, progName_;
};

}  // namespace

int32_t KurzweilToEXS(const DriverServices& services, const std::string& sourcePath, std::string& destPath,
                      ByteBuffer& image, int64_t programPosition, int32_t fileLocation, int32_t targetType,
                      std::unique_ptr<OutputObject>& out, bool showFinished) {
  KurzweilDriver driver(sourcePath, image, programPosition);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  return DriverEndNumber(RunDriverFrame(driver, run));
}

}  // namespace velunor
