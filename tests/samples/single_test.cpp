// Single-sample conversion, checked against sox and the probe's header reader: widths and byte orders,
// the sampler targets with their loops, the mono-only and numbered targets, in-memory sources, results.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/eos_points.h"
#include "samples/dsp_emphasis.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/single.h"
#include "samples_test_util.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

using samplestest::Sox;

// Raw signed little-endian samples of a file at its own width, as sox decodes them.
std::vector<uint8_t> RawOf(const std::string& path, const std::string& bits) {
  const std::string raw = path + ".raw";
  Sox({path, "-t", "raw", "-e", "signed", "-b", bits, "-L", raw});
  auto b = testsupport::ReadBytes(raw);
  fs::remove(raw);
  return b;
}

SampleInfo Mono16(int32_t rate = 32000) {
  SampleInfo r;
  r.SampleRate = rate;
  r.Channels = 1;
  r.Bits = 16;
  r.RootKey = 60;
  return r;
}

class SingleConvert : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testsupport::HaveTool("sox")); }
  testsupport::ScopedHome home_;
  TempDir dir_;
};

TEST_F(SingleConvert, WideAiffToWavKeepsRateChannelsBitsAndSamples) {
  const std::string aif = (dir_ / "wide.aif").string();
  Sox({"-n", "-r", "48000", "-c", "2", "-b", "24", aif, "synth", "0.5", "sine", "440", "sine", "660", "vol", "0.7"});
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string wav = ConvertSingleFile(asker, aif, ft::kWav, out.string());
  EXPECT_EQ(wav, (out / "wide.wav").string());
  for (const char* flag : {"-r", "-c", "-b"}) EXPECT_EQ(samplestest::Soxi(flag, wav), samplestest::Soxi(flag, aif)) << flag;
  EXPECT_EQ(RawOf(wav, "24"), RawOf(aif, "24"));  // the null test: every sample equal
  // Nothing else was left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

TEST_F(SingleConvert, EightBitChangesSignBetweenWavAndAiffWithoutSwapping) {
  const std::string wav = (dir_ / "byte.wav").string();
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "8", "-e", "unsigned", wav, "synth", "0.2", "sine", "300"});
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string aif = ConvertSingleFile(asker, wav, ft::kAif, dir_.path().string());
  EXPECT_EQ(samplestest::Soxi("-b", aif), "8");
  EXPECT_EQ(RawOf(aif, "8"), RawOf(wav, "8"));
  const fs::path back = dir_ / "back";
  fs::create_directories(back);
  const std::string wav2 = ConvertSingleFile(asker, aif, ft::kWav, back.string());
  EXPECT_EQ(RawOf(wav2, "8"), RawOf(wav, "8"));
}

