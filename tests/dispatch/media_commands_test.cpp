// Commands on whole media: the properties report of formatted images, deleting and registering virtual
// drives, the Kurzweil signature, raw sector writes and creating folders, directories and volumes.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "devices/blocks.h"
#include "foundation/filetype_codes.h"
#include "devices/formatservices.h"
#include "devices/vdrives.h"
#include "dispatch/custom_functions.h"
#include "dispatch/device_report.h"
#include "dispatch/media_commands.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_volume.h"
#include "foundation/bytebuffer.h"
#include "foundation/numbers.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "roland/recording_asker.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::ScopedHome;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Fixture of these tests. Answers are queued on script_ before a command runs, the command puts
// its questions to asker_, and the image is then read back through the block layer with Blocks.
// script_ stands before asker_ because members are built in declaration order and asker_ is
// constructed from it.
class Media : public ::testing::Test {
 protected:
  // Seeks to the last byte and writes one zero there, so the file is exactly blocks * 512 bytes
  // long and reads as zeros: 8 blocks put the byte at offset 4095. blocks must be at least 1. A
  // folder in the name must exist already.
  std::string Image(const std::string& name, int64_t blocks) {
    const std::string p = (dir_ / name).string();
    std::ofstream f(p, std::ios::binary);
    f.seekp(blocks * 512 - 1);
    f.put('\0');
    return p;
  }
  // An image laid down by the probe's format command.
  std::string Formatted(const std::string& family, int64_t blocks, const std::string& label = "PROBE") {
    // The image is named after its family, and the expected titles such as "Ensoniq Virtual Drive:
    // ensoniq.img" rest on that. A second call for the same family within one test replaces the
    // first image.
    const std::string img = Image(family + ".img", blocks);
    const auto r = testsupport::Probe({"format", img, family, "--label", label});
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The test goes on after a failed format, so later failures may only follow from this
    // one.
    EXPECT_EQ(r.exitCode, 0) << family << r.err;
    return img;
  }
  // Takes the bare file path and adds the braces that make it a device name. The local asker
  // speaks to the same script_, so a question raised by the read would appear among the script's
  // questions too.
  ByteBuffer Blocks(const std::string& img, int32_t start, int32_t count) {
    ByteBuffer b;
    PrompterAsker asker(script_);
    EXPECT_EQ(ReadSCSIBlocks(asker, "{" + img + "}", start, count, b, kNoStatusDisplay), kDone);
    return b;
  }
  // The block count comes from the buffer's length by whole division, so b must be a multiple of
  // 512 bytes; a rest would be left out without notice.
  void Put(const std::string& img, int32_t block, const ByteBuffer& b) {
    PrompterAsker asker(script_);
    EXPECT_EQ(WriteSCSIBlocks(asker, "{" + img + "}", block, static_cast<int32_t>(b.size() / 512), b, kNoStatusDisplay),
              kDone);
  }
  ScopedHome home_;
  TempDir dir_;
  ScriptedPrompter script_;
  PrompterAsker asker_{script_};  // the asker each command is handed
};

// ---- Properties ---------------------------------------------------------------------------------------------

TEST_F(Media, PropertiesOfAnEnsoniqImage) {
  const std::string img = Formatted("ensoniq", 8 * 2048, "SOUNDS");
  DeviceReport r = BuildDeviceReport(asker_, "{" + img + "}");
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.title, "Ensoniq Virtual Drive: ensoniq.img");
  EXPECT_EQ(r.caption, "Device Info for ensoniq.img");
  EXPECT_TRUE(r.labelShown);
  EXPECT_EQ(r.label, "SOUNDS");
  // counts, countTexts and sizeTexts share one order: used, free, total. Used and free have to add
  // up to the total.
  EXPECT_EQ(r.counts[2], 8 * 2048);
  EXPECT_EQ(r.counts[0] + r.counts[1], r.counts[2]);
  EXPECT_GT(r.counts[0], 0);
  EXPECT_EQ(r.countTexts[2], "16,384 blocks");

  // The example figures: 3,200 blocks, 1,000 of them free.
  ByteBuffer b = Blocks(img, 0, 6);
  // Both figures are big-endian. The total lies at byte 14 of block 1 (512 + 14 = 526) and the
  // free count at the start of block 2. Used is not stored here but follows: 3,200 - 1,000 =
  // 2,200.
  PutBE(b, 526, 3200, 4);
  PutBE(b, 1024, 1000, 4);
  Put(img, 0, b);
  // The path ends in a backslash this time: the root of the device has to give the same report as
  // the bare device name.
  r = BuildDeviceReport(asker_, "{" + img + "}\\");
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.countTexts, (std::array<std::string, 3>{"2,200 blocks", "1,000 blocks", "3,200 blocks"}));
  EXPECT_EQ(r.sizeTexts[2], FormatByteSize(3200.0 * 512));
  // The probe prints the same report.
  const auto probe = testsupport::Probe({"properties", img});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  // The searched text stops after the third count without a closing bracket, so the probe may list
  // more texts behind it.
  EXPECT_NE(probe.out.find("\"texts\":[\"2,200 blocks\",\"1,000 blocks\",\"3,200 blocks\""), std::string::npos) << probe.out;
  EXPECT_NE(probe.out.find("\"label\":\"SOUNDS\""), std::string::npos) << probe.out;
  EXPECT_NE(testsupport::Probe({"properties", (dir_ / "none").string()}).exitCode, 0);
}

