// The driver frame with scripted steps: the order of the steps, how each kind of early end is numbered for
// the drop and what it leaves on disk, the output object's fate by the close shape, and the options record.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "translate/driver_frame.h"
#include "translate/driver_steps.h"
#include "translate/driver_recorder.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// Steps that log what the frame asks of them; each step's end is set by the test.
class ScriptSteps final : public DriverSteps {
 public:
  explicit ScriptSteps(std::vector<std::string>& log, std::string source) : log_(log), source_(std::move(source)) {}

  DriverEnd openEnd = DriverEnd::Done(), samplesEnd = DriverEnd::Done();
  bool errorInSecondObject = false;
  bool cancelInSamples = false;  // a format routine of the sample step throws Cancelled
  FrameShape shape;

  std::string Name() const override { return "ScriptToEXS"; }
  FrameShape Shape() const override { return shape; }
  DriverEnd Open(DriverRun& run) override {
    log_.push_back("Open");
    run.name = "kit";
    run.source = source_;
    run.image = &image_;
    run.folderType = run.createType = ft::kKurzweilKrz;
    return openEnd;
  }
  DriverEnd FoldersReady(DriverRun& run) override {
    log_.push_back(run.out ? "FoldersReady with output" : "FoldersReady without output");
    return DriverEnd::Done();
  }
  std::string StatusText(const DriverRun&) const override {
    log_.push_back("Status");
    return "Converting kit";
  }
  // Writes one sample file, as an extraction would, and notes it as the run's (when the frame made the
  // folders).
  DriverEnd PrepareSamples(DriverRun& run) override {
    log_.push_back("Samples");
    if (!run.folders.samples.empty()) {
      const fs::path file = fs::path(run.folders.samples) / "kit 1.wav";
      testsupport::WriteText(file, "RIFF");
      run.written.push_back(file.string());
      samplePath = file;
    }
    if (cancelInSamples) throw Cancelled();
    return samplesEnd;
  }
  std::vector<DriverObject> ListObjects(DriverRun&) override { return {{"one", 0}, {"two", 1}}; }
  ZonesRead ReadZones(DriverRun&, const DriverObject& object) override {
    log_.push_back("Zones " + object.name);
    if (errorInSecondObject && object.index == 1) throw Error(err::kBadFormat, "bad object", "ScriptToEXS");
    return ZonesRead::kReady;
  }
  bool AddZones(DriverRun&, const DriverObject& object) override {
    log_.push_back("AddZones " + object.name);
    return true;
  }
  void Finish(DriverRun& run) override {
    log_.push_back("Finish");
    DriverSteps::Finish(run);
  }
  DriverEnd ReportError(DriverRun& run, const Error& e) override {
    log_.push_back("Error");
    return DriverSteps::ReportError(run, e);
  }

  fs::path samplePath;

 private:
  std::vector<std::string>& log_;
  std::string source_;
  ByteBuffer image_;
};

struct FrameFixture {
  testsupport::ScopedHome home;
  testsupport::TempDir src, dest;
  drivertest::ScopedRecorder recorder;
  std::vector<std::string> log;
  ScriptSteps steps{log, src.path().string()};
  std::unique_ptr<OutputObject> out;

  DriverEnd Run(Prompter& prompter, int32_t target = ft::kFantom) {
    PrompterAsker asker(prompter);
    return Run(testsupport::Drivers(asker), target);
  }
  DriverEnd Run(const DriverServices& services, int32_t target = ft::kFantom) {
    DriverRun run(services, target, dest.path().string(), -1, false, out);
    return RunDriverFrame(steps, run);
  }
};

}  // namespace

TEST(DriverSteps, EndsAreNumberedForTheDropAndUndoneAsBefore) {
  struct Case {
    const char* what;
    DriverEnd end;
    int32_t number;
    bool undoes;
  };
  const Case cases[] = {
      {"done", DriverEnd::Done(), 2, false},
      {"failed", DriverEnd::Failed(), 1, true},
      {"stopped by the Cancel button", DriverEnd::Stopped(), 1, true},
      {"ended by an answer, the drop goes on", DriverEnd::Kept(), 2, false},
      {"failed, the drop goes on", {Outcome::Failed, true}, 2, true},
      {"nothing to do", {Outcome::Nothing, false}, 1, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DriverEndNumber(c.end), c.number) << c.what;
    EXPECT_EQ(UndoesRun(c.end), c.undoes) << c.what;
  }
}

