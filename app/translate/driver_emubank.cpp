/*
 * Runs an E-mu bank through the driver frame, with everything specific to a bank format supplied
 * by the caller's EmuBankSteps. The bank image is loaded if the caller gave none, opened and
 * named, and its samples are extracted into the run's wave map. The presets are then listed
 * against that map, and each one's stored function adds its zones to the output object when its
 * turn comes. The image is the caller's own buffer throughout, so loading and opening change it in
 * place.
 */
#include "translate/driver_emubank.h"

#include <filesystem>
#include <set>

#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract_util.h"
#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"
#include "translate/drivers.h"

namespace velunor {

namespace fs = std::filesystem;

// The caller's zone is changed for a SoundFont: Side is left at 1, or at 2 when there are two
// files. For other targets twoFiles has no effect and Side stays as it came.
void AddEmuZone(OutputObject& out, CKontaktStruct& zone, int32_t targetType, bool twoFiles) {
  if (targetType == ft::kSoundFont) {
    zone.Side = 1;
    out.AddSample(zone);
    if (twoFiles) {
      zone.Side = 2;
      out.AddSample(zone);
    }
    return;
  }
  out.AddSample(zone);
}

void PutNameBlock(ByteBuffer& bank, const std::string& sourcePath) {
  InsertNameBlock(bank, fs::path(sourcePath).stem().string().substr(0, 16));
}

namespace {

// The E-mu bank drivers' steps in the frame.
class EmuBankDriver final : public DriverSteps {
 public:
  // Keeps references to all three arguments, so they must outlive the driver.
  EmuBankDriver(const EmuBankSteps& steps, const std::string& sourcePath, ByteBuffer& image)
      : steps_(steps), sourcePath_(sourcePath), image_(image) {}

  std::string Name() const override { return steps_.driver; }

  DriverEnd Open(DriverRun& run) override {
    run.source = sourcePath_;
    // An empty image means the bank is still to be read from sourcePath_, and the run's source
    // then becomes the containing folder. With an image supplied, the source stays the path as
    // given.
    if (image_.empty()) {
      if (LoadFile(run.asker, sourcePath_, image_) != 0) ThrowFormat("cannot read " + sourcePath_, steps_.driver);
      run.source = fs::path(sourcePath_).parent_path().string();
    }
    // Must run before the name is read, because it may put the name block in front and so change
    // what the first 16 bytes hold.
    steps_.open(image_);
    run.name = xutil::RTrim(xutil::CutNul(image_.Slice(0, 16).ToString()));
    // A name block that is blank, or starts with a NUL, falls back to the file name without its
    // extension.
    if (run.name.empty()) run.name = fs::path(sourcePath_).stem().string();
    run.image = &image_;
    run.folderType = run.createType = steps_.sourceType;
    run.uniqueMode = run.options.UniqueMode(8);
    return DriverEnd::Done();
  }

  std::string StatusText(const DriverRun& run) const override { return "Converting " + run.name; }

  DriverEnd PrepareSamples(DriverRun& run) override {
    return RunBankSampleStep(run, image_, steps_.extract);
  }

  std::vector<DriverObject> ListObjects(DriverRun& run) override {
    // Kept in a member because the assemble functions are called later, from ReadZones.
    presets_ = steps_.presets(image_, run.waveMap, *run.out, run.options);
    std::vector<DriverObject> objects;
    // The object carries the preset's index, so two presets with the same name still lead to their
    // own zones.
    for (size_t i = 0; i < presets_.size(); ++i) objects.push_back({xutil::RTrim(presets_[i].name), i});
    return objects;
  }

  ZonesRead ReadZones(DriverRun& run, const DriverObject& object) override {
    SetStatusText(run.asker, "Translating Bank: \"" + run.name + "\"" + run.statusText + "\r\n" + steps_.beforeName +
                                 "\"" + object.name + "\"" + steps_.afterName);
    // assemble() does the hand-over itself; its result only tells the frame whether a zone was
    // added.
    return presets_[object.index].assemble() ? ZonesRead::kReady : ZonesRead::kNone;
  }

 private:
  const EmuBankSteps& steps_;
  const std::string& sourcePath_;
  ByteBuffer& image_;
  std::vector<EmuBankPreset> presets_;
};

}  // namespace

int32_t RunEmuBankDriver(const DriverServices& services, const EmuBankSteps& steps, const std::string& sourcePath,
                         std::string& destPath, ByteBuffer& image, int32_t fileLocation, int32_t targetType,
                         std::unique_ptr<OutputObject>& out, bool showFinished) {
  EmuBankDriver driver(steps, sourcePath, image);
  DriverRun run(services, targetType, destPath, fileLocation, showFinished, out);
  return DriverEndNumber(RunDriverFrame(driver, run));
}

}  // namespace velunor
