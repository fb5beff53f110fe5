// MPC programs gathered from FAT16 disk images (made with mkfs.fat and mtools by tests/fixtures/make_mpc.py)
// and from program files on the computer, checked against mcopy's copies of the same files.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/akai/mpc_read.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
using testsupport::Probe;
namespace fs = std::filesystem;

namespace {

// Compares two routes to the same bytes: the probe reads a program and its samples out of the
// whole image, while mcopy takes single files out of a slice that holds one partition. GoogleTest
// builds a new fixture object for each test, so a test may damage or add files without disturbing
// the next one.
class MpcDisk : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string img, work;

  void SetUp() override {
    img = (dir / "mpc.img").string();
    work = (dir / "files").string();
    // The script writes both the whole image and the slices A.img, B.img and so on under work. A
    // fatal failure here keeps the test body from running on a half-made disk.
    const auto r = testsupport::Run({"python3", Script(), "disk", img, work});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  static std::string Script() { return (testsupport::FixturesDir() / "make_mpc.py").string(); }
  static ByteBuffer Load(const std::string& path) {
    ByteBuffer b;
    LoadFile(testsupport::FixtureAsker(), path, b);
    return b;
  }
  // mcopy's copy of a file of a partition slice.
  ByteBuffer Mcopy(const std::string& letter, const std::string& name) {
    // The partition letter is part of the output name because A and B both hold a SNARE.SND. The
    // two copies must not land in one file.
    const std::string out = (dir / ("mcopy-" + letter + "-" + name)).string();
    const auto r = testsupport::Run({"mcopy", "-n", "-i", work + "/" + letter + ".img", "::" + name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Load(out);
  }
  struct Row {
    std::string tag, name;
    int64_t offset, size;
  };
  // Runs the probe and turns its tab-separated report into rows of tag, name, offset and size.
  // Offset and size point into the file written to out, so callers load that file and slice it.
  // Lines without exactly four fields are skipped, so a lost row shows up in the callers' row
  // counts.
  std::vector<Row> Read(const std::string& source, const std::string& out) {
    const auto r = Probe({"mpc-read", source, out});
    EXPECT_EQ(r.exitCode, 0) << source << r.err;
    std::vector<Row> rows;
    for (auto& f : testsupport::TsvRows(r.out))
      if (f.size() == 4) rows.push_back({f[0], f[1], std::stoll(f[2]), std::stoll(f[3])});
    return rows;
  }
};

TEST_F(MpcDisk, SlicesPassFsck) {
  for (const char* s : {"A", "B", "C"}) {
    // With -n fsck.fat checks without changing the slice. A slice with a broken FAT would make
    // mcopy useless as the reference for the other tests.
    const auto r = testsupport::Run({"fsck.fat", "-n", work + "/" + s + ".img"});
    EXPECT_EQ(r.exitCode, 0) << s << r.out << r.err;
  }
}

TEST_F(MpcDisk, ProgramAndSamplesEqualMcopysCopies) {
  const std::string out = (dir / "prog1.mpc").string();
  const auto rows = Read("{" + img + "}\\Partition A\\PROG1.PGM", out);
  // Fatal, because the loop below uses the row number as an index into the three entries of want.
  ASSERT_EQ(rows.size(), 3u);
  const ByteBuffer image = Load(out);
  const struct {
    const char* tag;
    const char* name;
    const char* file;  // the short name mcopy knows
  } want[] = {{"MPCP", "PROG1", "PROG1.PGM"}, {"MPCS", "KICKSNARE.snd", "KICK.SND"}, {"MPCS", "SNARE.snd", "SNARE.SND"}};
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].tag, want[i].tag);
    EXPECT_EQ(rows[i].name, want[i].name);
    // KICK.SND was written into freed clusters and on behind SNARE: read along its chain.
    EXPECT_TRUE(image.Slice(rows[i].offset, rows[i].size) == Mcopy("A", want[i].file)) << want[i].file;
  }
  // The search ignores case and returns where the record starts, not its data. Going back from the
  // data of SNARE.snd: 8 bytes of data tag and size, 10 for the nine-letter name with its padding
  // byte, 8 for the sample tag and name length.
  EXPECT_EQ(akai::FindMPCSample(image, "snare.SND"), rows[2].offset - 8 - 10 - 8);
  // Zero is the answer for a name without a record.
  EXPECT_EQ(akai::FindMPCSample(image, "GHOST.snd"), 0);
}

TEST_F(MpcDisk, SampleNamedTwiceGivesTwoPairsAndMissingOnesAreLeftOut) {
  const auto rows = Read("{" + img + "}\\Partition B\\prog2.pgm", (dir / "prog2.mpc").string());
  // One program row and two SNARE rows: samples the program names but the partition lacks add no
  // row and do not make the read fail.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].name, "SNARE.snd");
  EXPECT_EQ(rows[2].name, "SNARE.snd");
  EXPECT_EQ(rows[1].size, rows[2].size);
  // Partition B's clusters are two blocks long: its files are found by its own boot sector.
  const ByteBuffer image = Load((dir / "prog2.mpc").string());
  EXPECT_TRUE(image.Slice(rows[0].offset, rows[0].size) == Mcopy("B", "PROG2.PGM"));
  EXPECT_TRUE(image.Slice(rows[1].offset, rows[1].size) == Mcopy("B", "SNARE.SND"));
}

