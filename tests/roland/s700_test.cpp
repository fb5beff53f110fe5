// S-700 disks: the layout, reading objects into images, writing them back.
#include <gtest/gtest.h>

#include "devices/blocks.h"
#include "foundation/objectbuffers.h"
#include "foundation/prompts.h"
#include "roland/s700/s700_image.h"
#include "roland/s700/s700_layout.h"
#include "roland/s700/s700_write.h"
#include "s700_fixture.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::roland;
using s700test::Disk;
namespace fs = std::filesystem;

// Builds a 512-byte block with the text at byte `at`, by default the place where the disk's text
// is looked for. The tests count on the other bytes being zero, since a NUL ends that text.
ByteBuffer Block0(const std::string& text33, int64_t at = 33) {
  ByteBuffer b(512);
  for (size_t i = 0; i < text33.size(); ++i) b[at + static_cast<int64_t>(i)] = static_cast<uint8_t>(text33[i]);
  return b;
}

TEST(S700Layout, DiskKindAndEntryWidth) {
  CRolandDiskLocations loc;
  loc.InitFromBlocks(Block0("S-770 Sound Disk v1"), ByteBuffer(512));
  EXPECT_EQ(loc.DiskType, 0);  // "Sound Disk" anywhere in the text
  EXPECT_EQ(loc.DiskName, "Sound Disk");
  EXPECT_EQ(loc.SMP_START, 101888);
  // Sample records are 48 bytes and do not cross a block: ten fill 480 bytes and the last 32 stay
  // unused. Record 10 therefore starts one whole block (480 + 32 = 512) after record 0.
  EXPECT_EQ(loc.RecordLocation(kKindSample, 10), 101888 + 480 + 32);
  ByteBuffer b23(512);
  // In a 32-byte directory entry, byte 16 is the kind, 'D' for a sample.
  b23[16] = 'D';
  loc.InitFromBlocks(Block0("Sound Disk"), b23);
  EXPECT_EQ(loc.DirLen, 32);
  // The 'D' alone does not settle the width: with a nonzero byte after it, the entries count as 16
  // bytes wide.
  b23[17] = 1;
  loc.InitFromBlocks(Block0("Sound Disk"), b23);
  EXPECT_EQ(loc.DirLen, 16);
  // A NUL before the words ends the tested text.
  ByteBuffer b = Block0("ab");
  b[40] = 'S';
  // Starting the words at byte 36 leaves NULs in bytes 33 to 35, so the tested text is empty and
  // the disk gets the other type, with the hard disk's layout.
  loc.InitFromBlocks(Block0("Sound Disk", 36), ByteBuffer(512));
  EXPECT_EQ(loc.DiskType, 1);
  // These lengths match the gaps between the fixture's directories: 677888 - 661504 = 16384 for
  // performances, and 1103872 - 841728 = 262144 for samples.
  EXPECT_EQ(loc.PRF_DIR_LEN, 16384);
  EXPECT_EQ(loc.SMP_DIR_LEN, 262144);
  EXPECT_EQ(loc.DataBaseBlock(), 5548);
}

// The nearest rate wins and the offset is the remaining distance in cents. 23025 lies exactly
// between 22050 and 24000 and goes to the lower rate, with 1200 * log2(23025 / 22050) = 75 after
// rounding. One Hz more selects 24000, at -72.
TEST(S700Layout, RateCodes) {
  struct Case {
    int rate, code, offset;
  } cases[] = {{22050, 3, 0}, {23025, 3, 75}, {23026, 2, -72}, {11025, 5, -533}, {44000, 1, -4}, {48000, 0, 0}};
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so an expected offset of 0 shows that the function
    // really wrote it.
    int32_t off = 99;
    EXPECT_EQ(GetRolandRateCode(c.rate, off), c.code) << c.rate;
    EXPECT_EQ(off, c.offset) << c.rate;
  }
  EXPECT_EQ(GetRolandSampleRate(18), 24000);
  EXPECT_EQ(RolandRateCodeToHz(18), 24000);
  // The two lookups part ways on a code without a rate of its own: the first reports 0, the second
  // falls back to 44100.
  EXPECT_EQ(GetRolandSampleRate(9), 0);
  EXPECT_EQ(RolandRateCodeToHz(9), 44100);
}

