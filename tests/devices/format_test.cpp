// Drive format for a sampler family on image files and on a recording fake device.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/fakescsi.h"
#include "devices/format.h"
#include "devices/formatservices.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Formats image files and a fake SCSI device through FormatDriveForFamily, then reads the raw
// bytes back and compares them with fixed offsets and literals. The layout calculators are checked
// on their own first, so a wrong byte in an image can be told from a wrong calculation. The tests
// share one fixture, which builds zero-filled images, wraps the format call and asks the detection
// which family it finds afterwards. Path and size go in by reference, and what the format writes
// back into them is checked too. The E-mu parts also cover the header checksum and the rebuilding
// of a lost boot block.
uint32_t LE(const std::vector<uint8_t>& b, size_t p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[p + static_cast<size_t>(i)];
  return v;
}
// Takes the byte at p as the most significant, so the bytes 0, 0, 6, 64 read as 6 * 256 + 64 =
// 1600. The result holds 32 bits, so n must not exceed 4, and p + n must lie within b.
uint32_t BE(const std::vector<uint8_t>& b, size_t p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[p + static_cast<size_t>(i)];
  return v;
}

// Holds the set-up shared by the format tests: a home and a folder of its own, the template file,
// and label prompting switched off so that a format does not stop to ask for a name.
class Format : public ::testing::Test {
 protected:
  void SetUp() override {
    // The template path is set through a free function and so outlasts the fixture object;
    // TearDown clears it again for whatever runs next in the process.
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    SaveOption("PromptDriveLabel", "0");
  }
  void TearDown() override { SetTemplateFilePath({}); }
  // A sparse image of the given blocks.
  std::string Image(const std::string& name, int64_t blocks) {
    const fs::path p = dir_ / name;
    // The empty file has to exist first because resize_file works on an existing file. The bytes
    // it adds read as zero, which later checks for untouched areas depend on.
    testsupport::WriteBytes(p, {});
    fs::resize_file(p, static_cast<uintmax_t>(blocks) * 512);
    return p.string();
  }
  // The family the detection finds, asked over the prompter given.
  static int16_t Detected(Prompter& prompter, const std::string& path) {
    PrompterAsker asker(prompter);
    return GetDeviceType(asker, path);
  }
  // Passes flags 0, so neither the confirmation nor the completion message is requested; tests
  // that want those call FormatDriveForFamily themselves. The result is 1 for a finished format, 0
  // for a failed one and 2 for a refused one.
  uint8_t Run(Prompter& prompter, std::string& path, int32_t fam, int32_t& size, int32_t partMB = 60) {
    PrompterAsker asker(prompter);
    return FormatDriveForFamily(asker, path, fam, size, partMB, 0);
  }
  testsupport::ScopedHome home_;
  TempDir dir_;
};

TEST_F(Format, AkaiLayoutAndSizeFields) {
  // 200 MB cut into 60 MB pieces gives three full partitions and a rest: 200 - 3 * 60 = 20 MB,
  // which becomes the fourth partition.
  const AkaiLayout l = ComputeAkaiLayout(200 * 2048, 60);
  EXPECT_EQ(l.partitions, 4);
  EXPECT_EQ(l.lastMB, 20);
  ByteBuffer h(40960);
  // 59 MB is chosen because its byte 199 falls exactly on a half. Rounding halves upwards would
  // give 215 here, so the check pins the rounding to even.
  SetAkaiPartitionSize(h, 59);
  EXPECT_EQ(h[198], 85);
  EXPECT_EQ(h[199], 214);  // 214.5 to the even neighbour
  SetAkaiPartitionSize(h, 60);
  EXPECT_EQ(h[198], 213);
  EXPECT_EQ(h[199], 215);
  // The size field counts 8 KB clusters, 128 to the megabyte: 60 * 128 = 7680.
  EXPECT_EQ(GetLE(h, 0, 2), 7680);
  // Values below the minimum are raised: 100 blocks become 2048, which is 1 MB, and a partition
  // size of 0 becomes 1 MB.
  EXPECT_EQ(ComputeAkaiLayout(100, 0).totalBlocks, 2048);
  EXPECT_EQ(ComputeAkaiLayout(100, 0).partitionMB, 1);
}

