// Sample files made by sox turned into Ensoniq instruments: key mapping modes, new instruments when one is
// full, the byte order and width of the source data, stereo files, volumes as destinations.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "formats/ensoniq/ensoniq_wave.h"
#include "foundation/files.h"
#include "foundation/names.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "foundation/textfields.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;
namespace fs = std::filesystem;

namespace {

// Source files are synthesized by sox into the temporary folder, WaveToEnsoniq turns them into
// instruments under out, and the tests look at fixed byte offsets of the results. Tests that write
// to a volume image instead build it themselves.
class EnsoniqWave : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  BatchPrompter batch;
  // Members are initialized in declaration order, so batch has to stay above this line.
  PrompterAsker asker{batch};

  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    fs::create_directories(dir / "out");
  }
  // The template path is set through a global function and would outlast the fixture object, so it
  // is reset here.
  void TearDown() override { SetTemplateFilePath({}); }
  // The format options stand before the output path, so sox applies them to the file it writes;
  // the file type follows from the extension. Length is in seconds: the default 0.3 at 44100 Hz
  // gives 13230 frames.
  std::string Sox(const std::string& name, const std::vector<std::string>& format, const std::string& length = "0.3") {
    const std::string path = (dir / name).string();
    std::vector<std::string> argv = {"sox", "-n"};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.insert(argv.end(), {path, "synth", length, "sine", "440"});
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return path;
  }
  // The copies are numbered from t0.wav, which is why an instrument named after its first source
  // is T0. Overwriting lets one test call this twice with different counts.
  std::vector<std::string> Copies(const std::string& source, int count) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
      const fs::path p = dir / ("t" + std::to_string(i) + ".wav");
      fs::copy_file(source, p, fs::copy_options::overwrite_existing);
      files.push_back(p.string());
    }
    return files;
  }
  ByteBuffer Out(const std::string& name) {
    ByteBuffer b;
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), (dir / "out" / name).string(), b), 0) << name;
    return b;
  }
  // Counts the non-zero entries of the wavesample pointer table. Wavesamples are numbered from 1,
  // so the first pointer read is at 644 + 4 = 648.
  static int Wavesamples(const ByteBuffer& image) {
    int n = 0;
    for (int w = 1; w <= kWavesamples; ++w)
      if (GetEnsoniqPointer(image, 644 + 4 * w) != 0) ++n;
    return n;
  }
  std::string OutDir() const { return (dir / "out").string(); }
};

}  // namespace

TEST_F(EnsoniqWave, OneKeyPerFileAndANewInstrumentPastTheRange) {
  const std::string t = Sox("src.wav", {"-r", "44100", "-b", "16"});
  std::vector<std::string> files = Copies(t, 20);
  ByteBuffer inst;
  // Key limits of -1 leave the placement to the builder. The files it used are taken out of the
  // list, which is why the list is empty afterwards.
  ASSERT_EQ(WaveToEnsoniq(asker, OutDir(), inst, files, "", 0, -1, -1), 2);
  EXPECT_TRUE(files.empty());
  const ByteBuffer a = Out("COMBINED.efe");
  EXPECT_EQ(BytesToText(a, 522, 12, 2), "COMBINED");
  EXPECT_EQ(Wavesamples(a), 20);
  // Bytes 274 and 276 hold the low and high key, and byte 170 has to match them. File n sits alone
  // on key 35 + n, so 20 files cover keys 36 to 55.
  for (int n = 1; n <= 20; ++n) {
    const int64_t w = WavesampleOffset(a, n);
    EXPECT_EQ(a[w + 274], 35 + n);
    EXPECT_EQ(a[w + 276], 35 + n);
    EXPECT_EQ(a[w + 170], 35 + n);
  }
  EXPECT_EQ(CheckEnsoniqFileImage(a), "");

  // Removed so that the next run's COMBINED.efe cannot be mistaken for this one.
  fs::remove(dir / "out" / "COMBINED.efe");
  files = Copies(t, 70);
  ASSERT_EQ(WaveToEnsoniq(asker, OutDir(), inst, files, "", 0, -1, -1), 2);
  const ByteBuffer full = Out("COMBINED.efe");
  // Keys 36 to 96 give 61 places. Of 70 files, 61 fill the first instrument and the other 9 start
  // again at key 36 in a second one, whose name gets a number.
  EXPECT_EQ(Wavesamples(full), 61);
  EXPECT_EQ(full[WavesampleOffset(full, 61) + 274], 96);
  const ByteBuffer second = Out("COMBINED 1.efe");
  EXPECT_EQ(BytesToText(second, 522, 12, 2), "COMBINED 1");
  EXPECT_EQ(Wavesamples(second), 9);
  EXPECT_EQ(second[WavesampleOffset(second, 1) + 274], 36);
}

