// XV-5080 and Fantom .svd images: the chunk directory, the chunk heads, and the records read at their fixed
// positions, as the .svd readers and the output objects that open an existing image read them.
#include "foundation/error.h"
#include "fuzz_support.h"
#include "roland/svd/svd_image.h"

using namespace velunor;
using namespace velunor::roland;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const ByteBuffer image(data, size);
  try {
    const auto directory = ReadSvdDirectory(image);
    SvdModelOf(directory);
  } catch (const Error&) {
  }
  for (const int32_t kind : {kKindRolandPerformance, kKindRolandPatch, 0}) {
    try {
      int64_t offset = 16;
      GetSvdChunkInfo(image, kind, offset);
    } catch (const Error&) {
    }
  }
  for (const int number : {0, 1, 63}) {
    ByteBuffer record;
    try {
      GetFantomPatch(image, record, number);
      GetFantomMultisample(image, record, number);
      GetFantomPerformance(image, record, number);
      GetFantomRhythm(image, record, number);
    } catch (const Error&) {
    }
  }
  return 0;
}
