// Macintosh HFS disk images: the master directory block, the catalogue, both index passes, the lookup of a
// referenced sample and the SampleCell read of the object at a block the first input byte picks (its value
// times 2 blocks from the start), with every missing sample skipped.
#include "formats/samplecell/mac_index.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/error.h"
#include "foundation/settings.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InitOnce();
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::InputFile disk(in.rest, "disk.img");
  SaveOption("SampleCellMissingSamples", "1");
  try {
    MacDisk d;
    if (!IndexSampleCellDisk(fuzz::Questions(), disk.path(), d).empty()) {
      MacSampleQuery q;
      q.type = "AIFF";
      q.sample = "Tone";
      q.identifier = 2;
      int32_t choice = InitialMacSampleChoice();
      FindIndexedMacSample(fuzz::Questions(), d, q, choice);
    }
    DeleteSettingsSection(SettingsRoot(), kMacDiskIndexes);
    MacDisk folders;
    IndexSampleCellDisk2(fuzz::Questions(), disk.path(), folders);
  } catch (const Error&) {
  }
  DeleteSettingsSection(SettingsRoot(), kMacDiskIndexes);
  SampleCellSource s;
  s.device = disk.path();
  s.startBlock = int64_t(in.selector) * 2;
  ByteBuffer image;
  std::string name = "Piano";
  ReadSampleCell(fuzz::Questions(), s, image, name);
  DeleteSettingsSection(SettingsRoot(), kMacDiskIndexes);
  return 0;
}
