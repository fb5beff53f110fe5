// A SoundFont loaded without its sample data, for the readers that need only its headers and lists. The walk
// goes over the RIFF chunk headers from byte 12 (samples/riff_lists.h); a missing list is a format error.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

// A SoundFont without its sample data: buffer = the bytes before the "sdta" list followed by everything from
// the "pdta" list on; sampleDataOffset = the file offset of the first sample byte; pdtaOffset = the file
// offset of the "pdta" list header. The RIFF size inside the buffer is left as it was.
void LoadSoundFontHeaders(std::string_view path, ByteBuffer& buffer, int64_t& sampleDataOffset, int64_t& pdtaOffset);

}  // namespace velunor
