// Renames and deletes inside sampler media through velunor-probe's rename, delete and list, on images made
// by the fixture scripts; the bytes are checked at their places in the layouts, and every refusal leaves
// the image's sha256 as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "directory/cdirectory.h"
#include "directory/media_walks.h"
#include "dispatch/media_edits.h"
#include "foundation/filetype_codes.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "roland/s700_fixture.h"
#include "support/media_listing.h"
#include "support/test_support.h"
#include "foundation/question.h"

using testsupport::Probe;
using Rows = std::vector<std::vector<std::string>>;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

// Most tests make an image with a fixture script, change it through the probe and then check both
// the listing and the raw bytes. In a listed row, column 0 is the path that rename and delete
// accept, column 4 the item's location and column 5 its parent's.
class MediaEdits : public testsupport::MediaListingTest {
 protected:
  testsupport::ScopedHome home;
  static testsupport::RunResult Rename(const std::string& img, const std::string& path, const std::string& name) {
    return Probe({"rename", img, path, name});
  }
};

// ---- Akai ---------------------------------------------------------------------------------------------

const char* const kAkaiChars = "0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ#+-.";

// Akai names are stored as codes, not ASCII: 0 to 9 are the digits, 10 is the blank, 11 to 36 are
// A to Z and 37 to 40 the four signs. The codes 21, 19, 13, 21 read "KICK". A code above 40 shows
// as '?', and the padding blanks are cut off.
std::string AkaiText(const std::vector<uint8_t>& img, size_t at) {
  std::string s;
  for (size_t i = 0; i < 12; ++i) s += img[at + i] < 41 ? kAkaiChars[img[at + i]] : '?';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// Reads a little-endian word as unsigned, so a stored -1 comes back as 0xFFFF.
int Word(const std::vector<uint8_t>& img, size_t at) { return img[at] | img[at + 1] << 8; }

TEST_F(MediaEdits, AkaiSampleRenameReachesItsEntryHeaderAndEveryKeygroup) {
  const std::string img = Make({"make_akai.py", "disk", "walk", "@"}, "walk.img");
  const Rows objects = List(img, "Partition A\\KITS");
  const auto* kick = Row(objects, "KICK");
  ASSERT_NE(kick, nullptr);
  // Akai locations count blocks from the start of the partition. Partition A starts at block 0, so
  // here the number can be used on the whole image directly; Partition C below needs its start
  // added.
  const size_t kickAt = size_t(std::stoll((*kick)[4])) * 512;
  const size_t programAt = size_t(std::stoll((*Row(objects, "ONE KIT"))[4])) * 512;

  const auto r = Rename(img, (*kick)[0], "kick 1");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "KICK 1\n");
  const auto bytes = testsupport::ReadBytes(img);
  // The sample's header repeats the name from its fourth byte on, apart from the directory entry
  // that the listing shows.
  EXPECT_EQ(AkaiText(bytes, kickAt + 3), "KICK 1");
  // Four keygroups of 150 bytes from 150, each naming the sample in its first zone.
  for (size_t k = 1; k <= 4; ++k) EXPECT_EQ(AkaiText(bytes, programAt + 150 * k + 34), "KICK 1") << k;
  // The program finds its samples by name, so this listing would lose the sample if a keygroup
  // still held "KICK".
  EXPECT_EQ(Names(List(img, "Partition A\\KITS\\ONE KIT")), Strings{"KICK 1"});
  const Rows after = List(img, "Partition A\\KITS");
  ASSERT_NE(Row(after, "KICK 1"), nullptr);

  // Another sample's name is refused, and nothing changes.
  const std::string before = testsupport::Sha256(img);
  // "snare" collides only after conversion to upper case, and the error names the sample in that
  // form.
  const auto clash = Rename(img, (*Row(after, "KICK 1"))[0], "snare");
  EXPECT_NE(clash.exitCode, 0);
  EXPECT_NE(clash.err.find("SNARE"), std::string::npos) << clash.err;
  EXPECT_EQ(testsupport::Sha256(img), before);
}

TEST_F(MediaEdits, AkaiVolumeRenameAndProgramRenameFollowTheirPlaces) {
  const std::string img = Make({"make_akai.py", "disk", "walk", "@"}, "walk.img");
  const auto v = Rename(img, "Partition C\\PADS", "strings");
  ASSERT_EQ(v.exitCode, 0) << v.err;
  EXPECT_EQ(Names(List(img, "Partition C")), Strings{"STRINGS"});
  // The path goes through the volume's new name, so the second rename also shows that the first
  // one reached the disk.
  const auto p = Rename(img, "Partition C\\STRINGS\\PD PADS", "warm pad");
  ASSERT_EQ(p.exitCode, 0) << p.err;
  const Rows objects = List(img, "Partition C\\STRINGS");
  ASSERT_NE(Row(objects, "WARM PAD"), nullptr);
  // The program's samples keep their names: its own name changes, its keygroups do not.
  EXPECT_EQ(Names(List(img, "Partition C\\STRINGS\\WARM PAD")), (Strings{"PD PAD-L", "PD PAD-R"}));
}

