// MachFive modulation slots and modulators. A slot is a 32-bit source code (0 empty) and a float amount
// (-1..1). Codes 4 to 15 name LFO modulators: even codes up to 9 the preset's first global LFO (record at
// 116), odd codes up to 9 its second (184), even codes above 9 the keygroup's first (keygroup + 452), odd
// codes above 9 its second (keygroup + 520). All numbers big-endian.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "model/modulation.h"

namespace velunor {

inline constexpr int32_t kMachFiveModFormat = ft::kMachFive;

// True for the codes of LFO modulators (4 to 15).
bool IsMachFiveModSource(int32_t code);
// The modulator record of an LFO code and its kind (0, 1 the global LFOs, 2, 3 the keygroup's).
int64_t GetMachFiveModOffset(int32_t code, int64_t keygroup, int32_t& kind);
// The slot at position as a routing (source mapped, the mod wheel or pressure as the second source of the
// codes that name one, amount x 127 rounded); false for an empty slot (code or scaled amount 0).
bool ReadMachFiveMod(const ByteBuffer& image, int64_t position, CMod& route, int32_t& code);

}  // namespace velunor
