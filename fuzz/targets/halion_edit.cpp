// The HALion chunk editor of halion-edit over a program file: the chunk list from offset 60 is walked (at
// most 32 chunks), and for each chunk its parent, the program before it, its program block, a cut and a
// paste under each program chunk (as --move does, the file length fitted), and a delete, each on a copy.
#include <vector>

#include "formats/soft/halion_chunks.h"
#include "formats/soft/halion_tree.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

namespace {

std::vector<int64_t> Chunks(const ByteBuffer& image) {
  std::vector<int64_t> out;
  for (int64_t at = kHalionFirstChunk; image.Contains(at, 8) && out.size() < 32;) {
    out.push_back(at);
    const int64_t next = at + 8 + static_cast<int64_t>(GetDWordBE(image, at + 4));
    if (next <= at) break;
    at = next;
  }
  return out;
}

bool IsProgram(const ByteBuffer& image, int64_t at) {
  return image.Contains(at, 4) && image.Slice(at, 4).ToString() == "HaPa";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const ByteBuffer image(std::span<const uint8_t>(data, size));
  const std::vector<int64_t> chunks = Chunks(image);
  for (int64_t chunk : chunks) {
    try {
      soft::FindHALionParent(image, chunk);
      soft::FindHALionProgramBefore(image, chunk);
      if (IsProgram(image, chunk)) soft::GetHALionProgramBlock(image, chunk);
      ByteBuffer gone = image;
      soft::DeleteHALionChunk(gone, chunk);
    } catch (const Error&) {
    }
    for (int64_t program : chunks) {
      if (!IsProgram(image, program)) continue;
      try {
        ByteBuffer copy = image, cut;
        soft::CutHALionChunk(copy, cut, chunk, true);
        if (cut.empty() || (program >= chunk && program < chunk + static_cast<int64_t>(cut.size()))) continue;
        const int64_t target = program > chunk ? program - static_cast<int64_t>(cut.size()) : program;
        soft::PasteHALionChunk(copy, cut, target);
        if (copy.Contains(4, 4)) PutBE(copy, 4, static_cast<int64_t>(copy.size()));
      } catch (const Error&) {
      }
    }
  }
  return 0;
}