// Used and free space of disks whose counts live in their allocation tables, against readers apart: the
// Akai table counted here from the published layout (partition table at block 34: count at 256, size words
// from 258; entries at 1802 + 2c of each partition, 0 free), the Kurzweil FAT16 volume by mtools' mdir.
TEST_F(Media, PropertiesCountFreeSpaceFromTheAllocationTables) {
  // Runs a fixture script and returns the path of the image it made. args[0] is the script's name
  // in the fixtures folder, and an argument "@" is replaced by the output path.
  const auto fixture = [&](const std::vector<std::string>& args, const std::string& file) {
    const std::string out = (dir_ / file).string();
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / args[0]).string()};
    for (size_t i = 1; i < args.size(); ++i) argv.push_back(args[i] == "@" ? out : args[i]);
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  };
  for (const std::string kind : {"walk", "mixed"}) {
    SCOPED_TRACE(kind);
    const std::string img = fixture({"make_akai.py", "disk", kind, "@"}, kind + ".img");
    std::ifstream in(img, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Goes through at(), so a table that points past the end of the image throws and fails the
    // test instead of reading foreign memory.
    const auto le16 = [&](size_t at) { return int64_t(b.at(at)) | int64_t(b.at(at + 1)) << 8; };
    int64_t start = 0, capacity = 0, free = 0;
    for (int i = 0; i < b.at(34 * 512 + 256); ++i) {
      const int64_t word = le16(34 * 512 + 258 + 2 * size_t(i));
      // A size word comes in two forms. With a low byte above 128 the high byte counts units of
      // 4,096 blocks, so 0x02FF gives 2 * 4,096 = 8,192 blocks; otherwise the whole word counts
      // clusters of 16 blocks.
      const int64_t blocks = (word & 0xFF) > 128 ? (word >> 8) * 4096 : word * 16;
      capacity += blocks;
      // One two-byte entry stands for one cluster of 16 blocks, so a partition of 8,192 blocks has
      // 512 entries and each zero among them adds 16 free blocks.
      for (int64_t c = 0; c < blocks / 16; ++c)
        if (le16(size_t(start * 512 + 1802 + 2 * c)) == 0) free += 16;
      // Partitions lie end to end: the next one starts where the sizes added so far end, which is
      // why the table has to be walked in order.
      start += blocks;
    }
    const DeviceReport r = BuildDeviceReport(asker_, "{" + img + "}");
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.counts, (std::array<int64_t, 3>{capacity - free, free, capacity}));
    // Something must be in use on the fixture disk, or a report that calls everything free would
    // pass as well.
    EXPECT_LT(free, capacity);
    EXPECT_EQ(r.sizeTexts[1], FormatByteSize(double(free) * 512));
  }
  // The Akai half has already run at this point; only the Kurzweil half needs mtools.
  if (!testsupport::HaveTool("mdir")) GTEST_SKIP() << "mtools missing";
  const std::string krz = fixture({"make_krz.py", "disk", "@", "bulk", "insignia"}, "krz.img");
  const DeviceReport r = BuildDeviceReport(asker_, "{" + krz + "}");
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.familyWord, "Kurzweil");
  // The volume's boot block lies where the partition record at block 0 says (byte 454).
  std::ifstream in(krz, std::ios::binary);
  std::vector<uint8_t> head(512);
  in.read(reinterpret_cast<char*>(head.data()), 512);
  // A little-endian sector number. The top byte is widened to uint32_t first, because shifting it
  // by 24 as a plain int could reach the sign bit.
  const uint32_t boot = head[454] | head[455] << 8 | head[456] << 16 | uint32_t(head[457]) << 24;
  // "@@" followed by a byte offset tells mtools where in the file the volume begins, hence the
  // sector number times 512. MTOOLS_SKIP_CHECK turns off most of its sanity checks on the boot
  // block.
  const auto dir = testsupport::Run({"env", "MTOOLS_SKIP_CHECK=1", "mdir", "-i", krz + "@@" + std::to_string(boot * 512), "::"});
  ASSERT_EQ(dir.exitCode, 0) << dir.err;
  const size_t at = dir.out.find(" bytes free");
  ASSERT_NE(at, std::string::npos) << dir.out;
  std::string digits;
  // mdir may group the digits with blanks, so only digits are collected, from the start of the
  // line up to " bytes free". If there is no newline before it, rfind gives npos, and npos + 1
  // wraps to 0, the start of the text.
  for (size_t i = dir.out.rfind('\n', at) + 1; i < at; ++i)
    if (std::isdigit(static_cast<unsigned char>(dir.out[i]))) digits += dir.out[i];
  // mdir reports bytes and the report holds blocks of 512, so the free count is scaled up before
  // the comparison.
  EXPECT_EQ(r.counts[1] * 512, std::stoll(digits));
  EXPECT_EQ(r.counts[0] + r.counts[1], r.counts[2]);
  EXPECT_GT(r.counts[0], 0);
}

