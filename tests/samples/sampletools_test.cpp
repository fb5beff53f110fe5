// The sample tools: silence clipping with its settings and loop repair, conversion of whole WAV and AIFF
// images to 16 bits (checked with soxi and sox), the short fades and the rate shift by cents.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/filetypes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/sampletools.h"
#include "samples/waveutil.h"
#include "samples_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::TempDir;

namespace {

using samplestest::Raw, samplestest::Sox, samplestest::SoxSamples, samplestest::Values;

// Fills a record only; the caller supplies data of the matching size. Loop points are frame
// numbers and LE is included in the loop, while DataSize is in bytes: 400 mono frames give 800,
// with 399 as the last possible LE.
SampleInfo Looped(int32_t frames, int32_t ls, int32_t le, int channels = 1) {
  SampleInfo r;
  r.Channels = static_cast<uint8_t>(channels);
  r.Bits = 16;
  r.DataSize = frames * 2 * channels;
  r.numLoops = 1;
  r.LS = ls;
  r.LE = le;
  return r;
}

// ---- ClipSilence ---------------------------------------------------------------------------------------

TEST(ClipSilence, EverythingOffLeavesDataAndRecord) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  // Zeros at both ends would be the first thing to go if a clip ran without its setting.
  ByteBuffer data = Raw({0, 0, 5, 0, 0});
  const ByteBuffer before = data;
  SampleInfo r = Looped(5, 1, 3);
  EXPECT_FALSE(ClipSilence(asker, data, r, ft::kWav));
  EXPECT_EQ(data, before);
  EXPECT_EQ(r.DataSize, 10);
  EXPECT_EQ(r.LS, 1);
}

TEST(ClipSilence, AnOffSideKeepsItsExactZeros) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  // No percentage is saved here, and just the two leading zero frames disappear.
  SaveOption("ClipLeadingSamples", "1");  // trailing side off: its zeros stay
  ByteBuffer data = Raw({0, 0, 9, 9, 0, 0});
  SampleInfo r;
  r.Channels = 1;
  r.DataSize = 12;
  ClipSilence(asker, data, r, ft::kWav);
  EXPECT_EQ(Values(data), (std::vector<int16_t>{9, 9, 0, 0}));
}

TEST(ClipSilence, LeadingClipThroughTheLoopStartDropsTheLoop) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  SaveOption("ClipLeadingSamples", "1");
  SaveOption("ClipLeadingSamplesPercentage", "1");
  // One percent of 32767 is 327.67, so the 100 frames of 200 count as silence and those of 5000 do
  // not.
  std::vector<int16_t> v(100, 200);  // below 327.67
  v.resize(400, 5000);
  ByteBuffer data = Raw(v);
  SampleInfo r = Looped(400, 50, 399);
  EXPECT_TRUE(ClipSilence(asker, data, r, ft::kWav));
  EXPECT_EQ(data.size(), 600u);
  EXPECT_EQ(r.DataSize, 600);
  // Clipping removes frames 0 to 99 and with them the loop start at 50. Moving the loop would make
  // its start negative, so it is dropped.
  EXPECT_EQ(r.numLoops, 0);
}

TEST(ClipSilence, LoopFollowsTheDataOrGoesWhenItsEndIsCut) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  SaveOption("ClipLeadingSamples", "1");
  SaveOption("ClipTrailingSamples", "1");
  // 2 silent frames, 6 sounding frames, 2 silent frames (big-endian: an AIFF's data)
  const std::vector<int16_t> v{0, 0, 7, 7, 7, 7, 7, 7, 0, 0};
  struct Case {
    int32_t ls, le;
    bool keeps;
    int32_t newLs, newLe;
  };
  // Frames 2 to 7 survive. Loop 3..7 lies within them and moves down by 2 to 1..5. Loop 3..8 loses
  // its last frame and 1..5 its first, so both are dropped and their points set to 0.
  for (const Case& c : {Case{3, 7, true, 1, 5}, Case{3, 8, false, 0, 0}, Case{1, 5, false, 0, 0}}) {
    ByteBuffer data = Raw(v, true);
    SampleInfo r = Looped(10, c.ls, c.le);
    EXPECT_TRUE(ClipSilence(asker, data, r, ft::kAif)) << c.ls << ".." << c.le;
    EXPECT_EQ(data.size(), 12u);
    EXPECT_EQ(r.numLoops != 0, c.keeps) << c.ls << ".." << c.le;
    EXPECT_EQ(r.LS, c.newLs);
    EXPECT_EQ(r.LE, c.newLe);
  }
  // The big-endian reading must not outlast the call: this is shared state, and a value left
  // behind would reach whatever reads it next.
  EXPECT_EQ(ByteOrderMode, 0);
}