TEST(DriverSteps, AFullRunTakesTheStepsInTheFramesOrder) {
  FrameFixture f;
  ScriptedPrompter script;
  const DriverEnd end = f.Run(script);
  EXPECT_EQ(DriverEndNumber(end), kDriverDone);
  const std::vector<std::string> expected = {"Open",  "FoldersReady with output", "Status", "Samples", "Zones one",
                                             "AddZones one", "Zones two", "AddZones two", "Finish"};
  EXPECT_EQ(f.log, expected);
  EXPECT_EQ(f.recorder.log.returned, (std::vector<std::string>{"one", "two"}));
  EXPECT_FALSE(f.out) << "the quiet close lets the output object go";
  EXPECT_EQ(script.asked().size(), 0u);
}

TEST(DriverSteps, ATargetWithoutWriterEndsBeforeTheDriverReadsAnything) {
  FrameFixture f;
  ScriptedPrompter script;
  script.ExpectMessage("is not supported", kOK);
  EXPECT_EQ(DriverEndNumber(f.Run(script, ft::kExs24)), kDriverStop);
  EXPECT_TRUE(f.log.empty());
  EXPECT_TRUE(fs::is_empty(f.dest.path()));
  EXPECT_EQ(script.remaining(), 0u);
}

// An early end skips every later step; a run that took nothing and did not end well removes the sample
// file it wrote and the folders it made, a run ended by an answer keeps them.
TEST(DriverSteps, EarlyEndsSkipTheRestAndUndoOnlyWhatTheyShould) {
  struct Case {
    const char* what;
    DriverEnd open, samples;
    int32_t number;
    size_t steps;   // log entries
    bool kept;      // the sample file is still there
  };
  const Case cases[] = {
      {"open failed", DriverEnd::Failed(), DriverEnd::Done(), kDriverStop, 1, false},
      {"sample step failed", DriverEnd::Done(), DriverEnd::Failed(), kDriverStop, 4, false},
      {"sample step cancelled, the drop goes on", DriverEnd::Done(), DriverEnd::Kept(), kDriverDone, 4, true},
      {"sample step stopped", DriverEnd::Done(), DriverEnd::Stopped(), kDriverStop, 4, false},
  };
  for (const Case& c : cases) {
    FrameFixture f;
    ScriptedPrompter script;
    f.steps.openEnd = c.open;
    f.steps.samplesEnd = c.samples;
    EXPECT_EQ(DriverEndNumber(f.Run(script)), c.number) << c.what;
    EXPECT_EQ(f.log.size(), c.steps) << c.what;
    EXPECT_TRUE(f.recorder.log.returned.empty()) << c.what;
    if (!f.steps.samplePath.empty()) {
      EXPECT_EQ(fs::exists(f.steps.samplePath), c.kept) << c.what;
    }
    if (!c.kept) {
      EXPECT_TRUE(fs::is_empty(f.dest.path())) << c.what;
    }
    EXPECT_EQ(script.asked().size(), 0u) << c.what;
  }
}

TEST(DriverSteps, AnErrorAfterAnObjectWasTakenIsReportedOnceAndKeepsWhatWasWritten) {
  FrameFixture f;
  f.steps.errorInSecondObject = true;
  ScriptedPrompter script;
  script.ExpectMessage("There was an error converting", kOK);
  EXPECT_EQ(DriverEndNumber(f.Run(script)), kDriverStop);
  EXPECT_EQ(f.log.back(), "Error");
  EXPECT_EQ(f.recorder.log.returned, (std::vector<std::string>{"one"}));
  EXPECT_TRUE(fs::exists(f.steps.samplePath)) << "an object was taken: nothing is removed";
  EXPECT_EQ(script.remaining(), 0u);
}

