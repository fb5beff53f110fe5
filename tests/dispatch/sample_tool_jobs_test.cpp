// The sample-tool and starter codes that run over the whole list: header-only tools, the empty starters,
// the remap without rules and the pitch adjustment with its asked target rate.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "dispatch/custom_functions.h"
#include "dispatch/popup_commands.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

using namespace velunor;
using namespace velunor::dispatch;
namespace fs = std::filesystem;

namespace {

// The fixture for the tools that must survive bad input: one readable WAV, one damaged file and
// one path that is never created. `dir` has to stay the first member, because the initialisers of
// `good` and `broken` build their paths from it and members are initialised in declaration order.
struct Files {
  testsupport::TempDir dir;
  fs::path good = dir / "good.wav";
  fs::path broken = dir / "broken.wav";
  Files() {
    wavfixture::WriteWav(good, 400, true);
    // The length 16 is given because the text holds NUL bytes; without it the string would end
    // after the fifth byte. The file has the RIFF and WAVE marks, but stops inside its first chunk
    // header: the name `junk` with no size after it.
    testsupport::WriteText(broken, std::string("RIFF\x10\0\0\0WAVEjunk", 16));
  }
  std::vector<std::string> List() const { return {good.string(), broken.string(), (dir / "gone.wav").string()}; }
};

}  // namespace

// A damaged or missing file neither stops these tools nor changes their answer: the result is 2
// and the list is emptied, as for a list of good files.
TEST(SampleToolJobs, HeaderToolsReadEveryHeaderWriteNothingAndEmptyTheList) {
  testsupport::ScopedHome home;
  for (int32_t code : {kToolSliceSamples, kToolSplitStereo, kToolCombineMono}) {
    Files f;
    const auto good = testsupport::ReadBytes(f.good), broken = testsupport::ReadBytes(f.broken);
    ScriptedPrompter script;  // no question may be asked
    PrompterAsker asker(script);
    ASSERT_TRUE(IsFileListJob(code)) << code;
    std::vector<std::string> list = f.List();
    EXPECT_EQ(RunFileListJob(asker, code, list), 2) << code;
    EXPECT_TRUE(list.empty()) << code;
    EXPECT_EQ(testsupport::ReadBytes(f.good), good) << code;
    EXPECT_EQ(testsupport::ReadBytes(f.broken), broken) << code;
    // Exactly two entries means that no output was written beside the sources and that `gone.wav`
    // was not created by the attempt to read it.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.dir.path()), fs::directory_iterator()), 2) << code;
  }
}

// The counterpart of the header tools: 0 instead of 2, and the entry stays in the list. The codes
// still count as list jobs, so they take the same path through `RunFileListJob`.
TEST(SampleToolJobs, EmptyStartersReturnNothingDoneAndKeepTheList) {
  testsupport::ScopedHome home;
  ScriptedPrompter script;
  PrompterAsker asker(script);
  for (int32_t code : {kToolSendBugReports, kToolModifySampleTank}) {
    std::vector<std::string> list{"/nowhere/a.gig"};
    ASSERT_TRUE(IsFileListJob(code)) << code;
    EXPECT_EQ(RunFileListJob(asker, code, list), 0) << code;
    EXPECT_EQ(list.size(), 1u) << code;
  }
}

TEST(SampleToolJobs, RemapWithoutRulesEndsAtOnce) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path patch = dir / "keys.sxt";
  // A bare header of 12 bytes, the big-endian length 4 covering only `PTCH`. The explicit count
  // keeps the NUL bytes.
  testsupport::WriteText(patch, std::string("FORM\0\0\0\x04PTCH", 12));
  // The rules question cancelled, or answered with nothing.
  for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
    ScriptedPrompter script;
    script.ExpectInput("from=to pairs", answer);
    PrompterAsker asker(script);
    std::vector<std::string> list{patch.string()};
    // Having no rules counts as finished, not as nothing done: the answer is 2 and the list is
    // emptied, though the patch keeps its 12 bytes.
    EXPECT_EQ(RunFileListJob(asker, kToolRemapSamples, list), 2);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(testsupport::ReadBytes(patch).size(), 12u);
  }
}

