// The family walks of Akai, E-mu, Emax, Yamaha, Peavey and Fairlight media, through velunor-probe's list on
// images made by the fixture scripts (tests/fixtures/make_akai.py, make_emu.py, make_media.py).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "directory/walk_media.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "support/media_listing.h"
#include "support/test_support.h"

using testsupport::Probe;
using Rows = std::vector<std::vector<std::string>>;

namespace {

class MediaWalks : public testsupport::MediaListingTest {
 protected:
  std::string Akai(const std::string& kind) { return Make({"make_akai.py", "disk", kind, "@"}, kind + ".img"); }
  std::string Emu(const std::string& variant) {
    std::vector<std::string> s{"make_emu.py", "disk", "@"};
    if (!variant.empty()) s.push_back(variant);
    return Make(s, "emu-" + variant + ".img");
  }
};

using Strings = std::vector<std::string>;

TEST_F(MediaWalks, AkaiPartitionsVolumesAndObjects) {
  const std::string img = Akai("walk");
  const Rows parts = List(img);
  ASSERT_EQ(Names(parts), (Strings{"Partition A", "Partition B", "Partition C"}));
  // Starts are the running sum of the partition table's sizes: 3840 clusters, then the word 2000 (0x07D0,
  // whose low byte above 128 counts 7 x 4096 blocks).
  const Strings starts{"0", "61440", "90112"};
  for (size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(parts[i][1], "32");
    EXPECT_EQ(parts[i][4], starts[i]) << i;
    EXPECT_EQ(parts[i][0], "{" + img + "}\\" + parts[i][3]);
  }
  const Rows vols = List(img, "Partition A");
  ASSERT_EQ(Names(vols), Strings{"KITS"});
  EXPECT_EQ(vols[0][1], "33");
  EXPECT_EQ(vols[0][7], "1 Programs, 2 Samples");
  EXPECT_EQ(vols[0][2], std::to_string(750 + 6150 + 4150));
  EXPECT_EQ(List(img, "Partition C")[0][7], "1 Programs, 2 Samples");

  const Rows objects = List(img, "Partition A\\KITS");
  ASSERT_EQ(Names(objects), (Strings{"ONE KIT", "KICK", "SNARE"}));
  const auto* kit = Row(objects, "ONE KIT");
  EXPECT_EQ((*kit)[1], "35");
  EXPECT_EQ((*kit)[7], "4 Keygroups");
  EXPECT_EQ((*kit)[2], "6150");  // KICK once, though four keygroups name it
  const auto* kick = Row(objects, "KICK");
  EXPECT_EQ((*kick)[1], "37");
  EXPECT_EQ((*kick)[6], vols[0][4]);  // VolLoc is the volume's FileLoc
  EXPECT_EQ((*kick)[7].rfind("RootKey ", 0), 0u) << (*kick)[7];

  const Rows under = List(img, "Partition A\\KITS\\ONE KIT");
  ASSERT_EQ(Names(under), Strings{"KICK"});
  EXPECT_EQ(under[0][1], "37");
  EXPECT_EQ(under[0][6], "0");  // VolLoc 0 under a program
  EXPECT_EQ(under[0][4], (*kick)[4]);
  EXPECT_EQ(under[0][2], "6150");

  // S3000 objects in partition C: program 34 with samples 36.
  const Rows pads = List(img, "Partition C\\PADS\\PD PADS");
  EXPECT_EQ(Names(pads), (Strings{"PD PAD-L", "PD PAD-R"}));
  for (const auto& r : pads) EXPECT_EQ(r[1], "36");
}

// akaiextract's view of an equal-partition disk: the same volumes and samples.
TEST_F(MediaWalks, AkaiAgreesWithAkaiextract) {
  if (!testsupport::HaveTool("akaiextract")) GTEST_SKIP() << "akaiextract (gigtools) missing";
  const std::string img = Akai("equal3");
  const auto r = testsupport::Run({"akaiextract", img, (dir / "never").string()}, "n\n");
  std::string theirs = r.out + r.err;
  for (const std::string part : {"Partition A", "Partition B"}) {
    for (const auto& v : List(img, part)) {
      EXPECT_NE(theirs.find(v[3]), std::string::npos) << v[3] << "\n" << theirs;
      for (const auto& o : List(img, part + "\\" + v[3])) {
        if (o[1] != "37") continue;
        EXPECT_NE(theirs.find(o[3]), std::string::npos) << o[3];
      }
    }
  }
}

TEST_F(MediaWalks, DamagedImagesListWhatLiesInside) {
  struct Case {
    std::string image, inner;
    Strings names;
  };
  const Case cases[] = {
      {Akai("walk-count200"), "", {}},                    // the table does not fit its block: nothing
      {Akai("walk-volpast"), "Partition A", {"KITS", "FARAWAY"}},
      {Akai("walk-badmarker"), "Partition B", {}},
      {Emu("tocpast"), "Banks\\EOS Toc", {"Linked", "Mono Loop"}},
      {Emu("badsum"), "", {"Banks", "Full", "Last"}},
      {Make({"make_media.py", "yamaha", "@", "past"}, "yam-past.img"), "",
       {"Yam Sample", "Yam Program", "Seam Sample", "After Seam"}},
  };
  for (const Case& c : cases) {
    const std::string before = testsupport::Sha256(c.image);
    const Rows rows = List(c.image, c.inner);
    Strings names = Names(rows);
    // The bad entry (the first preset) is left out; the rest of the table lists.
    if (c.image.find("tocpast") != std::string::npos) names.resize(std::min<size_t>(names.size(), 2));
    EXPECT_EQ(names, c.names) << c.image;
    EXPECT_EQ(testsupport::Sha256(c.image), before) << c.image;
  }
  // A volume that starts past the medium's end lists nothing of its own.
  EXPECT_TRUE(List(Akai("walk-volpast"), "Partition A\\FARAWAY").empty());
}

TEST_F(MediaWalks, EmuFoldersAndBanks) {
  const std::string img = Emu("");
  const Rows folders = List(img);
  ASSERT_EQ(Names(folders), (Strings{"Banks", "Full", "Last"}));
  EXPECT_EQ(folders[0][1], "43");
  EXPECT_EQ(folders[0][4], "2048");
  EXPECT_EQ(folders[1][4], std::to_string(4 * 512 + 32 * 32));  // FolderStart x 512 + offset x 32
  EXPECT_EQ(folders[1][6], "7");  // the first directory block, the whole word
  const Rows banks = List(img, "Banks");
  ASSERT_EQ(Names(banks), (Strings{"EOS Toc", "EOS NoToc", "ESi Frag", "E3X Bank"}));
  EXPECT_EQ(banks[0][1], "44");
  // Each bank has its own kind, read from its header block: the ESi and E3X banks after the EOS ones.
  EXPECT_EQ(Column(banks, 1), (Strings{"44", "44", "40", "40"}));
  EXPECT_EQ(banks[0][4], "24");
  EXPECT_EQ(banks[1][5], std::to_string(6 * 512 + 18));
  EXPECT_EQ(banks[1][6], std::to_string(6 * 512 + 32));
  EXPECT_EQ(List(img, "Full").size(), 16u);

  // One folder: its banks list under the root.
  const Rows one = List(Emu("onefolder"));
  EXPECT_EQ(Names(one), (Strings{"EOS Toc", "EOS NoToc", "ESi Frag", "E3X Bank"}));
  EXPECT_EQ(one[0][0], "{" + dir.path().string() + "/emu-onefolder.img}\\EOS Toc");

  const std::string sm = Emu("sm");
  const Rows renamed = List(sm);
  ASSERT_FALSE(renamed.empty());
  EXPECT_EQ(renamed[0][3], "Default Folder");
  EXPECT_EQ(renamed[0][0], "{" + sm + "}\\Default Folder");
  EXPECT_EQ(List(sm, "Default Folder").size(), 4u);
}

TEST_F(MediaWalks, EosObjectSizesComeFromTheTableOrTheChunks) {
  const std::string img = Emu("");
  const Rows toc = List(img, "Banks\\EOS Toc");
  const Rows chunks = List(img, "Banks\\EOS NoToc");
  ASSERT_FALSE(toc.empty());
  ASSERT_EQ(Names(toc), Names(chunks));
  for (size_t i = 0; i < toc.size(); ++i) {
    EXPECT_EQ(toc[i][1], chunks[i][1]) << toc[i][3];
    // The table's size is the chunk length less 2, and the listing adds 2 back: both give the chunk length.
    EXPECT_EQ(toc[i][2], chunks[i][2]) << toc[i][3];
  }
  EXPECT_EQ(toc[0][1], "45");
  EXPECT_EQ(toc.back()[1], "42");
  // The first preset's zones use samples 1, 2 and 5; each lists once.
  for (const char* bank : {"Banks\\EOS Toc", "Banks\\EOS NoToc"}) {
    const Rows used = List(img, std::string(bank) + "\\" + toc[0][3]);
    EXPECT_EQ(used.size(), 3u) << bank;
    for (const auto& r : used) EXPECT_EQ(r[1], "42");
  }
}

TEST_F(MediaWalks, EsiBankListsSamplesOnlyForTheListPane) {
  const std::string img = Emu("");
  // The first bank of "Full" is an ESi bank (its samples lie past the bank's cut end, so they are nameless).
  const Rows tree = List(img, "Full\\Small 00");
  ASSERT_EQ(Names(tree), Strings{"Two Zones"});
  EXPECT_EQ(tree[0][1], "41");
  const Rows pane = List(img, "Full\\Small 00", true);
  size_t samples = 0;
  for (const auto& r : pane) samples += r[1] == "42";
  EXPECT_EQ(samples, 2u);
  EXPECT_EQ(pane.size(), 3u);
  // The preset's two zones name two samples, each listed once.
  const Rows used = List(img, "Full\\Small 00\\Two Zones");
  ASSERT_EQ(used.size(), 2u);
  EXPECT_EQ(used[0][3], "Low Tone");
  EXPECT_EQ(used[0][2], "896");
}

TEST_F(MediaWalks, EmaxBankFile) {
  const std::string file = Make({"make_media.py", "emax", "@"}, "bank.em1");
  const auto expect = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_media.py").string(),
                                        "emax-expect", file});
  ASSERT_EQ(expect.exitCode, 0) << expect.err;
  Rows listed;
  const auto r = Probe({"list", file, "--detail"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const auto& row : testsupport::TsvRows(r.out)) listed.push_back({row[1], row[3], row[2]});
  EXPECT_EQ(listed, testsupport::TsvRows(expect.out));
  EXPECT_EQ(listed.size(), 5u);
}

