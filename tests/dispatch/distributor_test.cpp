// The dispatcher: paths and families, the target types of a drop (chooser, desktop targets, kept lists),
// the routes it has and the not-supported exit of those it has not.
#include <gtest/gtest.h>

#include <functional>

#include "dispatch/bulk.h"
#include "dispatch/custom_functions.h"
#include "dispatch/dispatch_options.h"
#include "dispatch/distributor.h"
#include "dispatch/drop.h"
#include "dispatch/matrix.h"
#include "dispatch/pcroutes.h"
#include "dispatch/popup_commands.h"
#include "dispatch_fixtures.h"
#include "foundation/filetype_codes.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/typenames.h"
#include "roland/recording_asker.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using namespace dispatchtest;
using testsupport::TempDir;

TEST(Distributor, SourcePathsAndFamilies) {
  struct Case {
    const char* treePath;
    const char* sourcePath;
    int32_t family;
  };
  const Case cases[] = {
      {"SCSI-ATAPI Drives\\704\\VOL", "704\\VOL", 11},
      {"My Computer\\Audio Cd", "23040\\", 360},
      {"650\\Partition A", "650\\Partition A", 10},
      {"/home/u/kit.sfz", "/home/u/kit.sfz", 1},
      {"1024\\x", "1024\\x", 16},
  };
  BatchPrompter batch;
  PrompterAsker asker(batch);
  for (const Case& c : cases) {
    EXPECT_EQ(SourcePathOf(c.treePath, ""), c.sourcePath) << c.treePath;
    EXPECT_EQ(SourceFamilyOf(asker, c.sourcePath), c.family) << c.treePath;
  }
  EXPECT_EQ(SourcePathOf("Virtual Drives\\x", "{/img/a.iso}"), "{/img/a.iso}\\");
  EXPECT_EQ(DestFamilyOf(asker, "/media/card/"), 1);
  EXPECT_EQ(DestFamilyOf(asker, "Virtual Drives\\"), 0);
  EXPECT_EQ(DestFamilyOf(asker, "650\\"), 10);
}

// Three SFZ instruments dropped on a Fantom node: one chooser question, target 305, three calls, every
// instrument written into the card.
TEST(Distributor, ThreeItemsOnAFantomNode) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, card;
  MakeCard(card.path());
  for (const char* n : {"a", "b", "c"}) MakeSfz(src.path(), n);
  CDirectory source, dest;
  source.Path = src.path().string();
  dest.Path = card.path().string();
  dest.FileType = ft::kFantom;
  ScriptedPrompter prompter;
  prompter.ExpectList("Translate into which format?", ChooserIndexOf(".sfz", ft::kFantom));
  std::vector<std::string> paths, names;
  for (const char* n : {"a.sfz", "b.sfz", "c.sfz"}) {
    names.push_back(n);
    paths.push_back(DragPathOf(source, n, ""));
  }
  PrompterAsker asker(prompter);
  const DropOutcome out = TranslateDrop(asker, source, dest, paths, names);
  EXPECT_EQ(out.calls, 3);
  EXPECT_EQ(out.lastResult, dr::kFinished);
  EXPECT_TRUE(out.addLazyChild);
  EXPECT_EQ(State().TargetTypes, std::vector<int32_t>{ft::kFantom});
  EXPECT_FALSE(State().TargetTypesKept) << "cleared after the drop";
  EXPECT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_TRUE(fs::exists(card / "Roland" / "Snd" / "fans.svd"));
}

// A first result that says stop ends the drop after one call; nothing is written.
TEST(Distributor, FirstStopEndsTheDrop) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, card;
  MakeCard(card.path());
  MakeSfz(src.path(), "b");
  CDirectory source, dest;
  source.Path = src.path().string();
  dest.Path = card.path().string();
  ScriptedPrompter prompter;
  // A single sample mapped into an instrument target that no output object writes here fails first.
  const int exs = ChooserIndexOf(".wav", ft::kExs24);
  ASSERT_GE(exs, 0);
  prompter.ExpectList("Translate into which format?", exs);
  prompter.ExpectMessage("no writer for that target", kOK);
  const std::vector<std::string> names{"one.wav", "b.sfz", "b.sfz"};
  std::vector<std::string> paths;
  for (const auto& n : names) paths.push_back(DragPathOf(source, n, ""));
  PrompterAsker asker(prompter);
  const DropOutcome out = TranslateDrop(asker, source, dest, paths, names);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.lastResult, dr::kFailed);
  EXPECT_FALSE(out.addLazyChild);
  EXPECT_EQ(CountFiles(card.path()), 0u);
}

