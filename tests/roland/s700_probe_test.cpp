// The probe's doors to S-700 disks: the listing walk and the sample step.
#include <gtest/gtest.h>

#include "s700_fixture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using s700test::Disk;

// The disk is saved before the first probe call because the probe gets only its path. The same
// image is then listed at the root, under Patches and inside the patch, and finally extracted.
TEST(S700Probe, ListAndExtractAPatch) {
  velunor::BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path img = dir.path() / "disk.img";
  s700test::SaveOnePatchDisk(batch, img);

  auto top = testsupport::Probe({"list", img.string()});
  ASSERT_EQ(top.exitCode, 0) << top.err;
  EXPECT_NE(top.out.find("\\Performances\t66\t0\tPerformances"), std::string::npos) << top.out;
  EXPECT_NE(top.out.find("\\Patches\t67\t0\tPatches"), std::string::npos) << top.out;
  auto patches = testsupport::Probe({"list", img.string(), "Patches"});
  ASSERT_EQ(patches.exitCode, 0) << patches.err;
  // The size 18432 is two units of 9216 bytes, matching the unit count of 2 that the fixture
  // stores in the patch's directory entry.
  EXPECT_NE(patches.out.find("\t62\t18432\tID0:PATCH ONE\n"), std::string::npos) << patches.out;
  auto samples = testsupport::Probe({"list", img.string(), "Patches\\ID0:PATCH ONE"});
  ASSERT_EQ(samples.exitCode, 0) << samples.err;
  EXPECT_NE(samples.out.find("\t64\t0\tID0:SAMPLE A\n"), std::string::npos) << samples.out;

  const fs::path out = dir.path() / "out";
  auto x = testsupport::Probe({"extract", img.string(), "--target", "198", "--dest", out.string()});
  ASSERT_EQ(x.exitCode, 0) << x.err;
  // The file takes the sample's name without the "ID0:" prefix that the listing shows.
  const fs::path wav = out / "SAMPLE A.wav";
  ASSERT_TRUE(fs::exists(wav)) << x.out;
  // An outside reader: 6000 frames, mono, 44100 Hz (rate code 1).
  auto soxi = testsupport::Run({"soxi", "-s", wav.string()});
  // The sample's two units have room for 9216 frames. Its inclusive loop end is 5999, so 6000
  // frames are expected and the unit's padding must not reach the wav.
  EXPECT_EQ(soxi.out, "6000\n");
  auto rate = testsupport::Run({"soxi", "-r", wav.string()});
  EXPECT_EQ(rate.out, "44100\n");
}

}  // namespace

