// Performance files: the shared-channel test of Roland performance images and the .prf written for a .gig
// (head, four passes of entries with the channel masks, trailer), in the data folder's "Performances".
#include <gtest/gtest.h>

#include <filesystem>

#include "converters/togiga/giga_frame.h"
#include "converters/togiga/giga_performance.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::togiga;

namespace {

TEST(GigaPerformance, PartsOnTheSameChannel) {
  struct Case {
    // Each byte holds two channels, the even part in the low four bits and the odd part in the
    // high four: 0x52 in the second byte puts part 2 on channel 2 and part 3 on channel 5.
    uint8_t channels0, channels1;  // record bytes 48 and 49: parts 0/1 and 2/3
    // One switch byte per part, 0x80 for on and 0 for off. A part that is off doesn't count as
    // sharing.
    uint8_t on[4];
    bool shares;
  };
  const Case cases[] = {
      {0x22, 0x00, {0x80, 0x80, 0, 0}, true},      // parts 0 and 1 on channel 2
      {0x42, 0x00, {0x80, 0x80, 0, 0}, false},     // channels 2 and 4
      {0x22, 0x00, {0x80, 0x00, 0, 0}, false},     // part 1 is off
      {0x40, 0x52, {0x80, 0x80, 0x80, 0x80}, false},  // 0, 4, 2, 5
      {0x42, 0x24, {0x80, 0x80, 0x80, 0x00}, true},   // parts 1 and 2 on channel 4 (part 3 off)
  };
  for (const Case& c : cases) {
    ByteBuffer image(1024);
    image[16] = 'A';
    // The number at 56 counts blocks of 512 bytes, so 1 places the record at offset 512, where the
    // channel and switch bytes are written below.
    PutLE(image, 56, 1);
    image[512 + 48] = c.channels0;
    image[512 + 49] = c.channels1;
    for (int k = 0; k < 4; ++k) image[512 + 64 + k] = c.on[k];
    EXPECT_EQ(RolandPerformanceSharesChannel(image), c.shares) << int(c.channels0) << " " << int(c.channels1);
    // Only the type letter changes, so the cases that shared a channel a moment ago must now give
    // false.
    image[16] = 'P';  // a patch image is no performance
    EXPECT_FALSE(RolandPerformanceSharesChannel(image));
  }
  ByteBuffer shortImage(100);
  shortImage[16] = 'A';
  // Block 40 would start at 40 * 512 = 20480, far beyond the 100 bytes, and the answer must be
  // false without reading there.
  PutLE(shortImage, 56, 40);  // the record lies past the end
  EXPECT_FALSE(RolandPerformanceSharesChannel(shortImage));
}

class GigaPerformanceFile : public ::testing::Test {
 protected:
  void SetUp() override { SetTemplateFilePath(testsupport::BinDir() / "sampler.dat"); }
  // The template path outlives a single test, so it is set back to empty for whatever runs next.
  void TearDown() override { SetTemplateFilePath({}); }
  // A .gig of three instruments (no regions).
  fs::path MakeGig(Prompter& prompter, const std::string& name) {
    const fs::path target = dir_ / (name + ".gig");
    PrompterAsker asker(prompter);
    GigaPool pool(asker);
    ByteBuffer data(40);
    pool.Add({"W", 1, 44100}, data);
    GigaOutputFile out(asker, target.string(), name);
    // The trailing blanks of "Brass  " are deliberate: the performance file is expected to list
    // the name as "Brass".
    for (const char* ins : {"Strings", "Brass  ", "Keys"}) {
      out.BeginInstrument(ins);
      out.EndInstrument(2);
    }
    EXPECT_TRUE(out.Finish(asker, pool, ""));
    return target;
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
};

TEST_F(GigaPerformanceFile, EntriesPerPassWithTheFirstChannelsMask) {
  BatchPrompter batch;
  const fs::path gig = MakeGig(batch, "Perf - MIDI 3");
  // Indexed by channel, with the zero-based instrument number as value and -1 for a channel
  // without one.
  GigaChannelMap map;
  map.fill(-1);
  map[2] = 1;  // Brass on channels 2 and 7: mask of channel 2 only
  map[7] = 1;
  map[9] = 2;
  // The .prf path given here lies beside the .gig and shares its stem. The file itself goes to the
  // data folder, yet its entries must hold the full path of the .gig.
  const std::string written = WriteGigaPerformanceFile((dir_ / "Perf - MIDI 3.prf").string(), map);
  EXPECT_EQ(fs::path(written), DataFolder() / "Performances" / "Perf - MIDI 3.prf");
  const auto bytes = testsupport::ReadBytes(written);
  ByteBuffer b{std::vector<uint8_t>(bytes)};
  EXPECT_EQ(GetLE(b, 0), 8);
  EXPECT_EQ(GetLE(b, 40), 90);
  EXPECT_EQ(GetLE(b, 100), 90);
  EXPECT_EQ(b[124], 0x44);
  EXPECT_EQ(b[125], 0xAC);
  EXPECT_EQ(b[126], 0xFF);
  EXPECT_EQ(b[127], 0xFF);
  EXPECT_EQ(GetLE(b, 192), 1);
  // Walk the entries: 3 per pass, 4 passes.
  const std::string path = gig.string();
  const std::vector<std::string> names{"Strings", "Brass", "Keys"};
  // The mask is 1 shifted left by the channel: Brass on 2 gives 4, Keys on 9 gives 512, and
  // Strings, on no channel, gives 0.
  const int32_t masks[] = {0, 4, 512};
  // Entries start right after a head of 256 bytes. Each is a length byte and the path, a length
  // byte and the instrument name, then 28 bytes that begin with the mask and the pass number.
  size_t at = 256;
  for (int pass = 0; pass < 4; ++pass)
    for (int n = 0; n < 3; ++n) {
      // Fatal, since a wrong length would put every later offset out of step.
      ASSERT_EQ(b[static_cast<int64_t>(at)], path.size());
      EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(at) + 1, bytes.begin() + static_cast<long>(at + 1 + path.size())), path);
      at += 1 + path.size();
      const size_t len = b[static_cast<int64_t>(at)];
      EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(at) + 1, bytes.begin() + static_cast<long>(at + 1 + len)),
                names[static_cast<size_t>(n)]);
      at += 1 + len;
      // Only the first pass carries masks; the other three repeat the entries with 0.
      EXPECT_EQ(GetLE(b, static_cast<int64_t>(at)), pass == 0 ? masks[n] : 0) << pass << " " << n;
      EXPECT_EQ(GetLE(b, static_cast<int64_t>(at) + 4), pass);
      at += 28;
    }
  // The trailer is one length byte and 26 characters, and nothing may follow it.
  ASSERT_EQ(bytes.size(), at + 27);
  EXPECT_EQ(b[static_cast<int64_t>(at)], 26);
  EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(at) + 1, bytes.end()), "1234567890TheEnd0987654321");
}

// An entry keeps the path length in one byte, so 255 is the limit. The folder and file name alone
// take 120 + 1 + 204 = 325 characters.
TEST_F(GigaPerformanceFile, OverlongPathFailsOnlyThePerformanceFile) {
  BatchPrompter batch;
  const std::string longName(200, 'n');
  const fs::path deep = dir_ / std::string(120, 'd');
  fs::create_directories(deep);
  const fs::path gig = MakeGig(batch, "x");
  // The .gig is made under a short name and then moved, so the long path first matters when the
  // performance file is written.
  fs::rename(gig, deep / (longName + ".gig"));
  GigaChannelMap map;
  map.fill(-1);
  EXPECT_THROW(WriteGigaPerformanceFile((deep / (longName + ".prf")).string(), map), Error);
  EXPECT_TRUE(fs::exists(deep / (longName + ".gig")));
  // The failure must not leave a partly written .prf behind.
  EXPECT_FALSE(fs::exists(DataFolder() / "Performances" / (longName + ".prf")));
}

}  // namespace
