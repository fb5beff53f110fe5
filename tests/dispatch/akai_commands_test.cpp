// The Akai program and drive commands on disk images made by tests/fixtures/make_akai.py: copy names and
// mono, combine by channel and program number in the programs' own layout, expand in place of the
// original, delete a volume, defragment calls and the drive-scan commands over their service.
#include <gtest/gtest.h>

#include <filesystem>

#include "dispatch/akai_commands.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_volume.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::akai;
using testsupport::ScopedHome;
using testsupport::TempDir;

// The tests here build an image in dir_, run a command through asker_ and then read the image
// again to see what changed. Entries and Program make an asker of their own over the same script_,
// so a question raised during a read back meets the same script as the command's questions.
class AkaiCommands : public ::testing::Test {
 protected:
  // Runs the Python generator and returns the path it was told to write. Without file the output
  // is named after the fixture, so Make("disk", "equal3") gives a file equal3, while Make("image",
  // "s1000-two", "two.ak1") gives two.ak1.
  std::string Make(const std::string& kind, const std::string& name, const std::string& file = {}) {
    const std::string out = (dir_ / (file.empty() ? name : file)).string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), kind, name, out});
    // EXPECT and not ASSERT, because ASSERT can only be used in functions returning void. After a
    // failed run the test goes on with a path that may not exist.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // The names and types of a volume's entries.
  std::vector<std::pair<std::string, uint8_t>> Entries(const std::string& volumePath) {
    AkaiItemPath item;
    EXPECT_TRUE(ParseAkaiItemPath(volumePath, item));
    PrompterAsker asker(script_);
    const AkaiItemPlace place = LocateAkaiItem(asker, item);
    int32_t n = 0;
    const ByteBuffer dir = ReadAkaiVolumeDirectory(asker, item.device, place, n);
    std::vector<std::pair<std::string, uint8_t>> out;
    // The directory has n slots, and slots that hold no entry are skipped, so the result can be
    // shorter than n.
    for (int32_t i = 0; i < n; ++i) {
      const int64_t e = int64_t{i} * kEntrySize;
      if (!IsAkaiDirEntry(dir, e)) continue;
      // Trailing spaces are cut off so that callers can compare with plain names such as "DR KIT
      // 1"; a name of spaces alone becomes empty.
      std::string name = GetAkaiName(dir, e);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      // Byte 16 of an entry is its type, the value that IsAkaiProgramType and the type comparisons
      // work on.
      out.emplace_back(name, dir[e + 16]);
    }
    return out;
  }
  static bool Has(const std::vector<std::pair<std::string, uint8_t>>& entries, const std::string& name) {
    for (const auto& e : entries)
      if (e.first == name) return true;
    return false;
  }
  // A program read back alone from the medium.
  ByteBuffer Program(const std::string& programPath, int64_t& at) {
    // Fills at with the offset of the program inside the returned image. The offset belongs to
    // that image alone, so two programs read this way need an offset each.
    AkaiItemPath item;
    EXPECT_TRUE(ParseAkaiItemPath(programPath, item));
    PrompterAsker asker(script_);
    const AkaiItemPlace place = LocateAkaiItem(asker, item);
    ByteBuffer image;
    EXPECT_EQ(ReadAkai(asker, item.device, image, programPath, place.directoryBlock, place.fileType, true), Outcome::Done);
    // Takes the first listed object, as the image holds just the program asked for. The path must
    // name a program that can be read, since front() needs a list with something in it.
    at = ListAkaiImageEntries(image, GetAkaiDirSize(image)).front().objectOffset();
    return image;
  }
  ScopedHome home_;
  TempDir dir_;
  ScriptedPrompter script_;
  // Declared after script_ because members are initialised in order of declaration and this one is
  // built from it.
  PrompterAsker asker_{script_};  // the asker each command is handed
};

