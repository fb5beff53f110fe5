// giga-write: .gig files written from sox-made WAV files by a script, read back by libgig (gigdump, its
// CRC check, gigextract and the gig_readback fixture), and the pool-wave operations on such a file.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <regex>

#include "formats/giga/gigread.h"
#include "formats/giga/gigwrite.h"
#include "foundation/bytebuffer.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/templates.h"
#include "model/timescales.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;
using testsupport::TempDir;

namespace {

// A numeric member of a one-line JSON object ("key": number).
double Field(const std::string& line, const std::string& key) {
  // The key goes into the pattern unescaped, so it must be free of regex characters. The first
  // match in the line counts, and group 1 is the number alone.
  std::smatch m;
  const std::regex re("\"" + key + "\": (-?[0-9.e+-]+)");
  // A missing key records a failure but lets the test go on. NAN equals nothing, itself included,
  // so a comparison made with the result fails too.
  if (!std::regex_search(line, m, re)) {
    ADD_FAILURE() << key << " missing in " << line;
    return NAN;
  }
  return std::stod(m[1]);
}

// Splits the text at newlines and keeps the lines that begin with the prefix, in their order.
// Callers that end the prefix with a comma after a number pin that number: "region": 1, does not
// match region 10.
std::vector<std::string> Lines(const std::string& text, const std::string& startingWith) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    // A last line without a newline ends at the end of the text; p then passes the size and the
    // loop stops.
    if (e == std::string::npos) e = text.size();
    const std::string line = text.substr(p, e - p);
    if (line.rfind(startingWith, 0) == 0) out.push_back(line);
    p = e + 1;
  }
  return out;
}

