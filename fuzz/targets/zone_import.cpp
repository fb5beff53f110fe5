// The .gig and EXS24 zone readers with their translation drivers, handing their zones to an output object
// that keeps nothing. The first input byte picks the source: bit 0 clear a .gig file (GigaToEXS: the
// instrument list, dimension tables and every dimension region through GetKZFromGiga), set an EXS24
// instrument (GetKZFromEXS over each zone chunk the table lists, bounded, then EXStoEXS over the file);
// bit 1 set translates for the XV-5080, else for the Fantom.
#include <algorithm>

#include "formats/soft/exs_chunks.h"
#include "formats/soft/exs_params.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "null_output.h"
#include "translate/drivers.h"
#include "zones/driver_output.h"
#include "zones/zone_exs.h"

using namespace velunor;

namespace {

constexpr int32_t kMaxZones = 256;

void ReadExsZones(ByteBuffer image) {
  if (ExsByteOrder(image) < 0) return;
  const ExsChunkTable t = ReadEXSChunkTable(image);
  SampleNameTable waveMap(1, 4);
  CEXSParams params;
  for (int32_t i = 0; i < t.zones && i < kMaxZones; ++i) {
    const int64_t zone = t.firstZone + int64_t{i} * t.zoneStride;
    const int64_t group = t.groups > 0 ? t.firstGroup : 0;
    const int64_t sample = t.firstSample;
    if (zone > INT32_MAX || group > INT32_MAX || sample > INT32_MAX) break;
    try {
      GetKZFromEXS(image, waveMap, static_cast<int32_t>(zone), static_cast<int32_t>(group),
                   static_cast<int32_t>(sample), params);
    } catch (const Error&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  const int32_t target = (in.selector & 2) ? 237 : 305;
  std::unique_ptr<OutputObject> object;
  try {
    if (in.selector & 1) {
      ReadExsZones(ByteBuffer(in.rest));
      const fuzz::InputFile file(in.rest, "kit.exs");
      std::vector<std::string> selection{file.path()};
      int32_t location = -1;
      bool show = false;
      EXStoEXS(fuzz::NullServices(), file.path(), dest, selection, location, target, nullptr, object, show);
    } else {
      const fuzz::InputFile file(in.rest, "instrument.gig");
      ByteBuffer lins;
      GigaToEXS(fuzz::NullServices(), file.path(), dest, lins, -1, 0, target, object, false);
    }
  } catch (const Error&) {
  } catch (const Cancelled&) {
  }
  return 0;
}
