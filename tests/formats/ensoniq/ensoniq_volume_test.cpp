// Ensoniq volumes made by tests/fixtures/make_ensoniq.py in all four image forms: the walk, file reads,
// damaged chains and images, and deletes checked by the fixture's own reader.
#include <gtest/gtest.h>

#include <fstream>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/vdrives.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;
using testsupport::Probe;

namespace {

// Each test gets a fresh set of images: gtest builds a new fixture object per test, and SetUp has
// the Python script write the images into that object's own temporary folder. Tests may therefore
// patch, truncate or delete from an image without disturbing one another. A failed build ends
// SetUp with an ASSERT, which keeps the test body from running on images that are not there.
class EnsoniqVolumes : public ::testing::Test {
 protected:
  testsupport::TempDir dir;

  void SetUp() override {
    const auto r = testsupport::Run(
        {"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "build", dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }
  // Wraps an image path in braces and adds a backslash, the form that names the root of the volume
  // inside an image file; folder names can follow the backslash.
  std::string Device(const std::string& name) const { return "{" + File(name) + "}\\"; }
  // sha256sum prints 64 hex digits and then the file name, so the cut leaves the digest alone and
  // results for different paths can be compared.
  std::string Sha(const std::string& path) { return testsupport::Run({"sha256sum", path}).out.substr(0, 64); }
  // Overwrites bytes in place, so the file keeps its length. The ASSERT returns from this helper
  // only: a patch past the end records a failure, but the calling test goes on with the unpatched
  // image.
  void Patch(const std::string& name, int64_t pos, std::vector<uint8_t> bytes) {
    auto b = testsupport::ReadBytes(dir / name);
    ASSERT_LE(pos + static_cast<int64_t>(bytes.size()), static_cast<int64_t>(b.size()));
    std::copy(bytes.begin(), bytes.end(), b.begin() + pos);
    testsupport::WriteBytes(dir / name, b);
  }
  // Returns what the Python reader prints, newline included. Callers compare the whole text, so a
  // change in that script's output format breaks them too.
  std::string Check(const std::string& name) {
    const auto r = testsupport::Run(
        {"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "check", File(name)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  // Exactly one line on stderr and a failing exit.
  static void ExpectOneErrorLine(const testsupport::RunResult& r, const std::string& needle) {
    EXPECT_NE(r.exitCode, 0);
    // Counts newline characters, so the message has to end in one; an unterminated message counts
    // as zero lines and fails.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(needle), std::string::npos) << r.err;
  }
};

// One expected line of a listing. For the files (type 3) size is in bytes, a multiple of 512 in
// each row here; for the folders (type 2) it is the number of entries, so SET has 2 and SET\SUB
// has 5.
struct Row {
  std::string path;
  int32_t type;
  int64_t size;
};

// The order is part of the expectation: a folder comes right before its contents, and SUB's five
// files come before CHOIR, the next entry of SET.
const std::vector<Row> kListing = {
    {"PIANO", 3, 7680},         {"STRINGS", 3, 3584},       {"SET", 2, 2},
    {"SET\\SUB", 2, 5},         {"SET\\SUB\\DRUM 1", 3, 1536}, {"SET\\SUB\\DRUM 2", 3, 1536},
    {"SET\\SUB\\DRUM 3", 3, 1536}, {"SET\\SUB\\DRUM 4", 3, 1536}, {"SET\\SUB\\DRUM 5", 3, 1536},
    {"SET\\CHOIR", 3, 3072},
};

}  // namespace

TEST_F(EnsoniqVolumes, EveryImageFormListsAndReadsTheSameFiles) {
  BatchPrompter batch;
  for (const char* form : {"vol.img", "vol.gkh", "vol.eda", "vol.ede"}) {
    SCOPED_TRACE(form);
    PrompterAsker asker(batch);
    EnsoniqVolume v(asker, Device(form));
    EXPECT_EQ(v.TotalBlocks(), 1600);
    const auto rows = ListEnsoniqDirectory(v, "", true);
    // Has to be an ASSERT, since the loop below indexes kListing by the position in rows.
    ASSERT_EQ(rows.size(), kListing.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].path, kListing[i].path);
      EXPECT_EQ(rows[i].type, kListing[i].type);
      EXPECT_EQ(rows[i].size, kListing[i].size);
    }
    // Lower case and a forward slash must find the same folder as SET\SUB. Without recursion the
    // result is just its five entries.
    const auto sub = ListEnsoniqDirectory(v, "set/sub", false);
    EXPECT_EQ(sub.size(), 5u);
    // The fragmented instruments and a contiguous one come back as their sources.
    for (auto [path, source] : {std::pair{"PIANO", "piano.efe"}, std::pair{"SET\\SUB\\DRUM 3", "drum.efe"},
                                std::pair{"set\\choir", "choir.efe"}}) {
      const std::string out = File(std::string("out-") + source);
      const auto r = Probe({"ensoniq-cat", File(form), path, out});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(testsupport::Run({"cmp", out, File(source)}).exitCode, 0) << path;
    }
  }
  // The message names the path component that was missing and the folder searched for it, and a
  // failed read must not leave an output file behind.
  const auto r = Probe({"ensoniq-cat", File("vol.img"), "SET\\NOPE", File("x.efe")});
  ExpectOneErrorLine(r, "\"NOPE\" not found in {" + File("vol.img") + "}\\SET");
  EXPECT_FALSE(std::filesystem::exists(File("x.efe")));
}

// Each case damages a copy of the image at a position computed from the intact one, then reads
// PIANO through the probe. The reader has to notice the damage before it creates the output file.
TEST_F(EnsoniqVolumes, DamagedChainsAndImagesGiveOneErrorLine) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EnsoniqVolume v(asker, Device("vol.img"));
  const EnsoniqEntry piano = v.Resolve("PIANO");
  const std::vector<int32_t> chain = v.FileBlocks(piano);
  ASSERT_EQ(chain.size(), 15u);
  ASSERT_NE(chain[1], chain[0] + 1);  // the fixture stores it in pieces
  // Byte position of block n's entry in the allocation table, which starts at block 5. Entries
  // take 3 bytes, and 170 of them fill 510 bytes of a 512-byte block, so 2 bytes are skipped per
  // full block. For n = 200: 2560 + 600 + 2 = 3162, which is entry 30 of block 6.
  const auto fatOf = [](int32_t n) { return int64_t{5} * 512 + 3 * n + 2 * (n / 170); };
  // Root directory entries are 26 bytes each and start at block 3, so slot 1 is at 1536 + 26 =
  // 1562.
  const int64_t slot = 3 * 512 + 26 * piano.slot;
  struct Case {
    const char* name;
    int64_t pos;
    std::vector<uint8_t> bytes;
    std::string needle;
  };
  // Table entries are 3-byte big-endian numbers: 0 marks a free block, 1 the end of a chain, and
  // other values name the next block. Changing the entry of chain[3] leaves four good blocks,
  // hence "after 4 of its 15". 0x010000 is 65536, far past the 1600 blocks. The looping case
  // writes one byte, so it needs chain[1] below 256. The last case damages the directory entry and
  // leaves the chain alone.
  const std::vector<Case> cases = {
      {"looping chain", fatOf(chain[3]), {0, 0, static_cast<uint8_t>(chain[1])}, "comes back to block"},
      {"early end", fatOf(chain[3]), {0, 0, 1}, "ends after 4 of its 15 blocks"},
      {"free block in chain", fatOf(chain[3]), {0, 0, 0}, "runs into a free block"},
      {"next past the total", fatOf(chain[3]), {0x01, 0x00, 0x00}, "names block 65536"},
      {"65,535-block entry", slot + 14, {0xFF, 0xFF, 0xFF, 0xFF}, "names block"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the intact image each round, so the damage of one case does not add to the next.
    std::filesystem::copy_file(File("vol.img"), File("bad.img"), std::filesystem::copy_options::overwrite_existing);
    Patch("bad.img", c.pos, c.bytes);
    ExpectOneErrorLine(Probe({"ensoniq-cat", File("bad.img"), "PIANO", File("bad.efe")}), c.needle);
    EXPECT_FALSE(std::filesystem::exists(File("bad.efe")));
  }
  // Cuts the image to 400 of its 1600 blocks. This comes last because the loop above copies
  // vol.img.
  std::filesystem::resize_file(File("vol.img"), 400 * 512);
  ExpectOneErrorLine(Probe({"ensoniq-cat", File("vol.img"), "PIANO", File("bad.efe")}), "truncated");
}

TEST_F(EnsoniqVolumes, DeletesKeepTheCountsAndRefuseWrappedImages) {
  const std::string sha = Sha(File("vol.ede"));
  for (const char* form : {"vol.ede", "vol.eda", "vol.gkh"})
    ExpectOneErrorLine(Probe({"ensoniq-delete", File(form), "PIANO"}), "not supported");
  EXPECT_EQ(Sha(File("vol.ede")), sha);

  // One file inside SUB: SUB's count in SET falls to 4, its blocks are free again.
  ASSERT_EQ(Probe({"ensoniq-delete", File("vol.img"), "SET\\SUB\\DRUM 3"}).exitCode, 0);
  // DRUM 3 is 1536 bytes, 3 blocks, so both free figures rise by 3 to 1541. They must agree with
  // each other as well as with the expected number.
  EXPECT_EQ(Check("vol.img"),
            "{\"dirs\": {\"\": {\"slots\": 3}, \"SET\": {\"count\": 2, \"slots\": 2}, \"SET\\\\SUB\": {\"count\": 4, "
            "\"slots\": 4}}, \"free\": 1541, \"free_fat\": 1541, \"total\": 1600}\n");
  // SET with SUB and its four files and CHOIR: 4 x 3 + 6 + 2 x 2 blocks more, SET gone from the root.
  ASSERT_EQ(Probe({"ensoniq-delete", File("vol.img"), "SET"}).exitCode, 0);
  // CHOIR's 3072 bytes are the 6 blocks, and the two folders take 2 blocks each: 12 + 6 + 4 = 22,
  // and 1541 + 22 = 1563.
  EXPECT_EQ(Check("vol.img"),
            "{\"dirs\": {\"\": {\"slots\": 2}}, \"free\": 1563, \"free_fat\": 1563, \"total\": 1600}\n");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // Opened after the probe has finished deleting, so it reads the volume as it now stands on disk;
  // PIANO and STRINGS remain.
  EnsoniqVolume v(asker, Device("vol.img"));
  EXPECT_EQ(ListEnsoniqDirectory(v, "", true).size(), 2u);
}

TEST_F(EnsoniqVolumes, EveryFormIsDetectedAndRegistersAsAVirtualDrive) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  for (const char* form : {"vol.img", "vol.gkh", "vol.eda", "vol.ede"}) {
    PrompterAsker asker(batch);
    EXPECT_EQ(GetDeviceType(asker, Device(form)), family::kEnsoniq) << form;
    AddVirtualDrive(asker, File(form), 0, family::kEnsoniq);
  }
  EXPECT_EQ(ListVirtualDrives().size(), 4u);
  // A map that leaves out a block the image still holds does not add up: refused as corrupted.
  Patch("vol.ede", 160 + 16 / 8, {0xFF});
  ScriptedPrompter script;
  // The byte patched above is at 160 + 2 = 162 and covers blocks 16 to 23 at one bit each. The
  // expectation has to be set before the call that shows the message.
  script.ExpectMessage("vol.ede is a corrupted Disk Image.", kOK);
  PrompterAsker asker(script);
  EXPECT_FALSE(AddVirtualDrive(asker, File("vol.ede"), 0, family::kEnsoniq));
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(ListVirtualDrives().size(), 4u);
}

namespace {

// A bare volume of `total` blocks: every block used but the given ones, the free count to match.
std::string BareVolume(const testsupport::TempDir& dir, int32_t total, const std::vector<int32_t>& free) {
  ByteBuffer b(static_cast<size_t>(total) * 512);
  // The block total goes to offset 14 of block 1 and the free count to the start of block 2, both
  // as 4-byte big-endian numbers.
  PutBE(b, 512 + 14, total, 4);
  PutBE(b, 1024, static_cast<int64_t>(free.size()), 4);
  // Used blocks get the end mark 1, as if each were a one-block chain. Free blocks are not
  // written, which relies on the buffer starting out as zeros.
  for (int32_t n = 0; n < total; ++n)
    if (std::find(free.begin(), free.end(), n) == free.end()) PutBE(b, 5 * 512 + 3 * n + 2 * (n / 170), 1, 3);
  const std::string path = (dir / "bare.img").string();
  testsupport::WriteBytes(path, b.vec());
  return "{" + path + "}\\";
}

}  // namespace

TEST(EnsoniqAllocation, FirstFreeRunAndTheWrap) {
  testsupport::TempDir dir;
  std::vector<int32_t> free = {100, 101};
  for (int32_t n = 103; n < 1600; ++n) free.push_back(n);
  // The message goes to the asker handed in.
  ScriptedPrompter script;
  PrompterAsker asker(script);
  EnsoniqVolume v(asker, BareVolume(dir, 1600, free));
  // Blocks 100 and 101 are free but 102 is not, so that gap is too short for three and the first
  // run that fits starts at 103.
  EXPECT_EQ(v.AllocateBlocks(3, asker), (std::vector<int32_t>{103, 104, 105}));
  // All free blocks below the used area: found after the wrap.
  EnsoniqVolume w(asker, BareVolume(dir, 3400, {50, 51, 52}));
  EXPECT_EQ(w.AllocateBlocks(3, asker), (std::vector<int32_t>{50, 51, 52}));
  script.ExpectMessage("Not enough space available on this Ensoniq volume.", kOK);
  // At most three blocks are free, so a request for four shows the message and returns an empty
  // list instead of a partial one.
  EXPECT_TRUE(w.AllocateBlocks(4, asker).empty());
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(script.asked(), (std::vector<std::string>{"Velunor: Not enough space available on this Ensoniq volume."}));
}

TEST_F(EnsoniqVolumes, TargetFoldersHoldAtMost38Files) {
  const std::string pc = dir.path().string();
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The result has one folder per file. Names are upper-cased and the number is right-aligned to
  // 12 characters; files 0 to 37 share folder 1, and file 38 opens folder 2.
  auto forty = GetEnsoniqTargetFolders(asker, pc, 0, 40, "piano");
  ASSERT_EQ(forty.size(), 40u);
  EXPECT_EQ(forty[0], pc + "/PIANO      1");
  EXPECT_EQ(forty[37], pc + "/PIANO      1");
  EXPECT_EQ(forty[38], pc + "/PIANO      2");
  // The fixture's root holds 3 entries: 35 more fit, 36 do not.
  const std::string root = Device("vol.img");
  for (const std::string& f : GetEnsoniqTargetFolders(asker, root, kRootBlock, 35, "PIANO")) EXPECT_EQ(f, root);
  EXPECT_EQ(GetEnsoniqTargetFolders(asker, root, kRootBlock, 36, "PIANO")[35], root + "PIANO      1");
  // 1500 files exceed 38 x 38 = 1444, so a second folder level appears: file 1443 is the last of
  // outer folder 1, in inner folder 38, and file 1444 starts outer folder 2. The four characters
  // between a and b become spaces, so the name cannot act as a path.
  const auto many = GetEnsoniqTargetFolders(asker, pc, 0, 1500, "a/../b");
  EXPECT_EQ(many[1444], pc + "/A    B     2/A    B    1");
  EXPECT_EQ(many[1443], pc + "/A    B     1/A    B   38");
}