TEST_F(MediaEdits, AkaiProgramDeleteFreesItsClustersAndPutsProgramsFirst) {
  const std::string img = Make({"make_akai.py", "disk", "walk", "@"}, "walk.img");
  const Rows parts = List(img);
  const size_t partC = size_t(std::stoll((*Row(parts, "Partition C"))[4])) * 512;
  const Rows objects = List(img, "Partition C\\PADS");
  const auto* prog = Row(objects, "PD PADS");
  ASSERT_NE(prog, nullptr);
  // A cluster is 16 blocks, and the location counts from the partition's start, so the division
  // gives the index into the partition's allocation table at byte 1802.
  const int cluster = std::stoi((*prog)[4]) / 16;
  const size_t dirAt = partC + size_t(std::stoll((*prog)[6])) * 512;

  // Without --yes the question is answered with no. That counts as a normal end, with exit code 0
  // and "declined", and the image must not have been touched.
  const std::string sum = testsupport::Sha256(img);
  const auto no = Probe({"delete", img, (*prog)[0]});
  ASSERT_EQ(no.exitCode, 0) << no.err;
  EXPECT_EQ(no.out, "declined\n");
  EXPECT_EQ(testsupport::Sha256(img), sum);

  const auto yes = Probe({"delete", img, (*prog)[0], "--yes"});
  ASSERT_EQ(yes.exitCode, 0) << yes.err;
  const auto bytes = testsupport::ReadBytes(img);
  // The table entry of the program's first cluster is back to 0, which marks it as free.
  EXPECT_EQ(Word(bytes, partC + 1802 + 2 * size_t(cluster)), 0);
  EXPECT_EQ(Names(List(img, "Partition C\\PADS")), (Strings{"PD PAD-L", "PD PAD-R"}));
  // The 24-block directory lost its first entry: the samples moved up, the rest is empty.
  EXPECT_EQ(AkaiText(bytes, dirAt), "PD PAD-L");
  // Directory entries are 24 bytes long. With two left, the third begins at 48, and its zero at
  // byte 16 marks it as unused.
  EXPECT_EQ(AkaiText(bytes, dirAt + 24), "PD PAD-R");
  EXPECT_EQ(bytes[dirAt + 48 + 16], 0);
  // A sample goes the same way.
  const auto sample = Probe({"delete", img, "Partition C\\PADS\\PD PAD-L", "--yes"});
  ASSERT_EQ(sample.exitCode, 0) << sample.err;
  EXPECT_EQ(Names(List(img, "Partition C\\PADS")), Strings{"PD PAD-R"});
}

TEST_F(MediaEdits, AkaiVolumeDeleteAsksWithItsName) {
  const std::string img = Make({"make_akai.py", "disk", "walk", "@"}, "walk.img");
  const auto yes = Probe({"delete", img, "Partition A\\KITS", "--yes"});
  ASSERT_EQ(yes.exitCode, 0) << yes.err;
  // The only volume of Partition A is gone, while the volume in Partition C must still be listed.
  EXPECT_TRUE(List(img, "Partition A").empty());
  EXPECT_EQ(Names(List(img, "Partition C")), Strings{"PADS"});
}

// A user who may not write the image gets a refusal, and the image stays as it was.
TEST_F(MediaEdits, ReadOnlyImagesAreNeverChanged) {
  const std::string img = Make({"make_akai.py", "disk", "walk", "@"}, "walk.img");
  const Rows volumes = List(img, "Partition A");
  const auto* kits = Row(volumes, "KITS");
  ASSERT_NE(kits, nullptr);
  ::chmod(dir.path().c_str(), 0777);
  ::chmod(img.c_str(), 0444);
  // Taken after the permissions are set and before the attempt, so it describes the image the
  // unprivileged user finds.
  const std::string sum = testsupport::Sha256(img);
  // The nodes are filled by hand from the listed row, because the functions are called directly
  // here and not through the probe.
  velunor::CDirectory partition, volume;
  partition.Path = "{" + img + "}\\Partition A";
  partition.FileType = velunor::ft::kAkaiPartition;
  volume.Path = (*kits)[0];
  volume.FileType = velunor::ft::kAkaiVolume;
  volume.FileLoc = std::stoi((*kits)[4]);
  volume.ParentLoc = std::stoi((*kits)[5]);
  // The calls run without privileges because root may write a file whatever its mode says, and the
  // refusal would then not happen.
  EXPECT_TRUE(testsupport::RunUnprivileged([&] {
    velunor::BatchPrompter batch;
    velunor::PrompterAsker asker(batch);
    EXPECT_THROW(velunor::RenameMediaItem(asker, partition, volume, "OTHER"), velunor::Error);
    // The two functions refuse differently: the rename throws, while the delete returns a result.
    // No question may be asked before the refusal, as there is nothing to confirm.
    EXPECT_EQ(velunor::DeleteMediaNode(asker, volume), velunor::MediaDelete::kNotDeletable);
    EXPECT_TRUE(batch.asked().empty());
  }));
  EXPECT_EQ(testsupport::Sha256(img), sum);
}