// Table entries count from unit 2, while the functions return numbers counted from 0, so entry 8
// comes back as 6. The first run that is long enough is taken: 5 and 6 serve a request for two, 8
// to 10 a request for three. Four fail although five units are free in all.
TEST(S700Layout, FreeUnitRunsAndChains) {
  ByteBuffer fat(2 * 20);
  for (int u = 2; u < 20; ++u) PutLE(fat, 2 * u, 0xFFFF, 2);
  for (int u : {5, 6, 8, 9, 10}) PutLE(fat, 2 * u, 0, 2);
  EXPECT_EQ(FindFreeRolandUnits(fat, 3), 6);  // unit 8
  EXPECT_EQ(FindFreeRolandUnits(fat, 2), 3);  // unit 5
  EXPECT_EQ(FindFreeRolandUnits(fat, 4), -1);
  // Chain 12 -> 13 -> 15 (last): not contiguous; 12 -> 13 contiguous.
  PutLE(fat, 24, 13, 2), PutLE(fat, 26, 15, 2), PutLE(fat, 30, 0xFFF8, 2);
  std::vector<int32_t> units;
  // The start is given as a block: 5548 + 18 * 10 is unit 10, whose table entry is 12. The chain
  // 12, 13, 15 comes back as 10, 11, 13, and the result is false because of the gap.
  EXPECT_FALSE(GetRolandUnitChain(fat, units, 5548 + 18 * 10, 3, 5548));
  EXPECT_EQ(units, (std::vector<int32_t>{10, 11, 13}));
  // Only the units asked for are judged, so the gap after the second one does not matter here.
  EXPECT_TRUE(GetRolandUnitChain(fat, units, 5548 + 18 * 10, 2, 5548));
  // A chain that loops back is cut.
  PutLE(fat, 30, 12, 2);
  // Six units are asked of a chain that now has three distinct ones, so following the links
  // without a check would repeat them.
  EXPECT_FALSE(GetRolandUnitChain(fat, units, 5548 + 18 * 10, 6, 5548));
  EXPECT_LE(units.size(), 3u);
}

// Gives each test its own home, folder and scripted prompter. Tests that expect a message must
// queue it on prompter_ before the call that shows it.
class S700Disk : public ::testing::Test {
 protected:
  std::string Dev(const fs::path& p) const { return "{" + p.string() + "}"; }
  // loc is a copy, so callers can pass the layout constants and nothing done to it reaches them.
  // The table is shared with the caller: {-1} turns off the record of samples already read, while
  // an empty table turns it on and carries it from one read to the next.
  int32_t Read(const fs::path& p, ByteBuffer& img, int64_t loc, int32_t kind, std::vector<int32_t>& table) {
    PrompterAsker asker(prompter_);
    return ReadRoland(Dev(p), img, "", loc, kind, table, nullptr, RolandOptions::Current(), asker);
  }
  static std::string Bytes(const fs::path& p) { return testsupport::ReadText(p); }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  ScriptedPrompter prompter_;
};

