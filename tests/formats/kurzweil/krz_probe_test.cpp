// Kurzweil disks made with mkfs.fat and mtools from tests/fixtures/make_krz.py files, read and translated
// through velunor-probe, and checked against mcopy and the fixture's own reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/settings.h"
#include "support/test_support.h"

using testsupport::Probe;
namespace fs = std::filesystem;

namespace {

// Each test builds its input in dir with the Python fixture scripts, runs velunor-probe on it and
// compares the result with a second reading by mcopy or the fixture script. A disk path handed to
// the probe has the form {image}\FOLDER\NAME, optionally with a program name after the file. The
// helpers use EXPECT, so a failing script marks the test failed but lets it run on with whatever
// output there was.
class KurzweilDisks : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;

  // Returns the script's standard output, which is where the checking commands such as
  // same-samples and eos-data print the text that the tests search.
  std::string Krz(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / "make_krz.py").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }
  // A name may hold folders, as in "set/BANK1.KRZ", but nothing is created here: the folder has to
  // exist before a script writes into it.
  std::string File(const std::string& name) { return (dir / name).string(); }
  // The wrap argument is left off when empty, so the script gets three arguments for a plain image
  // and four for a wrapped one.
  std::string Disk(const std::string& name, const std::string& layout, const std::string& wrap = {}) {
    std::vector<std::string> a{"disk", File(name), layout};
    if (!wrap.empty()) a.push_back(wrap);
    Krz(a);
    return File(name);
  }
  static std::vector<uint8_t> Mcopy(const std::string& image, const std::string& inner) {
    // In mtools "::" stands for the image given with -i and "-" for standard output, so the file's
    // bytes come back in r.out without a temporary copy.
    const auto r = testsupport::Run({"env", "MTOOLS_SKIP_CHECK=1", "mcopy", "-n", "-i", image, "::" + inner, "-"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return {r.out.begin(), r.out.end()};
  }
  // The offset is clamped to the size, so a file shorter than the offset gives an empty vector and
  // a failed comparison instead of an iterator past the end.
  static std::vector<uint8_t> From(const std::string& path, size_t at) {
    const std::vector<uint8_t> b = testsupport::ReadBytes(path);
    return {b.begin() + static_cast<std::ptrdiff_t>(std::min(at, b.size())), b.end()};
  }
  // sha256sum prints 64 hex digits and then the path; cutting there keeps the path out of the
  // comparison.
  static std::string Sha(const std::string& path) { return testsupport::Run({"sha256sum", path}).out.substr(0, 64); }
  // Cuts off everything the dump prints before the grid. A dump without a grid gives an empty
  // string, and two of those compare equal, so a caller must also check that one of them is not
  // empty.
  static std::string GridOf(const std::string& dump) {
    const size_t at = dump.find("\"grid\": ");
    return at == std::string::npos ? std::string() : dump.substr(at);
  }
};

TEST_F(KurzweilDisks, FilesReadThroughTheirChainsEqualWhatMcopyReads) {
  const std::string img = Disk("k.img", "read");
  // Interleaved copies and deletes left PIANO.KRZ in two runs of clusters.
  const auto chain = testsupport::Run({"env", "MTOOLS_SKIP_CHECK=1", "mshowfat", "-i", img, "::SUB/PIANO.KRZ"});
  ASSERT_EQ(chain.exitCode, 0) << chain.err;
  // mshowfat prints each run of clusters as <first-last>, so "> <" appears only when there are at
  // least two runs. Without this check the test could pass on a file that lies in one piece.
  EXPECT_NE(chain.out.find("> <"), std::string::npos) << chain.out;
  const std::vector<uint8_t> piano = Mcopy(img, "SUB/PIANO.KRZ"), drums = Mcopy(img, "SUB/DRUMS.KRZ");
  ASSERT_GT(piano.size(), 16384u * 2);
  for (const std::string wrap : {"", "insignia", "bootcode"}) {
    SCOPED_TRACE(wrap);
    // Wrapped images are built from the same "read" layout, so the bytes mcopy took from the plain
    // image are the expected ones for all three passes.
    const std::string disk = wrap.empty() ? img : Disk(wrap + ".img", "read", wrap);
    for (const auto& [name, want] : {std::pair{"PIANO.krz", piano}, std::pair{"DRUMS.krz", drums}}) {
      const auto r = Probe({"krz-read", "{" + disk + "}\\SUB\\" + std::string(name), File("out.img")});
      ASSERT_EQ(r.exitCode, 0) << r.err;
      // The probe's output is one 512-byte block followed by the file's data, so the comparison
      // starts at 512.
      EXPECT_EQ(From(File("out.img"), 512), want) << name;
      const std::vector<uint8_t> block = testsupport::ReadBytes(File("out.img"));
      // The block opens like a FAT directory entry: eight characters of name padded with blanks,
      // then three of extension, 5 + 3 + 3 = 11. Taking five letters works because PIANO and DRUMS
      // are both that long.
      EXPECT_EQ(std::string(block.begin(), block.begin() + 11), std::string(name).substr(0, 5) + "   KRZ");
      // A directory entry takes 32 bytes; the other 480 of the block must be zero.
      EXPECT_EQ(std::vector<uint8_t>(block.begin() + 32, block.begin() + 512), std::vector<uint8_t>(480, 0));
    }
    if (!wrap.empty()) fs::remove(disk);
  }
}

// The "long" layout makes SUB outgrow one cluster, so a lookup has to follow the folder's own
// chain. A name that is absent must end in a "not found" error.
TEST_F(KurzweilDisks, AFolderLongerThanAClusterIsReadThroughItsChain) {
  const std::string img = Disk("long.img", "long");
  const auto r = Probe({"krz-read", "{" + img + "}\\SUB\\PIANO.krz", File("out.img")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(From(File("out.img"), 512), Mcopy(img, "SUB/PIANO.KRZ"));
  const auto missing = Probe({"krz-read", "{" + img + "}\\SUB\\NOPE.krz", File("none.img")});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("not found"), std::string::npos) << missing.err;
}

TEST_F(KurzweilDisks, OneProgramKeepsItsGridSamplesAndData) {
  const std::string img = Disk("k.img", "read");
  Krz({"file", "piano", File("piano.krz")});
  // One level below the file the path names a program, and the output then holds that program with
  // what it depends on.
  const auto r = Probe({"krz-read", "{" + img + "}\\SUB\\PIANO.krz\\Piano", File("one.img")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<uint8_t> one = testsupport::ReadBytes(File("one.img"));
  // Here the name in the block comes from the program and keeps its lower case, unlike the file
  // names above.
  EXPECT_EQ(std::string(one.begin(), one.begin() + 11), "Piano   KRZ");
  EXPECT_LT(one.size(), fs::file_size(File("piano.krz")) / 2);  // the big sample of the other program stays out
  const auto full = Probe({"krz-dump", File("piano.krz"), "--grid", "Piano"});
  const auto part = Probe({"krz-dump", File("one.img"), "--grid", "Piano"});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  ASSERT_EQ(part.exitCode, 0) << part.err;
  // Guards the next comparison, which two dumps without a grid would also pass.
  EXPECT_FALSE(GridOf(full.out).empty());
  EXPECT_EQ(GridOf(part.out), GridOf(full.out));
  // Both keymaps of layer 1, the high velocity level and layer 2's base sample are placed.
  for (const char* want : {"\"sample\": 203", "\"sample\": 204", "\"sample\": 205", "\"keymapSlot\": 0"})
    EXPECT_NE(GridOf(full.out).find(want), std::string::npos) << want;
  // The fixture script compares the sample data of both files, so this check does not rest on the
  // probe's own reader. The ids 200 to 205 must all be found.
  const std::string check = Krz({"same-samples", File("piano.krz"), File("one.img")});
  EXPECT_NE(check.find("\"samples\": [200, 201, 202, 203, 204, 205]"), std::string::npos) << check;
  EXPECT_NE(check.find("\"problems\": []"), std::string::npos) << check;
}

TEST_F(KurzweilDisks, SplitSetsJoinFromTheirFirstPart) {
  fs::create_directories(dir / "set");
  for (int i = 1; i <= 3; ++i)
    Krz({"file", "bank" + std::to_string(i), File("set/BANK" + std::to_string(i) + ".KRZ")});
  const auto r = Probe({"krz-join", File("set/BANK1.KRZ"), File("joined.krz")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The script joins the same parts on its own, and both results must agree byte for byte.
  Krz({"join", File("set/BANK1.KRZ"), File("python.krz")});
  EXPECT_EQ(testsupport::ReadBytes(File("joined.krz")), testsupport::ReadBytes(File("python.krz")));
  const auto later = Probe({"krz-join", File("set/BANK3.KRZ"), File("later.krz")});
  EXPECT_NE(later.exitCode, 0);
  EXPECT_NE(later.err.find("This file is part of a split file set, and it is not the first file."),
            std::string::npos)
      << later.err;
  // The refused join leaves an empty target behind. file_size throws when the file is missing, so
  // this line also needs the target to exist.
  EXPECT_EQ(fs::file_size(File("later.krz")), 0u);
  // With the check turned off a later part is taken as it is.
  velunor::SaveOption("KurzweilIgnoreSplitFileCheck", "1");
  // BANK3 comes out alone and unchanged, with no other part joined to it.
  ASSERT_EQ(Probe({"krz-join", File("set/BANK3.KRZ"), File("as-is.krz")}).exitCode, 0);
  EXPECT_EQ(testsupport::ReadBytes(File("as-is.krz")), testsupport::ReadBytes(File("set/BANK3.KRZ")));
}

TEST_F(KurzweilDisks, BulkCopiesMirrorTheDiskAndCancelWritesNothing) {
  const std::string img = Disk("b.img", "bulk");
  const auto r = Probe({"krz-bulk", "{" + img + "}", "--target", "212", "--dest", File("out")});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  // Copies go into a folder named after the image, b for b.img, with the disk's folders below it.
  // Names stay as they are on the disk while extensions turn to lower case.
  for (const auto& [host, inner] : {std::pair{"b/PIANO.krz", "PIANO.KRZ"}, std::pair{"b/DRUMS.krz", "DRUMS.KRZ"},
                                    std::pair{"b/SUB/STRINGS.k25", "SUB/STRINGS.K25"}})
    EXPECT_EQ(testsupport::ReadBytes(File("out/" + std::string(host))), Mcopy(img, inner)) << host;
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(File("out")))
    if (e.is_regular_file()) ++files;
  // The loop above proves the three expected files; the count proves there are no others.
  EXPECT_EQ(files, 3u);
  // Cancel at the "exists" question: nothing is written.
  fs::create_directories(File("again/b"));
  {
    // One line holds the kind of prompt, a part of its text and the reply, split by tabs; 2 is
    // Cancel. The stream is a temporary, so the file is complete before the probe starts.
    std::ofstream(File("answers")) << "message\texists. Do you still want to translate\t2\n";
  }
  const auto c = Probe({"krz-bulk", "{" + img + "}", "--target", "212", "--dest", File("again"), "--answers",
                        File("answers")});
  EXPECT_NE(c.exitCode, 0);
  EXPECT_TRUE(fs::is_empty(File("again/b")));
  // A target without a translator (no EXS24 writer in this program) is refused before any folder is made.
  const auto refused = Probe({"krz-bulk", "{" + img + "}", "--target", "225", "--dest", File("exs")});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.err.find("not supported"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(File("exs/b")));
}

// Damages one file's chain and answers the read error with "continue". The run must then succeed,
// leave out PIANO and still copy the other two exactly.
TEST_F(KurzweilDisks, BulkGoesOnPastAFileThatCannotBeRead) {
  const std::string img = Disk("b.img", "bulk");
  const auto chain = testsupport::Run({"env", "MTOOLS_SKIP_CHECK=1", "mshowfat", "-i", img, "::PIANO.KRZ"});
  const size_t lt = chain.out.find('<');
  ASSERT_NE(lt, std::string::npos) << chain.out;
  {
    std::fstream f(img, std::ios::binary | std::ios::in | std::ios::out);
    // The FAT begins after one 512-byte block and has two bytes per cluster: for a first cluster
    // of 5 the entry is at 512 + 10 = 522.
    f.seekp(512 + 2 * std::stoi(chain.out.substr(lt + 1)));
    // The length is given because the data is zero bytes, which a C string would treat as its end.
    f.write("\0\0", 2);
  }
  std::ofstream(File("answers")) << "message\tError reading Kurzweil disk. Do you want to continue\t6\n";
  const auto r = Probe({"krz-bulk", "{" + img + "}", "--target", "212", "--dest", File("out"), "--answers",
                        File("answers")});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_FALSE(fs::exists(File("out/b/PIANO.krz")));
  EXPECT_EQ(testsupport::ReadBytes(File("out/b/DRUMS.krz")), Mcopy(img, "DRUMS.KRZ"));
  EXPECT_EQ(testsupport::ReadBytes(File("out/b/SUB/STRINGS.k25")), Mcopy(img, "SUB/STRINGS.K25"));
}

TEST_F(KurzweilDisks, MacFilesListTheirReferences) {
  Krz({"file", "mac", File("refs.mac")});
  const auto r = Probe({"mac-dump", File("refs.mac")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"records\": 2"), std::string::npos) << r.out;
  // The dump escapes backslashes, so each one in the path is printed as two, and each of those is
  // written as two again in this literal.
  EXPECT_NE(r.out.find("C:\\\\KURZ\\\\SUB\\\\PIANO"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DE AD BE EF"), std::string::npos) << r.out;
}

TEST_F(KurzweilDisks, EosBanksBecomeSamplesOnlyKurzweilFiles) {
  std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "eos",
                                File("bank.eos")};
  ASSERT_EQ(testsupport::Run(argv).exitCode, 0);
  fs::create_directories(File("krz"));
  const auto r = Probe({"translate", File("bank.eos"), "--target", "212", "--dest", File("krz")});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string out = File("krz/bank.krz");
  ASSERT_TRUE(fs::exists(out));
  const auto dump = Probe({"krz-dump", out});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // Mono Loop 300 frames loop 20, Stereo Loop 200 frames loop 10, at 44.1 kHz, the bank's root key 56.
  for (const char* want : {"\"frames\": 300", "\"frames\": 200", "\"rate\": 44100", "\"root\": 56",
                           "\"stereo\": true", "\"loop\": true"})
    EXPECT_NE(dump.out.find(want), std::string::npos) << want << "\n" << dump.out;
  const std::string check = Krz({"eos-data", File("bank.eos"), out});
  EXPECT_NE(check.find("\"problems\": []"), std::string::npos) << check;
  // Searching for the whole object ties the values to one sample; the loop above only shows that
  // each value occurs somewhere in the dump.
  EXPECT_NE(check.find("{\"id\": 200, \"channels\": 1, \"frames\": 300, \"loopStart\": 20, \"loop\": true}"),
            std::string::npos)
      << check;
  EXPECT_NE(check.find("{\"id\": 201, \"channels\": 2, \"frames\": 200, \"loopStart\": 10, \"loop\": true}"),
            std::string::npos)
      << check;
}

TEST_F(KurzweilDisks, DamagedFilesAndChainsGiveOneLineAndNeverHang) {
  Krz({"file", "piano", File("piano.krz")});
  const std::vector<uint8_t> good = testsupport::ReadBytes(File("piano.krz"));
  // Each edit works on a fresh copy of the good file, so the damage of one case does not carry
  // over to the next.
  auto mutate = [&](const std::string& name, auto edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    std::ofstream(File(name), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                       static_cast<std::streamsize>(b.size()));
    return File(name);
  };
  // The sum is 64, so the segment case below changes byte 80.
  const size_t layer1 = 32 + 10 + 6 + 16;  // program 1's body ("Piano" with its NUL is 6 bytes) then tag 8
  struct Case { std::string name; std::function<void(std::vector<uint8_t>&)> edit; } cases[] = {
      {"zero.krz", [](std::vector<uint8_t>& b) { b[32] = b[33] = b[34] = b[35] = 0; }},
      {"positive.krz", [](std::vector<uint8_t>& b) { b[32] = 0, b[33] = 0, b[34] = 1, b[35] = 0; }},
      {"segment.krz", [&](std::vector<uint8_t>& b) { b[layer1 + 16] = 1; }},  // an unknown tag of size 0
  };
  for (const Case& c : cases) {
    const std::string path = mutate(c.name, c.edit);
    const std::string before = Sha(path);
    // timeout ends the probe after 10 seconds and then exits with 124, so a reader stuck in a loop
    // shows up as a failed check and not as a hanging test.
    const auto r = testsupport::Run({"timeout", "10", (fs::path(VELUNOR_BIN_DIR) / "velunor-probe").string(),
                                     "krz-dump", path, "--grid", "1"});
    EXPECT_NE(r.exitCode, 124) << c.name;
    // A damaged file may still be dumped with success; only when the probe fails must it print
    // exactly one line.
    if (r.exitCode != 0) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << r.err;
    }
    EXPECT_EQ(Sha(path), before);
  }
  // A chain that ends early: the entry of the file's first cluster marked free.
  const std::string img = Disk("k.img", "read");
  const auto chain = testsupport::Run({"env", "MTOOLS_SKIP_CHECK=1", "mshowfat", "-i", img, "::SUB/PIANO.KRZ"});
  const size_t lt = chain.out.find('<');
  ASSERT_NE(lt, std::string::npos) << chain.out;
  // stoi stops at the first character that is not a digit, so "<12-20>" gives 12, the start of the
  // first run.
  const int first = std::stoi(chain.out.substr(lt + 1));
  {
    std::fstream f(img, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(512 + 2 * first);  // FAT 1 follows the one reserved block
    const char zero[2] = {0, 0};
    f.write(zero, 2);
  }
  // Hashed after the damage is done, so the comparison at the end shows that the probe itself did
  // not write to the image.
  const std::string before = Sha(img);
  const auto r = testsupport::Run({"timeout", "10", (fs::path(VELUNOR_BIN_DIR) / "velunor-probe").string(),
                                   "krz-read", "{" + img + "}\\SUB\\PIANO.krz", File("piano.img")});
  EXPECT_NE(r.exitCode, 124);
  // Together with the line above this asks for the probe's own error: neither success nor the time
  // limit will do.
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("cluster chain ends"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(Sha(img), before);
}

}  // namespace
