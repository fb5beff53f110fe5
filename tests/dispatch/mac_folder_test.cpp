// Macintosh HFS volumes (made with hfsutils through make_mac_disk.py) translated through the probe's
// dispatch door: the volume and its folders into sample files and .gig files (read back by gigdump), an
// EXS24 file dropped on its own, a catalogue whose folder lies inside itself, and a host .exs that marks
// itself "TEMP" surviving its conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "devices/hfs.h"
#include "formats/akai/mesa.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Probe;
using testsupport::TempDir;

std::string Fixture(const char* name) { return (testsupport::FixturesDir() / name).string(); }

void Sh(const std::vector<std::string>& argv) {
  const auto r = testsupport::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << argv[1] << ": " << r.err;
}

// Every file and folder below root, relative to it.
std::set<std::string> Tree(const fs::path& root) {
  std::set<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
  return out;
}

class MacFolder : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  TempDir dir, out;
  std::string img;

  std::string File(const std::string& n) const { return (dir / n).string(); }
  // Volume "Cells": :Banks holds the SampleCell instrument Piano and its sample Tone, :Sets the bank Bank
  // of Piano; :Instruments the big-endian Kit.exs over :Samples:Kick.aif and :Samples:Snare.aif; :Empty
  // nothing; :Docs a text file.
  void SetUp() override {
    Sh({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", File("kick.aiff"), "synth", "0.1", "sine", "440"});
    Sh({"sox", "-n", "-r", "32000", "-c", "1", "-b", "16", File("snare.aiff"), "synth", "0.2", "square", "220"});
    Sh({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", File("tone.aiff"), "synth", "0.25", "sine", "330"});
    Sh({"python3", Fixture("make_samplecell.py"), "instrument", File("Piano"), "--samples", "Tone"});
    Sh({"python3", Fixture("make_samplecell.py"), "bank", File("Bank"), "--instruments", "Piano"});
    Sh({"python3", Fixture("make_exs.py"), "mac", File("Kit.exs"), "Kick.aif,Snare.aif", "--big", "--folder",
         "Cells:Samples"});
    testsupport::WriteText(File("readme"), "notes\n");
    img = File("mac.img");
    Sh({"python3", Fixture("make_mac_disk.py"), img, "Cells", "4096", ":Banks:Piano=" + File("Piano") + ",SCin",
         ":Banks:Tone=" + File("tone.aiff") + ",AIFF", ":Instruments:Kit.exs=" + File("Kit.exs") + ",.exs",
         ":Samples:Kick.aif=" + File("kick.aiff") + ",AIFF", ":Samples:Snare.aif=" + File("snare.aiff") + ",AIFF",
         ":Empty:", ":Docs:Readme=" + File("readme") + ",TEXT", ":Sets:Bank=" + File("Bank") + ",MixD"});
  }
  testsupport::RunResult Drop(const std::string& item, int kind, const std::string& target, const std::string& tag = "0") {
    return Probe({"dispatch", "{" + img + "}", out.path().string() + "/", item, "--kind", std::to_string(kind),
                  "--tag", tag, "--targets", target});
  }
  // The first block of the data fork of the file of that name, the tag the disk's listing gives it.
  int64_t FirstBlock(velunor::Prompter& prompter, const std::string& name) const {
    int64_t block = 0;
    velunor::PrompterAsker asker(prompter);
    const velunor::HfsCatalogue cat =
        velunor::OpenHfsCatalogue(asker, img, velunor::FindHFSMasterDirectoryBlock(asker, img));
    velunor::ForEachHfsLeafNode(cat, [&](int64_t n) {
      for (const velunor::HfsRecord& rec : velunor::HfsLeafRecords(cat.nodes, n))
        if (rec.name == name) block = rec.data.FirstBlock(cat.volume);
      return true;
    });
    return block;
  }
  std::string Gigdump(const fs::path& gig) {
    const auto r = testsupport::Run({"gigdump", gig.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
};

TEST_F(MacFolder, TheVolumeToWavMirrorsItsFoldersWithoutEmptyOnes) {
  const auto r = Drop("", 0, "198");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Samples and Docs hold nothing that is translated on its own, Empty nothing at all.
  EXPECT_EQ(Tree(out.path()), (std::set<std::string>{"Cells", "Cells/Banks", "Cells/Banks/Tone.wav", "Cells/Instruments",
                                                     "Cells/Instruments/Kick.wav", "Cells/Instruments/Snare.wav",
                                                     "Cells/Sets", "Cells/Sets/Tone.wav"}));
  const auto rate = testsupport::Run({"soxi", "-r", (out / "Cells/Instruments/Snare.wav").string()});
  EXPECT_EQ(rate.out, "32000\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-s", (out / "Cells/Banks/Tone.wav").string()}).out,
            testsupport::Run({"soxi", "-s", File("tone.aiff")}).out);

  // With SCInstBankOnly off the sample files go too, each beside the others of its folder.
  fs::remove_all(out / "Cells");
  velunor::SaveOption("SCInstBankOnly", "0");
  ASSERT_EQ(Drop("", 0, "198").exitCode, 0);
  const std::set<std::string> all = Tree(out.path());
  for (const char* f : {"Cells/Samples/Kick.wav", "Cells/Samples/Snare.wav", "Cells/Banks/Tone 1.wav"})
    EXPECT_TRUE(all.count(f)) << f;
  EXPECT_FALSE(all.count("Cells/Empty"));
}

TEST_F(MacFolder, TheVolumeToGigaGivesOneFilePerBankAndPerExs) {
  const auto r = Drop("", 0, "202");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Tree(out.path()), (std::set<std::string>{"Cells", "Cells/Banks", "Cells/Banks/Piano.gig",
                                                     "Cells/Instruments", "Cells/Instruments/Kit.gig", "Cells/Sets",
                                                     "Cells/Sets/Bank.gig"}));
  const std::string kit = Gigdump(out / "Cells/Instruments/Kit.gig");
  EXPECT_NE(kit.find("Total instruments: 1"), std::string::npos) << kit;
  EXPECT_NE(kit.find("\"Kick\", Group 1, 22050Hz"), std::string::npos) << kit;
  EXPECT_NE(kit.find("\"Snare\", Group 1, 32000Hz"), std::string::npos) << kit;
  const std::string piano = Gigdump(out / "Cells/Banks/Piano.gig");
  EXPECT_NE(piano.find("\"Tone\", Group 1, 22050Hz"), std::string::npos) << piano;
  const std::string bank = Gigdump(out / "Cells/Sets/Bank.gig");
  EXPECT_NE(bank.find("\"Tone\", Group 1, 22050Hz"), std::string::npos) << bank;
  // The copies the read made are gone.
  size_t left = 0;
  for (const auto& e : fs::recursive_directory_iterator(home.path()))
    if (e.path().extension() == ".aif" || e.path().extension() == ".exs") ++left;
  EXPECT_EQ(left, 0u);
}

// With "Ignore Missing Samples" a sample the disk lacks is left out with the zones that play it: the .gig
// pools the other sample (and no more than the writer's silent filler).
TEST_F(MacFolder, AMissingSampleIsLeftOutOfTheGigaFile) {
  img = File("missing.img");
  Sh({"python3", Fixture("make_mac_disk.py"), img, "Cells", "2048", ":Instruments:Kit.exs=" + File("Kit.exs") + ",.exs",
      ":Samples:Snare.aif=" + File("snare.aiff") + ",AIFF"});
  velunor::SaveOption("SampleCellMissingSamples", "1");
  const auto r = Drop("", 0, "202");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string kit = Gigdump(out / "Cells/Instruments/Kit.gig");
  EXPECT_EQ(kit.find("\"Kick\""), std::string::npos) << kit;
  EXPECT_NE(kit.find("Sample 1) \"Snare\", Group 1, 32000Hz"), std::string::npos) << kit;
}

TEST_F(MacFolder, AFolderAndASingleExsGoWhereTheyAreDropped) {
  velunor::BatchPrompter batch;
  // The folder by its catalogue id, as the disk's listing tags it.
  const auto ls = testsupport::Run({"env", "HOME=" + dir.path().string(), "sh", "-c",
                                    "hmount \"$0\" >/dev/null && hls -i : && humount", img});
  ASSERT_EQ(ls.exitCode, 0) << ls.err;
  const size_t at = ls.out.find("Instruments");
  ASSERT_NE(at, std::string::npos) << ls.out;
  const size_t line = ls.out.rfind('\n', at);
  const std::string id = ls.out.substr(line == std::string::npos ? 0 : line + 1);
  const auto r = Drop("Instruments", 29, "198", std::to_string(std::stoi(id)));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Tree(out.path()), (std::set<std::string>{"Instruments", "Instruments/Kick.wav", "Instruments/Snare.wav"}));
  // The instrument alone by the first block of its data fork, into Giga and then into WAV files beside it.
  const int64_t block = FirstBlock(batch, "Kit.exs");
  ASSERT_GT(block, 0);
  fs::remove_all(out / "Instruments");
  const auto one = Probe({"dispatch", "{" + img + "}\\Instruments", out.path().string() + "/", "Kit.exs", "--kind",
                          "225", "--tag", std::to_string(block), "--targets", "198,202"});
  ASSERT_EQ(one.exitCode, 0) << one.err;
  EXPECT_EQ(Tree(out.path()), (std::set<std::string>{"Kick.wav", "Snare.wav", "Kit.gig"}));
}

// A MESA program takes the sample files of its folder along, so that the Akai driver finds them (into the
// Fantom target here).
TEST_F(MacFolder, AMesaProgramComesWithTheSamplesBesideIt) {
  velunor::ScriptedPrompter prompter;
  velunor::SaveOption("AkaiPreference", "34");
  Sh({"python3", Fixture("make_akai.py"), "image", "piano-s3000", File("piano.ak1")});
  velunor::ByteBuffer volume;
  velunor::LoadFile(testsupport::FixtureAsker(), File("piano.ak1"), volume);
  const fs::path mesa = dir / "mesa";
  fs::create_directories(mesa);
  velunor::PrompterAsker asker(prompter);
  ASSERT_EQ(velunor::akai::WriteMESAFiles(asker, volume, mesa.string()), velunor::Outcome::Done);
  std::vector<std::string> make{"python3", Fixture("make_mac_disk.py"), File("mesa.img"), "Cells", "4096"};
  std::set<std::string> wavs;
  for (const auto& e : fs::directory_iterator(mesa)) {
    const std::string name = e.path().filename().string();
    make.push_back(":Programs:" + name + "=" + e.path().string() + (name.ends_with(".wav") ? ",WAVE" : ",MESA"));
    if (name.ends_with(".wav")) wavs.insert(name);
  }
  ASSERT_EQ(wavs.size(), 3u);
  Sh(make);
  img = File("mesa.img");
  const int64_t block = FirstBlock(prompter, "PIANO.s3p");
  ASSERT_GT(block, 0);
  const auto r = Probe({"dispatch", "{" + img + "}\\Programs", out.path().string() + "/", "PIANO.s3p", "--kind",
                        "274", "--tag", std::to_string(block), "--targets", "305"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The Fantom object plays the three samples; they hold the frames of the files beside the program.
  std::multiset<std::string> want, got;
  for (const std::string& w : wavs) want.insert(testsupport::Run({"soxi", "-s", (mesa / w).string()}).out);
  for (const auto& e : fs::recursive_directory_iterator(out.path()))
    if (e.path().extension() == ".wav") got.insert(testsupport::Run({"soxi", "-s", e.path().string()}).out);
  EXPECT_EQ(got, want);
  EXPECT_TRUE(fs::exists(out / "Snd/fans0001.svd"));
}

// Volume and folder names that would climb out of the destination stay below it.
TEST_F(MacFolder, NamesFromTheDiskStayInsideTheDestination) {
  img = File("up.img");
  Sh({"python3", Fixture("make_mac_disk.py"), img, "../Up", "2048", ":..:Piano=" + File("Piano") + ",SCin",
      ":..:Tone=" + File("tone.aiff") + ",AIFF", ":a/b:Kit.exs=" + File("Kit.exs") + ",.exs",
      ":Samples:Kick.aif=" + File("kick.aiff") + ",AIFF", ":Samples:Snare.aif=" + File("snare.aiff") + ",AIFF"});
  const auto r = Drop("", 0, "198");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::set<std::string> tree = Tree(out.path());
  EXPECT_EQ(tree.size(), 6u);  // .._Up, its folders __ and a_b, and the three samples
  for (const std::string& f : tree) EXPECT_EQ(f.find(".."), f.find(".._Up")) << f;
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_NE(e.path().extension(), ".wav") << e.path();
}

TEST_F(MacFolder, AFolderInsideItselfEndsWithAnError) {
  const auto loop = testsupport::Run({"python3", Fixture("make_mac_disk.py"), "loop", img, "Empty"});
  ASSERT_EQ(loop.exitCode, 0) << loop.err;
  const auto r = Probe({"dispatch", "{" + img + "}", out.path().string() + "/", "Empty", "--kind", "29", "--tag",
                        loop.out.substr(0, loop.out.find('\n')), "--targets", "198"});
  EXPECT_NE(r.out.find("There was an error converting SampleCell files."), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("holds a folder inside itself"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(Tree(out.path()).empty());
}

// A file of this machine whose header says "TEMP" is the user's: neither it nor its samples go.
TEST_F(MacFolder, AHostExsMarkedTempSurvivesItsConversion) {
  TempDir kit;
  Sh({"python3", Fixture("make_exs.py"), "kit", (kit / "Kit.exs").string(), kit.path().string(), "--big", "--temp"});
  const std::set<std::string> before = Tree(kit.path());
  velunor::SaveOption("GigaAdvancedConversion", "0");
  const auto r = Probe({"dispatch", kit.path().string(), out.path().string() + "/", "Kit.exs", "--targets", "202"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(out / "Kit.gig"));
  EXPECT_EQ(Tree(kit.path()), before);
}

}  // namespace
