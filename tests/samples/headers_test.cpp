// Sample headers byte by byte against their layouts: the Fantom RLND chunk, the MPC .snd header and the
// E-mu EOS, ESi and Emulator X headers, one mono and one stereo record each. Every expected value is worked
// out from the layout by hand and written here as a literal.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/fields.h"
#include "foundation/filetypes.h"
#include "samples/aiff_comm_fields.h"
#include "samples/aiff_inst_fields.h"
#include "samples/aiff_mark_fields.h"
#include "samples/aiff_marker_fields.h"
#include "samples/eos_points.h"
#include "samples/fantom_rlnd_fields.h"
#include "samples/sampleinfo.h"
#include "samples/wav_fmt_fields.h"
#include "samples/wav_smpl_fields.h"
#include "samples/wav_smpl_loop_fields.h"
#include "samples/wav_smpl_s5000_fields.h"
#include "samples/writer.h"
#include "support/test_support.h"

namespace {

using velunor::ByteBuffer;
using velunor::SampleInfo;
namespace ft = velunor::ft;

// Joins n bytes, lowest first, with n at most 4. The tests use their own readers, so a mistake in
// the program's field helpers cannot cancel itself out. Negative fields come back unsigned: a byte
// of -5 reads as 251.
uint32_t LE(const ByteBuffer& b, int64_t p, int n = 4) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[p + i];
  return v;
}
// The same for fields stored highest byte first.
uint32_t BE(const ByteBuffer& b, int64_t p, int n = 4) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | b[p + i];
  return v;
}
// Takes exactly n bytes, zero bytes and padding blanks included, so the expected texts have to
// spell out the padding as well.
std::string Text(const ByteBuffer& b, int64_t p, int n) {
  return std::string(reinterpret_cast<const char*>(b.data()) + p, static_cast<size_t>(n));
}

// 1000 frames of 16-bit audio, looped 100..800.
SampleInfo Looped(int channels, int rate = 44100) {
  SampleInfo r;
  r.Name = "VOX";
  r.SampleRate = rate;
  r.Channels = static_cast<uint8_t>(channels);
  r.Bits = 16;
  r.RootKey = 60;
  r.SampleNum = 5;
  r.SS = 0;
  r.LS = 100;
  r.LE = 800;
  r.SE = 1000;
  r.numLoops = 1;
  r.LoopType = 2;
  // 1000 frames of 2 bytes for each channel: 2000 bytes mono, 4000 stereo.
  r.DataSize = 2000 * channels;
  return r;
}

class Headers : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  // The record is taken by value because the writer may correct its loop points, and the caller's
  // copy should stay as it was. header is passed on by reference since it can also carry input,
  // such as the Fantom tempo.
  int32_t Build(SampleInfo r, int32_t type, int32_t flavour, ByteBuffer& header) {
    ByteBuffer chunk;
    return velunor::WriteSampleHeader(header, chunk, 1, r, type, flavour);
  }
};