TEST_F(Format, AkaiImageOf200MBWithFourPartitions) {
  BatchPrompter batch;
  std::string path = "{" + Image("akai.img", 200 * 2048) + "}";
  // Goes in as megabytes and comes back as 512-byte blocks: 200 * 2048 = 409600.
  int32_t size = 200;
  ASSERT_EQ(Run(batch, path, family::kAkai, size), 1);
  EXPECT_EQ(size, 409600);
  const auto img = testsupport::ReadBytes(ImageFileOf(path));
  // The partition table of block 34: four partitions and the closing pair (25,600 clusters).
  EXPECT_EQ(img[17664], 4);
  // The entries are cluster counts of two bytes, low byte first. Three partitions of 60 MB give
  // 7680 each, and the last one of 20 MB gives 20 * 128 = 2560.
  EXPECT_EQ(LE(img, 17666, 2), 7680u);
  EXPECT_EQ(LE(img, 17668, 2), 7680u);
  EXPECT_EQ(LE(img, 17670, 2), 7680u);
  EXPECT_EQ(LE(img, 17672, 2), 2560u);
  EXPECT_EQ(img[17674], 0);
  // The high byte of the closing pair: 100 * 256 = 25,600, the sum 3 * 7680 + 2560.
  EXPECT_EQ(img[17675], 100);
  // Each header carries its own size; FAT entries 0-2 belong to the header.
  const size_t per = 60 * 2048 * 512;
  // A partition header starts at each multiple of 62,914,560 bytes, so the one of the short last
  // partition is at 188,743,680. Its size fields must show its own 20 MB and not the 60 MB of the
  // others.
  for (size_t i = 0; i < 4; ++i) {
    const size_t h = i * per;
    EXPECT_EQ(LE(img, h, 2), i == 3 ? 2560u : 7680u) << i;
    EXPECT_EQ(img[h + 199], i == 3 ? 195 : 215) << i;
    // FAT entries are two bytes wide from offset 1802, so entries 0 to 2 fill 1802 to 1807 and
    // 1808 is entry 3, the first free one.
    EXPECT_EQ(LE(img, h + 1802, 2), 0x4000u);
    EXPECT_EQ(LE(img, h + 1808, 2), 0u);
    EXPECT_EQ(std::string(img.begin() + static_cast<long>(h) + 17920, img.begin() + static_cast<long>(h) + 17924), "TAGS");
  }
  EXPECT_EQ(Detected(batch, path), family::kAkai);
}

TEST_F(Format, EmuGeometryOf204800Blocks) {
  // 204800 blocks in clusters of 128 make 1600 clusters. At two bytes an entry the FAT needs 3200
  // bytes, rounded up to 7 blocks. It starts at block 2, so the folder block is 2 + 7 = 9 and the
  // bank directory follows at 10.
  const EmuGeometry g = ComputeEmuGeometry(204800);
  EXPECT_EQ(g.clusterBlocks, 128);
  EXPECT_EQ(g.clusters, 1600);
  EXPECT_EQ(g.fatBlocks, 7);
  EXPECT_EQ(g.folderBlocks, 1);
  EXPECT_EQ(g.folderStart, 9);
  EXPECT_EQ(g.directoryStart, 10);
  EXPECT_EQ(g.exponent, 1);
  // The directory area takes 111 blocks from block 10, so the data begins at 10 + 111 = 121, the
  // same number as the sum written here.
  EXPECT_EQ(g.dataStart, 7 + 11 + 103);
  // Small disks keep 64-block clusters.
  EXPECT_EQ(ComputeEmuGeometry(10000).clusterBlocks, 64);
}

