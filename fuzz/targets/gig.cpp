// .gig files: the wave pool tables, the group names, every pool wave with its loop and its data (compressed
// waves through the native decoder), the instrument list and the title, as the Giga sample extraction
// reads them, the writer's walk over the instrument list, the instrument walks (sample lists, release
// trims, name lists, field ranges, dimension maps) and the pool-wave reader.
#include <vector>

#include "formats/giga/extractors.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile file(std::span<const uint8_t>(data, size), "instrument.gig");
  try {
    giga::GetGigaFileTitle(file.path());
    ByteBuffer list;
    int64_t listOffset = 0;
    giga::GetGigaInstBlock(file.path(), list, listOffset);
    // The sub-region walk of the writer's finishing and wave-removal steps.
    int64_t sum = 0;
    giga::WalkGigaSubRegions(list, 52, [&](int64_t wlnk, int64_t entry, int64_t sub) {
      sum += wlnk + GetLE(list, entry) + sub;
    });
    (void)sum;
    std::vector<int64_t> instruments;
    giga::WalkGigaRegions(list, [&](const giga::GigaRegionView& r) {
      giga::CDimMap map;
      std::vector<int32_t> types, zones;
      map.SetDimensions(list, r.region, types, zones);
      for (int32_t d = 0; d < 32; ++d) sum += map.GetDimLevel(d, 130);
      for (int64_t sub : r.subRegions) sum += giga::GigaSubRegionField(list, sub, 168);
      if (instruments.empty() || instruments.back() != r.instrumentOffset) instruments.push_back(r.instrumentOffset);
    });
    // The sample list of each instrument, as the extraction asks for it.
    for (int64_t ins : instruments) {
      std::vector<int32_t> samples;
      std::vector<uint8_t> flags;
      giga::GetGigaInstrumentSampleList(file.path(), list, ins, samples, flags, 202);
    }
    int32_t lo = 0, hi = 0;
    giga::GetGigaFieldRange(list, 76, 26, -1, lo, hi);
  } catch (const Error&) {
  }
  try {
    std::vector<int32_t> trims;
    giga::ScanGigaDimensionSamples(file.path(), trims);
    std::string text;
    std::vector<std::string> a, b, c;
    giga::GetGigaNameLists(fuzz::Questions(), file.path(), text, a, b, c);
    const giga::GigaPoolTables t = giga::ReadGigaPoolTables(file.path());
    for (int32_t i = 0; i < t.count && i < 64; ++i) (void)giga::GetGigaPoolWave(file.path(), t, i);
  } catch (const Error&) {
  }
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  SampleNameTable table(0, 4);
  std::vector<SampleInfo> records;
  int32_t target = 198;
  try {
    giga::ExtractGigaSamples(fuzz::Questions(), file.path(), dest, 2, table, records, target, {}, {}, {}, 198,
                             ExtractOptions::Number(3));
  } catch (const Error&) {
  }
  return 0;
}
