// ASR-X sounds from built instruments, read back by tests/fixtures/read_asrx.py, soxi and sndfile-info; the
// layer parameters, pitch words and names by table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "formats/ensoniq/ensoniq_asrx.h"
#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/names.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "key_values.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;
namespace fs = std::filesystem;

namespace {

// Builds small Ensoniq instruments in memory, translates them into an ASR-X sound with its wave
// files and has outside programs read the result back. The fixture's instrument goes through
// WriteASRXSound, which puts the .sou into a sounds folder and the AIFF files into WAVES beside
// it. The table tests call the pitch, file name and layer functions directly with single header
// bytes. The template path is global state, so it is set before each fixture test and cleared
// after it. As in the other translators, 2 is success and 1 is failure.
class EnsoniqAsrx : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  BatchPrompter batch;
  // Refers to the prompter above, which therefore has to be declared first.
  PrompterAsker asker{batch};

  void SetUp() override { SetTemplateFilePath(testsupport::BinDir() / "sampler.dat"); }
  void TearDown() override { SetTemplateFilePath({}); }

  // Wavesamples in slots 1, 2 and 5 (3 and 4 removed again); 5 is a copy of 1 when copyOf is not 0.
  static ByteBuffer Instrument(int copyOf) {
    ByteBuffer image;
    WavesampleOverrides o;
    for (int n = 1; n <= 5; ++n) {
      SampleInfo i;
      i.InstName = "PIANO";
      // Wavesample 2 stays unnamed on purpose, to reach the fallback that builds a name from the
      // instrument's.
      i.Name = n == 2 ? "" : "WAVE";
      i.Channels = 1;
      i.SampleRate = 44100;
      i.RootKey = 60;
      // The key ranges do not overlap: 31 to 40 for the first, 41 to 50 for the second, up to 71
      // to 80 for the fifth.
      i.LoKey = static_cast<uint8_t>(21 + 10 * n);
      i.HiKey = static_cast<uint8_t>(30 + 10 * n);
      i.HiVel = 127;
      i.numLoops = n == 1 ? 1 : 0;
      i.LS = 100;
      i.LE = 900;
      i.SE = 1000;  // frames: the last is 999
      // The fifth is a header without data. It is playable only if byte 34 names the wavesample
      // whose data it copies.
      ByteBuffer data(n == 5 ? 0 : 2000);
      // Multiplying by n gives each wavesample its own byte pattern, so data taken from the wrong
      // one would show.
      for (size_t k = 0; k < data.size(); ++k) data[static_cast<int64_t>(k)] = static_cast<uint8_t>(k * n);
      o.Clear();
      if (n == 5) o.Set(34, static_cast<uint8_t>(copyOf));
      EXPECT_EQ(AddEnsoniqWavesample(image, data, i, o), n);
    }
    const int64_t y = LayerOffset(image, 0);
    for (int n : {3, 4}) {
      // Clearing the pointer alone could leave keys 51 to 70 naming a wavesample that is gone, so
      // the key map entries are zeroed too. The gap checks that slot numbers and layer numbers are
      // kept apart.
      PutEnsoniqPointer(image, 644 + 4 * n, 0);
      for (int k = 0; k < kKeys; ++k)
        if (image[y + 48 + 2 * k] == n) image[y + 48 + 2 * k] = 0;
    }
    return image;
  }
  std::map<std::string, std::string> Read(const std::string& sou) {
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "read_asrx.py").string(), sou});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ensoniq_test::KeyValues(r.out);
  }
  // Counts folders as well as files, so 0 means that not even an empty sounds or WAVES folder was
  // left. A path that does not exist counts as 0.
  static size_t Files(const fs::path& p) {
    if (!fs::exists(p)) return 0;
    size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(p); it != fs::recursive_directory_iterator(); ++it) ++n;
    return n;
  }
};

}  // namespace

