// The frame of the drum-kit drivers (Battery kits, LM4 kits): the kits of one folder go into one output
// object, each kit's samples are searched for and prepared first, then its zones are handed over and the
// object is returned, written with the last kit of the list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "translate/driver_frame.h"
#include "translate/driver_samples.h"
#include "translate/driver_services.h"
#include "translate/driver_steps.h"
#include "translate/sample_catalogue.h"
#include "zones/driver_output.h"

namespace velunor {

struct KitFormat {
  const char* driverName = "";  // the name in the error report
  int32_t sourceType = 0;
  // The sample references of a kit, as paths (in kit order, repeats allowed).
  std::function<std::vector<std::string>(const std::string& kitText, const std::string& kitPath)> samples;
  // Hands the kit's zones over. rowOf: each reference path that was prepared and its WaveMap row. Returns
  // the number of zones handed over; the progress shows through asker.
  std::function<size_t(Asker& asker, OutputObject& out, int32_t targetType, const std::string& kitText,
                       const std::string& kitPath, const WaveMap& waveMap, const std::map<std::string, int32_t>& rowOf)>
      zones;
};

// The end of a run whose objects went into one output object: when the last object gave nothing, what the
// output object keeps for writing at the end is written now; the sample files no object uses go; the
// consumed selection entries are blanked; the closing message comes only when an object was taken.
struct SharedObjectRun {
  int32_t targetType = 0;
  bool kontaktMultis = false, motifMultis = false;
  bool anyAccepted = false, lastReturned = false;
  std::string outFolder, writeName, finishedName;
};
void FinishSharedObjectRun(Asker& asker, OutputObject& out, const SharedObjectRun& run, const WaveMap& waveMap,
                           const std::set<std::string>& before, std::vector<std::string>& selection,
                           const std::vector<size_t>& indexes, size_t objectCount, bool showFinished);

// The folder a later object of such a run is returned into: the first object's folder for devices and for
// targets that gather every object into one written set, else the object's own (GetEXSDir, which may
// rename it).
std::string LaterObjectFolder(Asker& asker, const DriverFolders& first, const std::string& objectPath,
                              ByteBuffer& image, std::string& name, int32_t sourceType, int32_t targetType,
                              int32_t uniqueMode, const std::string& base, bool kontaktMultis, bool motifMultis);

// What the drivers whose objects go into one output object (kits, MachFive, ShortCircuit) bring to the
// driver frame alike: the folder is named from the first object's path and the output object takes its
// bytes and the name the folder settled on; one wave map and sample preparation serve every object.
class SharedObjectSteps : public DriverSteps {
 public:
  // The driver's source, the destination folder the caller gave, and the drop's selection.
  SharedObjectSteps(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection)
      : sourcePath_(sourcePath), destPath_(destPath), selection_(selection) {}
  FrameShape Shape() const override { return {true, DriverClose::kQuiet}; }
  // A run that went to its end notes what it wrote; with nothing taken, what it made goes.
  void Finish(DriverRun& run) override { EndWell(run); }
  // True when the user stopped the run at the cancel question.
  bool WasCancelled() const { return cancelled_; }

 protected:
  // The object the folders are named from and the output object is made with.
  static void NameFirstObject(DriverRun& run, const std::string& path, const std::string& name,
                              const ByteBuffer* image, int32_t sourceType);
  // After the folders: what the sample folder held, and the sample preparation for the object.
  void PrepareRun(DriverRun& run, const std::string& objectName, int32_t sourceType);
  // A Cancel ends the run; the frame learns what was written, and removes it unless an object was taken.
  DriverEnd Stop(DriverRun& run);
  // Runs a step's body; a Cancel inside it ends the run as Stop does.
  template <class Body>
  DriverEnd StopOnCancel(DriverRun& run, Body&& body) {
    try {
      return body();
    } catch (const Cancelled&) {
      return Stop(run);
    }
  }
  void EndWell(DriverRun& run);
  // The end of the shared object (FinishSharedObjectRun) with the run's target, options and showFinished
  // and this run's wave map: lastReturned, the object returned last; writeName and finishedName without
  // the name prefix and suffix.
  void FinishObjects(DriverRun& run, bool lastReturned, const std::string& outFolder, const std::string& writeName,
                     const std::string& finishedName, const std::vector<size_t>& indexes, size_t objectCount);
  // The error box of this driver (Name()) for the object at path; the run ends as one that went to its end.
  DriverEnd ReportEndingWell(DriverRun& run, const std::string& path, const std::string& name, const Error& e);

  const std::string& sourcePath_;
  std::string& destPath_;
  std::vector<std::string>& selection_;
  WaveMap waveMap_{0, 4};
  int32_t counter_ = -1;
  UsedNames usedNames_;
  std::set<std::string> before_;
  std::unique_ptr<SamplePrep> prep_;
  bool cancelled_ = false;
};

// The driver arguments of the frame; catalogue is the caller's sample catalogue (nullptr: the call keeps
// its own). 2 done (also after a kit that gave nothing), 1 after an error (reported) or when no output
// object could be made.
int32_t KitToEXS(const DriverServices& services, const KitFormat& format, const std::string& sourcePath,
                 std::string& destPath, std::vector<std::string>& selection, int32_t& fileLocation, int32_t targetType,
                 SampleCatalogue* catalogue, std::unique_ptr<OutputObject>& out, bool& showFinished);

}  // namespace velunor
