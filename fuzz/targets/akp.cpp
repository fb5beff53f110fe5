// S5000/S6000 program files: the chunk layout (ReadAkpLayout), every zone name, the key and velocity
// overlaps and the filter-modulation sums of each keygroup.
#include <span>

#include "formats/akai/akp.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;
using namespace velunor::akai;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const ByteBuffer buf(std::span<const uint8_t>(data, size));
  try {
    const AkpLayout l = ReadAkpLayout(buf);
    for (const AkpKeygroupLayout& k : l.keygroups) {
      int32_t low = 0, high = 0;
      try {
        GetAkaiKeygroupKeyOverlap(buf, l.prg, k.kgrp, low, high);
        for (int z = 0; z < 4; ++z) {
          GetAkpZoneName(buf, k.zone[z]);
          GetAkaiZoneVelOverlap(buf, k.kgrp, k.zone[z] - 8, z, low, high);
        }
        for (int source = 0; source < 14; ++source) GetAkaiFilterModAmount(buf, l.prg, k.kgrp, 0, source);
      } catch (const Error&) {
      }
    }
  } catch (const Error&) {
  }
  return 0;
}
