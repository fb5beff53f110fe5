// The family walks of Ensoniq and Kurzweil disks, on images that tests/fixtures/make_ensoniq.py and
// make_krz.py build from the layouts alone (the Kurzweil ones with mkfs.fat and mtools).
#include <gtest/gtest.h>

#include <algorithm>

#include "directory/listing.h"
#include "directory/media_walks.h"
#include "directory/samplegrid.h"
#include "foundation/notes.h"
#include "foundation/error.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"

using namespace velunor;

namespace {

// Builds the start node of a walk from the fields the walks here are given. A device node passes
// just path and type, so both locations stay 0; Name, FileSize and VolLoc are left for the caller
// to set where a walk is to have them.
DirectoryPtr Node(const std::string& path, int32_t type, int32_t loc = 0, int32_t parent = 0) {
  auto d = CDirectory::Create();
  d->Path = path;
  d->FileType = type;
  d->FileLoc = loc;
  d->ParentLoc = parent;
  return d;
}

// The item of that name (kept alive by the pointer, so a listing may be a temporary).
DirectoryPtr Named(const DirectoryList& list, const std::string& name) {
  // The first match wins, so a listing that holds a name twice, such as SNARE.snd in the MPC
  // program, has to be checked by index instead.
  for (const auto& d : list)
    if (d->Name == name) return d;
  return nullptr;
}

// Keeps the order of the listing and its duplicates, so comparing the result with a literal vector
// checks order and count as well as the names.
std::vector<std::string> Names(const DirectoryList& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d->Name);
  return out;
}

// Each test gets a fresh home and folder, into which SetUp runs the generator twice, once per
// mode. The tests then pick vol.img or the rs images by name and may alter them without touching
// another test.
class EnsoniqWalk : public ::testing::Test {
 protected:
  // Options written by SaveOption go to this home, so AllEnsoniqFiles switched on in one test does
  // not reach the others.
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  void SetUp() override {
    for (const char* what : {"build", "readset"}) {
      const auto r = testsupport::Run(
          {"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), what, dir.path().string()});
      // A fatal failure in SetUp keeps the test body from running, so no walk starts on a
      // half-made image.
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
  }
  std::string File(const std::string& n) const { return (dir / n).string(); }
};

TEST_F(EnsoniqWalk, DirectoriesCountWhatTheyHoldInEveryImageForm) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The three forms are held to the same expected listing, so the names, counts and block numbers
  // below must not depend on the container.
  for (const char* form : {"rs.img", "rs.gkh", "rs.ede"}) {
    SCOPED_TRACE(form);
    auto root = Node("{" + File(form) + "}", 12);
    const DirectoryList items = WalkEnsoniqDisk(asker, *root, File(form));
    // Node left FileLoc at 0, so the 3 was written by the walk into the node it was given. The
    // items of the root then carry the same 3 as their ParentLoc.
    EXPECT_EQ(root->FileLoc, 3);  // the root keeps its first block
    EXPECT_EQ(Names(items), (std::vector<std::string>{"BIG", "BIGFRAG", "MULTI", "SUB", "FULL"}));
    const DirectoryPtr full = Named(items, "FULL");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->FileType, 31);
    EXPECT_EQ(full->UserString, "38 Instruments");
    EXPECT_EQ(full->ParentLoc, 3);
    EXPECT_EQ(Named(items, "SUB")->UserString, "");
    EXPECT_EQ(Named(items, "BIG")->FileType, 30);
    // FileSize is in bytes: 20 blocks of 512 make 10240.
    EXPECT_EQ(Named(items, "BIG")->FileSize, 20 * 512);
    EXPECT_EQ(Named(items, "BIG")->Path, root->Path + "\\BIG");
    // A sub-directory lists from its own block.
    auto fullNode = Node(full->Path, 31, full->FileLoc, full->ParentLoc);
    // One call lists one level, so a sub-directory needs a node of its own made from the listed
    // item. The 38 items found here must agree with the "38 Instruments" text above.
    EXPECT_EQ(WalkEnsoniqDisk(asker, *fullNode, File(form)).size(), 38u);
  }
}

TEST_F(EnsoniqWalk, SetAndOtherDirectoryCounts) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The device node has type 0 here and 12 in the other Ensoniq tests; the walk has to list the
  // root directory for both.
  auto root = Node("{" + File("vol.img") + "}", 0);
  const DirectoryList items = WalkEnsoniqDisk(asker, *root, File("vol.img"));
  const DirectoryPtr set = Named(items, "SET");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->UserString, "1 Instruments; 1 Directories");
  auto sub = Node(set->Path, 31, set->FileLoc, set->ParentLoc);
  const DirectoryPtr inner = Named(WalkEnsoniqDisk(asker, *sub, File("vol.img")), "SUB");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->UserString, "5 Instruments");
}