TEST(AkaiCopyNames, CountersFitTwelveCharacters) {
  // "PIANO 1" is taken, so the counter moves on to 2.
  EXPECT_EQ(AkaiCopyName("PIANO", {"PIANO", "PIANO 1"}), "PIANO 2");
  // The name already fills twelve characters, leaving no room for a space and a counter: the 1
  // takes the place of the last character, and ...12 becomes ...11.
  EXPECT_EQ(AkaiCopyName("GRANDPIANO12", {"GRANDPIANO12"}), "GRANDPIANO11");
  // Padding is cut off before the counter is added, and a counter is added even when no name is
  // taken.
  EXPECT_EQ(AkaiCopyName("ORGAN   ", {}), "ORGAN 1");
  std::vector<std::string> all;
  // "X 1" to "X 100" are all taken. The search gives up there, although "X 101" would still fit,
  // and reports this with an empty name.
  for (int i = 1; i <= 100; ++i) all.push_back("X " + std::to_string(i));
  EXPECT_EQ(AkaiCopyName("X", all), "");
}

TEST_F(AkaiCommands, CopyAddsAProgramUnderTheNextFreeName) {
  const std::string img = Make("disk", "equal3");
  const std::string volume = "{" + img + "}\\Partition A\\DRUMS";
  script_.ExpectMessage("Make this new Akai Program, \"DR KIT 1\", Mono?", kNo);
  std::string name;
  ASSERT_EQ(CopyAkaiProgram(asker_, volume + "\\DR KIT", name), kCmdDone);
  EXPECT_EQ(name, "DR KIT 1");
  const auto entries = Entries(volume);
  ASSERT_TRUE(Has(entries, "DR KIT 1"));
  EXPECT_TRUE(IsAkaiProgramType(entries.front().second));  // programs come first
  int64_t a = 0, b = 0;
  const ByteBuffer original = Program(volume + "\\DR KIT", a);
  const ByteBuffer copy = Program(volume + "\\DR KIT 1", b);
  // The copy is compared by its keygroup count and by the sample name in the first zone of its
  // first keygroup. That keygroup starts 150 bytes into the program, after a header block of the
  // same size.
  EXPECT_EQ(copy[b + kProgramKeygroupCount], original[a + kProgramKeygroupCount]);
  EXPECT_EQ(GetAkaiName(copy, b + 150 + kKeygroupZone), GetAkaiName(original, a + 150 + kKeygroupZone));
}

TEST_F(AkaiCommands, CopyMonoKeepsTheLeftZoneCentred) {
  const std::string img = Make("disk", "mixed");
  // The S3000 volume holds NW PADS, one keygroup playing NW PAD-L and NW PAD-R.
  const std::string volume = "{" + img + "}\\Partition A\\NEW";
  std::string program;
  // Finds the program by its type, so the test does not depend on how the name is stored. With
  // several programs the last one would be used.
  for (const auto& e : Entries(volume))
    if (IsAkaiProgramType(e.second)) program = e.first;
  ASSERT_FALSE(program.empty());
  // Yes makes the copy mono; the test above answers No to the same question.
  script_.ExpectMessage("Mono?", kYes);
  std::string name;
  ASSERT_EQ(CopyAkaiProgram(asker_, volume + "\\" + program, name), kCmdDone);
  int64_t at = 0;
  const ByteBuffer copy = Program(volume + "\\" + name, at);
  // A 2 at byte 150 means the first keygroup starts there, so the blocks are 150 bytes long;
  // otherwise 192 is used. The second zone's name is then kZoneSize bytes after the first one's.
  const int block = copy[at + 150] == 2 ? 150 : 192;
  std::string second = GetAkaiName(copy, at + block + kKeygroupZone + kZoneSize);
  while (!second.empty() && second.back() == ' ') second.pop_back();
  // The second zone held the other half of the stereo pair and must now name no sample.
  EXPECT_EQ(second, "");
  // Byte 18 of the remaining zone must be 0, the value this test takes for centred.
  EXPECT_EQ(copy[at + block + kKeygroupZone + 18], 0);
}

