// The probe's doors to S-700 disks: the listing walk and the sample step.
#include <gtest/gtest.h>

#include "s700_fixture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using s700test::Disk;

TEST(S700Probe, ListAndExtractAPatch) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path img = dir.path() / "disk.img";
  Disk d = s700test::BlankDisk(img);
  s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
  d.Save(img);

  auto top = testsupport::Probe({"list", img.string()});
  ASSERT_EQ(top.exitCode, 0) << top.err;
  EXPECT_NE(top.out.find("\\Performances\t66\t0\tPerformances"), std::string::npos) << top.out;
  EXPECT_NE(top.out.find("\\Patches\t67\t0\tPatches"), std::string::npos) << top.out;
  auto patches = testsupport::Probe({"list", img.string(), "Patches"});
  ASSERT_EQ(patches.exitCode, 0) << patches.err;
  EXPECT_NE(patches.out.find("\t62\t18432\tID0:PATCH ONE\n"), std::string::npos) << patches.out;
  auto samples = testsupport::Probe({"list", img.string(), "Patches\\ID0:PATCH ONE"});
  ASSERT_EQ(samples.exitCode, 0) << samples.err;
  EXPECT_NE(samples.out.find("\t64\t0\tID0:SAMPLE A\n"), std::string::npos) << samples.out;

  const fs::path out = dir.path() / "out";
  auto x = testsupport::Probe({"extract", img.string(), "--target", "198", "--dest", out.string()});
  ASSERT_EQ(x.exitCode, 0) << x.err;
  const fs::path wav = out / "SAMPLE A.wav";
  ASSERT_TRUE(fs::exists(wav)) << x.out;
  // An outside reader: 6000 frames, mono, 44100 Hz (rate code 1).
  auto soxi = testsupport::Run({"soxi", "-s", wav.string()});
  EXPECT_EQ(soxi.out, "6000\n");
  auto rate = testsupport::Run({"soxi", "-r", wav.string()});
  EXPECT_EQ(rate.out, "44100\n");
}

}  // namespace