TEST_F(EnsoniqWalk, WavesamplesNameTheirCopiesAndFragmentedInstrumentsListWhole) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // Filled during the rs.img pass and compared during the rs.gkh pass, so the plain image must
  // stay first in the list of forms.
  std::vector<int32_t> plainPlaces;
  for (const char* form : {"rs.img", "rs.gkh"}) {
    SCOPED_TRACE(form);
    auto root = Node("{" + File(form) + "}", 12);
    const DirectoryList items = WalkEnsoniqDisk(asker, *root, File(form));
    const DirectoryPtr multi = Named(items, "MULTI");
    ASSERT_NE(multi, nullptr);
    auto inst = Node(multi->Path, 30, multi->FileLoc, multi->ParentLoc);
    const DirectoryList waves = WalkEnsoniqDisk(asker, *inst, File(form));
    EXPECT_EQ(Names(waves),
              (std::vector<std::string>{"W1 (1)", "W2 (2)", "W3 (3)", "W4 (4)", "W5 (5, Copy of 3)"}));
    for (const auto& w : waves) {
      EXPECT_EQ(w->FileType, 308);
      // A wavesample points back to its instrument's block, not to the directory that holds the
      // instrument.
      EXPECT_EQ(w->ParentLoc, multi->FileLoc);
      EXPECT_NE(w->UserString.find("; RootKey: C4; "), std::string::npos) << w->UserString;
      EXPECT_EQ(w->UserString.substr(w->UserString.size() - 2), "Hz");
    }
    // A .gkh image's wavesample places count the 58 bytes in front of each block.
    for (size_t i = 0; i < waves.size(); ++i) {
      // In the first pass the vector is one short of each index, so all five places are pushed. In
      // the second it already has five entries, the condition is false from the start, and each
      // place is compared with its plain counterpart plus 58.
      if (plainPlaces.size() < waves.size()) plainPlaces.push_back(waves[i]->FileLoc);
      else EXPECT_EQ(waves[i]->FileLoc, plainPlaces[i] + 58);
    }
    // The instrument stored in pieces must yield the same single wavesample as its counterpart, in
    // both image forms.
    for (const char* name : {"BIG", "BIGFRAG"}) {
      const DirectoryPtr big = Named(items, name);
      auto node = Node(big->Path, 30, big->FileLoc, big->ParentLoc);
      EXPECT_EQ(WalkEnsoniqDisk(asker, *node, File(form)).size(), 1u) << name;
    }
  }
}

TEST_F(EnsoniqWalk, OtherFilesOnlyWithTheSetting) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // STRINGS retyped as a file of type 5.
  auto bytes = testsupport::ReadBytes(dir / "vol.img");
  bool patched = false;
  for (size_t slot = 1; slot < 39; ++slot) {
    // Directory entries are 26 bytes each from block 3, with the type at byte 1 and the name from
    // byte 2. Slot 1 starts at 1536 + 26 = 1562, so its name begins at 1564. The loop passes over
    // slot 0 and ends with slot 38.
    const size_t e = 3 * 512 + 26 * slot;
    if (std::string(bytes.begin() + std::ptrdiff_t(e + 2), bytes.begin() + std::ptrdiff_t(e + 9)) == "STRINGS") {
      bytes[e + 1] = 5;
      patched = true;
    }
  }
  // Without a retyped entry the two listings below would say nothing about the setting, so the
  // test ends here if the name was not found.
  ASSERT_TRUE(patched);
  testsupport::WriteBytes(dir / "vol.img", bytes);
  auto root = Node("{" + File("vol.img") + "}", 12);
  EXPECT_EQ(Named(WalkEnsoniqDisk(asker, *root, File("vol.img")), "STRINGS"), nullptr);
  // The same node is walked before and after this line, so the walk has to look the option up at
  // each call rather than once.
  SaveOption("AllEnsoniqFiles", "1");
  const DirectoryList all = WalkEnsoniqDisk(asker, *root, File("vol.img"));
  const DirectoryPtr strings = Named(all, "STRINGS");
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->FileType, 283);
  // 3584 bytes are 7 blocks of 512.
  EXPECT_EQ(strings->FileSize, 3584);
}

