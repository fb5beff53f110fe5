// Walking .gig instruments, on libgig's version 3 file with stereo, release-trigger and key-switch
// dimensions (tests/fixtures/make_gig_dims.cpp) and on small hand-made records: sample lists per target,
// release start trims, field ranges, name lists, the dimension map and the catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;

namespace {

// Reads one generated .gig with several dimensions and checks what the walking functions collect
// from its regions. The fixture writes dims.gig and loads its instrument list into lins_, which
// the tests pass on directly or copy before altering it. Several results are checked a second time
// through the giga-dump probe, so the library call and the command have to agree. The dimension
// map test needs no file and builds its region bytes by hand.
class GigaWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(VELUNOR_MAKE_GIG_DIMS).empty()) GTEST_SKIP() << "libgig is not installed";
    const auto r = testsupport::Run({VELUNOR_MAKE_GIG_DIMS, gig_.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    GetGigaInstBlock(gig_.string(), lins_, linsOffset_);
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path gig_ = dir_ / "dims.gig";
  ByteBuffer lins_;
  int64_t linsOffset_ = 0;
};

TEST_F(GigaWalk, SampleListsFollowTheTarget) {
  // The first instrument starts 12 bytes into the block, after the list's tag, size and type.
  const int64_t first = 12;
  std::vector<int32_t> list;
  std::vector<uint8_t> flags;
  GetGigaInstrumentSampleList(gig_.string(), lins_, first, list, flags, 202);
  // Left only, no release zone, the first key-switch zone only.
  EXPECT_EQ(list, (std::vector<int32_t>{0, 2, 4}));
  // The flags may come back shorter than the pool, so they are padded to its 8 waves before
  // comparing. Waves 3, 5, 6 and 7 are flagged because this target leaves them out, while wave 1,
  // the right half of a pair, is neither listed nor flagged.
  flags.resize(8, 0);
  EXPECT_EQ(flags, (std::vector<uint8_t>{0, 0, 0, 1, 0, 1, 1, 1}));
  list.clear();
  GetGigaInstrumentSampleList(gig_.string(), lins_, first, list, flags, 225);
  EXPECT_EQ(list, (std::vector<int32_t>{0, 2, 3, 4, 5, 6, 7}));  // the right half of a pair is never listed

  const auto dump = testsupport::Probe({"giga-dump", gig_.string(), "--target", "225"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"targetSamples\": [0, 2, 3, 4, 5, 6, 7]"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\"poolIndexOffset\": 76"), std::string::npos);
  EXPECT_NE(dump.out.find("\"dimensions\": [[133, 2, 0, 3]]"), std::string::npos) << dump.out;
}

TEST_F(GigaWalk, PoolIndicesPastThePoolSizeNothing) {
  // Every sub-region of the first instrument names a pool wave far past the pool's 8: nothing may be sized
  // by such an index, and it is not listed.
  const int32_t indexOffset = ReadGigaPoolTables(gig_.string()).layout.poolIndexOffset;
  // The indices are changed in a copy, so the walk goes on reading the untouched lins_ while the
  // callback writes.
  ByteBuffer lins = lins_;
  WalkGigaRegions(lins_, [&](const GigaRegionView& r) {
    // Up to 32 slots are overwritten, and Contains stops the loop before a write would pass the
    // end of the block. The values lie just below the int32 maximum, so sizing an array by one of
    // them would ask for about two billion entries.
    for (int64_t d = 0; d < 32 && lins.Contains(r.lnk + indexOffset + 4 * d, 4); ++d)
      PutLE(lins, r.lnk + indexOffset + 4 * d, 0x7FFFFFF0 - d, 4);
  }, 12);
  std::vector<int32_t> list;
  std::vector<uint8_t> flags;
  for (int32_t target : {ft::kGig, ft::kExs24}) {
    GetGigaInstrumentSampleList(gig_.string(), lins, 12, list, flags, target);
    EXPECT_TRUE(list.empty()) << target;
    // The flags may not grow past the 8 waves of the pool, whatever index the regions name.
    EXPECT_LE(flags.size(), 8u) << target;
  }
}

TEST_F(GigaWalk, StartTrimsAndFieldRangesReadTheFilesLayout) {
  std::vector<int32_t> trims;
  ScanGigaDimensionSamples(gig_.string(), trims);
  // One trim per pool wave. Wave 3 gets 80, the lower end of the 80 to 120 found in its
  // sub-regions below, while wave 2 keeps 0 although its sub-regions hold 10 to 50.
  EXPECT_EQ(trims, (std::vector<int32_t>{0, 0, 0, 80, 0, 0, 0, 0}));
  int32_t lo = 0, hi = 0;
  GetGigaFieldRange(lins_, 76, 168, 3, lo, hi);
  EXPECT_EQ(lo, 80);
  EXPECT_EQ(hi, 120);
  GetGigaFieldRange(lins_, 76, 168, 2, lo, hi);
  EXPECT_EQ(lo, 10);
  EXPECT_EQ(hi, 50);
  // With -1 for the wave, the range is not tied to a single one. The result of -7 to 12 also shows
  // that the field is read as signed.
  GetGigaFieldRange(lins_, 76, 26, -1, lo, hi);  // fine tune, libgig's values
  EXPECT_EQ(lo, -7);
  EXPECT_EQ(hi, 12);
  // When nothing matches, the low bound stays above the high one, and callers can tell an empty
  // range by that. The call must set both itself, since lo and hi still hold -7 and 12 from
  // before.
  GetGigaFieldRange(lins_, 76, 26, 9, lo, hi);  // no sub-region plays it
  EXPECT_EQ(lo, 2000000000);
  EXPECT_EQ(hi, -2000000000);
  GetGigaFieldRange(lins_, 76, 26, -1, lo, hi, 1);  // no second instrument
  EXPECT_EQ(lo, 2000000000);
  const auto dump = testsupport::Probe({"giga-dump", gig_.string()});
  EXPECT_NE(dump.out.find("\"startTrims\": [0, 0, 0, 80, 0, 0, 0, 0]"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\"startOffset\": 120"), std::string::npos) << dump.out;
}

TEST_F(GigaWalk, NameListsAndTheirSplit) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::string text;
  std::vector<std::string> ins, groups, samples;
  // The result is true because one name is longer than 27 characters: samples[7] has 28. The
  // second file has only shorter names and gives false.
  EXPECT_TRUE(GetGigaNameLists(asker, gig_.string(), text, ins, groups, samples));  // "Key Switch Sample Number 03."
  EXPECT_EQ(ins, (std::vector<std::string>{"Dims"}));
  ASSERT_EQ(samples.size(), 8u);
  EXPECT_EQ(samples[7].size(), 28u);
  // Every name 27 characters or fewer.
  const fs::path shortNames = dir_ / "short.gig";
  ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, shortNames.string()}).exitCode, 0);
  std::string t2;
  std::vector<std::string> a, b, c;
  EXPECT_FALSE(GetGigaNameLists(asker, shortNames.string(), t2, a, b, c));
  EXPECT_EQ(c, (std::vector<std::string>{"StereoPad", "LoopTone"}));
  // Feeds the text from the first call back through the splitter, which must return the same three
  // lists.
  GigaNameListText() = text;
  std::vector<std::string> i2, g2, s2;
  SplitDialogResultLists(i2, g2, s2);
  EXPECT_EQ(i2, ins);
  EXPECT_EQ(g2, groups);
  EXPECT_EQ(s2, samples);
  // A zero ends each name and a further zero ends each list. "A" is thus the first list, the next
  // two zeros make a group list with one empty name, and S1 and S2 follow. The length of 13 is
  // given because the text contains zeros.
  GigaNameListText() = std::string("A\0\0\0\0S1\0S2\0\0", 13);
  SplitDialogResultLists(i2, g2, s2);
  EXPECT_EQ(i2, (std::vector<std::string>{"A"}));
  EXPECT_EQ(g2, (std::vector<std::string>{""}));
  EXPECT_EQ(s2, (std::vector<std::string>{"S1", "S2"}));
}

