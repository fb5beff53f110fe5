// Sample-buffer routines: swaps, reversal, interleaving, the 64-bit AND, the counter and the normalizer.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "durnix/durnix.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs a routine on a copy of `in` placed between guard bytes, and checks that the guards are untouched.
template <typename F>
Bytes Guarded(const Bytes& in, F f) {
  // Four 0xEE bytes sit on each side of the data, so a write just before or just past it changes a
  // guard and fails the check below.
  Bytes buf(in.size() + 8, 0xEE);
  std::copy(in.begin(), in.end(), buf.begin() + 4);
  f(buf.data() + 4, static_cast<int32_t>(in.size()));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(buf[i], 0xEE);
    EXPECT_EQ(buf[buf.size() - 1 - i], 0xEE);
  }
  return Bytes(buf.begin() + 4, buf.end() - 4);
}

// In-place routine over a byte count, with its input and expected result. Both lists have the same
// length, as Guarded returns as many bytes as it was given.
struct SwapCase {
  const char* name;
  void (*fn)(uint8_t*, int32_t);
  Bytes in, out;
};

// Reverse exchanges whole two-byte samples and keeps the byte order inside each, so 1 2 3 4 5 6
// becomes 5 6 3 4 1 2. Bytes that don't fill a last sample or three-byte group stay where they
// are.
TEST(DurnixBuffers, SwapsAndReverseOnWholeSamplesOnly) {
  const SwapCase cases[] = {
      {"swap16", SwapArray, {1, 2, 3, 4}, {2, 1, 4, 3}},
      {"swap16 odd tail stays", SwapArray, {1, 2, 3, 4, 5}, {2, 1, 4, 3, 5}},
      {"swap16 one byte", SwapArray, {7}, {7}},
      {"swap16 empty", SwapArray, {}, {}},
      {"swap24", SwapArray24, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
      {"swap24 one group", SwapArray24, {1, 2, 3}, {3, 2, 1}},
      {"swap24 tail of two stays", SwapArray24, {1, 2, 3, 4, 5}, {3, 2, 1, 4, 5}},
      {"swap24 short", SwapArray24, {1, 2}, {1, 2}},
      {"reverse", Reverse, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
      {"reverse even count", Reverse, {1, 2, 3, 4, 5, 6, 7, 8}, {7, 8, 5, 6, 3, 4, 1, 2}},
      {"reverse odd tail stays", Reverse, {1, 2, 3, 4, 9}, {3, 4, 1, 2, 9}},
      {"reverse one sample", Reverse, {1, 2}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Guarded(c.in, c.fn), c.out);
  }
}

TEST(DurnixBuffers, SwappingTwiceRestoresLongBuffers) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (size_t n : {0u, 1u, 7u, 8u, 9u, 4095u, 4097u}) {
    Bytes in(n);
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    // A routine that did nothing would also pass here; the fixed cases above rule that out. The
    // pointer is captured by value because the returned lambda outlives this call.
    auto twice = [](void (*f)(uint8_t*, int32_t)) {
      return [f](uint8_t* p, int32_t len) { f(p, len); f(p, len); };
    };
    EXPECT_EQ(Guarded(in, twice(SwapArray)), in);
    EXPECT_EQ(Guarded(in, twice(SwapArray24)), in);
    EXPECT_EQ(Guarded(in, twice(Reverse)), in);
  }
}

TEST(DurnixBuffers, InterleaveModesAndRoundTrip) {
  struct Case { int32_t mode; Bytes out; };
  // Bit 0 of the mode swaps the bytes of the left sample and bit 1 those of the right. Modes
  // outside 0 to 3 are not masked: 7 and -1 have both bits set, yet the expected output is a plain
  // copy.
  const Case cases[] = {{0, {1, 2, 3, 4}}, {1, {2, 1, 3, 4}}, {2, {1, 2, 4, 3}}, {3, {2, 1, 4, 3}},
                        {7, {1, 2, 3, 4}}, {-1, {1, 2, 3, 4}}};
  const Bytes left{1, 2}, right{3, 4};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Bytes out(4);
    // The count of 2 is bytes per channel, so the output needs twice as many.
    EXPECT_EQ(Interleave(out.data(), left.data(), right.data(), 2, c.mode), 17);
    EXPECT_EQ(out, c.out);
    Bytes l(2), r(2);
    // The same mode must be passed again, since the swap made while interleaving is undone by
    // swapping once more.
    EXPECT_EQ(UnInterleave(out.data(), l.data(), r.data(), 2, c.mode), 18);
    EXPECT_EQ(l, left);
    EXPECT_EQ(r, right);
  }
}

