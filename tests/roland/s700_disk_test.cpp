// Whole S-700 disks translated object by object, and the performance reduction the drivers use.
#include <gtest/gtest.h>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "roland/s700/s700_disk.h"
#include "roland/s700/s700_image.h"
#include "recording_asker.h"
#include "s700_fixture.h"
#include "samples/reader.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::roland;
using s700test::Disk;
namespace fs = std::filesystem;

// Builds small S-700 disk images, saves them to a temporary folder and walks them with RolandReCur
// or TranslateRolandDisk, then checks the files, the questions asked and the returned code. In
// those walks 2 means that the run went through and 1 that it stopped, whatever the number of
// objects. Two error tests hand in a translate function that records each object's name and throws
// on the first, so the names seen show how far the walk got. The first two tests need no disk:
// they call the name filter and the performance reduction directly.
TEST(S700DiskObjects, ObjectNameFilter) {
  testsupport::ScopedHome home;
  // These results hold with the option at its default, on. "--- PIANO" has no colon, so its dashes
  // are not a prefix and it passes.
  struct Case {
    const char* name;
    bool allowed;
  } cases[] = {{"---:PIANO", false}, {"***:X", false}, {"   :X", false}, {"--- PIANO", true}, {"ID0:PIANO", true}};
  for (const Case& c : cases) EXPECT_EQ(AllowRolandObjectName(c.name), c.allowed) << c.name;
  SaveOption("DisAllow---:", "0");
  EXPECT_TRUE(AllowRolandObjectName("---:PIANO"));
}

TEST(S700DiskObjects, PerformanceWithTwoPartsOnOneChannel) {
  testsupport::ScopedHome home;
  // Image: header, one performance record at block 1.
  ByteBuffer img(9216);
  // Positions are in blocks of 512 bytes: record block 1 is offset 512, the r below, and 18 blocks
  // make up the 9216 bytes.
  PutLE(img, rimg::kPrfRec, 1, 4);
  PutLE(img, rimg::kBlocks, 18, 4);
  PutIntLE(img, rimg::kPrfCount, 1);
  img[16] = 'A';
  const int64_t r = 512;
  // All 32 part slots start at -1, no patch, because a 0 there would mean patch 0.
  for (int k = 0; k < 32; ++k) PutIntLE(img, r + 256 + 2 * k, -1);
  auto part = [&](int k, int channel, int patch) {
    PutIntLE(img, r + 256 + 2 * k, patch);
    img[r + 64 + k] = 0x80;
    uint8_t& b = img[r + 48 + k / 2];
    // Two parts share a channel byte, the even one in the low half. Parts 0 and 1 on channel 3
    // give 0x33 at r + 48; part 2 on channel 5 sets the low half of the next byte to 5.
    b = static_cast<uint8_t>(k % 2 == 0 ? (b & 0xF0) | channel : (b & 0x0F) | channel << 4);
    img[r + 96 + k] = static_cast<uint8_t>(10 + k);
  };
  part(0, 3, 7);
  part(1, 3, 9);
  part(2, 5, 7);
  RolandPartTable table;
  std::vector<int32_t> order;
  EXPECT_TRUE(CompressRolandPerformance(img, table, order, 0, ft::kWav));
  const std::vector<int32_t> row0(table[0].begin(), table[0].begin() + 19);
  // Each channel's group ends with -1: channels 0 to 2 are empty, channel 3 holds 7 and 9, and
  // channels 4 to 15 are empty, which makes 18 entries before the closing one. Channel 5 has a
  // single part, which forms no group here; its patch 7 is in order instead.
  std::vector<int32_t> want{-1, -1, -1, 7, 9, -1};
  for (int ch = 4; ch < 16; ++ch) want.push_back(-1);
  want.push_back(-1);  // and -1 after the groups
  EXPECT_EQ(row0, want);
  // 10 is the byte part 0 left at r + 96, in the column where row 0 has its patch.
  EXPECT_EQ(table[1][3], 10);
  EXPECT_EQ(order, (std::vector<int32_t>{7}));
  // A patch object keeps every patch apart.
  img[16] = 'B';
  EXPECT_FALSE(CompressRolandPerformance(img, table, order, 0, ft::kWav));
}

