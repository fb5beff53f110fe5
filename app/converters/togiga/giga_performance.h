// GigaStudio performance files (.prf): which instrument of a .gig plays on which MIDI channel, written
// beside the player's work folder for Roland performances whose parts share a channel.
//
//   head (256 bytes, 32-bit LE): 8, 1, 0 x 8, 90 x 16 (at 40), 0, 1, 6, 48, 1, -21436 (at 124), 0 x 16, 1 (at 192)
//   entries: four passes over the .gig's instruments in file order; each entry is the path's length byte and
//            characters, the name's length byte and characters, the channel mask (pass 0 only: 2^first
//            channel that maps to the instrument), the pass, 0 (32-bit each) and the instrument's GUID
//   trailer: 26, "1234567890", "TheEnd", "0987654321"
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor::togiga {

// Per MIDI channel 0..15 the 0-based number of the instrument that plays on it, -1 for none.
using GigaChannelMap = std::array<int32_t, 16>;

// True for a Roland performance image (byte 16 "A") in whose performance record (block = 32-bit value at
// 56, x 512) two or more parts that are on (bit 7 of byte 64 + k) share a MIDI channel (the low nibble of
// byte 48 + k / 2 for even k, the high one for odd k). A record past the image's end is no performance.
bool RolandPerformanceSharesChannel(const ByteBuffer& image);

// The file's bytes for the .gig at gigPath (its instruments read from the file).
ByteBuffer BuildGigaPerformanceFile(const std::string& gigPath, const GigaChannelMap& channels);

// Writes <folder>/Performances/<name of prfPath> for the .gig beside prfPath (prfPath less its extension +
// ".gig"), folder being the Giga host's folder or, when that is the program's own, the data folder; the
// folder is made when missing and the file replaced whole. Returns the path written. A path or name longer
// than 255 bytes cannot be stored and is an error (velunor::Error); nothing is written then.
std::string WriteGigaPerformanceFile(const std::string& prfPath, const GigaChannelMap& channels);

}  // namespace velunor::togiga