TEST_F(Format, EmuImageHeaderFolderAndDirectoryArea) {
  BatchPrompter batch;
  std::string path = "{" + Image("emu.img", 204800) + "}";
  // A size of 0 takes the whole medium; the block count found comes back in the same variable.
  int32_t size = 0;
  ASSERT_EQ(Run(batch, path, family::kEmu, size), 1);
  EXPECT_EQ(size, 204800);
  const auto img = testsupport::ReadBytes(ImageFileOf(path));
  EXPECT_EQ(std::string(img.begin(), img.begin() + 4), "EMU3");
  EXPECT_EQ(LE(img, 4, 4), 204800u);
  EXPECT_EQ(LE(img, 8, 4), 9u);
  EXPECT_EQ(LE(img, 16, 4), 10u);
  EXPECT_EQ(LE(img, 20, 4), 111u);
  EXPECT_EQ(LE(img, 28, 4), 7u);
  EXPECT_EQ(LE(img, 32, 4), 121u);
  EXPECT_EQ(LE(img, 36, 4), 1600u);
  EXPECT_EQ(img[40], 1);
  EXPECT_EQ(img[45], 8);
  // The stored sum must match one computed afresh from the block, which fails if a header field is
  // changed after the checksum was written.
  ByteBuffer b0(img.data(), 512);
  EXPECT_EQ(fmtsvc::EmuHeaderChecksum(b0), LE(img, 510, 2));
  EXPECT_EQ(img[512], 10);        // next free bank-directory block
  EXPECT_EQ(img[2 * 512 + 1], 128);  // FAT entry 0
  EXPECT_EQ(std::string(img.begin() + 9 * 512, img.begin() + 9 * 512 + 16), "Default Folder  ");
  EXPECT_EQ(img[9 * 512 + 17], 64);
  // The first and the last byte of the directory area, blocks 10 to 120, carry the fill value, and
  // the byte after it is still 0. Together they show that the fill neither stops short nor runs
  // into the data.
  EXPECT_EQ(img[10 * 512], 0x42);
  EXPECT_EQ(img[121 * 512 - 1], 0x42);
  EXPECT_EQ(img[121 * 512], 0);
  EXPECT_EQ(Detected(batch, path), family::kEmu);

  // The image copy reads the header of an E-mu medium: its checksum is right, so nothing is asked.
  ScriptedPrompter none;
  // The sizes read back follow from the header: 7 FAT blocks and one folder block, as the geometry
  // gave them.
  fmtsvc::EmuDiskInfo info;
  ByteBuffer fat, folder;
  PrompterAsker asker(none);
  fmtsvc::ReadEmuDiskHeader(asker, path, info, fat, folder);
  EXPECT_EQ(info.ClusterBlocks, 128);
  EXPECT_EQ(fat.size(), 7u * 512);
  EXPECT_EQ(folder.size(), 512u);
}

// Hand-made header blocks with their sums worked out on paper: the low 16 bits of the 255 little-endian
// words at 0, 2, ..., 508 (the word at 510 is the checksum itself and not summed).
TEST(EmuHeaderChecksum, SumOfTheFirst255WordsAsLiterals) {
  // One header block, described as a fill value plus single bytes that override it, with the
  // checksum expected for it.
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // byte position, value; everything else 0
    uint8_t fill;                                   // value of bytes 0..509 before the list is applied
    uint16_t sum;
  };
  // Worked sums: "EMU3" is 0x4D45 + 0x3355 = 0x809A. The wrapping case is 0xFFFF + 0xFFFF + 5 =
  // 0x20003, of which 0x0003 stays. 255 words of 0x0101 make exactly 0xFFFF, and 255 words of
  // 0xFFFF leave 0xFF01.
  const Case cases[] = {
      {"all zero", {}, 0, 0x0000},
      {"first word only", {{0, 0x34}, {1, 0x12}}, 0, 0x1234},
      {"last summed word only", {{508, 0x34}, {509, 0x12}}, 0, 0x1234},
      {"checksum word is not summed", {{510, 0xEF}, {511, 0xBE}}, 0, 0x0000},
      {"signature EMU3", {{0, 'E'}, {1, 'M'}, {2, 'U'}, {3, '3'}}, 0, 0x809A},
      {"wraps past 0xFFFF", {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {508, 0x05}}, 0, 0x0003},
      {"every byte 0x01", {}, 0x01, 0xFFFF},
      {"every byte 0xFF", {}, 0xFF, 0xFF01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer b(512);
    // The fill stops before byte 510, so the checksum word holds something other than 0 just where
    // a case lists it. The listed bytes must come second, or the fill would overwrite them.
    for (size_t i = 0; i < 510; ++i) b[static_cast<int64_t>(i)] = c.fill;
    for (const auto& [pos, v] : c.bytes) b[static_cast<int64_t>(pos)] = v;
    EXPECT_EQ(fmtsvc::EmuHeaderChecksum(b), c.sum);
  }
}