TEST_F(EnsoniqAsrx, SoundAndWaveFilesReadBackApart) {
  const ByteBuffer image = Instrument(1);
  std::string sou;
  ASSERT_EQ(WriteASRXSound(asker, "", image, false, dir.path().string(), &sou), 2)
      << (batch.asked().empty() ? "" : batch.asked().back());
  EXPECT_EQ(sou, (dir / "sounds" / "PIANO.sou").string());
  const auto v = Read(sou);
  EXPECT_EQ(v.at("problems"), "");
  EXPECT_EQ(v.at("r"), "16");
  // The offsets lie 180 bytes apart, one for each of the wavesamples 1, 2 and 5. In the table the
  // unused entries are 0.
  EXPECT_EQ(v.at("lyr"), "140,320,500");
  EXPECT_EQ(v.at("table"), "140,320,500,0,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(v.at("n"), "3");
  EXPECT_EQ(v.at("w"), "2");  // the copy has no wave file
  // Loop positions are in sixteenths of a frame: 100 * 16 = 1600 and 900 * 16 = 14400. A
  // wavesample without a loop ends at its last frame instead, 999 * 16 = 15984. The last number is
  // the data length in bytes, 0 for the copy.
  EXPECT_EQ(v.at("smp:0"), "WAVE|-|2|0|1600|14400|2000");
  EXPECT_EQ(v.at("smp:1"), "PIANO 2|-|0|0|1600|15984|2000");  // unnamed: the instrument's name and number
  EXPECT_EQ(v.at("smp:2"), "WAVE          1|0|0|0|1600|15984|0");
  EXPECT_EQ(v.at("ref:0"), "PIANO.AIF");
  EXPECT_EQ(v.at("ref:1"), "PIANO_1.AIF");
  for (const char* aif : {"PIANO.aif", "PIANO_1.aif"}) {
    SCOPED_TRACE(aif);
    const std::string path = (dir / "WAVES" / aif).string();
    const auto soxi = testsupport::Run({"soxi", path});
    ASSERT_EQ(soxi.exitCode, 0) << soxi.err;
    EXPECT_NE(soxi.out.find("Channels       : 1"), std::string::npos) << soxi.out;
    // The instrument was given 44100, yet the file states 39772. The data are not resampled: 1000
    // frames go in and 1000 come out.
    EXPECT_NE(soxi.out.find("Sample Rate    : 39772"), std::string::npos) << soxi.out;
    EXPECT_NE(soxi.out.find("Precision      : 16-bit"), std::string::npos) << soxi.out;
    EXPECT_NE(soxi.out.find("= 1000 samples"), std::string::npos) << soxi.out;
    const auto info = testsupport::Run({"sndfile-info", path});
    // Both files must have loop markers, including PIANO_1, whose wavesample has no loop of its
    // own.
    EXPECT_NE(info.out.find("beg loop"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("end loop"), std::string::npos) << info.out;
  }
  // The wave data are the wavesample's, byte for byte.
  const auto bytes = testsupport::ReadBytes(dir / "WAVES" / "PIANO.aif");
  const int64_t w1 = WavesampleOffset(image, 1);
  // 172 bytes of AIFF header, then the data. In the image the data start 288 bytes after the
  // wavesample's offset, behind its header.
  ASSERT_EQ(bytes.size(), 172u + 2000);
  EXPECT_TRUE(std::equal(bytes.begin() + 172, bytes.end(), image.begin() + w1 + 288));
}

TEST_F(EnsoniqAsrx, ACorruptInstrumentLeavesNothing) {
  const ByteBuffer image = Instrument(0);  // a header-only wavesample that copies nothing
  EXPECT_EQ(WriteASRXSound(asker, "", image, false, dir.path().string()), 1);
  ASSERT_FALSE(batch.asked().empty());
  EXPECT_NE(batch.asked().back().find("cannot be translated - file corrupt."), std::string::npos);
  EXPECT_EQ(Files(dir.path()), 0u);
  // A rate code without a correction, the same.
  ByteBuffer slow = Instrument(1);
  // Byte 272 holds the rate code. For 99 the pitch word lookup gives -1, which has to stop the
  // whole sound.
  slow[WavesampleOffset(slow, 2) + 272] = 99;
  EXPECT_EQ(WriteASRXSound(asker, "", slow, false, dir.path().string()), 1);
  EXPECT_EQ(Files(dir.path()), 0u);
  // A chosen folder named sounds takes the .sou; WAVES is made beside it.
  fs::create_directories(dir / "x" / "sounds");
  // The chosen folder is used as it is, without a second sounds folder inside it.
  ASSERT_EQ(WriteASRXSound(asker, "", Instrument(1), false, (dir / "x" / "sounds").string()), 2);
  EXPECT_TRUE(fs::exists(dir / "x" / "sounds" / "PIANO.sou"));
  EXPECT_TRUE(fs::exists(dir / "x" / "WAVES" / "PIANO.aif"));
}

TEST(EnsoniqAsrxTables, PitchWordsFileNamesAndLayerValues) {
  EXPECT_EQ(GetASRXPitchWord(60, 1), 202 * 256 + 207);
  // The correction is added to the whole 16-bit word, so a negative one borrows from the high
  // byte: 51712 - 3262 = 48450, whose high byte is 189 and no longer 202.
  EXPECT_EQ(GetASRXPitchWord(60, 31), 202 * 256 - 3262);
  EXPECT_EQ(GetASRXPitchWord(60, 74), 202 * 256 - 7229);
  EXPECT_EQ(GetASRXPitchWord(60, 99), -1);
  const struct {
    const char* sou;
    int count;
    const char* aif;
  } kNames[] = {
      {"/x/sounds/GRANDPNO.sou", 0, "/x/WAVES/GRANDPNO.aif"}, {"/x/sounds/GRANDPNO.sou", 1, "/x/WAVES/GRANDPN1.aif"},
      {"/x/sounds/GRANDPNO.sou", 2, "/x/WAVES/GRANDPN2.aif"}, {"/x/sounds/PNO.sou", 1, "/x/WAVES/PNO_1.aif"},
      {"/x/sounds/PNO.sou", 2, "/x/WAVES/PNO_2.aif"},         {"/x/sounds/A B-C D.sou", 12, "/x/WAVES/ABCD_12.aif"}};
  // The base name is limited to 8 characters with the number included. GRANDPNO is full, so its
  // last letter gives way to the digit, while PNO has room for an underscore. Spaces and hyphens
  // are dropped, and count 0 adds no number.
  for (const auto& c : kNames) EXPECT_EQ(MakeASRXWaveFileName(c.sou, c.count), c.aif) << c.sou << " " << c.count;

  // One wavesample header through the layer translation.
  ByteBuffer ws(288);
  ByteBuffer lyr;
  // Each row sets one wavesample byte and names the layer byte it must produce. Negative values
  // are in two's complement: at 221, 127 gives 80, while 129, which is -127, gives 176, which is
  // -80.
  const struct {
    int at, value, out, want;
  } kValues[] = {
      {208, 255, 21, 14}, {208, 100, 21, 241}, {221, 129, 22, 176}, {221, 127, 22, 80},
      {188, 200, 57, 127}, {188, 100, 57, 84}, {226, 0, 170, 1},    {226, 99, 170, 99},
  };
  for (const auto& c : kValues) {
    // Starts from the zeroed header for each row, so that no earlier value can influence the
    // result.
    ByteBuffer one = ws;
    one[c.at] = static_cast<uint8_t>(c.value);
    ASSERT_EQ(BuildASRXLayer(one, lyr, 0), 2);
    EXPECT_EQ(lyr[c.out], c.want) << "byte " << c.at << " = " << c.value;
  }
  {
    // The temporary home keeps the saved option inside this block, so the checks after it run
    // without it.
    testsupport::ScopedHome home;
    SaveOption("FasterLFO", "1", "Morphane");
    ByteBuffer one = ws;
    ASSERT_EQ(BuildASRXLayer(one, lyr, 0), 2);
    // With the option on, the lowest value gives 2 where the table above expects 1. The highest
    // stays at 99.
    EXPECT_EQ(lyr[170], 2);
    one[226] = 99;
    ASSERT_EQ(BuildASRXLayer(one, lyr, 0), 2);
    EXPECT_EQ(lyr[170], 99);
  }
  ByteBuffer bad = ws;
  bad[200] = 16;  // no such modulation source
  EXPECT_EQ(BuildASRXLayer(bad, lyr, 0), 1);
  bad = ws;
  // 99 was accepted above, so 100 is the first value refused at this byte.
  bad[226] = 100;
  EXPECT_EQ(BuildASRXLayer(bad, lyr, 0), 1);

  // Envelopes (the amplitude envelope, block at LYR1 144; Ensoniq envelope 2 at wavesample 128).
  auto envelope = [&](std::array<int, 5> a, std::array<int, 5> b, std::array<int, 5> t, int release2 = 0,
                      int mark = 0) {
    ByteBuffer one = ws;
    // Each stage takes 6 bytes: two levels, then the time. The first case gives the two levels
    // different values, and its result shows that the second one is used.
    for (int s = 0; s < 5; ++s) {
      one[128 + 6 * s] = static_cast<uint8_t>(a[s]);
      one[130 + 6 * s] = static_cast<uint8_t>(b[s]);
      one[132 + 6 * s] = static_cast<uint8_t>(t[s]);
    }
    one[160] = static_cast<uint8_t>(mark);
    one[162] = static_cast<uint8_t>(release2);
    EXPECT_EQ(BuildASRXLayer(one, lyr, 0), 2);
    std::vector<int> out;
    // Collects times and levels in turn, beginning and ending with a time: five times around four
    // levels.
    for (int i = 5; i <= 13; ++i) out.push_back(lyr[144 + i]);
    return out;
  };
  // Starting at level 0: the straight shape with the attack as time 1.
  EXPECT_EQ(envelope({0, 50, 60, 70, 80}, {0, 51, 61, 71, 81}, {5, 6, 7, 8, 10}),
            (std::vector<int>{5, 51, 6, 61, 7, 71, 8, 81, 10}));
  // T(0) = 0, Lv(0) = 80: Lv(1) = 20 takes the second rule, Lv(1) = 60 the third.
  EXPECT_EQ(envelope({80, 20, 25, 30, 0}, {80, 20, 25, 30, 0}, {0, 6, 7, 8, 10}),
            (std::vector<int>{0, 80, 0, 20, 13, 25, 8, 0, 10}));
  // The third rule drops only the starting level 80 and keeps the later stages with their own
  // times. The second rule, by contrast, adds 6 and 7 to 13 and leaves out level 30.
  EXPECT_EQ(envelope({80, 60, 10, 90, 0}, {80, 60, 10, 90, 0}, {0, 6, 7, 8, 10}),
            (std::vector<int>{0, 60, 6, 10, 7, 90, 8, 0, 10}));
  // T(0) = 10, Lv(0) = 50, Lv(3) = Lv(4) = 40: rule 1.1, merged time 4 limited to 99.
  EXPECT_EQ(envelope({50, 0, 100, 40, 40}, {50, 0, 100, 40, 40}, {10, 6, 70, 60, 10}),
            (std::vector<int>{0, 50, 10, 0, 6, 100, 99, 40, 10}));
  // A second release of 9 and a release of 10 give 14; with the mark 129 the release stays 10.
  EXPECT_EQ(envelope({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 10}, 9).back(), 14);
  EXPECT_EQ(envelope({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 10}, 9, 129).back(), 10);
}