TEST_F(Media, PropertiesOfAnAkaiImageComeFromThePartitionTable) {
  const std::string img = Formatted("akai", 8 * 2048);
  DeviceReport r = BuildDeviceReport(asker_, "{" + img + "}");
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.title, "Akai Virtual Drive: akai.img");
  // The image was formatted with the label "PROBE" like the others, yet an Akai report shows no
  // label.
  EXPECT_FALSE(r.labelShown);
  EXPECT_EQ(r.counts[2], 8 * 2048);
  EXPECT_EQ(r.countTexts[2], "16,384 sectors");
  // Used and free come from the partition's allocation table: a new disk uses only its header clusters.
  EXPECT_EQ(r.counts[0] + r.counts[1], r.counts[2]);
  EXPECT_GT(r.counts[0], 0);
  EXPECT_EQ(r.countTexts[1], FormatCount(r.counts[1], " sectors"));
  // A size word with a non-zero low byte: 0x0F10 clusters are 61,696 blocks.
  ByteBuffer b = Blocks(img, akai::kPartitionTableBlock, 1);
  // One partition, with its size word at 258. The low byte 0x10 is not above 128, so the whole
  // word counts: 0x0F10 = 3,856 clusters * 16 = 61,696 blocks. Reading only the high byte would
  // give 15 * 4,096 = 61,440, which the last check would catch.
  b[256] = 1;
  PutIntLE(b, 258, 0x0F10);
  Put(img, akai::kPartitionTableBlock, b);
  fs::resize_file(img, 61696 * 512);  // the medium grows to hold the partition
  r = BuildDeviceReport(asker_, "{" + img + "}");
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.countTexts[2], "61,696 sectors");
}

TEST_F(Media, PropertiesOfAnEmuImageNeverRepairTheHeader) {
  const std::string img = Formatted("emu", 8 * 2048);
  ByteBuffer b0 = Blocks(img, 0, 1);
  b0[510] ^= 0xFF;  // a checksum flaw: reporting must neither ask nor write
  Put(img, 0, b0);
  SaveOption("ChecksumWarn", "0");
  const DeviceReport r = BuildDeviceReport(asker_, "{" + img + "}");
  ASSERT_TRUE(r.valid);
  // Together with the next check this shows that the report is read-only: no question was put, and
  // the flipped byte 510 is still flipped on the image.
  EXPECT_TRUE(script_.asked().empty());
  EXPECT_EQ(Blocks(img, 0, 1)[510], b0[510]);
  EXPECT_EQ(r.title, "Emu Virtual Drive: emu.img");
  EXPECT_EQ(r.counts[2], 8 * 2048);
  fmtsvc::EmuDiskInfo info;
  ByteBuffer fat, folder;
  PrompterAsker asker(script_);
  // Leave keeps this read from touching the damaged checksum as well. 0 is the result of a
  // successful read.
  ASSERT_EQ(fmtsvc::ReadEmuDiskHeader(asker, "{" + img + "}", info, fat, folder, fmtsvc::EmuChecksum::Leave), 0);
  // Clusters 1 to the count, as far as the table holds them.
  EXPECT_GE((r.counts[0] + r.counts[1]) / info.ClusterBlocks, info.ClusterCount - 1);
  // The total may be one cluster short of the count, because numbering starts at 1 and the table
  // may have no entry for the last number. On a disk of 10 clusters, 9 or 10 are accepted.
  EXPECT_LE((r.counts[0] + r.counts[1]) / info.ClusterBlocks, info.ClusterCount);
  EXPECT_EQ(r.countTexts[2], "16,384 sectors");
}

TEST_F(Media, PropertiesOfARolandImage) {
  const std::string img = Formatted("roland", 8 * 2048, "MY DISK");
  DeviceReport r = BuildDeviceReport(asker_, "{" + img + "}");
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.title, "Roland Virtual Drive: roland.img");
  // Only the first 12 characters are compared, the length of "ID0: MY DISK"; what the label
  // carries behind them is left open.
  EXPECT_EQ(r.label.substr(0, 12), "ID0: MY DISK");
  EXPECT_EQ(r.counts[0] + r.counts[1], r.counts[2]);
  ASSERT_EQ(r.fragmentation.size(), 1u);
  // The example: 100,000 sectors, none free.
  ByteBuffer b0 = Blocks(img, 0, 1);
  // The disk's sector total is a four-byte little-endian number at byte 272 of block 0.
  PutLE(b0, 272, 100000, 4);
  Put(img, 0, b0);
  ByteBuffer table = Blocks(img, 1028, 1);
  // The free figure comes from the word at byte 2 of block 1028. Set to 0, it makes the free size
  // print as ".MB", a zero without its digit.
  PutIntLE(table, 2, 0);
  Put(img, 1028, table);
  r = BuildDeviceReport(asker_, "{" + img + "}");
  EXPECT_EQ(r.countTexts[2], "100,000 sectors");
  EXPECT_EQ(r.sizeTexts[2], "50.MB");
  EXPECT_EQ(r.sizeTexts[1], ".MB");
}