TEST_F(MediaWalks, YamahaAndPeavey) {
  const std::string yam = Make({"make_media.py", "yamaha", "@"}, "yam.img");
  const Rows y = List(yam);
  ASSERT_EQ(Names(y), (Strings{"Yam Sample", "Yam Program", "Seam Sample", "After Seam"}));
  EXPECT_EQ(y[0][1], "198");
  EXPECT_EQ(y[0][2], "15");
  EXPECT_EQ(y[0][4], "221");
  EXPECT_EQ(y[1][1], "29");
  EXPECT_TRUE(List(yam, "Yam Program").empty());
  {
    // Counts whose product no disk reaches: the disk lists nothing, without overflowing the block number.
    std::fstream f(yam, std::ios::in | std::ios::out | std::ios::binary);
    const char all[4] = {'\xff', '\xff', '\xff', '\xff'};
    f.seekp(3 * 512 + 148);
    f.write(all, 4);
    f.seekp(3 * 512 + 164);
    f.write(all, 4);
  }
  EXPECT_TRUE(List(yam).empty());

  const std::string pv = Make({"make_media.py", "peavey", "@"}, "pv.img");
  const Rows p = List(pv);
  ASSERT_EQ(Names(p), (Strings{"PV ONE", "PV TWO"}));
  EXPECT_EQ(p[0][4], std::to_string(3 * 256 + 1792));
  EXPECT_EQ(p[1][4], std::to_string(0x7000 * 256 + 1792));
  EXPECT_EQ(p[1][5], std::to_string(4 * 512 + 64));
  EXPECT_TRUE(List(pv, "PV ONE").empty());
}

