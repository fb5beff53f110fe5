// The one frame a translation driver runs in, and what a driver brings to it.
//
// RunDriverFrame owns the order of a run:
//   1. a target that nothing writes is refused (before any folder, sample or question);
//   2. the run's options are read once (TranslateOptions, and the lower layers' and zone readers' records);
//   3. Open: the driver reads its source and names the object (a source it cannot read throws Error);
//   4. the destination and sample folders and the output object (FrameShape::settleName), FoldersReady,
//      then the status window (StatusText);
//   5. PrepareSamples: the sample step (RunBankSampleStep serves the hardware banks);
//   6. HandOver: by default, per object of ListObjects: ReadZones, the target file claimed, AddZones, the
//      object handed to the output object, the Cancel button polled;
//   7. Finish: the embedding targets' files written, unused sample files removed, the closing message;
//   8. an Error anywhere ends in ReportError (the one "Translation Error" box); at the end the output object
//      goes and a run that neither ended well nor had an object taken removes what it made.
// A step ends the run early by returning an end that does not continue (DriverEnd). A Cancelled exception
// thrown inside a format routine still ends the run: the frame takes it as DriverEnd::Kept() (the drop goes
// on and what was made stays), as most drivers always have (FrameShape::cancel).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/outcome.h"
#include "foundation/question.h"
#include "samples/extract.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/driver_services.h"
#include "translate/sample_catalogue.h"
#include "translate/translate_options.h"
#include "zones/driver_output.h"

namespace velunor {

// How a step or the run ended. goesOn: the drop goes on with its next item, and a Cancelled run keeps
// what it made (an answer that ended only this run: Cancel at an overwrite question, or inside the sample
// step of the hardware banks).
struct DriverEnd {
  Outcome outcome = Outcome::Done;
  bool goesOn = true;
  bool Continues() const { return outcome == Outcome::Done; }

  static DriverEnd Done() { return {Outcome::Done, true}; }
  static DriverEnd Failed() { return {Outcome::Failed, false}; }
  static DriverEnd Stopped() { return {Outcome::Cancelled, false}; }  // the Cancel button: the drop stops
  static DriverEnd Kept() { return {Outcome::Cancelled, true}; }      // ended early, the drop goes on
};

// The number the drop's callers have always got: 2 the drop goes on, 1 it stops (also "nothing was done").
int32_t DriverEndNumber(const DriverEnd& end);
// The number of a driver whose cancel is its caller's (CancelEnd::kRethrown): DriverEndNumber, and
// kDriverCancelPressed when the Cancel button stopped the run.
int32_t DropObjectEndNumber(const DriverEnd& end);
// True when the run removes what it made (unless the output object took an object).
bool UndoesRun(const DriverEnd& end);

// How the run ends on the caller's output object and the run notes.
enum class DriverClose : uint8_t {
  kQuiet,           // the output object goes, then what the run made (no run note)
  kNoteThenReset,   // what the run made goes with a note why the run stopped, then the output object
  kResetThenNote,   // the output object goes, then what the run made with the note
  kNoteKeepOutput,  // what the run made goes with the note; the output object stays with the caller
  kResetOnly,       // the output object goes; the steps removed what the run made where its ends need it
};

// How a run ends on a Cancelled exception thrown inside a step.
enum class CancelEnd : uint8_t {
  kKept,      // DriverEnd::Kept(): the drop goes on, and what was made stays
  kStopped,   // DriverEnd::Stopped(), as the Cancel button ends it
  kRethrown,  // the caller's end: what the run made goes (RemoveRunMade), the output object goes, and the
              // exception goes on; a step that returns DriverEnd::Stopped() ends the same way, returned
};

// The few places where drivers differ in the frame's own steps.
struct FrameShape {
  // The folder is named from the path alone, the output object gets the image, the object takes the name
  // the folder settled on, and the status text ends with " in <folder>".
  bool settleName = false;
  DriverClose close = DriverClose::kQuiet;
  // The steps make the folders and the output object themselves (after the sample step, or per object);
  // the frame only names the target's extension and status text before the status window opens.
  bool stepsMakeFolders = false;
  CancelEnd cancel = CancelEnd::kKept;
};

// The asker of the services a driver is run with; services without one are a programming error
// (std::logic_error).
Asker& RunAsker(const DriverServices& services);

// What the frame and the steps share during one run.
struct DriverRun {
  DriverRun(const DriverServices& services, int32_t target, std::string dest, int32_t fileLocation, bool showFinished,
            std::unique_ptr<OutputObject>& out)
      : services(services),
        asker(RunAsker(services)),
        target(target),
        dest(std::move(dest)),
        fileLocation(fileLocation),
        showFinished(showFinished),
        out(out) {}