// A disk whose stored checksum is the right literal asks nothing; one off by one asks, and a No leaves it.
TEST_F(Format, EmuDiskWithLiteralChecksumAsksOnlyWhenItIsWrong) {
  // "EMU3" at 0 and 0x0001 in the last summed word: 0x4D45 + 0x3355 + 0x0001.
  for (uint16_t stored : {uint16_t{0x809B}, uint16_t{0x809C}}) {
    SCOPED_TRACE(stored);
    const std::string file = Image("sum.img", 64);
    std::vector<uint8_t> img = testsupport::ReadBytes(file);
    img[0] = 'E', img[1] = 'M', img[2] = 'U', img[3] = '3';
    img[508] = 0x01;
    img[510] = static_cast<uint8_t>(stored & 0xFF);
    img[511] = static_cast<uint8_t>(stored >> 8);
    testsupport::WriteBytes(file, img);
    ScriptedPrompter script;
    // The message is expected for the wrong sum alone. With the right one the script stays empty.
    if (stored != 0x809B) script.ExpectMessage("Fix Emu disk?", kNo);
    fmtsvc::EmuDiskInfo info;
    ByteBuffer fat, folder;
    PrompterAsker asker(script);
    fmtsvc::ReadEmuDiskHeader(asker, "{" + file + "}", info, fat, folder);
    // Nothing left over proves that the expected question came, and the count of questions proves
    // that no other did. The comparison with img then shows that after the No neither the sum nor
    // another byte was changed.
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(script.asked().size(), stored == 0x809B ? 0u : 1u);
    EXPECT_EQ(testsupport::ReadBytes(file), img);
  }
}

// Formats normally and keeps block 0 as the reference, makes the disk look used, erases block 0,
// and lets the boot-sector-only format work the header out again from the blocks that are left.
TEST_F(Format, EmuBootBlockRebuiltFromWhatTheDiskHolds) {
  BatchPrompter batch;
  std::string path = "{" + Image("emu.img", 204800) + "}";
  int32_t size = 0;
  ASSERT_EQ(Run(batch, path, family::kEmu, size), 1);
  const std::string file = ImageFileOf(path);
  auto img = testsupport::ReadBytes(file);
  const std::vector<uint8_t> good(img.begin(), img.begin() + 512);
  // One bank-directory block in use: the folder names block 10, the next free one is 11; data at 121.
  img[9 * 512 + 18] = 10;
  // Bytes 18 and 19 of the folder block form a low-byte-first block number, here 10. With the next
  // free number in block 1 raised to 11, the two describe a disk with one directory block taken.
  img[9 * 512 + 19] = 0;
  img[512] = 11;
  // A byte other than 0 at the start of block 121 marks where the data begins, since the directory
  // area before it is filled with 0x42.
  img[121 * 512] = 'F';
  // Clears block 0 after the reference copy was taken; the FAT, folder and directory stay as they
  // are, because the rebuild has nothing else to go by.
  std::fill(img.begin(), img.begin() + 512, 0);
  testsupport::WriteBytes(file, img);

  SaveOption("EmuFormatBootSectorOnly", "1");
  ScriptedPrompter script;
  script.ExpectMessage("Boot Sector Only option", kOK).ExpectMessage("reconstruction completed", kOK);
  size = 0;
  ASSERT_EQ(Run(script, path, family::kEmu, size), 1);
  const auto got = testsupport::ReadBytes(file);
  // Compares four-byte fields with the header of the full format. The directory length at 20 is
  // left out of the list and checked below as a two-byte literal.
  for (size_t off : {4u, 8u, 12u, 16u, 24u, 28u, 32u, 36u}) EXPECT_EQ(LE(got, off, 4), LE(good, off, 4)) << off;
  EXPECT_EQ(LE(got, 20, 2), 111u);
  EXPECT_EQ(got[40], 1);
  ByteBuffer b0(got.data(), 512);
  EXPECT_EQ(fmtsvc::EmuHeaderChecksum(b0), LE(got, 510, 2));
  // From block 1 to the end the image must equal the one prepared above, so this option touches
  // nothing but the boot block.
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 512, got.end()), std::vector<uint8_t>(img.begin() + 512, img.end()));
}

