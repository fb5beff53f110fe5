#include "samples/sampleinfo.h"

namespace velunor {

void ApplyLoopModeCode(SampleInfo& r, int32_t code) {
  // code -> (LoopType, numLoops); codes 11..31 keep the LoopType and count as looped.
  struct Row { int32_t type; uint8_t loops; };
  static constexpr Row kRows[] = {{0, 0}, {2, 1}, {6, 1}, {7, 0}, {3, 1}, {2, 1},
                                  {6, 1}, {1, 0}, {11, 1}, {10, 1}, {12, 1}};
  r.numLoops = 1;
  if (code >= 0 && code <= 10) {
    r.LoopType = kRows[code].type;
    r.numLoops = kRows[code].loops;
  }
}

}  // namespace velunor
