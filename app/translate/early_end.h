// The numbers the Giga and SoundFont drivers end a run with, as the driver frame's ends and back, and the steps
// the two drivers share.
//
// Both drivers end a run early with one of four numbers: 0 (the target takes no sample step), 1 (a
// failure, or a Cancel the run does not survive), 2 (done, or ended early keeping what was made) and 3
// (the Cancel button). Every number but 2 removes what the run made unless an object was taken.
#pragma once

#include <cstdint>
#include <utility>

#include "foundation/bytebuffer.h"
#include "translate/driver_samples.h"
#include "translate/driver_steps.h"

namespace velunor {

constexpr DriverEnd EarlyEnd(int32_t number) {
  switch (number) {
    case 0: return {Outcome::Nothing, false};
    case 2: return {Outcome::Cancelled, true};
    case 3: return {Outcome::Cancelled, false};
    default: return {Outcome::Failed, false};
  }
}

constexpr int32_t EarlyEndNumber(const DriverEnd& end) {
  switch (end.outcome) {
    case Outcome::Done: return 2;
    case Outcome::Nothing: return end.goesOn ? 2 : 0;
    case Outcome::Failed: return 1;
    case Outcome::Cancelled: return end.goesOn ? 2 : 3;
  }
  return 1;
}

// The steps both drivers share over their run's state d_ (its sourcePath and run, objectsWrittenSeparately,
// and named: the sample files of the objects written so far): a step that ends the run early takes the
// sample files of the objects not written with it, and the run ends with the numbers above.
template <class Driver>
class EarlyEndSteps : public DriverSteps {
 public:
  // The number the run ended with, as the callers have always been told.
  int32_t Number(const DriverEnd& end) const { return EarlyEndNumber(end); }

 protected:
  template <class... Args>
  explicit EarlyEndSteps(Args&&... args) : d_(std::forward<Args>(args)...) {}

  // What Open tells the frame of the source: its path, its bytes and its type (of the folder and of the
  // output object).
  void OpenSource(DriverRun& run, const ByteBuffer* image, int32_t sourceType) {
    // With objects written one by one, the sample files of the objects not written go after a cancel or
    // failure.
    d_.objectsWrittenSeparately = ObjectsWrittenOneByOne(run);
    run.uniqueMode = run.options.UniqueMode(8);
    run.source = d_.sourcePath;
    run.image = image;
    run.folderType = run.createType = sourceType;
  }
  // Runs a step (GuardedStep); a step that ends the run early runs EndedEarly.
  template <class Step>
  DriverEnd Guarded(Step&& step) {
    return GuardedStep(step, [&] { EndedEarly(); });
  }
  // What a run that ends early takes with it: by default the sample files of the objects not written.
  virtual void EndedEarly() { RemoveUnnamedSamples(); }
  void RemoveUnnamedSamples() {
    if (d_.objectsWrittenSeparately)
      RemoveSamplesNoObjectNames(d_.run.out.get(), d_.run.written, d_.named, d_.run.target);
  }

  Driver d_;
};

}  // namespace velunor
