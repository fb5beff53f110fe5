// The sample-processing engine on files (sox-made WAV and AIFF, a hand-made .s) and on raw data: normalize,
// invert, fades, clip, crossfade, truncation and the bidirectional loop, with the backup and the refusals.
// Results are read back with sox and soxi.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/dsp_engine.h"
#include "samples/reader.h"
#include "samples/waveutil.h"
#include "samples_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::TempDir;

namespace {

using samplestest::Raw, samplestest::Sox, samplestest::SoxSamples, samplestest::Values;

// A 16-bit WAV of the given interleaved values.
void WriteWav16(Prompter& prompter, const fs::path& p, const std::vector<int16_t>& v, int channels) {
  SampleInfo r;
  r.Channels = static_cast<uint8_t>(channels);
  r.Bits = 16;
  r.SampleRate = 44100;
  r.FrameSize = 2 * channels;
  ByteBuffer data(v.size() * 2);
  for (size_t i = 0; i < v.size(); ++i) PutIntLE(data, static_cast<int64_t>(2 * i), v[i]);
  r.DataSize = static_cast<int32_t>(data.size());
  PrompterAsker asker(prompter);
  // A failed ASSERT leaves only this helper, not the test that called it, which then goes on
  // without a proper file.
  ASSERT_EQ(CreateWAV(asker, p.string(), data, r), 0);
}

// The arguments are taken by value, so what the engine writes back into them (written, a3, a4) is
// lost here. Tests that need those results call ProcessSampleFile themselves.
int32_t Run1(const fs::path& p, int32_t op, ProcessArgs a = {}) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ByteBuffer image;
  return ProcessSampleFile(asker, p.string(), image, op, kProcessQuiet, a);
}

TEST(Engine, NormalizedToneReachesFullScaleAndKeepsTheOriginalAsBackup) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "tone.wav";
  // The tone peaks at a quarter of full scale, so normalizing has to change it.
  Sox({"-n", "-r", "44100", "-b", "16", "-c", "2", f.string(), "synth", "0.5", "sine", "440", "vol", "0.25"});
  const auto original = testsupport::ReadBytes(f);
  EXPECT_EQ(Run1(f, dspop::kNormalize), 2);
  // The stat effect of sox prints to the error stream, hence stat.err. The expected amplitude is
  // 32767 / 32768 = 0.999969.
  const auto stat = testsupport::Run({"sox", f.string(), "-n", "stat"});
  EXPECT_NE(stat.err.find("Maximum amplitude:     0.999969"), std::string::npos) << stat.err;
  EXPECT_EQ(testsupport::ReadBytes(f.string() + ".bak"), original);
  // The data chunk is rewritten in place: same length, a header soxi reads.
  EXPECT_EQ(testsupport::ReadBytes(f).size(), original.size());
  // Half a second at 44100 Hz is 22050 frames, counted per channel.
  EXPECT_EQ(samplestest::Soxi("-s", f.string()), "22050");
}

TEST(Engine, NormalizeScalesBothChannelsByTheCommonPeak) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "st.wav";
  // The peak of 16000 lies in the first channel, while the second reaches only 8000. A common
  // factor takes 8000 to 16383; a factor per channel would take it to 32767 and shift the stereo
  // balance.
  WriteWav16(batch, f, {16000, 8000, -8000, -4000, 100, 0, -16000, 1}, 2);
  Run1(f, dspop::kNormalize);
  // x * 32767 / 16000, truncated toward zero
  EXPECT_EQ(SoxSamples(f), (std::vector<int16_t>{32767, 16383, -16383, -8191, 204, 0, -32767, 2}));
}

TEST(Engine, FullScaleDataIsLeftAsItIsButStillWrittenBack) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  TempDir dir;
  // Both ends of the range count as full scale. Scaling -32768 down to -32767 would turn the 100
  // beside it into 99, and the byte comparison would fail.
  for (int16_t peak : {int16_t{32767}, int16_t{-32768}}) {
    const fs::path f = dir.path() / ("peak" + std::to_string(peak) + ".wav");
    WriteWav16(batch, f, {peak, 5, -7, 100}, 1);
    const auto before = testsupport::ReadBytes(f);
    // The arguments are kept in a variable here because the written flag comes back through them.
    ProcessArgs a;
    ByteBuffer image;
    ProcessSampleFile(asker, f.string(), image, dspop::kNormalize, kProcessQuiet, a);
    EXPECT_TRUE(a.written);
    EXPECT_EQ(testsupport::ReadBytes(f), before);
    EXPECT_TRUE(fs::exists(f.string() + ".bak"));
  }
}