class S700DiskWalk : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  BatchPrompter batch_;
};

TEST_F(S700DiskWalk, SamplesOfADiskPairTheirHalves) {
  const fs::path img = dir_.path() / "disk.img";
  Disk d = s700test::BlankDisk(batch_, img);
  const int u = d.FirstFreeUnit();
  d.AddSample(0, "ID0:PIANO     -L", s700test::Ramp(2000, 3), u, 0, 1999);
  d.AddSample(1, "ID0:SOLO", s700test::Ramp(1000, 5), u + 1, 0, 999);
  // The halves lie apart, with SOLO between them, so being neighbours cannot be what pairs them.
  d.AddSample(2, "ID0:PIANO     -R", s700test::Ramp(2000, 9), u + 2, 0, 1999);
  d.Save(img);
  std::string dest = (dir_.path() / "out").string();
  fs::create_directories(dest);
  PrompterAsker asker(batch_);
  // dest goes in as the output folder and comes back as the folder the files were written to,
  // below the disk's own.
  ASSERT_EQ(RolandReCur("{" + img.string() + "}", dest, 0, ft::kWav, RolandOptions::Current(), asker, {}), 2);
  // The disk's own folder: the 12 characters of its label from 260 ("Formatted   " from 256).
  EXPECT_EQ(fs::path(dest).parent_path().filename(), "atted");
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo((fs::path(dest) / "PIANO.wav").string(), r)) << testsupport::Run({"ls", "-R", dest}).out;
  EXPECT_EQ(r.Channels, 2);
  EXPECT_EQ(r.DataSize, 2000 * 4);
  EXPECT_TRUE(fs::exists(fs::path(dest) / "SOLO.wav"));
}

TEST_F(S700DiskWalk, AVolumeInTheSecondHalfOfItsBlockIsTheOneTranslated) {
  const fs::path img = dir_.path() / "disk.img";
  Disk d = s700test::BlankDisk(batch_, img);
  s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
  d.AddPerformance(0, "ID0:PERF", {0});
  for (int v = 0; v < 2; ++v) {
    d.Entry(s700test::kVolDir, v, v == 0 ? "ID0:EVEN VOLUME" : "ID0:ODD VOLUME", '@');
    // Volume records are 256 bytes, two to a block, so the second starts in mid-block. Rounding
    // its location down to the block would pick the even volume, which lists no performance.
    const int64_t rec = s700test::kVolRec + 256 * v;
    d.Name(rec, "VOL");
    for (int k = 0; k < 64; ++k) d.Put16(rec + 32 + 2 * k, k == 0 && v == 1 ? 0 : -1);
  }
  d.Save(img);
  std::string dest = (dir_.path() / "out").string();
  fs::create_directories(dest);
  PrompterAsker asker(batch_);
  ASSERT_EQ(TranslateRolandDisk("{" + img.string() + "}", dest, s700test::kVolRec + 256, kS700VolumeCode, ft::kWav,
                                RolandOptions::Current(), asker, {}),
            2);
  EXPECT_FALSE(fs::exists(fs::path(dest) / "ID0_EVEN VOLUME"));
  // The colon of an object name becomes an underscore in its folder name.
  EXPECT_TRUE(fs::exists(fs::path(dest) / "ID0_ODD VOLUME" / "ID0_PERF" / "SAMPLE A.wav"))
      << testsupport::Run({"ls", "-R", dest}).out;
}

