// The display name of a source object, read from its image by object code:
//
//   1, 12, 192      Ensoniq: 12 characters at 522, every second byte
//   209             E-mu ESi: 16 characters at 528
//   11, 210         E-mu EOS: 16 characters at 0
//   2, 10 / 3       Akai: the 12 Akai character codes at 0 / at 3
//   198             the source's file name with its extension
//   206             SoundFont: the first INAM text
//   14, 211         Roland: 12 characters at 4 (setting Roland3Names = 1, the default), else 16 at 0
//   13, 212-214     Kurzweil: 8 characters at 0
//   15, 227         SampleCell: 512 characters at 0
//   any other       the source's file name without its last four characters
//
// Control characters become blanks, the name is trimmed and made legal (foundation/paths.h MakeLegalName),
// so it can be part of a host path. An image too short for its field gives what the image holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

std::string GetSourceObjectName(const ByteBuffer& image, std::string_view sourcePath, int32_t code);

}  // namespace velunor