TEST(DurnixBuffers, InterleaveOddAndEmptyStayInBounds) {
  std::mt19937 rng(3);
  for (int32_t cb : {0, 1, 3, 5, 4097}) {
    SCOPED_TRACE(cb);
    for (int32_t mode = 0; mode < 4; ++mode) {
      Bytes left(cb), right(cb);
      for (auto& b : left) b = static_cast<uint8_t>(rng());
      for (auto& b : right) b = static_cast<uint8_t>(rng());
      // The length Guarded passes is that of the stereo buffer, 2 * cb, so the lambda ignores it
      // and hands over the per-channel count instead.
      Bytes stereo = Guarded(Bytes(2 * cb, 0), [&](uint8_t* p, int32_t) {
        Interleave(p, left.data(), right.data(), cb, mode);
      });
      // Channel buffers with guards on both sides.
      Bytes lg(cb + 8, 0xEE), rg(cb + 8, 0xEE);
      // Two buffers are written at once, so the guards are laid out by hand here. With an odd
      // count the round trip must still bring back the last unpaired byte of each channel.
      UnInterleave(stereo.data(), lg.data() + 4, rg.data() + 4, cb, mode);
      EXPECT_EQ(Bytes(lg.begin() + 4, lg.end() - 4), left);
      EXPECT_EQ(Bytes(rg.begin() + 4, rg.end() - 4), right);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lg[i], 0xEE); EXPECT_EQ(lg[lg.size() - 1 - i], 0xEE);
        EXPECT_EQ(rg[i], 0xEE); EXPECT_EQ(rg[rg.size() - 1 - i], 0xEE);
      }
    }
  }
}

TEST(DurnixBuffers, BitwiseDoubleAndsWholeParts) {
  // 0xFFFFFFFF AND 0x1000000FF leaves 0xFF; bit 32 of the second operand has no partner in the
  // first.
  EXPECT_EQ(BitwiseDouble(4294967295.0, 4294967296.0 + 255.0), 255.0);
  EXPECT_EQ(BitwiseDouble(-1.0, 1099511627776.0), 1099511627776.0);
  EXPECT_EQ(BitwiseDouble(7.9, 3.2), 3.0);            // truncated toward zero
  // All 64 bits set is 2^64 - 1, which a double can't hold; the literal rounds to 2^64.
  EXPECT_EQ(BitwiseDouble(-1.0, -1.0), 18446744073709551615.0);  // top bit counts 2^63
  EXPECT_EQ(BitwiseDouble(-2.5, 255.0), 254.0);        // -2 as two's complement
}

TEST(DurnixBuffers, CheckGlobalCounts) {
  // Later values are compared with this first reading, so the test doesn't depend on calls made
  // earlier in the process.
  const int32_t first = CheckGlobal();
  EXPECT_EQ(CheckGlobal(), first + 1);
  EXPECT_EQ(CheckGlobal(), first + 2);
}

TEST(DurnixBuffers, NormalizeScalesEachPassBySteps) {
  // Pass 0 looks at every sample: peak 1000 gives factor 32; pass 1 then at samples 1, 3, 5.
  std::vector<int16_t> s{100, -1000, 50, 10, 0, 20};
  // The factor is a whole number: 32767 / 1000 gives 32, and 32767 / 32000 gives 1 in the second
  // pass.
  EXPECT_EQ(Normalize(s.data(), static_cast<int32_t>(s.size()), 2), 2);
  // After pass 0: 3200 -32000 1600 320 0 640; pass 1 peak 32000 -> factor 1: unchanged.
  EXPECT_EQ(s, (std::vector<int16_t>{3200, -32000, 1600, 320, 0, 640}));
  // A silent buffer has peak 0, which can't be divided by, and must come back as zeros. A peak of
  // 32767 already gives factor 1.
  std::vector<int16_t> silent(5, 0), full{32767, 5};
  Normalize(silent.data(), 5, 1);
  Normalize(full.data(), 2, 1);
  EXPECT_EQ(silent, std::vector<int16_t>(5, 0));
  EXPECT_EQ(full, (std::vector<int16_t>{32767, 5}));
}

}  // namespace