TEST(SampleToolJobs, RemapRulesAreTypedAsKeyPairs) {
  struct Case {
    const char* typed;
    bool ok;
    // Each pair is stored as from, NUL, to, NUL, space, so `36=48` takes 2+1+2+1+1 = 7 bytes and
    // two such pairs take 14. The literals are split after the first NUL because `\048` would be
    // read as the octal escape `\04` followed by an 8.
    std::string rules;
  } cases[] = {
      {"36=48", true, std::string("36\0" "48\0 ", 7)},
      {"36=48 , 37:49", true, std::string("36\0" "48\0 " "37\0" "49\0 ", 14)},
      {"0=127", true, std::string("0\0" "127\0 ", 7)},
      {"36=128", false, ""},
      {"36", false, ""},
      {"=48", false, ""},
      {"a=b", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    // Starts non-empty so that a refused text is seen to clear the rules; a parser that left them
    // alone on failure would still hold `old`.
    std::string rules = "old";
    EXPECT_EQ(ParseRemapRuleText(c.typed, rules), c.ok) << c.typed;
    EXPECT_EQ(rules, c.rules) << c.typed;
  }
  // Through the job: a patch of one zone over keys 36..47; a bad text is asked again, then 40=52 moves it.
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::vector<uint8_t> v = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'T', 'C', 'H', 'C', 'A', 'T', ' ', 0, 0, 0, 0};
  const size_t body = v.size(), size = 31 + 241 + 1 - 8;
  // Everything not set below stays zero. The whole image is 20 bytes of headers, 8 of chunk header
  // and 265 of body, 293 in all.
  v.resize(body + 8 + size, 0);
  std::copy_n("BODY", 4, v.begin() + body);
  v[body + 7] = static_cast<uint8_t>(size);
  v[body + 30] = 1;
  // The zone's lowest and highest key, read back at the same offsets after the job.
  v[body + 31 + 1] = 36, v[body + 31 + 2] = 47;
  testsupport::WriteBytes(dir / "keys.sxt", v);
  ScriptedPrompter script;
  // The order is part of the test: the dash makes the first text invalid, the message reports it,
  // and the same question comes again before any remapping is reported.
  script.ExpectInput("from=to pairs", "40-52")
      .ExpectMessage("is not a list of from=to key pairs", kOK)
      .ExpectInput("from=to pairs", "40=52")
      .ExpectMessage("Finished remapping samples.", kOK);
  PrompterAsker asker(script);
  std::vector<std::string> list{(dir / "keys.sxt").string()};
  EXPECT_EQ(RunFileListJob(asker, kToolRemapSamples, list), 2);
  EXPECT_EQ(script.remaining(), 0u);
  const auto after = testsupport::ReadBytes(dir / "keys.sxt");
  // Stops the test here on a size change, since the lines below index into the bytes read back.
  ASSERT_EQ(after.size(), v.size());
  // The rule's source key 40 lies inside the zone, and the whole zone moves by 52 - 40 = 12 keys:
  // 36 becomes 48 and 47 becomes 59.
  EXPECT_EQ(after[body + 31 + 1], 48);
  EXPECT_EQ(after[body + 31 + 2], 59);
}

TEST(SampleToolJobs, PitchTargetRateIsAskedOnceAndCheckedBeforeAnythingIsDone) {
  testsupport::ScopedHome home;
  struct Case {
    std::optional<std::string> answer;
    int32_t rate;
  };
  // The accepted range is 1000 to 384000 with both ends included, checked one step outside each
  // end. Spaces around the number are ignored, but a trailing letter refuses it. Cancel, an empty
  // answer and a refused number all give 0.
  const Case cases[] = {{std::nullopt, 0}, {"", 0},        {"999", 0},    {"384001", 0},  {"22050x", 0},
                        {"-44100", 0},     {"1000", 1000}, {" 22050 ", 22050}, {"384000", 384000}};
  for (const Case& c : cases) {
    ScriptedPrompter script;
    script.ExpectInput("Target sample rate in Hz:", c.answer);
    PrompterAsker asker(script);
    EXPECT_EQ(AskPitchTargetRate(asker), c.rate) << c.answer.value_or("(cancel)");
  }
  Files f;
  const auto before = testsupport::ReadBytes(f.good);
  {
    ScriptedPrompter script;
    // 12 is below the lowest rate, so the job ends with 0 before it touches the file.
    script.ExpectInput("Target sample rate in Hz:", "12");
    PrompterAsker asker(script);
    std::vector<std::string> list{f.good.string()};
    EXPECT_EQ(RunFileListJob(asker, kToolPitchAdjust, list), 0);
    EXPECT_EQ(testsupport::ReadBytes(f.good), before);
  }
  // Two files, one question; the data of the good file halves at half its rate.
  ScriptedPrompter script;
  script.ExpectInput("Target sample rate in Hz:", "22050");
  // Belongs to the broken file, which is first in the list: OK at its error box lets the job go on
  // to the good one.
  script.ExpectMessage("non-fatal", kOK);
  script.ExpectMessage("Finished pitch adjusting sample files.", kOK);
  PrompterAsker asker(script);
  std::vector<std::string> list{f.broken.string(), f.good.string()};
  EXPECT_EQ(RunFileListJob(asker, kToolPitchAdjust, list), 2);
  EXPECT_EQ(script.remaining(), 0u);
  // 400 values at half the rate give about 200; the tolerance of 2 leaves room for rounding at the
  // ends of the resampled data.
  EXPECT_NEAR(static_cast<double>(testsupport::WavDataWords(f.good).size()), 200.0, 2.0);
}

