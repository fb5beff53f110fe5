#include "samples/services.h"

#include "foundation/error.h"
#include "foundation/version.h"

namespace velunor {

namespace {
SampleServices MakeDefaults() {
  SampleServices s;
  s.ClipSilence = [](ByteBuffer&, SampleInfo&, int32_t) { return false; };
  s.StripEnabled = [] { return false; };
  s.InvokeStrip = [](ByteBuffer&, ByteBuffer&, int32_t) {};
  s.FadeInSample = [](ByteBuffer& data, int32_t, int32_t length, int32_t start) {
    // Each 16-bit sample in the first length bytes from start times (its byte position / length).
    if (length <= 0) return;
    for (int64_t p = start; p + 1 < static_cast<int64_t>(data.size()) && p - start < length; p += 2) {
      const int32_t v = GetIntLE(data, p);
      const double f = static_cast<double>(p - start) / length;
      PutIntLE(data, p, static_cast<int32_t>(v * f));
    }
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

}  // namespace velunor
