// EXS24 instruments and MESA programs of Macintosh disks: selector below 128, the input is an EXS24
// instrument (the check of its chunks, then every sample removed in turn with its zones); otherwise a disk
// image whose file at block (selector & 63) x 2 is read as an EXS24 instrument with its samples, every
// missing one skipped (selector below 192), or as a MESA program with the sample files beside it.
#include "formats/samplecell/mac_index.h"
#include "converters/samplecell_exs.h"
#include "foundation/error.h"
#include "foundation/settings.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InitOnce();
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  if (in.selector < 128) {
    ByteBuffer image(in.rest);
    try {
      CheckEXSImage(image);
      for (int i = 0; i < 64; ++i) RemoveEXSSample(image, in.selector % 3 == 0 ? 0 : in.selector % 3 - 1);
    } catch (const Error&) {
    }
    return 0;
  }
  const fuzz::InputFile disk(in.rest, "disk.img");
  SaveOption("SampleCellMissingSamples", "1");
  SampleCellSource s;
  s.device = disk.path();
  s.treePath = "{" + disk.path() + "}\\Kit";
  s.startBlock = int64_t(in.selector & 63) * 2;
  ByteBuffer image;
  MacCopies copies;
  Asker& asker = fuzz::Questions();
  if (ReadEXS(asker, s, "Kit", in.selector < 192 ? 225 : kMacMesaFile, image, copies) == 2) RemoveMacCopies(copies);
  DeleteSettingsSection(SettingsRoot(), kMacDiskIndexes);
  return 0;
}
