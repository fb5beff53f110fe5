// The preview loaders. The first input byte picks the item's kind, the next four bytes (little-endian) are
// its location and the next two its header offset, the rest is the file:
//
//   0  a WAV file (198)          1  an AIFF file (199)         2  an Akai sample in an image file (207)
//   3  an Akai sample on a disk image (33, location = block)
//   4  a SoundFont bank (206, location = the "shdr" record)   5  a Giga wave (202, location = its LIST chunk)
//   6  an Akai stereo pair in an image file (207 with a right channel 512 bytes on)
// A sound that loads is also written as the preview image and read back.
#include <string>

#include "directory/preview.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InitOnce();
  if (size < 7) return 0;
  const fuzz::InputScope scope;
  struct Kind {
    int32_t type;
    const char* file;
  };
  static const Kind kKinds[] = {{198, "s.wav"}, {199, "s.aif"}, {207, "i.ak1"}, {33, "disk.img"},
                                {206, "b.sf2"}, {202, "b.gig"}, {207, "i.ak3"}};
  const Kind& k = kKinds[data[0] % 7];
  const uint32_t location = data[1] | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24;
  const int offset = data[5] | data[6] << 8;
  const fuzz::InputFile file({data + 7, size - 7}, k.file);
  std::string request = file.path() + "|" + std::to_string(k.type) + "|" + std::to_string(location % (size + 1)) +
                        "|" + std::to_string(offset % 1024);
  if (data[0] % 7 == 6) request += "|" + std::to_string(location % (size + 1) + 512) + "|0";
  Asker& asker = fuzz::Questions();
  try {
    const PreviewSound s = LoadPreview(asker, ParsePreviewRequest(request));
    ReadPreviewImage(BuildPreviewImage(s));
  } catch (const Error&) {
  }
  return 0;
}
