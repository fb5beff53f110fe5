// The sample, Giga and MachFive commands: the editor's rate rules on a copy of the user's file (checked
// with soxi), the write-back only after an edit, the sample operations on the player's temporary file, the
// Giga group modes and the sound-bank combiner confined to its root; their messages go to the asker handed.
#include "directory/sample_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "directory/remap.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "roland/recording_asker.h"
#include "samples/dsp_engine.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;
using testsupport::ReadBytes;

namespace {

// A short sine made by sox at the rate, in the format the extension names.
fs::path MakeSample(const fs::path& path, int rate) {
  fs::create_directories(path.parent_path());
  // 0.01 seconds at 44100 is 441 frames of 4 bytes (two channels of 16 bits), so 1764 bytes of
  // sound; at 48000 it is 480 frames. Sox takes the format from the extension, so path must end in
  // one it knows.
  const auto r = testsupport::Run({"sox", "-n", "-r", std::to_string(rate), "-c", "2", "-b", "16",
                                   path.string(), "synth", "0.01", "sine", "440"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

// Asks soxi, so the header is judged by a program other than the code under test. atoi stops at
// the newline and gives 0 when no number was printed.
int SoxiRate(const std::string& path) {
  const auto r = testsupport::Run({"soxi", "-r", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return std::atoi(r.out.c_str());
}

// Members are built in the order declared: home comes first, so the temporary home is in place
// before the constructor body saves the setting, and dir comes before editor, whose initialiser
// uses it. Reordering them breaks this.
struct EditorSetup {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  ScriptedPrompter prompter;
  fs::path editor = dir / "editor";
  EditorSetup() {
    // The script has to exist, since a path to a missing file is refused with a message, but it is
    // not run: the tests hand in runners that do the editor's part.
    testsupport::WriteText(editor, "#!/bin/sh\n");
    SaveOption("SampleEditorPath", editor.string());
   
  }
  ~EditorSetup() {}
};

// The editor command with its questions put to the prompter given (the one the setup installs).
int32_t RunEditor(Prompter& prompter, const std::vector<EditorItem>& items, const EditorRunner& run) {
  PrompterAsker asker(prompter);
  return RunSampleEditor(asker, items, run);
}

// A bank given marks the item as a SampleTank sample. bank is tested for emptiness before it is
// moved from, and the two statements must keep that order.
EditorItem Item(const fs::path& file, std::string text, std::string bank = {}) {
  EditorItem e;
  e.path = file.string();
  e.text = std::move(text);
  e.sampleTank = !bank.empty();
  e.bank = std::move(bank);
  return e;
}

// A SampleTank 1 information file whose sample headers hold the lengths given.
void WriteSampleTankInfo(const fs::path& path, const std::vector<uint32_t>& lengths) {
  // The sample headers start at byte 304 and take 32 bytes each, with the length at byte 12 of the
  // header, low byte first. For the second of {100, 1764, 50} that is byte 304 + 32 + 12 = 348.
  std::vector<uint8_t> b(304, 0);
  b[0] = 'I', b[1] = '1', b[2] = 'T', b[3] = 'S', b[5] = 1;
  for (uint32_t len : lengths) {
    const size_t at = b.size();
    b.resize(at + 32, 0);
    for (int i = 0; i < 4; ++i) b[at + 12 + size_t(i)] = uint8_t(len >> (8 * i));
  }
  testsupport::WriteBytes(path, b);
}

// The data chunk of a WAV file (the canonical 44-byte header sox writes for 16-bit PCM).
std::vector<uint8_t> WavData(const fs::path& file) {
  const std::vector<uint8_t> all = ReadBytes(file);
  return std::vector<uint8_t>(all.begin() + 44, all.end());
}

}  // namespace

TEST(SampleEditor, RateOfferedToTheEditor) {
  // The editor gets the nearer of two rates. 33075 is the midpoint of 22050 and 44100 and goes up;
  // 32000 lies below it and goes down. Rates beyond the pair take the nearer end, as 96000 does
  // with 44100.
  const std::pair<int, int> cases[] = {{44100, 44100}, {22050, 22050}, {48000, 44100}, {96000, 44100},
                                       {32000, 22050}, {11025, 22050}, {8000, 22050},  {33075, 44100}};
  for (const auto& [rate, offered] : cases) EXPECT_EQ(EditorSampleRate(rate), offered) << rate;
}

TEST(SampleEditor, EditsACopyAndRestoresTheRateExactly) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  struct Case {
    const char* name;
    int rate;
    int offered;
  };
  // The AIFF rates need a new exponent as well as a new mantissa.
  const Case cases[] = {{"s48.wav", 48000, 44100}, {"s11.aif", 11025, 22050}, {"s96.aif", 96000, 44100},
                        {"s44.wav", 44100, 44100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSetup s;
    const fs::path file = MakeSample(s.dir / "user" / c.name, c.rate);
    const std::vector<uint8_t> original = ReadBytes(file);
    std::string seen;
    const int32_t written = RunEditor(s.prompter, {Item(file, c.name)}, [&](const std::vector<std::string>& argv) {
      EXPECT_EQ(argv.size(), 2u);
      EXPECT_EQ(argv[0], s.editor.string());
      EXPECT_NE(argv[1], file.string()) << "the editor gets a copy";
      EXPECT_EQ(fs::path(argv[1]).filename(), c.name);
      // The rate in the copy is already changed when the editor starts: s11.aif is at 11025 on
      // disk and reads 22050 here.
      EXPECT_EQ(SoxiRate(argv[1]), c.offered);
      EXPECT_EQ(ReadBytes(file), original) << "the user's file is untouched while the editor runs";
      // The editor inverts the sound and saves.
      ByteBuffer buf;
      ProcessSampleFile(asker, argv[1], buf, dspop::kInvert);
      // fs::remove returns false for a file that does not exist, so this line does not depend on
      // the operation having made a backup of the copy.
      fs::remove(argv[1] + ".bak");
      seen = argv[1];
      return 0;
    });
    EXPECT_EQ(written, 1);
    EXPECT_EQ(SoxiRate(file.string()), c.rate);
    const std::vector<uint8_t> edited = ReadBytes(file);
    // Equal size means that no frames were lost or added on the way to the offered rate and back:
    // the 480 frames of s48.wav would have become 441 if the sound had been resampled to 44100.
    ASSERT_EQ(edited.size(), original.size());
    EXPECT_NE(edited, original) << "the edit arrived";
    EXPECT_FALSE(fs::exists(seen)) << "the copy is removed";
    EXPECT_FALSE(fs::exists(file.string() + ".bak"));
  }
}

TEST(SampleEditor, AnUnchangedFileIsNotWrittenBack) {
  EditorSetup s;
  // At 48000 the copy's rate is changed for the editor, so copy and original differ even without
  // an edit. The result 0 shows that this difference alone does not count as one.
  const fs::path file = MakeSample(s.dir / "a.wav", 48000);
  const auto before = fs::last_write_time(file);
  const std::vector<uint8_t> original = ReadBytes(file);
  EXPECT_EQ(RunEditor(s.prompter, {Item(file, "a.wav")}, [](const std::vector<std::string>&) { return 0; }), 0);
  EXPECT_EQ(ReadBytes(file), original);
  // The time is compared as well, since writing the same bytes back would pass the check on the
  // contents.
  EXPECT_EQ(fs::last_write_time(file), before);
}

TEST(SampleEditor, RefusalsComeBeforeTheEditorRuns) {
  struct Case {
    const char* name;
    std::string editorSetting;  // "" none, "missing" a path that does not exist
    const char* message;
  };
  const Case cases[] = {
      {"no editor", "", "No Sample Editor has been specified."},
      {"editor gone", "missing", "Sample Editor gone-editor cannot be found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorSetup s;
    // The setup has already saved a valid editor path, so each case overwrites the setting after s
    // is built.
    if (c.editorSetting.empty()) SaveOption("SampleEditorPath", "");
    if (c.editorSetting == "missing") SaveOption("SampleEditorPath", (s.dir / "gone-editor").string());
    const fs::path file = MakeSample(s.dir / "a.wav", 44100);
    s.prompter.ExpectMessage(c.message, kOK);
    bool ran = false;
    RunEditor(s.prompter, {Item(file, "Sample001")}, [&](const std::vector<std::string>&) {
      ran = true;
      return 0;
    });
    EXPECT_FALSE(ran);
  }
}

TEST(SampleEditor, EditedSampleTankSampleGoesIntoItsBankOnlyAtItsLength) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EditorSetup s;
  // Made as .wav and renamed, since sox could not tell the format from .tmp; the renamed file
  // still holds WAV data.
  const fs::path player = MakeSample(s.dir / "mph2.wav", 44100);
  fs::rename(player, s.dir / "mph2.tmp");
  const fs::path tmp = s.dir / "mph2.tmp";
  const uint32_t length = uint32_t(WavData(tmp).size());
  const fs::path bank = s.dir / "inst";
  // Sample002 is the middle one of three: it starts at byte 100 of inst.stw and ends at 100 + 1764
  // = 1864, with 50 bytes of the third sample after it.
  WriteSampleTankInfo(s.dir / "inst.sti", {100, length, 50});
  const std::vector<uint8_t> wave(100 + length + 50, 0x55);
  testsupport::WriteBytes(s.dir / "inst.stw", wave);
  auto invert = [&](const std::vector<std::string>& argv) {
    ByteBuffer buf;
    ProcessSampleFile(asker, argv[1], buf, dspop::kInvert);
    return 0;
  };

  // No edit: no question.
  EXPECT_EQ(RunEditor(s.prompter, {Item(tmp, "Sample002", bank.string())},
                      [](const std::vector<std::string>&) { return 0; }),
            0);
  // An edit answered No leaves the bank; Yes writes the sample's own place and nothing else.
  s.prompter.ExpectMessage("Write into existing file?", kNo);
  // The result is 1 although the answer is No: it counts the edited item, and writing into the
  // bank is a separate step.
  EXPECT_EQ(RunEditor(s.prompter, {Item(tmp, "Sample002", bank.string())}, invert), 1);
  EXPECT_EQ(ReadBytes(s.dir / "inst.stw"), wave);
  s.prompter.ExpectMessage("Write into existing file?", kYes);
  EXPECT_EQ(RunEditor(s.prompter, {Item(tmp, "Sample002", bank.string())}, invert), 1);
  const std::vector<uint8_t> after = ReadBytes(s.dir / "inst.stw");
  ASSERT_EQ(after.size(), wave.size());
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 100, after.begin() + 100 + length), WavData(tmp));
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 100), std::vector<uint8_t>(100, 0x55));
  EXPECT_EQ(std::vector<uint8_t>(after.end() - 50, after.end()), std::vector<uint8_t>(50, 0x55));

  // An edit that changes the length would run into the next sample: refused.
  s.prompter.ExpectMessage("Write into existing file?", kYes).ExpectMessage("was not changed", kOK);
  EXPECT_EQ(RunEditor(s.prompter, {Item(tmp, "Sample002", bank.string())},
                            [](const std::vector<std::string>& argv) {
                              // 0.01 seconds at 22050 is about 220 frames, roughly half of the
                              // 1764 bytes the bank holds for Sample002. Sox picks the format from
                              // argv[1], so the copy must carry a sample extension although the
                              // player's file ends in .tmp.
                              MakeSample(argv[1], 22050);  // a new, shorter recording
                              return 0;
                            }),
            1);
  EXPECT_EQ(ReadBytes(s.dir / "inst.stw"), after);
}

TEST(SampleEditor, AnEditorThatCannotStartIsReported) {
  EditorSetup s;
  const fs::path file = MakeSample(s.dir / "a.wav", 44100);
  s.prompter.ExpectMessage("could not be started", kOK);
  const std::vector<uint8_t> original = ReadBytes(file);
  // A runner result of -1 means the editor did not start. Two items are passed, one message is
  // scripted, and neither item counts as written.
  EXPECT_EQ(RunEditor(s.prompter, {Item(file, "a"), Item(file, "b")},
                            [](const std::vector<std::string>&) { return -1; }),
            0);
  EXPECT_EQ(ReadBytes(file), original);
}

TEST(SampleOperations, PlayerFileIsProcessedWithoutTouchingSiblings) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path tmp = MakeSample(dir / "sample.wav", 44100);
  fs::rename(tmp, dir / "mph1.tmp");
  // The sibling shares the stem mph1, so an operation that swapped .tmp for .wav to get a working
  // name would overwrite it.
  const fs::path sibling = MakeSample(dir / "mph1.wav", 22050);
  const std::vector<uint8_t> siblingBytes = ReadBytes(sibling);
  const std::vector<uint8_t> before = ReadBytes(dir / "mph1.tmp");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(RunSampleOperation(asker, (dir / "mph1.tmp").string(), dspop::kInvert));
  EXPECT_NE(ReadBytes(dir / "mph1.tmp"), before);
  EXPECT_EQ(ReadBytes(dir / "mph1.tmp").size(), before.size());
  EXPECT_EQ(ReadBytes(sibling), siblingBytes);