TEST_F(Headers, FantomRlndChunk) {
  SampleInfo r;
  r.Name = "PIANO C3";
  r.SampleRate = 22050;
  r.Channels = 1;
  r.Bits = 16;
  r.RootKey = 48;
  r.SS = 0;
  r.LS = 0;
  r.LE = 22049;
  r.SE = 66150;
  r.numLoops = 1;
  r.LoopType = 8;
  r.DataSize = 132300;  // three seconds: three beats at 120 BPM
  ByteBuffer h;
  // 672 is 12 bytes of RIFF head, 24 of fmt chunk, 8 + 620 of RLND chunk and 8 of data chunk head.
  ASSERT_EQ(Build(r, ft::kWav, ft::kFantom, h), 672);
  ASSERT_EQ(h.size(), 672u);
  EXPECT_EQ(Text(h, 0, 4), "RIFF");
  EXPECT_EQ(LE(h, 4), 132964u);  // data + 672 - 8
  EXPECT_EQ(Text(h, 8, 8), "WAVEfmt ");
  EXPECT_EQ(LE(h, 16), 16u);
  EXPECT_EQ(LE(h, 20, 2), 1u);
  EXPECT_EQ(LE(h, 22, 2), 1u);
  EXPECT_EQ(LE(h, 24), 22050u);
  EXPECT_EQ(LE(h, 28), 44100u);
  EXPECT_EQ(LE(h, 32, 2), 2u);
  EXPECT_EQ(LE(h, 34, 2), 16u);
  EXPECT_EQ(Text(h, 36, 4), "RLND");
  EXPECT_EQ(LE(h, 40), 620u);
  EXPECT_EQ(Text(h, 44, 8), "roifxvmc");
  // The sizes inside the RLND chunk chain up: 56 + 184 = 240, where the next tag stands, and 248 +
  // 416 = 664, where the data chunk begins.
  EXPECT_EQ(LE(h, 52), 184u);
  EXPECT_EQ(Text(h, 56, 16), "PIANO C3        ");
  // Points at 44.1 kHz: twice the 22.05 kHz values.
  EXPECT_EQ(LE(h, 72), 0u);
  EXPECT_EQ(LE(h, 76), 0u);
  EXPECT_EQ(LE(h, 80), 44098u);
  // This is a frame position, 2 * 66150. That it equals the byte count at 668 is chance: doubling
  // the rate and 2 bytes per frame give the same factor.
  EXPECT_EQ(LE(h, 84), 132300u);
  EXPECT_EQ(h[231], 2);  // loop type 8
  EXPECT_EQ(h[233], 48);
  EXPECT_EQ(LE(h, 234, 2), 4u);
  EXPECT_EQ(h[236], 4);
  EXPECT_EQ(h[237], 4);
  EXPECT_EQ(LE(h, 238, 2), 9200u);
  EXPECT_EQ(Text(h, 240, 4), "xvfs");
  EXPECT_EQ(LE(h, 244), 416u);
  // The beat grid at 120 BPM: 22050 frames a beat, three whole beats.
  EXPECT_EQ(LE(h, 252), 4u);
  EXPECT_EQ(LE(h, 256), 0u);
  EXPECT_EQ(LE(h, 260), 3u);
  EXPECT_EQ(LE(h, 264), 0u);
  EXPECT_EQ(LE(h, 268), 22050u);
  EXPECT_EQ(LE(h, 272), 44100u);
  EXPECT_EQ(LE(h, 276), 0u);
  EXPECT_EQ(Text(h, 664, 4), "data");
  EXPECT_EQ(LE(h, 668), 132300u);
}

