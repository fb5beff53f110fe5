#include "samples/eos_points.h"

#include <algorithm>

#include "foundation/numbers.h"

namespace velunor {

int GetCharClass(uint8_t b) { return b < 64 ? 1 : b < 96 ? 2 : 3; }

EOSSamplePoints GetEOSSamplePoints(const ByteBuffer& image, int64_t offset) {
  auto tagged = [&](int64_t at) { return image.Contains(at, 4) && image.Slice(at, 4).ToString() == "E3S1"; };
  const bool tag = tagged(offset);
  const int64_t h = tag ? offset : offset - 9;
  const int cls = GetCharClass(image[h + 68]);
  const bool right = cls == 2 || (cls == 3 && GetDWordLE(image, h + 30) >= GetDWordLE(image, h + 34));
  const int64_t base = h + (right ? 34 : 30);
  auto frames = [&](int64_t field) {
    return static_cast<int64_t>(RoundHalfEven((static_cast<double>(GetDWordLE(image, base + field)) - 92) / 2));
  };
  EOSSamplePoints p;
  p.start = frames(0);
  p.end = frames(8) - 4;  // F frames end 2F + 6 bytes behind the start: the last frame is F - 1
  p.loopStart = frames(16) - 4;
  p.loopEnd = frames(24) - (cls == 3 ? 3 : 4);
  if (!tagged(h)) {  // an E3/ESi header: F frames end 2F + 4 bytes behind the start
    p.end += 1;
    p.loopStart += 2;
    p.loopEnd += 2;
  }
  p.start = std::max<int64_t>(p.start, 0);
  p.loopStart = std::max<int64_t>(p.loopStart, 0);
  p.loopEnd = std::max<int64_t>(p.loopEnd, 0);
  return p;
}

}  // namespace velunor