TEST(Engine, InvertTurnsEverySampleOfBothChannels) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "inv.wav";
  WriteWav16(batch, f, {-32768, 5, 32767, -1, 0, 1234}, 2);
  Run1(f, dspop::kInvert);
  // -32768 has no positive counterpart in 16 bits, so it becomes 32767, which is why inverting
  // twice does not restore it.
  EXPECT_EQ(SoxSamples(f), (std::vector<int16_t>{32767, -5, -32767, 1, 0, -1234}));
}

TEST(Engine, BigEndianAiffIsEditedInItsOwnByteOrder) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path wav = dir.path() / "src.wav", aif = dir.path() / "src.aif";
  WriteWav16(batch, wav, {300, -300, 1000, -2000, 7, 8}, 2);
  Sox({wav.string(), aif.string()});
  Run1(aif, dspop::kInvert);
  EXPECT_EQ(SoxSamples(aif), (std::vector<int16_t>{-300, 300, -1000, 2000, -7, -8}));
  Run1(aif, dspop::kNormalize);
  // The peak left by the inversion is 2000, so the factor is 32767 / 2000: 300 gives 4915.05 and
  // is cut to 4915, and -7 gives -114.68 and becomes -114.
  EXPECT_EQ(SoxSamples(aif), (std::vector<int16_t>{-4915, 4915, -16383, 32767, -114, -131}));
}

TEST(Engine, PulsarFileDataIsTheTailOfTheFile) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "kick.s";
  ByteBuffer image(60);
  // The data start follows from the count and the file size: 60 - 3 * 2 = 54, where the loop below
  // puts 100, 200 and 300.
  PutLE(image, 26, 3);  // three values, the last six bytes
  for (int i = 0; i < 3; ++i) PutIntLE(image, 54 + 2 * i, 100 * (i + 1));
  // A marker ahead of the data, to show that the edit leaves the rest of the file alone.
  image[10] = 0x77;
  testsupport::WriteBytes(f, image.vec());
  Run1(f, dspop::kInvert);
  const ByteBuffer after(testsupport::ReadBytes(f));
  EXPECT_EQ(GetIntLE(after, 54), -100);
  EXPECT_EQ(GetIntLE(after, 58), -300);
  EXPECT_EQ(after[10], 0x77);
  EXPECT_EQ(GetLE(after, 26), 3);
}

TEST(Engine, RefusesWhatItCannotEditAndWritesNothing) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path w24 = dir.path() / "wide.wav";
  Sox({"-n", "-r", "8000", "-b", "24", w24.string(), "synth", "0.01", "sine", "300"});
  const fs::path aiff = dir.path() / "long.aiff", wave = dir.path() / "long.wave";
  WriteWav16(batch, aiff, {1, 2, 3}, 1);
  // The same WAV content can be edited under a .wav name, so here the refusal comes with the
  // longer extension.
  fs::copy_file(aiff, wave);
  const fs::path truncated = dir.path() / "cut.wav";
  WriteWav16(batch, truncated, {1, 2, 3, 4}, 1);
  // In the 44-byte header the format chunk takes bytes 12 to 35, so a cut at 30 falls inside it.
  fs::resize_file(truncated, 30);  // the data chunk's header is gone
  for (const fs::path& f : {w24, aiff, wave, truncated}) {
    const auto before = testsupport::ReadBytes(f);
    ByteBuffer image;
    EXPECT_THROW(ProcessSampleFile(asker, f.string(), image, dspop::kInvert), Error) << f;
    EXPECT_EQ(testsupport::ReadBytes(f), before) << f;
    // The refusal has to come before the backup step, or a .bak file would be left beside an
    // untouched sample.
    EXPECT_FALSE(fs::exists(f.string() + ".bak")) << f;
  }
}

TEST(Engine, AnOlderBackupIsReplacedAndUnknownCodesWriteNothing) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "s.wav";
  WriteWav16(batch, f, {10, 20}, 1);
  testsupport::WriteText(f.string() + ".bak", "old backup");
  const auto before = testsupport::ReadBytes(f);
  // An unknown code returns 2 just as a real edit does, so the result alone does not tell whether
  // the file was written.
  EXPECT_EQ(Run1(f, 1234), 2);
  EXPECT_EQ(testsupport::ReadText(f.string() + ".bak"), "old backup");
  Run1(f, dspop::kInvert);
  // The backup holds the file as it was just before the inversion; the older text is gone.
  EXPECT_EQ(testsupport::ReadBytes(f.string() + ".bak"), before);
}

