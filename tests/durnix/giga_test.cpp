// Giga block decoding against blocks made by an independent encoder (tests/fixtures/durnix_giga_encode.py),
// short and malformed blocks, and WaveFrame words.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "durnix/durnix.h"
#include "support/test_support.h"

namespace {

using Samples = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

// A smooth signal with some noise: second differences stay well inside a signed byte.
Samples Signal(size_t n, uint32_t seed, double phase) {
  std::mt19937 rng(seed);
  // The noise limits keep the signal encodable. The sine adds at most about 32 to a second
  // difference, the noise 20 + 40 + 20 = 80 and rounding 2, which stays below the 127 a signed
  // byte holds.
  std::uniform_int_distribution<int> noise(-20, 20);
  Samples s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 440 * i / 44100.0 + phase)) + noise(rng));
  return s;
}

// Hands the samples to the Python encoder through files in a temporary folder, in the machine's
// own byte order. ml and mr are the left and right modes, 0 for raw and 1 for compressed.
Bytes Encode(int channels, int ml, int mr, const Samples& interleaved) {
  testsupport::TempDir dir;
  Bytes raw(interleaved.size() * 2);
  std::memcpy(raw.data(), interleaved.data(), raw.size());
  testsupport::WriteBytes(dir / "in.raw", raw);
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "durnix_giga_encode.py").string(),
                                   std::to_string(channels), std::to_string(ml), std::to_string(mr),
                                   (dir / "in.raw").string(), (dir / "block.bin").string()});
  // The ASSERT macros need a void function, so a failed encoder run is only recorded here and the
  // function goes on to read the block.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return testsupport::ReadBytes(dir / "block.bin");
}

struct Layout { int channels, ml, mr; int32_t size; };
// Sizes of a full block of 2048 frames: 2 mode bytes, then per channel either 4096 bytes of raw
// samples or 4 bytes of start values and 2048 differences. Stereo with one channel compressed is 2
// + 4 + 2048 + 4096 = 6150.
const Layout kLayouts[] = {{1, 0, 0, 4098}, {1, 1, 0, 2054}, {2, 0, 0, 8194},
                           {2, 1, 0, 6150}, {2, 0, 1, 6150}, {2, 1, 1, 4106}};

TEST(DurnixGiga, DecodesEveryLayoutOfTheIndependentEncoder) {
  for (const auto& l : kLayouts) {
    for (size_t frames : {2048u, 700u}) {  // a full block and a last, shorter one
      SCOPED_TRACE(std::to_string(l.channels) + " " + std::to_string(l.ml) + std::to_string(l.mr) + " frames " +
                   std::to_string(frames));
      Samples in(frames * l.channels);
      const Samples a = Signal(frames, 1, 0), b = Signal(frames, 2, 1.3);
      for (size_t k = 0; k < frames; ++k) {
        if (l.channels == 1) {
          in[k] = a[k];
        } else {
          in[2 * k] = a[k];
          in[2 * k + 1] = b[k];
        }
      }
      const Bytes block = Encode(l.channels, l.ml, l.mr, in);
      // Only a full block has the layout's size; the decoder below must return that size for the
      // short block as well.
      if (frames == 2048) {
        EXPECT_EQ(block.size(), static_cast<size_t>(l.size));
      }
      // The two extra elements are guards that show a write past the requested count.
      Samples out(in.size() + 2, 0x5A5A);
      EXPECT_EQ(DecompressGigaWaveMB(block.data(), static_cast<int32_t>(block.size()), out.data(),
                                     static_cast<int32_t>(in.size()), l.channels), l.size);
      EXPECT_EQ(Samples(out.begin(), out.end() - 2), in);
      EXPECT_EQ(out[in.size()], 0x5A5A);

      // One byte short of what the samples need: 0 and nothing written.
      Samples untouched(in.size(), 0x5A5A);
      EXPECT_EQ(DecompressGigaWaveMB(block.data(), static_cast<int32_t>(block.size() - 1), untouched.data(),
                                     static_cast<int32_t>(in.size()), l.channels), 0);
      EXPECT_EQ(untouched, Samples(in.size(), 0x5A5A));
    }
  }
}

