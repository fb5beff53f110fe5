// Reason NN-XT patches: the sample references (listing, reading one and writing it back in place) and the
// BODY chunk's zone items and zone records. The first input byte picks the walk.
#include "formats/reason/reason.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "zones/zone_reason.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  ByteBuffer image(in.rest);
  try {
    switch (in.selector % 4) {
      case 0: {
        std::vector<std::string> paths;
        std::vector<int64_t> offsets;
        ListREFEChunks(image, "/nonexistent/patch.sxt", paths, offsets);
        break;
      }
      case 1: {
        ReasonPatchBody body;
        if (ReadReasonPatchBody(image, body)) {
          int32_t sample = 0;
          for (int32_t i = 0; i < body.zoneCount && i < 64; ++i) GetReasonZoneSample(image, body.itemStart, sample, i);
          CloseReasonPatchBody(image);
        }
        break;
      }
      case 3: {
        ReasonPatchBody body;
        if (ReadReasonPatchBody(image, body))
          for (int32_t i = 0; i < body.zoneCount && i < 16; ++i)
            GetKZFromReason(image, i, "/nonexistent/sample.wav", "sample", body.recordStart,
                            body.zoneStart + kReasonZoneRecordSize * i);
        break;
      }
      default: {
        CREFEChunk chunk;
        chunk.InitREFEChunk(image, 24, "/nonexistent/patch.sxt");
        int64_t pos = 24;
        chunk.WriteREFE(image, pos, true);
        break;
      }
    }
  } catch (const Error&) {
  }
  return 0;
}
