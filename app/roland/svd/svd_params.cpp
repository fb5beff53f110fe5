/*
 * Resolves a parameter number to its table row and passes that row's position, width, bias and
 * limits to the bit routines. GetSvdParam and SetSvdParam both look the row up through
 * FindSvdParam, while ApplySvdPartDefaults walks the table itself. The only state kept here is the
 * number index.
 */
#include "roland/svd/svd_params.h"

#include <array>
#include <cmath>

#include "roland/svd/svd_bits.h"

namespace velunor::roland {
namespace {

// Index into kSvdParamRows by number, -1 for a number without a row.
const std::array<int16_t, kSvdParamMaxNumber + 1>& RowIndex() {
  // Built once, on the first call. Row numbers index the array unchecked, so each must lie in
  // 0..kSvdParamMaxNumber.
  static const auto index = [] {
    std::array<int16_t, kSvdParamMaxNumber + 1> a{};
    a.fill(-1);
    for (int i = 0; i < kSvdParamRowCount; ++i) a[kSvdParamRows[i].number] = static_cast<int16_t>(i);
    return a;
  }();
  return index;
}

// SetSvdParam adds 64 for these numbers, so 5 is passed on as 69; GetSvdParam does not subtract it
// again.
bool TakesDisplayedTune(int number) {
  switch (number) {
    case 51: case 52: case 138: case 139: case 157: case 158: case 176: case 177: case 195: case 196:
      return true;
    default:
      return false;
  }
}

// value / 10 to the nearest integer, a half to the even neighbour.
int64_t DivideByTenHalfEven(int64_t value) {
  // Ties follow the current rounding mode; under the default one 25 gives 2 and 35 gives 4.
  return static_cast<int64_t>(std::nearbyint(static_cast<double>(value) / 10.0));
}

}  // namespace

const SvdParamRow* FindSvdParam(int number) {
  // Must come before the lookup, which has no bounds check.
  if (number < 0 || number > kSvdParamMaxNumber) return nullptr;
  const int i = RowIndex()[number];
  return i < 0 ? nullptr : &kSvdParamRows[i];
}

std::span<const SvdParamRow> SvdParamRows() { return {kSvdParamRows, kSvdParamRowCount}; }

int32_t GetSvdParam(const ByteBuffer& record, int64_t base, int number) {
  const SvdParamRow* r = FindSvdParam(number);
  if (!r) return 0;
  return ReadSvdBits(record, base, r->byteOffset, r->bitCount, r->bitPosition, r->bias, r->def, r->minimum,
                     r->maximum);
}

void SetSvdParam(ByteBuffer& record, int64_t base, int number, int64_t value) {
  const SvdParamRow* r = FindSvdParam(number);
  if (!r) return;
  if (TakesDisplayedTune(number))
    value += 64;
  else if (number == 78)
    value = DivideByTenHalfEven(value);
  WriteSvdBits(record, base, r->byteOffset, r->bitCount, r->bitPosition, r->bias, r->def, r->minimum, r->maximum,
               value);
}

// Bypasses SetSvdParam because def + bias is already the stored value and must not be converted
// again.
void ApplySvdPartDefaults(ByteBuffer& record, int64_t base, SvdPart part) {
  for (const SvdParamRow& r : SvdParamRows())
    if (r.part == part)
      WriteSvdBits(record, base, r.byteOffset, r.bitCount, r.bitPosition, r.bias, r.def, r.minimum, r.maximum,
                   static_cast<int64_t>(r.def) + r.bias);
}

}  // namespace velunor::roland