// Takes a patch from disk to image, onto a second disk and back. Two partials share one sample, so
// a reader or writer that copied it per partial would show up in the sample counts, the image size
// and the free units.
TEST_F(S700Disk, PatchWithSharedSampleReadsOnceAndWritesBack) {
  const fs::path src = dir_.path() / "src.img";
  Disk d = s700test::BlankDisk(prompter_, src);
  const int unit = d.FirstFreeUnit();
  s700test::OnePatchTwoPartials(d, unit);
  d.Save(src);

  ByteBuffer img;
  std::vector<int32_t> table{-1};
  ASSERT_EQ(Read(src, img, s700test::kPatRec, kS700PatchCode, table), kRolandReadDone);
  const RolandImageLayout l = ReadRolandImageLayout(img);
  EXPECT_EQ(img[16], 'B');
  EXPECT_EQ(GetRolandName(img, 0), "ID0:PATCH ONE");
  EXPECT_EQ(l.patches, 1);
  EXPECT_EQ(l.partials, 2);
  EXPECT_EQ(l.samples, 1);
  EXPECT_EQ(GetLE(img, rimg::kPatDir, 4), 0);  // a single top patch: its entry only in the header
  EXPECT_EQ(GetIntLE(img, l.PatchRecord(0) + 256), 0);
  EXPECT_EQ(GetIntLE(img, l.PatchRecord(0) + 256 + 2 * 87), 1);
  EXPECT_EQ(GetIntLE(img, l.PartialRecord(0) + 16), 0);
  EXPECT_EQ(GetIntLE(img, l.PartialRecord(1) + 16), 0);
  // The second of the partial's four sample slots, which lie 16 bytes apart. -1 marks it as
  // unused.
  EXPECT_EQ(GetIntLE(img, l.PartialRecord(1) + 32), -1);
  EXPECT_EQ(l.headLength % kS700UnitBytes, 0);
  // The data: 6000 frames as on the disk (to the last frame in use), padded to one unit.
  const int64_t at = GetWordLE(img, l.SampleEntry(0) + 28) * int64_t{kS700UnitBytes};
  // 6000 frames are 12000 bytes, which need two units of 9216.
  EXPECT_EQ(GetWordLE(img, l.SampleEntry(0) + 30), 2);
  const auto ramp = s700test::Ramp(6000);
  for (int f : {0, 1, 2999, 5999}) EXPECT_EQ(static_cast<int16_t>(GetWordLE(img, at + 2 * f)), ramp[static_cast<size_t>(f)]);
  EXPECT_EQ(GetWordLE(img, at + 2 * 6000), 0);
  EXPECT_EQ(GetRolandPoint(img, l.SampleRecord(0) + 25), 5999);  // inclusive loop end kept
  // The header is followed by one copy of the two units, though two partials use them.
  EXPECT_EQ(img.size(), static_cast<size_t>(l.headLength + 2 * kS700UnitBytes));

  // Onto a blank disk, and back.
  const fs::path dst = dir_.path() / "dst.img";
  Disk blank = s700test::BlankDisk(prompter_, dst);
  const int freeBefore = blank.FreeUnits();
  PrompterAsker asker(prompter_);
  // WriteRoland returns true when it refuses or fails, so false means the patch was written.
  EXPECT_FALSE(WriteRoland(Dev(dst), img, asker));
  Disk w = Disk::Load(dst);
  EXPECT_EQ(w.FreeUnits(), freeBefore - 2);
  // The counts at 280, 282 and 284 are those of patches, partials and samples.
  EXPECT_EQ(w.Get16(280), 1);
  EXPECT_EQ(w.Get16(282), 2);
  EXPECT_EQ(w.Get16(284), 1);
  const int firstUnit = w.Get16(s700test::kSmpDir + 28);
  // The sample's units form a chain in the unit table: the first entry names the next unit and
  // 0xFFF8 marks the last.
  EXPECT_EQ(w.FatEntry(firstUnit), firstUnit + 1);
  EXPECT_EQ(w.FatEntry(firstUnit + 1), 0xFFF8);
  EXPECT_EQ(w.Get16(s700test::kParRec + 16), 0);
  EXPECT_EQ(w.Get16(s700test::kParRec + 128 + 16), 0);

  ByteBuffer back;
  std::vector<int32_t> t2{-1};
  ASSERT_EQ(Read(dst, back, s700test::kPatRec, kS700PatchCode, t2), kRolandReadDone);
  const RolandImageLayout lb = ReadRolandImageLayout(back);
  EXPECT_EQ(lb.partials, 2);
  EXPECT_EQ(lb.samples, 1);
  // Each image is sliced by its own header length. The records can be compared byte for byte
  // because the blank disk numbers the objects from 0, just as the image did, so the references
  // inside them stay the same. The 256 bytes of partials are two records of 128.
  EXPECT_EQ(back.Slice(lb.headLength, 2 * kS700UnitBytes), img.Slice(l.headLength, 2 * kS700UnitBytes));
  EXPECT_EQ(back.Slice(lb.PatchRecord(0), 512), img.Slice(l.PatchRecord(0), 512));
  EXPECT_EQ(back.Slice(lb.PartialRecord(0), 256), img.Slice(l.PartialRecord(0), 256));
}

