// Rebuilding an EOS disk image from the banks in its data: the header arithmetic, refused layouts, and a
// formatted image with two EOS banks whose management blocks were zeroed, repaired (Yes) or left alone (No).
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/blocks.h"
#include "formats/emu/emu_repair.h"
#include "formats/emu/emu_write.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::emu;

namespace {

namespace fs = std::filesystem;

// Checks the layout arithmetic on its own, then runs both repair routines against a real image
// file, with scripted answers standing in for the user. The fixture formats the image, stores two
// banks and keeps a byte copy, so each test can zero chosen blocks of that copy and write it back.
// A repair is judged by its return code, by banks reading back equal to what was read before the
// damage, and, when the user declines, by an unchanged hash of the image.
TEST(EmuRepairLayout, HeaderFieldsFollowTheDiskSizeAndFirstBank) {
  struct Case {
    int64_t blocks, first;
    int32_t C, D, w, K, F, N;
  };
  // The first bank must land exactly on a cluster boundary, with clusters numbered from 1:
  // dataStart + (firstCluster - 1) * clusterBlocks gives the bank's block. In the first case 58 +
  // 39 * 128 = 5050, so dataStart is the remainder of 5050 divided by 128. The cluster count is
  // what fits after it: (200000 - 58) / 128, rounded down to 1562.
  for (const Case& c : {Case{200000, 5050, 128, 58, 40, 1562, 7, 2}, Case{2000000, 5050, 2048, 954, 3, 976, 5, 5},
                        Case{59136, 1000, 64, 40, 16, 923, 5, 2}}) {
    SCOPED_TRACE(c.blocks);
    const auto l = ComputeEmuRepairLayout(c.blocks, c.first);
    // Fatal, because the lines below dereference the optional.
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->clusterBlocks, c.C);
    EXPECT_EQ(l->dataStart, c.D);
    EXPECT_EQ(l->firstCluster, c.w);
    EXPECT_EQ(l->clusters, c.K);
    EXPECT_EQ(l->fatBlocks, c.F);
    EXPECT_EQ(l->folderBlocks, c.N);
  }
  const auto l = ComputeEmuRepairLayout(200000, 5050);
  // The areas sit back to back: the FAT starts at block 2 and takes 7 blocks, so folders begin at
  // 9. Two folder blocks put the directory at 11, and it fills the 47 blocks up to dataStart at
  // 58.
  EXPECT_EQ(l->FolderStart(), 9);
  EXPECT_EQ(l->DirectoryStart(), 11);
  EXPECT_EQ(l->DirectoryBlocks(), 47);
  // Clusters under 64 blocks, or a first bank too close behind a cluster boundary: refused with a reason.
  std::string why;
  // One block fewer than the smallest disk accepted above, which pins the limit from both sides.
  EXPECT_FALSE(ComputeEmuRepairLayout(59135, 1000, &why).has_value());
  EXPECT_NE(why.find("under 64"), std::string::npos);
  // 5130 leaves a remainder of only 10 blocks below the cluster boundary, while at this disk size
  // the directory alone starts at block 11, so the management blocks cannot fit.
  EXPECT_FALSE(ComputeEmuRepairLayout(200000, 128 * 40 + 10, &why).has_value());
  EXPECT_NE(why.find("too close"), std::string::npos);
}

// Gives each test its own freshly built image. SetUp's assertions are fatal, so a failed step
// keeps the test body from running on a half-made disk.
class EmuRepairDisk : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string img;
  std::vector<uint8_t> original;
  int32_t dataStart = 0;

  void SetUp() override {
    img = (dir / "disk.img").string();
    ASSERT_EQ(testsupport::Run({"truncate", "-s", "64M", img}).exitCode, 0);
    ASSERT_EQ(testsupport::Probe({"format", img, "emu"}).exitCode, 0);
    const std::string eos = (dir / "b.e4b").string();
    ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "eos", eos}).exitCode, 0);
    BatchPrompter batch;
    for (const char* name : {"First Bank", "Second Bank"}) {
      // The bank passed to the writer is a 512-byte prefix followed by the file's contents; Read
      // drops the same 512 bytes again.
      ByteBuffer bank(512);
      ByteBuffer file;
      ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), eos, file), 0);
      bank.append(file);
      std::string why;
      PrompterAsker asker(batch);
      ASSERT_EQ(WriteEmuBank(asker, "{" + img + "}", bank, "{" + img + "}\\Default Folder\\" + name, 44, &why), 2)
          << why;
    }
    // Taken only after both banks are written, since every damaged image is derived from this
    // copy.
    original = testsupport::ReadBytes(img);
    // A 24-bit little-endian block number in the header: bytes 58, 0, 0 would give 58.
    dataStart = static_cast<int32_t>(original[32] | (original[33] << 8) | (original[34] << 16));
  }
  // Uses EXPECT rather than ASSERT because a fatal assertion cannot be used in a function that
  // returns a value. Output shorter than the prefix yields an empty string instead of an iterator
  // past the end.
  std::string Read(const std::string& path) {
    const std::string out = (dir / "bank.bin").string();
    const auto r = testsupport::Probe({"emu-read", "{" + img + "}\\" + path, out});
    EXPECT_EQ(r.exitCode, 0) << path << ": " << r.err;
    const std::vector<uint8_t> b = testsupport::ReadBytes(out);
    return std::string(b.begin() + std::min<size_t>(512, b.size()), b.end());  // the bank without its prefix
  }
  // Zeroes everything from block 0 up to dataStart, header included, and leaves the bank data
  // alone. It starts from the saved copy, so earlier changes to the image are discarded.
  void Damage() {
    std::vector<uint8_t> b = original;
    std::fill(b.begin(), b.begin() + int64_t{dataStart} * 512, 0);
    testsupport::WriteBytes(img, b);
  }
};