  // A WAV file on the PC is changed in place.
  const std::vector<uint8_t> wav = ReadBytes(sibling);
  ASSERT_TRUE(RunSampleOperation(asker, sibling.string(), dspop::kInvert));
  EXPECT_NE(ReadBytes(sibling), wav);
}

TEST(SampleOperations, NoPlayerFileIsReported) {
  testsupport::ScopedHome home;
  ScriptedPrompter prompter;
  prompter.ExpectMessage("no sample", kOK);
 
  PrompterAsker asker(prompter);
  EXPECT_FALSE(RunSampleOperation(asker, "", dspop::kNormalize));
 
}

TEST(GigaCommands, GroupModesAndTheEditorCommandLine) {
  struct Case {
    bool stereoToMono, allowKeySwitch;
    int mode;
  };
  // The two switches act independently: from 769, StereoToMono adds 512 and AllowKeySwitch takes
  // off 256. With both, 769 + 512 - 256 = 1025.
  for (const Case& c : {Case{false, false, 769}, Case{true, false, 1281}, Case{false, true, 513}, Case{true, true, 1025}}) {
    ExtractionSwitches sw;
    sw.StereoToMono = c.stereoToMono;
    sw.AllowKeySwitch = c.allowKeySwitch;
    EXPECT_EQ(GigaGroupMode(sw), c.mode);
  }
  testsupport::ScopedHome home;
  std::vector<std::vector<std::string>> runs;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The editor is run once for each file, with its own path as argv[0] and the file's as argv[1].
  RunGigaEditor(asker, {"/x/a \"quoted\".gig", "/x/b.gig"}, [&](const std::vector<std::string>& argv) {
    runs.push_back(argv);
    return 0;
  });
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0][1], "/x/a \"quoted\".gig") << "names pass as one argument, quotes and all";
  EXPECT_EQ(fs::path(runs[0][0]).filename(), "gsedit.exe");
}