TEST_F(S700Disk, AlreadyReadTableMarksSecondRead) {
  const fs::path src = dir_.path() / "src.img";
  Disk d = s700test::BlankDisk(prompter_, src);
  s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
  // All keys of the second patch name partial 1, which plays the same sample as the first patch.
  d.AddPatch(1, "ID0:PATCH TWO", std::vector<int>(88, 1));
  d.Save(src);
  // An empty table turns tracking on. Both reads must use this same table, because the second
  // learns from it that the sample was read before.
  std::vector<int32_t> table;  // on
  ByteBuffer a, b;
  ASSERT_EQ(Read(src, a, s700test::kPatRec, kS700PatchCode, table), kRolandReadDone);
  ASSERT_EQ(Read(src, b, s700test::kPatRec + 512, kS700PatchCode, table), kRolandReadDone);
  const RolandImageLayout l = ReadRolandImageLayout(b);
  // The marker stands where the sample data would begin, right after the header.
  EXPECT_EQ(b.Slice(l.headLength, 12).ToString(), "Already read");
  std::vector<int32_t> off{-1};
  // With tracking off, the same patch gets real sample data again, checked by its first frame.
  ASSERT_EQ(Read(src, b, s700test::kPatRec + 512, kS700PatchCode, off), kRolandReadDone);
  EXPECT_EQ(b.Slice(ReadRolandImageLayout(b).headLength, 2), a.Slice(ReadRolandImageLayout(a).headLength, 2));
}

TEST_F(S700Disk, PerformanceSharingOnePatchAndClampedLoop) {
  const fs::path src = dir_.path() / "src.img";
  Disk d = s700test::BlankDisk(prompter_, src);
  const int unit = d.FirstFreeUnit();
  // Loop end far past the sample's single unit: clamped to its last whole frame.
  d.AddSample(0, "LONG LOOP", s700test::Ramp(100), unit, 10, 90000);
  d.AddPartial(0, "P", {0});
  d.AddPatch(3, "PATCH 3", std::vector<int>(88, 0));
  // Parts 0 and 1 both name patch 3. The image must hold that patch once and renumber both
  // references from 3 to 0, while the unused part stays -1.
  d.AddPerformance(0, "PERF", {3, 3, -1});
  d.Save(src);
  ByteBuffer img;
  std::vector<int32_t> table{-1};
  ASSERT_EQ(Read(src, img, s700test::kPrfRec, kS700PerformanceCode, table), kRolandReadDone);
  const RolandImageLayout l = ReadRolandImageLayout(img);
  EXPECT_EQ(l.patches, 1);
  EXPECT_EQ(GetIntLE(img, l.PerformanceRecord(0) + 256), 0);
  EXPECT_EQ(GetIntLE(img, l.PerformanceRecord(0) + 258), 0);
  EXPECT_EQ(GetIntLE(img, l.PerformanceRecord(0) + 260), -1);
  // One unit holds 4608 frames and the loop end is inclusive, so 90000 becomes 4607.
  EXPECT_EQ(GetRolandPoint(img, l.SampleRecord(0) + 25), kS700UnitBytes / 2 - 1);
}

TEST_F(S700Disk, FragmentedFreeUnitsRefuseTheWrite) {
  const fs::path src = dir_.path() / "src.img";
  Disk d = s700test::BlankDisk(prompter_, src);
  s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
  d.Save(src);
  ByteBuffer img;
  std::vector<int32_t> table{-1};
  ASSERT_EQ(Read(src, img, s700test::kPatRec, kS700PatchCode, table), kRolandReadDone);

  const fs::path dst = dir_.path() / "dst.img";
  Disk blank = s700test::BlankDisk(prompter_, dst);
  // Every other unit used: plenty of free units, but no two in a row.
  for (int u = 2; u < 65536; ++u)
    if (blank.FatEntry(u) == 0 && u % 2 == 0) blank.SetFat(u, 0xFFF8);
  // SetFat leaves the disk's free unit count alone, so the count still promises plenty of room and
  // only the search for a run can refuse the write. The bytes to compare against are read after
  // this save.
  blank.Save(dst);
  const std::string before = Bytes(dst);
  prompter_.ExpectMessage("no run of 2 free units", kOK);
  PrompterAsker asker(prompter_);
  EXPECT_TRUE(WriteRoland(Dev(dst), img, asker));
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 25.6 MB images on a mismatch.
  EXPECT_TRUE(Bytes(dst) == before);  // not one byte changed
}