TEST(ClipSilence, AiffDataIsReadBigEndian) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  SaveOption("ClipLeadingSamples", "1");
  SaveOption("ClipLeadingSamplesPercentage", "1");
  // 512 is above 1 percent; read little-endian its bytes would be 2, below it.
  const ByteBuffer src = Raw({512, 5000}, true);
  ByteBuffer aiff = src, wav = src;
  SampleInfo r;
  r.Channels = 1;
  r.DataSize = 4;
  // The AIFF call has to come first, since both share r. It clips nothing and leaves DataSize at
  // 4; the WAV call shortens the data, and its smaller size would no longer fit the other buffer.
  ClipSilence(asker, aiff, r, ft::kAif);
  ClipSilence(asker, wav, r, ft::kWav);
  EXPECT_EQ(aiff.size(), 4u);
  // Read as a WAV, the first frame is 2 and gets clipped. The second reads as -30701, whose size
  // is well above the limit, so it stays.
  EXPECT_EQ(wav.size(), 2u);
}

TEST(ClipSilence, FadeSettingsFadeTheEnds) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::ScopedHome home;
  SaveOption("FadeInSamples", "1");
  SaveOption("FadeOutSamples", "1");
  // The amounts are saved with "Setup" as third argument, unlike the two switches above.
  SaveOption("FadeInSamplesAmount", "4", "Setup");
  SaveOption("FadeOutSamplesAmount", "2", "Setup");
  ByteBuffer data = Raw({800, 800, 800, 800, 800, 800, 800, 800});
  SampleInfo r;
  r.Channels = 1;
  r.DataSize = 16;
  // False means that nothing was clipped, not that the data is unchanged: the fades have rewritten
  // it.
  EXPECT_FALSE(ClipSilence(asker, data, r, ft::kWav));
  // Fading in over 4 frames gives gains of 0, 1/4, 2/4 and 3/4, with full level from the fifth.
  // Fading out over 2 gives 1/2 and then 0, so the last frame is silent.
  EXPECT_EQ(Values(data), (std::vector<int16_t>{0, 200, 400, 600, 800, 800, 400, 0}));
}

// ---- ConvertImageTo16Bit -------------------------------------------------------------------------------

// Converts the file in place and returns its record.
SampleInfo Convert(const fs::path& f) {
  // The whole file is held in memory, because the conversion rewrites header and data together and
  // the result replaces the file in one piece. The returned record is the one the conversion
  // updated. GetWAVInfo reads the AIFF case too.
  ByteBuffer image = sfio::LoadWhole(f);
  SampleInfo r;
  EXPECT_TRUE(GetWAVInfo(f.string(), r));
  ConvertImageTo16Bit(image, r);
  sfio::ReplaceFile(f, image.span());
  return r;
}

// Raw sample values of the given width written into a file with sox's header.
void WriteRaw(const fs::path& out, const std::vector<int64_t>& values, int bits, const char* encoding, bool bigEndian,
              int channels = 1) {
  const int n = bits / 8;
  std::string bytes;
  // Each value is cut into n bytes by shifting: for 24 bits the shifts are 0, 8, 16 in
  // little-endian order and 16, 8, 0 in big-endian. Negative values come out as two's complement.
  for (int64_t v : values)
    for (int k = 0; k < n; ++k) bytes.push_back(static_cast<char>((v >> (8 * (bigEndian ? n - 1 - k : k))) & 0xFF));
  const fs::path raw = out.string() + ".raw";
  testsupport::WriteText(raw, bytes);
  // Raw data has no header, so sox must be told rate, encoding, width, channels and byte order;
  // the output type follows from the file's extension.
  Sox({"-t", "raw", "-r", "8000", "-e", encoding, "-b", std::to_string(bits), "-c", std::to_string(channels),
       bigEndian ? "-B" : "-L", raw.string(), out.string()});
}