TEST_F(AkaiCommands, CombineJoinsProgramsOfOneChannelAndNumberInTheirOwnLayout) {
  const std::string img = Make("disk", "equal3");
  const std::string volume = "{" + img + "}\\Partition A\\DRUMS";
  // One program only: nothing to combine.
  script_.ExpectMessage("There is not more than one Akai Program found in this Volume.", kOK);
  // Both runs below get this list. The run that finds nothing to combine must not leave a name
  // that is still there after the second run, which expects exactly "BOTH".
  std::vector<std::string> created;
  SilentStatusSink status;
  script_.SetStatusSink(&status);
  EXPECT_EQ(CombineAkaiPrograms(asker_, volume, created), kCmdNothing);
  // status is local to this test while script_ belongs to the fixture, so the pointer is taken
  // back before status goes out of scope.
  script_.SetStatusSink(nullptr);
  // The volume is read under the status window of the command's asker, which is gone again.
  ASSERT_FALSE(status.texts.empty());
  EXPECT_EQ(status.texts.front(), "Reading Akai Volume...");
  EXPECT_GE(status.shown, 1);
  EXPECT_FALSE(status.visible);

  // Add a second S1000 program of the same channel and number.
  const std::string two = Make("image", "s1000-two", "two.ak1");
  AkaiItemPath item;
  ASSERT_TRUE(ParseAkaiItemPath(volume, item));
  PrompterAsker asker(script_);
  // The write is addressed by the volume's directory block. WriteAkai takes it together with the
  // type kAkaiVolume, so the objects of two.ak1 join the entries already in the volume.
  int64_t location = LocateAkaiItem(asker, item).directoryBlock;
  ByteBuffer image;
  ASSERT_EQ(WriteAkai(asker, item.device, two, image, volume, location, ft::kAkaiVolume, {}, true), Outcome::Done);
  // Counted after the second program was added, so the growth by one further down is the combined
  // program alone and shows that the source programs stay.
  const size_t before = Entries(volume).size();
  // The question names the channel and program number counted from 1. The typed "both" is stored
  // in capitals, as "BOTH".
  script_.ExpectInput("Please name your new combined Akai Program, based out of MIDI Channel 1 and Program Number 1",
                      "both");
  script_.ExpectMessage("Finished combining Programs in this Akai Volume.", kOK);
  ASSERT_EQ(CombineAkaiPrograms(asker_, volume, created), kCmdDone);
  ASSERT_EQ(created, std::vector<std::string>{"BOTH"});
  const auto entries = Entries(volume);
  EXPECT_EQ(entries.size(), before + 1);
  for (const auto& e : entries)
    if (e.first == "BOTH") {
      EXPECT_EQ(e.second, kTypeS1000Program);
    }
  int64_t at = 0;
  const ByteBuffer both = Program(volume + "\\BOTH", at);
  // The type is worked out from the program's own bytes here, and above it was taken from the
  // directory entry; the two must agree.
  EXPECT_EQ(GetAkaiProgramType(asker, both, at), kTypeS1000Program);
  // Two is the least that can come out when two programs with a keygroup each are joined.
  EXPECT_GE(both[at + kProgramKeygroupCount], 2);
}