// The tests share one path: Sox makes the input waves, Write runs giga-write on a JSON script to
// produce gig_, and Readback returns what libgig finds in that file as one JSON object per line,
// which Lines and Field take apart.
class GigaWriteProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
    if (std::string(VELUNOR_GIG_READBACK).empty()) GTEST_SKIP() << "libgig is not installed";
  }

  fs::path Sox(const std::string& name, int channels, int rate, double seconds) {
    // With -n sox takes no input and synthesises the sound. In a stereo file the two sines go to
    // the left and right channel, so the halves differ and a swap or mix-up would show.
    const fs::path p = dir_ / name;
    const auto r = testsupport::Run({"sox", "-n", "-r", std::to_string(rate), "-b", "16", "-c",
                                     std::to_string(channels), p.string(), "synth", std::to_string(seconds),
                                     "sine", "440", "sine", "660", "gain", "-3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return p;
  }

  // Saves the script, runs the probe with extra appended after the two paths, and returns its
  // result unchecked, because some tests want a failure. The chunk check needs both tests in its
  // condition: a declined alert exits with 0 but writes no file.
  testsupport::RunResult Write(const std::string& script, const std::vector<std::string>& extra = {}) {
    testsupport::WriteText(dir_ / "script.json", script);
    std::vector<std::string> args = {"giga-write", (dir_ / "script.json").string(), gig_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    testsupport::RunResult r = testsupport::Probe(args);
    // Every file the writer leaves behind holds chunks whose sizes add up, whatever else the test checks.
    if (r.exitCode == 0 && fs::exists(gig_)) EXPECT_EQ(testsupport::RiffFaults(gig_), "");
    return r;
  }

  std::string Readback() {
    const auto r = testsupport::Run({VELUNOR_GIG_READBACK, gig_.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }

  // Two instruments over a mono, a stereo and a looped mono wave.
  std::string StandardScript(const std::string& fadeOut) {
    // The lengths fix the frame counts checked later: 44100 * 0.05 = 2205, 48000 * 0.03 = 1440 and
    // 22050 * 0.1 = 2205.
    Sox("mono.wav", 1, 44100, 0.05);
    Sox("stereo.wav", 2, 48000, 0.03);
    Sox("flute.wav", 1, 22050, 0.1);
    // The text has to end with the brace of the outer object, since
    // RejectedAlertsAndBadScriptsLeaveNoFile cuts off that last character to add a member. fadeOut
    // is spliced in as a quoted string.
    return R"({"name": "Script Set", "settings": {"NonLoopedFadeOut": ")" + fadeOut + R"("},
      "waves": [{"file": ")" + (dir_ / "mono.wav").string() + R"(", "name": "Mono Hit"},
                {"file": ")" + (dir_ / "stereo.wav").string() + R"(", "name": "Stereo Pad", "root": 64},
                {"file": ")" + (dir_ / "flute.wav").string() + R"(", "name": "Looped Flute", "loop": [1000, 1999]}],
      "instruments": [{"name": "Piano", "regions": [{"lo": 0, "hi": 59, "wave": 0},
                                                    {"lo": 60, "hi": 127, "wave": 1}]},
                      {"name": "Strings", "regions": [{"wave": 2}]}]})";
  }

  testsupport::ScopedHome home_;
  TempDir dir_;
  // Declared after dir_, from which it is built. Nothing creates the file until a Write succeeds,
  // so its absence can be tested.
  fs::path gig_ = dir_ / "out.gig";
};

TEST_F(GigaWriteProbe, ScriptedFileReadsBackThroughLibgig) {
  const auto w = Write(StandardScript("0"));
  ASSERT_EQ(w.exitCode, 0) << w.err;
  // The RIFF size does not count the eight bytes of its own id and size field.
  EXPECT_EQ(Field(w.out, "length") - 8, Field(w.out, "riffSize"));
  EXPECT_EQ(static_cast<double>(fs::file_size(gig_)), Field(w.out, "length"));

  const auto layout = testsupport::Run({"python3", (testsupport::FixturesDir() / "gig_layout.py").string(), gig_.string()});
  EXPECT_EQ(layout.exitCode, 0) << layout.out << layout.err;
  const auto dump = testsupport::Run({"gigdump", gig_.string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  for (const char* s : {"Mono Hit", "Stereo Pad", "Looped Flute", "Piano", "Strings"})
    EXPECT_NE(dump.out.find(s), std::string::npos) << s;
  const auto verify = testsupport::Run({"gigdump", "--verify", gig_.string()});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  if (testsupport::HaveTool("rifftree")) {
    const auto tree = testsupport::Run({"rifftree", gig_.string()});
    EXPECT_EQ(tree.exitCode, 0) << tree.err;
  }

  const std::string back = Readback();
  const auto samples = Lines(back, "{\"sample\"");
  ASSERT_EQ(samples.size(), 3u) << back;
  // The columns are channels, rate, loops, unity note and frames. Only the second wave names a
  // root, 64; the other two are expected at 60.
  const double want[3][5] = {{1, 44100, 0, 60, 2205}, {2, 48000, 0, 64, 1440}, {1, 22050, 1, 60, 2205}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Field(samples[i], "channels"), want[i][0]) << samples[i];
    EXPECT_EQ(Field(samples[i], "rate"), want[i][1]) << samples[i];
    EXPECT_EQ(Field(samples[i], "loops"), want[i][2]) << samples[i];
    EXPECT_EQ(Field(samples[i], "unity"), want[i][3]) << samples[i];
    EXPECT_EQ(Field(samples[i], "frames"), want[i][4]) << samples[i];
  }
  EXPECT_EQ(Field(samples[2], "loopStart"), 1000);
  EXPECT_EQ(Field(samples[2], "loopEnd"), 1999);
  // Instrument 0 has just two regions, so this prefix without a closing comma still picks region 1
  // alone.
  const auto dims = Lines(back, "{\"instrument\": 0, \"region\": 1");
  ASSERT_EQ(dims.size(), 2u) << back;  // left and right of the stereo wave
  // The triple is dimension type, bits and zones: one bit with two zones, one for each channel.
  EXPECT_NE(dims[0].find("[[128, 1, 2]]"), std::string::npos) << dims[0];
  EXPECT_EQ(Field(dims[1], "sample"), 1);
  const auto looped = Lines(back, "{\"instrument\": 1, \"region\": 0");
  ASSERT_EQ(looped.size(), 1u);
  EXPECT_EQ(Field(looped[0], "loops"), 1);

  // gigextract gives back each input's PCM.
  if (!testsupport::HaveTool("gigextract")) return;
  const fs::path out = dir_ / "extracted";
  fs::create_directory(out);
  const auto x = testsupport::Run({"gigextract", gig_.string(), out.string()});
  ASSERT_EQ(x.exitCode, 0) << x.out << x.err;
  // Keyed by file name. The extracted files are matched to their inputs by the wave name inside
  // that name, not by position.
  std::map<std::string, fs::path> extracted;
  for (const auto& e : fs::directory_iterator(out)) extracted[e.path().filename().string()] = e.path();
  ASSERT_EQ(extracted.size(), 3u);
  const char* inputs[3] = {"mono.wav", "stereo.wav", "flute.wav"};
  size_t i = 0;
  for (const auto& [name, path] : extracted) {
    // "Mono" is tried first, then "Stereo"; a name with neither is taken for the flute.
    const std::string in = name.find("Mono") != std::string::npos     ? inputs[0]
                           : name.find("Stereo") != std::string::npos ? inputs[1]
                                                                      : inputs[2];
    EXPECT_EQ(testsupport::WavDataWords(path), testsupport::WavDataWords(dir_ / in)) << name;
    ++i;
  }
}

TEST_F(GigaWriteProbe, FadeOutChangesOnlyTheUnloopedEnds) {
  if (!testsupport::HaveTool("gigextract")) GTEST_SKIP() << "gigtools is not installed";
  const auto w = Write(StandardScript("1"));
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const fs::path out = dir_ / "extracted";
  fs::create_directory(out);
  ASSERT_EQ(testsupport::Run({"gigextract", gig_.string(), out.string()}).exitCode, 0);
  int seen = 0;
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string name = e.path().filename().string();
    const bool stereo = name.find("Stereo") != std::string::npos;
    const bool looped = name.find("Flute") != std::string::npos;
    const auto in = testsupport::WavDataWords(dir_ / (stereo ? "stereo.wav" : looped ? "flute.wav" : "mono.wav"));
    const auto got = testsupport::WavDataWords(e.path());
    ASSERT_EQ(in.size(), got.size()) << name;
    // The fade covers the last 16 frames: 16 words in a mono file, 32 in a stereo one, where each
    // frame holds two.
    const size_t tail = (stereo ? 2 : 1) * 16;
    // Everything before the tail has to be unchanged in all three waves.
    EXPECT_TRUE(std::equal(in.begin(), in.end() - static_cast<ptrdiff_t>(tail), got.begin())) << name;
    // The tails must be equal for the looped wave and must differ for the other two, so the
    // setting is shown to act as well as to spare the loop.
    EXPECT_EQ(std::equal(in.end() - static_cast<ptrdiff_t>(tail), in.end(), got.end() - static_cast<ptrdiff_t>(tail)),
              looped) << name;
    ++seen;
  }
  // Without this count an empty folder would pass, as the loop would check nothing.
  EXPECT_EQ(seen, 3);
}

TEST_F(GigaWriteProbe, FineTuneAndEnvelopesAsLibgigReadsThem) {
  Sox("tone.wav", 1, 44100, 0.02);
  // Each value gets its own wave and its own key, 0 to 6, and so regions 0 to 6. The envelope
  // regions added afterwards on keys 100 to 102 become regions 7 to 9.
  const std::vector<int> cents = {-70, -50, -30, 0, 30, 50, 70};
  std::string waves, regions;
  for (size_t i = 0; i < cents.size(); ++i) {
    waves += std::string(i ? ", " : "") + R"({"file": ")" + (dir_ / "tone.wav").string() + R"(", "name": "T)" +
             std::to_string(i) + R"(", "root": 60, "fine": )" + std::to_string(cents[i]) + "}";
    regions += std::string(i ? ", " : "") + R"({"lo": )" + std::to_string(i) + R"(, "hi": )" + std::to_string(i) +
               R"(, "wave": )" + std::to_string(i) + "}";
  }
  // Envelope rows: attack, decay, sustain %, release.
  const double env[3][4] = {{0.01, 0.5, 50, 0.3}, {1.0, 2.0, 100, 4.0}, {0.002, 0.005, 20, 10.0}};
  for (int i = 0; i < 3; ++i) {
    char e[256];
    std::snprintf(e, sizeof e, R"(, {"lo": %d, "hi": %d, "wave": 3, "envelope": {"attack": %g, "decay": %g, "sustain": %g, "release": %g}})",
                  100 + i, 100 + i, env[i][0], env[i][1], env[i][2], env[i][3]);
    regions += e;
  }
  const auto w = Write(R"({"waves": [)" + waves + R"(], "instruments": [{"name": "Tuned", "regions": [)" + regions + "]}]}");
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const std::string back = Readback();
  const auto samples = Lines(back, "{\"sample\"");
  ASSERT_EQ(samples.size(), cents.size());
  for (size_t i = 0; i < cents.size(); ++i) {
    // fineTune is a fraction of a semitone in units of 1/2^32, so 4294967296 stands for 100 cents.
    // Unity and fraction are added up because the same pitch can be split in two ways: 5930 is 60
    // less 70 cents or 59 plus 30.
    const double pitch = Field(samples[i], "unity") * 100 + Field(samples[i], "fineTune") * 100 / 4294967296.0;
    EXPECT_NEAR(pitch, 6000 + cents[i], 1) << cents[i];
  }
  for (int i = 0; i < 3; ++i) {
    // Region 7 is the first one after the seven tuning regions. The sustain expected below is p *
    // p / 10 permille: 50 gives 250, 100 gives 1000 and 20 gives 40.
    const auto line = Lines(back, "{\"instrument\": 0, \"region\": " + std::to_string(7 + i) + ",");
    ASSERT_EQ(line.size(), 1u) << back;
    EXPECT_NEAR(Field(line[0], "eg1Attack"), env[i][0], 0.001) << line[0];
    EXPECT_NEAR(Field(line[0], "eg1Decay1"), env[i][1], 0.001) << line[0];
    EXPECT_NEAR(Field(line[0], "eg1Release"), env[i][3], 0.001) << line[0];
    // The sustain percentage lies on the level curve p * p / 100, in permille.
    EXPECT_NEAR(Field(line[0], "eg1Sustain"), env[i][2] * env[i][2] / 10, 1) << line[0];
  }
}