// Routes that this program does not have end with the message before anything is read or written.
TEST(Distributor, RoutesNotBuiltAreRefusedBeforeAnySideEffect) {
  testsupport::ScopedHome home;
  TempDir src;
  MakeSfz(src.path(), "kit");
  const size_t before = CountFiles(src.path());
  struct Case {
    std::string source, tree, dest;
  };
  const Case cases[] = {
      {src.path().string(), (src / "kit.sfz").string(), "650\\"},         // PC file onto an Akai disk
      {"704\\VOL", "704\\VOL\\PRESET", src.path().string()},            // E-mu source
      {"650\\Partition A", "650\\Partition A\\VOL", "896\\"},  // Akai source onto an S-700 disk
  };
  for (const Case& c : cases) {
    const FreshDrop freshDrop;
    ScriptedPrompter prompter;
    prompter.ExpectMessage(kNotSupportedText, kOK);
    CDirectory source, dest;
    source.Path = c.source;
    dest.Path = c.dest;
    std::string tree = c.tree, text = "x";
    bool single = true;
    PrompterAsker asker(prompter);
    EXPECT_EQ(TDistributor(asker, source, dest, tree, text, single), dr::kFailed) << c.tree;
    EXPECT_EQ(prompter.remaining(), 0u) << c.tree;
  }
  EXPECT_EQ(CountFiles(src.path()), before);
}

TEST(Distributor, FamiliesWithoutRoutesFinishWithoutQuestions) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir dest;
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  for (const char* tree : {"1024\\VOICE", "22528\\x"}) {  // Yamaha (16), WaveFrame (352)
    CDirectory s, d;
    d.Path = dest.path().string();
    std::string path = tree, text;
    bool single = true;
    EXPECT_EQ(TDistributor(asker, s, d, path, text, single), dr::kFinished) << tree;
  }
  EXPECT_TRUE(prompter.asked().empty());
}

TEST(Distributor, DesktopTargetWinsOverAKeptList) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, dest;
  MakeSfz(src.path(), "kit");
  State().TargetTypes = {ft::kFantom};
  State().TargetTypesKept = true;
  State().view.selectedNodeFullPath = "Desktop\\Giga Folder";
  BatchPrompter batch;
  CDirectory s, d;
  s.Path = src.path().string();
  d.Path = dest.path().string();
  std::string path = (src / "kit.sfz").string(), text = "kit.sfz";
  bool single = true;
  PrompterAsker asker(batch);
  TDistributor(asker, s, d, path, text, single);
  EXPECT_EQ(State().TargetTypes, std::vector<int32_t>{ft::kGig});
}

// No target chosen: nothing is done (0), nothing is written, and no failed read is logged.
TEST(Distributor, NoTargetChosenDoesNothing) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, card;
  MakeCard(card.path());
  MakeSfz(src.path(), "kit");
  ScriptedPrompter prompter;
  prompter.ExpectList("Translate into which format?", -1);
  CDirectory s, d;
  s.Path = src.path().string();
  d.Path = card.path().string();
  std::string path = (src / "kit.sfz").string(), text = "kit.sfz";
  bool single = true;
  PrompterAsker asker(prompter);
  EXPECT_EQ(TDistributor(asker, s, d, path, text, single), dr::kNothingDone);
  EXPECT_FALSE(State().TargetTypesKept);
  EXPECT_EQ(CountFiles(card.path()), 0u);
  const std::string log = testsupport::ReadText(LogPath());
  EXPECT_NE(log.find("Entering TDistributor"), std::string::npos);
  EXPECT_EQ(log.find("Read or Write Failed"), std::string::npos);
}

// Drops the folder src/Kits on dest, the questions answered as a batch run answers them.
uint8_t DropKits(const TempDir& src, const TempDir& dest, DispatchServices& services) {
  BatchPrompter batch;
  CDirectory s, d;
  s.Path = src.path().string();
  d.Path = dest.path().string();
  std::string path = (src / "Kits").string(), text = "Kits";
  bool single = true;
  PrompterAsker asker(batch);
  return TDistributor(asker, s, d, path, text, single, services);
}