// Disk makes an image in a named layout, List walks on from an item of an earlier listing, and
// McopySize gets a file's size from mtools, independently of the walk under test.
class KurzweilWalk : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  BatchPrompter batch_;  // the questions of the walks
  std::string Disk(const std::string& name, const std::string& layout) {
    const std::string out = (dir / name).string();
    const auto r = testsupport::Run(
        {"python3", (testsupport::FixturesDir() / "make_krz.py").string(), "disk", out, layout});
    // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and cannot
    // stand in a function that returns one. The path is returned even after a failure.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // mcopy writes the file to standard output, so the length of the captured text is the file size.
  // The environment variable turns off mtools' sanity checks on the image.
  static int64_t McopySize(const std::string& image, const std::string& inner) {
    const auto r = testsupport::Run({"env", "MTOOLS_SKIP_CHECK=1", "mcopy", "-n", "-i", image, "::" + inner, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return int64_t(r.out.size());
  }
  // Passes on four fields only. VolLoc is not among them, which is why the program test below
  // builds its node by hand instead of calling this.
  DirectoryList List(const std::string& img, const CDirectory& of) {
    auto n = Node(of.Path, of.FileType, of.FileLoc, of.ParentLoc);
    PrompterAsker asker(batch_);
    return WalkKurzweilDisk(asker, *n, img);
  }
};

TEST_F(KurzweilWalk, FoldersAndFilesAsMtoolsNamesThem) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string img = Disk("k.img", "bulk");
  auto root = Node("{" + img + "}", 13);
  const DirectoryList top = WalkKurzweilDisk(asker, *root, img);
  const DirectoryPtr sub = Named(top, "SUB");
  const DirectoryPtr piano = Named(top, "PIANO.krz");
  ASSERT_NE(sub, nullptr);
  ASSERT_NE(piano, nullptr);
  EXPECT_EQ(sub->FileType, 29);
  EXPECT_EQ(sub->FileSize % 512, 0);
  EXPECT_GT(sub->FileSize, 0);
  EXPECT_EQ(piano->FileType, 212);
  // The listing shows the extension in lower case, while mcopy is asked for the name in capitals;
  // both mean the same file.
  EXPECT_EQ(piano->FileSize, McopySize(img, "PIANO.KRZ"));
  EXPECT_EQ(piano->Path, root->Path + "\\PIANO.krz");
  const DirectoryPtr strings = Named(List(img, *sub), "STRINGS.k25");
  ASSERT_NE(strings, nullptr);
  EXPECT_EQ(strings->FileType, 212);
}

TEST_F(KurzweilWalk, FragmentedFileListsLikeAContiguousOne) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The "read" layout has the piano file inside SUB and the "bulk" layout has it in the root, so
  // the two walks reach the same contents by different routes.
  const std::string frag = Disk("frag.img", "read"), flat = Disk("flat.img", "bulk");
  auto fragRoot = Node("{" + frag + "}", 13);
  const DirectoryPtr sub = Named(WalkKurzweilDisk(asker, *fragRoot, frag), "SUB");
  ASSERT_NE(sub, nullptr);
  const DirectoryList inSub = List(frag, *sub);
  const DirectoryPtr fragPiano = Named(inSub, "PIANO.krz");
  ASSERT_NE(fragPiano, nullptr);
  auto flatRoot = Node("{" + flat + "}", 13);
  const DirectoryPtr flatPiano = Named(WalkKurzweilDisk(asker, *flatRoot, flat), "PIANO.krz");
  ASSERT_NE(flatPiano, nullptr);
  const DirectoryList a = List(frag, *fragPiano), b = List(flat, *flatPiano);
  // Two empty listings would compare as equal, so the first must hold something. The size check
  // after it keeps b[i] within range in the loop.
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  bool sawProgram = false, sawSample = false;
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i]->Name);
    EXPECT_EQ(a[i]->Name, b[i]->Name);
    EXPECT_EQ(a[i]->FileType, b[i]->FileType);
    // An object's FileLoc must be the same in both images, so it does not depend on where the file
    // lies. VolLoc, checked below, carries the start of the containing file.
    EXPECT_EQ(a[i]->FileLoc, b[i]->FileLoc);
    EXPECT_EQ(a[i]->FileSize, b[i]->FileSize);
    EXPECT_EQ(a[i]->UserString, b[i]->UserString);
    EXPECT_EQ(a[i]->VolLoc, fragPiano->FileLoc);
    // Programs come before samples.
    if (a[i]->FileType == ft::kKurzweilProgram) {
      // sawSample is set further down, after this check, so a program fails here exactly when a
      // sample came earlier in the list.
      EXPECT_FALSE(sawSample);
    }
    sawProgram |= a[i]->FileType == ft::kKurzweilProgram;
    if (a[i]->FileType == ft::kKurzweilSample) {
      sawSample = true;
      // rfind with position 0 can match only at the start, which makes this a prefix test.
      EXPECT_TRUE(a[i]->UserString.rfind("Mono; RootKey ", 0) == 0 || a[i]->UserString.rfind("Stereo; RootKey ", 0) == 0)
          << a[i]->UserString;
    }
  }
  // With one of the two kinds absent, the order check in the loop could never fail, so both must
  // have occurred.
  EXPECT_TRUE(sawProgram && sawSample);
}