TEST_F(GigaWriteProbe, SamplerEnvelopesAsLibgigReadsThem) {
  Sox("tone.wav", 1, 44100, 0.02);
  std::vector<float> kurzweil, roland;
  GetTimeTable(kScaleKurzweil, kurzweil);
  GetRolandToGigaTimeTable(roland);
  // Finds the index of the table time nearest to 4 seconds. The comparison is strict, so the
  // lowest index wins a tie.
  int four = 0;
  for (int i = 0; i < static_cast<int>(kurzweil.size()); ++i)
    if (std::fabs(kurzweil[static_cast<size_t>(i)] - 4.0f) < std::fabs(kurzweil[static_cast<size_t>(four)] - 4.0f)) four = i;
  const std::string wave = R"({"file": ")" + (dir_ / "tone.wav").string() + R"("})";
  // The searched index goes into the sixth of the 16 values, so the expected decay can be worked
  // out from the same table that supplied it.
  const std::string k = "[0, 0, 100, 0, 50, " + std::to_string(four) + ", 50, 0, 50, 0, 0, 0, 0, 0, 0, 0]";
  // SNAPPY marks the place where the loop puts each setting value. The search is case-sensitive,
  // so it does not hit the Snappy in the setting's name.
  const std::string script = R"({"settings": {"GigaSnappyAttack": "SNAPPY"}, "waves": [)" + wave + R"(],
    "instruments": [{"name": "Env", "regions": [
      {"lo": 0, "hi": 0, "envelope": {"kurzweil": )" + k + R"(}},
      {"lo": 1, "hi": 1, "envelope": {"roland": [0, 127, 100, 80, 0, 0, 0, 0]},
                         "filterEnvelope": {"roland": [40, 127, 100, 80, 0, 0, 0, 0]}},
      {"lo": 2, "hi": 2, "envelope": {"eos": [100, 100, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0]}}]}]})";
  // Both passes write to the same gig_, so each readback must follow its own Write.
  for (const char* snappy : {"0", "1"}) {
    std::string text = script;
    text.replace(text.find("SNAPPY"), 6, snappy);
    const auto w = Write(text);
    ASSERT_EQ(w.exitCode, 0) << w.err;
    const std::string back = Readback();
    const auto kz = Lines(back, "{\"instrument\": 0, \"region\": 0,");
    const auto rl = Lines(back, "{\"instrument\": 0, \"region\": 1,");
    const auto eos = Lines(back, "{\"instrument\": 0, \"region\": 2,");
    ASSERT_TRUE(kz.size() == 1 && rl.size() == 1 && eos.size() == 1) << back;
    // One time at index four and two at index 0 are added, then scaled by 1.15 / 1.25 = 0.92; a
    // sum of 4 seconds would be expected as 3.68.
    EXPECT_NEAR(Field(kz[0], "eg1Decay1"), (kurzweil[static_cast<size_t>(four)] + 2 * kurzweil[0]) * 1.15 / 1.25, 0.001) << kz[0];
    // The same attack comes out as 10 ms with the setting off and as zero with it on.
    EXPECT_NEAR(Field(rl[0], "eg1Attack"), snappy[0] == '0' ? 0.01 : 0.0, 0.001) << rl[0];
    EXPECT_EQ(Field(rl[0], "eg1PreAttack"), 1000) << rl[0];
    // This value comes from the filterEnvelope of the region, while the eg1 values come from its
    // envelope.
    EXPECT_NEAR(Field(rl[0], "eg2Release"), 60.0, 0.001) << rl[0];
    EXPECT_EQ(Field(eos[0], "eg1Sustain"), 0) << eos[0];
  }
}

