#include "translate/services.h"

#include "devices/detect.h"
#include "devices/smdi.h"
#include "formats/akai/mpc_extract.h"
#include "formats/giga/extractors.h"
#include "formats/reality/reality_extract.h"
#include "formats/soft/soft_extract.h"
#include "samples/smdi_files.h"
#include "translate/tolerance.h"

namespace velunor {

void InstallProgramServices() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  RegisterDeviceDetection();
  giga::RegisterGigaExtractors();
  akai::RegisterMpcExtractors();
  soft::RegisterSoftExtractors();
  reality::RegisterRealityExtractors();
  static SampleLayerSmdiFiles smdi;
  SetSmdiSampleFiles(&smdi);
  InstallOutputObjectHooks();
}

}  // namespace velunor
