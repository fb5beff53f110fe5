// Sources of the extract command that lie on sampler media: an item path on an image or device
// ("{IMAGE}\Partition A\VOLUME" and the like) is read into the image its family's reader assembles.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace probe {

// True when source names an item on media; image then holds what the reader assembled and type the
// extractor's source type. A reader's failure throws velunor::Error with its reason.
bool ReadMediaSource(const std::string& source, velunor::ByteBuffer& image, int32_t& type);

}  // namespace probe