TEST_F(KurzweilWalk, ProgramFillsTheSampleGridWithOneRowPerZone) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string img = Disk("k.img", "bulk");
  auto root = Node("{" + img + "}", 13);
  const DirectoryPtr piano = Named(WalkKurzweilDisk(asker, *root, img), "PIANO.krz");
  ASSERT_NE(piano, nullptr);
  const DirectoryPtr program = Named(List(img, *piano), "Piano");
  ASSERT_NE(program, nullptr);
  auto node = Node(program->Path, 241, program->FileLoc, program->ParentLoc);
  // The program's own FileLoc does not say which file it is in; VolLoc adds that file's start.
  node->VolLoc = program->VolLoc;
  // A program returns no items. Its zones go into the shared sample grid instead, which is read
  // next.
  EXPECT_TRUE(WalkKurzweilDisk(asker, *node, img).empty());
  const SampleGrid& grid = TheSampleGrid();
  EXPECT_TRUE(grid.visible);
  std::string shown;
  // Joins the columns as sample, low key, high key, low velocity and high velocity, so a whole
  // zone can be searched for as one line of text.
  for (const auto& row : grid.rows) shown += row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3] + "|" + row[4] + "\n";
  // The second layer maps sample 205 over keys 36-72 at velocities 80-111, as one rectangle.
  EXPECT_NE(shown.find("Sample 205|" + NoteName(36) + "|" + NoteName(72) + "|80|111\n"), std::string::npos) << shown;
  EXPECT_GT(grid.rows.size(), 2u) << shown;
  // The grid is shared by the whole process and would otherwise stay visible for the tests that
  // follow.
  HideSampleGrid();
}

TEST_F(KurzweilWalk, ObjectAreaLongerThanTheFileListsNothingAndChangesNothing) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string img = Disk("k.img", "bulk");
  auto root = Node("{" + img + "}", 13);
  const DirectoryPtr piano = Named(WalkKurzweilDisk(asker, *root, img), "PIANO.krz");
  ASSERT_NE(piano, nullptr);
  // Shows that the file lists before the change, so the empty result further down comes from the
  // altered length alone.
  ASSERT_FALSE(List(img, *piano).empty());
  auto bytes = testsupport::ReadBytes(img);
  // FileLoc counts blocks of 512 bytes, and byte 4 of the file is the high byte of a big-endian
  // length. Setting it to 0x7F gives at least 0x7F000000, or 2130706432 bytes.
  const size_t at = size_t(piano->FileLoc) * 512 + 4;
  ASSERT_LT(at + 4, bytes.size());
  bytes[at] = 0x7F;  // an object area of about 2 GB
  testsupport::WriteBytes(img, bytes);
  EXPECT_TRUE(List(img, *piano).empty());
  // Compares with the patched bytes, so it shows that the failed walk wrote nothing to the image.
  EXPECT_EQ(testsupport::ReadBytes(img), bytes);
}

}  // namespace