// A looped 16-bit WAV into every sampler target reads back with its rate, frames and loop (.eos through
// the E-mu point reader: the header reader has no .eos form; .ksf without its loop, see below).
TEST_F(SingleConvert, SamplerTargetsReadBackWithRateFramesAndLoop) {
  BatchPrompter batch;
  const std::string wav = (dir_ / "loop.wav").string();
  SampleInfo r = Mono16();
  r.numLoops = 1;
  r.LS = 128;
  r.LE = 640;  // the loop ends on a 64-frame granule: the Akai alignment leaves it
  samplestest::WriteSample(batch, wav, r, 198, 0, samplestest::Sine(r, 1024, false));
  struct Case {
    int32_t type;
    const char* ext;
    bool loop;
  };
  // The Korg writer marks a looped sample with bit 7 clear and the header reader reads bit 7 set as looped,
  // so a .ksf loop does not survive the round trip through the two; its points are checked in the file.
  for (const Case c : {Case{200, ".s", true}, Case{217, ".ksf", false}, Case{240, ".snd", true},
                       Case{374, ".afs", true}}) {
    SCOPED_TRACE(c.ext);
    const fs::path out = dir_ / (std::string("to") + c.ext);
    fs::create_directories(out);
    PrompterAsker asker(batch);
    const std::string path = ConvertSingleFile(asker, wav, c.type, out.string());
    ASSERT_EQ(fs::path(path).extension(), c.ext);
    const auto res = testsupport::Probe({"wavinfo", path});
    ASSERT_EQ(res.exitCode, 0) << res.err;
    EXPECT_NE(res.out.find("\"rate\":32000"), std::string::npos) << res.out;
    EXPECT_NE(res.out.find("\"frames\":1024"), std::string::npos) << res.out;
    if (c.loop) {
      EXPECT_NE(res.out.find("\"start\":128,\"end\":640"), std::string::npos) << res.out;
    }
    if (c.type == ft::kTritonSample) {
      const ByteBuffer b = sfio::LoadWhole(path);
      EXPECT_EQ(GetBE(b, 32), 128);
      EXPECT_EQ(GetBE(b, 36), 640);
    }
  }
  const fs::path out = dir_ / "to.eos";
  fs::create_directories(out);
  PrompterAsker asker(batch);
  const std::string eos = ConvertSingleFile(asker, wav, ft::kEosFile, out.string());
  const ByteBuffer b = sfio::LoadWhole(eos);
  int64_t tag = -1;
  for (int64_t i = 0; i + 4 <= static_cast<int64_t>(b.size()) && tag < 0; ++i)
    if (b.Slice(i, 4).ToString() == "E3S1") tag = i;
  ASSERT_GE(tag, 0);
  // The data follows two frames of silence, and the points in the header (byte offsets from 92) follow it.
  const ByteBuffer source = sfio::LoadWhole(wav);
  SampleInfo in;
  ASSERT_TRUE(GetWAVInfo(wav, in));
  const int64_t data = static_cast<int64_t>(b.size()) - 2048 - 4;
  EXPECT_EQ(b.Slice(data - 4, 4).vec(), std::vector<uint8_t>(4));
  EXPECT_EQ(b.Slice(data, 2048).vec(), source.Slice(in.DataStart, 2048).vec());
  // The header's loop reads back as the source's frames, shifted by the two frames of silence in front:
  // loop start 128 + 2, last loop frame 639 + 2.
  const EOSSamplePoints points = GetEOSSamplePoints(b, tag);
  EXPECT_EQ(points.start, 0);
  EXPECT_EQ(points.loopStart, 130);
  EXPECT_EQ(points.loopEnd, 641);
}

// The emphasis sees host-order samples: a big-endian source gives the same result as a little-endian one.
TEST_F(SingleConvert, XvEmphasisIsTheSameForBigAndLittleEndianSources) {
  BatchPrompter batch;
  SampleInfo r = Mono16(44100);
  const ByteBuffer le = samplestest::Sine(r, 2000, false);
  const std::string wav = (dir_ / "src.wav").string(), aif = (dir_ / "src.aif").string();
  samplestest::WriteSample(batch, wav, r, 198, 0, le);
  samplestest::WriteSample(batch, aif, r, 199, 0, samplestest::Sine(r, 2000, true));
  const fs::path a = dir_ / "a", b = dir_ / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  PrompterAsker asker(batch);
  const std::string pa = ConvertSingleFile(asker, wav, ft::kWav, a.string(), ft::kXv5080);
  const std::string pb = ConvertSingleFile(asker, aif, ft::kWav, b.string(), ft::kXv5080);
  EXPECT_EQ(fs::path(pa).filename(), "0001.wav");
  SampleInfo ia, ib;
  ASSERT_TRUE(GetWAVInfo(pa, ia));
  ASSERT_TRUE(GetWAVInfo(pb, ib));
  const ByteBuffer da = sfio::LoadRange(pa, ia.DataStart, ia.DataSize), db = sfio::LoadRange(pb, ib.DataStart, ib.DataSize);
  EXPECT_EQ(da.vec(), db.vec());
  ByteBuffer expected = le;
  EmphWav(asker, expected);
  EXPECT_EQ(da.vec(), expected.vec());
}