// The run's boxes go to the asker its caller hands it in the services, and the output object is made with
// that asker; services without one are refused before any step runs.
TEST(DriverSteps, TheRunAsksThroughItsCallersAskerOnly) {
  struct Case {
    const char* what;
    int32_t target;
    bool error;
    const char* question;
    size_t objectsMade;
  };
  const Case cases[] = {
      {"a target without writer", ft::kExs24, false, "is not supported", 0},
      {"an error in an object", ft::kFantom, true, "There was an error converting", 1},
  };
  for (const Case& c : cases) {
    FrameFixture f;
    f.steps.errorInSecondObject = c.error;
    ScriptedPrompter callers;
    callers.ExpectMessage(c.question, kOK);
    PrompterAsker asker(callers);
    DriverServices services = testsupport::Drivers(asker);
    std::vector<const Asker*> made;
    services.writer.create = [&made, inner = services.writer.create](Asker& a) {
      made.push_back(&a);
      return inner(a);
    };
    EXPECT_EQ(DriverEndNumber(f.Run(services, c.target)), kDriverStop) << c.what;
    EXPECT_EQ(callers.remaining(), 0u) << c.what;
    EXPECT_EQ(made, std::vector<const Asker*>(c.objectsMade, &asker)) << c.what;
  }
  FrameFixture f;
  DriverServices none = testsupport::ServicesInScope();
  none.asker = nullptr;
  EXPECT_THROW(f.Run(none), std::logic_error);
  EXPECT_TRUE(f.log.empty());
}

TEST(DriverSteps, TheCloseShapeDecidesWhetherTheCallerKeepsTheOutputObject) {
  for (const DriverClose close : {DriverClose::kQuiet, DriverClose::kNoteThenReset, DriverClose::kResetThenNote,
                                  DriverClose::kNoteKeepOutput, DriverClose::kResetOnly}) {
    FrameFixture f;
    ScriptedPrompter script;
    f.steps.shape.close = close;
    EXPECT_EQ(DriverEndNumber(f.Run(script)), kDriverDone);
    EXPECT_EQ(static_cast<bool>(f.out), close == DriverClose::kNoteKeepOutput) << static_cast<int>(close);
  }
}

// A Cancelled exception from a format routine ends the run as the driver's shape says: kept (the drop goes
// on with what was made), stopped (what was made goes), or handed on to the caller after what was made
// and the output object went.
TEST(DriverSteps, ACancelExceptionEndsTheRunAsTheShapeSays) {
  struct Case {
    CancelEnd cancel;
    bool thrown;  // the caller gets the exception
    int32_t number;
    bool kept;    // the sample file is still there
  };
  const Case cases[] = {
      {CancelEnd::kKept, false, kDriverDone, true},
      {CancelEnd::kStopped, false, kDriverStop, false},
      {CancelEnd::kRethrown, true, 0, false},
  };
  for (const Case& c : cases) {
    FrameFixture f;
    ScriptedPrompter script;
    f.steps.cancelInSamples = true;
    f.steps.shape.cancel = c.cancel;
    f.steps.shape.close = DriverClose::kNoteKeepOutput;  // only a rethrown cancel lets the output object go
    const int cancel = static_cast<int>(c.cancel);
    if (c.thrown) {
      EXPECT_THROW(f.Run(script), Cancelled) << cancel;
      EXPECT_FALSE(f.out) << cancel;
    } else {
      EXPECT_EQ(DriverEndNumber(f.Run(script)), c.number) << cancel;
      EXPECT_TRUE(f.out) << cancel;
    }
    EXPECT_EQ(f.log.back(), "Samples") << cancel;
    EXPECT_EQ(fs::exists(f.steps.samplePath), c.kept) << cancel;
    if (!c.kept) {
      EXPECT_TRUE(fs::is_empty(f.dest.path())) << cancel << ": the folders the run made went too";
    }
  }
}

