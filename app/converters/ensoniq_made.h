// What the converters into Ensoniq instruments make before they write it.
#pragma once

#include <string>

#include "foundation/bytebuffer.h"

namespace velunor::ensoniq {

// One instrument made: its name and its file image.
struct MadeEnsoniqInstrument {
  std::string name;
  ByteBuffer image;
};

}  // namespace velunor::ensoniq
