/*
 * Keeps the walk over linked presets from entering one twice, and intersects key and velocity
 * ranges so that each further link can only narrow what a zone plays.
 */
#include "converters/eos_links.h"

#include <algorithm>

namespace velunor::emu {

bool EOSPresetLinks::Follow(int32_t number, bool found) {
  if (!found || std::find(visited.begin(), visited.end(), number) != visited.end()) return false;
  visited.push_back(number);
  return true;
}

EOSRanges NarrowEOSLinkWindow(const ByteBuffer& image, int64_t voice, const EOSRanges& window) {
  EOSRanges narrow;
  // Disjoint ranges come back with low above high: keys 60-72 against 80-90 give 80-72, and
  // ClipToEOSLinkWindow then returns false for every zone.
  narrow.lowKey = std::max(window.lowKey, int32_t{image[voice + 12]});
  narrow.highKey = std::min(window.highKey, int32_t{image[voice + 15]});
  narrow.lowVel = std::max(window.lowVel, int32_t{image[voice + 16]});
  narrow.highVel = std::min(window.highVel, int32_t{image[voice + 19]});
  return narrow;
}

bool ClipToEOSLinkWindow(EOSRanges& r, const EOSRanges& window) {
  r.lowKey = std::max(r.lowKey, window.lowKey);
  r.highKey = std::min(r.highKey, window.highKey);
  r.lowVel = std::max(r.lowVel, window.lowVel);
  r.highVel = std::min(r.highVel, window.highVel);
  return r.lowKey <= r.highKey && r.lowVel <= r.highVel;
}

}  // namespace velunor::emu