// ---- Raw data -------------------------------------------------------------------------------------------

TEST(EngineRaw, FadesWithNothingToDoReturnZero) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const ByteBuffer src = Raw({100, 200, 300, 400});
  struct Case {
    int32_t op;
    ProcessArgs a;
  };
  // For fades the arguments are the length in frames, the loop flag and the loop start. The last
  // case asks for 3 frames, but a loop start of 1 leaves 1 - 1 = 0 frames to fade.
  for (const Case& c : {Case{dspop::kFadeIn, {0, 0, 0, 0}}, Case{dspop::kFadeOut, {0, 0, 0, 0}},
                        Case{dspop::kFadeOut, {3, 1, 0, 0}}, Case{dspop::kFadeIn, {3, 1, 1, 0}}}) {
    ByteBuffer b = src;
    // The engine takes its arguments by reference and may change them, so the constant case is
    // copied first.
    ProcessArgs a = c.a;
    EXPECT_EQ(ProcessSampleData(asker, 1, b, c.op, 0, a), 0) << c.op;
    EXPECT_EQ(b, src);
  }
}

TEST(EngineRaw, FadeInOfALoopedSampleEndsBeforeTheLoopStart) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::vector<int16_t> v(40, 1000);
  ByteBuffer b = Raw(v);
  // Of the 32 frames asked for, the loop start at 10 allows 10 - 1 = 9. Frames 0 to 8 rise as 1000
  // * k / 9, so frame 4 becomes 444, and frame 9 keeps its full level.
  ProcessArgs a{32, 1, 10, 0};
  EXPECT_EQ(ProcessSampleData(asker, 1, b, dspop::kFadeIn, 0, a), 2);
  const auto got = Values(b);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(got[static_cast<size_t>(k)], static_cast<int16_t>(1000 * k / 9)) << k;
  for (size_t k = 9; k < got.size(); ++k) EXPECT_EQ(got[k], 1000) << k;
}

TEST(EngineRaw, FadesLimitSamplesAboveTheLevelTheyLeadTo) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // Fade in over 4 frames towards frame 4 (level 100): the loud 4000 is held to the fade of 100.
  ByteBuffer in = Raw({-4000, 80, 4000, -100, 100, 7});
  ProcessArgs a{4, 0, 0, 0};
  ProcessSampleData(asker, 1, in, dspop::kFadeIn, 0, a);
  // Frame k is multiplied by k / 4: 80 gives 20 and -100 gives -75. The 4000 in frame 2 is first
  // held to 100 and then halved to 50.
  EXPECT_EQ(Values(in), (std::vector<int16_t>{0, 20, 50, -75, 100, 7}));
  // Fade out of the last 3 frames of stereo data; the level is the first sample of the region (200).
  ByteBuffer out = Raw({9, 9, 200, -900, 150, 150, 300, -300});
  ProcessArgs b{3, 0, 0, 0};
  ProcessSampleData(asker, 2, out, dspop::kFadeOut, 0, b);
  // The factors over the region are 2/3, 1/3 and 0. In its first frame 200 gives 133, and -900 is
  // held to -200 and gives -133. The frame before the region keeps its 9, 9.
  EXPECT_EQ(Values(out), (std::vector<int16_t>{9, 9, 133, -133, 50, 50, 0, 0}));
}

TEST(EngineRaw, ClipSilenceCountsAndLeavesAnOffSideAlone) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ByteBuffer b = Raw({0, 0, 0, 5, 900, -900, 3, 0, 0});
  // -1 switches the start side off, while 0 clips only exact zeros at the end. The two 99s must be
  // overwritten with the frames removed from each side, here 0 and 2.
  ProcessArgs a{-1, 0, 99, 99};
  ProcessSampleData(asker, 1, b, dspop::kClipSilence, 0, a);
  EXPECT_EQ(a.a3, 0);
  EXPECT_EQ(a.a4, 2);
  EXPECT_EQ(Values(b), (std::vector<int16_t>{0, 0, 0, 5, 900, -900, 3}));
  // Stereo frames count as quiet only when both samples are; 1 percent is 327.67.
  ByteBuffer s = Raw({100, -300, 327, 328, 50, 50, 20, 0});
  // The second frame stays because 328 exceeds 327.67, although its 327 alone would be quiet. One
  // frame goes before it and two after it.
  ProcessArgs c{1, 1, 0, 0};
  ProcessSampleData(asker, 2, s, dspop::kClipSilence, 0, c);
  EXPECT_EQ(c.a3, 1);
  EXPECT_EQ(c.a4, 2);
  EXPECT_EQ(Values(s), (std::vector<int16_t>{327, 328}));
}