TEST_F(SingleConvert, NumberedAndSplitTargets) {
  BatchPrompter batch;
  SampleInfo r = Mono16(44100);
  r.Channels = 2;
  r.Name = "PIANO";
  const std::string wav = (dir_ / "PIANO.wav").string();
  samplestest::WriteSample(batch, wav, r, 198, 0, samplestest::Sine(r, 500, false));
  // Fantom: smpl0001.wav in an empty folder.
  const fs::path fantom = dir_ / "fantom";
  fs::create_directories(fantom);
  PrompterAsker asker(batch);
  EXPECT_EQ(fs::path(ConvertSingleFile(asker, wav, ft::kWav, fantom.string(), ft::kFantom)).filename(), "smpl0001.wav");
  // XV-5080 stereo: two numbered mono files, the right one above the left.
  const fs::path xv = dir_ / "xv";
  fs::create_directories(xv);
  EXPECT_EQ(fs::path(ConvertSingleFile(asker, wav, ft::kWav, xv.string(), ft::kXv5080)).filename(), "0001.wav");
  for (const char* n : {"0001.wav", "0002.wav"}) {
    SampleInfo m;
    ASSERT_TRUE(GetWAVInfo((xv / n).string(), m)) << n;
    EXPECT_EQ(m.Channels, 1);
    EXPECT_EQ(m.DataSize, 1000);
  }
  // Stereo into the mono-only targets: the name padded to 10 (.s) or 6 (.ksf) characters, then -L / -R.
  for (const auto& [type, ext, stem] : {std::tuple{200, ".s", "PIANO     "}, std::tuple{217, ".ksf", "PIANO "}}) {
    const fs::path out = dir_ / ("split" + std::string(ext));
    fs::create_directories(out);
    const std::string right = ConvertSingleFile(asker, wav, type, out.string());
    EXPECT_EQ(fs::path(right).filename(), std::string(stem) + "-R" + ext);
    EXPECT_TRUE(fs::exists(out / (std::string(stem) + "-L" + ext)));
  }
}

TEST_F(SingleConvert, ResultsInBuffersNoDataAndNotWritten) {
  BatchPrompter batch;
  SampleInfo r = Mono16();
  const std::string wav = (dir_ / "one.wav").string();
  const ByteBuffer data = samplestest::Sine(r, 300, false);
  samplestest::WriteSample(batch, wav, r, 198, 0, data);
  // No destination: the rebuilt image in the buffer.
  {
    std::string src = wav;
    int32_t t = 198;
    ByteBuffer b1, b2;
    PrompterAsker asker(batch);
    const SingleResult res = SingleSampleConvertOrThrow(asker, src, "", 1, t, b1, b2);
    EXPECT_EQ(res.kind, SingleResultKind::kInBuffers);
    SampleInfo back;
    int32_t type = ft::kWav, pos = 0;
    ASSERT_TRUE(GetWAVInfo("", b1, back, type, pos));
    EXPECT_EQ(back.DataSize, 600);
    EXPECT_EQ(b1.Slice(back.DataStart, back.DataSize).vec(), data.vec());
    EXPECT_EQ(GetLE(b1, 4), static_cast<int32_t>(b1.size()) - 8);
  }
  // A SampleCell sample file without sample data.
  {
    std::string src = "AIFF";
    int32_t t = 198;
    ByteBuffer b1(1400), b2;
    PrompterAsker asker(batch);
    const SingleResult res = SingleSampleConvertOrThrow(asker, src, "SFIL", 1, t, b1, b2);
    EXPECT_EQ(res.kind, SingleResultKind::kNoData);
    EXPECT_EQ(b1.size(), 8u);
  }
  // A refused overwrite is reported as not written and leaves the old file alone.
  {
    const fs::path out = dir_ / "exists";
    fs::create_directories(out);
    testsupport::WriteText(out / "one.aif", "old");
    ScriptedPrompter prompter;
    prompter.ExpectMessage("Overwrite", kNo).ExpectFile("", std::nullopt);  // No offers another name
    std::string src = wav;
    int32_t t = 199;
    ByteBuffer b1, b2;
    PrompterAsker asker(prompter);
    const SingleResult res = SingleSampleConvertOrThrow(asker, src, out.string(), 1, t, b1, b2);
    EXPECT_EQ(res.kind, SingleResultKind::kNotWritten);
    EXPECT_EQ(testsupport::ReadText(out / "one.aif"), "old");
  }
}

TEST_F(SingleConvert, BadSourcesGiveErrorsAndNoFile) {
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  const fs::path cut = dir_ / "cut.wav";
  std::vector<uint8_t> bytes = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
  testsupport::WriteBytes(cut, bytes);
  BatchPrompter unattended;
  PrompterAsker batch(unattended);
  EXPECT_THROW(ConvertSingleFile(batch, cut.string(), ft::kAif, out.string()), Error);
  EXPECT_THROW(ConvertSingleFile(batch, (dir_ / "missing.wav").string(), 199, out.string()), Error);
  EXPECT_TRUE(fs::is_empty(out));
  // The reporting form shows the error box and returns the failure.
  ScriptedPrompter prompter;
  prompter.ExpectMessage("There was an error converting", kOK);
  std::string src = cut.string();
  int32_t t = 199;
  ByteBuffer b1, b2;
  PrompterAsker asker(prompter);
  EXPECT_EQ(SingleSampleConvert(asker, src, out.string(), 1, t, b1, b2).kind, SingleResultKind::kFailed);
}

