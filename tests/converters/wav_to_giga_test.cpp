// Single WAV and AIFF files into .gig: the region over the whole keyboard at the file's root, loops, the
// PCM kept, stereo files on one two-channel wave, other bit depths made 16-bit, and files that fail
// leaving nothing behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "formats/giga/gigread.h"
#include "converters/togiga/wav_to_giga.h"
#include "foundation/bytebuffer.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;
using namespace velunor::togiga;

namespace {

// One spec feeds both MakeWav and PcmOf, so a test can write a file from it and later compare the
// converted wave with the same samples. The defaults give 1000 mono 16-bit frames without a smpl
// chunk.
struct WavSpec {
  int frames = 1000;
  int channels = 1;
  int bits = 16;
  int root = -1;       // -1: no smpl chunk
  int loopStart = -1;  // -1: no loop
  int loopEnd = 0;
  int extraDataSize = 0;  // a data chunk that claims this many bytes more than the file holds
};

// Appends the low n bytes of v, least significant first, as RIFF wants its numbers: Put(b, 44100,
// 4) adds 44 AC 00 00 in hex.
void Put(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Tag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

// Samples are interleaved by frame. Channel c runs at c + 1 times the base frequency, so swapped
// or merged channels would not compare equal.
std::vector<uint8_t> PcmOf(const WavSpec& w) {
  std::vector<uint8_t> d;
  const int bytes = w.bits / 8;
  for (int f = 0; f < w.frames; ++f)
    for (int c = 0; c < w.channels; ++c) {
      // The sine is cut to a 16-bit whole number before it is scaled up, so a deeper sample has
      // zeros in its low bits. Frame 1 is 599 at 16 bits and 599 * 256 = 153344 at 24, which gives
      // 599 back when the low byte is dropped. bits must be at least 16, or the shift count is
      // negative.
      const int32_t v = static_cast<int32_t>(20000 * std::sin(f * 0.03 * (c + 1))) * (1 << (w.bits - 16));
      Put(d, static_cast<uint32_t>(v), bytes);
    }
  return d;
}

// The smpl chunk goes in front of the data chunk, so the samples end the file.
// LongStereoWavKeepsItsWholeFrames relies on that when it appends bytes and finds the data size by
// counting back from the end.
std::vector<uint8_t> MakeWav(const WavSpec& w) {
  const std::vector<uint8_t> pcm = PcmOf(w);
  std::vector<uint8_t> b;
  Tag(b, "RIFF");
  // A placeholder for the RIFF size, filled in at the end once the length is known.
  Put(b, 0, 4);
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  Put(b, 16, 4);
  Put(b, 1, 2);
  Put(b, static_cast<uint32_t>(w.channels), 2);
  Put(b, 44100, 4);
  Put(b, static_cast<uint32_t>(44100 * w.channels * w.bits / 8), 4);
  // Bytes per frame over all channels: 4 for 16-bit stereo, 3 for 24-bit mono.
  Put(b, static_cast<uint32_t>(w.channels * w.bits / 8), 2);
  Put(b, static_cast<uint32_t>(w.bits), 2);
  // Loop fields count only together with a root, since a spec without one gets no smpl chunk at
  // all.
  if (w.root >= 0) {
    const bool looped = w.loopStart >= 0;
    Tag(b, "smpl");
    // Nine 4-byte values make 36 bytes, and one loop adds six more, 24 bytes, for 60. A field
    // added or dropped below must change this size too, or a reader would look for the data chunk
    // in the wrong place.
    Put(b, looped ? 60 : 36, 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    // The sample period in nanoseconds: 1000000000 / 44100 is about 22675.7, rounded up.
    Put(b, 22676, 4);
    Put(b, static_cast<uint32_t>(w.root), 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, 0, 4);
    Put(b, looped ? 1 : 0, 4);
    Put(b, 0, 4);
    if (looped) {
      Put(b, 0, 4);
      Put(b, 0, 4);
      Put(b, static_cast<uint32_t>(w.loopStart), 4);
      Put(b, static_cast<uint32_t>(w.loopEnd), 4);
      Put(b, 0, 4);
      Put(b, 0, 4);
    }
  }
  Tag(b, "data");
  // Only the declared size grows by extraDataSize; no bytes are added for it. The RIFF size below
  // is still taken from what was really written.
  Put(b, static_cast<uint32_t>(pcm.size() + w.extraDataSize), 4);
  b.insert(b.end(), pcm.begin(), pcm.end());
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

// Nothing is escaped, so s must hold no quotes, backslashes or control characters.
std::string JsonQuoted(const std::string& s) { return "\"" + s + "\""; }

class WavToGiga : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    SaveOption("NonLoopedFadeOut", "0");
    fs::create_directories(dest_);
  }
  // The template path outlives the fixture, so it is cleared here to keep it from reaching later
  // tests in the same process.
  void TearDown() override { SetTemplateFilePath({}); }

  // Runs gigdump's own check first, then the separate readback program, and returns that program's
  // output as JSON text. Callers test VELUNOR_GIG_READBACK before calling, as it is the program to
  // run. A failed check is recorded but does not stop the readback.
  std::string Readback(const fs::path& gig) {
    const auto verify = testsupport::Run({"gigdump", "--verify", gig.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    return testsupport::Run({VELUNOR_GIG_READBACK, gig.string()}).out;
  }
  // Finds wave i, counted from 0, through the pool's offset table, and returns its sample bytes.
  // The wave's header goes to the caller only when a pointer is passed.
  static ByteBuffer PoolData(const fs::path& gig, int i, GigaWave* wave = nullptr) {
    GigFile f(gig.string());
    const GigaPoolTables t = ReadGigaPoolTables(f);
    const GigaWave w = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i));
    if (wave) *wave = w;
    return ReadGigaWaveData(f, w);
  }
  // The instrument's first region record in the file.
  static ByteBuffer FirstRegion(const fs::path& gig) {
    const auto bytes = testsupport::ReadBytes(gig);
    ByteBuffer b{std::vector<uint8_t>(bytes)};
    // A fixed position, valid only while what the converter writes in front of the first region
    // keeps its length. The copy includes the 8 header bytes, so the size field is at 4 and the
    // contents start at 8.
    const int64_t at = 3424 + 172;
    return ByteBuffer{std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + at + 8 + GetLE(b, at + 4))};
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  // Built from dir_, so it has to be declared after it.
  fs::path dest_ = dir_ / "out";
};

// Goes through the command line tool, while most tests here call WAVToGigsampler directly, so the
// JSON answer is covered as well. The upper-case extension must be recognised and replaced in the
// output name.
TEST_F(WavToGiga, LoopedWavPlaysEverywhereAtItsRootWithItsData) {
  WavSpec w;
  w.root = 48;
  w.loopStart = 100;
  w.loopEnd = 899;
  const fs::path wav = dir_ / "Piano.WAV";
  testsupport::WriteBytes(wav, MakeWav(w));
  const auto r = testsupport::Probe({"giga-convert", wav.string(), "--dest", dest_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path gig = dest_ / "Piano.gig";
  EXPECT_NE(r.out.find("{\"result\":2,\"files\":[" + JsonQuoted(gig.string()) + "]"), std::string::npos) << r.out;
  GigaWave wave;
  const ByteBuffer data = PoolData(gig, 0, &wave);
  EXPECT_EQ(wave.name, "Piano.WAV");  // a WAV's wave keeps its extension
  EXPECT_TRUE(std::ranges::equal(data.span(), PcmOf(w)));
  EXPECT_EQ(wave.loopCount, 1);
  EXPECT_EQ(wave.loopStart, 100);
  EXPECT_EQ(wave.loopEnd, 899);
  const ByteBuffer region = FirstRegion(gig);
  // The size of a mono region's contents; the stereo test below expects 718 in the same place.
  EXPECT_EQ(GetLE(region, 4), 514);
  // The checks above need no libgig, so a skip here gives up only the second opinion.
  if (std::string(VELUNOR_GIG_READBACK).empty()) GTEST_SKIP() << "libgig is not installed";
  const std::string back = Readback(gig);
  EXPECT_NE(back.find("\"regions\": 1"), std::string::npos) << back;
  EXPECT_NE(back.find("\"lo\": 0, \"hi\": 127, \"dimensions\": [], \"sample\": 0, \"unity\": 48, \"fine\": 0, "
                      "\"gain\": 0, \"loops\": 1"), std::string::npos) << back;
}

// A wave of several kilobytes, copied from its file into the .gig: the data after the smpl chunk, whole
// frames only (the half frame at the end stays out), the checksum table matching it.
TEST_F(WavToGiga, LongStereoWavKeepsItsWholeFrames) {
  WavSpec w;
  w.frames = 3000;
  w.channels = 2;
  w.root = 50;
  std::vector<uint8_t> bytes = MakeWav(w);
  // Two bytes are one 16-bit sample, half of a 4-byte stereo frame.
  bytes.push_back(0x12);
  bytes.push_back(0x34);
  // Counts back over 12000 bytes of frames, the 2 added bytes and the 4-byte field itself. With
  // 12090 bytes in the file this gives 84, where the data chunk's size is stored.
  const size_t dataSize = bytes.size() - 4 * static_cast<size_t>(w.frames) - 2 - 4;
  // Both the RIFF size at 4 and the data size must take in the 2 new bytes. The data size goes
  // from 12000 to 12002, which is no multiple of 4, so the converter itself has to cut the half
  // frame.
  for (size_t at : {size_t{4}, dataSize}) {
    uint32_t v = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    v += 2;
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  }
  const fs::path wav = dir_ / "Long.wav";
  testsupport::WriteBytes(wav, bytes);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(WAVToGigsampler({wav.string()}, dest_.string() + "/", run, false), kGigaDone) << run.error;
  const fs::path gig = dest_ / "Long.gig";
  GigaWave wave;
  const ByteBuffer data = PoolData(gig, 0, &wave);
  EXPECT_EQ(wave.channels, 2);
  EXPECT_TRUE(std::ranges::equal(data.span(), PcmOf(w)));
  if (std::string(VELUNOR_GIG_READBACK).empty()) GTEST_SKIP() << "libgig is not installed";
  // The returned text is not needed; the gigdump check inside Readback is what tests the checksum
  // table.
  Readback(gig);
}

TEST_F(WavToGiga, StereoAiffIsOneTwoChannelWave) {
  if (!testsupport::HaveTool("sox")) GTEST_SKIP() << "sox is not installed";
  const fs::path aif = dir_ / "Pad.aif";
  // Each channel gets its own tone, so mixed-up channels would show in the comparison with sox's
  // raw output.
  ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "22050", "-c", "2", "-b", "16", aif.string(), "synth", "0.05", "sine",
                              "300", "sine", "500"}).exitCode, 0);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(WAVToGigsampler({aif.string()}, dest_.string() + "/", run, false), kGigaDone) << run.error;
  ASSERT_EQ(run.written.size(), 1u);
  const fs::path gig = dest_ / "Pad.gig";
  GigaWave wave;
  const ByteBuffer data = PoolData(gig, 0, &wave);
  EXPECT_EQ(wave.channels, 2);
  EXPECT_EQ(wave.name, "Pad");
  // 0.05 seconds at 22050 Hz is 1102.5 frames, which sox rounds to 1103, at 4 bytes a frame.
  EXPECT_EQ(data.size(), 1103u * 4);
  // The AIFF's big-endian words are stored little-endian: sox reads the same samples from both.
  const auto words = testsupport::Run({"sox", aif.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
  EXPECT_EQ(words.out.size(), data.size());
  EXPECT_TRUE(std::equal(words.out.begin(), words.out.end(), data.span().begin(),
                         [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; }));
  const ByteBuffer region = FirstRegion(gig);
  EXPECT_EQ(GetLE(region, 4), 718);
  EXPECT_EQ(GetLE(region, 148), 0);
  EXPECT_EQ(GetLE(region, 152), 0);
  if (std::string(VELUNOR_GIG_READBACK).empty()) GTEST_SKIP() << "libgig is not installed";
  const std::string back = Readback(gig);
  EXPECT_NE(back.find("\"dimregion\": 1, \"lo\": 0, \"hi\": 127, \"dimensions\": [[128, 1, 2]], \"sample\": 0, \"unity\": 60"),
            std::string::npos) << back;
}

TEST_F(WavToGiga, OtherBitDepthsBecomeSixteenBits) {
  WavSpec w;
  w.bits = 24;
  // 300 mono frames of 3 bytes are 900 bytes, an even size, so the data chunk needs no pad byte.
  w.frames = 300;
  const fs::path wav = dir_ / "deep.wav";
  testsupport::WriteBytes(wav, MakeWav(w));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(WAVToGigsampler({wav.string()}, dest_.string() + "/", run, false), kGigaDone) << run.error;
  // The same sine generated directly at 16 bits is what the reduced 24-bit file must match, sample
  // for sample.
  WavSpec sixteen = w;
  sixteen.bits = 16;
  const ByteBuffer data = PoolData(dest_ / "deep.gig", 0);
  EXPECT_TRUE(std::ranges::equal(data.span(), PcmOf(sixteen)));
}

// Files that cannot be converted: one line, result 1, nothing new beside an old file that stays as it was.
TEST_F(WavToGiga, FailuresLeaveNothing) {
  // The old file has the very name that converting t.wav would produce, so an early overwrite or
  // delete would be noticed.
  const fs::path old = dest_ / "t.gig";
  testsupport::WriteText(old, "an older file");
  WavSpec w;
  // 1000 frames are 2000 bytes, but the chunk now claims 6000.
  w.extraDataSize = 4000;
  const fs::path wav = dir_ / "t.wav";
  testsupport::WriteBytes(wav, MakeWav(w));
  const auto r = testsupport::Probe({"giga-convert", wav.string(), "--dest", dest_.string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(testsupport::ReadText(old), "an older file");
  // Counts the directory's entries: only the old file may be there, so a leftover temporary file
  // fails the test too.
  EXPECT_EQ(std::distance(fs::directory_iterator(dest_), fs::directory_iterator()), 1);
}

TEST_F(WavToGiga, FileWithoutSmplPlaysAtSixty) {
  WavSpec w;
  w.channels = 1;
  const fs::path wav = dir_ / "plain.wav";
  testsupport::WriteBytes(wav, MakeWav(w));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(WAVToGigsampler({wav.string()}, dest_.string() + "/", run, false), kGigaDone) << run.error;
  GigaWave wave;
  PoolData(dest_ / "plain.gig", 0, &wave);
  EXPECT_EQ(wave.loopCount, 0);
  EXPECT_EQ(wave.unityNote, 60);
  // The default key has to appear in the region as well as in the wave's header. The index is
  // taken from the start of the record, its 8 header bytes included.
  EXPECT_EQ(FirstRegion(dest_ / "plain.gig")[288 + 24], 60);
}

}  // namespace
