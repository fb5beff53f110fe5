// Files written by the program, checked by outside readers: soxi and sndfile-info (sox, libsndfile), and an
// independent python reader of the standard smpl layout. Loop ends are inclusive (the last frame played)
// in the WAV smpl chunk and in the record; the AIFF end marker lies one frame after the record's loop end.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <vector>

#include "foundation/filetypes.h"
#include "samples/extract.h"
#include "samples/reader.h"
#include "samples_test_util.h"

using namespace samplestest;
using velunor::SampleInfo;
namespace ft = velunor::ft;

namespace {

// Returns the integer after the first "key": in the text, with or without a blank, at whatever
// depth it stands. INT64_MIN means not found, a value no check here expects. The key goes into the
// regex unescaped, so it must hold no special characters.
int64_t JsonInt(const std::string& json, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": ?(-?[0-9]+)");
  if (!std::regex_search(json, m, re)) return INT64_MIN;
  return std::stoll(m[1]);
}

// Also accepts a fraction and an exponent. The -1e9 for a missing key is far from any pitch, so a
// comparison by tolerance fails instead of passing by chance.
double JsonDouble(const std::string& json, const std::string& key) {
  std::smatch m;
  const std::regex re("\"" + key + "\": ?(-?[0-9.eE+-]+)");
  if (!std::regex_search(json, m, re)) return -1e9;
  return std::stod(m[1]);
}

struct WavCase {
  int rate, channels, bits;
};

class WavOracle : public ::testing::TestWithParam<WavCase> {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
};

TEST_P(WavOracle, SoxAndLibsndfileSeeFormatAndLoop) {
  velunor::BatchPrompter batch;
  const auto c = GetParam();
  SampleInfo r;
  r.SampleRate = c.rate;
  r.Channels = static_cast<uint8_t>(c.channels);
  r.Bits = static_cast<uint8_t>(c.bits);
  r.RootKey = 60;
  r.numLoops = 1;
  r.LoopType = 2;
  r.LS = 1000;
  r.LE = 5000;
  // 12001 x 3 = 36003 bytes, so the chunk needs a pad byte that must not count as data. The 8-bit
  // mono case has an odd size as well, 12001 bytes.
  r.SE = 12001;  // odd frame count: odd data for 24-bit mono
  const std::string path = (dir / "s.wav").string();
  WriteSample(batch, path, r, ft::kWav, 0, Sine(r, r.SE, false));
  EXPECT_EQ(Soxi("-r", path), std::to_string(c.rate));
  EXPECT_EQ(Soxi("-c", path), std::to_string(c.channels));
  EXPECT_EQ(Soxi("-b", path), std::to_string(c.bits));
  EXPECT_EQ(Soxi("-s", path), "12001");
  const std::string info = SndfileInfo(path);
  // The end is the record's LE unchanged, as both count the last frame played.
  EXPECT_TRUE(std::regex_search(info, std::regex("Start *: *1000 +End *: *5000"))) << info;
  // And our own reader.
  SampleInfo back;
  ASSERT_TRUE(velunor::GetWAVInfo(path, back));
  EXPECT_EQ(back.SampleRate, c.rate);
  // SE is the number of frames, so the last valid frame index, and the highest possible LE, is SE
  // - 1.
  EXPECT_EQ(back.SE, 12001);
  EXPECT_EQ(back.LS, 1000);
  EXPECT_EQ(back.LE, 5000);
  EXPECT_EQ(back.numLoops, 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, WavOracle,
                         ::testing::Values(WavCase{48000, 2, 24}, WavCase{22050, 1, 16}, WavCase{44100, 1, 24},
                                           WavCase{32000, 1, 8}));

class AiffOracle : public ::testing::TestWithParam<int> {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
};

TEST_P(AiffOracle, ExactRateAndSustainLoop) {
  velunor::BatchPrompter batch;
  SampleInfo r;
  // AIFF stores the rate as an 80-bit extended float, so each rate passes through a conversion in
  // both directions and must come back exact.
  r.SampleRate = GetParam();
  r.Channels = 1;
  r.Bits = 16;
  r.RootKey = 57;
  r.numLoops = 1;
  r.LS = 100;
  r.LE = 900;
  r.SE = 2000;
  const std::string path = (dir / "s.aif").string();
  WriteSample(batch, path, r, ft::kAif, 0, Sine(r, r.SE, true));
  EXPECT_EQ(Soxi("-r", path), std::to_string(GetParam()));
  EXPECT_EQ(Soxi("-s", path), "2000");
  const std::string info = SndfileInfo(path);
  // The sustain loop runs from marker 0 to marker 1, forward; the end marker lies after the loop's last
  // frame (LE 900 is played, the loop ends before 901).
  EXPECT_TRUE(std::regex_search(info, std::regex("Sustain\\s*mode\\s*:\\s*801 => forward\\s*begin\\s*:\\s*0\\s*end\\s*:\\s*1")))
      << info;
  // Marker 0 is the loop start, LS, with no shift.
  EXPECT_TRUE(std::regex_search(info, std::regex("Mark ID\\s*:\\s*0\\s*Position\\s*:\\s*100\\s*Name\\s*:\\s*beg_loop")))
      << info;
  // Marker 1 is LE + 1, 900 becoming 901.
  EXPECT_TRUE(std::regex_search(info, std::regex("Mark ID\\s*:\\s*1\\s*Position\\s*:\\s*901\\s*Name\\s*:\\s*end_loop")))
      << info;
  SampleInfo back;
  ASSERT_TRUE(velunor::GetWAVInfo(path, back));
  EXPECT_EQ(back.SampleRate, GetParam());
  EXPECT_EQ(back.RootKey, 57);
  EXPECT_EQ(back.LS, 100);
  // The reader has to take the added frame off again, 901 back to 900; otherwise a loop would grow
  // by one frame with every round trip.
  EXPECT_EQ(back.LE, 900);
}

INSTANTIATE_TEST_SUITE_P(Rates, AiffOracle, ::testing::Values(11025, 22050, 44100, 96000));

// The parameter is the root key and a fine tune in cents, which may go beyond half a semitone.
class PitchRoundTrip : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
};

