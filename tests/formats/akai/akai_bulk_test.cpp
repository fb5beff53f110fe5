// Whole Akai drives and partitions translated through the probe (folders checked with find, WAVs with soxi,
// image files with the fixture's reader), names that look like folder entries, cancelling after a volume,
// targets whose converter is not installed, and single volumes saved as image files.
#include "formats/akai/akai_bulk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "formats/akai/akai_names.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "roland/recording_asker.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;
using testsupport::Probe;
namespace fs = std::filesystem;

namespace {

class AkaiBulkRun : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  std::string disk;
  void SetUp() override {
    disk = (dir / "bulk.img").string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "bulk", disk});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Files under root, as paths relative to it, sorted.
  static std::vector<std::string> Files(const fs::path& root, const std::string& ext = {}) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext))
        out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Every path under root (folders too) resolved, to check none leaves it.
  static void ExpectAllInside(const fs::path& root) {
    const std::string base = fs::weakly_canonical(root).string() + "/";
    for (const auto& e : fs::recursive_directory_iterator(root))
      EXPECT_EQ(fs::weakly_canonical(e.path()).string().rfind(base, 0), 0u) << e.path();
  }
};

}  // namespace

TEST_F(AkaiBulkRun, WholeDriveToWavMirrorsPartitionsAndVolumes) {
  const fs::path out = dir / "wav";
  const auto r = Probe({"akai-bulk", "{" + disk + "}", "--target", "198", "--dest", out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::vector<std::string> wavs = Files(out, ".wav");
  // One file per sample (the 8-character pair names are no 12-character stereo names). Dot names become
  // legal folder names inside the destination.
  EXPECT_EQ(wavs, (std::vector<std::string>{
                      "Partition A/DRUMS/DR KICK.wav", "Partition A/DRUMS/DR SNARE.wav", "Partition A/__/DT KICK.wav",
                      "Partition A/__/DT SNARE.wav", "Partition B/STRINGS/ST PAD-L.wav",
                      "Partition B/STRINGS/ST PAD-R.wav", "Partition B/_/DOT HIT.wav", "Partition C/___/TR KICK.wav",
                      "Partition C/___/TR SNARE.wav"}));
  ExpectAllInside(out);
  // soxi against the headers: 44100 Hz, but DOT HIT was made at 22050.
  for (const std::string& w : wavs) {
    const auto rate = testsupport::Run({"soxi", "-r", (out / w).string()});
    EXPECT_EQ(rate.out, w.find("DOT HIT") != std::string::npos ? "22050\n" : "44100\n") << w;
  }
}

TEST_F(AkaiBulkRun, ImageFilesPerVolumeOrPerProgramAndOnePartitionAlone) {
  const fs::path vols = dir / "vols", progs = dir / "progs", partB = dir / "partB";
  ASSERT_EQ(Probe({"akai-bulk", "{" + disk + "}", "--target", "208", "--dest", vols.string()}).exitCode, 0);
  EXPECT_EQ(Files(vols), (std::vector<std::string>{"Partition A/DRUMS/DRUMS.ak1", "Partition A/__/__.ak1",
                                                   "Partition B/STRINGS/STRINGS.ak3", "Partition B/_/_.ak1",
                                                   "Partition C/___/___.ak1"}));
  ExpectAllInside(vols);
  // The fixture's reader sees the program and both samples in an image file.
  const auto list = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--dump",
                                      (vols / "Partition A/DRUMS/DRUMS.ak1").string()});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (const char* name : {"DR KIT", "DR KICK", "DR SNARE"})
    EXPECT_NE(list.out.find(name), std::string::npos) << list.out;

  SaveOption("AkaiCombine", "1");
  ASSERT_EQ(Probe({"akai-bulk", "{" + disk + "}", "--target", "208", "--dest", progs.string()}).exitCode, 0);
  EXPECT_EQ(Files(progs), (std::vector<std::string>{"Partition A/DRUMS/DR KIT.ak1", "Partition A/__/DT KIT.ak1",
                                                    "Partition B/STRINGS/ST PADS.ak3", "Partition C/___/TR KIT.ak1"}));
  SaveOption("AkaiCombine", "0");

  const auto b = Probe({"akai-bulk", "{" + disk + "}\\Partition B", "--target", "198", "--dest", partB.string()});
  ASSERT_EQ(b.exitCode, 0) << b.out << b.err;
  EXPECT_EQ(Files(partB), (std::vector<std::string>{"STRINGS/ST PAD-L.wav", "STRINGS/ST PAD-R.wav", "_/DOT HIT.wav"}));
}

TEST_F(AkaiBulkRun, CancelAfterTheFirstVolumeKeepsWhatWasWritten) {
  ScriptedPrompter prompter;
  prompter.ExpectMessage("Bulk translation paused", kNo);
  std::vector<std::string> seen;
  AkaiBulkHooks routes;
  routes.translate = [&](Asker& asker, ByteBuffer& image, int32_t, const std::string& folder,
                         const std::string& name) {
    seen.push_back(name);
    EXPECT_TRUE(SaveFile(asker, std::string_view((fs::path(folder) / "volume.bin").string()), image, 0, true));
    SetCancelFlag(true);
    return 2;
  };
  std::string dest = (dir / "giga").string();
  PrompterAsker asker(prompter);
  EXPECT_EQ(BulkTranslateAkai(routes, asker, "{" + disk + "}", dest, "{" + disk + "}", 202), 1);
  SetCancelFlag(false);
  EXPECT_EQ(seen, std::vector<std::string>{"DRUMS"});
  EXPECT_EQ(Files(dir / "giga"), std::vector<std::string>{"Partition A/DRUMS/volume.bin"});
  EXPECT_GT(fs::file_size(dir / "giga/Partition A/DRUMS/volume.bin"), 8192u * 3);
}