TEST_F(S700Disk, FloppyTargetsAreRefused) {
  const fs::path dst = dir_.path() / "floppy.img";
  Disk f;
  // 1440 * 1024 bytes is the size of a floppy image, and the words at byte 33 give it the floppy
  // type.
  f.b.assign(1440 * 1024, 0);
  const std::string t = "Sound Disk";
  std::copy(t.begin(), t.end(), f.b.begin() + 33);
  f.Save(dst);
  ByteBuffer img(9216);
  img[16] = 'B';
  prompter_.ExpectMessage("floppy", kOK);
  PrompterAsker asker(prompter_);
  EXPECT_TRUE(WriteRoland(Dev(dst), img, asker));
}

TEST(S700Image, ReversedAndAlternatingDataLeaveTheImageAlone) {
  // A hand-made one-sample image: header, entry block, record block, then one unit of data.
  ByteBuffer img(512 * 3);
  // Section positions are in blocks of 512 bytes: the entry lies at 512 and the record at 1024.
  PutLE(img, rimg::kSmpDir, 1, 4);
  PutLE(img, rimg::kSmpRec, 2, 4);
  PutIntLE(img, rimg::kSmpCount, 1);
  img.resize(9216);
  // 18 blocks make the header one whole unit of 9216 bytes. The entry's first unit can then be 1,
  // the unit right after the header.
  PutLE(img, rimg::kBlocks, 18, 4);
  PutIntLE(img, 512 + 28, 1);
  PutIntLE(img, 512 + 30, 1);
  img.resize(2 * 9216);
  // Frame f holds f + 1, so a value read back tells which frame it came from.
  for (int f = 0; f < 10; ++f) PutIntLE(img, 9216 + 2 * f, f + 1);
  const int64_t rec = 1024;
  PutRolandPoint(img, rec + 21, 2);
  PutRolandPoint(img, rec + 25, 5);
  // Mode 5 plays the sample reversed. The last frame in use is loop end 5, so six frames come out,
  // from value 6 down to 1.
  img[rec + 36] = 5;
  const ByteBuffer before = img;
  RolandSampleData a = GetRolandSampleData(img, rec, 9216, nullptr, false);
  // The second call would turn the data back if the first had reversed it inside the image.
  RolandSampleData b = GetRolandSampleData(img, rec, 9216, nullptr, false);
  EXPECT_EQ(img, before);
  EXPECT_EQ(a.data, b.data);
  ASSERT_EQ(a.data.size(), 12u);
  EXPECT_EQ(GetIntLE(a.data, 0), 6);
  EXPECT_EQ(GetIntLE(a.data, 10), 1);
  // Alternating: frames 0..5 then 4..2; the loop ends on frame 3 (the repeat of the start left out).
  img[rec + 36] = 4;
  RolandSampleData c = GetRolandSampleData(img, rec, 9216, nullptr, false);
  EXPECT_EQ(c.data.size(), 18u);
  // Output frame 8 is the last of 6 + 3 frames and repeats frame 2, whose value is 3. The loop
  // stops one earlier, at 7, so that the start frame does not sound twice.
  EXPECT_EQ(GetIntLE(c.data, 2 * 8), 3);
  EXPECT_EQ(c.loopStart, 2);
  EXPECT_EQ(c.loopEnd, 7);
  EXPECT_EQ(GetRolandPoint(img, rec + 25), 5);  // the record keeps its points
  // With the last argument true, the alternating loop is not unrolled: frames 0 to 5 come out as
  // stored, with the loop end still at 5.
  RolandSampleData k = GetRolandSampleData(img, rec, 9216, nullptr, true);
  EXPECT_EQ(k.data.size(), 12u);  // to the last frame in use
  EXPECT_EQ(k.loopEnd, 5);
}

TEST(S700Image, FloppyPatchInSecondHalfOfItsBlock) {
  CRolandDiskLocations loc;
  loc.InitFromBlocks(Block0("Sound Disk"), ByteBuffer(512));
  ByteBuffer block(512);
  // A floppy patch has one byte per key, 32 bytes into its record, with 0xFF for none. The
  // expanded 16-bit table also starts at 256 and overlaps these bytes. In a plain forward pass,
  // word 32 would overwrite the byte of key 33 before it was read.
  for (int k = 0; k < 88; ++k) block[256 + 32 + k] = k < 10 ? static_cast<uint8_t>(k) : 0xFF;
  ExpandFloppyPatchRecord(block, loc, 256);
  EXPECT_EQ(GetIntLE(block, 256), 0);
  EXPECT_EQ(GetIntLE(block, 256 + 2 * 9), 9);
  EXPECT_EQ(GetIntLE(block, 256 + 2 * 10), -1);
}