// Steps that make their own folders and output object: the frame makes neither, and the status window
// follows the opening.
TEST(DriverSteps, StepsThatMakeTheirFoldersGetNoneFromTheFrame) {
  FrameFixture f;
  ScriptedPrompter script;
  f.steps.shape.stepsMakeFolders = true;
  f.steps.samplesEnd = DriverEnd::Failed();
  EXPECT_EQ(DriverEndNumber(f.Run(script)), kDriverStop);
  const std::vector<std::string> expected = {"Open", "FoldersReady without output", "Status", "Samples"};
  EXPECT_EQ(f.log, expected);
  EXPECT_TRUE(fs::is_empty(f.dest.path()));
  EXPECT_EQ(script.asked().size(), 0u);
}

TEST(TranslateOptions, DefaultsAreTheReadersLiteralsAndSettingsAreReadOnce) {
  testsupport::ScopedHome home;
  const TranslateOptions defaults = TranslateOptions::Load(ft::kFantom);
  const TranslateOptions literal;
  EXPECT_EQ(defaults.NoWAVRelocate, literal.NoWAVRelocate);
  EXPECT_EQ(defaults.ForceEXSUnique, literal.ForceEXSUnique);
  EXPECT_EQ(defaults.uniqueMode, 128);
  EXPECT_EQ(defaults.UniqueMode(3), 128);
  EXPECT_EQ(defaults.akaiBulkFile, literal.akaiBulkFile);
  EXPECT_EQ(defaults.akaiConsiderPan, literal.akaiConsiderPan);
  EXPECT_EQ(defaults.eosKeyFades, literal.eosKeyFades);
  EXPECT_EQ(defaults.eosVelFades, literal.eosVelFades);
  EXPECT_EQ(defaults.testMode, literal.testMode);
  EXPECT_EQ(defaults.roland3Names, literal.roland3Names);
  EXPECT_EQ(defaults.roland3NamesOnly16to12, literal.roland3NamesOnly16to12);
  EXPECT_TRUE(defaults.prefix.empty() && defaults.suffix.empty());
  EXPECT_TRUE(defaults.bankByFolder);
  EXPECT_FALSE(defaults.searchCaseSensitive);
  const FolderOptions folderLiteral;
  EXPECT_EQ(defaults.folders.exsNames, folderLiteral.exsNames);
  EXPECT_EQ(defaults.folders.exsMakeDirectory, folderLiteral.exsMakeDirectory);
  EXPECT_EQ(defaults.folders.exsCentralRepository, folderLiteral.exsCentralRepository);
  EXPECT_EQ(defaults.folders.writeParallelTrees, 1);
  EXPECT_EQ(defaults.folders.batteryStandard, 0);

  SaveOption("ForceEXSUnique", "0");
  SaveOption("AkaiBulkFile", "1");
  SaveOption("AkaiConsiderPan", "0");
  SaveOption("Roland3Names", "0");
  SaveOption("FileNamePrefixEnable", "1");
  SaveOption("FileNamePrefix", "Lib", "Setup");
  SaveOption("PS_Seperator", "<underscore>", "Setup");
  SaveOption("EXSNames", "True");  // the store's Boolean text: -1, which "!= 0" takes and "== 1" does not
  SaveOption("EXSSamplesDir", "/samples", "Setup");
  SaveOption("SingleToBankByFolder", "True");  // only "1" keeps a dropped file's folder together
  SaveOption("ReplaceCharCaseSensitive", "1");
  const TranslateOptions set = TranslateOptions::Load(ft::kFantom);
  EXPECT_EQ(set.uniqueMode, 8);
  EXPECT_EQ(set.UniqueMode(3), 3);
  EXPECT_TRUE(set.akaiBulkFile);
  EXPECT_FALSE(set.akaiConsiderPan);
  EXPECT_FALSE(set.roland3Names);
  EXPECT_EQ(set.prefix, "Lib_");
  EXPECT_EQ(set.folders.exsNames, -1);
  EXPECT_EQ(set.folders.exsSamplesDir, "/samples");
  EXPECT_FALSE(set.bankByFolder);
  EXPECT_TRUE(set.searchCaseSensitive);
  EXPECT_EQ(defaults.akaiBulkFile, false) << "a record read earlier keeps what it read";
}