TEST(S700DiskErrors, AnErrorInOneObjectAsksWhetherToGoOn) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path img = dir.path() / "disk.img";
  Disk d = s700test::BlankDisk(batch, img);
  const int u = d.FirstFreeUnit();
  s700test::OnePatchTwoPartials(d, u);
  d.AddPatch(1, "ID0:SECOND", std::vector<int>(88, 0));
  d.Put16(s700test::kPatDir + 32 + 30, 2);
  d.Save(img);
  // The first patch's translation fails with an error; the walk asks, and Yes goes on with the next patch.
  std::vector<std::string> seen;
  const RolandImageTranslator translate = [&](Asker&, ByteBuffer& image, std::string&, int32_t,
                                                RolandExtractRun&) -> int32_t {
    seen.push_back(GetRolandName(image, 0));
    if (seen.size() == 1) throw Error(err::kBadFormat, "broken patch", "test");
    return 2;
  };
  for (const bool goOn : {true, false}) {
    // The length of seen decides which call throws, so clearing it before each pass makes the
    // first patch fail again.
    seen.clear();
    ScriptedPrompter p;
    p.ExpectMessage("An error occurred. Do you want to continue translating?", goOn ? kYes : kNo);
    std::string dest = (dir.path() / (goOn ? "on" : "off")).string();
    fs::create_directories(dest);
    PrompterAsker asker(p);
    EXPECT_EQ(RolandReCur("{" + img.string() + "}", dest, kS700PatchesFolder, ft::kFantom, RolandOptions::Current(),
                          asker, translate),
              goOn ? 2 : 1);
    EXPECT_EQ(seen.size(), goOn ? 2u : 1u);
    EXPECT_EQ(p.remaining(), 0u);
  }
}


// Without a translator an instrument target is refused with a message, once per object, and the walk asks
// whether to go on.
TEST(S700DiskErrors, AnInstrumentTargetWithoutATranslatorIsRefused) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path img = dir.path() / "disk.img";
  s700test::SaveOnePatchDisk(batch, img);
  rolandtest::RecordingAsker asker;
  asker.Answer(kNo);
  std::string dest = (dir.path() / "out").string();
  fs::create_directories(dest);
  // The WAV walks above also pass an empty translator and finish; an instrument target such as
  // kFantom needs one, and the run ends with 1.
  EXPECT_EQ(RolandReCur("{" + img.string() + "}", dest, kS700PatchesFolder, ft::kFantom, RolandOptions{}, asker, {}), 1);
  ASSERT_FALSE(asker.asked.empty());
  EXPECT_EQ(asker.asked[0].text, "Translating Roland S-700 objects into this format is not available in this version.");
}

// With the run's options and asker the walk asks its asker and filters the object names by the options,
// not by the store.
TEST(S700DiskErrors, TheRunsAskerAndOptionsDecide) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path img = dir.path() / "disk.img";
  Disk d = s700test::BlankDisk(batch, img);
  const int u = d.FirstFreeUnit();
  s700test::OnePatchTwoPartials(d, u);
  d.AddPatch(1, "---:SECOND", std::vector<int>(88, 0));
  d.Put16(s700test::kPatDir + 32 + 30, 2);
  d.Save(img);
  std::vector<std::string> seen;
  const RolandImageTranslator translate = [&](Asker&, ByteBuffer& image, std::string&, int32_t,
                                                RolandExtractRun&) -> int32_t {
    seen.push_back(GetRolandName(image, 0));
    if (seen.size() == 1) throw Error(err::kBadFormat, "broken patch", "test");
    return 2;
  };
  for (const bool oddNamesAreObjects : {false, true}) {
    seen.clear();
    RolandOptions options;
    // The store keeps its default, which turns such names away. In the pass that allows them, a
    // read of the store would skip the second patch and leave one name in seen.
    options.disallowOddObjectNames = !oddNamesAreObjects;
    rolandtest::RecordingAsker asker;
    asker.Answer(kYes);
    std::string dest = (dir.path() / (oddNamesAreObjects ? "all" : "named")).string();
    fs::create_directories(dest);
    EXPECT_EQ(RolandReCur("{" + img.string() + "}", dest, kS700PatchesFolder, ft::kFantom, options, asker, translate),
              2);
    EXPECT_EQ(seen.size(), oddNamesAreObjects ? 2u : 1u);
    // One question in both passes, as only the first patch throws.
    ASSERT_EQ(asker.asked.size(), 1u);
    EXPECT_EQ(asker.asked[0].text, "An error occurred. Do you want to continue translating?");
    EXPECT_EQ(asker.asked[0].flags, kYesNo | kQuestion);
    EXPECT_EQ(asker.asked[0].title, "Velunor");
  }
}

}  // namespace