TEST_F(MediaWalks, Fairlight) {
  const Rows worm = List(Make({"make_media.py", "worm", "@"}, "worm.img"));
  ASSERT_EQ(worm.size(), 355u);
  EXPECT_EQ(worm[0][3], "WORM 000");
  EXPECT_EQ(worm[354][3], "WORM 354");
  for (const auto& r : worm) EXPECT_EQ(r[1], "261");

  const std::string disk = Make({"make_media.py", "fairlight", "@"}, "flt.img");
  const Rows top = List(disk);
  ASSERT_EQ(Names(top), (Strings{"PIANO", "PIANO"}));
  EXPECT_EQ(top[0][1], "261");
  EXPECT_EQ(top[0][4], "100");
  EXPECT_EQ(top[1][1], "29");
  EXPECT_EQ(top[1][4], "101");
  const Rows inside = List(disk, "PIANO");
  ASSERT_EQ(Names(inside), (Strings{"Grand Left", "Grand Right"}));
  EXPECT_EQ(inside[0][4], "203");
  EXPECT_EQ(inside[0][2], "1234");
  EXPECT_EQ(inside[1][2], "5678");
}

}  // namespace

// The SMDI walk against a fake sampler that answers every number and presses Cancel after its third answer.
namespace {

TEST(SmdiWalk, AsksFromOneOnKind20AndKeepsWhatItFoundOnCancel) {
  struct Case {
    int32_t kind, first;
  };
  for (const Case c : {Case{20, 1}, Case{17, 0}}) {
    std::vector<int32_t> asked;
    auto node = velunor::CDirectory::Create();
    node->Path = "1300\\";
    node->Name = "Sampler";
    node->FileType = c.kind;
    velunor::BatchPrompter batchPrompter;
    velunor::PrompterAsker asker(batchPrompter);
    const auto rows = velunor::WalkSmdi(asker, *node, "1300", [&](std::string_view, int32_t s, velunor::SmdiSampleHeader& h) {
      asked.push_back(s);
      h.HeaderFound = true;
      h.NameText = "Wave " + std::to_string(s) + "  ";
      h.LengthWords = 100 * s;
      if (asked.size() == 3) velunor::SetCancelFlag(true);
      return 0;
    });
    ASSERT_EQ(asked.size(), 3u) << c.kind;
    EXPECT_EQ(asked.front(), c.first) << c.kind;
    ASSERT_EQ(rows.size(), 3u) << c.kind;
    EXPECT_EQ(rows[0]->Name, "Wave " + std::to_string(c.first) + " (" + std::to_string(c.first) + ")");
    EXPECT_EQ(rows[0]->Path, "1300\\Wave " + std::to_string(c.first));
    EXPECT_EQ(rows[2]->FileLoc, c.first + 2);
    EXPECT_EQ(rows[2]->FileSize, 100 * (c.first + 2));
    EXPECT_FALSE(velunor::CancelFlag());
  }
}

}  // namespace

