// The program's pseudo-random generator: the minimal-standard multiplicative congruential generator
// seed * 48271 mod (2^31 - 1) (the same sequence as std::minstd_rand), seeded from the millisecond timer.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace velunor {

class CRandom {
 public:
  CRandom();  // seeded from the timer

  // Advances once. (0, 2147483647) gives the new seed itself; otherwise a value between the two bounds,
  // both included, in either order.
  int32_t Random(int32_t min, int32_t max);
  // Random(0, 2147483647) * 2^-31 as a single, in [0, 1).
  float RandomReal();
  // -1: the last seed set (the timer when there is none); 0: the timer; else |value|.
  void Seed(int32_t value);

  int32_t CurrentSeed() const { return seed_; }
  // Throws the error of the given number (1 to 1000) with the source "<program file name>.CRandom"; a
  // number outside that range throws the invalid-call error instead.
  [[noreturn]] void RaiseError(int32_t number) const;

 private:
  void Step();
  int32_t seed_ = 0;
  int32_t lastSeed_ = 0;
};

// first when it is not in taken; otherwise a random number 0..max not in taken. The number is added to
// taken. Empty when every number 0..max is taken.
std::optional<int32_t> GetUnusedRandomNumber(std::vector<int32_t>& taken, int32_t first, int32_t max);

}  // namespace velunor