TEST(ConvertTo16Bit, IntegerEdgesMapAsScaledAndTruncated) {
  testsupport::ScopedHome home;
  TempDir dir;
  struct Case {
    const char* file;
    int bits;
    const char* encoding;
    std::vector<int64_t> in;
    std::vector<int16_t> out;
  };
  const Case cases[] = {
      {"w24.wav", 24, "signed", {8388607, -8388608, 255, -255, 0}, {32767, -32768, 0, 0, 0}},
      {"a24.aif", 24, "signed", {8388607, -8388608, 256, -257, 1}, {32767, -32768, 1, -1, 0}},
      {"w32.wav", 32, "signed", {2147483647, -2147483647 - 1, 65535, -65536}, {32767, -32768, 0, -1}},
      {"w8.wav", 8, "unsigned", {128, 255, 0, 1}, {0, 32512, -32768, -32512}},
  };
  // Scaling cuts toward zero: -255 / 256 gives 0, where a plain right shift would give -1, and
  // -257 gives -1. Unsigned 8-bit values are centred first, so 255 becomes (255 - 128) x 256 =
  // 32512 and 0 becomes -32768.
  for (const Case& c : cases) {
    const fs::path f = dir.path() / c.file;
    WriteRaw(f, c.in, c.bits, c.encoding, GetExtension(c.file) == ".aif");
    // Counted before the conversion, so that the rewritten header can be checked against it.
    const std::string frames = samplestest::Soxi("-s", f.string());
    const SampleInfo r = Convert(f);
    EXPECT_EQ(r.Bits, 16);
    EXPECT_EQ(r.DataSize, static_cast<int32_t>(c.in.size() * 2));
    EXPECT_EQ(samplestest::Soxi("-b", f.string()), "16") << c.file;
    EXPECT_EQ(samplestest::Soxi("-s", f.string()), frames) << c.file;
    EXPECT_EQ(SoxSamples(f), c.out) << c.file;
  }
}

TEST(ConvertTo16Bit, StereoToneKeepsItsFramesAndItsShape) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "tone.wav", ref = dir.path() / "ref.wav";
  Sox({"-n", "-r", "44100", "-b", "24", "-c", "2", f.string(), "synth", "0.1", "sine", "440", "sine", "660"});
  Sox({f.string(), "-b", "16", ref.string()});  // sox rounds where we truncate: within one step
  const SampleInfo r = Convert(f);
  // Two channels of 2 bytes; the 24-bit source had 6 bytes per frame.
  EXPECT_EQ(r.FrameSize, 4);
  EXPECT_EQ(samplestest::Soxi("-s", f.string()), samplestest::Soxi("-s", ref.string()));
  EXPECT_EQ(samplestest::Soxi("-c", f.string()), "2");
  const auto got = SoxSamples(f), want = SoxSamples(ref);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) ASSERT_LE(std::abs(got[i] - want[i]), 1) << i;
}

TEST(ConvertTo16Bit, FloatWavIsConvertedAsFloat) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path f = dir.path() / "float.wav";
  // 0.5, -0.25, 1.0, -1.0, 1.5 (clipped), -0.00001
  const float in[] = {0.5f, -0.25f, 1.0f, -1.0f, 1.5f, -0.00001f};
  std::vector<int64_t> bits;
  // The bit pattern and not the number is widened, so WriteRaw emits the four bytes of each float
  // unchanged.
  for (float x : in) bits.push_back(std::bit_cast<uint32_t>(x));
  WriteRaw(f, bits, 32, "floating-point", false);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const int32_t tag = GetWavFormatTag(f.string(), FindFormatPosition(asker, f.string()));
  // A float WAV may carry tag 3 itself or the extensible tag 0xFFFE. Checking this first shows
  // that the input really is a float file.
  ASSERT_TRUE(tag == 3 || tag == 0xFFFE) << tag;
  Convert(f);
  // Values are scaled by 32768 and limited to the 16-bit range, so 1.0 and 1.5 both end at 32767.
  // Taken as an integer, the bits of 0.5 (3F000000 in hex) would give 16128 instead of 16384.
  EXPECT_EQ(SoxSamples(f), (std::vector<int16_t>{16384, -8192, 32767, -32768, 32767, 0}));
  EXPECT_EQ(samplestest::Soxi("-e", f.string()), "Signed Integer PCM");
}