// FormatCount groups by thousands and appends the unit text as given, leading blank included. The
// Roland megabyte is 2,000 sectors, so 3,000 sectors are 1.5; a zero on either side of the point
// is dropped while the point stays, as in "50.MB" and ".5MB".
TEST(DeviceReportFormat, Numbers) {
  EXPECT_EQ(FormatCount(0, " sectors"), "0 sectors");
  EXPECT_EQ(FormatCount(999, " blocks"), "999 blocks");
  EXPECT_EQ(FormatCount(1234567, ""), "1,234,567");
  EXPECT_EQ(FormatRolandMegabytes(100000), "50.MB");
  EXPECT_EQ(FormatRolandMegabytes(1000), ".5MB");
  EXPECT_EQ(FormatRolandMegabytes(3000), "1.5MB");
}

TEST_F(Media, PropertiesOfUnreadableOrForeignMedia) {
  EXPECT_FALSE(BuildDeviceReport(asker_, "").valid);
  EXPECT_FALSE(BuildDeviceReport(asker_, "{" + (dir_ / "missing.img").string() + "}").valid);
  // A truncated Ensoniq image: the report gives up quietly.
  const std::string img = Formatted("ensoniq", 8 * 2048);
  // Blocks 0 to 2 remain, so the header can still be read while what lies further back is gone.
  fs::resize_file(img, 3 * 512);
  const DeviceReport r = BuildDeviceReport(asker_, "{" + img + "}");
  // Two outcomes count as giving up: an invalid report, or a valid one that names no family.
  EXPECT_TRUE(!r.valid || r.familyWord.empty());
}

// ---- Virtual drives ---------------------------------------------------------------------------------------

TEST_F(Media, DeleteVirtualDriveNoKeepsTheFileCancelChangesNothing) {
  const std::string img = Formatted("akai", 2048);
  PrompterAsker asker(script_);
  AddVirtualDrive(asker, img, 0, 10);
  // Cancel must leave both the file and its registration, which the list below confirms.
  script_.ExpectMessage("Do you really want to delete this Virtual Drive (" + img + ")?", kCancel);
  EXPECT_FALSE(DeleteVirtualDriveCommand(asker_, "{" + img + "}"));
  EXPECT_EQ(ListVirtualDrives(), std::vector<std::string>{img});
  // The same question again, matched by another part of its text. No is not a refusal here: it
  // takes the drive out of the list, so the command returns true, and spares the file.
  script_.ExpectMessage("Click No to erase the reference only", kNo);
  EXPECT_TRUE(DeleteVirtualDriveCommand(asker_, "{" + img + "}"));
  EXPECT_TRUE(ListVirtualDrives().empty());
  EXPECT_TRUE(fs::exists(img));
}

// Three forms of answer are split: a single path, paths separated by newlines with an optional one
// at the end, and a folder followed by file names, separated by NUL bytes. Empty pieces, as from a
// doubled NUL, yield no file.
TEST(ChosenFiles, SplitsEveryForm) {
  TempDir dir;
  const std::string folder = dir.path().string();
  EXPECT_EQ(SplitChosenFiles("/a/one.img"), std::vector<std::string>{"/a/one.img"});
  EXPECT_EQ(SplitChosenFiles("/a/one.img\n/b/two.img\n"), (std::vector<std::string>{"/a/one.img", "/b/two.img"}));
  // The NULs are added as strings of length 1, because a literal "\0" would count as empty and add
  // nothing.
  const std::string nul = folder + std::string(1, '\0') + "x.img" + std::string(1, '\0') + std::string(1, '\0') + "y.img";
  EXPECT_EQ(SplitChosenFiles(nul), (std::vector<std::string>{folder + "/x.img", folder + "/y.img"}));
  EXPECT_TRUE(SplitChosenFiles("").empty());
}

TEST_F(Media, RegisterSingleTakesEveryChosenFile) {
  const std::string a = Formatted("akai", 2048);
  const std::string e = Formatted("ensoniq", 2048);
  const std::string r = Formatted("roland", 8 * 2048);
  const std::string plain = Image("plain.img", 8);  // nothing the detection recognises
  // The unrecognised file stands second, so the two images behind it also prove that one refusal
  // does not end the loop: three of four are registered.
  script_.ExpectFile("", a + "\n" + plain + "\n" + e + "\n" + r);
  // The unrecognised image is named and left out, never registered silently.
  script_.ExpectMessage(plain + " is not a sampler disk image this program reads.", kOK);
  // No tree is installed: the images are registered and the tree must be built again.
  EXPECT_TRUE(RegisterSingleVirtualDrives(asker_));
  EXPECT_EQ(ListVirtualDrives().size(), 3u);
  // An empty answer stands for a closed file dialog; nothing is registered, and the command
  // reports no change.
  script_.ExpectFile("", std::string());
  EXPECT_FALSE(RegisterSingleVirtualDrives(asker_));
}