TEST_F(AkaiCommands, ExpandReplacesTheOriginal) {
  const std::string img = Make("disk", "equal3");
  const std::string volume = "{" + img + "}\\Partition A\\DRUMS";
  const std::string exp = Make("image", "expand-abc", "exp.ak1");
  AkaiItemPath item;
  ASSERT_TRUE(ParseAkaiItemPath(volume, item));
  PrompterAsker asker(script_);
  int64_t location = LocateAkaiItem(asker, item).directoryBlock;
  ByteBuffer image;
  ASSERT_EQ(WriteAkai(asker, item.device, exp, image, volume, location, ft::kAkaiVolume, {}, true), Outcome::Done);
  int64_t at = 0;
  // Program sets at and the subscript uses it in the same expression. C++17 evaluates the object
  // before the subscript, so the offset is the new one.
  ASSERT_EQ(Program(volume + "\\EXP", at)[at + kProgramKeygroupCount], 2);
  ASSERT_EQ(ExpandAkaiProgram(asker_, volume + "\\EXP"), kCmdDone);
  const ByteBuffer expanded = Program(volume + "\\EXP", at);
  // The two keygroups have become four, each playing one sample, which is why the second call
  // below finds nothing to do.
  EXPECT_EQ(expanded[at + kProgramKeygroupCount], 4);
  int programs = 0;
  // Counts names that begin with "EXP", so a leftover such as "EXP 1" would count too. A total of
  // 1 shows that the original was replaced and no extra copy stayed behind.
  for (const auto& e : Entries(volume)) programs += e.first.rfind("EXP", 0) == 0 ? 1 : 0;
  EXPECT_EQ(programs, 1);
  // A program whose keygroups play one sample each has nothing to expand.
  script_.ExpectMessage("No keygroup of this program plays more than one sample.", kOK);
  EXPECT_EQ(ExpandAkaiProgram(asker_, volume + "\\EXP"), kCmdNothing);
}

TEST_F(AkaiCommands, CompressCleansInPlaceAndKeepsTheEntryLength) {
  const std::string img = Make("disk", "equal3");
  const std::string volume = "{" + img + "}\\Partition A\\DRUMS";
  ASSERT_EQ(CompressAkaiProgram(asker_, volume + "\\DR KIT"), kCmdDone);
  int64_t at = 0;
  const ByteBuffer p = Program(volume + "\\DR KIT", at);
  // The count is read back and not fixed here, because the length check below has to follow
  // whatever the command left in the program.
  const int count = p[at + kProgramKeygroupCount];
  EXPECT_GE(count, 1);
  AkaiItemPath item;
  ASSERT_TRUE(ParseAkaiItemPath(volume, item));
  int32_t n = 0;
  PrompterAsker asker(script_);
  // The raw directory is needed because Entries returns names and types but no lengths.
  const ByteBuffer dir = ReadAkaiVolumeDirectory(asker, item.device, LocateAkaiItem(asker, item), n);
  for (int32_t i = 0; i < n; ++i)
    if (IsAkaiDirEntry(dir, i * kEntrySize) && GetAkaiName(dir, i * kEntrySize).rfind("DR KIT", 0) == 0) {
      // Bytes 17 to 19 hold the length, low byte first. It must cover one header block and a block
      // for each keygroup, all of 150 bytes: with three keygroups that is 4 * 150 = 600.
      EXPECT_EQ(GetLE(dir, i * kEntrySize + 17, 3), (count + 1) * 150);
    }
}

TEST_F(AkaiCommands, DeleteVolumeAsksAndRemovesIt) {
  const std::string img = Make("disk", "equal3");
  const std::string volume = "{" + img + "}\\Partition A\\DRUMS";
  EXPECT_EQ(DeleteAkaiVolumeCommand(asker_, volume + "\\DR KIT"), kCmdNothing);  // a program: nothing, no question
  script_.ExpectMessage("Do you want to delete this Akai Volume?", kCancel);
  EXPECT_EQ(DeleteAkaiVolumeCommand(asker_, volume), kCmdNothing);
  // Cancel must leave the volume readable with its entries, so that the OK below really has
  // something to delete.
  EXPECT_FALSE(Entries(volume).empty());
  script_.ExpectMessage("Do you want to delete this Akai Volume?", kOK);
  EXPECT_EQ(DeleteAkaiVolumeCommand(asker_, volume), kCmdDone);
  AkaiItemPath item;
  ASSERT_TRUE(ParseAkaiItemPath(volume, item));
  PrompterAsker asker(script_);
  // The path still parses, since parsing does not need the volume to exist. Looking it up on the
  // image is what throws.
  EXPECT_THROW(LocateAkaiItem(asker, item), Error);
}