TEST(GigaDimMap, LevelsAndDefinitions) {
  // A region list with a 3lnk of channel (1 bit), layer (2 bits) and velocity (2 bits).
  ByteBuffer region(12 + 8 + 172);
  // Exactly 16 characters are copied, which leaves out the literal's terminator. The two sizes are
  // filled in afterwards.
  const char* head = "LIST\0\0\0\0rgn 3lnk";
  std::copy(head, head + 16, region.data());
  PutLE(region, 4, static_cast<int64_t>(region.size()) - 8);
  PutLE(region, 16, 172);
  // Each row is type, bits, first bit and mask. Two bits from bit 1 give mask 6, and two bits from
  // bit 3 give 24.
  const uint8_t defs[3][4] = {{128, 1, 0, 1}, {129, 2, 1, 6}, {130, 2, 3, 24}};
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j) region[12 + 8 + 4 + 8 * k + j] = defs[k][j];
  CDimMap map;
  // The arrays start with a stale entry to show that SetDimensions replaces their contents instead
  // of adding to them.
  std::vector<int32_t> types = {9}, zones = {9};
  map.SetDimensions(region, 0, types, zones);
  EXPECT_EQ(types, (std::vector<int32_t>{128, 129, 130}));
  // The number of zones is 2 to the power of the bits: 1 bit gives 2, 2 bits give 4.
  EXPECT_EQ(zones, (std::vector<int32_t>{2, 4, 4}));
  EXPECT_TRUE(map.stereo());
  // Sub-region 27 = channel 1, layer 1, velocity 3.
  EXPECT_EQ(map.GetDimLevel(27, 128), 1);
  EXPECT_EQ(map.GetDimLevel(27, 129), 1);
  EXPECT_EQ(map.GetDimLevel(27, 130), 3);
  EXPECT_EQ(map.GetDimLevel(27, 132), 0);
  EXPECT_FALSE(map.IsOK(0, {}, {}, {}));
  // No used definitions: the arrays stay.
  ByteBuffer empty = region;
  // Clears five definitions of 8 bytes each, starting right after the sub-region count.
  for (int k = 0; k < 40; ++k) empty[12 + 8 + 4 + k] = 0;
  CDimMap none;
  none.SetDimensions(empty, 0, types, zones);
  EXPECT_EQ(types.size(), 3u);
  EXPECT_FALSE(none.stereo());
}