TEST_F(Media, SearchAndRegisterFindsImagesBelowTheFolder) {
  fs::create_directories(dir_ / "deep" / "er");
  const std::string img = Formatted("akai", 2048);
  // The image is moved two levels down, so it is found only if the search goes below the first
  // level.
  fs::rename(img, dir_ / "deep" / "er" / "found.img");
  std::ofstream(dir_ / "deep" / "notes.txt") << "x";
  Image("deep/other.img", 8);  // an image file the detection does not recognise
  script_.ExpectFolder("", dir_.path().string());
  // The text file is not part of the count: the one skipped is other.img. The message is shown
  // once, after the whole search.
  script_.ExpectMessage("Registered 1 image, skipped 1 that is not a sampler disk image this program reads.", kOK);
  EXPECT_TRUE(SearchAndRegisterVirtualDrives(asker_));
  EXPECT_EQ(ListVirtualDrives(), std::vector<std::string>{(dir_ / "deep" / "er" / "found.img").string()});
}

// ---- Kurzweil CD ----------------------------------------------------------------------------------------------

TEST_F(Media, KurzweilSignatureTakesTheFirstFreeSlot) {
  const std::string img = Image("cd.img", 4);
  ByteBuffer b(512);
  // Gives the bytes 00, 11, 22 up to FF (15 * 17 = 255), so the recorded text shows that the first
  // 16 bytes of block 0 were taken, in order.
  for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i * 17);
  Put(img, 0, b);
  // With KDrive1 and KDrive2 taken, the signature has to go to KDrive3 and may not overwrite
  // either of them.
  SaveSetting(SettingsRoot(), "Kurzweil Drives", "KDrive1", "00");
  SaveSetting(SettingsRoot(), "Kurzweil Drives", "KDrive2", "01");
  script_.ExpectMessage("register this drive as a Kurzweil Drive", kYes);
  script_.ExpectMessage("Signature recorded", kOK);
  EXPECT_TRUE(RegisterKurzweilCd(asker_, "{" + img + "}"));
  EXPECT_EQ(GetSetting(SettingsRoot(), "Kurzweil Drives", "KDrive3", ""),
            "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF");
  script_.ExpectMessage("register this drive as a Kurzweil Drive", kNo);
  EXPECT_FALSE(RegisterKurzweilCd(asker_, "{" + img + "}"));
  EXPECT_EQ(GetSetting(SettingsRoot(), "Kurzweil Drives", "KDrive4", "none"), "none");
}

TEST_F(Media, KurzweilUnreadableBlockRecordsNothing) {
  const std::string img = (dir_ / "missing.img").string();
  // The read comes after the confirmation, so three messages appear in this order: the question,
  // the block layer's report, and the command's own explanation.
  script_.ExpectMessage("register this drive as a Kurzweil Drive", kYes);
  script_.ExpectMessage("Error #53", kOK);  // the block layer's own report of the failed read
  script_.ExpectMessage("could not be read, so no signature was recorded", kOK);
  EXPECT_FALSE(RegisterKurzweilCd(asker_, "{" + img + "}"));
  // KDrive1 is the first slot a wrong signature would land in, since this test fills none.
  EXPECT_EQ(GetSetting(SettingsRoot(), "Kurzweil Drives", "KDrive1", "none"), "none");
}

// ---- Write Sectors ----------------------------------------------------------------------------------------

class WriteSectors : public Media {
 protected:
  // A zeroed device of 100 sectors and a file whose sector s is filled with the letter 'a' + s.
  // The file has 10 * 512 + 4 bytes; only its 10 whole sectors count, which gives the "Max 10" in
  // the first prompt.
  void SetUp() override {
    device_ = "{" + Image("device.img", 100) + "}";
    data_ = (dir_ / "sectors.dat").string();
    std::ofstream f(data_, std::ios::binary);
    for (int s = 0; s < 10; ++s) f << std::string(512, static_cast<char>('a' + s));
    f << "tail";  // not a whole sector: never written
  }
  // Queues the replies in the order the command asks: the file, the count, the target sector on
  // the device, then the source sector in the file.
  void Answers(const std::string& count, const std::string& target, const std::string& source) {
    script_.ExpectFile("", data_);
    script_.ExpectInput("Write how many sectors (Max 10)?", count);
    script_.ExpectInput("starting sector (starting with zero) on FAKE DISK", target);
    script_.ExpectInput("Read from what starting sector", source);
  }
  std::string device_, data_;
};

