// The chunk tree of a HALion program file: program chunks ("HaPa", 2048 bytes, with the number of sample
// children at +16 and of program children at +20) and sample chunks ("HaSm") behind a 60-byte head, each
// program followed directly by its children, depth first; numbers big-endian, a chunk occupying its size
// at +4 plus 8 bytes. Cutting a chunk out of the tree and pasting it under another program.
#pragma once

#include <cstdint>

#include "foundation/bytebuffer.h"

namespace velunor::soft {

// The program chunk that holds the chunk at chunkOffset, or 0 (the root, or a chunk not in the tree).
int64_t FindHALionParent(const ByteBuffer& image, int64_t chunkOffset);
// The program chunk at programOffset with all its descendants, as one copy.
ByteBuffer GetHALionProgramBlock(const ByteBuffer& image, int64_t programOffset);
// Copies the chunk at chunkOffset (a sample chunk alone, a program with its descendants) into chunk; with
// remove it also takes it out of the image and lowers its parent's count. Another id changes nothing
// (chunk empty). Offsets outside the image throw velunor::Error.
void CutHALionChunk(ByteBuffer& image, ByteBuffer& chunk, int64_t chunkOffset, bool remove);
// Inserts a cut chunk as the first child of the program chunk at programOffset and raises its count.
void PasteHALionChunk(ByteBuffer& image, const ByteBuffer& chunk, int64_t programOffset);
// Takes the chunk at chunkOffset (a sample chunk, or a program with its descendants) out of the tree and
// lowers its parent's count; another id changes nothing.
void DeleteHALionChunk(ByteBuffer& image, int64_t chunkOffset);
// The nearest program chunk that starts before offset in the chunk list; 0 when there is none.
int64_t FindHALionProgramBefore(const ByteBuffer& image, int64_t offset);

}  // namespace velunor::soft
