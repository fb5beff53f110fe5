// Synclavier disks: the input after the selector byte is a disk image whose directory, categories and sound
// files are read and written as sample files (selector bit 0 clear: WAV, set: AIFF) into a scratch folder.
#include "formats/akai/synclavier.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::InputFile disk(in.rest, "synclavier.img");
  const fuzz::ScratchFolder out;
  try {
    akai::ReadSynclavierDisk(fuzz::Questions(), disk.path());
    akai::TranslateSynclavierDisk(fuzz::Questions(), disk.path(), out.path(), disk.path() + "\\",
                                  (in.selector & 1) ? 199 : 198);
  } catch (const Error&) {
  }
  return 0;
}