// Source sectors 2 to 4 hold 'c', 'd' and 'e' and go to device sectors 7 to 9. The read back
// starts at sector 6 and ends with sector 10, so the untouched neighbours are checked too. The
// command returns 2 when it has written and 0 when it has not.
TEST_F(WriteSectors, WritesAfterTwoConfirmationsNamingTheDevice) {
  Answers("3", "7", "2");
  script_.ExpectMessage("Writing 3 sectors, starting from Sector 7 on FAKE DISK (" + device_ + ")", kOK);
  script_.ExpectMessage("ARE YOU SURE???", kOK);
  script_.ExpectMessage("Finished writing to FAKE DISK!", kOK);
  EXPECT_EQ(WriteSectorsCommand(asker_, device_, "FAKE DISK"), 2);
  const ByteBuffer b = Blocks(ImageFileOf(device_), 6, 5);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[512], 'c');
  EXPECT_EQ(b[3 * 512 + 511], 'e');
  EXPECT_EQ(b[4 * 512], 0);
}

TEST_F(WriteSectors, CountIsClampedToTheFileAndRefusedPastTheDevice) {
  // 50 is more than the file holds, and from source sector 8 only sectors 8 and 9 are left, so 2
  // are written. Device sector 2 must then still be zero.
  Answers("50", "0", "8");
  script_.ExpectMessage("Writing 2 sectors, starting from Sector 0", kOK);
  script_.ExpectMessage("ARE YOU SURE???", kOK);
  script_.ExpectMessage("Finished writing", kOK);
  EXPECT_EQ(WriteSectorsCommand(asker_, device_, "FAKE DISK"), 2);
  EXPECT_EQ(Blocks(ImageFileOf(device_), 1, 2)[512], 0);

  // Sectors 95 to 104 would be needed and the device ends at 99. The count is not shortened here
  // as it is for the file: the command refuses before the confirmations.
  Answers("10", "95", "0");
  script_.ExpectMessage("would run past the end of FAKE DISK", kOK);
  EXPECT_EQ(WriteSectorsCommand(asker_, device_, "FAKE DISK"), 0);
  EXPECT_EQ(Blocks(ImageFileOf(device_), 95, 5)[0], 0);

  // The file's sectors are numbered 0 to 9, so a source of 10 is one past the last and leaves
  // nothing to write.
  Answers("1", "0", "10");
  script_.ExpectMessage("holds only 10 sectors", kOK);
  EXPECT_EQ(WriteSectorsCommand(asker_, device_, "FAKE DISK"), 0);
}