TEST_F(EmuRepairDisk, RebuiltBlocksFindEveryBank) {
  // Must be read before Damage, while the directory can still locate the banks.
  const std::string first = Read("Default Folder\\First Bank"), second = Read("Default Folder\\Second Bank");
  Damage();
  ScriptedPrompter script;
  script.ExpectMessage("DiskFixer", kOK).ExpectMessage("extreme circumstances", kOK).ExpectMessage("Do you want to continue?", kOK);
  script.ExpectMessage("Write new assembled Emu Bank directory", kYes).ExpectMessage("Disk Fix Completed!", kOK);
  SilentStatusSink sink;
  script.SetStatusSink(&sink);
  PrompterAsker asker(script);
  ASSERT_EQ(RepairEmuDiskFromScratch(asker, "{" + img + "}"), 2);
  // Nothing left in the script shows that the repair got as far as its last message.
  EXPECT_EQ(script.remaining(), 0u);
  const auto check = testsupport::Run({"python3", (testsupport::FixturesDir() / "check_emu.py").string(), img});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  EXPECT_NE(check.out.find("Restored Fldr 1"), std::string::npos) << check.out;
  // Both banks read back whole (the recorded length covers the FORM's 8-byte header too).
  const auto dump = testsupport::Probe({"emu-dump", img});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  std::vector<std::string> names;
  // The 9 is the length of the search text itself, so the name begins at at + 9 and runs to the
  // next quote. For "Restored Fldr 1" that cuts out 15 characters.
  for (size_t at = dump.out.find("\"name\": \""); at != std::string::npos; at = dump.out.find("\"name\": \"", at + 1))
    names.push_back(dump.out.substr(at + 9, dump.out.find('"', at + 9) - at - 9));
  // Guards the begin() + 1 below; the first name is the folder, the rest are its banks.
  ASSERT_GE(names.size(), 3u) << dump.out;
  std::vector<std::string> banks(names.begin() + 1, names.end());
  ASSERT_EQ(banks.size(), 2u) << dump.out;
  // Named after the first preset the table of contents lists.
  EXPECT_NE(banks[0], "Multimap");
  EXPECT_EQ(Read("Restored Fldr 1\\" + banks[0]), first);
  EXPECT_EQ(Read("Restored Fldr 1\\" + banks[1]), second);
  EXPECT_TRUE(fs::exists(DataFolder() / "testemu.eos"));
  EXPECT_TRUE(fs::exists(DataFolder() / "Backup.1"));
  const std::vector<uint8_t> backup = testsupport::ReadBytes(DataFolder() / "Backup.1");
  EXPECT_EQ(backup.size(), static_cast<size_t>(testsupport::ReadBytes(DataFolder() / "testemu.eos").size()));
}

TEST_F(EmuRepairDisk, DecliningWritesNothing) {
  Damage();
  // Hashed after the damage, so the comparison is with the zeroed image and not the healthy one.
  const std::string before = testsupport::Sha256(img);
  ScriptedPrompter script;
  script.ExpectMessage("DiskFixer", kOK).ExpectMessage("extreme circumstances", kOK).ExpectMessage("Do you want to continue?", kOK);
  script.ExpectMessage("Write new assembled Emu Bank directory", kNo).ExpectMessage("no information was written", kOK);
  SilentStatusSink sink;
  script.SetStatusSink(&sink);
  PrompterAsker declining(script);
  // Answering No at the write question still returns 2, the same as a completed repair, so only
  // the hash shows that the disk was left alone.
  EXPECT_EQ(RepairEmuDiskFromScratch(declining, "{" + img + "}"), 2);
  EXPECT_EQ(testsupport::Sha256(img), before);
  // testemu.eos exists even though the write was declined, whereas Backup.1 appears only in the
  // run that answers Yes.
  EXPECT_TRUE(fs::exists(DataFolder() / "testemu.eos"));
  EXPECT_FALSE(fs::exists(DataFolder() / "Backup.1"));
  // Stopping at the first question writes nothing either; the questions go to the asker handed in.
  ScriptedPrompter stop;
  stop.ExpectMessage("DiskFixer", kOK).ExpectMessage("extreme circumstances", kOK).ExpectMessage("Do you want to continue?", kCancel);
  PrompterAsker asker(stop);
  // Cancelling at the opening question returns 1, unlike the 2 for declining the final write.
  EXPECT_EQ(RepairEmuDiskFromScratch(asker, "{" + img + "}"), 1);
  EXPECT_EQ(stop.remaining(), 0u);
  EXPECT_EQ(testsupport::Sha256(img), before);
}

