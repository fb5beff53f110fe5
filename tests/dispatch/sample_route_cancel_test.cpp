// A Cancel given back by a sample route's routine (the MP3 encoder stopped, Cancel at a list tool's error
// box) reaches the dispatcher (the route's cancel number, or for the list jobs its catch as before), and
// nothing is left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dispatch/custom_functions.h"
#include "dispatch/pcroutes.h"
#include "dispatch_fixtures.h"
#include "foundation/error.h"
#include "foundation/filetype_codes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using namespace dispatchtest;
using testsupport::TempDir;

// The status window whose Cancel button is pressed at the first progress the encoder shows.
struct PressCancelOnProgress : StatusSink {
  void Show() override {}
  void Hide() override {}
  void SetText(std::string_view) override {}
  void SetPercent(std::string_view) override {
    if (pressed) return;
    pressed = true;
    SetCancelFlag(true);
  }
  void SetCancelVisible(bool) override {}
  void SetLayout(int) override {}
  void PumpEvents() override {}
  bool pressed = false;
};

// Two samples through the single-sample route into MP3; Cancel pressed during the first encode: the route
// answers the driver cancel number (the drop then fails), the second sample is not converted and the folder
// holds nothing.
TEST(SampleRouteCancel, StoppedMp3EncodeReachesTheDispatcherAndLeavesNothing) {
  testsupport::ScopedHome home;
  TempDir src, out;
  std::vector<std::string> files;
  for (const char* n : {"a.wav", "b.wav"}) {
    const testsupport::RunResult r = testsupport::Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                                                       (src.path() / n).string(), "synth", "2", "sine", "440"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    files.push_back((src.path() / n).string());
  }
  ASSERT_EQ(SampleFileRoutine(ft::kMp3, true), "SingleSampleConvert");
  ScriptedPrompter prompter;
  prompter.ExpectMessage("Bulk translation paused. Do you want to continue translating?", kNo);
  PrompterAsker asker(prompter);
  PressCancelOnProgress status;
  prompter.SetStatusSink(&status);
  ShowStatus(asker, 1, "Converting...", true);  // the drop's status window
  bool single = false;
  EXPECT_EQ(RunSampleFileRoutine(asker, ft::kMp3, true, files, out.path().string() + "/", 0, single),
            kDriverCancelPressed);
  ShowStatus(asker, -1);
  prompter.SetStatusSink(nullptr);
  SetCancelFlag(false);
  EXPECT_TRUE(status.pressed);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(CountFiles(out.path()), 0u);
  EXPECT_EQ(StatusNestingCount(), 0);
}

// Cancel at the loop-end tool's error box: the list job hands the cancel on to the dispatcher's catch.
TEST(SampleRouteCancel, ListToolCancelReachesTheDispatcher) {
  testsupport::ScopedHome home;
  TempDir dir;
  testsupport::WriteText(dir.path() / "bad.wav", "not a sample");
  ScriptedPrompter prompter;
  prompter.ExpectMessage("non-fatal", kCancel);
  PrompterAsker asker(prompter);
  std::vector<std::string> files{(dir.path() / "bad.wav").string()};
  EXPECT_THROW(RunFileListJob(asker, kToolPadLoopEnds, files), Cancelled);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_EQ(testsupport::ReadText(dir.path() / "bad.wav"), "not a sample");
}

}  // namespace
