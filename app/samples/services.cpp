/*
 * Holds the program-wide sample services, built on first use with a default behind every function,
 * so calling one never meets an empty std::function.
 */
#include "samples/services.h"

#include "foundation/error.h"
#include "samples/sample_tools.h"

namespace velunor {

namespace {
SampleServices MakeDefaults() {
  SampleServices s;
  s.ClipSilence = [](ByteBuffer&, SampleInfo&, int32_t) { return false; };
  s.StripEnabled = [] { return false; };
  s.InvokeStrip = [](ByteBuffer&, ByteBuffer&, int32_t) {};
  // Emphasis throws because leaving it out would change the sound unnoticed, whereas clipping can
  // simply be skipped.
  s.EmphWav = [](ByteBuffer&) {
    throw Error(err::kInvalidCall, "the Roland emphasis filter is not available", "EmphWav");
  };
  s.EmphStereoWav = [](ByteBuffer&) {
    throw Error(err::kInvalidCall, "the Roland emphasis filter is not available", "EmphStereoWav");
  };
  return s;
}
}  // namespace

SampleServices& Services() {
  static SampleServices services = MakeDefaults();
  return services;
}

SampleTools CurrentSampleTools() { return {Services(), Hooks()}; }

void InstallSampleTools(const SampleTools& tools) {
  // Assigned in place, so references obtained earlier from Services() see the new functions.
  Services() = tools.services;
  Hooks() = tools.extraction;
}

}  // namespace velunor