TEST(MachFiveCombiner, MovesBankFilesUpWithinTheRoot) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path root = dir / "banks";
  auto touch = [](const fs::path& p) {
    fs::create_directories(p.parent_path());
    testsupport::WriteText(p, p.filename().string());
  };
  // A file moves up by dropping the folder above its own: One.M5b/Samples/kick.wav goes to
  // Samples/kick.wav. The bank ending appears as .M5b and .m5b, and both spellings count.
  for (const char* f : {"One.M5b/Samples/kick.wav", "One.M5b/Presets/lead.m5p", "One.M5b/top.wav",
                        "One.M5b/Samples/Deep/snare.aif", "One.M5b/Samples/readme.txt", "two.m5b/Samples/kick.wav",
                        "two.m5b/Samples/hat.wav"})
    touch(root / f);
  int32_t banks = 0;
  BatchPrompter batch;
  SilentStatusSink status;
  batch.SetStatusSink(&status);
  PrompterAsker asker(batch);
  // Of the seven files four move: the kick.wav of One.M5b, lead.m5p, snare.aif and hat.wav.
  // top.wav, readme.txt and the second kick.wav stay.
  EXPECT_EQ(CombineMachFiveBanks(asker, root.string(), banks), 4);
  EXPECT_EQ(banks, 2);
  // On the status window of the asker: the banks' folders as the search finds them.
  EXPECT_EQ(status.texts, (std::vector<std::string>{"Combing Banks...", "Found \"Presets\"", "Found \"Samples\"",
                                                    "Found \"Deep\"", "Found \"Samples\""}));
  EXPECT_EQ(status.shown, 1);
  EXPECT_FALSE(status.visible);
  EXPECT_EQ(StatusNestingCount(), 0);
  // The four folders are made in the root even when, as with Backup and Performances here, no file
  // goes into them.
  for (const char* f : {"Backup", "Performances", "Presets", "Samples"}) EXPECT_TRUE(fs::is_directory(root / f)) << f;
  EXPECT_TRUE(fs::exists(root / "Samples/kick.wav"));
  EXPECT_TRUE(fs::exists(root / "Samples/hat.wav"));
  EXPECT_TRUE(fs::exists(root / "Presets/lead.m5p"));
  EXPECT_TRUE(fs::exists(root / "One.M5b/Deep/snare.aif")) << "two levels up from Samples/Deep";
  EXPECT_TRUE(fs::exists(root / "One.M5b/top.wav")) << "its target would lie outside the root";
  EXPECT_FALSE(fs::exists(dir / "top.wav"));
  EXPECT_TRUE(fs::exists(root / "One.M5b/Samples/readme.txt"));
  EXPECT_TRUE(fs::exists(root / "two.m5b/Samples/kick.wav")) << "a name already at the target stays";
  EXPECT_EQ(testsupport::ReadText(root / "Samples/kick.wav"), "kick.wav");
}