  // What the caller gave.
  const DriverServices& services;  // the output objects' writer and the sample search
  Asker& asker;                    // where the run's questions go: the caller's (services.asker)
  int32_t target;
  std::string dest;  // the destination folder or device path
  int32_t fileLocation;
  bool showFinished;
  std::unique_ptr<OutputObject>& out;

  TranslateOptions options;

  // Set by Open: the object's name, the path and image the destination folder is named from, the source
  // types of the folder and of the output object, and the target-file check's flags.
  std::string name;
  std::string source;
  const ByteBuffer* image = nullptr;
  int32_t folderType = 0, createType = 0;
  int32_t uniqueMode = 128;
  FrameShape shape;  // the steps' Shape(), taken at the start

  // Step 4.
  DriverFolders folders;
  std::string ext, statusText;

  // Step 5: the sample table, the sample folder as the step left it, what it held before, what the run wrote.
  WaveMap waveMap{1, 4};
  std::string sampleDir;
  std::set<std::string> before;
  std::vector<std::string> written;

  // Step 6.
  bool anyAccepted = false;  // an object the output object took
  int32_t lastAnswer = 0;    // the target-file check's last answer
  std::string claimed;       // the last target file claimed

  // Where objects are handed: the destination itself on a device, else the output folder.
  const std::string& HandOverFolder() const { return folders.device ? dest : folders.out; }
  // The object's name with the name prefix and suffix.
  std::string Decorated(const std::string& objectName) const {
    return options.prefix + objectName + options.suffix;
  }
};

// True when the run's target writes its objects one by one with their sample files beside them, rather
// than gathered into files written at the end.
bool ObjectsWrittenOneByOne(const DriverRun& run);

// One object of the default hand-over loop.
struct DriverObject {
  std::string name;
  size_t index = 0;
};

// What ReadZones found for one object.
enum class ZonesRead : uint8_t {
  kNone,   // nothing to hand over; the Cancel button is polled
  kSkip,   // the object is passed over without a poll
  kReady,  // zones to hand over: the target file is claimed, AddZones runs, the object goes
};

class DriverSteps {
 public:
  virtual ~DriverSteps() = default;
  // The driver's name in the error box's log line.
  virtual std::string Name() const = 0;
  virtual FrameShape Shape() const { return {}; }
  // A target the driver has no road for, after the refusal: false ends the run here without a word
  // (Outcome::Nothing).
  virtual bool Accepts(const DriverRun&) const { return true; }
  // Reads the source and fills run.name, run.source, run.image, run.folderType/createType, run.uniqueMode.
  virtual DriverEnd Open(DriverRun& run) = 0;
  // Between the folders and the status window; by default nothing.
  virtual DriverEnd FoldersReady(DriverRun&) { return DriverEnd::Done(); }
  // The status window's first text, and whether it has a Cancel button.
  virtual std::string StatusText(const DriverRun& run) const = 0;
  virtual bool StatusCancels() const { return true; }
  // The sample step; by default none.
  virtual DriverEnd PrepareSamples(DriverRun&) { return DriverEnd::Done(); }
  // The objects and their zones: the default hand-over loop.
  virtual DriverEnd HandOver(DriverRun& run);
  virtual std::vector<DriverObject> ListObjects(DriverRun&) { return {}; }
  virtual ZonesRead ReadZones(DriverRun&, const DriverObject&) { return ZonesRead::kNone; }
  // Whether the object's target file is claimed (by default: a target with an extension, not the XV-5080).
  virtual bool ClaimsTarget(const DriverRun& run) const;
  // Hands the zones read over after the claim; false when none was (by default ReadZones handed them).
  virtual bool AddZones(DriverRun&, const DriverObject&) { return true; }
  // The object's name for its target file and the output object (by default the listed name).
  virtual std::string ObjectName(const DriverRun&, const DriverObject& object) const { return object.name; }
  virtual void Finish(DriverRun& run);
  // The error box and log line of an Error that ended the run, and how the run ends (by default failed).
  virtual DriverEnd ReportError(DriverRun& run, const Error& e);
  // The last step before the run closes, however it ended; by default nothing.
  virtual void Closing(DriverRun&) {}
};

// The steps of a driver over the objects of a drop (the source, or with the folder grouping every selected
// file of its type in its folder) whose steps make the folders and the output object and remove what
// their run made at its ends, under a status window without a text or a Cancel button of its own; a
// Cancelled exception is the caller's (CancelEnd::kRethrown).
class DropObjectSteps : public DriverSteps {
 public:
  // byFolder: the folder grouping (SingleToBankByFolder) applies.
  DropObjectSteps(const std::string& sourcePath, std::vector<std::string>& selection, int32_t sourceType,
                  bool byFolder);
  FrameShape Shape() const override;
  // The objects selected, then Opened.
  DriverEnd Open(DriverRun& run) final;
  std::string StatusText(const DriverRun&) const override { return {}; }
  bool StatusCancels() const override { return false; }

