// The chunk tree of a HALion program file: parents, program blocks, cutting and pasting chunks; the sample
// path of a sample chunk replaced in place.
#include <gtest/gtest.h>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "formats/soft/halion_chunks.h"
#include "formats/soft/halion_tree.h"

namespace {

using namespace velunor;
using namespace velunor::soft;

void Chunk(ByteBuffer& image, const char* id, int64_t length, int64_t samples = 0, int64_t programs = 0,
           uint8_t fill = 0) {
  ByteBuffer c(static_cast<size_t>(length));
  for (int i = 0; i < 4; ++i) PutLE(c, i, id[i], 1);
  PutBE(c, 4, length - 8, 4);
  if (std::string(id) == "HaPa") {
    PutBE(c, 16, samples, 4);
    PutBE(c, 20, programs, 4);
  } else {
    PutLE(c, 40, fill, 1);
  }
  image.append(c);
}

// root (60) -> program A (one sample) and program B (two samples).
struct Tree {
  ByteBuffer image = ByteBuffer(size_t{60});
  int64_t root = 60, a = 60 + 2048, sa = a + 2048, b = sa + 100, s1 = b + 2048, s2 = s1 + 64;
  Tree() {
    Chunk(image, "HaPa", 2048, 0, 2);
    Chunk(image, "HaPa", 2048, 1, 0);
    Chunk(image, "HaSm", 100, 0, 0, 0xAA);
    Chunk(image, "HaPa", 2048, 2, 0);
    Chunk(image, "HaSm", 64, 0, 0, 0xB1);
    Chunk(image, "HaSm", 64, 0, 0, 0xB2);
  }
};

TEST(HalionTree, ParentsAndProgramBlocks) {
  const Tree t;
  EXPECT_EQ(FindHALionParent(t.image, t.b), t.root);
  EXPECT_EQ(FindHALionParent(t.image, t.a), t.root);
  EXPECT_EQ(FindHALionParent(t.image, t.sa), t.a);
  EXPECT_EQ(FindHALionParent(t.image, t.s2), t.b);
  EXPECT_EQ(FindHALionParent(t.image, t.root), 0);
  EXPECT_EQ(GetHALionProgramBlock(t.image, t.a).size(), 2148u);  // A and its one sample only
  EXPECT_EQ(GetHALionProgramBlock(t.image, t.root).size(), t.image.size() - 60);
}

TEST(HalionTree, CutAndPasteMovesAProgramUnderAnother) {
  Tree t;
  ByteBuffer chunk;
  CutHALionChunk(t.image, chunk, t.a, true);
  ASSERT_EQ(chunk.size(), 2148u);
  EXPECT_EQ(GetBE(t.image, t.root + 20, 4), 1);
  // B has moved down by the cut length.
  const int64_t b = t.b - 2148;
  EXPECT_EQ(t.image.Slice(b, 4).ToString(), "HaPa");
  PasteHALionChunk(t.image, chunk, b);
  EXPECT_EQ(GetBE(t.image, b + 20, 4), 1);
  EXPECT_EQ(t.image.Slice(b + 2048, 4).ToString(), "HaPa");
  EXPECT_EQ(t.image.at(b + 4096 + 40), 0xAA);
  EXPECT_EQ(FindHALionParent(t.image, b + 2048), b);
  EXPECT_EQ(t.image.size(), Tree().image.size());

  // A sample cut without removal changes nothing; another id copies nothing.
  const ByteBuffer before = t.image;
  CutHALionChunk(t.image, chunk, b + 4096, false);
  EXPECT_EQ(chunk.size(), 100u);
  EXPECT_EQ(t.image.vec(), before.vec());
  CutHALionChunk(t.image, chunk, 0, true);
  EXPECT_EQ(chunk.size(), 0u);
  EXPECT_EQ(t.image.vec(), before.vec());
  // A truncated program block is an error, not a read past the end.
  ByteBuffer cut = t.image.Slice(0, 60 + 2048 + 10);
  EXPECT_THROW(GetHALionProgramBlock(cut, 60), Error);
}

// The path grows the chunk and the file; a path field that would start past the end of the image (the 255
// marker in the chunk's last byte moves it 70 bytes on) is refused and the image left as it was.
// Deleting a sample takes it alone and lowers its program's sample count; deleting a program takes its
// descendants and lowers the parent's program count. The nearest program in front of an offset.
TEST(HalionTree, DeletingChunksAndTheProgramInFront) {
  Tree t;
  EXPECT_EQ(FindHALionProgramBefore(t.image, t.s2), t.b);
  EXPECT_EQ(FindHALionProgramBefore(t.image, t.sa), t.a);
  EXPECT_EQ(FindHALionProgramBefore(t.image, t.b), t.a);
  EXPECT_EQ(FindHALionProgramBefore(t.image, t.root), 0);
  const size_t size = t.image.size();
  DeleteHALionChunk(t.image, t.s1);
  EXPECT_EQ(t.image.size(), size - 64);
  EXPECT_EQ(GetBE(t.image, t.b + 16, 4), 1);
  EXPECT_EQ(t.image[static_cast<size_t>(t.s1 + 40)], 0xB2) << "the second sample moved up";
  DeleteHALionChunk(t.image, t.a);
  EXPECT_EQ(t.image.size(), size - 64 - 2148);
  EXPECT_EQ(GetBE(t.image, t.root + 20, 4), 1);
  EXPECT_EQ(FindHALionParent(t.image, t.a + 2048), t.a) << "B now sits where A was, its sample under it";
  const ByteBuffer before = t.image;
  DeleteHALionChunk(t.image, t.root + 4);  // not a chunk
  EXPECT_EQ(t.image.size(), before.size());
}

TEST(HalionChunks, SamplePathResizesTheChunkOrIsRefusedPastTheEnd) {
  ByteBuffer image(60);
  Chunk(image, "HaSm", 48);
  image.Write(76, ByteBuffer::FromString("a.wav").span());
  PutBE(image, 4, static_cast<int64_t>(image.size()), 4);
  ASSERT_TRUE(SetHALionSamplePath(image, 60, "/x/b.wav"));
  EXPECT_EQ(image.size(), 60u + 48 + 3);
  EXPECT_EQ(GetBE(image, 64), 40 + 3);
  EXPECT_EQ(GetBE(image, 4), static_cast<int64_t>(image.size()));
  std::string path, name;
  ReadHALionSampleStrings(image, 60, path, name);
  EXPECT_EQ(path, "/x/b.wav");

  ByteBuffer cut(60 + 17);
  cut.Write(60, ByteBuffer::FromString("HaSm").span());
  PutBE(cut, 64, 9, 4);
  PutLE(cut, 76, 255, 1);
  const ByteBuffer before = cut;
  EXPECT_THROW(SetHALionSamplePath(cut, 60, "/x/b.wav"), Error);
  EXPECT_EQ(cut.vec(), before.vec());
}

}  // namespace
