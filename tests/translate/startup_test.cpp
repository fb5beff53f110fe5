/*
 * Runs the program's start-up against a temporary home and program folder, then checks what it
 * leaves behind: the log, the stored options, the global settings and the questions asked. A test
 * first prepares files or options, then runs start-up through the fixture with a batch or scripted
 * prompter, and reads the results while the fixture still lives. Options and log belong to the
 * temporary home, so two runs under one fixture see the same store. The globals, command line and
 * environment belong to the whole process, so tests that depend on changing them put them back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "translate/startup.h"

using namespace velunor;

namespace {
struct StartupFixture {
  testsupport::ScopedHome home;
  testsupport::TempDir programFolder;
  // Member initialisers run before the constructor body, so this holds the real command line
  // before SetCommandLine("") replaces it. The destructor body puts it back before the temporary
  // folders go.
  std::string oldLine = CommandLine();
  StartupFixture() {
    SetCommandLine("");
    // Start-up refuses to go on without sampler.dat, but an empty file is enough for these tests.
    testsupport::WriteText(programFolder / "sampler.dat", "");
  }
  ~StartupFixture() { SetCommandLine(oldLine); }
  StartupEnvironment Env() { return {programFolder / "velunor", programFolder.path()}; }
  // Start-up with its questions put to prompter.
  bool Run(Prompter& prompter) {
    // The asker lasts for one run only, while the prompter belongs to the caller, who can inspect
    // its questions afterwards or pass it to a second run.
    PrompterAsker asker(prompter);
    return RunStartup(asker, Env());
  }
};
}  // namespace

TEST(Startup, LogStartsFreshWithTheRunLines) {
  StartupFixture f;
  // This line and URL.txt below are planted before start-up, so their absence afterwards shows
  // that it cleared them.
  WriteLog("left over from the last run");
  testsupport::WriteText(DataFolder() / "URL.txt", "old");
  BatchPrompter batch;
  ASSERT_TRUE(f.Run(batch));
  EXPECT_FALSE(std::filesystem::exists(DataFolder() / "URL.txt"));
  const std::string log = testsupport::ReadText(LogPath());
  EXPECT_EQ(log.find("left over"), std::string::npos);
  // Log lines end in CR LF; cutting at the first pair proves that the session line comes first,
  // not just somewhere in the log.
  const std::string first = log.substr(0, log.find("\r\n"));
  EXPECT_NE(first.find("\tSession starting at "), std::string::npos);
  EXPECT_NE(log.find("\tvelunor\r\n"), std::string::npos);
  EXPECT_NE(log.find("\tCommand String: \r\n"), std::string::npos);  // empty command line, line still written
  EXPECT_NE(log.find("\t\t\tLinux "), std::string::npos);
  EXPECT_EQ(log.find("Version "), std::string::npos);  // no version line under the shipped name
  EXPECT_TRUE(batch.asked().empty());
  EXPECT_EQ(Globals().ScsiBufferSize, 32768);
  EXPECT_EQ(Globals().ChannelSuffixes[1], "-R");
  EXPECT_EQ(Globals().ChannelCountNames[2], "Stereo");
  EXPECT_EQ(Globals().DeEmphCoefficients[2], 8388);
}

TEST(Startup, TestModeCancelStoresZeroSoTheNextStartAsksNothing) {
  StartupFixture f;
  SaveOption("TestMode", "1");
  ScriptedPrompter script;
  script.ExpectMessage("You are in Test Mode.", kCancel);
  {
    ASSERT_TRUE(f.Run(script));
  }
  // The fallback "?" separates a stored "0" from an option that is not stored at all.
  EXPECT_EQ(GetOption("TestMode", "?"), "0");
  EXPECT_EQ(testsupport::ReadText(LogPath()).find("in Test Mode"), std::string::npos);
  // The second start gets a prompter with no message scripted, since the stored 0 must keep the
  // question from being asked again.
  ScriptedPrompter none;
  ASSERT_TRUE(f.Run(none));
}

// Unlike Cancel, OK leaves the option at 1 and adds the test mode note to the log.
TEST(Startup, TestModeOkIsLogged) {
  StartupFixture f;
  SaveOption("TestMode", "1");
  ScriptedPrompter script;
  script.ExpectMessage("Test Mode", kOK);
  ASSERT_TRUE(f.Run(script));
  EXPECT_NE(testsupport::ReadText(LogPath()).find("; in Test Mode."), std::string::npos);
  EXPECT_EQ(GetOption("TestMode", "?"), "1");
}

TEST(Startup, MissingTemplateFileEndsStartupWithOneLine) {
  StartupFixture f;
  // The fixture has already written this file, so it has to be taken away to reach the failure.
  std::filesystem::remove(f.programFolder / "sampler.dat");
  ScriptedPrompter script;
  script.ExpectMessage("This program will now shut down.", kOK);
  EXPECT_FALSE(f.Run(script));
  // at(0) throws if no message was asked, instead of reading from an empty list.
  const std::string& box = script.asked().at(0);
  EXPECT_NE(box.find("     \"sampler.dat\" - in the folder you're running this program from, which is "),
            std::string::npos);
  EXPECT_EQ(box.find("libdurnix.so\""), std::string::npos);  // the library itself was found
}

// The first run brings 65536 from the machine file into the user's settings. The file still says
// 65536 at the second run, yet the user's 4096 must win.
TEST(Startup, MachineSettingsAreCopiedOnce) {
  StartupFixture f;
  testsupport::TempDir machine;
  setenv("VELUNOR_MACHINE_SETTINGS", machine.path().c_str(), 1);
  testsupport::WriteText(machine / "Roland.Velunor.ini", "[Settings]\nSCSIBufferSize=65536\n");
  BatchPrompter batch;
  ASSERT_TRUE(f.Run(batch));
  EXPECT_EQ(Globals().ScsiBufferSize, 65536);
  SaveOption("SCSIBufferSize", "4096");  // the user's own choice is kept from now on
  ASSERT_TRUE(f.Run(batch));
  EXPECT_EQ(Globals().ScsiBufferSize, 4096);
  // The variable would otherwise outlive the test and point later start-ups at a folder already
  // deleted.
  unsetenv("VELUNOR_MACHINE_SETTINGS");
}

// The three cases throw the program's own Error, a standard exception and a plain int. None may
// escape RunStartupStep: it returns false and logs the step's name with the message, or "unknown
// error" when the thrown value carries none.
TEST(Startup, AFailingStepIsLoggedAndStartupGoesOn) {
  StartupFixture f;
  struct Case {
    const char* name;
    std::function<void()> step;
    const char* line;
  } cases[] = {
      {"settings root", [] { throw Error(5, "no store"); }, "Start-up step settings root failed: no store"},
      {"SCSIBufferSize", [] { throw std::runtime_error("bad number"); },
       "Start-up step SCSIBufferSize failed: bad number"},
      {"note names", [] { throw 7; }, "Start-up step note names failed: unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(RunStartupStep(c.name, c.step));
    EXPECT_NE(testsupport::ReadText(LogPath()).find(c.line), std::string::npos);
  }
  // A step that succeeds returns true and leaves no line in the log.
  bool ran = false;
  EXPECT_TRUE(RunStartupStep("quiet", [&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(testsupport::ReadText(LogPath()).find("Start-up step quiet"), std::string::npos);
}

TEST(Startup, StoredNumbersAreReadUpToTheirDigitsAndBadOnesKeepTheValueHeld) {
  const ProgramGlobals saved = Globals();
  struct Case {
    const char* size;    // SCSIBufferSize as stored
    const char* prefer;  // FixReferencesParentNamePrefer as stored
    int32_t wantSize;
    bool wantPrefer;
  };
  // In the last row, twenty nines are about 10^20, beyond even an unsigned 64-bit number (about
  // 1.8 × 10^19).
  const Case cases[] = {
      {"4096", "0", 4096, false},
      {"  -12kb", "TRUE", -12, true},       // blanks and a sign taken, what follows the digits left
      {"+7", " 3x", 7, true},                // any number but 0 is on
      {"none", "yes", 1234, true},           // no number: the value held stays
      {"99999999999999999999", "", 1234, true},  // too large for any number: the value held stays
  };
  for (const Case& c : cases) {
    // A new fixture for each case gives a new home, so no option stored by the case before is
    // left.
    StartupFixture f;
    SaveOption("SCSIBufferSize", c.size);
    SaveOption("FixReferencesParentNamePrefer", c.prefer);
    // 1234 differs from the usual 32768, so a value that was kept can be told from one reset to
    // the default. Both fields must be set before start-up reads the options.
    Globals().ScsiBufferSize = 1234;
    Globals().FixRefParentNamePrefer = true;
    BatchPrompter batch;
    ASSERT_TRUE(f.Run(batch));
    EXPECT_EQ(Globals().ScsiBufferSize, c.wantSize) << c.size;
    EXPECT_EQ(Globals().FixRefParentNamePrefer, c.wantPrefer) << c.prefer;
  }
  Globals() = saved;
}