TEST_F(MpcDisk, BulkOfOnePartitionFillsOnlyItsFolder) {
  const std::string dest = (dir / "out").string();
  const auto r = Probe({"mpc-bulk", "{" + img + "}\\Partition C", "--target", "198", "--dest", dest});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> top;
  for (auto& e : fs::directory_iterator(dest)) top.push_back(e.path().filename().string());
  // Compared as a whole list, so a folder made for partition A or B would fail the test too.
  EXPECT_EQ(top, std::vector<std::string>{"Partition C"});
  ASSERT_TRUE(fs::exists(fs::path(dest) / "Partition C" / "HAT.wav")) << r.out;
  // soxi -s prints the sample count, which shows that the WAV holds real audio and not just a
  // header.
  const auto soxi = testsupport::Run({"soxi", "-s", (fs::path(dest) / "Partition C" / "HAT.wav").string()});
  EXPECT_EQ(soxi.out, "700\n");

  const std::string all = (dir / "all").string();
  // Without a partition in the source path the whole disk is translated, and the partition folders
  // move one level down, into "MPC Disk".
  const auto w = Probe({"mpc-bulk", "{" + img + "}", "--target", "198", "--dest", all});
  ASSERT_EQ(w.exitCode, 0) << w.err;
  for (const char* p : {"Partition A/KICKSNARE.wav", "Partition A/SNARE.wav", "Partition B/SNARE.wav",
                        "Partition C/HAT.wav"})
    EXPECT_TRUE(fs::exists(fs::path(all) / "MPC Disk" / p)) << p << w.out;
}

TEST_F(MpcDisk, DamagedDisksFailInOneLineAndWriteNothing) {
  BatchPrompter batch;
  const ByteBuffer good = Load(img);
  const int64_t reserved = GetWordLE(good, 14), spf = GetWordLE(good, 22);
  // The first FAT follows the reserved sectors and the root directory follows both FAT copies.
  // With 1 reserved sector and 32 sectors per FAT, for example, fat would be 512 and root (1 + 64)
  // * 512 = 33280.
  const int64_t fat = reserved * 512, root = (reserved + 2 * spf) * 512;
  int64_t kick = -1;
  // Directory entries are 32 bytes long. The first 16 are searched, and kick stays -1 if none of
  // them starts with KICK, which the check after the loop catches before the value is used as an
  // offset.
  for (int64_t e = root; e < root + 16 * 32; e += 32)
    if (good.Slice(e, 4).ToString() == "KICK") kick = e;
  ASSERT_GE(kick, 0);
  const int32_t first = GetWordLE(good, kick + 26);
  // A FAT16 entry is two bytes and holds the number of the next cluster, so the link of cluster 5
  // would be at fat + 10. The loop case needs KICK.SND to span at least two clusters.
  const int32_t second = GetWordLE(good, fat + 2 * first);
  struct Case {
    const char* what;
    int64_t at, value;
  };
  const Case cases[] = {
      {"loop", fat + 2 * second, first},       // the second cluster points back to the first
      {"past the volume", kick + 26, 60000},   // the first cluster lies beyond the last
      {"early end", fat + 2 * first, 0xFFFF},  // the chain ends before the size is covered
  };
  for (const Case& c : cases) {
    // Starts from the intact image each time, so that a case has just its own two damaged bytes.
    ByteBuffer bad = good;
    PutLE(bad, c.at, c.value, 2);
    const std::string path = (dir / (std::string(c.what) + ".img")).string();
    PrompterAsker asker(batch);
    SaveFile(asker, path, bad);
    const std::string out = (dir / (std::string(c.what) + ".mpc")).string();
    const auto r = Probe({"mpc-read", "{" + path + "}\\Partition A\\PROG1.PGM", out});
    EXPECT_NE(r.exitCode, 0) << c.what;
    // Exactly one newline on stderr: the failure is reported once, not again by each caller on the
    // way out.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.what;
  }
}

// Works on program and sample files in ordinary folders, with no disk image involved. Make passes
// its arguments to the script, the kind of file first and the output path second, and returns that
// path.
class MpcFiles : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string Make(const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {"python3", (testsupport::FixturesDir() / "make_mpc.py").string()};
    cmd.insert(cmd.end(), args.begin(), args.end());
    const auto r = testsupport::Run(cmd);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return args.size() > 1 ? args[1] : "";
  }
};