TEST_F(WriteSectors, AnEmptyAnswerOrACancelWritesNothing) {
  script_.ExpectFile("", std::string());
  EXPECT_EQ(WriteSectorsCommand(asker_, device_, "FAKE DISK"), 0);
  script_.ExpectFile("", data_);
  script_.ExpectInput("Write how many sectors", std::string());
  EXPECT_EQ(WriteSectorsCommand(asker_, device_, "FAKE DISK"), 0);
  script_.ExpectFile("", data_);
  script_.ExpectInput("Write how many sectors", "2");
  // nullopt is a cancelled input box, and the empty string further up an empty answer; both end
  // the command without another question.
  script_.ExpectInput("to what starting sector", std::nullopt);
  EXPECT_EQ(WriteSectorsCommand(asker_, device_, "FAKE DISK"), 0);
  Answers("2", "0", "0");
  script_.ExpectMessage("Is this OK?", kOK);
  // The first confirmation alone must not start the write: a Cancel on the second still leaves the
  // device as it was.
  script_.ExpectMessage("ARE YOU SURE???", kCancel);
  EXPECT_EQ(WriteSectorsCommand(asker_, device_, "FAKE DISK"), 0);
  const ByteBuffer b = Blocks(ImageFileOf(device_), 0, 100);
  // ASSERT stops at the first wrong byte; EXPECT could print 51,200 failures.
  for (size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << i;
}

// Each command puts its questions to the asker it is handed, and the answer it gets decides what it does;
// the fixture's script, handed to the setup only, hears nothing.
TEST_F(Media, CommandsAskTheAskerTheyAreHanded) {
  const std::string img = Formatted("akai", 2048);
  AddVirtualDrive(asker_, img, 0, 10);
  const std::string device = "{" + Image("device.img", 8) + "}";
  // One command per row, with the kind of its first question and a part of that question's text.
  // An empty text matches any prompt, since find returns 0 for it.
  struct Row {
    const char* name;
    std::function<bool(Asker&)> run;  // true when the command did something
    QuestionKind kind;
    std::string text;
  };
  const std::vector<Row> rows = {
      {"delete virtual drive", [&](Asker& a) { return DeleteVirtualDriveCommand(a, "{" + img + "}"); },
       QuestionKind::Message, "Do you really want to delete this Virtual Drive"},
      {"erase references", [](Asker& a) { return EraseVirtualDriveReferences(a); }, QuestionKind::Message,
       "Delete all Virtual Drive References?"},
      {"register single", [](Asker& a) { return RegisterSingleVirtualDrives(a); }, QuestionKind::ChooseFile, ""},
      {"search and register", [](Asker& a) { return SearchAndRegisterVirtualDrives(a); },
       QuestionKind::ChooseFolder, "Choose a folder to search for Virtual Drives"},
      {"write sectors", [&](Asker& a) { return WriteSectorsCommand(a, device, "FAKE DISK") != 0; },
       QuestionKind::ChooseFile, ""},
      {"create directory", [&](Asker& a) { return CreateDirectoryCommand(a, {dir_.path().string(), 0}).created; },
       QuestionKind::Input, "Please name your directory"},
      {"list job", [](Asker& a) {
         // With an empty list the job returns 2, which here means that nothing was run, while
         // WriteSectorsCommand returns 2 after a write; hence the opposite comparisons in the two
         // rows.
         std::vector<std::string> none;
         return dispatch::RunFileListJob(a, dispatch::kToolListFiles, none) != 2;
       },
       QuestionKind::Message, "There were no files listed."},
  };
  for (const Row& row : rows) {
    // A new recorder for each row, so that the question count does not carry over from the command
    // before.
    rolandtest::RecordingAsker recorder;
    recorder.Answer(kCancel);  // every reply empty or Cancel: nothing chosen, typed or confirmed
    EXPECT_FALSE(row.run(recorder)) << row.name;
    // Exactly one question: a declined first question ends the command. ASSERT protects the access
    // to asked[0] below.
    ASSERT_EQ(recorder.asked.size(), 1u) << row.name;
    EXPECT_EQ(recorder.asked[0].kind, row.kind) << row.name;
    EXPECT_NE(recorder.asked[0].text.find(row.text), std::string::npos) << row.name << ": " << recorder.asked[0].text;
  }
  EXPECT_TRUE(script_.asked().empty());
  EXPECT_EQ(ListVirtualDrives(), std::vector<std::string>{img});
}

TEST_F(Media, EraseReferences) {
  PrompterAsker asker(script_);
  // The image need not exist, as only the reference to it is listed and erased.
  AddVirtualDrive(asker, "/x/a.img", 0);
  script_.ExpectMessage("Delete all Virtual Drive References?", kCancel);
  EXPECT_FALSE(EraseVirtualDriveReferences(asker_));
  EXPECT_EQ(ListVirtualDrives().size(), 1u);
  script_.ExpectMessage("Delete all Virtual Drive References?", kOK);
  EXPECT_TRUE(EraseVirtualDriveReferences(asker_));
  EXPECT_TRUE(ListVirtualDrives().empty());
  SaveSetting(SettingsRoot(), "Macintosh Disk Indexes", "disk", "1");
  script_.ExpectMessage("Delete all Macintosh Indexes built?", kOK);
  EraseMacintoshIndexes(asker_);
  // The default "gone" comes back only if the entry was really removed.
  EXPECT_EQ(GetSetting(SettingsRoot(), "Macintosh Disk Indexes", "disk", "gone"), "gone");
}

// ---- Create directory -----------------------------------------------------------------------------------------

TEST_F(Media, CreateDirectoryOnAPcFolder) {
  script_.ExpectInput("Please name your directory", "New Sounds");
  const NewContainer made = CreateDirectoryCommand(asker_, {dir_.path().string(), 0});
  ASSERT_TRUE(made.created);
  EXPECT_TRUE(fs::is_directory(dir_ / "New Sounds"));
  EXPECT_EQ(made.fileType, ft::kPcFolder);
  EXPECT_EQ(made.path, (dir_ / "New Sounds").string());
  // Both names would lead out of the chosen folder: "a/../../b" climbs one level more than it goes
  // down. They are refused with a message, while an empty name ends the command quietly.
  for (const char* bad : {"..", "a/../../b"}) {
    script_.ExpectInput("Please name your directory", bad);
    script_.ExpectMessage("cannot be the name of a folder", kOK);
    EXPECT_FALSE(CreateDirectoryCommand(asker_, {dir_.path().string(), 0}).created) << bad;
  }
  script_.ExpectInput("Please name your directory", std::string());
  EXPECT_FALSE(CreateDirectoryCommand(asker_, {dir_.path().string(), 0}).created);
}

TEST_F(Media, CreateFolderOnAnEmuDisk) {
  const std::string img = Formatted("emu", 8 * 2048);
  const std::string dev = "{" + img + "}";
  fmtsvc::EmuDiskInfo info;
  ByteBuffer fat, before;
  PrompterAsker asker(script_);
  ASSERT_EQ(fmtsvc::ReadEmuDiskHeader(asker, dev, info, fat, before, fmtsvc::EmuChecksum::Leave), 0);
  script_.ExpectInput("Please name your Folder", "Drums");
  const NewContainer made = CreateDirectoryCommand(asker_, {dev, 0});
  ASSERT_TRUE(made.created);
  EXPECT_EQ(made.fileType, kEmuFolderType);
  EXPECT_EQ(made.path, dev + "\\Drums");
  ByteBuffer after;
  ASSERT_EQ(fmtsvc::ReadEmuDiskHeader(asker, dev, info, fat, after, fmtsvc::EmuChecksum::Leave), 0);
  // parentLoc is the byte offset of the new 32-byte entry within the folder area. It is at least
  // 32 because the formatted disk already has an entry in front of it.
  const int64_t e = made.parentLoc;
  ASSERT_GE(e, 32);
  // Byte 17 of an entry marks its place in the list: 64 on the last entry, 128 on those before it.
  // Adding one must therefore also change its predecessor from 64 to 128, or a reader would stop
  // too early.
  EXPECT_EQ(after[e - 32 + 17], 128);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data() + e), 15), "Drums          ");
  EXPECT_EQ(after[e + 17], 64);
  EXPECT_EQ(after[e + 31], 255);

  // A folder area whose last entry fills it: refused, nothing written.
  for (size_t i = 0; i < after.size(); i += 32) after[i + 17] = 128;
  after[after.size() - 32 + 17] = 64;
  Put(img, info.FolderStart, after);
  script_.ExpectInput("Please name your Folder", "More");
  script_.ExpectMessage("No more room in Folder Directory.", kOK);
  EXPECT_FALSE(CreateDirectoryCommand(asker_, {dev, 0}).created);
  // The whole area is compared, because the predecessor's mark must not change either when the new
  // entry is refused.
  EXPECT_EQ(Blocks(img, info.FolderStart, info.FolderBlocks), after);
}

