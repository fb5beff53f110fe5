// velunor-probe process: each kind of operation through the probe on sox-made files, read back with soxi,
// and its one-line failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using testsupport::Probe;
using testsupport::TempDir;

namespace {

// Runs sox with -D, which turns off dithering so that no random noise enters the samples. A failed
// ASSERT leaves only this helper, not the calling test, and needs its void return type.
void Sox(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"sox", "-D"};
  argv.insert(argv.end(), args.begin(), args.end());
  const auto r = testsupport::Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// Returns one header field as text, with trailing newlines stripped so that callers can compare it
// with bare digits. It uses EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::string Soxi(const std::string& flag, const fs::path& f) {
  auto r = testsupport::Run({"soxi", flag, f.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  while (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
  return r.out;
}

// For runs that must succeed; tests of failures call Probe directly.
std::string Process(const std::vector<std::string>& args) {
  std::vector<std::string> a{"process"};
  a.insert(a.end(), args.begin(), args.end());
  const auto r = Probe(a);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

TEST(ProcessProbe, EngineAndToolOperationsRewriteTheFile) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path tone = dir.path() / "tone.wav";
  // 0.2 s at 44100 Hz gives 8820 frames, so the later cut to 4410 really shortens the file. The
  // steps below all work on this one file, each on what the one before left.
  Sox({"-n", "-r", "44100", "-b", "16", "-c", "2", tone.string(), "synth", "0.2", "sine", "440", "vol", "0.25"});
  EXPECT_NE(Process({tone.string(), "--op", "normalize"}).find("\"written\":true"), std::string::npos);
  EXPECT_TRUE(fs::exists(tone.string() + ".bak"));
  for (const char* op : {"emphasis", "deemphasis", "invert"})
    EXPECT_NE(Process({tone.string(), "--op", op}).find("\"result\":2"), std::string::npos) << op;
  Process({tone.string(), "--op", "truncate-end", "--frames", "4410"});
  EXPECT_EQ(Soxi("-s", tone), "4410");

  // 100 cents up is 44100 / 2^(100/1200) = 41624.86, reported truncated as 41624. The step down
  // gives 46722.3, so it too is reckoned from 44100: the first shift left the rate in the header
  // as it was, which the soxi check confirms after both.
  const std::string up = Process({tone.string(), "--op", "pitch", "--cents", "100"});
  EXPECT_NE(up.find("\"targetRate\":41624"), std::string::npos) << up;
  const std::string down = Process({tone.string(), "--op", "pitch", "--cents", "-100"});
  EXPECT_NE(down.find("\"targetRate\":46722"), std::string::npos) << down;
  EXPECT_EQ(Soxi("-r", tone), "44100");

  const fs::path wide = dir.path() / "wide.wav";
  Sox({"-n", "-r", "8000", "-b", "24", wide.string(), "synth", "0.05", "sine", "300"});
  const std::string frames = Soxi("-s", wide);
  EXPECT_NE(Process({wide.string(), "--op", "to16"}).find("\"bits\":16"), std::string::npos);
  EXPECT_EQ(Soxi("-b", wide), "16");
  // Compared with the count measured before the conversion, so only the sample width may change.
  EXPECT_EQ(Soxi("-s", wide), frames);
}

TEST(ProcessProbe, ClipAndSplitReportWhatTheyDid) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "late.wav";
  // 0.25 s of silence, 0.5 s of tone and 0.25 s of silence make 8000 frames, of which 4000 sound.
  Sox({"-n", "-r", "8000", "-b", "16", "-c", "1", f.string(), "synth", "0.5", "square", "200", "pad", "0.25", "0.25"});
  const std::string split = Process({f.string(), "--op", "split"});
  EXPECT_NE(split.find("\"slices\":[]"), std::string::npos) << split;  // one hit: nothing to split
  const std::string clip = Process({f.string(), "--op", "clip", "--leading", "0", "--trailing", "0"});
  std::smatch m;
  // The match holds iterators into clip, so that string must stay alive and unchanged while m is
  // read.
  ASSERT_TRUE(std::regex_search(clip, m, std::regex(R"("framesBefore":(\d+),"framesAfter":(\d+))"))) << clip;
  EXPECT_EQ(std::stoi(m[1]), 8000);
  // Allows up to 199 frames beyond the 4000 of tone. Trimming the silence at one end only would
  // leave about 6000 and fail.
  EXPECT_LT(std::stoi(m[2]), 4200);
  EXPECT_EQ(Soxi("-s", f), m[2].str());
}

TEST(ProcessProbe, FailuresAreOneLine) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path text = dir.path() / "notes.wav";
  testsupport::WriteText(text, "not a sample file at all");
  struct Case {
    std::vector<std::string> args;
    const char* fragment;
  };
  // The middle three rows use the same unreadable file as the first, yet expect a complaint about
  // the arguments. The last names a file that is never created.
  const Case cases[] = {{{"process", text.string(), "--op", "invert"}, "'fmt '"},
                        {{"process", text.string()}, "no --op"},
                        {{"process", text.string(), "--op", "warp"}, "unknown operation"},
                        {{"process", text.string(), "--op", "pitch", "--cents", "x"}, "whole number"},
                        {{"process", (dir.path() / "gone.wav").string(), "--op", "normalize"}, "gone.wav"}};
  for (const Case& c : cases) {
    const auto r = Probe(c.args);
    EXPECT_NE(r.exitCode, 0) << c.fragment;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

}  // namespace