// Compressed blocks of random differences and start values (any byte, signed or not), against the rule
// written out here: per channel u -= d, v -= u, both wrapping at 16 bits, v the sample. Lengths around the
// vector width, from a block and into an array at odd addresses.
TEST(DurnixGiga, CompressedBlocksOfAnyLengthMatchTheStepRule) {
  std::mt19937 rng(11);
  for (int channels : {1, 2})
    for (bool signedDiffs : {true, false})
      for (size_t values : {0u, 1u, 2u, 7u, 8u, 9u, 16u, 17u, 4095u, 4096u, 4097u}) {
        // Values are counted over both channels, so an odd count would end in half a stereo frame.
        if (channels == 2 && values % 2) continue;
        const size_t header = channels == 1 ? 6 : 10;
        Bytes storage(1 + header + values);
        for (auto& b : storage) b = static_cast<uint8_t>(rng());
        uint8_t* block = storage.data() + 1;  // odd address
        block[0] = 1;
        block[1] = channels == 2 ? 1 : 0;
        uint16_t u[2], v[2];
        for (int c = 0; c < channels; ++c) {
          // Each channel has 4 header bytes, low byte first: the start sample v, then the running
          // step u. The left channel starts at byte 2 and the right at byte 6.
          v[c] = static_cast<uint16_t>(block[2 + 4 * c] | (block[3 + 4 * c] << 8));
          u[c] = static_cast<uint16_t>(block[4 + 4 * c] | (block[5 + 4 * c] << 8));
        }
        Samples want(values);
        for (size_t i = 0; i < values; ++i) {
          const int c = channels == 2 ? static_cast<int>(i % 2) : 0;
          // The same byte FF is -1 for the signed variant and 255 for the unsigned one.
          const int32_t d = signedDiffs ? static_cast<int8_t>(block[header + i]) : block[header + i];
          // The subtraction runs in int and the cast wraps it to 16 bits. u must change before v,
          // because v takes the new step.
          u[c] = static_cast<uint16_t>(u[c] - d);
          v[c] = static_cast<uint16_t>(v[c] - u[c]);
          want[i] = static_cast<int16_t>(v[c]);
        }
        // One guard on each side; decoding starts at element 1, which also moves the output off
        // the vector alignment.
        Samples out(values + 2, 0x5A5A);
        const auto bytes = static_cast<int32_t>(header + values);
        const int32_t got = signedDiffs
                                ? DecompressGigaWaveMB(block, bytes, out.data() + 1, static_cast<int32_t>(values), channels)
                                : DecompressGigaWave(block, bytes, out.data() + 1, static_cast<int32_t>(values), channels);
        // The full block size comes back even when no values are asked for, provided that the
        // header is complete.
        EXPECT_EQ(got, channels == 1 ? 2054 : 4106);
        EXPECT_EQ(Samples(out.begin() + 1, out.end() - 1), want)
            << channels << " channels, signed " << signedDiffs << ", " << values << " values";
        EXPECT_EQ(out[0], 0x5A5A);
        EXPECT_EQ(out[values + 1], 0x5A5A);
      }
}

TEST(DurnixGiga, WorkedExamples) {
  // Left starts at 100 and right at FF9C, -100, both with step 0. Left difference 1 gives u = -1,
  // v = 101; right difference FF, -1, gives u = 1, v = -101.
  const Bytes stereo{1, 1, 100, 0, 0, 0, 0x9C, 0xFF, 0, 0, 0x01, 0xFF};
  Samples out(2);
  EXPECT_EQ(DecompressGigaWaveMB(stereo.data(), 12, out.data(), 2, 2), 4106);
  EXPECT_EQ(out, (Samples{101, -101}));

  // Start 1000, step 0, differences 2, 2, 2: u runs -2, -4, -6, so v runs 1002, 1006, 1012.
  const Bytes mono{1, 0, 0xE8, 0x03, 0, 0, 2, 2, 2};
  Samples m(3);
  EXPECT_EQ(DecompressGigaWaveMB(mono.data(), 9, m.data(), 3, 1), 2054);
  EXPECT_EQ(m, (Samples{1002, 1006, 1012}));

  // The older variant reads the difference bytes unsigned: FF is 255, not -1.
  const Bytes old{1, 0, 0, 0, 0, 0, 0xFF};
  Samples o(1);
  EXPECT_EQ(DecompressGigaWave(old.data(), 7, o.data(), 1, 1), 2054);
  EXPECT_EQ(o[0], 255);
  EXPECT_EQ(DecompressGigaWaveMB(old.data(), 7, o.data(), 1, 1), 2054);
  EXPECT_EQ(o[0], -1);
}

