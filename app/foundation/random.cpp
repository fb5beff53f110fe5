#include "foundation/random.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "foundation/error.h"
#include "foundation/text.h"

namespace velunor {

namespace {

constexpr int32_t kModulus = 2147483647;

// The millisecond timer: milliseconds since the system started, kept in 1 .. 2^31 - 2 so that it is a
// usable seed.
int32_t TimerSeed() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  int64_t ms = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  int32_t s = static_cast<int32_t>(ms % (kModulus - 1));
  return s == 0 ? 1 : s;
}

int32_t UsableSeed(int64_t v) {
  v = v < 0 ? -v : v;
  v %= kModulus;
  return v == 0 ? TimerSeed() : static_cast<int32_t>(v);
}

}  // namespace

CRandom::CRandom() : seed_(TimerSeed()) {}

void CRandom::Step() {
  if (seed_ == 0) seed_ = TimerSeed();
  // Schrage's form of seed * 48271 mod (2^31 - 1) without 32-bit overflow.
  int32_t hi = seed_ / 44488;
  int32_t lo = seed_ % 44488;
  int32_t t = lo * 48271 - hi * 3399;
  seed_ = t > 0 ? t : t + kModulus;
}

int32_t CRandom::Random(int32_t min, int32_t max) {
  Step();
  if (min == 0 && max == 2147483647) return seed_;
  if (min < max) return static_cast<int32_t>(min + seed_ % (int64_t{max} - min + 1));
  return static_cast<int32_t>(max + seed_ % (int64_t{min} - max + 1));
}


float CRandom::RandomReal() {
  // Computed in double and then rounded to single; a value that rounds up to 1.0 is replaced by the largest
  // single below 1, so that 1 stays excluded.
  double d = static_cast<double>(Random(0, 2147483647)) / 2147483648.0;
  float f = static_cast<float>(d);
  return f < 1.0f ? f : 0.99999994f;
}

void CRandom::Seed(int32_t value) {
  if (value == -1) seed_ = lastSeed_ != 0 ? lastSeed_ : TimerSeed();
  else if (value == 0) seed_ = TimerSeed();
  else seed_ = UsableSeed(value);
  lastSeed_ = seed_;
}

std::optional<int32_t> GetUnusedRandomNumber(std::vector<int32_t>& taken, int32_t first, int32_t max) {
  if (std::find(taken.begin(), taken.end(), first) == taken.end()) {
    AddToArray(taken, first, 0);
    return first;
  }
  if (max < 0) return std::nullopt;
  std::unordered_set<int32_t> used(taken.begin(), taken.end());
  // A bounded number of draws, then a scan for a free number, then failure.
  CRandom rng;
  for (int i = 0; i < 10000; ++i) {
    int32_t v = rng.Random(0, max);
    if (!used.count(v)) {
      AddToArray(taken, v, 0);
      return v;
    }
  }
  for (int64_t v = 0; v <= max; ++v) {
    if (!used.count(static_cast<int32_t>(v))) {
      AddToArray(taken, static_cast<int32_t>(v), 0);
      return static_cast<int32_t>(v);
    }
  }
  return std::nullopt;
}

void CRandom::RaiseError(int32_t number) const {
  std::error_code ec;
  std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
  if (ec || program.empty()) program = "velunor";
  const std::string source = program + ".CRandom";
  if (number < 1 || number > 1000)
    throw Error(err::kInvalidCall, "Invalid procedure call: error number " + std::to_string(number), source);
  throw Error(number, "Error " + std::to_string(number), source);
}

}  // namespace velunor