// A PC folder goes to the bulk conversion with its first target type, the folder named meanwhile.
TEST(Distributor, FolderSourceGoesToTheBulkConversion) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, dest;
  fs::create_directories(src / "Kits");
  int32_t seenCode = 0;
  std::string seenFolder, seenTitle;
  DispatchServices services;
  services.runBulkConversion = [&](Asker&, int32_t& code, const std::vector<std::string>& exts,
                                   std::string_view title) {
    seenCode = code;
    seenFolder = State().BatchFolder;
    seenTitle = std::string(title);
    EXPECT_NE(std::find(exts.begin(), exts.end(), ".sfz"), exts.end());
    return 2;
  };
  const uint8_t r = DropKits(src, dest, services);
  EXPECT_EQ(r, 2);
  EXPECT_EQ(seenCode, ft::kFantom) << "the chooser's default for a plain folder";
  EXPECT_EQ(seenFolder, (src / "Kits").string());
  EXPECT_EQ(seenTitle, "Roland Fantom format");
  EXPECT_TRUE(State().BatchFolder.empty());
}

// A drop reads its settings once: a change saved while it runs (from another window) shows at the next drop,
// and what the drop saves itself (a PreferredInstrument of 0 becomes 1) is in the store when it ends.
TEST(Distributor, ADropKeepsTheSettingsOfItsStart) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src, dest;
  fs::create_directories(src / "Kits");
  SaveOption("EmuPreference", "5");
  SaveOption("PreferredInstrument", "0");
  std::vector<int32_t> seen;
  DispatchServices services;
  services.runBulkConversion = [&](Asker&, int32_t&, const std::vector<std::string>&, std::string_view) {
    seen.push_back(CurrentOptions<DispatchOptions>().emuPreference);
    SaveOption("EmuPreference", "7");
    seen.push_back(CurrentOptions<DispatchOptions>().emuPreference);
    return 2;
  };
  EXPECT_EQ(DropKits(src, dest, services), 2);
  EXPECT_EQ(seen, (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(CurrentOptions<DispatchOptions>().emuPreference, 7);
  EXPECT_EQ(GetOption("PreferredInstrument", ""), "1");
}

}  // namespace

namespace {

// The chooser offers only what something writes: targets of the matrix without a writer for the source
// are left out (with a reason in the log), the Fantom stays.
TEST(Distributor, ChooserLeavesOutTargetsNothingWrites) {
  testsupport::ScopedHome home;
  const dispatchtest::FreshDrop freshDrop;
  for (const char* ext : {".sf2", ".sfz", ".gig"}) {
    SCOPED_TRACE(ext);
    const std::vector<int32_t> offered = dispatch::OfferedTargetTypes(ext);
    const std::vector<int32_t> chooser = dispatch::ChooserTargetTypes(32, ext, false);
    EXPECT_NE(std::find(chooser.begin(), chooser.end(), ft::kFantom), chooser.end());
    for (int32_t t : chooser) EXPECT_NE(std::find(offered.begin(), offered.end(), t), offered.end()) << t;
    for (const char* unwritten : {"Korg Triton Instrument", "Yamaha Motif All Voices"}) {
      const int32_t code = FileTypeCodeFromName(unwritten);
      if (code == 0 || std::find(offered.begin(), offered.end(), code) == offered.end()) continue;
      EXPECT_EQ(std::find(chooser.begin(), chooser.end(), code), chooser.end()) << unwritten;
    }
  }
  const std::string log = testsupport::ReadText(LogPath());
  EXPECT_NE(log.find("(this program has no writer for it)"), std::string::npos);
}

}  // namespace

// Services without members do nothing and give 0 (a drop then goes on as for a 0); the program's confirmation
// lists the collected files and asks once, and an empty list is not shown.
TEST(DispatchServices, EmptyMembersDoNothingAndTheProgramConfirmationAsksOnce) {
  ScriptedPrompter prompter;
  PrompterAsker asker(prompter);
  const DispatchServices none;
  std::vector<std::string> files{"/a.wav", "/b.wav"};
  int32_t code = ft::kAkaiS1000Program;
  EXPECT_EQ(none.ConfirmBulkFileList(asker, files), 0);
  EXPECT_EQ(none.RunBulkConversion(asker, code, {".wav"}, "Akai format"), 0);

  const DispatchServices program = ProgramDispatchServices();
  prompter.ExpectMessage("The following 2 files will be translated:\r\n\r\n/a.wav\r\n/b.wav\r\n", kCancel);
  EXPECT_EQ(program.ConfirmBulkFileList(asker, files), 0);
  prompter.ExpectMessage("The following 2 files will be translated:", kOK);
  EXPECT_EQ(program.ConfirmBulkFileList(asker, files), 1);
  std::vector<std::string> empty;
  EXPECT_EQ(program.ConfirmBulkFileList(asker, empty), 0);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_EQ(prompter.asked().size(), 2u);
}