namespace {

// SetUp makes the disk and also has the generator fill a "files" folder, whose contents serve as
// the reference for where the samples lie. List passes FileSize on as well, which Node does not
// take.
class MpcWalk : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string img;
  BatchPrompter batch_;  // the questions of the walks
  void SetUp() override {
    img = (dir / "mpc.img").string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_mpc.py").string(), "disk", img,
                                     (dir / "files").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  DirectoryList List(const CDirectory& of) {
    auto n = Node(of.Path, of.FileType, of.FileLoc, of.ParentLoc);
    n->FileSize = of.FileSize;
    PrompterAsker asker(batch_);
    return WalkMpcDisk(asker, *n, img);
  }
};

TEST_F(MpcWalk, PartitionsProgramsAndTheSamplesTheyName) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  auto top = Node("{" + img + "}", 8);
  const DirectoryList parts = WalkMpcDisk(asker, *top, img);
  // Fatal, because the partitions are indexed below.
  ASSERT_EQ(Names(parts), (std::vector<std::string>{"Partition A", "Partition B", "Partition C"}));
  EXPECT_EQ(parts[0]->FileType, 326);
  EXPECT_GT(parts[1]->FileLoc, parts[0]->FileLoc);
  const DirectoryList progsB = List(*parts[1]);
  ASSERT_EQ(Names(progsB), (std::vector<std::string>{"PROG2.pgm"}));
  EXPECT_EQ(progsB[0]->FileType, 239);
  EXPECT_EQ(progsB[0]->ParentLoc, parts[1]->FileLoc);  // the program carries its partition's start
  // Every slot is listed, the one naming a missing sample with no place.
  const DirectoryList samplesB = List(*progsB[0]);
  ASSERT_EQ(Names(samplesB), (std::vector<std::string>{"SNARE.snd", "SNARE.snd", "GHOST.snd"}));
  EXPECT_EQ(samplesB[0]->ParentLoc, 0);
  // A sample's ParentLoc is its slot number in the program, not a block: the third slot gives 2.
  // That tells the two SNARE.snd items apart.
  EXPECT_EQ(samplesB[2]->ParentLoc, 2);
  EXPECT_EQ(samplesB[2]->FileLoc, 0);
  // The path puts the sample directly below the partition, leaving out the program that named it.
  EXPECT_EQ(samplesB[0]->Path, top->Path + "\\Partition B\\SNARE.snd");

  // In partition A the 16-character name KICKSNARE is found, and each sample's place holds its file's start.
  const DirectoryList progsA = List(*parts[0]);
  ASSERT_EQ(progsA.size(), 1u);
  const DirectoryList samplesA = List(*progsA[0]);
  ASSERT_EQ(Names(samplesA), (std::vector<std::string>{"KICKSNARE.snd", "SNARE.snd"}));
  const auto disk = testsupport::ReadBytes(img);
  for (const auto& s : samplesA) {
    SCOPED_TRACE(s->Name);
    const auto file = testsupport::ReadBytes(dir / "files" / s->Name);
    // 0 is the mark of a sample that was not found, as with GHOST.snd above.
    ASSERT_GT(s->FileLoc, 0);
    ASSERT_GE(file.size(), 512u);
    // The place counts blocks from the start of the disk, not of the partition, so it can be
    // multiplied by 512 and used on the whole image. Comparing one block is enough to show that
    // the file starts there.
    const size_t at = size_t(s->FileLoc) * 512;
    ASSERT_LE(at + 512, disk.size());
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + 512, disk.begin() + std::ptrdiff_t(at)));
  }
}

class SynclavierWalk : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string img;
  void SetUp() override {
    img = (dir / "sync.img").string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_synclavier.py").string(), img});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
};