// The dimension definitions (type, bits, bit position, mask) of the n-th region record of the file.
std::vector<std::array<int, 4>> Definitions(const fs::path& gig, int n) {
  // Works on the raw bytes instead of libgig's view, so the bit position and mask can be checked
  // as stored. The search for "3lnk" runs n + 1 times, each from just past the last hit, which
  // makes n count from 0.
  const auto b = testsupport::ReadBytes(gig);
  const std::string text(b.begin(), b.end());
  size_t at = 0;
  for (int i = 0; i <= n; ++i) at = text.find("3lnk", at + 1);
  std::vector<std::array<int, 4>> out;
  for (int k = 0; k < 5 && at != std::string::npos; ++k) {
    // Eight bytes of chunk header and a four-byte count come before the definitions, which are
    // eight bytes each: the first lies at 12, the second at 20. There are five slots, and one with
    // type 0 is unused.
    const size_t d = at + 12 + 8 * static_cast<size_t>(k);
    if (b[d] != 0) out.push_back({b[d], b[d + 1], b[d + 2], b[d + 3]});
  }
  return out;
}

TEST_F(GigaWriteProbe, KeyMapsBecomeLayersAndVelocityZones) {
  Sox("a.wav", 1, 44100, 0.01);
  Sox("b.wav", 1, 44100, 0.01);
  Sox("s.wav", 2, 44100, 0.01);
  const std::string waves = R"("waves": [{"file": ")" + (dir_ / "a.wav").string() + R"(", "name": "A"}, {"file": ")" +
                            (dir_ / "b.wav").string() + R"(", "name": "B"}, {"file": ")" + (dir_ / "s.wav").string() +
                            R"(", "name": "S"}])";
  // extra goes in just before the closing brace, so it has to begin with a comma. snprintf cuts at
  // the buffer's size, so a whole zone must stay below 200 characters.
  auto zone = [](int layer, int lo, int hi, int loVel, int hiVel, int wave, const std::string& extra = "") {
    char z[200];
    std::snprintf(z, sizeof z, R"({"layer": %d, "lo": %d, "hi": %d, "loVel": %d, "hiVel": %d, "wave": %d%s})", layer,
                  lo, hi, loVel, hiVel, wave, extra.c_str());
    return std::string(z);
  };
  // Three mono layers of three runs each (the middle velocities of each layer stay empty).
  std::string three;
  // Each layer splits into 0-39, an empty 40-79 and 80-127.
  for (int l = 0; l < 3; ++l)
    three += (l ? ", " : "") + zone(l, 60, 60, 0, 39, 0) + ", " + zone(l, 60, 60, 80, 127, 1);
  // One stereo layer of 20 runs: ten zones of the wave, each followed by empty velocities.
  std::string twenty;
  // r counts runs and steps over the empty ones: r = 0 gives 0-5, r = 2 gives 12-17 and r = 18
  // gives 108-113, with 114-127 as the last gap.
  for (int r = 0; r < 20; r += 2) twenty += (r ? ", " : "") + zone(0, 61, 61, r * 6, r * 6 + 5, 2);
  // Halves 0-63 and 64-127 beside a layer of four runs; per-key keys 36-39 and a fixed-pitch key 40.
  const std::string halves = zone(0, 62, 62, 0, 63, 0) + ", " + zone(0, 62, 62, 64, 127, 1) + ", " +
                             zone(1, 62, 62, 0, 9, 0) + ", " + zone(1, 62, 62, 20, 29, 1) + ", " + zone(1, 62, 62, 30, 127, 0);
  // The zone over keys 36-39 has to come out as one region for each key, which with key 40 makes
  // five.
  const std::string perKey = zone(0, 36, 39, 0, 127, 0, R"(, "gain": 200)") + ", " +
                             zone(0, 40, 40, 0, 127, 0, R"(, "root": 72, "fixedPitch": true, "gain": 200)");
  // A layer of a mono and a stereo zone: the stereo wave's mono halves, the right one in a layer of its own.
  const std::string mixed = zone(0, 50, 50, 0, 63, 0) + ", " + zone(0, 50, 50, 64, 127, 2);
  const auto w = Write("{" + waves + R"(, "instruments": [
      {"name": "Three", "keymap": {"zones": [)" + three + R"(]}},
      {"name": "Twenty", "keymap": {"zones": [)" + twenty + R"(]}},
      {"name": "Halves", "keymap": {"zones": [)" + halves + R"(]}},
      {"name": "PerKey", "keymap": {"perKey": true, "zones": [)" + perKey + R"(]}},
      {"name": "Mixed", "keymap": {"zones": [)" + mixed + "]}}]}");
  ASSERT_EQ(w.exitCode, 0) << w.err;
  const std::string back = Readback();

  // Three layers and three runs each need two bits, so there are 4 * 4 = 16 sub-regions although
  // only nine are asked for.
  EXPECT_EQ(Lines(back, "{\"instrument\": 0, \"region\": 0,").size(), 16u);
  // The layer takes bits 0 and 1, mask 3; the velocity takes bits 2 and 3, mask 12.
  EXPECT_EQ(Definitions(gig_, 0), (std::vector<std::array<int, 4>>{{129, 2, 0, 3}, {130, 2, 2, 12}}));
  // Layer 3 is empty: its sub-regions play the silent blank wave.
  const auto three0 = Lines(back, "{\"instrument\": 0, \"region\": 0, \"dimregion\": 3,");
  // In sub-region 3 both layer bits are set and the velocity bits are 0. The script has waves 0 to
  // 2, so sample 3 is the added blank one.
  ASSERT_EQ(three0.size(), 1u);
  EXPECT_EQ(Field(three0[0], "sample"), 3);

  // Two channels by 16 velocity zones. The 20 runs do not fit into the four velocity bits, which
  // is why the output is searched for an alert below.
  EXPECT_EQ(Lines(back, "{\"instrument\": 1, \"region\": 0,").size(), 32u);
  EXPECT_EQ(Definitions(gig_, 1), (std::vector<std::array<int, 4>>{{128, 1, 0, 1}, {130, 4, 1, 30}}));
  EXPECT_NE(w.out.find(R"(Too many Velocities: 20 at )"), std::string::npos) << w.out;
  EXPECT_NE(w.out.find(R"(Too many Velocities: 16 at )"), std::string::npos) << w.out;

  // Layer 0's zones (every second top: zone by zone, layer by layer).
  const auto halvesAt = w.out.find(R"({"lo": 62, "hi": 62, "records": 1, "subRegions": 8, "tops": [31, )");
  EXPECT_NE(halvesAt, std::string::npos) << w.out;
  // The layer is bit 0 of the sub-region number, so the even ones belong to layer 0. It has only
  // two runs but must fill the four zones that layer 1 needs: 0-63 is cut at 31 and 47, and 64-127
  // stays whole.
  std::vector<int> layer0;
  for (const auto& line : Lines(back, "{\"instrument\": 2, \"region\": 0,"))
    if (static_cast<int>(Field(line, "dimregion")) % 2 == 0) layer0.push_back(static_cast<int>(Field(line, "velUpper")));
  EXPECT_EQ(layer0, (std::vector<int>{31, 47, 63, 127}));

  const auto keys = Lines(back, "{\"instrument\": 3, \"region\"");
  ASSERT_EQ(keys.size(), 5u) << back;
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(Field(keys[static_cast<size_t>(k)], "lo"), 36 + k);
    EXPECT_EQ(Field(keys[static_cast<size_t>(k)], "hi"), 36 + k);
    EXPECT_EQ(Field(keys[static_cast<size_t>(k)], "gain"), Field(keys[0], "gain"));
  }
  // Rules out that the gains above were equal only because all of them were zero.
  EXPECT_NE(Field(keys[0], "gain"), 0);
  // Unity 52 on key 40 plays the wave 12 semitones down, the same distance as from root 72 to key
  // 60.
  EXPECT_EQ(Field(keys[4], "unity"), 52);

  const auto mix = Lines(back, "{\"instrument\": 4, \"region\": 0,");
  ASSERT_EQ(mix.size(), 4u) << back;  // two layers by two zones
  // One bit for the layer and one for the velocity zone make the index layer + 2 * zone. So mix[0]
  // is layer 0 at low velocities, and mix[2] and mix[3] are layers 0 and 1 at high ones.
  EXPECT_NE(mix[0].find("[[129, 1, 2], [130, 1, 2]]"), std::string::npos) << mix[0];
  std::vector<std::string> names;
  for (const auto& line : Lines(back, "{\"sample\"")) {
    // 9 is the length of the searched text "name": " with its quotes and space, so at lands on the
    // first character of the name.
    const auto at = line.find("\"name\": \"") + 9;
    names.push_back(line.substr(at, line.find('"', at) - at));
  }
  // The names were collected in sample order, so a sample number serves as the index; at() throws
  // for one beyond the list.
  auto nameOf = [&](const std::string& line) { return names.at(static_cast<size_t>(Field(line, "sample"))); };
  EXPECT_EQ(nameOf(mix[0]), "A");
  EXPECT_EQ(nameOf(mix[2]), "S-L (mono version)");
  EXPECT_EQ(nameOf(mix[3]), "S-R (mono version)");
}