TEST_F(AkaiCommands, DefragmentCallsOncePerPartition) {
  const std::string img = Make("disk", "equal3");
  // The result is the number of partitions handled: three for the whole image, one for a partition
  // and none for a path that goes down to a volume.
  EXPECT_EQ(DefragmentAkaiCommand(asker_, "{" + img + "}", true), 3);
  EXPECT_EQ(DefragmentAkaiCommand(asker_, "{" + img + "}\\Partition B", false), 1);
  EXPECT_EQ(DefragmentAkaiCommand(asker_, "{" + img + "}\\Partition A\\DRUMS", false), 0);
}

TEST_F(AkaiCommands, DriveScanCommandsGoThroughTheirService) {
  // Without the service: the commands say so and change nothing.
  const AkaiDriveServices none;
  // The log file is asked for before the missing service is noticed, so the dialog must be
  // scripted even though no file is written.
  script_.ExpectFile("", (dir_ / "log.txt").string());
  script_.ExpectMessage("not available", kOK);
  EXPECT_EQ(LogAkaiDriveCommand(asker_, "{x}", none), kCmdNothing);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "log.txt"));

  std::vector<AkaiScanMode> modes;
  // Stands in for the real scan: it notes the mode and reads no drive, so "{x}" need not exist. It
  // holds modes by reference, so modes must outlive it.
  const AkaiDriveServices recorder{
      [&](Asker&, std::string_view, AkaiScanMode mode, std::string_view folder, std::string& log) {
        modes.push_back(mode);
        // Returning the folder as the log text lets the test see which folder the command passed
        // on: the one the chosen log file is in.
        if (mode == AkaiScanMode::kLog) log = "folder " + std::string(folder);
        return kCmdDone;
      },
      {}};
  // The log replaces a longer older file whole.
  const std::string file = (dir_ / "Akai Drive.txt").string();
  {
    std::string t = file;
    ByteBuffer old(std::vector<uint8_t>(5000, 'x'));
    PrompterAsker asker(script_);
    SaveFile(asker, t, old);
  }
  script_.ExpectFile("", file);
  script_.ExpectMessage("Finished logging Akai Drive.", kOK);
  EXPECT_EQ(LogAkaiDriveCommand(asker_, "{x}", recorder), kCmdDone);
  ByteBuffer text;
  LoadFile(testsupport::FixtureAsker(), file, text);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data()), text.size()), "folder " + dir_.path().string());
  // A cancelled log dialog does nothing.
  script_.ExpectFile("", std::string());
  EXPECT_EQ(LogAkaiDriveCommand(asker_, "{x}", recorder), kCmdNothing);

  // Strip: one question naming what is lost; a cancel is reported and no scan runs.
  script_.ExpectMessage("the audio of every sample", kCancel);
  script_.ExpectMessage("Strip cancelled; nothing was changed.", kOK);
  EXPECT_EQ(StripAkaiDriveCommand(asker_, "{x}", recorder), kCmdNothing);
  script_.ExpectMessage("the audio of every sample", kOK);
  script_.ExpectMessage("DONE!", kOK);
  EXPECT_EQ(StripAkaiDriveCommand(asker_, "{x}", recorder), kCmdDone);
  // One log and one strip were recorded. The cancelled log dialog and the cancelled strip question
  // therefore never reached the service.
  EXPECT_EQ(modes, (std::vector<AkaiScanMode>{AkaiScanMode::kLog, AkaiScanMode::kStrip}));
}