TEST_F(Headers, FantomBeatGridAndModeRows) {
  struct Case {
    const char* name;
    int channels, tempo, frames;
    int numLoops, loopType;
    uint8_t mode;
    uint32_t count;                // the n + 1 at 252
    std::vector<uint32_t> points;  // the beat points from 264
  };
  // At 90 BPM a beat is 44100 * 60 / 90 = 29400 frames, so 66150 frames hold two whole beats and
  // the rest is dropped. 100 frames hold none, which leaves a count of 1 and no points. The tempo
  // -5 is not usable and gives the 120 BPM grid.
  const Case cases[] = {
      {"90 BPM, mono", 1, 90, 66150, 1, 2, 0, 3, {0, 29400}},
      {"stereo shorter than a beat", 2, 0, 100, 0, 0, 1, 1, {}},
      {"stereo, 120 BPM, loop type 7", 2, -5, 44100, 1, 7, 3, 3, {0, 22050}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleInfo r;
    r.SampleRate = 44100;
    r.Channels = static_cast<uint8_t>(c.channels);
    r.Bits = 16;
    r.SE = c.frames;
    r.LS = 10;
    r.LE = c.frames - 10;
    r.numLoops = static_cast<uint8_t>(c.numLoops);
    r.LoopType = c.loopType;
    r.DataSize = 2 * c.channels * c.frames;
    ByteBuffer h(8);
    // The tempo reaches the writer in the first four bytes of the header buffer, which is then
    // overwritten by the header itself. An empty buffer, as in the test above, means 120 BPM.
    velunor::PutLE(h, 0, c.tempo);
    ASSERT_EQ(Build(r, ft::kWav, ft::kFantom, h), 672);
    EXPECT_EQ(LE(h, 22, 2), static_cast<uint32_t>(c.channels));
    EXPECT_EQ(h[231], c.mode);
    EXPECT_EQ(LE(h, 252), c.count);
    EXPECT_EQ(LE(h, 260), c.count - 1);
    for (size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(LE(h, 264 + 4 * static_cast<int64_t>(i)), c.points[i]) << i;
    // The entry behind the last beat must be zero, so no beat is written beyond the whole ones.
    EXPECT_EQ(LE(h, 264 + 4 * static_cast<int64_t>(c.points.size())), 0u);
  }
}

TEST_F(Headers, MpcSampleHeader) {
  for (int ch : {1, 2}) {
    SCOPED_TRACE(ch);
    SampleInfo r = Looped(ch);
    r.FineTune = -5;
    ByteBuffer h;
    ASSERT_EQ(Build(r, ft::kAkaiMpcSample, 0, h), 42);
    ASSERT_EQ(h.size(), 42u);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(h[1], 4);
    EXPECT_EQ(Text(h, 2, 12), "VOX         ");
    EXPECT_EQ(LE(h, 14), 0u);
    EXPECT_EQ(h[18], 0);
    EXPECT_EQ(h[19], 100);
    EXPECT_EQ(h[20], 251);  // -5
    // The channel byte is 0 for mono and 1 for stereo.
    EXPECT_EQ(h[21], ch - 1);
    EXPECT_EQ(LE(h, 22), 0u);     // start
    EXPECT_EQ(LE(h, 26), 800u);   // loop end
    EXPECT_EQ(LE(h, 30), 1000u);  // frames
    // The loop start is not stored as such: a reader gets it from the loop end minus this length,
    // 800 - 700 = 100.
    EXPECT_EQ(LE(h, 34), 700u);   // loop length
    EXPECT_EQ(h[38], 1);
    EXPECT_EQ(h[39], 1);
    EXPECT_EQ(LE(h, 40, 2), 44100u);
  }
}

// The shared E-mu fields of one record: the eight sample and loop positions from b + 21, the rate at
// b + 53 and the flag bytes b + 57 .. b + 59.
struct EmuRow {
  const char* name;
  int32_t type;
  int channels;
  int rate;
  int32_t length;
  int64_t b;
  // Start, end, loop start and loop end as byte positions, each for left and then right. For
  // Emulator X they count from 182 with 2 bytes a frame: frame 999 is 182 + 1998 = 2180 and loop
  // frame 799 is 1780. In stereo the right channel lies 2000 bytes further on, in mono it repeats
  // the left.
  uint32_t pos[8];
  // Both tune bytes are 0 at 44100 Hz, so the 48 and 88.2 kHz rows are the ones that really test
  // them.
  uint8_t tuneLow, tuneHigh, flags;
};

TEST_F(Headers, EmuSampleHeaders) {
  // In the EOS rows the start is 92 but the other points count from 100: 100 + 2 * 999 = 2098 for
  // the end and 100 + 2 * 799 = 1698 for the mono loop end. The stereo loop end is one frame
  // lower, 1696, and still has to read back as 799.
  const EmuRow rows[] = {
      {"EOS mono", ft::kEosFile, 1, 44100, 106, 9, {92, 92, 2098, 2098, 300, 300, 1698, 1698}, 0, 0, 57},
      {"EOS stereo 48 kHz", ft::kEosFile, 2, 48000, 106, 9, {92, 2092, 2098, 4098, 300, 2300, 1696, 3696}, 93, 0, 121},
      {"Emulator X mono", ft::kEmulatorXSample, 1, 44100, 292, 161, {182, 182, 2180, 2180, 382, 382, 1780, 1780}, 0, 0, 1},
      {"Emulator X stereo", ft::kEmulatorXSample, 2, 44100, 292, 161, {182, 2182, 2180, 4180, 382, 2382, 1780, 3780}, 0, 0,
       1},
      {"ESi mono 88.2 kHz", ft::kEsiBank, 1, 88200, 97, 0, {}, 0, 3, 57},
      {"ESi stereo", ft::kEsiBank, 2, 44100, 97, 0, {}, 0, 0, 121},
  };
  for (const EmuRow& row : rows) {
    SCOPED_TRACE(row.name);
    ByteBuffer h;
    ASSERT_EQ(Build(Looped(row.channels, row.rate), row.type, 0, h), row.length);
    ASSERT_EQ(h.size(), static_cast<size_t>(row.length));
    // b is where the shared fields begin in each layout, so the same offsets serve all three
    // types.
    const int64_t b = row.b;
    const uint32_t id = BE(h, b + 17);
    // The test fixes only the range of the id, not its value. It is big-endian, unlike the
    // positions behind it.
    EXPECT_GE(id, 0x10000000u);
    EXPECT_LE(id, 0x3FFFFFFFu);
    // The ESi rows leave their positions empty, so there is nothing to compare for that type.
    if (row.type != ft::kEsiBank) {
      for (int i = 0; i < 8; ++i) EXPECT_EQ(LE(h, b + 21 + 4 * i), row.pos[i]) << "b + " << 21 + 4 * i;
    }
    EXPECT_EQ(LE(h, b + 53), static_cast<uint32_t>(row.rate));
    EXPECT_EQ(h[b + 59], row.flags);
    if (row.type == ft::kEmulatorXSample) {
      EXPECT_EQ(h[b + 61], 1);
      EXPECT_EQ(h[b + 62], 1);
      EXPECT_EQ(h[b + 63], row.channels == 2 ? 3 : 1);
      EXPECT_EQ(LE(h, b + 64, 2), 2u);
    } else {
      EXPECT_EQ(h[b + 57], row.tuneLow);
      EXPECT_EQ(h[b + 58], row.tuneHigh);
    }
    // The fixed part of each layout.
    const uint32_t data = 2000u * static_cast<uint32_t>(row.channels);
    if (row.type == ft::kEosFile) {
      EXPECT_EQ(Text(h, 0, 4), "E3S1");
      // The positions read back as the sample's own: 1000 frames, loop 100 to its last frame 799.
      const velunor::EOSSamplePoints p = velunor::GetEOSSamplePoints(h, 0);
      EXPECT_EQ(p.start, 0);
      EXPECT_EQ(p.end, 999);
      EXPECT_EQ(p.loopStart, 100);
      EXPECT_EQ(p.loopEnd, 799);
      EXPECT_EQ(BE(h, 4), data + 2 * row.channels + 94);
      EXPECT_EQ(BE(h, 8, 2), 5u);
      EXPECT_EQ(Text(h, 10, 16), "VOX             ");
    } else if (row.type == ft::kEmulatorXSample) {
      EXPECT_EQ(Text(h, 0, 4), "FORM");
      EXPECT_EQ(BE(h, 4), data + 292);
      EXPECT_EQ(Text(h, 8, 8), "E5B0TOC2");
      EXPECT_EQ(BE(h, 16), 80u);
      EXPECT_EQ(Text(h, 20, 4), "E5S1");
      EXPECT_EQ(BE(h, 24), data + 182);
      // 100 is the file offset of the sample chunk, whose tag is checked there below. The 80 at
      // offset 16 leads to the same place: 20 + 80.
      EXPECT_EQ(BE(h, 28), 100u);
      // The name is stored with two bytes per character, low byte first.
      EXPECT_EQ(Text(h, 34, 6), std::string("V\0O\0X\0", 6));
      EXPECT_EQ(Text(h, 100, 4), "E5S1");
      // The chunk at 100 has an 8-byte head, and 108 + 184 = 292 is the header length, so the
      // chunk ends where the sample data does.
      EXPECT_EQ(BE(h, 104), data + 184);
      EXPECT_EQ(BE(h, 110), 256u);
      EXPECT_EQ(Text(h, 114, 6), std::string("V\0O\0X\0", 6));
    } else {
      EXPECT_EQ(Text(h, 1, 4), std::string("VOX\0", 4));
    }
  }
}

}  // namespace

namespace {

// Every field of every sample-file record description gives back the bytes it read: a value read and
// written again changes nothing, whatever the bytes (signed and unsigned, 1 to 4 bytes, both orders).
TEST(RecordDescriptions, EveryFieldWritesBackWhatItReads) {
  namespace rec = velunor::rec;
  const std::vector<std::pair<const char*, std::span<const rec::NamedField>>> records = {
      {"fantom_rlnd", rec::fantom_rlnd::kAll},
      {"wav_fmt", rec::wav_fmt::kAll},
      {"wav_smpl", rec::wav_smpl::kAll},
      {"wav_smpl_loop", rec::wav_smpl_loop::kAll},
      {"wav_smpl_s5000", rec::wav_smpl_s5000::kAll},
      {"aiff_comm", rec::aiff_comm::kAll},
      {"aiff_inst", rec::aiff_inst::kAll},
      {"aiff_mark", rec::aiff_mark::kAll},
      {"aiff_marker", rec::aiff_marker::kAll}};
  ByteBuffer noise(700);
  // A fixed seed makes the same noise in every run, so a failure can be repeated. The bytes come
  // from bit 16 upwards because the low bits of such a generator follow short cycles.
  uint32_t seed = 12345;
  for (int64_t i = 0; i < 700; ++i) {
    seed = seed * 1103515245u + 12345u;
    noise[i] = static_cast<uint8_t>(seed >> 16);
  }
  // The two constant images set the top bit of every field, whatever its width or byte order. That
  // is where a wrong sign extension would show: 0xFF is -1 signed and 255 unsigned.
  const std::vector<std::pair<const char*, ByteBuffer>> images = {
      {"noise", noise}, {"all ones", ByteBuffer(std::vector<uint8_t>(700, 0xFF))},
      {"top bits", ByteBuffer(std::vector<uint8_t>(700, 0x80))}};
  for (const auto& [what, b] : images) {
    for (const auto& [name, fields] : records) {
      for (const rec::NamedField& f : fields) {
        ByteBuffer copy = b;
        // The records start at the odd offset 3, so fields are read unaligned and an ignored base
        // would be noticed.
        const int64_t v = rec::Get(b, 3, f.field);
        rec::Put(copy, 3, f.field, v);
        // The whole buffer is compared, so a write that spills into a neighbouring field fails as
        // well.
        EXPECT_EQ(copy, b) << name << "." << f.name << " over " << what;
        EXPECT_EQ(rec::Get(copy, 3, f.field), v) << name << "." << f.name;
      }
    }
  }
}

}  // namespace