TEST_P(PitchRoundTrip, ProbeAndStandardReaderAgree) {
  velunor::BatchPrompter batch;
  const auto [root, fine] = GetParam();
  SampleInfo r;
  r.SampleRate = 44100;
  r.Channels = 1;
  r.Bits = 16;
  r.RootKey = static_cast<uint8_t>(root);
  r.FineTune = fine;
  r.SE = 3000;
  const std::string path = (dir / "p.wav").string();
  WriteSample(batch, path, r, ft::kWav, 0, Sine(r, r.SE, false));
  // The pitch in semitones is what must survive, not the pair itself: 60 with +75 may come back as
  // 61 with -25, both 60.75.
  const double pitch = root + fine / 100.0;

  auto probe = testsupport::Probe({"wavinfo", path});
  ASSERT_EQ(probe.exitCode, 0) << probe.err;
  // This ft is the fine tune read back and hides the file type namespace alias used above.
  const int64_t key = JsonInt(probe.out, "rootKey"), ft = JsonInt(probe.out, "fineTune");
  EXPECT_NEAR(key + ft / 100.0, pitch, 1e-9) << probe.out;
  // The reader settles on the nearest key, so the rest is at most half a semitone. At exactly 50
  // cents either neighbour satisfies both checks.
  EXPECT_LE(std::abs(ft), 50);

  auto py = testsupport::Run({"python3", (testsupport::FixturesDir() / "smpl_reader.py").string(), path});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  // Half a cent of room for the conversion to the chunk's binary fraction and back.
  EXPECT_NEAR(JsonDouble(py.out, "pitch"), pitch, 0.005) << py.out;
  const int64_t fraction = JsonInt(py.out, "fraction");
  // The smpl fraction is unsigned and counts upward from the key. 60 with -25 cents therefore has
  // to be stored as key 59 plus 0.75 x 2^32 = 3221225472; a negative value must not slip into the
  // field.
  EXPECT_GE(fraction, 0);
  // The 64-bit type is needed because 1 << 32 does not fit an int.
  EXPECT_LT(fraction, int64_t{1} << 32);
}

// The values sit around the points where the key changes: no offset, half a semitone either way,
// beyond it, and close to both ends of the key range.
INSTANTIATE_TEST_SUITE_P(Table, PitchRoundTrip,
                         ::testing::Values(std::pair{60, 0}, std::pair{60, 25}, std::pair{60, -25}, std::pair{60, 50},
                                           std::pair{60, -50}, std::pair{60, 75}, std::pair{60, -75},
                                           std::pair{1, 99}, std::pair{127, -1}));

// Files made by sox and exported by Polyphone read with soxi's rate, channels and frames.
void ExpectLikeSoxi(const std::string& path) {
  SampleInfo r;
  // ASSERT leaves just this function, so the loops that call it go on with the next file.
  ASSERT_TRUE(velunor::GetWAVInfo(path, r)) << path;
  EXPECT_EQ(std::to_string(r.SampleRate), Soxi("-r", path)) << path;
  EXPECT_EQ(std::to_string(r.Channels), Soxi("-c", path)) << path;
  // soxi -s counts samples per channel, that is frames, which is why SE fits for stereo too.
  EXPECT_EQ(std::to_string(r.SE), Soxi("-s", path)) << path;
}