namespace {

// Each entry point puts its questions to the asker its caller hands it: the not-supported exit of a drop,
// the double click's folder, the bulk run's summary, the program's bulk hooks, the menu and popup commands,
// and the duplicate-name note.
TEST(DispatchAskers, EntryPointsAskTheAskerTheyAreHanded) {
  testsupport::ScopedHome home;
  const FreshDrop freshDrop;
  TempDir src;
  MakeSfz(src.path(), "kit");
  testsupport::WriteText(src / "kick.wav", "not read");
  const auto node = [](const std::string& path) {
    CDirectory d;
    d.Path = path;
    return d;
  };
  const DispatchServices program = ProgramDispatchServices();
  const MenuCommand* noGigaInput = FindMenuCommand(PopupCommandName(213));
  ASSERT_NE(noGigaInput, nullptr);
  struct Row {
    const char* name;
    std::function<void(Asker&)> run;
    QuestionKind kind;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"drop of an E-mu object",
       [&](Asker& a) {
         std::string tree = "704\\VOL\\PRESET", text = "x";
         bool single = true;
         TDistributor(a, node("704\\VOL"), node(src.path().string()), tree, text, single);
       },
       QuestionKind::Message, kNotSupportedText},
      {"drop of items",
       [&](Asker& a) { TranslateDrop(a, node("704\\VOL"), node(src.path().string()), {"704\\VOL\\PRESET"}, {"x"}); },
       QuestionKind::Message, kNotSupportedText},
      {"double click",
       [&](Asker& a) {
         EXPECT_FALSE(TranslateDoubleClick(a, node(src.path().string()), (src / "kit.sfz").string(), "kit.sfz"));
       },
       QuestionKind::ChooseFolder, kDoubleClickFolderPrompt},
      {"bulk run",
       [&](Asker& a) {
         std::vector<std::string> files{(src / "none.zzz").string()};
         RunBulkTranslation(a, files, ft::kFantom, src.path().string(), src.path().string());
       },
       QuestionKind::Message, "Bulk translation finished: 0 of 1 files translated."},
      {"bulk conversion without a batch folder",
       [&](Asker& a) {
         int32_t code = ft::kFantom;
         EXPECT_EQ(program.RunBulkConversion(a, code, {".sfz"}, "Roland Fantom format"), 0);
       },
       QuestionKind::ChooseFolder, "Choose the folder of the files to translate into Roland Fantom format..."},
      {"bulk list confirmation",
       [&](Asker& a) {
         std::vector<std::string> files{"/a.wav"};
         EXPECT_EQ(program.ConfirmBulkFileList(a, files), 0);
       },
       QuestionKind::Message, "The following 1 files will be translated:"},
      {"menu command over foreign files",
       [&](Asker& a) { EXPECT_EQ(RunMenuCommand(a, *noGigaInput, {(src / "kick.wav").string()}), 0); },
       QuestionKind::Message, "The selection holds no files that"},
      {"popup entry of several formats", [](Asker& a) { DispatchPopupCommand(a, 400, PopupHost{}); },
       QuestionKind::Message, "choosing several formats at once is not offered"},
      {"popup region entry", [](Asker& a) { DispatchPopupCommand(a, 604, PopupHost{}); }, QuestionKind::Message,
       "regions of SampleTank instruments is not offered"},
      {"popup window command", [](Asker& a) { DispatchPopupCommand(a, 205, PopupHost{}); }, QuestionKind::Message,
       "works in the main window only"},
      {"duplicate sample name",
       [](Asker& a) {
         DuplicateSampleList() = {{"/s/Kick.wav", 3}};
         EXPECT_EQ(GetDuplicateSampleName(a, "/s/KICK.wav"), "/s/KICK 3.wav");
         DuplicateSampleList().clear();
       },
       QuestionKind::Message, "GOT ONE"},
  };
  for (const Row& row : rows) {
    State() = {};
    rolandtest::RecordingAsker recorder;
    recorder.Answer(kCancel);  // every reply Cancel or empty: nothing chosen or confirmed
    row.run(recorder);
    ASSERT_EQ(recorder.asked.size(), 1u) << row.name;
    EXPECT_EQ(recorder.asked[0].kind, row.kind) << row.name;
    EXPECT_NE(recorder.asked[0].text.find(row.text), std::string::npos) << row.name << ": " << recorder.asked[0].text;
  }
}

}  // namespace
