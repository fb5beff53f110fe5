// Failures through the probe as a user meets them: every run that writes nothing, or fails, exits
// non-zero with exactly one line on stderr saying why; a run that wrote part of what was asked exits 0 and
// names what was left out on stderr; the runs that used to write nothing or fail now write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class FailureExits : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;

  std::string File(const std::string& name) const { return (dir / name).string(); }
  void Run(const std::vector<std::string>& argv) {
    const auto r = testsupport::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  void SetUp() override {
    Run({"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", File("tone.wav"), "synth", "0.2", "sine", "440"});
    testsupport::WriteText(File("ok.sfz"), "<region> sample=tone.wav key=60\n");
    testsupport::WriteText(File("missing.sfz"), "<region> sample=gone1.wav key=60\n<region> sample=gone2.wav key=62\n");
    std::vector<uint8_t> noise(3000);
    uint32_t x = 12345;
    for (auto& b : noise) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
    testsupport::WriteBytes(File("noise.sfz"), noise);
    // A HALion program over tone.wav, and its first 1000 bytes.
    testsupport::WriteText(File("h.json"),
                           R"({"samples": [{"path": "tone.wav", "name": "tone", "keys": [0, 127], "root": 60}],)"
                           R"( "programs": []})");
    Run({"python3", (testsupport::FixturesDir() / "make_halion.py").string(), File("prog.fxp"), File("h.json")});
    std::vector<uint8_t> fxp = testsupport::ReadBytes(File("prog.fxp"));
    fxp.resize(1000);
    testsupport::WriteBytes(File("cut.fxp"), fxp);
    // An S5000 program whose zones play "AKP LOW" and "AKP HIGH" beside it.
    fs::create_directories(dir / "akp");
    Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "akp", "splits", File("akp/prog.akp")});
    fs::copy_file(File("tone.wav"), File("akp/AKP LOW.wav"));
    fs::copy_file(File("tone.wav"), File("akp/AKP HIGH.wav"));
    // An Akai disk of three partitions, cut inside the table's first partition and inside its third.
    Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "bulk", File("bulk.img")});
    std::vector<uint8_t> disk = testsupport::ReadBytes(File("bulk.img"));
    for (const auto& [name, size] : {std::pair<std::string, size_t>{"cut-early.img", 300000},
                                     {"cut-late.img", disk.size() * 2 / 3}}) {
      std::vector<uint8_t> part(disk.begin(), disk.begin() + static_cast<long>(size));
      testsupport::WriteBytes(File(name), part);
    }
    testsupport::WriteText(File("a-file"), "not a folder\n");
    // An Akai disk the unprivileged run may read but not write, and a volume image to write onto it.
    Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "four", File("locked.img")});
    Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", "piano", File("piano.ak1")});
    // A folder the unprivileged run may read but not write, and a data folder it may write.
    fs::create_directories(dir / "locked");
    fs::create_directories(dir / "nobody-home");
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "nobody-home", fs::perms::all);
    fs::permissions(dir / "locked", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      if (e.is_regular_file()) fs::permissions(e.path(), fs::perms::others_read, fs::perm_options::add);
    fs::permissions(dir / "akp", fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(File("locked.img"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
};

TEST_F(FailureExits, EveryFailingRunExitsNonZeroWithOneLineSayingWhy) {
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::string says;         // a fragment of the stderr line
    bool unprivileged = false;  // run as a user whom the folder's permissions bind
  };
  const std::string out = File("out");
  const std::vector<Case> cases = {
      {"SFZ whose samples are all missing, into the Fantom",
       {"translate", File("missing.sfz"), "--target", "305", "--dest", out}, "Nothing was converted"},
      {"SFZ whose samples are all missing, into .gig",
       {"translate", File("missing.sfz"), "--target", "202", "--dest", out}, "Nothing was converted"},
      {"SFZ whose samples are all missing, into an Akai image",
       {"translate", File("missing.sfz"), "--target", "207", "--dest", out}, "Nothing was converted"},
      {"random bytes as .sfz", {"translate", File("noise.sfz"), "--target", "237", "--dest", out},
       "Nothing was converted"},
      {"a cut HALion program, into the Fantom", {"translate", File("cut.fxp"), "--target", "305", "--dest", out},
       "Nothing was converted"},
      {"a cut HALion program, into .gig", {"translate", File("cut.fxp"), "--target", "202", "--dest", out},
       "Nothing was converted"},
      {"akai-bulk of a disk cut inside its first partition",
       {"akai-bulk", "{" + File("cut-early.img") + "}", "--target", "202", "--dest", out},
       "run past the end of the medium"},
      {".gig into a destination that is a file", {"translate", File("ok.sfz"), "--target", "202", "--dest",
                                                  File("a-file")},
       "cannot create a file"},
      {".gig into a folder the user may not write",
       {"translate", File("ok.sfz"), "--target", "202", "--dest", File("locked")}, "cannot create a file", true},
      {"an S3000 image into a folder the user may not write",
       {"translate", File("ok.sfz"), "--target", "207", "--dest", File("locked")}, "Permission denied", true},
      {"an S1000 image into a folder the user may not write",
       {"translate", File("ok.sfz"), "--target", "208", "--dest", File("locked")}, "Permission denied", true},
      {"an SFZ onto an Akai volume of a disk the user may not write",
       {"translate", File("ok.sfz"), "--target", "34", "--dest", "{" + File("locked.img") + "}\\Partition A\\VOL1"},
       "Permission denied", true},
      {"akai-write onto a disk the user may not write",
       {"akai-write", "{" + File("locked.img") + "}\\Partition A\\VOL1", File("piano.ak1")}, "Permission denied",
       true},
  };
  const std::string lockedSha = testsupport::Sha256(File("locked.img"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    testsupport::RunResult r;
    if (c.unprivileged) {
      const std::string report = File("unprivileged.txt");
      ASSERT_TRUE(testsupport::RunUnprivileged([&] {
        ::setenv("VELUNOR_HOME", File("nobody-home").c_str(), 1);
        // The run's own temporary folder lies where that user may write, whatever TMPDIR the suite runs under.
        ::setenv("TMPDIR", File("nobody-home").c_str(), 1);
        const auto u = testsupport::Probe(c.args);
        std::ofstream(report) << u.exitCode << "\n" << u.err;
      }));
      const std::string text = testsupport::ReadText(report);
      r.exitCode = std::stoi(text.substr(0, text.find('\n')));
      r.err = text.substr(text.find('\n') + 1);
    } else {
      r = testsupport::Probe(c.args);
    }
    EXPECT_NE(r.exitCode, 0) << r.out;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(File("locked")));
    EXPECT_EQ(testsupport::Sha256(File("locked.img")), lockedSha);
    std::error_code ec;
    EXPECT_TRUE(!fs::exists(out, ec) || fs::is_empty(out)) << "something was written";
  }
}

TEST_F(FailureExits, RunsThatWroteNothingNowWriteAndPartsLeftOutAreNamed) {
  // An .akp into the Fantom plays the converted sample copies: both splits reach the card's multisample.
  const std::string card = File("card");
  auto r = testsupport::Probe({"translate", File("akp/prog.akp"), "--target", "305", "--dest", card});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  std::vector<std::string> svd, wavs;
  for (const auto& e : fs::recursive_directory_iterator(card)) {
    if (e.path().extension() == ".svd") svd.push_back(e.path().string());
    if (e.path().filename().string().rfind("smpl", 0) == 0 && e.path().extension() == ".wav")
      wavs.push_back(e.path().string());
  }
  ASSERT_EQ(svd.size(), 1u);
  EXPECT_EQ(wavs.size(), 2u);
  const auto keys =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "svd_reader.py").string(), svd[0], "ms.0.key."});
  for (const char* key : {"ms.0.key.30.left=", "ms.0.key.60.left="}) {
    const size_t at = keys.out.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_NE(keys.out.substr(at + std::strlen(key), 2), "0\n") << key;
  }
  for (const std::string& w : wavs) EXPECT_EQ(testsupport::Run({"soxi", w}).exitCode, 0) << w;

  // A .gig into a folder that does not exist yet: the folder is made, as for the other targets.
  const std::string deep = File("new/deeper");
  r = testsupport::Probe({"translate", File("ok.sfz"), "--target", "202", "--dest", deep});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(fs::path(deep) / "ok.gig"));

  // A disk cut inside its third partition: A and B are translated, C is named as left out.
  const std::string bulk = File("bulk-out");
  r = testsupport::Probe({"akai-bulk", "{" + File("cut-late.img") + "}", "--target", "202", "--dest", bulk});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("partition C runs past the end of the medium and was left out"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(fs::path(bulk) / "Partition A"));
  EXPECT_FALSE(fs::exists(fs::path(bulk) / "Partition C"));
}

}  // namespace
