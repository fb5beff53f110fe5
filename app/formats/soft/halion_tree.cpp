/*
 * Treats the chunk list as a tree written depth first: a program is followed by as many children
 * as its two counts say, and the walks recover the nesting by counting down. Cutting and pasting
 * therefore change the bytes and the parent program's count together; with only one of them
 * changed, later walks would give the following chunks to the wrong program. Both replace the
 * image, so offsets behind the edit shift.
 */
#include "formats/soft/halion_tree.h"

#include <string>
#include <vector>

#include "foundation/error.h"

namespace velunor::soft {

namespace {

constexpr int64_t kFirstChunk = 60;
constexpr int64_t kProgramSize = 2048;

std::string IdAt(const ByteBuffer& b, int64_t pos) { return b.Slice(pos, 4).ToString(); }
int64_t U32(const ByteBuffer& b, int64_t pos) { return static_cast<uint32_t>(GetBE(b, pos, 4)); }
int64_t ChunkLength(const ByteBuffer& b, int64_t pos) { return U32(b, pos + 4) + 8; }
int64_t ChildCount(const ByteBuffer& b, int64_t program) { return U32(b, program + 16) + U32(b, program + 20); }

ByteBuffer Spliced(const ByteBuffer& image, int64_t at, int64_t removeCount, const ByteBuffer& insert) {
  ByteBuffer out = image.Slice(0, at);
  out.append(insert);
  const int64_t rest = at + removeCount;
  out.append(image.Slice(rest, static_cast<int64_t>(image.size()) - rest));
  return out;
}

}  // namespace

// Keeps a stack of open programs with the children each still expects. For program A with a sample
// and a program B that holds one sample, A starts at 2, drops to 1 at its sample and to 0 at B; B
// then opens with 1 and takes the last sample. The first chunk is never compared with chunkOffset,
// so it gives 0 like any other root.
int64_t FindHALionParent(const ByteBuffer& image, int64_t chunkOffset) {
  struct Open {
    int64_t offset;
    int64_t remaining;
  };
  std::vector<Open> stack;
  const int64_t end = static_cast<int64_t>(image.size()) - 11;
  int64_t pos = kFirstChunk;
  if (pos >= end) return 0;
  for (;;) {
    if (IdAt(image, pos) == "HaPa") stack.push_back({pos, ChildCount(image, pos)});
    const int64_t next = pos + ChunkLength(image, pos);
    if (next <= pos || next >= end) return 0;
    pos = next;
    while (!stack.empty() && stack.back().remaining <= 0) stack.pop_back();
    if (pos == chunkOffset) return stack.empty() ? 0 : stack.back().offset;
    if (!stack.empty()) --stack.back().remaining;
  }
}

ByteBuffer GetHALionProgramBlock(const ByteBuffer& image, int64_t programOffset) {
  int64_t left = ChildCount(image, programOffset);
  int64_t pos = programOffset + ChunkLength(image, programOffset);
  // One counter covers all levels: each chunk passed takes one off and each nested program adds
  // its own children. A with a sample and a program of one sample runs 2, 1, 1, 0.
  while (left > 0) {
    if (IdAt(image, pos) == "HaPa") left += ChildCount(image, pos);
    const int64_t next = pos + ChunkLength(image, pos);
    if (next > static_cast<int64_t>(image.size()))
      throw Error(err::kBadFormat, "a HALion program runs past the end of the file", "GetHALionProgramBlock");
    pos = next;
    --left;
  }
  return image.Slice(programOffset, pos - programOffset);
}

void CutHALionChunk(ByteBuffer& image, ByteBuffer& chunk, int64_t chunkOffset, bool remove) {
  // Empties chunk before image is read, so the two must be different buffers.
  chunk = ByteBuffer();
  const std::string id = IdAt(image, chunkOffset);
  if (id == "HaSm") chunk = image.Slice(chunkOffset, ChunkLength(image, chunkOffset));
  else if (id == "HaPa") chunk = GetHALionProgramBlock(image, chunkOffset);
  else return;
  if (!remove) return;
  // The parent has to be found while the chunk is still in the image. It lies in front of the
  // chunk, so lowering its count leaves chunkOffset valid for the splice.
  if (const int64_t parent = FindHALionParent(image, chunkOffset); parent > 0) {
    const int64_t field = parent + (id == "HaSm" ? 16 : 20);
    PutBE(image, field, U32(image, field) - 1, 4);
  }
  image = Spliced(image, chunkOffset, static_cast<int64_t>(chunk.size()), ByteBuffer());
}

void PasteHALionChunk(ByteBuffer& image, const ByteBuffer& chunk, int64_t programOffset) {
  if (chunk.size() < 8) return;
  const std::string id = IdAt(chunk, 0);
  if (id != "HaSm" && id != "HaPa") return;
  if (IdAt(image, programOffset) != "HaPa")
    throw Error(err::kBadFormat, "the destination is no HALion program", "PasteHALionChunk");
  const int64_t field = programOffset + (id == "HaSm" ? 16 : 20);
  PutBE(image, field, U32(image, field) + 1, 4);
  // Relies on the program chunk taking up exactly 2048 bytes with its 8-byte head; its first child
  // starts there.
  image = Spliced(image, programOffset + kProgramSize, 0, chunk);
}

void DeleteHALionChunk(ByteBuffer& image, int64_t chunkOffset) {
  ByteBuffer removed;
  CutHALionChunk(image, removed, chunkOffset, true);
}

int64_t FindHALionProgramBefore(const ByteBuffer& image, int64_t offset) {
  int64_t found = 0;
  const int64_t end = static_cast<int64_t>(image.size()) - 8;
  for (int64_t pos = kFirstChunk; pos < offset && pos <= end; pos += ChunkLength(image, pos)) {
    const std::string id = IdAt(image, pos);
    // Takes the last program passed, which need not be the parent: a sample that follows a
    // complete nested program gets that nested program here, but the outer one from
    // FindHALionParent.
    if (id == "HaPa") found = pos;
    else if (id != "HaSm") break;
  }
  return found;
}

}  // namespace velunor::soft