TEST_F(Format, EnsoniqImageOf1600BlocksWithOperatingSystem) {
  // A dummy operating-system file of type 27 and 3 blocks stands in for the user's file.
  std::vector<uint8_t> os(512 + 3 * 512, 0xA5);
  std::fill(os.begin(), os.begin() + 512, 0);
  const std::string osName = "ASR OS";
  // The name field is 12 bytes, 18 to 29, and is padded with blanks, not zeros; the root directory
  // entry checked below carries it in the same form.
  std::copy(osName.begin(), osName.end(), os.begin() + 18);
  std::fill(os.begin() + 18 + static_cast<long>(osName.size()), os.begin() + 30, ' ');
  os[50] = 27;
  // The low byte of the block count, which must agree with the three blocks of 0xA5 after the
  // 512-byte header.
  os[53] = 3;
  testsupport::WriteBytes(dir_ / "os.efa", os);
  SaveOption("EnsoniqOSType", "2");
  SaveOption("EnsoniqOSFile", (dir_ / "os.efa").string());
  SaveOption("EnsoniqDriveLabel", "DISK01");

  std::string path = "{" + Image("ens.img", 1600) + "}";
  ScriptedPrompter script;
  script.ExpectMessage("write the Ensoniq Operating System on this Virtual Drive", kYes);
  int32_t size = 0;
  ASSERT_EQ(Run(script, path, family::kEnsoniq, size), 1);
  EXPECT_EQ(script.remaining(), 0u);
  const auto img = testsupport::ReadBytes(ImageFileOf(path));
  EXPECT_EQ(img[0], 109);
  EXPECT_EQ(BE(img, 526, 4), 1600u);
  EXPECT_EQ(std::string(img.begin() + 543, img.begin() + 550), "DISK01 ");
  // The free block count: 1600 - 10 - 5 = 1585, and the three blocks of the operating system bring
  // it to 1582.
  EXPECT_EQ(BE(img, 1024, 4), 1585u - 3);  // 1600 - 10 FAT blocks - 5, less the operating system
  EXPECT_EQ(std::vector<uint8_t>(img.begin() + 1028, img.begin() + 1032), (std::vector<uint8_t>{1, 30, 1, 0}));
  EXPECT_EQ(std::string(img.begin() + 2558, img.begin() + 2560), "DR");
  // FAT: 10 blocks closed by "FB"; blocks 0-14 used, then the operating system in 15-17.
  const size_t fat = 5 * 512;
  // A FAT block holds 510 / 3 = 170 entries in front of its two closing letters, so 1600 entries
  // need 10 blocks, the last with 1600 - 9 * 170 = 70 of them.
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(std::string(img.begin() + static_cast<long>(fat + k * 512 + 510), img.begin() + static_cast<long>(fat + k * 512 + 512)), "FB");
  // Entries are three bytes, high byte first. A 1 marks a used block with no successor, a 0 a free
  // one, and other values name the next block: 15 leads to 16, 16 to 17, and 17 ends the file.
  EXPECT_EQ(BE(img, fat + 3 * 14, 3), 1u);
  EXPECT_EQ(BE(img, fat + 3 * 15, 3), 16u);
  EXPECT_EQ(BE(img, fat + 3 * 16, 3), 17u);
  EXPECT_EQ(BE(img, fat + 3 * 17, 3), 1u);
  EXPECT_EQ(BE(img, fat + 3 * 18, 3), 0u);
  // The last FAT block holds 70 entries of the volume, the rest stays 0.
  EXPECT_EQ(BE(img, fat + 9 * 512 + 3 * 69, 3), 0u);
  // Root slot 0: the operating system.
  const size_t root = 3 * 512;
  EXPECT_EQ(img[root + 1], 27);
  EXPECT_EQ(std::string(img.begin() + root + 2, img.begin() + root + 14), "ASR OS      ");
  EXPECT_EQ(BE(img, root + 14, 2), 3u);
  // The start block in the root entry must be the head of the FAT chain. The 0xA5 bytes at both
  // ends of blocks 15 to 17 show that the payload landed there without the file's header.
  EXPECT_EQ(BE(img, root + 18, 4), 15u);
  EXPECT_EQ(img[15 * 512], 0xA5);
  EXPECT_EQ(img[18 * 512 - 1], 0xA5);
  EXPECT_EQ(Detected(script, path), family::kEnsoniq);
}