TEST(DurnixGiga, MalformedBlocksGiveZeroAndWriteNothing) {
  struct Case { const char* name; Bytes block; int32_t values, channels; };
  // Each block breaks one rule, and the last two numbers are the values asked for and the
  // channels. "header only" has 4 bytes where a compressed mono header takes 6.
  const Case cases[] = {
      {"mode 2", {2, 0, 0, 0, 0, 0, 1}, 1, 1},
      {"mono with right mode", {0, 1, 0, 0}, 1, 1},
      {"stereo mode 2", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1}, 2, 2},
      {"three channels", {0, 0, 0, 0, 0, 0}, 2, 3},
      {"header only", {1, 0, 0, 0}, 1, 1},
      {"one byte", {0}, 1, 1},
      {"stereo compressed header cut", {1, 1, 0, 0, 0, 0, 0, 0}, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Samples out(4, 0x5A5A);
    EXPECT_EQ(DecompressGigaWaveMB(c.block.data(), static_cast<int32_t>(c.block.size()), out.data(), c.values,
                                   c.channels), 0);
    EXPECT_EQ(out, Samples(4, 0x5A5A));
  }
  Samples out(1);
  EXPECT_EQ(DecompressGigaWaveMB(nullptr, 10, out.data(), 1, 1), 0);
  // A valid raw block holding the sample 1, so that only the negative count can be the cause of
  // the 0.
  const Bytes ok{0, 0, 1, 0};
  EXPECT_EQ(DecompressGigaWaveMB(ok.data(), 4, out.data(), -1, 1), 0);
}

// Independent evaluation of the WaveFrame word in double arithmetic with the table's formula.
int16_t WaveFrameRef(uint16_t w) {
  // The table falls from 65520 at k = 0 to half of that, 32760, at k = 32.
  auto T = [](unsigned k) { return static_cast<uint32_t>(std::lround(65520.0 * std::pow(2.0, -(k / 32.0)))); };
  // Bit 15 is the sign, bits 11 to 14 the exponent e, bits 6 to 10 the table index k and bits 0 to
  // 5 the fraction f between two entries.
  const unsigned m = w & 0x7FFF, k = (m >> 6) & 31, f = m & 63, e = (m >> 11) & 15;
  // f * 1024 / 65536 is f / 64, the way from entry k to k + 1. With k = 31 this reads T(32), one
  // past the 5-bit index.
  const uint32_t M = T(k) - static_cast<uint32_t>(std::floor((T(k) - T(k + 1)) * (f * 1024.0) / 65536.0));
  // For 0x0800 e is 1 and M is 65520, so the result is 65520 / 4 = 16380. For 0x7FFF M is 32772,
  // and 32772 / 65536 lies just above one half and rounds to 1.
  const double scaled = M / std::pow(2.0, e + 1);
  const int32_t s = static_cast<int32_t>(std::floor(scaled + 0.5));  // half up
  // The sign is applied after rounding, so a word and its negative twin differ in nothing but
  // sign.
  return static_cast<int16_t>((w & 0x8000) ? -s : s);
}

TEST(DurnixWaveFrame, DecodesWords) {
  EXPECT_EQ(GetWaveFrameSample(0), 32760);
  EXPECT_EQ(GetWaveFrameSample(0x8000), -32760);
  EXPECT_EQ(GetWaveFrameSample(0x0800), 16380);
  EXPECT_EQ(GetWaveFrameSample(0x7FFF), 1);
  EXPECT_EQ(GetWaveFrameSample(0x10000), 32760);  // only the low 16 bits count
  // Covers all 65536 words; ASSERT stops at the first mismatch instead of reporting each one.
  for (uint32_t w = 0; w < 65536; ++w) ASSERT_EQ(GetWaveFrameSample(static_cast<int32_t>(w)), WaveFrameRef(static_cast<uint16_t>(w))) << w;
}

}  // namespace