// The word loops against a byte-by-byte reference, over lengths that cross vector widths and from a
// misaligned start.
TEST(DurnixBuffers, WordLoopsMatchAByteReference) {
  std::mt19937 rng(11);
  for (int32_t frames : {0, 1, 7, 8, 9, 4095, 4097}) {
    for (int32_t offset : {0, 1}) {
      for (int32_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(::testing::Message() << frames << " frames, offset " << offset << ", mode " << mode);
        // Two bytes per frame and channel; the stereo side takes 2 * cb.
        const int32_t cb = 2 * frames;
        Bytes left(cb + offset), right(cb + offset);
        for (auto& b : left) b = static_cast<uint8_t>(rng());
        for (auto& b : right) b = static_cast<uint8_t>(rng());
        Bytes expect(2 * cb);
        for (int32_t k = 0; k < frames; ++k) {
          // l0 and r0 are the places within each output sample that receive the first source byte.
          // In mode 2, r0 is 1, so for frame 1 the first right byte goes to index 7 and the second
          // to index 6, while the left bytes keep their order.
          const int l0 = mode & 1, r0 = (mode & 2) >> 1;
          expect[4 * k + l0] = left[offset + 2 * k];
          expect[4 * k + 1 - l0] = left[offset + 2 * k + 1];
          expect[4 * k + 2 + r0] = right[offset + 2 * k];
          expect[4 * k + 3 - r0] = right[offset + 2 * k + 1];
        }
        Bytes out(2 * cb + offset);
        Interleave(out.data() + offset, left.data() + offset, right.data() + offset, cb, mode);
        EXPECT_EQ(Bytes(out.begin() + offset, out.end()), expect);
        Bytes l(cb + offset), r(cb + offset);
        UnInterleave(out.data() + offset, l.data() + offset, r.data() + offset, cb, mode);
        EXPECT_EQ(Bytes(l.begin() + offset, l.end()), Bytes(left.begin() + offset, left.end()));
        EXPECT_EQ(Bytes(r.begin() + offset, r.end()), Bytes(right.begin() + offset, right.end()));

        Bytes swapped(left.begin() + offset, left.end()), ref = swapped;
        // Written as i + 1 < size because size() - 1 would wrap around on the empty buffer.
        for (size_t i = 0; i + 1 < ref.size(); i += 2) std::swap(ref[i], ref[i + 1]);
        // The filler byte shifts the data to an odd start when offset is 1.
        Bytes buf(offset, 0);
        buf.insert(buf.end(), swapped.begin(), swapped.end());
        SwapArray(buf.data() + offset, cb);
        EXPECT_EQ(Bytes(buf.begin() + offset, buf.end()), ref);
      }
    }
  }
}

// Reversal and the 24-bit swap against byte-by-byte references, over every short length (the vector steps
// and the tails after them), longer ones around vector multiples, and a misaligned start.
TEST(DurnixBuffers, ReverseAndSwap24MatchAByteReference) {
  std::mt19937 rng(13);
  std::vector<int32_t> lengths;
  for (int32_t n = 0; n <= 80; ++n) lengths.push_back(n);
  // Eight consecutive lengths cover every remainder modulo 8, and with it each tail a two-byte or
  // three-byte step can leave.
  for (int32_t n : {4094, 4095, 4096, 4097, 4098, 4099, 4100, 4101}) lengths.push_back(n);
  for (int32_t n : lengths) {
    for (int32_t offset : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << n << " bytes, offset " << offset);
      Bytes in(n);
      for (auto& b : in) b = static_cast<uint8_t>(rng());
      Bytes reversed = in;
      // Indexes count whole samples. For n = 7 there are three: 0 and 2 change places, 1 stays,
      // and byte 6 is never touched. For n below 2, b starts at -1 and the loop doesn't run.
      for (int32_t a = 0, b = n / 2 - 1; a < b; ++a, --b) {
        std::swap(reversed[2 * a], reversed[2 * b]);
        std::swap(reversed[2 * a + 1], reversed[2 * b + 1]);
      }
      Bytes swapped = in;
      // Only the outer bytes of a group change places. For n = 5 just the group at 0 qualifies,
      // leaving bytes 3 and 4 alone.
      for (int32_t i = 0; i + 3 <= n; i += 3) std::swap(swapped[i], swapped[i + 2]);
      auto run = [&](void (*f)(uint8_t*, int32_t)) {
        Bytes buf(offset, 0);
        buf.insert(buf.end(), in.begin(), in.end());
        // The length from Guarded includes the filler byte, so f gets n instead.
        const Bytes out = Guarded(buf, [&](uint8_t* p, int32_t) { f(p + offset, n); });
        return Bytes(out.begin() + offset, out.end());
      };
      EXPECT_EQ(run(Reverse), reversed);
      EXPECT_EQ(run(SwapArray24), swapped);
    }
  }
}