TEST_F(Media, CreateVolumeOnAnAkaiPartition) {
  const std::string img = Formatted("akai", 8 * 2048);
  const std::string part = "{" + img + "}\\Partition A";
  script_.ExpectInput("Akai Volume Name", "strings");
  const NewContainer made = CreateDirectoryCommand(asker_, {part, 0});
  ASSERT_TRUE(made.created);
  EXPECT_EQ(made.name, "STRINGS");
  EXPECT_EQ(made.fileType, kAkaiVolumeType);
  akai::AkaiItemPath item;
  ASSERT_TRUE(akai::ParseAkaiItemPath(made.path, item));
  PrompterAsker asker(script_);
  const akai::AkaiItemPlace place = akai::LocateAkaiItem(asker, item);
  // fileLoc counts blocks from the start of the partition, while the located directory block
  // counts from the start of the disk, so the start is subtracted. For a volume, volLoc is the
  // same number.
  EXPECT_EQ(place.directoryBlock - place.partition.start, made.fileLoc);
  EXPECT_EQ(made.volLoc, made.fileLoc);
}

// An Ensoniq directory: the name cut to 12 characters in upper case, written into the root, and found there
// at the block the new node gets; the same name again is not made twice.
TEST_F(Media, CreateDirectoryOnAnEnsoniqDisk) {
  const std::string ens = Formatted("ensoniq", 2048);
  const std::string dev = "{" + ens + "}";
  script_.ExpectInput("Please name your Ensoniq directory...", "drum loops long");
  const NewContainer made = CreateDirectoryCommand(asker_, {dev, 0});
  ASSERT_TRUE(made.created);
  EXPECT_EQ(made.name, "DRUM LOOPS L");
  EXPECT_EQ(made.fileType, kEnsoniqDirectoryType);
  EXPECT_EQ(made.parentLoc, 0);
  PrompterAsker asker(script_);
  ensoniq::EnsoniqVolume v(asker, dev);
  // The search gives a pair whose first member is the block of the found directory, the number the
  // new node must carry.
  const auto entry = v.Find(ensoniq::kRootBlock, "DRUM LOOPS L", ensoniq::kTypeDirectory);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->first, made.fileLoc);
  // Typed in mixed case, the name becomes the same upper-case name, so the check for an existing
  // directory has to come after the conversion.
  script_.ExpectInput("Please name your Ensoniq directory...", "Drum Loops L");
  script_.ExpectMessage("The directory DRUM LOOPS L exists already.", kOK);
  EXPECT_FALSE(CreateDirectoryCommand(asker_, {dev, 0}).created);
  // Characters the disk cannot hold become blanks in the node's name, as in the stored name.
  script_.ExpectInput("Please name your Ensoniq directory...", "kick.wav");
  const NewContainer odd = CreateDirectoryCommand(asker_, {dev, 0});
  ASSERT_TRUE(odd.created);
  EXPECT_EQ(odd.name, "KICK WAV");
  EXPECT_TRUE(
      ensoniq::EnsoniqVolume(asker, dev).Find(ensoniq::kRootBlock, "KICK WAV", ensoniq::kTypeDirectory).has_value());
}

TEST_F(Media, CreateDirectoryOnFamiliesWithoutAWriter) {
  const std::string rol = Formatted("roland", 8 * 2048);
  // The refusal comes without asking for a name first: no input is queued here.
  script_.ExpectMessage("Function not available yet.", kOK);
  EXPECT_FALSE(CreateDirectoryCommand(asker_, {"{" + rol + "}", 0}).created);
}

}  // namespace
