/*
 * Checks the random generator against the standard library's minstd_rand, then its bounds, its
 * seeding rules, the picking of unused numbers and the errors it raises. A draw advances the state
 * held in the object, so expected values depend on the order of calls after a seed.
 */
#include "foundation/random.h"

#include <gtest/gtest.h>

#include <random>

#include "foundation/error.h"

using namespace velunor;

namespace {

TEST(Random, MinimalStandardSequence) {
  CRandom r;
  r.Seed(1);
  std::minstd_rand ref(1);
  EXPECT_EQ(r.Random(0, 2147483647), 48271);
  for (int i = 1; i < 10000; ++i) {
    // The check above has already drawn 48271 from r, so the reference drops its own first number
    // to bring both sequences level.
    if (i == 1) ref();
    ASSERT_EQ(static_cast<uint32_t>(r.Random(0, 2147483647)), ref()) << i;
  }
}

TEST(Random, BoundsAndSeeds) {
  CRandom r;
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(r.Random(5, 5), 5);
    // Reversed bounds are accepted and still give a number from 1 to 10.
    int32_t v = r.Random(10, 1);
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 10);
    float f = r.RandomReal();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
  }
  r.Seed(1234);
  int32_t a = r.Random(0, 1000), b = r.Random(0, 1000);
  // Seed(-1) goes back to the last seed given, 1234, so the same two numbers follow. Other
  // negatives lose their sign: -5 becomes 5.
  r.Seed(-1);
  EXPECT_EQ(r.Random(0, 1000), a);
  EXPECT_EQ(r.Random(0, 1000), b);
  CRandom fresh;
  fresh.Seed(-1);  // no last seed: from the timer
  EXPECT_GT(fresh.CurrentSeed(), 0);
  r.Seed(-5);
  EXPECT_EQ(r.CurrentSeed(), 5);
}

TEST(Random, RandomRealStaysBelowOne) {
  // 2147483646 * 2^-31 rounds to 1.0 in single precision; the seed before it in the sequence gives it.
  // Seed s with s * 48271 mod (2^31 - 1) = 2147483646: s = 2^31 - 1 - 1/48271 mod p = p - inverse(48271).
  const int64_t p = 2147483647;
  int64_t inv = 1, base = 48271, e = p - 2;
  // Raises 48271 to the power p - 2 by repeated squaring, which is its inverse because p is prime.
  // Factors stay below 2^31, so products fit in int64_t.
  while (e) {
    if (e & 1) inv = inv * base % p;
    base = base * base % p;
    e >>= 1;
  }
  CRandom r;
  r.Seed(static_cast<int32_t>(p - inv));
  EXPECT_LT(r.RandomReal(), 1.0f);
  // Confirms that the draw really reached the extreme value; without this the check above could
  // pass on an ordinary number.
  EXPECT_EQ(r.CurrentSeed(), 2147483646);
}

TEST(Random, UnusedNumbers) {
  std::vector<int32_t> taken{3, 4};
  EXPECT_EQ(GetUnusedRandomNumber(taken, 7, 100), 7);
  EXPECT_EQ(taken, (std::vector<int32_t>{3, 4, 7}));
  auto v = GetUnusedRandomNumber(taken, 3, 100);
  ASSERT_TRUE(v);
  EXPECT_TRUE(*v != 3 && *v != 4 && *v != 7 && *v >= 0 && *v <= 100);
  EXPECT_EQ(taken.size(), 4u);

  std::vector<int32_t> full;
  for (int32_t i = 0; i <= 50; ++i) full.push_back(i);
  EXPECT_FALSE(GetUnusedRandomNumber(full, 0, 50));  // every number taken: fails instead of looping
  EXPECT_EQ(full.size(), 51u);
  // Frees 17 alone, so the search has a single right answer.
  full.erase(full.begin() + 17);
  EXPECT_EQ(GetUnusedRandomNumber(full, 0, 50), 17);
}

}  // namespace

TEST(Random, RaiseErrorCarriesTheNumberAndTheProgramsSource) {
  CRandom r;
  for (const int32_t n : {1, 57, 1000}) {
    try {
      r.RaiseError(n);
      ADD_FAILURE() << n;
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), n);
      EXPECT_EQ(e.source(), "test_foundation.CRandom");
    }
  }
  for (const int32_t n : {0, -3, 1001}) {
    try {
      r.RaiseError(n);
      ADD_FAILURE() << n;
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), err::kInvalidCall) << n;
    }
  }
}
