// WaveFrame disks: a file's text from its extent table and the search by unique file number, over the input
// written as a disk image (the selector picks the record's block).
#include <string>

#include "directory/waveframe_records.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InitOnce();
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::InputFile disk(in.rest, "disk.img");
  Asker& asker = fuzz::Questions();
  try {
    (void)ReadWaveFrameRecord(asker, disk.path(), in.selector % 16);
  } catch (const Error&) {
  }
  try {
    WaveFrameUfnCache cache;
    std::string name;
    (void)FindWaveFrameFileByUFN(asker, disk.path(), "000000000001", name, cache);
    (void)FindWaveFrameFileByUFN(asker, disk.path(), "0000000000ff", name, cache);
  } catch (const Error&) {
  }
  return 0;
}
