#include "samples/services.h"

#include "foundation/error.h"
#include "foundation/version.h"
#include "samples/sample_tools.h"
#include "samples/sampletools.h"

namespace velunor {

namespace {
SampleServices MakeDefaults() {
  SampleServices s;
  s.ClipSilence = [](ByteBuffer&, SampleInfo&, int32_t) { return false; };
  s.StripEnabled = [] { return false; };
  s.InvokeStrip = [](ByteBuffer&, ByteBuffer&, int32_t) {};
  s.FadeInSample = [](ByteBuffer& data, int32_t channels, int32_t length, int32_t start) {
    FadeInSample(data, channels, length, start);
  };
  s.EmphWav = [](ByteBuffer&) {
    throw Error(err::kInvalidCall, "the Roland emphasis filter is not available", "EmphWav");
  };
  s.EmphStereoWav = [](ByteBuffer&) {
    throw Error(err::kInvalidCall, "the Roland emphasis filter is not available", "EmphStereoWav");
  };
  s.ConvertToWav = [](const std::string& path) -> std::string {
    throw Error(err::kInvalidCall, "no converter to WAV for " + path, "AddACIDChunk");
  };
  s.VersionText = [] { return velunor::VersionText(); };
  return s;
}
}  // namespace

SampleServices& Services() {
  static SampleServices services = MakeDefaults();
  return services;
}

SampleTools CurrentSampleTools() { return {Services(), Hooks()}; }

void InstallSampleTools(const SampleTools& tools) {
  Services() = tools.services;
  Hooks() = tools.extraction;
}

}  // namespace velunor