TEST_F(MpcFiles, ProgramFileFindsSamplesBesideItUnderLegalNames) {
  const fs::path folder = dir / "kit";
  fs::create_directories(folder);
  const std::string pgm = (folder / "KIT.PGM").string();
  // Four names with different fates: kick has a .snd file, PAD has just a .wav, ../SECRET would
  // reach an existing file one folder up, and NONE has no file at all.
  Make({"pgm", pgm, "KIT", "kick", "PAD", "../SECRET", "NONE"});
  Make({"snd", (folder / "KICK.snd").string(), "KICK", "100"});
  Make({"snd", (folder / "PAD.wav").string(), "PAD", "50"});  // only a .wav of this one
  Make({"snd", (dir / "SECRET.snd").string(), "SECRET", "10"});
  const auto r = Probe({"mpc-read", pgm, (dir / "kit.mpc").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto rows = testsupport::TsvRows(r.out);
  // The program, KICK and PAD. SECRET.snd exists in the parent folder, so a fourth row would mean
  // that a name from the program had led out of the kit folder.
  ASSERT_EQ(rows.size(), 3u) << r.out;
  EXPECT_EQ(rows[0][0], "MPCP");
  EXPECT_EQ(rows[0][1], "KIT");
  EXPECT_EQ(rows[0][3], std::to_string(fs::file_size(pgm)));
  EXPECT_EQ(rows[1][1], "KICK");
  EXPECT_EQ(rows[1][3], std::to_string(fs::file_size(folder / "KICK.snd")));
  EXPECT_EQ(rows[2][1], "PAD");
  EXPECT_EQ(rows[2][3], std::to_string(fs::file_size(folder / "PAD.wav")));
}

TEST_F(MpcFiles, ExtractionGathersTheProgramFileItself) {
  const fs::path folder = dir / "kit";
  fs::create_directories(folder);
  const std::string pgm = (folder / "KIT.PGM").string();
  Make({"pgm", pgm, "KIT", "KICK", "SNARE"});
  Make({"snd", (folder / "KICK.snd").string(), "KICK", "100"});
  Make({"snd", (folder / "SNARE.snd").string(), "SNARE", "60"});
  const std::string out = (dir / "out").string();
  const auto r = Probe({"extract", pgm, "--target", "198", "--dest", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The sample counts are those given to the script, so a mix-up of the two samples would show.
  EXPECT_EQ(testsupport::Run({"soxi", "-s", out + "/KICK.wav"}).out, "100\n") << r.out;
  EXPECT_EQ(testsupport::Run({"soxi", "-s", out + "/SNARE.wav"}).out, "60\n") << r.out;
}

TEST_F(MpcFiles, CountPastTheFileFails) {
  const std::string pgm = (dir / "BAD.PGM").string();
  // A zeroed 40-byte program whose sample count is the 16-bit word at offset 2.
  ByteBuffer p(40);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  PutLE(p, 2, 5, 2);  // five names need 89 bytes
  SaveFile(asker, pgm, p);
  const std::string out = (dir / "bad.mpc").string();
  const auto r = Probe({"mpc-read", pgm, out});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("5 samples"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
  // Stored as FF FF. Whether that is read as -1 or as 65535, it has to be refused.
  PutLE(p, 2, -1, 2);
  SaveFile(asker, pgm, p);
  EXPECT_NE(Probe({"mpc-read", pgm, out}).exitCode, 0);
}

TEST(MpcNames, EntryNamesAndRecords) {
  struct Case {
    std::string first, ext, second, want;
  };
  // Letters come out in upper case, the extension in lower case, and blanks or zeros at the end
  // are dropped. The byte 0x7F becomes a dash. Its literal is split before the B because B is a
  // hex digit and would otherwise be read as part of the escape.
  const Case cases[] = {
      {"KICK    ", "SND", "SNARE\0\0\0", "KICKSNARE.snd"},
      {"kick    ", "snd", "snare   ", "KICKSNARE.snd"},
      {"PROG1   ", "PGM", std::string(8, '\0'), "PROG1.pgm"},
      {"A\x7f" "B     ", "WAV", "        ", "A-B.wav"},
  };
  for (const Case& c : cases) {
    ByteBuffer e(32);
    for (int i = 0; i < 8; ++i) e[i] = static_cast<uint8_t>(c.first[static_cast<size_t>(i)]);
    for (int i = 0; i < 3; ++i) e[8 + i] = static_cast<uint8_t>(c.ext[static_cast<size_t>(i)]);
    // The second half of the long name sits at bytes 12 to 19 of the entry, which plain FAT uses
    // for reserved, time and date fields. That is why mcopy sees just the short name.
    for (int i = 0; i < 8; ++i) e[12 + i] = static_cast<uint8_t>(c.second[static_cast<size_t>(i)]);
    EXPECT_EQ(akai::GetMPCFileName(e, 0), c.want) << c.want;
  }
  // An odd name is followed by one zero byte before the data tag.
  ByteBuffer r;
  akai::MakeMPCRecord(r, "MPCS", "HAT", 7);
  // Tag and name length take 8 bytes, HAT with its padding 4, the data tag and size 8. The 7 data
  // bytes are announced but not appended, so the caller has to add them.
  ASSERT_EQ(r.size(), 8u + 4u + 8u);
  EXPECT_EQ(r[11], 0);
  EXPECT_EQ(r.Slice(12, 4).ToString(), "MPCD");
  EXPECT_EQ(GetDWordLE(r, 16), 7u);
}

}  // namespace
