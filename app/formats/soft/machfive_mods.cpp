/*
 * Decodes MachFive modulation slots into routings and finds the LFO record behind a source code.
 * GetMachFiveModOffset checks no range itself, so a code needs to pass IsMachFiveModSource first.
 */
#include "formats/soft/machfive_mods.h"

#include "foundation/numbers.h"
#include "model/modmaps.h"

namespace velunor {

bool IsMachFiveModSource(int32_t code) { return code >= 4 && code <= 15; }

int64_t GetMachFiveModOffset(int32_t code, int64_t keygroup, int32_t& kind) {
  const bool even = code % 2 == 0;
  if (code <= 9) {
    kind = even ? 0 : 1;
    return even ? 116 : 184;
  }
  kind = even ? 2 : 3;
  return keygroup + (even ? 452 : 520);
}

bool ReadMachFiveMod(const ByteBuffer& image, int64_t position, CMod& route, int32_t& code) {
  code = GetBE(image, position);
  const float scaled = GetFloatBE(image, position + 4) * 127.0f;
  // For an empty slot route is left untouched, though code has already been set.
  if (code == 0 || scaled == 0) return false;
  route = CMod{};
  int32_t second = 0;
  route.SrcType = MapModSource(code, kMachFiveModFormat, second);
  switch (code) {
    case 6: case 7: case 12: case 13: route.ViaType = 2; break;
    case 8: case 9: case 14: case 15: route.ViaType = 3; break;
    default: route.ViaType = 0; break;
  }
  route.Amt = ToInt32(scaled);
  return true;
}

}  // namespace velunor
