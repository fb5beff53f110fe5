// Sample-file headers: RIFF/WAVE and FORM/AIFF chunk walks and the fixed headers of the sampler sample
// files, both from an image in memory and from a file, and the chunk walk over the mapped file. The first
// byte picks the file type.
#include <array>

#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/mapfile.h"
#include "fuzz_support.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "samples/reader.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  static constexpr std::array<int32_t, 11> kTypes = {
      ft::kWav,        ft::kAif,      ft::kSampleCell, ft::kReCycle, ft::kAkaiMpcSample,   ft::kTritonSample,
      ft::kPulsarSample,     ft::kEmulatorXSample, ft::kFusionSample,     ft::kSoundDesigner, -1};
  int32_t type = kTypes[in.selector % kTypes.size()];
  const ByteBuffer image(in.rest);
  try {
    SampleInfo record;
    ParseSampleHeader(image, record, type < 0 ? ft::kWav : type, (in.selector & 0x80) ? 0 : 12);
  } catch (const Error&) {
  }
  // The file form reads through its own walk; -1 lets the reader identify the file first.
  const fuzz::InputFile file(in.rest, "sample.wav");
  SampleInfo record;
  int32_t chunkPos = 0;
  GetWAVInfo(file.path(), ByteBuffer{}, record, type, chunkPos);
  CMapFile map;
  if (map.MapFile(file.path())) {
    FindChunkInMapFile(map, "data", int64_t{1} << 40, 13, (in.selector & 0x40) != 0);
    map.UnMapFile();
  }
  return 0;
}