 protected:
  virtual DriverEnd Opened(DriverRun&) { return DriverEnd::Done(); }
  // The selection entries the run took along are blanked.
  void BlankTaken() { BlankTakenSelection(selection_, indexes_, objects_.size()); }

  const std::string& sourcePath_;
  std::vector<std::string>& selection_;
  std::vector<std::string> objects_;
  std::vector<size_t> indexes_;

 private:
  int32_t sourceType_;
  bool byFolder_;
};

// The steps of a file driver that keep the driver's arguments (FileDriver): the source, the destination
// folder the caller gave, the drop's selection and the caller's sample catalogue.
class FileDriverSteps : public DriverSteps {
 public:
  FileDriverSteps(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                  SampleCatalogue* catalogue)
      : sourcePath_(sourcePath), destPath_(destPath), selection_(selection), catalogue_(catalogue) {}

 protected:
  const std::string& sourcePath_;
  std::string& destPath_;
  std::vector<std::string>& selection_;
  SampleCatalogue* catalogue_;
};

// Runs one step of a driver whose steps end the run early on their own: a Cancelled thrown by a format
// routine ends the run keeping what it made (DriverEnd::Kept()), and when the run ends here, undo runs.
template <class Step, class Undo>
DriverEnd GuardedStep(Step&& step, Undo&& undo) {
  DriverEnd end = DriverEnd::Kept();
  try {
    end = step();
  } catch (const Cancelled&) {
  }
  if (!end.Continues()) undo();
  return end;
}

// Runs a driver's steps in the frame's order.
DriverEnd RunDriverFrame(DriverSteps& steps, DriverRun& run);

// The frame's parts for the drivers whose steps are shaped their own way.
//
// The target file of an object: outFolder + the legal name (trimmed unless told) + the extension, claimed
// with the run's flags. tfc:: answers.
int32_t ClaimObjectTarget(DriverRun& run, const std::string& objectName, bool trimmed = true);
// Hands the object over (ReturnTranslatedObject into HandOverFolder, decorated name); true when taken.
bool HandOverObject(DriverRun& run, const std::string& objectName);
// Unless an object was taken, the sample files the run wrote go, then the folders it made when they are
// left empty; either way nothing is left for the run's close to undo.
void RemoveRunMade(DriverRun& run);

// The sample step of the hardware banks: the bank image's extraction (the format folders' Extract…Samples,
// mode 2: sample files) with RolandSampleStepOption's option into the sample folder, the files it wrote noted, and the waves handed to the Roland and wave-list targets. A
// target the step does not feed is told (not supported) and fails the run. A cancel inside the extraction
// keeps what was made when cancelKeeps (the drop goes on); a step that wrote nothing fails the run.
// With hardwareLog the step logs "Got .wavs from Akai" and the sample folder stays as it was; else it
// becomes the folder the extraction settled on.
// The extraction's questions go to the run's asker.
using BankExtract = int32_t (*)(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& folder,
                                WaveMap& waveMap, int32_t& sampleType, const ExtractOptions& options);
struct BankSampleStep {
  bool hardwareLog = false;
  bool cancelKeeps = true;
};
DriverEnd RunBankSampleStep(DriverRun& run, const ByteBuffer& image, BankExtract extract, BankSampleStep shape = {});

}  // namespace velunor
