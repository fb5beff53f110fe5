// Links between the presets of an EOS bank, as every reader of a bank's presets follows them: a voice that
// links to another preset brings that preset's zones in, inside the voice's key and velocity ranges and
// the window the voice itself lies in, and each linked preset once in the walk of one top-level preset.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/emu/eos_bank.h"
#include "foundation/bytebuffer.h"

namespace velunor::emu {

// The state of the walk from one top-level preset: whether zone ranges take their key and velocity fades,
// and the numbers of the presets entered so far (the top-level one first).
struct EOSPresetLinks {
  bool keyFades, velFades;
  std::vector<int32_t> visited;

  // Whether the link to preset number is followed: the preset was found and is not entered yet. A
  // followed preset counts as entered from then on.
  bool Follow(int32_t number, bool found);
};

// The window the linking voice at voice opens on the preset it links to: window narrowed to the voice's
// key and velocity ranges.
EOSRanges NarrowEOSLinkWindow(const ByteBuffer& image, int64_t voice, const EOSRanges& window);

// Cuts the ranges r of a linked preset's zone to window; false when nothing of them is left.
bool ClipToEOSLinkWindow(EOSRanges& r, const EOSRanges& window);

}  // namespace velunor::emu