TEST(SampleToolJobs, MenuEntriesOfTheCodesFindTheirJob) {
  testsupport::ScopedHome home;
  for (std::string_view name : {"mnuPitchAdjust_Click", "mnuSampleTools_SliceSamples_Click", "mnuFixReferencesREMAP_Click",
                                "mnuSampleTools_SplitStereoSamples_Click", "mnuSampleTools_CombineMonoSamples_Click",
                                "StartSendBugReports", "StartSampleTankModify"}) {
    const MenuCommand* command = FindMenuCommand(name);
    // An assertion that ends the test, because the next line dereferences the pointer. It also
    // covers the unchecked lookup of the slice command further down, whose name is in this list.
    ASSERT_NE(command, nullptr) << name;
    EXPECT_TRUE(CommandHasWriter(*command)) << name;
  }
  Files f;
  ScriptedPrompter script;
  PrompterAsker asker(script);
  EXPECT_EQ(RunMenuCommand(asker, *FindMenuCommand("mnuSampleTools_SliceSamples_Click"), {f.good.string()}), 2);
  EXPECT_TRUE(script.asked().empty());
}

TEST(SampleToolJobs, StartersWithoutAJobDoNothingAndSayNothing) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path sth = dir / "lead.sth", stip = dir / "lead.stip";
  testsupport::WriteText(sth, "not read");
  testsupport::WriteText(stip, "not read");
  for (std::string_view name : {"StartCreateSampleTankInstruments", "StartUpdateSampleTankPresets",
                                "StartConvertSampleTank1To2", "StartConvertSampleTank2To1", "StartCopySampleTankID",
                                "StartCombineSampleTankInstruments", "StartCombineSampleTankRegionSets"}) {
    const MenuCommand* command = FindMenuCommand(name);
    ASSERT_NE(command, nullptr) << name;
    ScriptedPrompter script;  // no question may be asked
    PrompterAsker asker(script);
    // Gives the one command with this code the `.stip` file and the others the `.sth` file.
    const std::string file = command->code == 2087 ? stip.string() : sth.string();
    EXPECT_EQ(RunMenuCommand(asker, *command, {file}), 0) << name;
    EXPECT_TRUE(script.asked().empty()) << name;
  }
  // Still the 8 bytes of `not read`; together with the count of two entries below, this shows that
  // nothing was rewritten or added.
  EXPECT_EQ(testsupport::ReadBytes(sth).size(), 8u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Answers 0 like the silent starters above, but tells the user why, with the conversion's name in
// front of the message.
TEST(SampleToolJobs, ACommandWithoutAWriterSaysSo) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path sxt = dir / "pad.sxt";
  testsupport::WriteText(sxt, "not read");
  ScriptedPrompter script;
  script.ExpectMessage("Reason Template: this program has no writer for this conversion.", kOK);
  PrompterAsker asker(script);
  EXPECT_EQ(RunMenuCommand(asker, *FindMenuCommand("mnuTemplateReason_Click"), {sxt.string()}), 0);
  EXPECT_EQ(script.remaining(), 0u);
}