TEST_F(GigaWalk, CatalogueRecordsPathInstrumentAndListSize) {
  fs::create_directories(dir_ / "more" / "deeper");
  fs::copy_file(gig_, dir_ / "more" / "deeper" / "Copy.GIG");
  // Four bytes are too few for a .gig, so this file must stay out of the count of 2, while the
  // copy with the upper-case extension is included.
  testsupport::WriteText(dir_ / "more" / "broken.gig", "RIFF");
  const auto r = testsupport::Probe({"giga-catalog", dir_.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"files\": 2"), std::string::npos) << r.out;
  const fs::path catalogue = DataFolder() / "brisfile.dat";
  ByteBuffer b{testsupport::ReadBytes(catalogue)};
  std::vector<std::string> tags, texts;
  // Each record is a 4-byte tag, a 4-byte length and that many bytes, with no padding between
  // records. The loop ends when fewer than 8 bytes remain.
  for (int64_t p = 0; p + 8 <= static_cast<int64_t>(b.size());) {
    const int64_t n = GetLE(b, p + 4);
    tags.emplace_back(reinterpret_cast<const char*>(b.data()) + p, 4);
    texts.emplace_back(reinterpret_cast<const char*>(b.data()) + p + 8, static_cast<size_t>(n));
    p += 8 + n;
  }
  ASSERT_EQ(tags, (std::vector<std::string>{"PATH", "INST", "SIZE", "PATH", "INST", "SIZE"}));
  EXPECT_EQ(texts[0], gig_.string());
  EXPECT_EQ(texts[1], "Dims");
  // The SIZE record holds the same number as the size field of the file's instrument list.
  EXPECT_EQ(static_cast<uint32_t>(GetLE(ByteBuffer(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(texts[2].data()), 4)), 0)),
            static_cast<uint32_t>(GetLE(lins_, 4)));
  EXPECT_EQ(texts[3], (dir_ / "more" / "deeper" / "Copy.GIG").string());
}

}  // namespace
