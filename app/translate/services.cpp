#include "translate/services.h"

#include "devices/detect.h"
#include "devices/smdi.h"
#include "formats/akai/akai_extract.h"
#include "formats/akai/mpc_extract.h"
#include "formats/emu/emu_extract.h"
#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/giga/extractors.h"
#include "formats/giga/gigstrip.h"
#include "formats/kurzweil/krz_bulk.h"
#include "formats/kurzweil/krz_extract.h"
#include "formats/reality/reality_extract.h"
#include "formats/soft/soft_extract.h"
#include "roland/s700/s700_extract.h"
#include "samples/dsp_emphasis.h"
#include "samples/extract.h"
#include "samples/filetypes.h"
#include "samples/sampletools.h"
#include "samples/services.h"
#include "samples/single.h"
#include "samples/smdi_files.h"
#include "translate/driver_frame.h"
#include "translate/startup.h"
#include "translate/tolerance.h"

namespace velunor {

void InstallProgramServices() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  RegisterDeviceDetection();
  giga::RegisterGigaExtractors();
  akai::RegisterMpcExtractors();
  akai::RegisterAkaiExtractors();
  emu::RegisterEmuExtractors();
  soft::RegisterSoftExtractors();
  reality::RegisterRealityExtractors();
  roland::RegisterRolandExtractors();
  ensoniq::RegisterEnsoniqServices();
  ensoniq::RegisterEnsoniqExtractors();
  kurzweil::RegisterKurzweilExtractors();
  kurzweil::BulkHooks().notSupported = [](int32_t target) { return NotSupportedMessage(target); };
  static SampleLayerSmdiFiles smdi;
  SetSmdiSampleFiles(&smdi);
  // The sample-processing tools behind the sample-file layer's hooks.
  SampleServices& svc = Services();
  svc.StripEnabled = [] { return giga::ConversionGigaStrip().Enabled(); };
  svc.InvokeStrip = [](ByteBuffer& data, ByteBuffer& trailer, int32_t channels) {
    giga::ConversionGigaStrip().InvokeStrip(data, trailer, channels);
  };
  svc.EmphWav = [](ByteBuffer& data) { EmphWav(data); };
  svc.EmphStereoWav = [](ByteBuffer& data) { EmphStereoWav(data); };
  svc.ClipSilence = [](ByteBuffer& data, SampleInfo& record, int32_t type) { return ClipSilence(data, record, type); };
  svc.FadeInSample = [](ByteBuffer& data, int32_t channels, int32_t length, int32_t start) {
    FadeInSample(data, channels, length, start);
  };
  SetDeEmphUserCoefficientSource([] { return Globals().DeEmphCoefficients; });
  InstallOutputObjectHooks();
  // Single-sample conversion behind the WAV and MP3 steps of the sample-file layer.
  svc.ConvertToWav = [](const std::string& path) { return ConvertSingleFile(path, sft::kWav); };
  Hooks().ConvertToMp3 = [](const std::string& path) { return ConvertSingleFile(path, 350); };
}

}  // namespace velunor