TEST_F(SynclavierWalk, CategoriesOrSoundFilesBySetting) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  auto top = Node("{" + img + "}", 9);
  // With no option saved in the fresh home, the walk groups the sounds into categories.
  const DirectoryList cats = WalkSynclavierDisk(asker, *top, img);
  ASSERT_EQ(Names(cats), (std::vector<std::string>{"DRUMS", "KEYS"}));
  EXPECT_EQ(cats[0]->FileType, 340);
  auto drums = Node(cats[0]->Path, 340);
  // Node leaves Name unset. This node has no location either, so its path and name are all that
  // tell it from KEYS.
  drums->Name = "DRUMS";
  EXPECT_EQ(Names(WalkSynclavierDisk(asker, *drums, img)), (std::vector<std::string>{"KICK", "PAD"}));
  // A sound file holds nothing, even one named like a category (else it would list itself below itself).
  auto sound = Node(cats[0]->Path + "\\DRUMS", 289);
  sound->Name = "DRUMS";
  EXPECT_TRUE(WalkSynclavierDisk(asker, *sound, img).empty());

  SaveOption("SynclavierCategories", "0");
  const DirectoryList sounds = WalkSynclavierDisk(asker, *top, img);
  ASSERT_EQ(Names(sounds), (std::vector<std::string>{"KICK", "PAD", "EMPTY"}));
  for (size_t i = 0; i < sounds.size(); ++i) {
    EXPECT_EQ(sounds[i]->FileType, 289);
    // Each sound's directory entry takes two blocks: KICK is at 2, PAD at 4 and EMPTY at 6.
    EXPECT_EQ(sounds[i]->VolLoc, 2 + 2 * int32_t(i));  // the directory starts at block 2
    EXPECT_EQ(sounds[i]->FileSize % 512, 0);
  }
  EXPECT_GT(sounds[1]->FileLoc, sounds[0]->FileLoc);
}

}  // namespace

namespace {

// An S-50/S-550 disk: the image directory at block 2 (one block), images named by the cases below.
std::vector<uint8_t> S50Disk(bool s550) {
  std::vector<uint8_t> b(64 * 512, 0);
  const std::string head = s550 ? "* ROLAND S-550 *" : "* ROLAND S-50  *";
  std::copy(head.begin(), head.end(), b.begin());
  // Writes the high byte first: the shifts are 24, 16, 8 and 0, so 2 is stored as 00 00 00 02.
  const auto be32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  // Byte 304 holds the block where the directory starts and byte 308 its length in blocks. One
  // block of 512 bytes has room for eight entries of 64.
  be32(304, 2);
  be32(308, 1);
  const auto entry = [&](int k, const std::string& name, uint8_t firstByte, uint32_t block) {
    const size_t at = 2 * 512 + 64 * size_t(k);
    std::copy(name.begin(), name.end(), b.begin() + std::ptrdiff_t(at));
    // Must follow the copy of the name, whose first letter it replaces. A firstByte of 0 leaves
    // the name as it is.
    if (firstByte) b[at] = firstByte;
    be32(at + 48, block);
  };
  entry(0, "DISK ONE", 0, 8);
  entry(1, "GONE", 127, 16);
  // A first byte of 127 takes an entry out of the listing, while 126, the character ~ itself, is
  // still a valid name. These two entries test both sides of that limit.
  entry(2, "~EDGE", 126, 16);
  for (int k = 3; k < 8; ++k) entry(k, "", 0xFF, 0);  // free
  // The patch names lie 256 bytes apart on an S-550 and 512 on an S-50. Even the wider step puts
  // the eighth at block 15, before the other image's block 16.
  const size_t step = s550 ? 256 : 512;
  for (int p = 0; p < 8; ++p) {
    const std::string name = "PATCH " + std::to_string(p + 1);
    std::copy(name.begin(), name.end(), b.begin() + std::ptrdiff_t(8 * 512 + step * size_t(p)));
  }
  return b;
}

TEST(S50Walk, ImagesThenPatchesEveryStepOfTheirKind) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  for (const bool s550 : {true, false}) {
    SCOPED_TRACE(s550 ? "S-550" : "S-50");
    const std::string img = (dir / "s50.img").string();
    testsupport::WriteBytes(img, S50Disk(s550));
    auto top = Node("{" + img + "}", 26);
    const DirectoryList images = WalkS50Disk(asker, *top, img);
    ASSERT_EQ(Names(images), (std::vector<std::string>{"DISK ONE", "~EDGE"}));
    EXPECT_EQ(images[0]->FileType, 265);
    EXPECT_EQ(images[0]->FileLoc, 8);
    // ParentLoc is the byte address of the directory entry. ~EDGE is listed second but is entry 2
    // on the disk, so the skipped entry still counts: 1024 + 2 * 64 = 1152.
    EXPECT_EQ(images[1]->ParentLoc, 2 * 512 + 128);
    auto image = Node(images[0]->Path, 265, images[0]->FileLoc);
    const DirectoryList patches = WalkS50Disk(asker, *image, img);
    ASSERT_EQ(patches.size(), 8u);
    for (size_t i = 0; i < patches.size(); ++i) {
      // A patch's FileLoc is a byte offset within its image, not a block: the third patch is at
      // 512 on an S-550 and at 1024 on an S-50. ParentLoc gives the image's block.
      EXPECT_EQ(patches[i]->FileLoc, int32_t(i * (s550 ? 256 : 512)));
      EXPECT_EQ(patches[i]->FileType, 62);
      EXPECT_EQ(patches[i]->ParentLoc, 8);
    }
  }
}