TEST_F(Format, EnsoniqOperatingSystemThatDoesNotFitIsReported) {
  std::vector<uint8_t> os(512 + 2 * 512, 0);
  os[50] = 1;
  os[53] = 9;  // claims 9 blocks, holds 2
  testsupport::WriteBytes(dir_ / "bad.efe", os);
  SaveOption("EnsoniqOSType", "2");
  SaveOption("EnsoniqOSFile", (dir_ / "bad.efe").string());
  std::string path = "{" + Image("ens.img", 1600) + "}";
  ScriptedPrompter script;
  // The user agrees to the operating system first, and the mismatch is reported after that. The
  // whole format then counts as failed with 0, not as done without the system.
  script.ExpectMessage("Virtual Drive", kYes).ExpectMessage("could not be written", kOK);
  int32_t size = 0;
  EXPECT_EQ(Run(script, path, family::kEnsoniq, size), 0);
  EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(Format, RolandImageBlockZeroAndUnitTable) {
  // Overrides the 0 from SetUp, so this format asks for its label through the scripted input.
  SaveOption("PromptDriveLabel", "1");
  std::string path = "{" + Image("rol.img", 100 * 2048) + "}";
  ScriptedPrompter script;
  script.ExpectInput("Drive Label (12 characters max)", std::string("MY DISK"));
  int32_t size = 0;
  ASSERT_EQ(Run(script, path, family::kRoland, size), 1);
  const auto img = testsupport::ReadBytes(ImageFileOf(path));
  EXPECT_EQ(std::string(img.begin() + 4, img.begin() + 8), "S770");
  // The 16-byte field holds the prefix "ID0: " and 11 characters of label, so "MY DISK" is
  // followed by four blanks.
  EXPECT_EQ(std::string(img.begin() + 256, img.begin() + 272), "ID0: MY DISK    ");
  EXPECT_EQ(LE(img, 272, 4), 100u * 2000 + 7614);
  const size_t fat = 1028 * 512;
  const uint32_t k = 11112;  // 100 * 1,024,000 / 9216 rounded up
  EXPECT_EQ(LE(img, fat, 2), 0xFFFAu);
  // Entry 1 holds the number of free units: 11112 less 423 is 10689.
  EXPECT_EQ(LE(img, fat + 2, 2), k - 423);
  // Two-byte entries put offset 4 at entry 2 and offset 116 at entry 58, the ends of the first
  // reserved run. The second runs from entry 59 to 115, and entry 116 is the first free one.
  EXPECT_EQ(LE(img, fat + 4, 2), 0xFFFEu);
  EXPECT_EQ(LE(img, fat + 116, 2), 0xFFFEu);
  EXPECT_EQ(LE(img, fat + 118, 2), 0xFFFDu);
  EXPECT_EQ(LE(img, fat + 230, 2), 0xFFFDu);
  EXPECT_EQ(LE(img, fat + 232, 2), 0u);
  // Entry k - 1 is the last free unit, and entry k directly behind it closes the table with
  // 0xFFFF.
  EXPECT_EQ(LE(img, fat + 2 * (k - 1), 2), 0u);
  EXPECT_EQ(LE(img, fat + 2 * k, 2), 0xFFFFu);
  EXPECT_EQ(img[1284 * 512], 0);
  // The area filled with 0xFF runs from block 2156 to 5547. The zero byte at block 5548 shows that
  // the fill ends there.
  EXPECT_EQ(img[2156 * 512], 0xFF);
  EXPECT_EQ(img[5548 * 512 - 1], 0xFF);
  EXPECT_EQ(img[5548 * 512], 0);
  EXPECT_EQ(Detected(script, path), family::kRoland);
}

// Takes one 2 MB image through four ways of being turned down, each answering 2, and checks at the
// end that its bytes are still zero. Sharing the image means that a write in any of the four would
// show.
TEST_F(Format, RefusalsWriteNothing) {
  std::string path = "{" + Image("x.img", 4096) + "}";
  int32_t size = 0;
  {
    ScriptedPrompter script;
    script.ExpectMessage("Are you sure you want to format this drive to Akai format?", kCancel);
    PrompterAsker asker(script);
    EXPECT_EQ(FormatDriveForFamily(asker, path, family::kAkai, size, 60, kFormatConfirm), 2);
  }
  {
    ScriptedPrompter script;
    script.ExpectMessage("approximately 10.00mb, and the drive's maximum capacity is 2.00mb.", kCancel);
    // Asks for 10 MB on an image of 4096 blocks, 2 MB, which brings up the capacity question; the
    // next block sets the size back to 0 to avoid it.
    size = 10;
    PrompterAsker asker(script);
    EXPECT_EQ(FormatDriveForFamily(asker, path, family::kAkai, size, 60, 0), 2);
  }
  {
    SaveOption("PromptDriveLabel", "1");
    ScriptedPrompter script;
    // An input without a value stands for a cancelled dialog, which differs from an empty label.
    script.ExpectInput("Roland Drive Label", std::nullopt);
    size = 0;
    PrompterAsker asker(script);
    EXPECT_EQ(FormatDriveForFamily(asker, path, family::kRoland, size, 60, 0), 2);
  }
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(FormatDriveForFamily(asker, path, family::kKurzweil, size, 60, 0), 2);
  const auto img = testsupport::ReadBytes(ImageFileOf(path));
  EXPECT_TRUE(std::all_of(img.begin(), img.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(Format, DeviceFormatRewritesTheCodeAndFailedWritesAreReported) {
  TempDir d;
  testsupport::WriteBytes(d / "dev.img", {});
  fs::resize_file(d / "dev.img", 204800u * 512);
  RecordingScsi scsi;
  FormatRoutes routes;
  routes.blocks.scsi = &scsi;
  auto& dev = scsi.AddDevice(0, 3, d / "dev.img");
  std::string path = "67";  // family 1, host adapter 0, ID 3
  int32_t size = 0;
  {
    ScriptedPrompter script;
    script.ExpectMessage("Emu format complete!", kOK);
    PrompterAsker asker(script);
    ASSERT_EQ(FormatDriveForFamily(asker, path, family::kEmu, size, 0, kFormatReportDone, routes), 1);
  }
  // The low six bits of the code keep the address, 67 And 63 = 3, and the family above them is
  // replaced: 704 is 11 * 64.
  EXPECT_EQ(path, "707");  // (67 And 63) Or 704
  EXPECT_EQ(size, 204800);

  // Without these a failing write would wait between its retries and slow the test down.
  BlockOptions().writeRetryDelay = std::chrono::milliseconds(0);
  BlockOptions().retryDelay = std::chrono::milliseconds(0);
  // Far more failures than the format has retries, so the writes do not recover.
  dev.failWrites = 1000;
  ScriptedPrompter script;
  // Leaves room for a varying number of messages. Their texts are examined further down, and the
  // unused ones do no harm because the rest of the script is not checked.
  for (int i = 0; i < 20; ++i) script.ExpectMessage("", kOK);
  path = "67";
  PrompterAsker asker(script);
  EXPECT_EQ(FormatDriveForFamily(asker, path, family::kEmu, size, 0, kFormatReportDone, routes), 0);
  // The family in the code changes on success alone; after a failure the caller keeps the path it
  // passed in.
  EXPECT_EQ(path, "67");
  bool reported = false;
  for (const auto& q : script.asked()) reported = reported || q.find("Emu format failed") != std::string::npos;
  EXPECT_TRUE(reported);
  // Completion was requested with kFormatReportDone, yet a failed format must not announce it.
  for (const auto& q : script.asked()) EXPECT_EQ(q.find("format complete"), std::string::npos);
}

TEST_F(Format, ProbeFormatsAndFamilyDetectsEachImage) {
  const std::pair<const char*, const char*> cases[] = {
      {"akai", "Akai"}, {"emu", "Emu"}, {"ensoniq", "Ensoniq"}, {"roland", "Roland"}};
  for (const auto& [fam, name] : cases) {
    const std::string img = Image(std::string(fam) + ".img", 8 * 2048);
    // Runs the format and the detection as two separate calls of the probe, so the family is
    // recognised from what is stored in the image and not from anything kept in memory.
    const auto r = testsupport::Probe({"format", img, fam, "--label", "PROBE"});
    ASSERT_EQ(r.exitCode, 0) << fam << r.err;
    EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
    const auto f = testsupport::Probe({"family", img});
    EXPECT_NE(f.out.find(std::string("\"name\":\"") + name + "\""), std::string::npos) << f.out;
  }
}

}  // namespace
