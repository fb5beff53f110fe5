// Moving one wave block of a Yamaha Motif wave file (.w3v) from one voice entry to another, in place: the
// block is cut out and inserted at the end of the destination entry's data, and the 256-entry table at
// byte 512 (16-byte entries: 32-bit big-endian offset of the first block, block count; first byte 255 a
// free entry) is brought in line.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/question.h"

namespace velunor::dispatch {

struct MotifMove {
  int64_t blockStart = 0;  // where the block was
  int64_t size = 0;        // its bytes
  int64_t insertAt = 0;    // where it is now
};

// sourceEntry and destEntry: offsets of the two entries within the table; blockStart: the block's offset.
// Throws velunor::Error for offsets outside the table or the file (nothing is changed then). The reads show in
// the asker's status window.
MotifMove MoveMotifBlock(Asker& asker, const std::string& w3vPath, int64_t sourceEntry, int64_t destEntry, int64_t blockStart);

// The new offset of a block that was at offset before the move.
int64_t MovedMotifOffset(const MotifMove& move, int64_t offset);

}  // namespace velunor::dispatch