TEST(S50Walk, DirectoryLengthBeyondAnyDiskIsAnError) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  auto bytes = S50Disk(true);
  // Changes the high byte of the directory length, so 1 becomes 0x7F000001 blocks on a disk of 64.
  bytes[308] = 0x7F;
  const std::string img = (dir / "bad.img").string();
  testsupport::WriteBytes(img, bytes);
  auto top = Node("{" + img + "}", 26);
  EXPECT_THROW(WalkS50Disk(asker, *top, img), Error);
}

}  // namespace

namespace {

TEST(EmulatorIIWalk, EntriesMarkedInUseWithBothNameHalves) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  std::vector<uint8_t> disk(80 * 512, 0);
  const auto entry = [&](size_t k, const std::string& a, const std::string& b, char mark) {
    // Entries are 64 bytes each from byte 144, with two name halves of 16 characters, padded with
    // spaces, and the mark at byte 35.
    const size_t at = 144 + 64 * k;
    std::string first = a, second = b;
    first.resize(16, ' ');
    second.resize(16, ' ');
    std::copy(first.begin(), first.end(), disk.begin() + std::ptrdiff_t(at));
    std::copy(second.begin(), second.end(), disk.begin() + std::ptrdiff_t(at + 16));
    disk[at + 35] = uint8_t(mark);
  };
  entry(0, "STRINGS", "BANK 1", 'X');
  entry(1, "DELETED", "", ' ');
  entry(2, "BRASS", "", 'X');
  // Entry 500 starts at 144 + 32000 = 32144 and ends at 32208, within the 32256 bytes of 63
  // blocks. Entry 501 would end at 32272.
  entry(500, "LAST", "ENTRY", 'X');  // the last whole entry of the 63 blocks
  // Starts at 33424, still inside the 40960-byte image, so it is the limit of the directory area
  // that must keep it out, not the end of the file.
  entry(520, "PAST", "THE AREA", 'X');
  const std::string img = (dir / "e2.img").string();
  testsupport::WriteBytes(img, disk);
  auto top = Node("{" + img + "}", 27);
  const DirectoryList items = WalkEmulatorIIDisk(asker, *top, img);
  // The padding is dropped and the halves are joined by one space. A blank second half adds
  // nothing, so BRASS has no space at its end.
  EXPECT_EQ(Names(items), (std::vector<std::string>{"STRINGS BANK 1", "BRASS", "LAST ENTRY"}));
  EXPECT_EQ(items[0]->FileType, 54);
  // Only the device node lists.
  auto bank = Node(items[0]->Path, 54);
  EXPECT_TRUE(WalkEmulatorIIDisk(asker, *bank, img).empty());
}

}  // namespace
