// Virtual drives in the "Images" section, the Ensoniq image check, and the device inquiry.
#include <gtest/gtest.h>

#include "devices/blocks.h"
#include "devices/fakescsi.h"
#include "devices/inquiry.h"
#include "devices/vdrives.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;

// Offers just an Akai and a Mac group. A node for another group is refused with false and not
// recorded, so a test can tell a drive that is only registered from one that also got a node.
struct FakeTree : VirtualDriveTree {
  std::vector<std::string> groups{"Akai", "Mac"};
  std::vector<std::pair<std::string, VirtualDriveNode>> added;
  bool AddUnderGroup(std::string_view group, const VirtualDriveNode& node) override {
    for (const auto& g : groups)
      if (g == group) {
        added.emplace_back(std::string(group), node);
        return true;
      }
    return false;
  }
};

class VirtualDrives : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  TempDir dir_;
  FakeTree tree_;
};

TEST_F(VirtualDrives, AddListRemove) {
  const std::string a = (dir_ / "akai.img").string(), b = (dir_ / "other.img").string();
  testsupport::WriteBytes(a, std::vector<uint8_t>(1024));
  testsupport::WriteBytes(b, std::vector<uint8_t>(1024));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_TRUE(AddVirtualDrive(asker, a, 1, family::kAkai, &tree_));
  ASSERT_EQ(tree_.added.size(), 1u);
  EXPECT_EQ(tree_.added[0].first, "Akai");
  EXPECT_EQ(tree_.added[0].second.Path, "{" + a + "}");
  EXPECT_EQ(tree_.added[0].second.Name, "akai.img");
  EXPECT_EQ(tree_.added[0].second.FileType, 10);
  EXPECT_FALSE(AddVirtualDrive(asker, b, 1, family::kPC, &tree_));  // no group for PC media: registered, no node
  EXPECT_FALSE(AddVirtualDrive(asker, b, 0, family::kMacHFS));
  // b was added twice, for PC and for Mac media, yet is listed once. The false results above speak
  // of the missing node, not of the registration.
  EXPECT_EQ(ListVirtualDrives(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(GetOption("{" + a + "}", "x", "Images"), "0");
  EXPECT_TRUE(AddVirtualDrive(asker, a, 1, family::kAkai, &tree_));  // twice: a second node, the same value
  EXPECT_EQ(tree_.added.size(), 2u);
  EXPECT_FALSE(AddVirtualDrive(asker, a, 1, family::kAkai));  // no tree given: registered, no node
  EXPECT_EQ(tree_.added.size(), 2u);
  EXPECT_EQ(ListVirtualDrives().size(), 2u);
  RemoveVirtualDriveSetting(a);
  RemoveVirtualDriveSetting((dir_ / "never.img").string());
  EXPECT_EQ(ListVirtualDrives(), (std::vector<std::string>{b}));
}

// An Ensoniq image of `fileBlocks` blocks claiming `claimed` blocks, with `mapped` bits set in its map (from
// volume block 8 on). Volume block 1, which holds the count, lies at image block 2 behind the header and
// volume block 0.
void WriteEnsoniq(const std::string& path, int fileBlocks, int32_t claimed, int mapped, int mapOffset) {
  ByteBuffer img(static_cast<size_t>(fileBlocks) * 512);
  PutBE(img, 2 * 512 + 14, claimed, 4);
  // Bits count from the high end of each byte. With 400 bits from block 8 on and the map at 96,
  // bytes 97 to 146 become 0xFF and byte 96 stays zero.
  for (int i = 8; i < 8 + mapped; ++i) img[mapOffset + i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
  testsupport::WriteBytes(path, img.vec());
}

// 1600 claimed blocks less the 400 mapped ones leave 1200, and the header block makes 1201. The
// first file has just that many, the second is one short. Both are added as Akai media, so the
// check does not hang on the family passed in.
TEST_F(VirtualDrives, EnsoniqImageIsCheckedAgainstItsBlockMap) {
  const std::string good = (dir_ / "disk.eda").string(), bad = (dir_ / "bad.eda").string();
  WriteEnsoniq(good, 1201, 1600, 400, 96);
  WriteEnsoniq(bad, 1200, 1600, 400, 96);
  ScriptedPrompter script;
  script.ExpectMessage("bad.eda is a corrupted Disk Image.", kOK);
  PrompterAsker asker(script);
  EXPECT_TRUE(AddVirtualDrive(asker, good, 1, family::kAkai, &tree_));
  EXPECT_FALSE(AddVirtualDrive(asker, bad, 1, family::kAkai, &tree_));
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(ListVirtualDrives(), (std::vector<std::string>{good}));
}

// 5001 blocks are needed here, the 5000 claimed and the header. Were the 8 mapped blocks taken
// off, 4993 would do and the second file with its 5000 would pass, so its refusal shows that the
// map is left out.
TEST_F(VirtualDrives, LargeEnsoniqImagesMustHoldEveryBlock) {
  const std::string ede = (dir_ / "big.ede").string();
  WriteEnsoniq(ede, 5001, 5000, 8, 160);  // the map is not counted from 5000 blocks on
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // No tree is passed, so false comes back for an accepted image too; the list tells whether it
  // was registered.
  EXPECT_FALSE(AddVirtualDrive(asker, ede, 0));
  EXPECT_EQ(ListVirtualDrives().size(), 1u);
  const std::string short1 = (dir_ / "short.ede").string();
  WriteEnsoniq(short1, 5000, 5000, 8, 160);
  ScriptedPrompter script;
  script.ExpectMessage("corrupted", kOK);
  PrompterAsker scripted(script);
  AddVirtualDrive(scripted, short1, 0);
  EXPECT_EQ(ListVirtualDrives().size(), 1u);
}

TEST(Inquiry, NameTypeAndEmptyAddress) {
  testsupport::ScopedHome home;
  TempDir dir;
  testsupport::WriteBytes(dir / "d.img", std::vector<uint8_t>(512));
  RecordingScsi scsi;
  auto& dev = scsi.AddDevice(0, 2, dir / "d.img", 512, 5, "  CDROM DRIVE");
  // The text starts at byte 8 of the inquiry data and is 13 characters long with its two leading
  // spaces, so byte 21 is the first one behind it. The name must come back without those spaces.
  dev.inquiry[8 + 13] = 0;  // zero bytes after the product text
  std::string name = "x";
  uint8_t type = 0;
  EXPECT_EQ(GetDiskDeviceInfo(scsi, name, 0, 2, type), 0);
  EXPECT_EQ(name, "CDROM DRIVE");
  EXPECT_EQ(type, 5);
  // Nothing answers at ID 3. The name found before must be cleared, or a caller could take it for
  // the device at this address.
  EXPECT_EQ(GetDiskDeviceInfo(scsi, name, 0, 3, type), -1);
  EXPECT_EQ(name, "");
  const std::string log = testsupport::ReadText(LogPath());
  EXPECT_NE(log.find("Error 1000 in GetDiskDeviceInfo routine... (0, 3)"), std::string::npos);
  EXPECT_NE(log.find("Description: SCSI bus timeout"), std::string::npos);
  EXPECT_EQ(DriveTypeName(5), "CD-ROM Disc");
  EXPECT_EQ(DriveTypeName(8), "");
  EXPECT_EQ(GetAdapterCount(scsi), 1);
  EXPECT_EQ(GetHostAdapterName(scsi, 3), "fake3");
}

}  // namespace
