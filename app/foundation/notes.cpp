/*
 * Maps values through a fixed 128-entry curve in either direction and turns note numbers into
 * names. The inverse searches the curve upward, so the table must stay in rising order. Name
 * lookup reads the shared tables and fills them first if they are still empty.
 */
#include "foundation/notes.h"

#include <cmath>

#include "foundation/numbers.h"

namespace velunor {

namespace {

constexpr std::array<int32_t, 128> kCurve1 = {
    0,   2,   3,   5,   6,   7,   9,   11,  12,  13,  14,  16,  17,  19,  20,  22,   //
    23,  25,  26,  28,  29,  30,  32,  33,  34,  36,  37,  39,  40,  42,  43,  45,   //
    46,  47,  49,  51,  52,  54,  55,  57,  58,  60,  61,  63,  65,  66,  68,  69,   //
    71,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,   //
    87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102,  //
    103, 103, 104, 104, 105, 105, 106, 106, 107, 107, 108, 108, 109, 109, 110, 110,  //
    111, 111, 112, 112, 113, 113, 114, 114, 115, 115, 116, 116, 117, 117, 118, 118,  //
    119, 120, 120, 121, 122, 122, 123, 123, 124, 124, 125, 125, 126, 126, 126, 127};

constexpr const char* kPitchClasses[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

}  // namespace

int32_t TransferFunction(int32_t curve, int32_t direction, double value) {
  if (curve != 1) return 0;
  if (direction == 1) {
    double v = std::isnan(value) ? 0 : std::fmin(std::fmax(value, 0.0), 127.0);
    return kCurve1[static_cast<size_t>(RoundHalfEven(v))];
  }
  // Equal entries give the lower index: 81 maps forward to 103, but 103 maps back to 80. Between
  // entries the lower index wins too: 8 stops at entry 6 (9) and returns 5.
  if (direction == 2) {
    for (int32_t i = 0; i < 128; ++i) {
      double e = kCurve1[static_cast<size_t>(i)];
      if (value == e) return i;
      if (i > 1 && e > value) return i - 1;
      if (i == 1 && e > value) return 1;
    }
    return 127;
  }
  return 0;
}

void InitNoteNames() {
  for (size_t i = 0; i < 12; ++i) PitchClassNames[i] = kPitchClasses[i];
  // The cast to int precedes the subtraction, since an unsigned 0 - 2 would wrap.
  for (size_t i = 0; i < 145; ++i)
    NoteNames[i] = std::string(kPitchClasses[i % 12]) + std::to_string(static_cast<int>(i / 12) - 2);
}

std::string NoteName(double note) {
  if (NoteNames[72].empty()) InitNoteNames();
  // The negated test also catches NaN, for which ToInt64 would throw.
  if (!(note >= -12 && note <= 132)) return {};
  // A fractional note number is rounded like every conversion to a whole number.
  int64_t idx = ToInt64(note) + 12;
  if (idx < 0 || idx > 144) return {};
  return NoteNames[static_cast<size_t>(idx)];
}

}  // namespace velunor