// ---- E-mu ---------------------------------------------------------------------------------------------

TEST_F(MediaEdits, EmuFolderDeleteRenumbersTheFoldersAfterIt) {
  const std::string img = Make({"make_emu.py", "disk", "@", "folders3"}, "emu.img");
  EXPECT_EQ(Names(List(img)), (Strings{"Banks", "Full", "Last"}));
  const Strings banks = Names(List(img, "Banks"));
  const Strings last = Names(List(img, "Last"));
  ASSERT_EQ(last, Strings{"Only"});
  ASSERT_EQ(Names(List(img, "Full")).size(), 16u);

  const auto r = Probe({"delete", img, "Full", "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto b = testsupport::ReadBytes(img);
  // "Full" takes two directory blocks with it, so what lies behind them moves down by two: this
  // pointer goes from 10 to 8, and the block that "Last" names goes from 9 to 7.
  EXPECT_EQ(Word(b, 512), 10 - 2);                      // block 1's pointer
  EXPECT_EQ(Word(b, 4 * 512 + 32 + 18), 9 - 2);         // "Last" moved up one entry and names block 7
  // The word after the first block number is the entry's next block; 0xFFFF says there is none.
  EXPECT_EQ(Word(b, 4 * 512 + 32 + 20), 0xFFFF);
  EXPECT_EQ(b[4 * 512 + 32 + 17], 64);
  // The slot that "Last" left is cleared. Were its mark still 64, the folder could be found twice.
  EXPECT_EQ(b[4 * 512 + 64 + 17], 0);
  // Clusters 9 to 24 belonged to the 16 banks in "Full", one each. Their words in the table at
  // block 2 must be 0 again.
  for (int c = 9; c <= 24; ++c) EXPECT_EQ(Word(b, 2 * 512 + 2 * size_t(c)), 0) << c;
  EXPECT_NE(Word(b, 2 * 512 + 2 * 25), 0);  // "Only" keeps its cluster
  EXPECT_EQ(Names(List(img)), (Strings{"Banks", "Last"}));
  EXPECT_EQ(Names(List(img, "Banks")), banks);
  EXPECT_EQ(Names(List(img, "Last")), last);
}

TEST_F(MediaEdits, EmuDeletingTheLastFolderMarksTheOneBefore) {
  const std::string img = Make({"make_emu.py", "disk", "@"}, "emu.img");
  ASSERT_EQ(Probe({"delete", img, "Last", "--yes"}).exitCode, 0);
  const auto b = testsupport::ReadBytes(img);
  // "Full" is now the last entry and must carry the end mark 64, which "Last" had before.
  EXPECT_EQ(b[4 * 512 + 32 + 17], 64);
  EXPECT_EQ(Word(b, 512), 8);
  EXPECT_EQ(Names(List(img)), (Strings{"Banks", "Full"}));
}

TEST_F(MediaEdits, EmuBankRenameDeleteAndFolderRename) {
  const std::string img = Make({"make_emu.py", "disk", "@"}, "emu.img");
  const auto bank = Rename(img, "Full\\Small 03", "Strings");
  ASSERT_EQ(bank.exitCode, 0) << bank.err;
  // The answer is the name as stored, padded with blanks to 16 characters, whereas the listing
  // shows it trimmed.
  EXPECT_EQ(bank.out, "Strings         \n");
  // An E3/ESi bank carries its name in its first block as well.
  const Rows full = List(img, "Full");
  const auto* row = Row(full, "Strings");
  ASSERT_NE(row, nullptr);
  const auto b = testsupport::ReadBytes(img);
  const size_t first = size_t(std::stoll((*row)[4])) * 512;
  // The bank's first block holds the name twice, at 16 and at 92, and both copies have to follow
  // the rename.
  EXPECT_EQ(std::string(b.begin() + long(first) + 16, b.begin() + long(first) + 32), "Strings         ");
  EXPECT_EQ(std::string(b.begin() + long(first) + 92, b.begin() + long(first) + 108), "Strings         ");

  const auto folder = Rename(img, "Last", "Final");
  ASSERT_EQ(folder.exitCode, 0) << folder.err;
  EXPECT_EQ(Names(List(img)), (Strings{"Banks", "Full", "Final"}));

  ASSERT_EQ(Probe({"delete", img, (*row)[0], "--yes"}).exitCode, 0);
  const Strings after = Names(List(img, "Full"));
  EXPECT_EQ(after.size(), 15u);
  // Turns the bank's start block into its cluster number: cluster 1 begins at block 24 and a
  // cluster has 64 blocks, so block 88 is (88 - 24) / 64 + 1 = 2.
  const int cluster = (std::stoi((*row)[4]) - 24) / 64 + 1;
  EXPECT_EQ(Word(testsupport::ReadBytes(img), 2 * 512 + 2 * size_t(cluster)), 0);
}

// On a disk with one folder the banks are listed directly under the device. The rename must change
// the bank and not the folder above it, whose name "Banks" at the start of block 4 is checked at
// the end.
TEST_F(MediaEdits, OneFolderDiskRenamesTheBankUnderTheDevice) {
  const std::string img = Make({"make_emu.py", "disk", "@", "onefolder"}, "emu1.img");
  const Rows top = List(img);
  ASSERT_NE(Row(top, "E3X Bank"), nullptr);
  ASSERT_EQ(Rename(img, "E3X Bank", "Renamed").exitCode, 0);
  const Rows after = List(img);
  EXPECT_NE(Row(after, "Renamed"), nullptr);
  EXPECT_EQ(Row(after, "E3X Bank"), nullptr);
  const auto b = testsupport::ReadBytes(img);
  EXPECT_EQ(std::string(b.begin() + 4 * 512, b.begin() + 4 * 512 + 5), "Banks");
}

TEST_F(MediaEdits, DamagedEmuChainRefusesTheDeleteAndWritesNothing) {
  const std::string img = Make({"make_emu.py", "disk", "@", "loop"}, "loop.img");
  const std::string sum = testsupport::Sha256(img);
  // --yes removes the question as a reason for stopping, so the failure comes from the chain
  // itself.
  const auto r = Probe({"delete", img, "Banks", "--yes"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(testsupport::Sha256(img), sum);
}

// ---- Ensoniq ------------------------------------------------------------------------------------------

TEST_F(MediaEdits, EnsoniqWavesampleAndFileRenamesAndInstrumentDelete) {
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  const fs::path out = dir / "ens";
  const auto made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "readset",
                                      out.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string img = (out / "rs.img").string();
  // The wavesamples of MULTI, as the tree lists them under the instrument.
  const auto waves = [&] {
    // Walks the disk's top level, then the instrument itself, and gives an empty list when MULTI
    // is missing. It runs anew on each call, so it shows the image as it is after a rename.
    velunor::CDirectory root;
    root.Path = "{" + img + "}";
    for (const auto& d : velunor::WalkEnsoniqDisk(asker, root, img))
      if (d->Name == "MULTI") return velunor::WalkEnsoniqDisk(asker, *d, img);
    return velunor::DirectoryList{};
  };
  const velunor::DirectoryList listed = waves();
  ASSERT_FALSE(listed.empty());
  const std::string label = listed[0]->Name;
  ASSERT_NE(label.rfind('('), std::string::npos) << label;
  // The label in the tree is the name followed by a part in parentheses. Only the name is stored
  // anew, so that part must come back unchanged, behind the trimmed name and not behind the 12
  // stored characters.
  const std::string suffix = label.substr(label.rfind('('));
  const auto r = Rename(img, listed[0]->Path, "piano");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "PIANO       \n");
  EXPECT_EQ(waves()[0]->Name, "PIANO " + suffix);

  ASSERT_EQ(Rename(img, "BIG", "grand").exitCode, 0);
  EXPECT_NE(Row(List(img), "GRAND"), nullptr);
  const std::string sum = testsupport::Sha256(img);
  // "multi" is the same name as MULTI once in upper case, so the file rename is refused.
  EXPECT_NE(Rename(img, "GRAND", "multi").exitCode, 0);
  EXPECT_EQ(testsupport::Sha256(img), sum);

  // The volume as a reader written apart sees it: free count, free FAT entries, the root's used slots.
  const auto check = [&] {
    // Collects the script's "key=value" lines into a map; lines without '=' are left out. The
    // comparisons below use at(), which throws if a key is missing.
    std::map<std::string, std::string> v;
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "checkflat", img});
    for (const auto& row : testsupport::TsvRows(r.out)) {
      const size_t eq = row[0].find('=');
      if (eq != std::string::npos) v[row[0].substr(0, eq)] = row[0].substr(eq + 1);
    }
    return v;
  };
  const auto before = check();
  ASSERT_EQ(Probe({"delete", img, "GRAND", "--yes"}).exitCode, 0);
  EXPECT_EQ(Row(List(img), "GRAND"), nullptr);
  const auto after = check();
  EXPECT_EQ(std::stoi(after.at("free")), std::stoi(before.at("free")) + 20);  // the instrument's 20 blocks
  // The disk keeps a free count beside its table, so a delete has to correct both; freeing the
  // blocks alone would let the two drift apart.
  EXPECT_EQ(after.at("free"), after.at("free_fat"));
  EXPECT_EQ(std::stoi(after.at("dir::slots")), std::stoi(before.at("dir::slots")) - 1);

  // Wrapped images are never changed.
  const std::string gkh = (out / "rs.gkh").string();
  const std::string gsum = testsupport::Sha256(gkh);
  EXPECT_NE(Rename(gkh, "BIG", "grand").exitCode, 0);
  // The same instrument could be renamed and deleted in the plain image, so the refusal is due to
  // the wrapping.
  EXPECT_NE(Probe({"delete", gkh, "BIG", "--yes"}).exitCode, 0);
  EXPECT_EQ(testsupport::Sha256(gkh), gsum);
}

// ---- S-700 --------------------------------------------------------------------------------------------

TEST_F(MediaEdits, S700NamesKeepTheirCategoryPrefix) {
  const fs::path img = dir / "s700.img";
  velunor::BatchPrompter diskPrompter;
  s700test::SaveOnePatchDisk(diskPrompter, img);
  const Rows patches = List(img.string(), "Patches");
  const auto* p = Row(patches, "ID0:PATCH ONE");
  ASSERT_NE(p, nullptr);
  // For this family the listed location is a byte offset, so it is not multiplied by 512 as the
  // Akai and E-mu locations are.
  const size_t record = size_t(std::stoll((*p)[4]));
  const size_t entry = size_t(s700test::kPatDir);  // the first patch's directory entry

  // The cases build on each other. A name typed without a category keeps the present one, and a
  // typed category replaces it, so "AB" becomes "PNO:AB" only because the case before it had
  // changed ID0 to PNO. Stored names are padded to 16 characters.
  struct Case {
    std::string typed, stored;
  } cases[] = {{"Soft", "ID0:Soft        "}, {"PNO:Soft", "PNO:Soft        "}, {"AB", "PNO:AB          "}};
  std::string current = "ID0:PATCH ONE";
  for (const Case& c : cases) {
    const auto r = Rename(img.string(), "Patches\\" + current, c.typed);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.stored + "\n");
    const auto b = testsupport::ReadBytes(img);
    // The name stands in the directory entry and again in the patch's record; a rename has to
    // write both.
    EXPECT_EQ(std::string(b.begin() + long(entry), b.begin() + long(entry) + 16), c.stored);
    EXPECT_EQ(std::string(b.begin() + long(record), b.begin() + long(record) + 16), c.stored);
    // The path of the next round uses the listed name, which has no trailing blanks.
    current = c.stored.substr(0, c.stored.find_last_not_of(' ') + 1);
    EXPECT_NE(Row(List(img.string(), "Patches"), current), nullptr);
  }
}