TEST(EngineRaw, ClipOfDataWithinBothThresholdsGivesEmptyData) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ByteBuffer b = Raw({3, -2, 1, 0, 2});
  ProcessArgs a{1, 1, 0, 0};
  ProcessSampleData(asker, 1, b, dspop::kClipSilence, 0, a);
  EXPECT_TRUE(b.empty());
  // The whole data is quiet seen from either side, so counting the sides apart would give 5 + 5.
  // The counts must add up to the 5 frames there are; how they are shared is left open.
  EXPECT_EQ(a.a3 + a.a4, 5);
  EXPECT_GE(a.a4, 0);
}

TEST(EngineRaw, CrossfadeBlendsTheLoopEndIntoWhatPrecedesTheLoopStart) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // frames 0..9; loop start S = 4, end E = 8, N = 4: q = frames 4..7 become p(0..3) w + q (1 - w).
  ByteBuffer b = Raw({1000, 1000, 1000, 1000, 0, 0, 0, 0, 5, 5});
  // The arguments begin with the loop start and end, and the last is the length of the blend.
  ProcessArgs a{4, 8, 1, 4};
  ProcessSampleData(asker, 1, b, dspop::kCrossfadeLoop, 0, a);
  // The weight w runs as k / 4. With p = 1000 and q = 0 this gives 0, 250, 500 and 750, and the
  // two frames from the loop end on stay at 5.
  EXPECT_EQ(Values(b), (std::vector<int16_t>{1000, 1000, 1000, 1000, 0, 250, 500, 750, 5, 5}));
  // The blend would need frames from 2 - 4 = -2 on, so the engine throws.
  ProcessArgs bad{2, 8, 1, 4};  // the region before the loop start would begin before the data
  EXPECT_THROW(ProcessSampleData(asker, 1, b, dspop::kCrossfadeLoop, 0, bad), Error);
}

// The engine's status levels open in the asker's window.
TEST(EngineRaw, StatusGoesToTheAskersWindow) {
  SilentStatusSink sink;
  BatchPrompter batch;
  batch.SetStatusSink(&sink);
  PrompterAsker asker(batch);
  ByteBuffer b = Raw({0, 0, 5, 900, 0});
  ProcessArgs a{1, 1, 0, 0};
  // One percent is 327.67, so the clip leaves only the 900. The fade below then asks for two
  // frames of one-frame data and still returns 2.
  ProcessSampleData(asker, 1, b, dspop::kClipSilence, 0, a);
  EXPECT_EQ(sink.texts, std::vector<std::string>{"Clipping data..."});
  // The window must be closed again when the call returns; the count of 2 at the end shows that
  // each operation opened it once.
  EXPECT_FALSE(sink.visible);
  ProcessArgs fade{2, 0, 0, 0};
  EXPECT_EQ(ProcessSampleData(asker, 1, b, dspop::kFadeIn, 0, fade), 2);
  EXPECT_EQ(sink.texts, (std::vector<std::string>{"Clipping data...", "Fading data..."}));
  EXPECT_EQ(sink.shown, 2);
}

TEST(EngineRaw, BigEndianRawDataFollowsTheProgramByteOrder) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ByteBuffer b(4);
  PutIntBE(b, 0, 300);
  PutIntBE(b, 2, -32768);
  // The byte order is a global read by the engine, not an argument. Since the engine sets it back
  // to 0, a caller with big-endian data has to set it again before each call.
  ByteOrderMode = 1;
  ProcessArgs a;
  ProcessSampleData(asker, 1, b, dspop::kInvert, 0, a);
  EXPECT_EQ(ByteOrderMode, 0);  // always left little-endian
  EXPECT_EQ(GetIntBE(b, 0), -300);
  EXPECT_EQ(GetIntBE(b, 2), 32767);
}

// ---- Truncation and the bidirectional loop --------------------------------------------------------------

