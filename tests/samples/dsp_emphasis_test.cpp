// The Roland emphasis filters: the recursive de-emphasis against a reference written apart
// (tests/fixtures/deemph_reference.py), the native paths against durnix's own routines, the RolandFilter
// switch, odd byte buffers, the status-line note and the failure log.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "foundation/status.h"
#include "platform/durnix_bind.h"
#include "samples/dsp_emphasis.h"
#include "samples/sample_options.h"
#include "samples_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::TempDir;

namespace {

using samplestest::Raw, samplestest::Values;

// Each 32-bit draw is cut to its low 16 bits, so the values can lie anywhere from -32768 to 32767.
// The fixed seed gives the same words on each run, which makes a mismatch repeatable.
std::vector<int16_t> RandomWords(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int16_t> v(n);
  for (auto& x : v) x = static_cast<int16_t>(rng());
  return v;
}

// The reference recursion over the values, run by the Python script.
std::vector<int16_t> Reference(const std::vector<int16_t>& in, int channels, const std::string& b0,
                               const std::string& b1, const std::string& a1) {
  TempDir dir;
  const fs::path src = dir.path() / "in.raw", dst = dir.path() / "out.raw";
  testsupport::WriteBytes(src, Raw(in).vec());
  // The coefficients travel as text, so a quotient such as 19407/32767 reaches the script without
  // being rounded here first.
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "deemph_reference.py").string(),
                                   src.string(), dst.string(), std::to_string(channels), b0, b1, a1});
  // An ASSERT cannot stand here because the function returns a value. A failed script therefore
  // shows its error output and the comparison in the caller goes on with whatever was read back.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return Values(ByteBuffer(testsupport::ReadBytes(dst)));
}

// One filter mode: the DeEmphType setting that selects it, and the coefficients the reference
// needs to give the same result.
struct RecursiveCase {
  const char* name;
  const char* type;  // DeEmphType
  const char* b0;
  const char* b1;
  const char* a1;
};

// The parameterized cases are registered as Modes/RecursiveDeEmphasis, so the plain tests further
// down can use the same suite name without a clash of fixtures.
class RecursiveDeEmphasis : public ::testing::TestWithParam<RecursiveCase> {};

TEST_P(RecursiveDeEmphasis, EqualsTheReferenceBitForBit) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  const RecursiveCase& c = GetParam();
  // DeEmph is given no mode; it goes by the saved setting, which must be in place before the first
  // call.
  SaveOption("DeEmphType", c.type);
  // MN0..MN2 unset: the documented defaults 19407, 4967, 8388.
  // Full-scale random data drives the limiter as well as the recursion.
  for (size_t n : {size_t{1}, size_t{7}, size_t{4097}}) {
    auto mono = RandomWords(n, static_cast<uint32_t>(n));
    // The reference has to be taken first, since DeEmph overwrites its input. The length 1 covers
    // the very first step, where no earlier value exists.
    const auto want = Reference(mono, 1, c.b0, c.b1, c.a1);
    DeEmph(asker, mono);
    EXPECT_EQ(mono, want) << c.name << " mono, " << n << " values";
  }
  // The 6000 words are 3000 interleaved frames, and the reference is told of two channels so that
  // each keeps its own history.
  auto stereo = RandomWords(6000, 99);
  const auto want = Reference(stereo, 2, c.b0, c.b1, c.a1);
  DeEmphStereo(asker, stereo);
  EXPECT_EQ(stereo, want) << c.name << " stereo";
}

// The third user value enters the reference with its sign turned: the default 8388 becomes
// -8388/32767. Type 7 stands for the user mode here, while the next test reaches it with type 3.
INSTANTIATE_TEST_SUITE_P(
    Modes, RecursiveDeEmphasis,
    ::testing::Values(RecursiveCase{"mode0", "0", "0.7071", "0.1213", "-0.1716"},
                      RecursiveCase{"mode1", "1", "0.5923", "0.1516", "-0.256"},
                      RecursiveCase{"user", "7", "19407/32767", "4967/32767", "-8388/32767"}),
    [](const auto& info) { return std::string(info.param.name); });

