// SampleTank zone parameters (defaults, copies, the modulation chunk), the entry size of an information
// file and the TankName prompt's conditions.
#include "formats/soft/sampletank_params.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

void Put32(std::vector<uint8_t>& b, size_t pos, uint32_t v) {
  // Growing first lets a caller write past the current end; the bytes added in between are zero.
  if (b.size() < pos + 4) b.resize(pos + 4);
  for (int i = 0; i < 4; ++i) b[pos + size_t(i)] = uint8_t(v >> (8 * i));
}

// A version-2 information file with one region and entries of the given item counts.
ByteBuffer Info2(const std::vector<uint32_t>& entryItems) {
  // One 356-byte region follows the 304 leading bytes, so the entries start at 660. No sample
  // headers are appended, and the sample count at 136 stays 0.
  std::vector<uint8_t> b(304 + 356, 0);
  b[0] = 'S', b[1] = 'T', b[2] = '1', b[3] = 'I', b[5] = 2;
  Put32(b, 140, uint32_t(entryItems.size()));
  Put32(b, 144, 1);
  for (uint32_t items : entryItems) {
    const size_t at = b.size();
    // An entry is a 176-byte head, 24 bytes for each item and 24 closing bytes. The item count is
    // the last field of the head, at 172.
    b.resize(at + 176 + 24 * items + 24, 0);
    Put32(b, at + 172, items);
  }
  return ByteBuffer(b.data(), b.size());
}

}  // namespace

TEST(SampleTankParams, DefaultsAndCopy) {
  CTankParams p;
  EXPECT_EQ(p.Pan, 500);
  EXPECT_EQ(p.Cutoff, 20000);
  EXPECT_FLOAT_EQ(p.Env2_Release, 0.3f);
  EXPECT_EQ(p.DefaultMWLFO, -1);
  EXPECT_EQ(p.IsMods, 0);
  p.wInfo.Name = "Piano C3";
  p.SetModChunk(std::vector<uint8_t>(48, 1));
  CTankParams q;
  q.Copy(p);
  // Both changes come after the copy, so q keeps its values only if it shares neither the name nor
  // the chunk with p. Its numMods of 2 is 48 bytes at 24 per entry.
  p.wInfo.Name = "changed";
  p.SetModChunk({});
  EXPECT_EQ(q.wInfo.Name, "Piano C3");
  EXPECT_EQ(q.GetModChunk().size(), 48u);
  EXPECT_EQ(q.numMods, 2);
}

TEST(SampleTankParams, ModChunk) {
  CTankParams p;
  std::vector<uint8_t> mods(72, 0);
  // Entries are 24 bytes long, so 24 and 28 are the first and fifth bytes of the second one. The
  // match must therefore be found beyond the first entry. It turns DefaultVelAmp from -1 to 0,
  // while DefaultVelFilter stays at -1.
  mods[24] = 4, mods[28] = 4;  // the second entry: velocity to amplitude
  p.SetModChunk(mods);
  EXPECT_EQ(p.IsMods, -1);
  EXPECT_EQ(p.numMods, 3);
  EXPECT_EQ(p.DefaultVelAmp, 0);
  EXPECT_EQ(p.DefaultVelFilter, -1);
  p.SetModChunk({});
  EXPECT_EQ(p.IsMods, 0);
  EXPECT_EQ(p.numMods, 0);
  EXPECT_TRUE(p.GetModChunk().empty());

  CTankParams other;
  mods.assign(24, 0);
  mods[0] = 4;  // fifth byte differs: no replacement of the default
  other.SetModChunk(mods);
  EXPECT_EQ(other.DefaultVelAmp, -1);
}

TEST(SampleTankParams, EntrySize) {
  // Entries vary in length, so the second can only be reached by way of the first one's item
  // count: 660 + 200 = 860. It is 272 bytes long, which ends the file at 1132 and leaves nothing
  // for index 2.
  const ByteBuffer info = Info2({0, 3});
  EXPECT_EQ(GetSampleTankEntrySize(info, 0), 176 + 24);
  EXPECT_EQ(GetSampleTankEntrySize(info, 1), 176 + 72 + 24);
  EXPECT_THROW(GetSampleTankEntrySize(info, 2), Error) << "no third entry";
}

TEST(SampleTankParams, TankNamePrompt) {
  const testsupport::ScopedHome home;  // the settings go to a data folder of its own
  // This option stays on for all the blocks below, so the first block shows that SampleTankIDName
  // at 0 is enough to suppress the question.
  SaveOption("SampleTankPromptForTankName", "1");
  SaveOptionSetting("Old Tank", "Setup", "SampleTankIDName_TankName");
  {
    SaveOption("SampleTankIDName", "0");
    ScriptedPrompter none;
    PrompterAsker asker(none);
    PromptSampleTankTankName(asker, {256});
    EXPECT_TRUE(none.asked().empty());
  }
  SaveOption("SampleTankIDName", "1");
  {
    ScriptedPrompter p;
    // Two questions are queued for three targets, because 225 asks nothing and each 256 asks once,
    // even when the target is repeated.
    p.ExpectInput("TankName", std::string()).ExpectInput("TankName", std::nullopt);
    PrompterAsker asker(p);
    PromptSampleTankTankName(asker, {225, 256, 256});
    EXPECT_EQ(p.remaining(), 0u);
    EXPECT_EQ(GetSetupSetting("SampleTankIDName_TankName"), "Old Tank") << "empty and cancel keep it";
  }
  {
    ScriptedPrompter p;
    // This block has to follow the one that checks for "Old Tank", since a name that is not empty
    // replaces the stored setting.
    p.ExpectInput("TankName", std::string("Strings"));
    PrompterAsker asker(p);
    PromptSampleTankTankName(asker, {206, 256});
    EXPECT_EQ(GetSetupSetting("SampleTankIDName_TankName"), "Strings");
  }
  {
    ScriptedPrompter none;
    PrompterAsker asker(none);
    PromptSampleTankTankName(asker, {225});
    EXPECT_TRUE(none.asked().empty()) << "no SampleTank target";
  }
}
