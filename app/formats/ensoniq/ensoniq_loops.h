// Back-and-forth loops (wavesample loop mode 3) rewritten as forward loops for targets that only loop
// forwards: the loop segment is appended once more in reverse (samples LE - 1 down to LS + 1), the loop then
// runs from LS to LE + m - 1 (m = LE - LS) and the sample end moves to the new loop end; samples after the
// old loop end go. Every block behind a grown wavesample moves by its growth (pitch tables, layers,
// wavesamples and the effect block: pointer slots 580 to 1156, or to 1160 without 1156 for an ASR-10), and
// the instrument's sizes follow (packed length at 512, blocks at 52, 54 and 552), the image padded to whole
// blocks. A copy of a rebuilt wavesample (no data of its own) takes its source's new end and loop end once
// every source is rebuilt. A wavesample whose loop is shorter than two samples, whose loop end lies past
// its data or whose loop start is not below its loop end keeps mode 3. An image without mode 3 is left
// exactly as it was.
#pragma once

#include "foundation/bytebuffer.h"

namespace velunor::ensoniq {

// Works in place on the EFE image; returns the number of wavesamples rebuilt. A wavesample whose size runs
// past the image throws err::kBadFormat with the image unchanged.
int CompensateEnsoniqBidirectionalLoops(ByteBuffer& image);

}  // namespace velunor::ensoniq