TEST_F(GigaWriteProbe, RejectedAlertsAndBadScriptsLeaveNoFile) {
  // Needed for its files too: the call creates mono.wav, which the cases below use.
  const std::string script = StandardScript("0");
  testsupport::WriteText(dir_ / "answers.txt", "message\tToo many Layers\t7\n");
  // Drops the closing brace, adds an alerts member and closes the object again. In the raw string
  // \r\n stays as written, so the JSON reader turns it into the line break.
  const auto no = Write(script.substr(0, script.size() - 1) + R"(, "alerts": "Too many Layers: 9 at C3-C4\r\n"})",
                        {"--answers", (dir_ / "answers.txt").string()});
  // A declined alert is not an error: the run exits with 0 and reports that nothing was written.
  ASSERT_EQ(no.exitCode, 0) << no.err;
  EXPECT_NE(no.out.find("\"written\": false"), std::string::npos) << no.out;
  EXPECT_FALSE(fs::exists(gig_));

  const std::string wav = (dir_ / "mono.wav").string();
  Sox("eight.wav", 1, 44100, 0.01);
  // The -b 8 stands before the output name and so applies to the output, giving a wave that is not
  // 16-bit.
  testsupport::Run({"sox", (dir_ / "mono.wav").string(), "-b", "8", (dir_ / "eight.wav").string()});
  // Each script is paired with a piece of the error it must give: a region naming wave 1 where
  // only wave 0 exists, an 8-bit wave, a loop end past the 2205 frames, a file that is not there,
  // and JSON that breaks off.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {R"({"waves": [{"file": ")" + wav + R"("}], "instruments": [{"regions": [{"wave": 1}]}]})", "wave"},
      {R"({"waves": [{"file": ")" + (dir_ / "eight.wav").string() + R"("}]})", "16-bit"},
      {R"({"waves": [{"file": ")" + wav + R"(", "loop": [10, 99999]}]})", "loop"},
      {R"({"waves": [{"file": ")" + (dir_ / "none.wav").string() + R"("}]})", "none.wav"},
      {R"({"waves": [)", "script"},
  };
  for (const auto& [text, fragment] : bad) {
    const auto r = Write(text);
    EXPECT_NE(r.exitCode, 0) << text;
    EXPECT_NE(r.err.find(fragment), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(gig_)) << text;
  }
}