// Automatic repair: a zeroed folder area is rebuilt as "Folder 1" around the intact bank directory; a zeroed
// FAT gets the banks' chains back and nothing else changes.
TEST_F(EmuRepairDisk, AutoRepairRebuildsTheFoldersOrTheFat) {
  const std::string first = Read("Default Folder\\First Bank"), second = Read("Default Folder\\Second Bank");
  // Reads a 16-bit little-endian header field and widens it to size_t, so the byte offsets
  // computed from it below are not limited to 16 bits.
  const auto word = [&](size_t at) { return static_cast<size_t>(original[at] | (original[at + 1] << 8)); };
  const size_t folderStart = word(8), folderBlocks = word(12), fatBlocks = word(28);
  SilentStatusSink sink;
  {
    std::vector<uint8_t> b = original;
    // Only the folder blocks are cleared. With a start of 9 and 2 blocks, that would be bytes 4608
    // up to 5632; the header, FAT and bank directory stay intact.
    std::fill(b.begin() + folderStart * 512, b.begin() + (folderStart + folderBlocks) * 512, 0);
    testsupport::WriteBytes(img, b);
    ScriptedPrompter script;
    script.ExpectMessage("Folder data area has been corrupted, but the Bank Directory area is intact", kOK);
    script.ExpectMessage("Write", kOK).ExpectMessage("Finished repairing Emu disk!", kOK);
    script.SetStatusSink(&sink);
    PrompterAsker asker(script);
    ASSERT_EQ(AutoRepairEmuDisk(asker, "{" + img + "}"), 2);
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(Read("Folder 1\\First Bank"), first);
    EXPECT_EQ(Read("Folder 1\\Second Bank"), second);
  }
  {
    std::vector<uint8_t> b = original;
    // The FAT begins at block 2, so the cleared range starts at byte 1024 and covers fatBlocks
    // blocks.
    std::fill(b.begin() + 2 * 512, b.begin() + (2 + fatBlocks) * 512, 0);
    testsupport::WriteBytes(img, b);
    ScriptedPrompter script;
    script.ExpectMessage("Folder data area is intact", kOK);
    script.ExpectMessage("Write recovered information to disk?", kOK).ExpectMessage("Finished repairing Emu disk!", kOK);
    script.SetStatusSink(&sink);
    PrompterAsker asker(script);
    ASSERT_EQ(AutoRepairEmuDisk(asker, "{" + img + "}"), 2);
    EXPECT_EQ(script.remaining(), 0u);
    const std::vector<uint8_t> after = testsupport::ReadBytes(img);
    // Equal sizes are required before the loop indexes both buffers with one counter.
    ASSERT_EQ(after.size(), original.size());
    for (size_t i = 0; i < after.size(); ++i) {
      // FAT bytes are left out of the comparison; the rebuilt chains are proved by reading both
      // banks back below.
      const bool fat = i >= 2 * 512 && i < (2 + fatBlocks) * 512;
      if (!fat) {
        // Fatal so that one shifted area stops at its first wrong byte instead of reporting every
        // one after it.
        ASSERT_EQ(after[i], original[i]) << "byte " << i;
      }
    }
    EXPECT_EQ(Read("Default Folder\\First Bank"), first);
    EXPECT_EQ(Read("Default Folder\\Second Bank"), second);
    // Declining leaves the image as it is.
    std::fill(b.begin() + 2 * 512, b.begin() + (2 + fatBlocks) * 512, 0);
    // The repair above has already mended the image, so the damaged bytes must be written again
    // before the refusal is tried.
    testsupport::WriteBytes(img, b);
    const std::string before = testsupport::Sha256(img);
    ScriptedPrompter no;
    no.ExpectMessage("Folder data area is intact", kOK).ExpectMessage("Write recovered information", kCancel);
    no.SetStatusSink(&sink);
    PrompterAsker declining(no);
    // Here cancelling the write returns 1, where the rebuild from scratch returns 2 for a No at
    // its write question.
    EXPECT_EQ(AutoRepairEmuDisk(declining, "{" + img + "}"), 1);
    EXPECT_EQ(testsupport::Sha256(img), before);
  }
}

}  // namespace