TEST_F(SingleConvert, SplitSingleSampleFilesReplacesCutFilesByTheirPieces) {
  const std::string quiet = (dir_ / "quiet.wav").string(), hits = (dir_ / "hits.wav").string();
  const std::string plain = (dir_ / "plain.wav").string(), text = (dir_ / "notes.txt").string();
  Sox({"-n", "-r", "44100", "-b", "16", "-c", "1", quiet, "trim", "0", "0.2"});
  Sox({"-n", "-r", "44100", "-b", "16", "-c", "1", plain, "synth", "0.2", "square", "300", "vol", "0.5"});
  Sox({plain, quiet, plain, quiet, plain, hits});
  testsupport::WriteText(text, "x");
  const std::vector<std::string> list = {hits, text, plain};
  std::vector<std::string> files = list, pieces;
  SplitSingleSampleFiles(files, pieces, false);
  EXPECT_EQ(files, list);  // SSC_Split is off by default
  SaveOption("SSC_Split", "1");
  SplitSingleSampleFiles(files, pieces, false);
  ASSERT_EQ(pieces.size(), 3u);
  const std::vector<std::string> expected = {text, plain, pieces[0], pieces[1], pieces[2]};
  EXPECT_EQ(files, expected);
}

// A SampleCell sample file in memory: 16-bit big-endian mono from 1336, the rate at 1022, the loop at 752
// (negative: none), the result a WAV image in the buffer.
TEST_F(SingleConvert, SampleCellSampleFileInMemory) {
  BatchPrompter batch;
  struct Case {
    int32_t loopStart, loopEnd;
    bool looped;
  };
  for (const Case c : {Case{201, 360, true}, Case{-1, 0, false}}) {
    ByteBuffer file(1336 + 400);
    PutBE(file, 184, 400);
    PutBE(file, 1022, 22050, 2);
    PutBE(file, 752, c.loopStart);
    PutBE(file, 756, c.loopEnd);
    for (int i = 0; i < 200; ++i) PutIntBE(file, 1336 + 2 * i, i * 50 - 5000);
    std::string src = "AIFF";
    int32_t t = 198;
    ByteBuffer b2;
    PrompterAsker asker(batch);
    ASSERT_EQ(SingleSampleConvertOrThrow(asker, src, "SFIL", 1, t, file, b2).kind, SingleResultKind::kInBuffers);
    SampleInfo r;
    int32_t type = ft::kWav, pos = 0;
    ASSERT_TRUE(GetWAVInfo("", file, r, type, pos));
    EXPECT_EQ(r.SampleRate, 22050);
    EXPECT_EQ(r.SE, 200);
    EXPECT_EQ(HasLoop(r), c.looped);
    if (c.looped) {
      EXPECT_EQ(r.LS, 100);  // 201 / 2, the half to the even neighbour
      EXPECT_EQ(r.LE, 180);
    }
    EXPECT_EQ(GetIntLE(file, r.DataStart + 2 * 3), 150 - 5000);  // host order
  }
}

TEST_F(SingleConvert, ProgramOptionsOfSingleSampleFiles) {
  int32_t count = 0, mapping = 0, lo = 0, hi = 0, loMinus1 = 0;
  std::string base;
  EXPECT_EQ(GetSingleSampleProgramOptions({"/a/readme.txt"}, -1, 0, count, mapping, lo, hi, loMinus1, base), 1);
  SaveOption("SSM_LoKey", "5");
  SaveOption("SSM_HiKey", "200");
  EXPECT_EQ(GetSingleSampleProgramOptions({"/a/x.wav", "/a/y.aif", "/a/z.txt"}, -1, 0, count, mapping, lo, hi,
                                          loMinus1, base), 2);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(mapping, 1);
  EXPECT_EQ(lo, 21);  // clamped to the keyboard
  EXPECT_EQ(hi, 108);
  EXPECT_EQ(loMinus1, 20);
  EXPECT_EQ(base, "Combined");
  mapping = 7;
  GetSingleSampleProgramOptions({"/a/x.wav"}, 40, 50, count, mapping, lo, hi, loMinus1, base);
  EXPECT_EQ(mapping, 7);
  EXPECT_EQ(lo, 40);
  EXPECT_EQ(hi, 50);
}

}  // namespace