// Each source differs in container, rate or sample width, and the stored samples must still equal
// what sox decodes from the same file. AIFF is big-endian and WAV little-endian, so both
// directions of byte order are covered.
TEST_F(EnsoniqWave, SourceByteOrderWidthAndRate) {
  const struct {
    const char* name;
    std::vector<std::string> format;
    int rateCode, fine;
  } kCases[] = {
      {"a.aiff", {"-r", "44100", "-b", "16"}, 1, 0},
      {"b.aif", {"-r", "48000", "-b", "16"}, 0, 0},
      {"c.wav", {"-r", "22050", "-b", "16"}, 28, 232},
      {"d.wav", {"-r", "44100", "-b", "8"}, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string src = Sox(c.name, c.format);
    std::vector<std::string> files{src};
    ByteBuffer inst;
    ASSERT_EQ(WaveToEnsoniq(asker, OutDir(), inst, files, "", 0, -1, -1), 2);
    ByteBuffer image = Out("COMBINED.efe");
    fs::remove(dir / "out" / "COMBINED.efe");
    const int64_t w = WavesampleOffset(image, 1);
    EXPECT_EQ(image[w + 272], c.rateCode);
    EXPECT_EQ(image[w + 182], c.fine);
    EXPECT_EQ(image[w + 274], 60);  // a single file sits on key 60
    // Asks sox for the samples as signed 16-bit big-endian, the form in which the instrument
    // stores them, so the 8-bit source is compared after widening.
    const auto raw = testsupport::Run({"sox", src, "-t", "raw", "-e", "signed", "-b", "16", "-B", "-"});
    ASSERT_EQ(raw.exitCode, 0);
    // The wavesample's length includes its 288-byte head, hence the subtraction. It may be larger
    // than the sample data but not smaller, or the slice below would run past the wavesample.
    ASSERT_GE(GetEnsoniqLength(image, w) - 288, static_cast<int32_t>(raw.out.size()));
    EXPECT_EQ(image.Slice(w + 288, static_cast<int64_t>(raw.out.size())).ToString(), raw.out);
  }
}

TEST_F(EnsoniqWave, StereoFilesTakeTwoPannedLayers) {
  const std::string src = Sox("s.wav", {"-r", "44100", "-b", "16", "-c", "2"});
  std::vector<std::string> files{src};
  ByteBuffer inst;
  ASSERT_EQ(WaveToEnsoniq(asker, OutDir(), inst, files, "", 0, 30, 90), 2);
  // With a key range given, the instrument is named after its source file, not COMBINED.
  const ByteBuffer image = Out("S.efe");
  EXPECT_EQ(Wavesamples(image), 2);
  // Byte 221 is the pan: 127 on one side and 129, which is -127 as a signed byte, on the other.
  EXPECT_EQ(image[WavesampleOffset(image, 1) + 221], 127);
  EXPECT_EQ(image[WavesampleOffset(image, 2) + 221], 129);
  EXPECT_EQ(GetEnsoniqWavesampleLayer(image, 2), 1);
  EXPECT_EQ(image[WavesampleOffset(image, 1) + 274], 30);
  EXPECT_EQ(image[WavesampleOffset(image, 1) + 276], 90);
  EXPECT_EQ(CheckEnsoniqFileImage(image), "");
}

TEST_F(EnsoniqWave, StackedFilesFillEightLayersThenStartTheNext) {
  // Has to be saved before the conversion. With this option off, files are stacked in layers over
  // the same keys and no longer get one key each.
  SaveOption("SingleSampleMapping", "0");
  const std::string t = Sox("src.wav", {"-r", "44100", "-b", "16"}, "0.05");
  std::vector<std::string> files = Copies(t, 9);
  ByteBuffer inst;
  ASSERT_EQ(WaveToEnsoniq(asker, OutDir(), inst, files, "", 0, -1, -1), 2);
  const ByteBuffer first = Out("T0.efe");
  // An instrument has eight layers, so the ninth file opens another instrument, where it covers
  // the whole range from 36 to 96.
  EXPECT_EQ(Wavesamples(first), 8);
  for (int l = 0; l < 8; ++l) EXPECT_TRUE(Present(LayerOffset(first, l)));
  const ByteBuffer next = Out("COMBINED 1.efe");
  EXPECT_EQ(Wavesamples(next), 1);
  EXPECT_EQ(next[WavesampleOffset(next, 1) + 274], 36);
  EXPECT_EQ(next[WavesampleOffset(next, 1) + 276], 96);
}

TEST_F(EnsoniqWave, OversizedFileIsSkippedAndOthersGoOn) {
  // 182 seconds at 44100 Hz and 2 bytes per frame make 16,052,400 bytes of sample data.
  const std::string huge = Sox("huge.wav", {"-r", "44100", "-b", "16"}, "182");
  const std::string small = Sox("small.wav", {"-r", "44100", "-b", "16"});
  std::vector<std::string> files{huge, small, (dir / "notes.txt").string()};
  testsupport::WriteText(dir / "notes.txt", "not a sample");
  ByteBuffer inst;
  // Still returns 2 although one file was refused; the refusal shows up in the recorded messages
  // instead.
  ASSERT_EQ(WaveToEnsoniq(asker, OutDir(), inst, files, "", 0, -1, -1), 2);
  ASSERT_FALSE(batch.asked().empty());
  EXPECT_NE(batch.asked().front().find("huge.wav is too big"), std::string::npos) << batch.asked().front();
  const ByteBuffer image = Out("COMBINED.efe");
  EXPECT_EQ(Wavesamples(image), 1);
  EXPECT_EQ(files, std::vector<std::string>{(dir / "notes.txt").string()});  // other files stay in the list
}

TEST_F(EnsoniqWave, OntoAVolumeDirectory) {
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "readset",
                              dir.path().string()})
                .exitCode,
            0);
  std::vector<std::string> files = Copies(Sox("src.wav", {"-r", "44100", "-b", "16"}), 3);
  ByteBuffer inst;
  const std::string image = (dir / "rs.img").string();
  ASSERT_EQ(WaveToEnsoniq(asker, "{" + image + "}\\SUB\\NEWDIR", inst, files, "", 0, -1, -1), 2);
  EnsoniqVolume v(asker, "{" + image + "}\\");
  // On the volume the entry is called COMBINED, without the .efe extension that files on disk
  // carry.
  const EnsoniqEntry e = v.Resolve("SUB\\NEWDIR\\COMBINED");
  EXPECT_EQ(e.type, kTypeInstrument);
  // The volume stores the instrument without the 512-byte head of an .efe file. The 512 bytes put
  // in front bring the data back to the offsets that Wavesamples expects.
  ByteBuffer stored(512);
  stored.append(v.ReadFileData(e));
  EXPECT_EQ(Wavesamples(stored), 3);
}