TEST(ForeignFiles, SoxMadeWavAndAiff) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  struct Made {
    const char* name;
    std::vector<std::string> opts;
  };
  const std::vector<Made> made = {
      {"a.wav", {"-r", "44100", "-c", "2", "-b", "16"}}, {"b.wav", {"-r", "48000", "-c", "1", "-b", "24"}},
      {"c.wav", {"-r", "22050", "-c", "1", "-b", "8"}},  {"d.wav", {"-r", "96000", "-c", "2", "-b", "32"}},
      {"e.aiff", {"-r", "44100", "-c", "2", "-b", "16"}}, {"f.aif", {"-r", "11025", "-c", "1", "-b", "8"}},
      {"g.aiff", {"-r", "96000", "-c", "1", "-b", "24"}}, {"h.wav", {"-r", "8000", "-c", "1", "-b", "24"}},
  };
  for (const auto& m : made) {
    // For sox the order matters: format options apply to the file name after them, and the effect
    // comes behind the output name.
    std::vector<std::string> argv = {"sox", "-n"};
    argv.insert(argv.end(), m.opts.begin(), m.opts.end());
    argv.push_back((dir / m.name).string());
    // 0.3333 s gives uneven frame counts, about 14698 at 44100 Hz, so a length rounded to some
    // block size would be noticed.
    for (const char* s : {"synth", "0.3333", "sine", "300"}) argv.push_back(s);
    auto res = testsupport::Run(argv);
    ASSERT_EQ(res.exitCode, 0) << res.err;
    ExpectLikeSoxi((dir / m.name).string());
  }
}

TEST(ForeignFiles, PolyphoneExportOfTimGM6mb) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const std::string sf2 = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(testsupport::HaveTool("polyphone")) << "polyphone (Debian package) is needed";
  ASSERT_TRUE(std::filesystem::exists(sf2)) << "timgm6mb-soundfont is needed";
  const std::string out = (dir / "export").string();
  std::filesystem::create_directories(out);
  // The offscreen platform lets the Qt program run on a machine without a display.
  auto res = testsupport::Run({"env", "QT_QPA_PLATFORM=offscreen", "polyphone", "-3", "-i", sf2, "-d", out});
  ASSERT_EQ(res.exitCode, 0) << res.err;
  std::vector<std::string> wavs;
  for (const auto& e : std::filesystem::recursive_directory_iterator(out))
    if (e.path().extension() == ".wav") wavs.push_back(e.path().string());
  // Directory order is unspecified; sorting makes the steps below pick the same files on each run.
  std::sort(wavs.begin(), wavs.end());
  // More than 100 files guarantee at least 11 picks at step 10 and three at step 50, so the loops
  // can't pass by checking nothing.
  ASSERT_GT(wavs.size(), 100u);
  // Every 10th file keeps the test short while covering the mono and stereo, looped and unlooped exports.
  for (size_t i = 0; i < wavs.size(); i += 10) ExpectLikeSoxi(wavs[i]);
  // Loops of the exports agree with libsndfile's reading of the smpl chunk.
  for (size_t i = 0; i < wavs.size(); i += 50) {
    SampleInfo r;
    ASSERT_TRUE(velunor::GetWAVInfo(wavs[i], r));
    const std::string info = SndfileInfo(wavs[i]);
    std::smatch m;
    // A file for which libsndfile reports no loop doesn't match and is passed over.
    if (std::regex_search(info, m, std::regex("Start *: *([0-9]+) +End *: *([0-9]+)"))) {
      EXPECT_EQ(r.LS, std::stoi(m[1])) << wavs[i];
      // An end stored at or past the frame count is expected to be capped: with 1000 frames, an
      // end of 1000 reads as 999.
      EXPECT_EQ(r.LE, std::min<int>(std::stoi(m[2]), r.SE - 1)) << wavs[i];
    }
  }
}