TEST(Engine, TruncationCutsWavDataAndSizes) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path a = dir.path() / "a.wav", b = dir.path() / "b.wav";
  WriteWav16(batch, a, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2);
  fs::copy_file(a, b);
  // The same 2 means different things for the two codes. At the start, two of the five frames are
  // removed and three remain; at the end, 2 is the frame where the cut begins, so only frames 0
  // and 1 remain.
  Run1(a, dspop::kTruncateStart, {2, 0, 0, 0});
  Run1(b, dspop::kTruncateEnd, {2, 0, 0, 0});
  EXPECT_EQ(SoxSamples(a), (std::vector<int16_t>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(SoxSamples(b), (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(samplestest::Soxi("-s", a.string()), "3");
  // A 44-byte header and two stereo frames of 4 bytes each.
  EXPECT_EQ(fs::file_size(b), 44u + 8u);
}

TEST(Engine, BidirectionalLoopMirrorsTheLoopAfterAZeroCrossing) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "loop.wav";
  // First channel changes sign between frames 5 and 6; the loop is 2..7.
  WriteWav16(batch, f, {10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60, 6, -70, 7, -80, 8, 90, 9}, 2);
  PrompterAsker asker(batch);
  // The loop must really be in the file, since without one the operation leaves the file as it is
  // and the checks below would tell nothing about mirroring.
  ASSERT_TRUE(WriteWavLoop(asker, f.string(), 60, 2, 7, 44100));
  Run1(f, dspop::kBiDirectionalLoop);
  // frames 0..6, then 5..2 inverted
  EXPECT_EQ(SoxSamples(f), (std::vector<int16_t>{10, 1, 20, 2, 30, 3, 40, 4, 50, 5, 60, 6, -70, 7,
                                                  -60, -6, -50, -5, -40, -4, -30, -3}));
  int32_t ls = -1, le = -1;
  ASSERT_TRUE(GetWavLoop(f.string(), ls, le));
  EXPECT_EQ(ls, 2);
  // Seven frames are kept and four mirrored ones added, so the last frame, and with it the loop
  // end, is 7 + 4 - 1 = 10. The old frames 7 and 8 are dropped.
  EXPECT_EQ(le, 10);
  // A second reader, written apart from GetWavLoop, confirms the loop, so an error shared by
  // writer and reader would not go unseen.
  const auto info = testsupport::Run({"python3", (testsupport::FixturesDir() / "smpl_reader.py").string(), f.string()});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("\"start\": 2, \"end\": 10"), std::string::npos) << info.out;
}

TEST(Engine, BidirectionalLoopLeavesUnloopedFilesAndRefusesAiff) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "plain.wav", aif = dir.path() / "plain.aif";
  WriteWav16(batch, f, {1, 2, 3, 4}, 1);
  ProcessArgs a;
  ByteBuffer image;
  EXPECT_EQ(ProcessSampleFile(asker, f.string(), image, dspop::kBiDirectionalLoop, 0, a), 2);
  // The result is 2 here too; only the flag and the absence of a backup show that nothing was
  // written.
  EXPECT_FALSE(a.written);
  EXPECT_FALSE(fs::exists(f.string() + ".bak"));
  Sox({f.string(), aif.string()});
  const auto before = testsupport::ReadBytes(aif);
  // An AIFF file is refused with an error, unlike the WAV without a loop, which passes quietly.
  EXPECT_THROW(ProcessSampleFile(asker, aif.string(), image, dspop::kBiDirectionalLoop, 0, a), Error);
  EXPECT_EQ(testsupport::ReadBytes(aif), before);
}

TEST(Engine, ProcessSampleFilesRunsTheListAndReportsFailuresWithoutStopping) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path a = dir.path() / "a.wav", bad = dir.path() / "b.mp3", c = dir.path() / "c.wav";
  WriteWav16(batch, a, {5}, 1);
  testsupport::WriteText(bad, "not a sample");
  WriteWav16(batch, c, {-6}, 1);
  // The answers are used up in the order given, so the error box for the second file must come
  // before the closing message. The sample files are made with the other prompter, which leaves
  // these answers for the run itself.
  ScriptedPrompter script;
  script.ExpectMessage("non-fatal", kOK);  // the non-fatal error box: OK goes on
  script.ExpectMessage("Finished processing sample files.", kOK);
  std::vector<std::string> list{a.string(), bad.string(), c.string()};
  PrompterAsker asker(script);
  EXPECT_EQ(ProcessSampleFiles(asker, list, dspop::kInvert), 2);
  // The list is taken by reference and emptied by the run, the failed file included, so a caller
  // that needs the names later must keep a copy.
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(SoxSamples(a), std::vector<int16_t>{-5});
  // This file comes after the failing one in the list, so its changed value proves that the run
  // went on.
  EXPECT_EQ(SoxSamples(c), std::vector<int16_t>{6});
}

}  // namespace