// The user coefficients are the run's: a run keeps those it began with while the settings change, and a
// text that starts with no number counts as 0.
TEST(RecursiveDeEmphasis, UsesTheRunsUserCoefficients) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  SaveOption("DeEmphType", "3");
  SaveOption("MN0", "16384");
  // Blanks before the number and words after it are ignored, so this text gives 16383, while
  // "none" below gives 0.
  SaveOption("MN1", " 16383 units");
  SaveOption("MN2", "none");
  const SampleOptions run = SampleOptions::Load(SettingsSnapshot::Take());
  EXPECT_EQ(run.deEmphUser, (std::array<int32_t, 3>{16384, 16383, 0}));
  auto v = RandomWords(500, 5);
  const auto want = Reference(v, 1, "16384/32767", "16383/32767", "-0/32767");
  {
    // The changed MN0 must not reach the filter while the scope holds the run's options. If DeEmph
    // read the setting afresh, its first coefficient would be 1/32767 and the comparison would
    // fail.
    OptionsScope<SampleOptions> scope(run);
    SaveOption("MN0", "1");
    DeEmph(asker, v);
  }
  EXPECT_EQ(v, want);
}

// Mode 0 has unit gain on steady input, as 0.7071 + 0.1213 = 1 - 0.1716. With fractions dropped,
// 999 repeats itself: 0.8284 * 1000 + 0.1716 * 999 = 999.83, which is cut to 999. The same holds
// for -32767 under an input of -32768.
TEST(RecursiveDeEmphasis, ConstantInputSettlesOneUnitTowardZero) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  SaveOption("DeEmphType", "0");
  std::vector<int16_t> up(400, 1000), down(400, -32768);
  DeEmph(asker, up);
  DeEmph(asker, down);
  EXPECT_EQ(up.back(), 999);
  EXPECT_EQ(down.back(), -32767);
  // The bound is checked on the way to the settled value as well, not just at the end.
  for (int16_t v : down) EXPECT_GE(v, -32767);
}

TEST(NativeFilters, MatchTheLibraryRoutines) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;  // DeEmphType absent: the native filter (default 4)
  // An odd count leaves the stereo routines half a frame at the end, so the comparison covers that
  // remainder too.
  const auto src = RandomWords(10001, 3);
  struct Case {
    const char* name;
    std::function<void(std::vector<int16_t>&)> ours;
    std::function<void(std::span<int16_t>)> lib;
  };
  const Case cases[] = {
      {"Emph", [&](auto& v) { Emph(asker, v); }, [](auto s) { durnix::Preemph(s); }},
      {"EmphStereo", [](auto& v) { EmphStereo(v); }, [](auto s) { durnix::PreemphStereo(s); }},
      {"DeEmph", [&](auto& v) { DeEmph(asker, v); }, [](auto s) { durnix::Deemph(s); }},
      {"DeEmphStereo", [&](auto& v) { DeEmphStereo(asker, v); }, [](auto s) { durnix::DeemphStereo(s); }},
      {"EmphWav", [&](auto& v) { ByteBuffer b = Raw(v); EmphWav(asker, b); v = Values(b); },
       [](auto s) { durnix::Preemph(s); }},
      {"EmphStereoWav", [](auto& v) { ByteBuffer b = Raw(v); EmphStereoWav(b); v = Values(b); },
       [](auto s) { durnix::PreemphStereo(s); }},
  };
  for (const auto& c : cases) {
    auto ours = src, lib = src;
    c.ours(ours);
    c.lib(lib);
    EXPECT_EQ(ours, lib) << c.name;
    // Without this check, two routines that both left the data alone would pass as equal.
    EXPECT_NE(ours, src) << c.name << " changed nothing";
  }
}