TEST(ConvertTo16Bit, SixteenBitDataAndEmptyRecordsReturnAtOnce) {
  SampleInfo r;
  r.Bits = 16;
  r.DataSize = 4;
  ByteBuffer image = ByteBuffer::FromString("RIFF....");
  const ByteBuffer before = image;
  ConvertImageTo16Bit(image, r);
  r.Bits = 24;
  r.DataSize = 0;
  ConvertImageTo16Bit(image, r);
  EXPECT_EQ(image, before);
  // An empty record returns before its width is changed, so Bits still says 24.
  EXPECT_EQ(r.Bits, 24);
  // Neither RIFF nor FORM: only the record changes.
  ByteBuffer other = ByteBuffer::FromString("OGGS0123456789");
  r.DataSize = 6;
  r.FrameSize = 3;
  ConvertImageTo16Bit(other, r);
  EXPECT_EQ(r.Bits, 16);
  // FrameSize follows the new sample width, from 3 bytes to 2, although the image itself was not
  // recognised.
  EXPECT_EQ(r.FrameSize, 2);
  EXPECT_EQ(other, ByteBuffer::FromString("OGGS0123456789"));
}

// ---- Fades and rates -----------------------------------------------------------------------------------

TEST(ShortFades, FadeInStopsBeforeTheLengthAndStartsAtZero) {
  std::vector<int16_t> v(40, 1000);
  ByteBuffer data = Raw(v);
  // The fade length is in bytes: 64 covers the first 32 mono frames of the 40. The gain is the
  // byte offset divided by that length.
  FadeInSample(data, 1, 64, 0);
  const auto got = Values(data);
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[16], 500);  // byte 32 of 64
  EXPECT_EQ(got[31], 968);  // byte 62: 1000 x 62 / 64, truncated
  EXPECT_EQ(got[32], 1000); // byte 64: outside the fade
  ByteBuffer small = Raw({1000, 1000});
  FadeInSample(small, 1, 4, 0);  // the length equals the buffer: no read past its end
  EXPECT_EQ(Values(small), (std::vector<int16_t>{0, 500}));
}

TEST(ShortFades, FadeOutEndsTheLastTwoFramesAtZero) {
  std::vector<int16_t> v(40 * 2, -3200);
  ByteBuffer data = Raw(v);
  FadeOutSampleEnd(data, 2);
  const auto got = Values(data);
  // Fading starts at frame 40 - 16 = 24. Indexes are doubled because the two channels alternate.
  EXPECT_EQ(got[2 * 23], -3200);  // before the last 16 frames
  // The fade spans frames 24..39, N = 60 bytes; frame k of it gains (60 - 4 (k + 1)) / 60.
  EXPECT_EQ(got[2 * 24], -2986);
  // Both channels of a frame share one gain: -3200 x 56 / 60 is -2986.67, cut to -2986.
  EXPECT_EQ(got[2 * 24 + 1], -2986);
  // At frame 38, k is 14 and the gain reaches 0. For frame 39 the formula would go negative and
  // flip the sign, so the expected 0 shows the gain is held there.
  EXPECT_EQ(got[2 * 38], 0);
  EXPECT_EQ(got[2 * 39 + 1], 0);
  // Frame 37 still has a gain of 4 / 60, about -213, so the silence covers no more than two
  // frames.
  EXPECT_NE(got[2 * 37], 0);
}

TEST(ShiftRateByCents, GivesTheDocumentedRates) {
  struct Case {
    int32_t rate, cents, want;
  };
  // The rate is multiplied by 2^(cents/1200) and cut, not rounded: 48000 lowered by 100 cents is
  // 45305.97 and gives 45305. Positive cents raise the rate here, whereas PitchTargetRate lowers
  // it for them.
  for (const Case& c : {Case{44100, 0, 44100}, Case{44100, 1200, 88200}, Case{44100, 100, 46722},
                        Case{48000, -100, 45305}, Case{22050, -1200, 11025}})
    EXPECT_EQ(ShiftRateByCents(c.rate, c.cents), c.want) << c.rate << " " << c.cents;
}

}  // namespace