// The byte at 16 + k points part k to an entry of the patch table at 256, and the byte at 64 + k
// says whether the part is on. Compacting packs the entries of the parts that are on to the front
// and renumbers their pointers.
TEST(S700Image, CompactingAPerformanceKeepsPartsThatAreOn) {
  ByteBuffer r(512);
  for (int k = 0; k < 32; ++k) PutIntLE(r, 256 + 2 * k, -1), r[16 + k] = 255;
  // Parts 0 and 2 on, part bytes 5 and 7; part 1 off.
  r[16] = 5, r[64] = 0x80, PutIntLE(r, 256 + 10, 40), PutIntLE(r, 256, 0);
  r[17] = 6, PutIntLE(r, 256 + 12, 41);
  r[18] = 7, r[66] = 0x80, PutIntLE(r, 256 + 14, 42), PutIntLE(r, 256 + 4, 0);
  CompactRolandPerformanceParts(r);
  // Part 0 pointed to entry 5 and part 2 to entry 7. Their patches 40 and 42 move to entries 0 and
  // 1, while part 1 is off and loses its pointer and patch 41. Entry 2 held 0 and must be cleared
  // to -1.
  EXPECT_EQ(r[16], 0);
  EXPECT_EQ(r[17], 255);
  EXPECT_EQ(r[18], 1);
  EXPECT_EQ(GetIntLE(r, 256), 40);
  EXPECT_EQ(GetIntLE(r, 258), 42);
  EXPECT_EQ(GetIntLE(r, 260), -1);
}

TEST(S700Image, HostileImagesAreErrors) {
  ByteBuffer img(512);
  // Block 1000 lies far beyond the 512 bytes of this image.
  PutLE(img, rimg::kSmpRec, 1000, 4);
  EXPECT_THROW(ReadRolandImageLayout(img), Error);
  ByteBuffer img2(9216);
  PutLE(img2, rimg::kBlocks, 18, 4);
  PutIntLE(img2, rimg::kParCount, 3);  // partials without a section
  EXPECT_THROW(ReadRolandImageLayout(img2), Error);
  // A trailing block that names a file is only bytes: nothing is joined.
  ByteBuffer img3(9216 + 512);
  PutLE(img3, rimg::kBlocks, 18, 4);
  const std::string tail = "C:\\etc\\passwd";
  for (size_t i = 0; i < tail.size(); ++i) img3[9216 + static_cast<int64_t>(i)] = static_cast<uint8_t>(tail[i]);
  // Rejoining works on the buffer in place, so the comparison needs a copy made beforehand.
  const ByteBuffer before = img3;
  RejoinRolandImageData(img3);
  EXPECT_EQ(img3, before);
  EXPECT_TRUE(LoadDetachedRolandData(img3).empty());
}

}  // namespace

