// MachFive sound banks (naming, the folder set), the modulation slots and the PlugSound container index,
// the index checked with a reader written apart (tests/fixtures/read_plugsound.py).
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/machfive/machfive_bank.h"
#include "formats/soft/machfive_mods.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "roland/recording_asker.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::machfive;

namespace {

std::vector<std::vector<std::string>> ReadIndex() {
  const auto r = testsupport::Run(
      {"python3", (testsupport::FixturesDir() / "read_plugsound.py").string(), PlugSoundIndexPath().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return testsupport::TsvRows(r.out);
}

TEST(MachFiveBank, NamedBankGetsItsFolderSet) {
  testsupport::TempDir dir;
  struct Case {
    std::optional<std::string> answer;
    std::string bank;
  };
  const Case cases[] = {
      {"Name.ext", "Name.M5b"},          // the part before the last dot
      {"My.Bank.v2", "My.Bank.M5b"},
      {std::nullopt, "Default.M5b"},     // Cancel takes the default name
      {"", "Default.M5b"},
      {"../../up.x", ""},                // a typed path stays in the destination
  };
  for (const Case& c : cases) {
    ScriptedPrompter script;
    script.ExpectInput("Please name your MachFive SoundBank", c.answer);
    PrompterAsker asker(script);
    const std::string bank = GetMachFiveBankPath(asker, "", dir.path().string(), "Default");
    ASSERT_EQ(fs::path(bank).parent_path(), dir.path()) << bank;
    if (!c.bank.empty()) {
      EXPECT_EQ(fs::path(bank).filename(), c.bank);
    }
    EXPECT_EQ(fs::path(bank).extension(), ".M5b");
  }
  // A path given is kept: nothing is asked.
  ScriptedPrompter silent;
  PrompterAsker asker(silent);
  EXPECT_EQ(GetMachFiveBankPath(asker, "/x/Kept.M5b", dir.path().string(), "Default"), "/x/Kept.M5b");

  const std::string bank = (dir.path() / "deeper" / "Name.M5b").string();
  MakeMachFiveFolders(bank);
  MakeMachFiveFolders(bank);  // a second run over the same bank is no error
  for (const char* sub : {"Performances", "Backup", "Presets", "Samples"})
    EXPECT_TRUE(fs::is_directory(fs::path(bank) / sub)) << sub;
}

TEST(MachFiveBank, ModulationSlots) {
  struct Case {
    int32_t code;
    int64_t offset;
    int32_t kind;
  };
  const Case offsets[] = {{4, 116, 0}, {5, 184, 1}, {9, 184, 1}, {10, 1000 + 452, 2}, {11, 1000 + 520, 3},
                          {15, 1000 + 520, 3}};
  for (const Case& c : offsets) {
    int32_t kind = -1;
    EXPECT_EQ(GetMachFiveModOffset(c.code, 1000, kind), c.offset) << c.code;
    EXPECT_EQ(kind, c.kind) << c.code;
  }
  EXPECT_FALSE(IsMachFiveModSource(3));
  EXPECT_TRUE(IsMachFiveModSource(4));
  EXPECT_TRUE(IsMachFiveModSource(15));
  EXPECT_FALSE(IsMachFiveModSource(16));

  ByteBuffer slot(8);
  CMod route;
  int32_t code = 0;
  PutBE(slot, 0, 12);  // a source, but an amount of 0.0: no modulation
  EXPECT_FALSE(ReadMachFiveMod(slot, 0, route, code));
  EXPECT_EQ(code, 12);
  PutBE(slot, 4, 0x3F000000);  // 0.5
  ASSERT_TRUE(ReadMachFiveMod(slot, 0, route, code));
  EXPECT_EQ(route.ViaType, 2);
  EXPECT_EQ(route.Amt, 64);  // 63.5 rounded half to even
}

TEST(MachFiveBank, PlugSoundIndexReplacesByNameIgnoringCase) {
  testsupport::ScopedHome home;
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  EXPECT_EQ(GetPlugSoundIndex(asker, "bank.dat"), "");  // no file yet
  SavePlugSoundIndex(asker, "bank.dat", "a.wav|0|100");
  SavePlugSoundIndex(asker, "other.dat", "b.wav|100|20|c.wav|120|8");
  SavePlugSoundIndex(asker, "BANK.DAT", "d.wav|0|64");
  const auto rows = ReadIndex();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"count", "2"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"BANK.DAT", "d.wav|0|64"}));  // replaced where it was
  EXPECT_EQ(rows[2], (std::vector<std::string>{"other.dat", "b.wav|100|20|c.wav|120|8"}));
  EXPECT_EQ(GetPlugSoundIndex(asker, "Bank.Dat"), "d.wav|0|64");
  EXPECT_EQ(GetPlugSoundIndex(asker, "missing.dat"), "");
  // The index is replaced whole: no temporary file is left beside it.
  int files = 0;
  for (const auto& e : fs::directory_iterator(PlugSoundIndexPath().parent_path()))
    files += e.path().filename().string().find("PlugSound") != std::string::npos;
  EXPECT_EQ(files, 1);
}

TEST(MachFiveBank, DamagedIndexKeepsItsWholeEntries) {
  ByteBuffer index = StorePlugSoundIndexEntry(ByteBuffer(), "one", "1|2|3");
  index = StorePlugSoundIndexEntry(index, "two", "4|5|6");
  ASSERT_EQ(FindPlugSoundIndexEntry(index, "TWO"), "4|5|6");
  // The second entry's length runs past the end; a count that promises more entries than there are.
  ByteBuffer cut = index.Slice(0, static_cast<int64_t>(index.size()) - 3);
  PutLE(cut, 4, 40);
  EXPECT_EQ(FindPlugSoundIndexEntry(cut, "one"), "1|2|3");
  EXPECT_EQ(FindPlugSoundIndexEntry(cut, "two"), "");
  const ByteBuffer mended = StorePlugSoundIndexEntry(cut, "three", "7");
  EXPECT_EQ(GetLE(mended, 4), 2);
  EXPECT_EQ(FindPlugSoundIndexEntry(mended, "one"), "1|2|3");
  EXPECT_EQ(FindPlugSoundIndexEntry(mended, "three"), "7");
  // Not an index at all.
  EXPECT_EQ(FindPlugSoundIndexEntry(ByteBuffer(std::vector<uint8_t>{'R', 'I', 'F', 'F'}), "one"), "");
}

}  // namespace

// The name question goes to the asker handed in, with its title and the default name.
TEST(MachFiveBank, TheBankNameIsAskedOfTheAskerHandedIn) {
  testsupport::TempDir dir;
  rolandtest::RecordingAsker asker;
  Reply answer;
  answer.text = "Strings.old";
  asker.replies.push_back(answer);
  EXPECT_EQ(GetMachFiveBankPath(asker, "", dir.path().string(), "Default"), (dir.path() / "Strings.M5b").string());
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].kind, QuestionKind::Input);
  EXPECT_EQ(asker.asked[0].text, "Please name your MachFive SoundBank...");
  EXPECT_EQ(asker.asked[0].title, "Name SoundBank");
  EXPECT_EQ(asker.asked[0].defaultText, "Default");
}