TEST_F(GigaWriteProbe, PoolWavesAreReadWrittenAndRebuilt) {
  ASSERT_EQ(Write(StandardScript("0")).exitCode, 0);
  GigaPoolTables t = ReadGigaPoolTables(gig_.string());
  const ByteBuffer mono = GetGigaPoolWave(gig_.string(), t, 0);
  const ByteBuffer flute = GetGigaPoolWave(gig_.string(), t, 2);
  // A pool wave is handed over as its whole list chunk, header included, so the size at byte 4 is
  // eight less than the buffer.
  EXPECT_EQ(GetLE(mono, 4) + 8, static_cast<int64_t>(mono.size()));
  // The script has three waves, so 3 is the first index past the end.
  EXPECT_THROW(GetGigaPoolWave(gig_.string(), t, 3), Error);

  // In place: the flute's data inverted keeps the checksums right; a shorter wave leaves a JUNK chunk.
  ByteBuffer inverted = flute;
  const GigaWave fw = ReadGigaWave(GigFile(gig_.string()), t.poolStart + GetGigaPoolOffset(t, 2));
  // fw's offsets count from the start of the file; the difference is the place of the samples
  // inside the buffer, which begins at the wave's list.
  const int64_t data = fw.dataOffset - fw.offset;
  // Goes through the data in 16-bit words. The cast to int16_t restores the sign before negating.
  for (int64_t i = 0; i < fw.dataSize; i += 2) PutLE(inverted, data + i, -static_cast<int16_t>(GetLE(inverted, data + i, 2)), 2);
  PutGigaPoolWave(gig_.string(), t, 2, inverted);
  EXPECT_EQ(GetGigaPoolWave(gig_.string(), t, 2), inverted);
  ByteBuffer shorter = mono;
  // The stereo wave has 1440 * 4 = 5760 bytes of samples against 2205 * 2 = 4410 in the mono slot.
  EXPECT_THROW(PutGigaPoolWave(gig_.string(), t, 0, GetGigaPoolWave(gig_.string(), t, 1)), Error);  // too long
  EXPECT_THROW(PutGigaPoolWave(gig_.string(), t, 0, mono.Slice(0, 128)), Error);  // not a whole wave list
  {
    // A mono wave 200 frames shorter: its data chunk and list sizes shrink, the trailer moves up.
    const int64_t data = 2 * 2005;
    // The wave has 128 bytes before its samples and an 80-byte trailer behind them, so 2005 frames
    // give 128 + 4010 + 80 = 4218 bytes.
    ByteBuffer s(static_cast<size_t>(128 + data + 80));
    s.Write(0, mono.View(0, 128 + data));
    s.Write(128 + data, mono.View(static_cast<int64_t>(mono.size()) - 80, 80));
    // Both sizes must match the shortened content: the list's at byte 4 becomes 4210, and the data
    // chunk's at byte 124 becomes 4010.
    PutLE(s, 4, static_cast<int64_t>(s.size()) - 8);
    PutLE(s, 124, 2 * 2005);
    shorter = s;
  }
  PutGigaPoolWave(gig_.string(), t, 0, shorter);
  if (testsupport::HaveTool("gigdump")) {
    const auto verify = testsupport::Run({"gigdump", "--verify", gig_.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  }
  auto samples = Lines(Readback(), "{\"sample\"");
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(Field(samples[0], "frames"), 2005);

  // Rebuilt with the stereo wave from a file: the pool closes up behind the shorter wave.
  ByteBuffer lins;
  int64_t linsOffset = 0;
  // Fetches the instrument block and its offset, both of which the rebuild below takes as input.
  GetGigaInstBlock(gig_.string(), lins, linsOffset);
  const fs::path replacement = dir_ / "replacement.tmp";
  ByteBuffer stereo = GetGigaPoolWave(gig_.string(), t, 1);
  const std::vector<uint8_t> sbytes(stereo.data(), stereo.data() + stereo.size());
  testsupport::WriteBytes(replacement, sbytes);
  // Counts the folder's entries. The count before the rebuild includes the replacement file, so
  // one entry fewer afterwards means that file was used up and nothing else was left.
  const auto entries = [&] { return std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()); };
  const auto before = entries();
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The last argument pairs a pool index with the file that holds the new wave list. It is the
  // same stereo wave, so only the layout of the pool should change.
  RebuildGigaPool(asker, gig_.string(), lins, linsOffset, t, {{1, replacement.string()}});
  EXPECT_FALSE(fs::exists(replacement));
  EXPECT_EQ(entries(), before - 1);  // no temporary file left either
  // The rebuild moves waves, so the offsets read earlier no longer hold and the tables have to be
  // read again.
  t = ReadGigaPoolTables(gig_.string());
  // Wave 1 now starts right after the 4218 bytes of wave 0, so the gap filled by the JUNK chunk is
  // gone.
  EXPECT_EQ(GetGigaPoolOffset(t, 1), static_cast<int64_t>(shorter.size()));
  EXPECT_EQ(GetGigaPoolWave(gig_.string(), t, 2), inverted);
  const ByteBuffer whole{testsupport::ReadBytes(gig_)};
  // The cast to uint32_t makes the stored size count as unsigned before it is compared.
  EXPECT_EQ(static_cast<int64_t>(static_cast<uint32_t>(GetLE(whole, 4))), static_cast<int64_t>(whole.size()) - 8);
  const auto layout = testsupport::Run({"python3", (testsupport::FixturesDir() / "gig_layout.py").string(), gig_.string()});
  EXPECT_EQ(layout.exitCode, 0) << layout.out << layout.err;
  if (testsupport::HaveTool("gigdump")) {
    const auto verify = testsupport::Run({"gigdump", "--verify", gig_.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  }
}

}  // namespace