// AIFF-C files made by outside tools (sox: NONE and fl32; ffmpeg: sowt, little-endian data) read with the
// rate, channels and frames soxi reports, in the right byte order and sample kind.
TEST(AifcOracle, CompressionKindsReadAsSoxiSays) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> make;  // the command; "OUT" is the file
    const char* byteOrder;
    int bits;
    bool isFloat;
  } cases[] = {
      {"none.aifc", {"sox", "-n", "-r", "22050", "-c", "2", "-b", "16", "OUT", "synth", "0.1", "sine", "440"}, "big", 16, false},
      {"float.aifc",
       {"sox", "-n", "-r", "48000", "-c", "1", "-e", "floating-point", "-b", "32", "OUT", "synth", "0.05", "sine", "440"},
       "big", 32, true},
      // sowt under an .aif name: the content, not the name, says the data is little-endian.
      {"sowt.aif",
       {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1:sample_rate=11025",
        "-c:a", "pcm_s16le", "-f", "aiff", "OUT"},
       "little", 16, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = (dir / c.name).string();
    // Puts the real path in place of the marker, wherever the tool wants its output name. The
    // table is changed in place, so it can't be const.
    for (auto& a : c.make)
      if (a == "OUT") a = out;
    const auto made = testsupport::Run(c.make);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const auto probe = testsupport::Probe({"wavinfo", out});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    // std::stoll stops at the newline, so the raw output of soxi needs no trimming.
    EXPECT_EQ(JsonInt(probe.out, "rate"), std::stoll(testsupport::Run({"soxi", "-r", out}).out));
    EXPECT_EQ(JsonInt(probe.out, "channels"), std::stoll(testsupport::Run({"soxi", "-c", out}).out));
    EXPECT_EQ(JsonInt(probe.out, "frames"), std::stoll(testsupport::Run({"soxi", "-s", out}).out));
    EXPECT_EQ(JsonInt(probe.out, "fileType"), ft::kAif);
    EXPECT_EQ(JsonInt(probe.out, "bits"), c.bits);
    EXPECT_NE(probe.out.find(std::string("\"byteOrder\":\"") + c.byteOrder + "\""), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find(std::string("\"float\":") + (c.isFloat ? "true" : "false")), std::string::npos);
    // The tabs on both sides make 199 match as a whole column and not as part of a longer number.
    EXPECT_NE(testsupport::Probe({"filetype", out}).out.find("\t199\t"), std::string::npos);
  }
  // A text file is no sample file: one line on stderr, nothing on stdout.
  testsupport::WriteText(dir / "notes.txt", "not a sample\n");
  const auto text = testsupport::Probe({"wavinfo", (dir / "notes.txt").string()});
  EXPECT_NE(text.exitCode, 0);
  EXPECT_TRUE(text.out.empty()) << text.out;
  EXPECT_EQ(text.err.find('\n'), text.err.size() - 1) << text.err;
}

// Float and wide integer data to 16 bits: scaled, rounded, clipped at full scale, never wrapped.
TEST(ConvertTo16Bit, FloatAndWideSamplesScaleAndClip) {
  // Gives the IEEE bytes of v in the chosen order, by shifts, so the host's own order plays no
  // part. 0.5 is 0x3F000000, little-endian 00 00 00 3F; -0.25 in big-endian is BE 80 00 00.
  auto f32 = [](float v, bool be) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    std::vector<uint8_t> b(4);
    for (int i = 0; i < 4; ++i) b[be ? 3 - i : i] = static_cast<uint8_t>(u >> (8 * i));
    return b;
  };
  auto f64 = [](double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    std::vector<uint8_t> b(8);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    return b;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int bits;
    bool isFloat, bigEndian;
    // Full scale is 32768: 0.5 gives 16384 and 1.5 would give 49152, clipped to 32767. The 24-bit
    // top is 8388607 / 256, which rounds to 32768 and without the clip would wrap to -32768. The
    // 32-bit value 0xC0000000 is -1073741824, divided by 65536 -16384.
    int16_t want;
  } cases[] = {
      {"float half", f32(0.5f, false), 32, true, false, 16384},
      {"float -1", f32(-1.0f, false), 32, true, false, -32768},
      {"float past full scale", f32(1.5f, false), 32, true, false, 32767},
      {"float far below", f32(-7.0f, false), 32, true, false, -32768},
      {"float big-endian", f32(-0.25f, true), 32, true, true, -8192},
      {"double", f64(0.75), 64, true, false, 24576},
      {"24-bit top", {0xFF, 0xFF, 0x7F}, 24, false, false, 32767},
      {"24-bit bottom", {0x00, 0x00, 0x80}, 24, false, false, -32768},
      {"32-bit integer", {0x00, 0x00, 0x00, 0xC0}, 32, false, false, -16384},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    velunor::ByteBuffer data(c.bytes.size());
    for (size_t i = 0; i < c.bytes.size(); ++i) data[static_cast<int64_t>(i)] = c.bytes[i];
    SampleInfo r;
    r.Bits = static_cast<uint8_t>(c.bits);
    r.Channels = 1;
    r.FloatData = c.isFloat;
    // Converts in place: the buffer shrinks to 2 bytes per sample, and the record is changed with
    // it so that later readers don't take the new data for float or wide samples.
    velunor::ConvertTo16Bit(data, r, c.bigEndian);
    ASSERT_EQ(data.size(), 2u);
    // The result keeps the byte order of the input, so it is put together accordingly. The cast
    // restores the sign: bytes 00 C0 make 49152, which becomes -16384.
    const int16_t got = static_cast<int16_t>(c.bigEndian ? (data[0] << 8) | data[1] : (data[1] << 8) | data[0]);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(r.Bits, 16);
    EXPECT_FALSE(r.FloatData);
  }
}

}  // namespace