namespace {

TEST(S700Probe, OutputObjectWritesAPatchOntoABlankDisk) {
  velunor::BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path img = dir.path() / "disk.img";
  s700test::Disk blank = s700test::BlankDisk(batch, img);
  // Taken from the copy loaded before the probe runs. That copy does not follow later changes to
  // the file, so the result is loaded afresh below.
  const int freeBefore = blank.FreeUnits();
  const fs::path script = dir.path() / "s.json";
  testsupport::WriteText(script, R"({"target": 211, "slot": -1,
    "samples": [{"channels": 1, "rate": 44100, "frames": 4000, "amplitude": 0.5, "root": 60, "name": "Pno"},
                {"channels": 1, "rate": 22050, "frames": 3000, "amplitude": 0.4, "root": 72, "name": "Hi"}],
    "objects": [{"name": "PNO:Grand", "zones": [{"sample": 0, "loKey": 21, "hiKey": 60},
                                                {"sample": 1, "loKey": 61, "hiKey": 108}]}]})");
  auto run = testsupport::Probe({"cxv", script.string(), img.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  auto patches = testsupport::Probe({"list", img.string(), "Patches"});
  EXPECT_NE(patches.out.find("\t62\t18432\tMPH:Grand\n"), std::string::npos) << patches.out;
  auto samples = testsupport::Probe({"list", img.string(), "Patches\\MPH:Grand"});
  EXPECT_NE(samples.out.find("\t64\t0\tMPH:Pno\n"), std::string::npos) << samples.out;
  EXPECT_NE(samples.out.find("\t64\t0\tMPH:Hi\n"), std::string::npos) << samples.out;
  // On the disk: one patch whose low and high keys name two partials, each playing its own sample.
  const s700test::Disk d = s700test::Disk::Load(img);
  EXPECT_EQ(d.Get16(280), 1);
  EXPECT_EQ(d.Get16(284), 2);
  // Each sample fits in one unit of 4608 frames: 4000 frames are 8000 bytes and 3000 frames are
  // 6000 bytes, both under 9216. Two samples therefore cost two units.
  EXPECT_EQ(d.FreeUnits(), freeBefore - 2);
  // The key table starts at byte 256 of the patch record, with one 16-bit partial number per key.
  // Its 88 entries cover keys 21 to 108, so the zones' outer keys are entries 0 and 87 (108 - 21).
  const int low = d.Get16(s700test::kPatRec + 256), high = d.Get16(s700test::kPatRec + 256 + 2 * 87);
  // A key without a partial holds -1, which would put the record lookups below in front of the
  // partial area, so the test stops here.
  ASSERT_GE(low, 0);
  ASSERT_GE(high, 0);
  EXPECT_NE(low, high);
  EXPECT_EQ(d.Get16(s700test::kParRec + 128 * low + 16), 0);
  EXPECT_EQ(d.Get16(s700test::kParRec + 128 * high + 16), 1);
  EXPECT_EQ(d.b[static_cast<size_t>(s700test::kSmpRec + 48 + 44)], 3);  // 22050 Hz
}

// An SFZ dropped on an S-700 disk image goes through the SFZ driver into an S-700 patch on the disk.
TEST(S700Probe, SfzDroppedOnADiskImageBecomesAPatch) {
  velunor::BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path img = dir.path() / "disk.img";
  s700test::Disk blank = s700test::BlankDisk(batch, img);
  const int freeBefore = blank.FreeUnits();
  const fs::path src = dir.path() / "src";
  fs::create_directories(src);
  // 0.2 seconds at 22050 Hz are 4410 frames, or 8820 bytes, just under one unit.
  const auto sox = testsupport::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", (src / "one.wav").string(),
                                     "synth", "0.2", "sine", "440"});
  ASSERT_EQ(sox.exitCode, 0) << sox.err;
  testsupport::WriteText(src / "Lead.sfz", "<region> sample=one.wav lokey=40 hikey=60 pitch_keycenter=50\n");
  // The source is passed as a folder and an item in it, which also leaves one.wav beside the SFZ
  // that names it. The target image is given in braces.
  auto run = testsupport::Probe({"dispatch", src.string(), "{" + img.string() + "}", "Lead.sfz"});
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  auto patches = testsupport::Probe({"list", img.string(), "Patches"});
  EXPECT_NE(patches.out.find("Lead"), std::string::npos) << patches.out;
  // Only a drop in free units is required, so the test does not depend on how many units the
  // converted sample takes.
  EXPECT_LT(s700test::Disk::Load(img).FreeUnits(), freeBefore);
}

// A folder of sample files dropped on an S-700 disk maps its samples once, as one instrument.
TEST(S700Probe, FolderOfSamplesDroppedOnADiskImageBecomesOnePatch) {
  velunor::BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path img = dir.path() / "disk.img";
  // Formatting writes the file itself, so the returned copy is not needed.
  s700test::BlankDisk(batch, img);
  const fs::path src = dir.path() / "Strings";
  fs::create_directories(src);
  for (const char* n : {"low.wav", "high.wav"}) {
    const auto sox = testsupport::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", (src / n).string(),
                                       "synth", "0.1", "sine", "440"});
    ASSERT_EQ(sox.exitCode, 0) << sox.err;
  }
  auto run = testsupport::Probe({"dispatch", dir.path().string(), "{" + img.string() + "}", "Strings"});
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  auto patches = testsupport::Probe({"list", img.string(), "Patches"});
  size_t count = 0;
  // Counts rows by their kind column, 62 for a patch. Searching again from at + 1 steps past the
  // last match. One patch per wav would give 2, and an empty listing gives 0.
  for (size_t at = patches.out.find("\t62\t"); at != std::string::npos; at = patches.out.find("\t62\t", at + 1)) ++count;
  EXPECT_EQ(count, 1u) << patches.out;
}

}  // namespace
