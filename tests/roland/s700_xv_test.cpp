// S-700 objects into XV-5080 objects, checked through the probe's dumps of what was written.
#include <gtest/gtest.h>

#include "foundation/prompts.h"
#include "roland/cxv.h"
#include "roland/cxv_services.h"
#include "roland/s700/s700_image.h"
#include "s700_fixture.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::roland;
using s700test::Disk;
namespace fs = std::filesystem;

TEST(S700ToXV, ThreePatchesBecomePatchesAPerformanceAndLoops) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  BatchPrompter batch;
  const fs::path img = dir.path() / "disk.img";
  Disk d = s700test::BlankDisk(batch, img);
  const int unit = d.FirstFreeUnit();
  d.AddSample(0, "ID0:LOOPED", s700test::Ramp(5000), unit, 1200, 4999, 0);
  d.AddSample(1, "ID0:ONESHOT", s700test::Ramp(3000), unit + 2, 0, 2999, 2);
  d.AddPartial(0, "ID0:PA", {0});
  d.AddPartial(1, "ID0:PB", {1});
  std::vector<int> keys(88, 0);
  keys[87] = -1;  // the top key plays nothing
  d.AddPatch(0, "ID0:ONE", keys);
  d.AddPatch(1, "ID0:TWO", std::vector<int>(88, 1));
  d.AddPatch(2, "ID0:THREE", std::vector<int>(88, 0));
  d.Save(img);

  ByteBuffer image(512);
  const std::string group = "ID0:GROUP       ";
  for (int i = 0; i < 16; ++i) image[i] = static_cast<uint8_t>(group[static_cast<size_t>(i)]);
  std::vector<int32_t> table{-1};
  const std::vector<int32_t> list{0, 1, 2};
  int64_t loc = 0;
  PrompterAsker asker(batch);
  ASSERT_EQ(ReadRoland("{" + img.string() + "}", image, "", loc, kS700PatchCode, table, &list, RolandOptions::Current(),
                       asker),
            kRolandReadDone);

  const fs::path dest = dir.path() / "xv";
  fs::create_directories(dest);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  int32_t type = kCxvXV5080;
  std::string destDir = dest.string();
  ASSERT_TRUE(x.SetType(type, destDir, -1, image));
  std::vector<int32_t> mods;
  WaveMap none;
  x.AddWaves(none, &mods);
  EXPECT_EQ(x.ConvertS700ToSVD(dest.string(), image), 2);

  const fs::path svd = dest / "ID0_GROU.svd";
  ASSERT_TRUE(fs::exists(svd)) << testsupport::Run({"ls", "-R", dest.string()}).out;
  const auto dump = testsupport::Probe({"svd-dump", svd.string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  const std::string patches = dump.out.substr(dump.out.find("\"patches\""));
  for (const char* name : {"*GROUP 1", "*GROUP 2", "*GROUP 3"})
    EXPECT_NE(patches.find(std::string("\"name\":\"") + name + "\""), std::string::npos) << name << patches.substr(0, 600);
  // One performance joins them: its parts 1 to 3 play patches 0 to 2.
  EXPECT_NE(dump.out.find("\"name\":\"GROUP\",\"unused\":false,\"parts\":[{\"part\":1,\"patch\":0},{\"part\":2,"
                          "\"patch\":1},{\"part\":3,\"patch\":2}"),
            std::string::npos);
  // Patch 1's top key plays nothing.
  const std::string first = patches.substr(0, patches.find("\"number\":2"));
  EXPECT_NE(first.find("{\"note\":107,"), std::string::npos);
  EXPECT_EQ(first.find("{\"note\":108,"), std::string::npos);
  const auto svp = testsupport::Probe({"svp-dump", (dest / "Sample" / "Smpl_prm.svp").string()});
  ASSERT_EQ(svp.exitCode, 0) << svp.err;
  // The looped sample keeps its frame points: loop 1200..4999, not twice them.
  EXPECT_NE(svp.out.find("\"loopStart\":1200"), std::string::npos) << svp.out.substr(0, 2000);
  EXPECT_NE(svp.out.find("\"loopEnd\":4999"), std::string::npos);
  // The samples as the XV-5080's numbered files: 5000 and 3000 frames.
  EXPECT_EQ(testsupport::Run({"soxi", "-s", (dest / "Sample" / "0001.wav").string()}).out, "5000\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-s", (dest / "Sample" / "0002.wav").string()}).out, "3000\n");
}

// The modes that go on into the release loop (1 and 3) play up to the release loop's end: the XV-5080
// sample file holds the frames up to there (a release end before the loop end is the last frame in use
// for the reader too, which moves the loop end down to it; one beyond the sample's units reaches the last
// frame of its unit, 4,608 frames). Other modes stop at the loop end whatever the release loop says.
TEST(S700ToXV, ReleaseLoopModesKeepTheirFramesToTheReleaseEnd) {
  struct Case { int mode, releaseEnd, frames; };
  const std::vector<Case> cases{{1, 3499, 3500}, {3, 3499, 3500}, {1, 2000, 2001}, {3, 9000, 4608},
                                {0, 3499, 3000}, {4, 3499, 3000}};
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  BatchPrompter batch;
  const fs::path img = dir.path() / "disk.img";
  Disk d = s700test::BlankDisk(batch, img);
  const int unit = d.FirstFreeUnit();
  std::vector<int> keys(88, -1);
  for (size_t i = 0; i < cases.size(); ++i) {
    const int n = static_cast<int>(i);
    d.AddSample(n, "ID0:S" + std::to_string(n), s700test::Ramp(4000), unit + n, 1000, 2999, cases[i].mode);
    d.Put24(s700test::kSmpRec + 48LL * n + 29, 1200);
    d.Put24(s700test::kSmpRec + 48LL * n + 33, cases[i].releaseEnd);
    d.AddPartial(n, "ID0:P" + std::to_string(n), {n});
    for (int k = 10 * n; k < 10 * n + 10; ++k) keys[static_cast<size_t>(k)] = n;
  }
  d.AddPatch(0, "ID0:RELEASE", keys);
  d.Save(img);
  ByteBuffer image;
  std::vector<int32_t> table{-1};
  int64_t loc = s700test::kPatRec;
  PrompterAsker asker(batch);
  ASSERT_EQ(ReadRoland("{" + img.string() + "}", image, "", loc, kS700PatchCode, table, nullptr,
                       RolandOptions::Current(), asker),
            kRolandReadDone);

  const fs::path dest = dir.path() / "xv";
  fs::create_directories(dest);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  int32_t type = kCxvXV5080;
  std::string destDir = dest.string();
  ASSERT_TRUE(x.SetType(type, destDir, -1, image));
  std::vector<int32_t> mods;
  WaveMap none;
  x.AddWaves(none, &mods);
  ASSERT_EQ(x.ConvertS700ToSVD(dest.string(), image), 2);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("mode " + std::to_string(cases[i].mode) + ", release end " + std::to_string(cases[i].releaseEnd));
    char file[16];
    std::snprintf(file, sizeof file, "%04d.wav", static_cast<int>(i) + 1);
    EXPECT_EQ(testsupport::Run({"soxi", "-s", (dest / "Sample" / file).string()}).out,
              std::to_string(cases[i].frames) + "\n");
  }
}

}  // namespace