TEST(MachFiveCombiner, RootWithoutBanksIsLeftAlone) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "plain/Samples");
  testsupport::WriteText(dir / "plain/Samples/a.wav", "a");
  int32_t banks = 7;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(CombineMachFiveBanks(asker, (dir / "plain").string(), banks), 0);
  EXPECT_EQ(banks, 0);
  EXPECT_FALSE(fs::exists(dir / "plain/Presets"));
  EXPECT_FALSE(fs::exists(dir / "plain/Backup"));
}

TEST(MachFiveCombiner, AsksForTheRootAndAgain) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "r/a.M5b/Samples");
  testsupport::WriteText(dir / "r/a.M5b/Samples/x.wav", "x");
  ScriptedPrompter prompter;
  // The OK to "Again?" brings the folder question a second time; the empty answer there is a
  // cancel and ends the loop.
  prompter.ExpectFolder("MachFive", (dir / "r").string()).ExpectMessage("Again?", kOK);
  prompter.ExpectFolder("MachFive", std::nullopt);
 
  PrompterAsker asker(prompter);
  RunMachFiveCombiner(asker);
 
  EXPECT_TRUE(fs::exists(dir / "r/Samples/x.wav"));
}

// The commands' messages go to the asker they are handed.
TEST(SampleCommands, MessagesGoToTheAskerTheyAreHanded) {
  testsupport::ScopedHome home;  // no sample editor set
  testsupport::TempDir dir;
  const EditorRunner cannotStart = [](const std::vector<std::string>&) { return -1; };
  struct Row {
    const char* name;
    std::function<void(Asker&)> run;
    std::string text;
  };
  // The editor row passes no items and still expects the message about the setting, so that check
  // comes before the items are looked at.
  const std::vector<Row> rows = {
      {"sample operation without a file", [](Asker& a) { EXPECT_FALSE(RunSampleOperation(a, "", dspop::kInvert)); },
       "There is no sample in the wave player to process."},
      {"sample editor not set", [](Asker& a) { EXPECT_EQ(RunSampleEditor(a, {}), 0); },
       "No Sample Editor has been specified."},
      {"Giga editor that cannot start", [&](Asker& a) { RunGigaEditor(a, {"/x/a.gig"}, cannotStart); },
       "could not be started"},
      {"Giga extraction of no instrument",
       [&](Asker& a) { RunGigaExtraction(a, GigaExtraction::kInstrument, (dir / "none.gig" / "Piano").string()); },
       "Choose an instrument inside a .gig file to extract it."},
      {"Reason remap",
       [](Asker& a) {
         std::vector<std::string> files;
         // The length 7 is given because a plain conversion would stop at the first null. The
         // literal is split there since \072 would be read as one octal escape: the bytes are 6,
         // 0, null, 7, 2, null, x.
         std::string rules("60\0" "72\0x", 7);
         EXPECT_EQ(RemapSamples(a, files, rules), 2);
       },
       "Finished remapping samples."},
  };
  for (const Row& row : rows) {
    rolandtest::RecordingAsker recorder;
    row.run(recorder);
    // ASSERT guards the access to asked[0]; when it fails it ends the whole test, so the rows
    // after it are not run.
    ASSERT_EQ(recorder.asked.size(), 1u) << row.name;
    EXPECT_EQ(recorder.asked[0].kind, QuestionKind::Message) << row.name;
    EXPECT_NE(recorder.asked[0].text.find(row.text), std::string::npos) << row.name << ": " << recorder.asked[0].text;
  }
}