TEST_F(MediaEdits, S700PatchDeleteTakesOutItsEntryAndThePerformancesReferences) {
  const fs::path img = dir / "s700.img";
  velunor::BatchPrompter diskPrompter;
  s700test::Disk d = s700test::BlankDisk(diskPrompter, img);
  s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
  d.AddPerformance(0, "ID0:PERF", {0});
  d.Save(img);
  const auto before = testsupport::ReadBytes(img);
  // The disk's header keeps a count per kind of object; the word at byte 280 counts the patches.
  const int patches = Word(before, 280);
  ASSERT_GE(patches, 1);
  const auto no = Probe({"delete", img.string(), "Patches\\ID0:PATCH ONE"});
  ASSERT_EQ(no.exitCode, 0) << no.err;
  EXPECT_EQ(no.out, "declined\n");
  EXPECT_EQ(testsupport::ReadBytes(img), before);

  const auto yes = Probe({"delete", img.string(), "Patches\\ID0:PATCH ONE", "--yes"});
  ASSERT_EQ(yes.exitCode, 0) << yes.err;
  EXPECT_EQ(Row(List(img.string(), "Patches"), "ID0:PATCH ONE"), nullptr);
  const auto after = testsupport::ReadBytes(img);
  // The directory entry is free, the disk counts one patch less, and the performance's first part names no
  // patch (-1); the performance itself stays.
  EXPECT_NE(after[size_t(s700test::kPatDir) + 16], 'B');
  EXPECT_EQ(Word(after, 280), patches - 1);
  // The performance's part refers to its patch by number. Without the reset it would still name
  // number 0, whose entry is now free.
  EXPECT_EQ(Word(after, size_t(s700test::kPrfRec) + 256), 0xFFFF);
  EXPECT_NE(Row(List(img.string(), "Performances"), "ID0:PERF"), nullptr);
  // Its samples stay for the objects that share them.
  EXPECT_EQ(after[size_t(s700test::kSmpDir) + 16], 'D');
}

