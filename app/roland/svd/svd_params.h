// The .svd parameter table: each parameter number names one packed bit field (svd_bits.h) relative to the
// start of a record part, and GetSvdParam/SetSvdParam read and write a field by number.
//
// Record parts and the base a caller passes:
//   tone-mix block of a Fantom patch      patch + 218                       1-41
//   patch common (Fantom and XV-5080)     patch start                       233-269, 318-337, 369
//   tone t (0-3) of a Fantom patch        patch + 250 + 99 t                50-129, 270-311, 400-402
//   key block of a Fantom rhythm kit      kit + 176 + 122 (note - 21)       133-221, 223-232, 312-317, 338-367
//   36-byte part block of a performance   performance + 398 + 36 p          130, 131
//   11-byte part block of a performance   performance + 974 + 11 p          132
//   two further families                  (no fixed record part)            403-444, 445-582
//
// The table's rows live in svd_param_table.cpp, generated at build time by tools/gen/gen_svd_params.py.
#pragma once

#include <cstdint>
#include <span>

#include "foundation/bytebuffer.h"

namespace velunor::roland {

enum class SvdPart : uint8_t {
  kToneMix,
  kPatchCommon,
  kTone,
  kRhythmKey,
  kPerformancePart36,
  kPerformancePart11,
  kFamily403,
  kFamily445,
};

struct SvdParamRow {
  int16_t number;
  int16_t byteOffset;   // from the part's base
  int8_t bitCount;      // 1..32
  int8_t bitPosition;   // 0..7, 0 = the byte's 0x80 bit
  int16_t bias;         // stored = displayed + bias
  int32_t def;          // displayed value of a fresh field
  int32_t minimum;      // displayed range
  int32_t maximum;
  SvdPart part;
  const char* use;      // what the writers put there; "" when no operation gives the field a meaning
};

inline constexpr int kSvdParamRowCount = 542;
inline constexpr int kSvdParamMaxNumber = 582;
extern const SvdParamRow kSvdParamRows[kSvdParamRowCount];  // ordered by number

// The row of a number, nullptr for a number without one (42-49, 222, 368, 370-399, < 1, > 582).
const SvdParamRow* FindSvdParam(int number);
std::span<const SvdParamRow> SvdParamRows();

// The stored value of the field, bias included; 0 for a number without a row.
int32_t GetSvdParam(const ByteBuffer& record, int64_t base, int number);

// Stores value in the field of number (nothing for a number without a row). The caller passes the stored
// value, except: 51, 52, 138, 139, 157, 158, 176, 177, 195 and 196 take the displayed value (64 is added),
// and 78 takes ten times the stored value (divided by 10, a half to the even neighbour). Nothing is clamped:
// the low bits of the value are stored.
void SetSvdParam(ByteBuffer& record, int64_t base, int number, int64_t value);

// Writes the default (displayed default + bias) of every row of the part at base.
void ApplySvdPartDefaults(ByteBuffer& record, int64_t base, SvdPart part);

}  // namespace velunor::roland
