// Kontakt instrument text as the Kontakt driver reads it: the group and zone lists, each zone's sample
// reference, and every zone through the zone reader with its group's and the program's records (filter,
// start criteria, modulators and their tables, loops), over a wave map that names one sample of the run.
#include <string>
#include <vector>

#include "formats/soft/kontakt_text.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "samples/extract.h"
#include "zones/zone_kontakt.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string instrument = (fuzz::RunFolder() / "instrument.nki").string();
  SampleNameTable waveMap(0, 4);
  waveMap.Set(0, 0, "Kick.wav");
  waveMap.Set(0, 3, (fuzz::RunFolder() / "Kick.wav").string());
  std::vector<std::string> groups, zones;
  SplitKontaktInstrument(text, groups, zones);
  CKontaktStruct program;
  std::vector<CKontaktStruct> records(groups.size());
  for (const std::string& zone : zones) {
    try {
      ResolveKontaktSamplePath(instrument, KontaktZoneSampleReference(zone));
      const auto g = static_cast<size_t>(KontaktZoneGroupIndex(zone));
      if (g >= groups.size()) continue;
      GetKZFromKontakt(instrument, text, groups[g], zone, waveMap, program, records[g]);
    } catch (const Error&) {
    }
  }
  // A group read on its own, as the Giga conversion reads one with fresh records.
  if (!groups.empty()) {
    CKontaktStruct group;
    try {
      ReadKontaktGroupModulators(group, groups.front());
    } catch (const Error&) {
    }
  }
  return 0;
}