// Two volume records share a block: deleting the performance that both hold clears it in each.
TEST_F(MediaEdits, S700PerformanceDeleteClearsItInEveryVolume) {
  const fs::path img = dir / "s700.img";
  velunor::BatchPrompter diskPrompter;
  s700test::Disk d = s700test::BlankDisk(diskPrompter, img);
  s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
  d.AddPerformance(0, "ID0:PERF", {0});
  d.AddPerformance(1, "ID0:OTHER", {0});
  // The two volumes hold the same performances in opposite order. The deleted one sits in the
  // first slot of one and the second slot of the other, so it has to be found by its number and
  // not by its position.
  d.AddVolume(0, "VOLUME ONE", {0, 1});
  d.AddVolume(1, "VOLUME TWO", {1, 0});
  d.Save(img);
  const auto r = Probe({"delete", img.string(), "Performances\\ID0:PERF", "--yes"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const s700test::Disk after = s700test::Disk::Load(img);
  EXPECT_EQ(after.b[size_t(s700test::kPrfDir) + 16], 0);
  EXPECT_EQ(after.Get16(278), 1);
  // A volume record is 256 bytes long, with its performance numbers from byte 32, two bytes each.
  // The cleared slot becomes -1 in place: nothing moves up, and number 1 stays number 1.
  EXPECT_EQ(after.Get16(s700test::kVolRec + 32), -1);
  EXPECT_EQ(after.Get16(s700test::kVolRec + 34), 1);
  EXPECT_EQ(after.Get16(s700test::kVolRec + 256 + 32), 1);
  EXPECT_EQ(after.Get16(s700test::kVolRec + 256 + 34), -1);
}

TEST_F(MediaEdits, S700SampleDeleteFreesItsUnitsAndEveryPartialReference) {
  const fs::path img = dir / "s700.img";
  velunor::BatchPrompter diskPrompter;
  s700test::Disk d = s700test::BlankDisk(diskPrompter, img);
  // Counted on the blank disk. Sample A then takes two units and sample B one, so after A is
  // deleted only B's unit is missing: freeBefore - 1.
  const int freeBefore = d.FreeUnits();
  const int unit = d.FirstFreeUnit();
  // Both partials lie in one block and name the sample: each of them must lose its reference.
  s700test::OnePatchTwoPartials(d, unit);
  d.AddSample(1, "ID0:SAMPLE B", s700test::Ramp(100), unit + 2, 0, 99);
  // This partial names sample 1 and serves as the control: its reference must survive the delete
  // of sample 0.
  d.AddPartial(2, "ID0:PARTIAL 3", {1});
  d.Save(img);
  const std::string sample = "Patches\\ID0:PATCH ONE\\ID0:SAMPLE A";
  ASSERT_NE(Row(List(img.string(), "Patches\\ID0:PATCH ONE"), "ID0:SAMPLE A"), nullptr);
  const std::string sum = testsupport::Sha256(img);
  const auto no = Probe({"delete", img.string(), sample});
  ASSERT_EQ(no.exitCode, 0) << no.err;
  EXPECT_EQ(no.out, "declined\n");
  EXPECT_EQ(testsupport::Sha256(img), sum);

  const auto yes = Probe({"delete", img.string(), sample, "--yes"});
  ASSERT_EQ(yes.exitCode, 0) << yes.err;
  EXPECT_EQ(yes.out, "deleted\n");
  const s700test::Disk after = s700test::Disk::Load(img);
  // Directory entries are 32 bytes long with a type letter at byte 16: 'D' for a sample in use, 0
  // for a free entry. Sample B's entry, one further on, is checked the same way below.
  EXPECT_EQ(after.b[size_t(s700test::kSmpDir) + 16], 0);
  EXPECT_EQ(after.Get16(284), 1);  // one sample left
  // Partial records are 128 bytes long, with the first sample number at byte 16.
  for (int p : {0, 1}) EXPECT_EQ(after.Get16(s700test::kParRec + 128 * p + 16), -1) << "partial " << p;
  EXPECT_EQ(after.Get16(s700test::kParRec + 128 * 2 + 16), 1);  // the other sample's partial is untouched
  EXPECT_EQ(after.FatEntry(unit), 0);
  EXPECT_EQ(after.FatEntry(unit + 1), 0);
  // 0xFFF8 ends a chain. Sample B lies directly behind the freed units and must keep its own.
  EXPECT_EQ(after.FatEntry(unit + 2), 0xFFF8);
  EXPECT_EQ(after.FreeUnits(), freeBefore - 1);
  EXPECT_EQ(after.b[size_t(s700test::kSmpDir) + 32 + 16], 'D');
  // The patch stays and lists no sample now.
  EXPECT_NE(Row(List(img.string(), "Patches"), "ID0:PATCH ONE"), nullptr);
  EXPECT_EQ(Row(List(img.string(), "Patches\\ID0:PATCH ONE"), "ID0:SAMPLE A"), nullptr);
}

TEST_F(MediaEdits, S700SampleWithABrokenUnitChainIsNotDeleted) {
  const fs::path img = dir / "s700.img";
  velunor::BatchPrompter diskPrompter;
  s700test::Disk d = s700test::BlankDisk(diskPrompter, img);
  const int unit = d.FirstFreeUnit();
  s700test::OnePatchTwoPartials(d, unit);
  // Setting the end mark on the first unit makes the chain shorter than the sample's length
  // requires. The delete has to notice this before it writes, or it would free only a part.
  d.SetFat(unit, 0xFFF8);  // the chain ends after one of its two units
  d.Save(img);
  const std::string sum = testsupport::Sha256(img);
  const auto r = Probe({"delete", img.string(), "Patches\\ID0:PATCH ONE\\ID0:SAMPLE A", "--yes"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("Bad unit chain"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::Sha256(img), sum);
}

// A "Sound Disk" floppy with 16-byte entries: one patch whose key 0 plays partial 0, which plays sample 0.
// Floppies keep no directory that a delete could take an entry out of, so nothing on them is deleted.
TEST_F(MediaEdits, S700FloppyObjectsAreNotDeleted) {
  std::vector<uint8_t> b(size_t(400) * 512, 0);
  auto text = [&](size_t at, const std::string& t) { std::copy(t.begin(), t.end(), b.begin() + long(at)); };
  text(4, "S770");
  text(33, "Sound Disk");
  // The disk's object counts; with a count of 0 the matching object would not be looked for.
  b[264 + 2] = 1, b[264 + 4] = 1, b[264 + 6] = 1;  // a patch, a partial, a sample
  text(11 * 512, "FLOPPY PATCH");
  text(36352, "FLOPPY PATCH");
  // The patch has 88 key bytes from 32 on, each naming a partial. Key 0 plays partial 0, and 0xFF
  // leaves a key empty.
  for (size_t k = 0; k < 88; ++k) b[36352 + 32 + k] = k == 0 ? 0 : 0xFF;
  text(15 * 512, "FLOPPY PARTIAL");
  text(69120, "FLOPPY PARTIAL");
  // Four slots of 16 bytes, each starting with a two-byte sample number. The first names sample 0,
  // the others are 0xFFFF, which is none.
  for (size_t s = 0; s < 4; ++s) b[69120 + 16 + 16 * s] = b[69120 + 17 + 16 * s] = s == 0 ? 0 : 0xFF;
  text(23 * 512, "FLOPPY SAMPLE");
  text(101888, "FLOPPY SAMPLE");
  const fs::path img = dir / "floppy.img";
  testsupport::WriteBytes(img, b);
  // The objects must be listed first; otherwise the deletes below could fail just because the path
  // was not found.
  ASSERT_NE(Row(List(img.string(), "Patches"), "FLOPPY PATCH"), nullptr);
  ASSERT_NE(Row(List(img.string(), "Patches\\FLOPPY PATCH"), "FLOPPY SAMPLE"), nullptr);
  const std::string sum = testsupport::Sha256(img);
  for (const std::string path : {"Patches\\FLOPPY PATCH", "Patches\\FLOPPY PATCH\\FLOPPY SAMPLE"}) {
    const auto r = Probe({"delete", img.string(), path, "--yes"});
    EXPECT_NE(r.exitCode, 0) << path;
    EXPECT_NE(r.err.find("cannot be deleted"), std::string::npos) << r.err;
  }
  EXPECT_EQ(testsupport::Sha256(img), sum);
}

// ---- Names inside files -------------------------------------------------------------------------------

std::vector<uint8_t> Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

TEST_F(MediaEdits, NamesInsideFilesArePatchedInPlaceWithinTheirFields) {
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  // An instrument list chunk whose INAM holds 10 bytes.
  std::vector<uint8_t> gig = {'L', 'I', 'S', 'T'};
  // The list's size counts what follows it: 4 bytes for "INFO", 8 for the INAM header and 10 for
  // the name, 22 in all. The name itself starts at 8 + 4 + 8 = 20.
  const std::vector<uint8_t> size = Le32(4 + 8 + 10);
  gig.insert(gig.end(), size.begin(), size.end());
  for (char c : std::string("INFOINAM")) gig.push_back(uint8_t(c));
  const std::vector<uint8_t> ten = Le32(10);
  gig.insert(gig.end(), ten.begin(), ten.end());
  // The length 10 is given because a string built from the literal alone would stop at the first
  // NUL.
  for (char c : std::string("Piano\0\0\0\0\0", 10)) gig.push_back(uint8_t(c));
  gig.resize(200, 0);
  const fs::path gigFile = dir / "one.gig";
  testsupport::WriteBytes(gigFile, gig);
  velunor::CDirectory container, item;
  container.Path = gigFile.string();
  container.FileType = velunor::ft::kGig;
  item.Name = "Piano";
  item.FileLoc = 0;
  const std::string gigSum = testsupport::Sha256(gigFile);
  // 12 characters do not fit into 10 bytes. The name is refused and not cut, since a longer field
  // would shift everything behind it.
  EXPECT_THROW(velunor::RenameMediaItem(asker, container, item, "Twelve chars"), velunor::Error);
  EXPECT_EQ(testsupport::Sha256(gigFile), gigSum);
  EXPECT_EQ(velunor::RenameMediaItem(asker, container, item, "Organ").stored, "Organ");
  const auto g = testsupport::ReadBytes(gigFile);
  // The shorter name is filled up with NULs, so nothing of the old one is left and the field keeps
  // its size.
  EXPECT_EQ(std::string(g.begin() + 20, g.begin() + 30), std::string("Organ\0\0\0\0\0", 10));

  // An EXS zone: only the 64 bytes from its location + 20 change.
  std::vector<uint8_t> exs(400);
  // A running pattern in place of zeros, so that a stray write of zeros outside the field would
  // show.
  for (size_t i = 0; i < exs.size(); ++i) exs[i] = uint8_t(i * 7 + 1);
  const fs::path exsFile = dir / "kit.exs";
  testsupport::WriteBytes(exsFile, exs);
  container.Path = exsFile.string();
  container.FileType = velunor::ft::kExs24;
  // The zone starts at 100, so its name field covers the bytes 120 to 183; the bytes outside must
  // keep the pattern.
  item.FileLoc = 100;
  EXPECT_EQ(velunor::RenameMediaItem(asker, container, item, "Snare zone").stored, "Snare zone");
  const auto e = testsupport::ReadBytes(exsFile);
  for (size_t i = 0; i < exs.size(); ++i) {
    if (i < 120 || i >= 184) {
      EXPECT_EQ(e[i], exs[i]) << i;
    }
  }
  EXPECT_EQ(std::string(e.begin() + 120, e.begin() + 130), "Snare zone");
  EXPECT_EQ(e[130], 0);
  // The last byte of the field: the zeros reach to its end, where the pattern stood before.
  EXPECT_EQ(e[183], 0);

  // A Fantom archive's name file is replaced.
  const fs::path archive = dir / "Archive";
  fs::create_directories(archive / "Snd");
  testsupport::WriteText(archive / "Snd" / "fans0007.txt", "Old name");
  container.Path = archive.string();
  container.FileType = velunor::ft::kFantomArchiveRoot;
  // The number selects the file: 7 becomes the four digits in fans0007.txt.
  item.FileLoc = 7;
  // The file keeps the name exactly as typed, trailing blanks included, while the name for the
  // tree is trimmed.
  EXPECT_EQ(velunor::RenameMediaItem(asker, container, item, "New set  ").childName, "New set");
  EXPECT_EQ(testsupport::ReadText(archive / "Snd" / "fans0007.txt"), "New set  ");

  // A PC folder's items are not named here.
  container.FileType = velunor::ft::kPcFamily;
  EXPECT_THROW(velunor::RenameMediaItem(asker, container, item, "x"), velunor::Error);
}

}  // namespace
