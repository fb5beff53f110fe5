// Reading banks off E-mu disks and images as bank images: a 512-byte prefix (the bank's directory entry at
// 0-31, the disk's cluster exponent at 27) followed by the bank exactly as it lies on the disk. An EOS bank
// without a table of contents gets one, and a multimap, as it is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::emu {

// Kinds 44 (EOS bank) and 40 (E3/E3X/ESi bank): objectLocation is the bank's first block, parentLocation the
// offset of its folder's entry in the folder area, entry its 32-byte directory entry or empty (then looked up).
// Returns 2 done, 1 failed (error says why; nothing is written to the disk), 0 a cancelled fragmented read
// (the cancel question, and the one about a wrong disk-header checksum, go to the asker).
// Kinds 45 (preset of an EOS bank: objectLocation the preset chunk's FORM offset) and 41 (preset of an
// E3, E3X or ESi bank: objectLocation its bank offset), parentLocation the bank's first block: the preset as
// a bank of its own (see emu_preset.h); a bank in more than one run of clusters is refused.
// Other kinds read nothing and return 2.
// With the TestMode setting on, the head of a whole bank as read goes to "EmuPre.TestMode", and every image
// returned has its sample data blanked and is kept as "TestModeEmu.eos" and as the "Emu" capture, all in the
// data folder (TestModeDumpPath).
int32_t ReadEmu(Asker& asker, std::string_view devicePath, ByteBuffer& image, int64_t objectLocation,
                int64_t parentLocation, const ByteBuffer& entry, int32_t& kind, std::string* error = nullptr);

}  // namespace velunor::emu