namespace {

// A floppy of a two-floppy set (32-byte entries); the first holds a patch, a partial and a sample whose
// data lies in unit 3 of the second.
std::vector<uint8_t> Floppy(int number, bool withObjects) {
  std::vector<uint8_t> f(1474560, 0);
  auto put = [&](int64_t at, const std::string& t) { std::copy(t.begin(), t.end(), f.begin() + at); };
  auto put16 = [&](int64_t at, int v) { f[static_cast<size_t>(at)] = v & 0xFF, f[static_cast<size_t>(at + 1)] = (v >> 8) & 0xFF; };
  put(4, "S770");
  put(33, "Sound Disk");
  // This number and the objects are what tell the two floppies apart; both get the same set id at
  // 384.
  f[256] = static_cast<uint8_t>(number);
  f[257] = 1;
  put(384, "SET-ID-0123456789");
  f[11776 + 16] = 'D';  // 32-byte entries
  if (!withObjects) return f;
  put16(266, 1), put16(268, 1), put16(270, 1);
  put(5632, "ID0:SET PATCH   ");
  put(36352, "ID0:SET PATCH   ");
  // On a floppy each key takes one byte, and 0 sends every key to partial 0.
  for (int k = 0; k < 88; ++k) f[static_cast<size_t>(36352 + 32 + k)] = 0;
  put(7680, "ID0:SET PART    ");
  put(69120, "ID0:SET PART    ");
  put16(69120 + 16, 0), put16(69120 + 32, -1), put16(69120 + 48, -1), put16(69120 + 64, -1);
  put(11776, "ID0:SET SAMPLE  ");
  put(101888, "ID0:SET SAMPLE  ");
  // An inclusive loop end of 99 means 100 frames, the 200 bytes that the test writes to the second
  // floppy.
  f[101888 + 25] = 99;  // loop end: frame 99
  f[101888 + 40] = 3, f[101888 + 41] = 1;  // unit 3 of floppy 1
  put16(101888 + 42, 1);
  return f;
}

TEST(S700FloppySet, SampleDataOnTheSecondFloppyIsFound) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  BatchPrompter batch;
  std::vector<uint8_t> second = Floppy(1, false);
  // Floppy data starts at block 252 with 18 blocks per unit, so unit 3 begins at block 306.
  const int64_t data = (252 + 18 * 3) * 512LL;
  for (int i = 0; i < 200; ++i) second[static_cast<size_t>(data + i)] = static_cast<uint8_t>(i + 1);
  // Only the path of a.out goes to the reader. The other floppy has to be found in the same
  // folder.
  testsupport::WriteBytes(dir.path() / "a.out", Floppy(0, true));
  testsupport::WriteBytes(dir.path() / "b.out", second);
  ByteBuffer img;
  std::vector<int32_t> table{-1};
  int64_t loc = 36352;
  PrompterAsker asker(batch);
  ASSERT_EQ(ReadRoland("{" + (dir.path() / "a.out").string() + "}", img, "", loc, kS700PatchCode, table, nullptr,
                       RolandOptions::Current(), asker),
            kRolandReadDone);
  const RolandImageLayout l = ReadRolandImageLayout(img);
  ASSERT_EQ(l.samples, 1);
  // The data bytes run from 1 to 200, so the first and last show that the whole sample came from
  // the second floppy and not from zeroed space.
  EXPECT_EQ(img[l.headLength], 1);
  EXPECT_EQ(img[l.headLength + 199], 200);
  // Without the second floppy the read is refused with the message.
  fs::remove(dir.path() / "b.out");
  ScriptedPrompter p;
  p.ExpectMessage("you do not have all the parts", kOK);
  PrompterAsker asker2(p);
  EXPECT_EQ(ReadRoland("{" + (dir.path() / "a.out").string() + "}", img, "", loc, kS700PatchCode, table, nullptr,
                       RolandOptions::Current(), asker2),
            kRolandReadFailed);
}

}  // namespace

namespace {

TEST(S700Write, SameImageTwiceMatchesAndDeletedReferencesGo) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  BatchPrompter batch;
  const fs::path src = dir.path() / "src.img";
  Disk d = s700test::BlankDisk(batch, src);
  s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
  d.Save(src);
  ByteBuffer img;
  std::vector<int32_t> table{-1};
  int64_t loc = s700test::kPatRec;
  PrompterAsker asker(batch);
  ASSERT_EQ(ReadRoland("{" + src.string() + "}", img, "", loc, kS700PatchCode, table, nullptr, RolandOptions::Current(),
                       asker),
            kRolandReadDone);

  const fs::path dst = dir.path() / "dst.img";
  s700test::BlankDisk(batch, dst);
  const std::string dev = "{" + dst.string() + "}";
  ASSERT_FALSE(WriteRoland(dev, img, asker));
  // Loaded before the second write so that there is a state to compare with.
  const Disk once = Disk::Load(dst);
  // The same objects again: every one matches what the disk holds, nothing is added.
  ASSERT_FALSE(WriteRoland(dev, img, asker));
  const Disk twice = Disk::Load(dst);
  EXPECT_EQ(twice.Get16(280), once.Get16(280));
  EXPECT_EQ(twice.Get16(282), 2);
  EXPECT_EQ(twice.FreeUnits(), once.FreeUnits());

  // Deleting partial 1 leaves the patch's keys that named it without a partial.
  DeleteRolandObject(asker, dev, kKindPartial, 1);
  const Disk after = Disk::Load(dst);
  // Partial 0 keeps its number and its keys. Only the keys that named partial 1, up to the last at
  // entry 87, are set to -1.
  EXPECT_EQ(after.Get16(s700test::kPatRec + 256), 0);
  EXPECT_EQ(after.Get16(s700test::kPatRec + 256 + 2 * 87), -1);
}

}  // namespace