TEST_F(AkaiBulkRun, TargetWithoutItsConverterIsRefusedBeforeAnyFolder) {
  BatchPrompter prompter;
  std::string dest = (dir / "never").string();
  PrompterAsker asker(prompter);
  EXPECT_EQ(BulkTranslateAkai(AkaiBulkHooks{}, asker, "{" + disk + "}", dest, "{" + disk + "}", 202), 1);
  EXPECT_FALSE(fs::exists(dir / "never"));
  ASSERT_EQ(prompter.asked().size(), 1u);
}

TEST_F(AkaiBulkRun, VolumeExportsToImageAndPulsarFiles) {
  const std::string volume = "{" + disk + "}\\Partition A\\DRUMS";
  const fs::path img = dir / "img", pulsar = dir / "pulsar";
  ASSERT_EQ(Probe({"akai-export", volume, "--target", "208", "--dest", img.string()}).exitCode, 0);
  EXPECT_EQ(Files(img), std::vector<std::string>{"DR KIT.ak1"});
  const auto p = Probe({"akai-export", volume, "--target", "201", "--dest", pulsar.string()});
  ASSERT_EQ(p.exitCode, 0) << p.out << p.err;
  EXPECT_EQ(Files(pulsar), (std::vector<std::string>{"DR KICK.s", "DR KIT.p", "DR SNARE.s"}));
  // The .p reads back as the program with its samples.
  const auto back = Probe({"akai-import", (pulsar / "DR KIT.p").string(), (dir / "back.ak1").string()});
  ASSERT_EQ(back.exitCode, 0) << back.out << back.err;
  for (const char* name : {"\"DR KIT\"", "\"DR KICK\"", "\"DR SNARE\""})
    EXPECT_NE(back.out.find(name), std::string::npos) << back.out;
}

// Names copied from a second drive: the volume's slot, the program's entry and its header take the second
// drive's names; nothing else on the first drive changes (akaiextract lists the new names).
TEST_F(AkaiBulkRun, NamesCopiedFromASecondDrive) {
  const std::string second = (dir / "second.img").string();
  fs::copy_file(disk, second);
  ByteBuffer b;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), second, b), 0);
  const int64_t dir0 = int64_t{GetWordLE(b, 202 + 14)} * 8192;  // partition A, slot 0
  const int64_t program = int64_t{GetWordLE(b, dir0 + 20)} * 8192;
  PutAkaiName(b, 202, "RENAMED");
  PutAkaiName(b, dir0, "NEW KIT");
  PutAkaiName(b, program + 3, "NEW KIT");
  BatchPrompter unattended;
  PrompterAsker batch(unattended);
  ASSERT_TRUE(SaveFile(batch, std::string_view(second), b, 0, true));
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  ASSERT_EQ(CopyAkaiNamesFromDrive(asker, "{" + disk + "}", "{" + second + "}"), 2);
  ByteBuffer after;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), disk, after), 0);
  EXPECT_EQ(after, b);
  const auto oracle = testsupport::Run({"akaiextract", disk, (dir / "never").string()}, "n\n");
  EXPECT_NE(oracle.out.find("'RENAMED'"), std::string::npos) << oracle.out;
  EXPECT_NE(oracle.out.find("Program 0 (0) 'NEW KIT'"), std::string::npos) << oracle.out;
}

// The program's start-up installs the E-mu and Ensoniq converters for the ESi (11) and Ensoniq (1) targets
// and the translation driver for the Giga target (202): one .gig per volume.
TEST_F(AkaiBulkRun, InstalledConvertersTakeTheEsiEnsoniqAndGigaTargets) {
  const fs::path esi = dir / "esi";
  const auto r = Probe({"akai-bulk", "{" + disk + "}", "--target", "11", "--dest", esi.string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_FALSE(Files(esi, ".esi").empty()) << r.out;
  ExpectAllInside(esi);
  const fs::path giga = dir / "giga";
  const auto g = Probe({"akai-bulk", "{" + disk + "}", "--target", "202", "--dest", giga.string()});
  ASSERT_EQ(g.exitCode, 0) << g.out << g.err;
  const std::vector<std::string> gigs = Files(giga, ".gig");
  ASSERT_FALSE(gigs.empty()) << g.out;
  EXPECT_EQ(Files(giga, ".wav"), std::vector<std::string>{});  // the pooled sample files are gone
  for (const auto& f : gigs) EXPECT_EQ(testsupport::RiffFaults(giga / f), "");
  ExpectAllInside(giga);
  if (testsupport::HaveTool("gigdump")) {
    for (const auto& f : gigs) EXPECT_EQ(testsupport::Run({"gigdump", "--verify", (giga / f).string()}).exitCode, 0) << f;
  }
}

// A copy that cannot read its drives tells the asker handed in and fails.
TEST(AkaiBulkAsker, ACopyOfNamesThatCannotReadTellsItsAsker) {
  testsupport::TempDir dir;
  ScriptedPrompter none;  // any question to the prompter fails the test
  rolandtest::RecordingAsker asker;
  const std::string missing = "{" + (dir.path() / "none.img").string() + "}";
  EXPECT_EQ(CopyAkaiNamesFromDrive(asker, missing, missing), 1);
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].text.rfind("Copying Akai names failed: ", 0), 0u) << asker.asked[0].text;
  EXPECT_EQ(asker.asked[0].flags, kOKOnly | kCritical);
}