TEST_F(EnsoniqWave, ThroughTheProbe) {
  const std::string t = Sox("src.wav", {"-r", "22050", "-b", "16"});
  std::vector<std::string> args = {"wav-to-ensoniq", OutDir()};
  for (const std::string& f : Copies(t, 3)) args.push_back(f);
  args.insert(args.end(), {"--keys", "40", "50"});
  auto r = testsupport::Probe(args);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string efe = (dir / "out" / "T0.efe").string();
  EXPECT_EQ(testsupport::Probe({"ensoniq-check", efe}).exitCode, 0);
  r = testsupport::Probe({"ensoniq-dump", efe});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The dump numbers region keys 21 lower than the command line: 40 - 21 = 19 and 50 - 21 = 29.
  // The end is the index of the last frame: 0.3 s at 22050 Hz is 6615 frames, so 6614.
  for (const char* want : {"{\"low\": 19, \"high\": 29, \"root\": 60, \"fine\": -18, \"wavesample\": 1}",
                           "\"rateCode\": 28", "\"keys\": [40, 50]", "\"end\": 6614, \"loopStart\": 0"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  // Onto a volume image and back, byte for byte.
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "readset",
                              dir.path().string()})
                .exitCode,
            0);
  const std::string image = (dir / "rs.img").string();
  r = testsupport::Probe({"ensoniq-write", image, "SUB", efe});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = testsupport::Probe({"ensoniq-read", image, "SUB\\T0", (dir / "back.efe").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testsupport::ReadBytes(dir / "back.efe"), testsupport::ReadBytes(efe));
  // Writing the same file again fails because the name is taken, and the message says which one;
  // with --replace the same command succeeds.
  r = testsupport::Probe({"ensoniq-write", image, "SUB", efe});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("already holds a file named T0"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::Probe({"ensoniq-write", image, "SUB", efe, "--replace"}).exitCode, 0);
  EXPECT_EQ(testsupport::Probe({"ensoniq-mkdir", image, "SUB\\MORE"}).exitCode, 0);
  // A wavesample is addressed as if it were a file inside its instrument, by the instrument's name
  // and a number in parentheses.
  r = testsupport::Probe({"ensoniq-wavesample", image, "SUB\\T0\\T0 (1)", (dir / "w1").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = testsupport::Probe({"asrx", efe, (dir / "asrx").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "asrx" / "sounds" / "T0.sou"));
  EXPECT_TRUE(fs::exists(dir / "asrx" / "WAVES" / "T0.aif"));
}