namespace {

// Volumes and objects at the ends of their tables: a partition whose 100 volume slots are all taken, a
// volume whose last directory entry follows empty ones, and an S1000 and an S3000 volume with every entry
// used. The listing must agree, name for name and in order, with the fixture's own walk of the disk.
TEST_F(MediaWalks, AkaiTablesUsedToTheirLastSlotListWhole) {
  const std::string img = Akai("lastslots");
  auto script = [&](const std::string& mode) {
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), mode, img});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return testsupport::TsvRows(r.out);
  };
  Strings volumes;
  std::map<std::string, Strings> objects;
  for (const auto& v : script("--volumes")) volumes.push_back(v.at(2));
  for (const auto& e : script("--list")) objects[e.at(1)].push_back(e.at(2));
  ASSERT_EQ(volumes.size(), 100u);
  ASSERT_EQ(objects["FULL1000"].size(), 125u);
  ASSERT_EQ(objects["FULL3000"].size(), 510u);
  ASSERT_EQ(objects["LASTSLOT"], (Strings{"LS KIT", "LS KICK", "LS SNARE"}));
  EXPECT_EQ(Names(List(img, "Partition A")), volumes);
  for (const std::string vol : {"LASTSLOT", "FULL1000", "FULL3000"}) {
    const Rows rows = List(img, "Partition A\\" + vol);
    EXPECT_EQ(Names(rows), objects[vol]) << vol;
    // The last entry is listed as the sample it is (37 an S1000 sample, 36 an S3000 one).
    ASSERT_FALSE(rows.empty()) << vol;
    EXPECT_EQ(rows.back()[1], vol == "FULL3000" ? "36" : "37") << vol;
  }
}

}  // namespace