TEST(NativeFilters, RolandFilterZeroLeavesEveryRoutineWithoutEffect) {
  testsupport::ScopedHome home;
  SaveOption("RolandFilter", "0");
  // Type 0 would select the recursive filter, so the switch is shown to win over that choice as
  // well.
  SaveOption("DeEmphType", "0");
  const auto src = RandomWords(6000, 8);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::function<void(std::span<int16_t>)> words[] = {
      [&](auto v) { Emph(asker, v); }, [](auto v) { EmphStereo(v); }, [&](auto v) { DeEmph(asker, v); },
      [&](auto v) { DeEmphStereo(asker, v); }};
  for (const auto& f : words) {
    auto v = src;
    f(v);
    EXPECT_EQ(v, src);
  }
  const std::function<void(ByteBuffer&)> bytes[] = {[&](ByteBuffer& b) { EmphWav(asker, b); },
                                                    [](ByteBuffer& b) { EmphStereoWav(b); }};
  for (const auto& f : bytes) {
    ByteBuffer b = Raw(src);
    // The extra byte makes the size odd; both the size and this byte must come back unchanged.
    b.push_back(0x5A);
    const ByteBuffer before = b;
    f(b);
    EXPECT_EQ(b, before);
  }
}

TEST(NativeFilters, EmphWavOnAnOddBufferKeepsTheLastByte) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  auto words = RandomWords(301, 4);
  ByteBuffer b = Raw(words);
  b.push_back(0xC3);
  EmphWav(asker, b);
  // This must be an ASSERT, because the next line reads index 602: 301 words take 602 bytes, and
  // the odd byte follows them.
  ASSERT_EQ(b.size(), 603u);
  EXPECT_EQ(b[602], 0xC3);
  durnix::Preemph(words);
  EXPECT_EQ(Values(b.Slice(0, 602)), words);
}

TEST(NativeFilters, StatusNoteOnlyForLongDataWhileTheWindowIsOpen) {
  testsupport::ScopedHome home;
  SilentStatusSink sink;
  BatchPrompter batch;
  batch.SetStatusSink(&sink);  // the note goes to the asker's window
  PrompterAsker asker(batch);
  // The two lengths lie on either side of the limit: 5001 values give no note, 5002 do.
  auto shortData = RandomWords(5001, 1), longData = RandomWords(5002, 2);

  Emph(asker, longData);  // window closed: no text at all
  EXPECT_TRUE(sink.texts.empty());

  ShowStatus(asker, 1, "Writing samples");
  Emph(asker, shortData);
  EXPECT_EQ(sink.texts, std::vector<std::string>{"Writing samples"});
  Emph(asker, longData);
  ASSERT_EQ(sink.texts.size(), 3u);
  EXPECT_EQ(sink.texts[1], "Writing samples\r\nEmphasizing Roland sample, please wait...");
  EXPECT_EQ(sink.texts[2], "Writing samples");  // put back
  DeEmphStereo(asker, longData);  // leaves its note in place
  EXPECT_EQ(StatusText(), "Writing samples\r\nDe-emphasizing sample, please wait...");
  // Closes the level opened above, so that the status text does not stay open after this test.
  ShowStatus(asker, -1);
}

TEST(NativeFilters, MissingLibraryIsLoggedAndLeavesTheData) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  durnix::SetDurnixLibrary("/nonexistent/libdurnix.so");
  auto v = RandomWords(100, 6);
  const auto before = v;
  // None of these calls may throw: nothing here catches an exception, and the data must come back
  // as it was.
  Emph(asker, v);
  DeEmph(asker, v);
  ByteBuffer b = Raw(v);
  EmphStereoWav(b);
  // The library path outlives this test, so it is set back for the tests that compare against the
  // real routines.
  durnix::SetDurnixLibrary({});
  EXPECT_EQ(v, before);
  EXPECT_EQ(Values(b), before);
  const std::string log = testsupport::ReadText(LogPath());
  // The searches are literal, punctuation included: a colon follows Emph, but a semicolon follows
  // DeEmph and EmphStereo.
  EXPECT_NE(log.find("Error in Emph: 48"), std::string::npos) << log;
  EXPECT_NE(log.find("Error in DeEmph; 48"), std::string::npos);
  EXPECT_NE(log.find("            b0: "), std::string::npos);
  EXPECT_NE(log.find("             Y: "), std::string::npos);
  EXPECT_NE(log.find("Error in EmphStereo; 48"), std::string::npos);
}

}  // namespace
