/*
 * Copies the bytes out first, so that filling in skipped segments leaves the buffer as it was.
 */
#include "model/kurzweil_envelope.h"

#include <algorithm>

namespace velunor {

std::array<uint8_t, 16> GetKurzweilEnvelope(const ByteBuffer& buffer, int64_t offset) {
  std::array<uint8_t, 16> env{};
  const auto bytes = buffer.View(offset, 16);
  std::copy(bytes.begin(), bytes.end(), env.begin());
  if (env[5] == 0) env[4] = env[2];
  // Must follow the line above: with bytes 5 and 7 both 0, segment 3 gets segment 1's level
  // through byte 4.
  if (env[7] == 0) env[6] = env[4];
  return env;
}

}  // namespace velunor