// The commands run the real drive scan: a log of a drive image writes its overview and records and leaves
// the image as it was; an image without an Akai partition table fails with a message.
TEST_F(AkaiCommands, LogCommandScansTheDriveAndLeavesItUnchanged) {
  const std::string img = Make("disk", "equal3");
  const std::string before = testsupport::Sha256(img);
  const std::string file = (dir_ / "Akai Drive.txt").string();
  script_.ExpectFile("", file);
  script_.ExpectMessage("Record samples?", kNo);
  script_.ExpectMessage("Finished logging Akai Drive.", kOK);
  // No service is passed here, so the command uses its default one.
  EXPECT_EQ(LogAkaiDriveCommand(asker_, "{" + img + "}"), kCmdDone);
  // rfind with position 0 tests whether the text begins with the heading.
  EXPECT_EQ(testsupport::ReadText(file).rfind("AKAI DRIVE", 0), 0u);
  EXPECT_EQ(testsupport::Sha256(img), before);
  bool records = false;
  // The records go into a folder beside the log, and only the start of its name is compared.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    records = records || (e.is_directory() && e.path().filename().string().rfind("Akai Drive Records", 0) == 0);
  EXPECT_TRUE(records);

  const std::string junk = (dir_ / "junk.img").string();
  // 64 KiB of zero bytes. Both questions come before the scan, so they are asked again here
  // although the scan then fails.
  testsupport::WriteText(junk, std::string(64 * 1024, '\0'));
  script_.ExpectFile("", file);
  script_.ExpectMessage("Record samples?", kNo);
  script_.ExpectMessage("could not be scanned", kOK);
  EXPECT_EQ(LogAkaiDriveCommand(asker_, "{" + junk + "}"), kCmdFailed);
  EXPECT_EQ(script_.remaining(), 0u);
}

// The Cancel button during a strip of a real drive image: No at the pause question ends the command with
// its cancel message (the command returns; nothing escapes it) and the status window closed.
TEST_F(AkaiCommands, StripCommandStoppedByTheCancelButtonSaysSo) {
  // Sets the cancel flag from inside a status update, which places the cancel in the middle of the
  // running strip without a second thread. The pressed member keeps it to one press, however many
  // matching texts follow.
  class PressCancelAt : public SilentStatusSink {
   public:
    void SetText(std::string_view text) override {
      SilentStatusSink::SetText(text);
      if (!pressed && text.find("Stripping Blank space from") != std::string_view::npos) {
        pressed = true;
        SetCancelFlag(true);
      }
    }
    bool pressed = false;
  } sink;
  script_.SetStatusSink(&sink);
  const std::string img = Make("disk", "equal3");
  script_.ExpectMessage("the audio of every sample", kOK);
  script_.ExpectMessage("Bulk translation paused", kNo);
  script_.ExpectMessage("Strip cancelled.", kOK);
  EXPECT_EQ(StripAkaiDriveCommand(asker_, "{" + img + "}"), kCmdNothing);
  EXPECT_TRUE(sink.pressed);
  EXPECT_EQ(script_.remaining(), 0u);
  // The nesting count is shared by the whole process, so a window left open would carry over into
  // the tests that follow.
  EXPECT_EQ(StatusNestingCount(), 0);
  script_.SetStatusSink(nullptr);
}

TEST_F(AkaiCommands, EraseEditParameters) {
  SaveSetting(SettingsRoot(), "AkaiEdit", "Volume", "3");
  script_.ExpectMessage("Delete all saved Akai Parameter settings?", kCancel);
  // Cancel must leave the saved "3" alone; the OK further down removes it.
  EraseAkaiEditParameters(asker_);
  EXPECT_EQ(GetSetting(SettingsRoot(), "AkaiEdit", "Volume", ""), "3");
  script_.ExpectMessage("Delete all saved Akai Parameter settings?", kOK);
  EraseAkaiEditParameters(asker_);
  EXPECT_EQ(GetSetting(SettingsRoot(), "AkaiEdit", "Volume", ""), "");
}

}  // namespace
