// EXS24 instruments and HALion programs read off HFS volumes made with hfsutils (make_mac_disk.py): the copy
// of the instrument and of its samples in a private folder, the sample chunks pointed at them (checked with
// the layout reader of make_exs.py), a skipped sample taking its zones with it, and damaged instruments.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "devices/hfs.h"
#include "converters/samplecell_exs.h"
#include "formats/samplecell/mac_index.h"
#include "foundation/folders.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// Builds HFS disk images holding an EXS24 instrument or a HALion program, has ReadEXS copy it out
// with its samples, and inspects the copies. MakeDisk writes the instrument and two tones on the
// host, packs them into an image and leaves its path in img. Source reads img to find the
// instrument's first block, so img must name the right image before Source is called. In these
// tests ReadEXS returns 2 for a good read and 1 for a damaged instrument.
std::string Fixture(const char* name) { return (testsupport::FixturesDir() / name).string(); }

// Keeps the state the helpers share: the current image in img, and the prompter through which both
// the catalogue reading and ReadEXS put their questions.
class MacExs : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  ScriptedPrompter prompter;
  std::string img;


  std::string File(const std::string& n) const { return (dir / n).string(); }
  // The assertion returns from this helper only, so a caller goes on after a failed command. argv
  // needs at least two entries, because the message prints the second.
  void Run(const std::vector<std::string>& argv) {
    const auto r = testsupport::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[1] << ": " << r.err;
  }
  std::string Layout(const std::string& exs) {
    const auto r = testsupport::Run({"python3", Fixture("make_exs.py"), "layout", exs});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  // A volume "Cells" with :Instruments:Kit.exs over the named samples (folder field "Cells:Samples") and the
  // samples Kick.aif and Snare.aif (two sox tones) in :Samples.
  void MakeDisk(const std::string& samples, bool big, std::vector<std::string> extra = {}) {
    std::vector<std::string> make{"python3", Fixture("make_exs.py"), "mac", File("Kit.exs"), samples, "--folder",
                                  "Cells:Samples"};
    if (big) make.push_back("--big");
    // The instrument must exist on the host before the disk script runs, since that script takes
    // it from there.
    Run(make);
    Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", File("kick.aiff"), "synth", "0.1", "sine", "440"});
    Run({"sox", "-n", "-r", "32000", "-c", "1", "-b", "16", File("snare.aiff"), "synth", "0.2", "square", "220"});
    img = File("mac.img");
    std::vector<std::string> argv{"python3", Fixture("make_mac_disk.py"), img, "Cells", "2048",
                                  ":Instruments:Kit.exs=" + File("Kit.exs") + ",.exs",
                                  ":Samples:Kick.aif=" + File("kick.aiff") + ",AIFF",
                                  ":Samples:Snare.aif=" + File("snare.aiff") + ",AIFF"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    Run(argv);
  }
  // Describes one file in :Instruments the way ReadEXS expects it, with the image's path in braces
  // at the head of the tree path.
  SampleCellSource Source(const std::string& name) {
    PrompterAsker asker(prompter);
    const HfsCatalogue cat = OpenHfsCatalogue(asker, img, FindHFSMasterDirectoryBlock(asker, img));
    SampleCellSource s;
    s.device = img;
    s.treePath = "{" + img + "}\\Instruments\\" + name;
    // Searches the catalogue's leaf records for a file record (kind 2) with this name. The folder
    // is not compared, so the name should occur once on the volume; a later match within a node
    // replaces an earlier one.
    ForEachHfsLeafNode(cat, [&](int64_t n) {
      for (const HfsRecord& r : HfsLeafRecords(cat.nodes, n))
        if (r.kind == 2 && r.name == name) s.startBlock = r.data.FirstBlock(cat.volume);
      return true;
    });
    return s;
  }
};

TEST_F(MacExs, CopiesTheInstrumentAndItsSamplesInEitherByteOrder) {
  for (const bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    // Each pass builds a new disk under the same path. An index kept from the pass before would
    // describe the old disk.
    DeleteSettingsSection(SettingsRoot(), kMacDiskIndexes);
    MakeDisk("Kick.aif,Snare.aif", big);
    ByteBuffer image;
    MacCopies copies;
    PrompterAsker asker(prompter);
    ASSERT_EQ(ReadEXS(asker, Source("Kit.exs"), "Kit.exs", 225, image, copies), 2)
        << testing::PrintToString(prompter.asked());
    ASSERT_EQ(copies.samples.size(), 2u);
    EXPECT_EQ(fs::path(copies.instrument).filename(), "Kit.exs");
    // rfind from position 0 gives 0 only if the folder's path begins with the temp folder.
    EXPECT_EQ(copies.folder.rfind(GetTempFolder(), 0), 0u) << copies.folder;
    // The chunks name the copies, which hold the disk's bytes.
    const std::string layout = Layout(copies.instrument);
    for (const char* name : {"Kick.aif", "Snare.aif"})
      EXPECT_NE(layout.find("[\"" + std::string(name) + "\", \"" + copies.folder + "\"]"), std::string::npos) << layout;
    EXPECT_NE(layout.find("\"temp\": \"TEMP\""), std::string::npos);
    EXPECT_EQ(testsupport::ReadBytes(copies.samples[0].file), testsupport::ReadBytes(File("kick.aiff")));
    EXPECT_EQ(testsupport::ReadBytes(copies.samples[1].file), testsupport::ReadBytes(File("snare.aiff")));
    // The list is taken before the removal, so that there are still paths to test afterwards.
    const std::vector<std::string> files = copies.Files();
    RemoveMacCopies(copies);
    for (const std::string& f : files) EXPECT_FALSE(fs::exists(f)) << f;
  }
}

// Two chunks naming one sample get two copies under names of their own.
TEST_F(MacExs, SameNamedSamplesGetCopiesOfTheirOwn) {
  // Both sample chunks say Kick.aif, so copies under the plain name would fall on the same file.
  MakeDisk("Kick.aif,Kick.aif", true);
  ByteBuffer image;
  MacCopies copies;
  PrompterAsker asker(prompter);
  ASSERT_EQ(ReadEXS(asker, Source("Kit.exs"), "Kit", 225, image, copies), 2);
  ASSERT_EQ(copies.samples.size(), 2u);
  EXPECT_NE(copies.samples[0].file, copies.samples[1].file);
  EXPECT_EQ(testsupport::ReadBytes(copies.samples[1].file), testsupport::ReadBytes(File("kick.aiff")));
  RemoveMacCopies(copies);
}

// A skipped sample takes its chunk and the zones that played it; the other zones point at the sample that
// moved down, in the file's byte order.
TEST_F(MacExs, ASkippedSampleLosesItsZonesAndTheRestAreRenumbered) {
  // Gone.aif is never put on the disk. With this option at 1 the run is expected to skip it and
  // still succeed, without a scripted answer.
  SaveOption("SampleCellMissingSamples", "1");
  for (const bool big : {true, false}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    DeleteSettingsSection(SettingsRoot(), kMacDiskIndexes);
    MakeDisk("Gone.aif,Snare.aif", big);  // zones play samples 0, 1, 0
    ByteBuffer image;
    MacCopies copies;
    PrompterAsker asker(prompter);
    ASSERT_EQ(ReadEXS(asker, Source("Kit.exs"), "Kit.exs", 225, image, copies), 2);
    const std::string layout = Layout(copies.instrument);
    // Two of the three zones played sample 0 and go with it. The one left played sample 1, which
    // is now sample 0, hence zones [0].
    EXPECT_NE(layout.find("\"counts\": [1, 2, 1], \"zones\": [0]"), std::string::npos) << layout;
    // The chunk list has to agree with the counts 1, 2, 1: one chunk of type 1, two of type 2 and
    // one of type 3.
    EXPECT_NE(layout.find("\"types\": [0, 1, 2, 2, 3, 4], \"rest\": 0"), std::string::npos) << layout;
    EXPECT_NE(layout.find("\"Snare.aif\""), std::string::npos) << layout;
    RemoveMacCopies(copies);
  }
}

TEST_F(MacExs, DamagedInstrumentsEndWithTheErrorBoxAndLeaveNothingBehind) {
  MakeDisk("Kick.aif,Snare.aif", true);
  // Every case damages a fresh copy of this buffer, so the damages do not add up.
  const ByteBuffer whole(testsupport::ReadBytes(File("Kit.exs")));
  struct Case {
    const char* what;
    std::function<void(ByteBuffer&)> damage;
  };
  // The byte positions rely on the big-endian file made above. Byte 99 is the low end of the
  // sample count, which becomes 9 with two chunks present; byte 88 is the high end of the zone
  // count, so 0xFF makes it negative; 0x7F in byte 4 makes the chunk size at least 0x7F000000.
  const Case cases[] = {
      {"cut inside the sample chunks", [](ByteBuffer& b) { b.resize(b.size() - 600); }},
      {"a sample count past its chunks", [](ByteBuffer& b) { b[99] = 9; }},
      {"a negative zone count", [](ByteBuffer& b) { b[88] = 0xFF; }},
      {"a chunk size past the end", [](ByteBuffer& b) { b[4] = 0x7F; }},
      {"no byte-order mark", [](ByteBuffer& b) { b[0] = 7; b[16] = 'x'; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteBuffer bad = whole;
    c.damage(bad);
    testsupport::WriteBytes(File("Bad.exs"), bad.vec());
    // bad.img is rewritten for each case, so an index of the previous one must not be used.
    DeleteSettingsSection(SettingsRoot(), kMacDiskIndexes);
    Run({"python3", Fixture("make_mac_disk.py"), File("bad.img"), "Cells", "1024",
         ":Instruments:Bad.exs=" + File("Bad.exs") + ",.exs"});
    img = File("bad.img");
    // The box has to be announced before ReadEXS runs. That none remain afterwards shows that it
    // really came up.
    prompter.ExpectMessage("There was an error reading Mac EXS-24 file", kOK);
    ByteBuffer image;
    MacCopies copies;
    PrompterAsker asker(prompter);
    EXPECT_EQ(ReadEXS(asker, Source("Bad.exs"), "Bad.exs", 225, image, copies), 1);
    EXPECT_EQ(prompter.remaining(), 0u);
    EXPECT_TRUE(copies.folder.empty());
  }
  // Counts regular files only, over all the cases together; empty folders do not matter.
  size_t left = 0;
  for (const auto& e : fs::recursive_directory_iterator(GetTempFolder()))
    if (e.is_regular_file()) ++left;
  EXPECT_EQ(left, 0u);
}

TEST_F(MacExs, AHalionProgramIsCopiedAsItIs) {
  MakeDisk("Kick.aif,Snare.aif", true);
  // A minimal stand-alone program: the VST preset mark at the front, one byte set further in and
  // zeros elsewhere.
  std::vector<uint8_t> fxp(300, 0);
  std::copy_n("CcnK", 4, fxp.begin());
  fxp[64] = 248;
  testsupport::WriteBytes(File("Pad.fxp"), fxp);
  Run({"python3", Fixture("make_mac_disk.py"), File("h.img"), "Cells", "1024",
       ":Instruments:Pad=" + File("Pad.fxp") + ",AFxP"});
  // Source looks in img, which still names the disk from MakeDisk until this line.
  img = File("h.img");
  ByteBuffer image;
  MacCopies copies;
  PrompterAsker asker(prompter);
  ASSERT_EQ(ReadEXS(asker, Source("Pad"), "Pad", 251, image, copies), 2);
  // The file is called just Pad on the volume; the copy gains the .fxp extension.
  EXPECT_EQ(fs::path(copies.instrument).filename(), "Pad.fxp");
  EXPECT_EQ(testsupport::ReadBytes(copies.instrument), fxp);
  EXPECT_TRUE(copies.samples.empty());
  // Kept apart because the removal is handed copies itself, and the path is needed after it.
  const std::string folder = copies.folder;
  RemoveMacCopies(copies);
  EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
