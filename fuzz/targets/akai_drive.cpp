// Akai drive log, strip and rebuild. The input after the selector byte is a disk image: it is logged into a
// scratch folder (selector bits 0-1: samples none, headers, whole), the records are rebuilt into a new image
// (bit 2 set: with an empty .s folder, so that every sample is missing), and the input is stripped in place
// (bit 3 set).
#include "formats/akai/drivelog.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;
using namespace velunor::akai;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::InputFile disk(in.rest, "drive.img");
  const fuzz::ScratchFolder out;
  AkaiScanRequest log;
  log.mode = AkaiScanMode::kLog;
  log.samples = static_cast<AkaiSampleRecords>((in.selector & 3) % 3);
  log.recordParent = out.path();
  try {
    const AkaiScanResult r = ScanAkaiDrive(fuzz::Questions(), disk.path(), log);
    AkaiRebuildRequest rebuild;
    rebuild.recordFolder = r.recordFolder;
    rebuild.imagePath = out.path() + "rebuilt.img";
    if (in.selector & 4) rebuild.samplesFolder = out.path();
    RebuildAkaiDrive(fuzz::Questions(), rebuild);
  } catch (const Error&) {
  }
  if (in.selector & 8) {
    AkaiScanRequest strip;
    strip.mode = AkaiScanMode::kStrip;
    strip.stripConfirmed = true;
    try {
      ScanAkaiDrive(fuzz::Questions(), disk.path(), strip);
    } catch (const Error&) {
    }
  }
  return 0;
}
