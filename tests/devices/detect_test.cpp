// Device detection on images built from the family signatures, and on images made by outside tools.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

class Detect : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  TempDir dir_;
  BatchPrompter batch_;
  PrompterAsker asker_{batch_};

  // Images from the fixture script, as (expected family, path).
  std::vector<std::pair<int, fs::path>> FixtureImages() {
    auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "family_images.py").string(),
                               dir_.path().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::pair<int, fs::path>> out;
    for (const auto& e : fs::directory_iterator(dir_.path()))
      out.emplace_back(std::stoi(e.path().filename().string()), e.path());
    return out;
  }
};

TEST_F(Detect, EverySignatureGivesItsFamily) {
  const auto images = FixtureImages();
  ASSERT_GE(images.size(), 30u);
  for (const auto& [fam, path] : images)
    EXPECT_EQ(GetDeviceType(asker_, "{" + path.string() + "}"), fam) << path.filename();
}

TEST_F(Detect, ProbeNamesTheFamilyOfEachFixture) {
  for (const auto& [fam, path] : FixtureImages()) {
    auto r = testsupport::Probe({"family", path.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"family\":" + std::to_string(fam) + ",\"name\":\"" + FamilyName(fam) + "\"}\n")
        << path.filename();
  }
}

TEST_F(Detect, HfsImageFromHformatIsMacAndFatImageFromMkfsIsPc) {
  const auto hfs = dir_ / "mac.hfs";
  ASSERT_EQ(testsupport::Run({"dd", "if=/dev/zero", "of=" + hfs.string(), "bs=1024", "count=1600"}).exitCode, 0);
  auto r = testsupport::Run({"hformat", "-l", "Samples", hfs.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(GetDeviceType(asker_, "{" + hfs.string() + "}"), family::kMacHFS);
  r = testsupport::Probe({"family", hfs.string()});
  EXPECT_EQ(r.out, "{\"family\":15,\"name\":\"Mac HFS\"}\n");

  const auto fat = dir_ / "pc.img";
  r = testsupport::Run({"mkfs.fat", "-C", fat.string(), "1440"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(GetDeviceType(asker_, "{" + fat.string() + "}"), family::kPC);
  r = testsupport::Probe({"family", fat.string()});
  EXPECT_EQ(r.out, "{\"family\":1,\"name\":\"\"}\n");
}

TEST_F(Detect, NoSignatureConsultsAssumeKurzweilAndRegisteredDrives) {
  ByteBuffer block(3 * 512);
  block[0] = 'T'; block[1] = 'D'; block[2] = 'D'; block[3] = 'F';
  for (int i = 4; i < 16; ++i) block[i] = static_cast<uint8_t>(0xA0 + i);
  testsupport::WriteBytes(dir_ / "k.img", block.vec());
  const std::string path = "{" + (dir_ / "k.img").string() + "}";
  EXPECT_EQ(GetDeviceType(asker_, path), family::kPC);
  SaveOption("KDrive1", "54 44 44 46 A4 A5 A6 A7 A8 A9 AA AB AC AD AE FF", "Kurzweil Drives");
  EXPECT_EQ(GetDeviceType(asker_, path), family::kPC);  // one byte differs
  SaveOption("KDrive2", "54 44 44 46 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF", "Kurzweil Drives");
  EXPECT_EQ(GetDeviceType(asker_, path), family::kKurzweil);
  DeleteSettingsSection(SettingsRoot(), "Kurzweil Drives");
  SaveOption("AssumeKurzweil", "1");
  EXPECT_EQ(GetDeviceType(asker_, path), family::kKurzweil);
  // Any signature still wins over the assumption.
  block[550] = 'I'; block[551] = 'D'; block[1052] = 'O'; block[1053] = 'S';
  testsupport::WriteBytes(dir_ / "k.img", block.vec());
  EXPECT_EQ(GetDeviceType(asker_, path), family::kEnsoniq);
}

TEST_F(Detect, PcPathsAndDevicePaths) {
  std::vector<uint8_t> emu(1024);
  emu[0] = 'E', emu[1] = 'M', emu[2] = 'U', emu[3] = '3';
  testsupport::WriteBytes(dir_ / "emu.img", emu);
  EXPECT_EQ(GetDeviceType(asker_, (dir_ / "emu.img").string()), family::kPC);  // a PC file path is never probed
  EXPECT_EQ(GetPathDeviceFamily(asker_, "705"), 11);
  EXPECT_EQ(GetPathDeviceFamily(asker_, "{" + (dir_ / "emu.img").string() + "}\\VOL"), 11);
  EXPECT_EQ(GetPathDeviceFamily(asker_, "{" + (dir_ / "missing.img").string() + "}"), 1);
  // A PC file whose name starts with digits is no device.
  EXPECT_EQ(GetPathDeviceFamily(asker_, "1take.wav"), family::kPC);
  EXPECT_EQ(MakeCatalogReference("1take.wav", 3), "198|1take.wav");
}

// Names on E-mu media may hold "\": inside an E-mu image the name starts after the fourth one, found by
// probing the image; other images and host paths split at the last separator.
TEST_F(Detect, NamesInsideEmuImagesKeepTheirBackslashes) {
  std::vector<uint8_t> emu(1536), akai(1536);
  emu[0] = 'E', emu[1] = 'M', emu[2] = 'U', emu[3] = '3';
  testsupport::WriteBytes(dir_ / "emu.img", emu);
  testsupport::WriteBytes(dir_ / "plain.img", akai);
  const std::string inEmu = "{" + (dir_ / "emu.img").string() + "}\\a\\b\\c\\N\\x";
  const std::string inPlain = "{" + (dir_ / "plain.img").string() + "}\\a\\b\\c\\N\\x";
  EXPECT_EQ(StripPath(inEmu), "N\\x");
  EXPECT_EQ(StripPath(inEmu, 100000), "x");
  EXPECT_EQ(StripPath(inPlain), "x");
  EXPECT_EQ(StripPath((dir_ / "emu.img").string()), "emu.img");
  EXPECT_EQ(FamilyOfPath(inEmu, &FamilyOfImage), family::kEmu);
}

// Naming a path asks nothing: an image that is missing or shorter than the probe's blocks leaves the family
// unknown without an error box (the read that follows reports it).
TEST_F(Detect, NamingAPathInsideAMissingOrShortImageAsksNothing) {
  testsupport::WriteBytes(dir_ / "short.img", std::vector<uint8_t>(100, 0));
  for (const char* image : {"missing.img", "short.img"}) {
    const std::string inside = "{" + (dir_ / image).string() + "}\\a\\b\\c\\N\\x";
    EXPECT_EQ(StripPath(inside), "x") << image;
    EXPECT_EQ(FamilyOfPath(inside, &FamilyOfImage), family::kPC) << image;
  }
}

TEST_F(Detect, ProbeTakesRelativeImageNamesAsPcFiles) {
  // The fixture names start with the family code ("11-emx2.img"), the very names a device path could hold.
  const auto images = FixtureImages();
  ASSERT_FALSE(images.empty());
  testsupport::ScopedWorkingDir cwd(dir_.path());
  for (const auto& [fam, path] : images) {
    for (const std::string& name : {path.filename().string(), "./" + path.filename().string()}) {
      auto r = testsupport::Probe({"family", name});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.out, "{\"family\":" + std::to_string(fam) + ",\"name\":\"" + FamilyName(fam) + "\"}\n") << name;
    }
  }
}

TEST_F(Detect, TestModeDumpGoesToTheDataFolderUnderASafeName) {
  ByteBuffer b(6 * 512);
  b[0] = 'E'; b[1] = 'M'; b[2] = 'U'; b[3] = '3';
  testsupport::WriteBytes(dir_ / "t.img", b.vec());
  SaveOption("TestMode", "1");
  const std::string path = "{" + (dir_ / "t.img").string() + "}\\..\\VOL";
  EXPECT_EQ(GetDeviceType(asker_, path), family::kEmu);
  const fs::path dump = TestModeDumpPath(path);
  EXPECT_EQ(dump.parent_path(), home_.path());
  EXPECT_EQ(dump.filename().string().find('/'), std::string::npos);
  EXPECT_EQ(testsupport::ReadBytes(dump), b.vec());
  EXPECT_FALSE(fs::exists(dir_ / "t.img}\\..\\VOL.TestMode"));
}

TEST(DetectNames, CatalogReferencesAndFamilyNames) {
  EXPECT_EQ(MakeCatalogReference("641\\VOLUME 1\\PIANO", 3), "3*10*641|AKAIDISK\\VOLUME 1\\PIANO");
  EXPECT_EQ(MakeCatalogReference("/samples/x.gig", 0), "0|/samples/x.gig");
  EXPECT_EQ(MakeCatalogReference("{/i/x.img}\\VOL", 2), "2*0*{/i/x.img}|VOL");
  EXPECT_EQ(FamilyName(15), "Mac HFS");
  EXPECT_EQ(FamilyName(352), "WaveFrame");
  EXPECT_EQ(FamilyName(1), "");
  EXPECT_EQ(FamilyName(360), "");
}

TEST(DetectNames, WordSwappedStrings) {
  const ByteBuffer sys{0x53, 0x2E, 0x53, 0x59, 0x45, 0x54, 0x00, 0x4D};
  EXPECT_EQ(GetWordSwappedString(sys, 0, 7), ".SYSTEM");
  const ByteBuffer eight{'B', 'A', 'D', 'C', 'F', 'E', 'H', 'G'};
  EXPECT_EQ(GetWordSwappedString(eight, 0, 7), "ABCDEFGH");  // count 7 yields the eighth character too
  const ByteBuffer counted{0, 0, 0, 4, 'B', 'A', 'D', 'C', 'F', 'E'};
  EXPECT_EQ(GetWordSwappedString(counted, 4), "ABCD");
  EXPECT_EQ(GetWordSwappedString(counted, 8, 100), "EF");  // the buffer's end ends the text
}

}  // namespace
