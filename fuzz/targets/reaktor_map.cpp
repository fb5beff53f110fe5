// Reaktor sample maps. The first input byte picks the variant: bits 0 and 1 clear read the rest as a map
// (its head and entries, each entry's zone values and embedded sample as 16-bit frames); bit 0 set
// translates it through the map driver (bit 1 set for the XV-5080, else the Fantom), which writes the
// embedded samples; bit 0 clear and bit 1 set write maps from the rest as an Akai volume (bit 2 clear) or an
// Ensoniq instrument (bit 2 set).
#include "converters/reaktor_convert.h"
#include "formats/reaktor/reaktor_map.h"
#include "foundation/error.h"
#include "null_output.h"
#include "translate/drivers.h"

using namespace velunor;

namespace {

void ReadMap(std::span<const uint8_t> bytes) {
  const ByteBuffer image(bytes);
  try {
    const reaktor::ReaktorMapLayout map = reaktor::ReadReaktorMapLayout(image);
    for (const reaktor::ReaktorMapEntry& e : map.entries) {
      try {
        reaktor::ReadReaktorZoneValues(image, e, map.bigEndian);
        if (e.blockLength != 0) reaktor::ReaktorSamplePcm16(image, e, map.bigEndian);
      } catch (const Error&) {
      }
    }
  } catch (const Error&) {
  }
}

void WriteMaps(std::span<const uint8_t> bytes, bool ensoniq) {
  const ByteBuffer image(bytes);
  const fuzz::ScratchFolder out;
  Asker& asker = fuzz::Questions();
  if (ensoniq) reaktor::EnsoniqToReaktorMap(asker, out.path(), image, false);
  else reaktor::AkaiToReaktorMap(asker, out.path(), image, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && (data[0] & 1) == 0) {
    fuzz::InputScope scope;
    const fuzz::Selected in = fuzz::TakeSelector(data, size);
    if (in.selector & 2) WriteMaps(in.rest, in.selector & 4);
    else ReadMap(in.rest);
    return 0;
  }
  return fuzz::RunTranslationInput(data, size, [](const fuzz::Selected& in, std::string& dest, int32_t target,
                                                  std::unique_ptr<OutputObject>& object) {
    const fuzz::InputFile file(in.rest, "sounds.map");
    std::vector<std::string> selection{file.path()};
    int32_t location = -1;
    bool show = false;
    ReaktorToEXS(fuzz::NullServices(), file.path(), dest, selection, location, target, nullptr, object, show);
  });
}
