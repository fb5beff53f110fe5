/*
 * Clips near-silence from the ends of a 16-bit pool sample and writes the moved loop back into its
 * trailer. Enabled comes first: it switches the sides on from the settings, and InvokeStrip clips
 * only sides switched on. Both act on one object kept until ResetGigaStrip replaces it.
 */
#include "samples/gigstrip.h"

#include <algorithm>

#include "foundation/filetypes.h"
#include "samples/sample_options.h"
#include "samples/sampleinfo.h"
#include "samples/sampletools.h"

namespace velunor {

// The flags are only set here, so a setting turned off later does not switch a side off again.
bool CStripGiga::Enabled() {
  const SampleOptions options = CurrentOptions<SampleOptions>();
  if (options.clipLeading == 1) clipLeading_ = true;
  if (options.clipTrailing == 1) clipTrailing_ = true;
  return clipLeading_ || clipTrailing_;
}

void CStripGiga::InvokeStrip(Asker& asker, ByteBuffer& sampleData, ByteBuffer& trailer, int32_t channels) {
  SampleInfo r;
  r.DataSize = static_cast<int32_t>(sampleData.size());
  r.numLoops = trailer[36];
  r.LS = GetLE(trailer, 52);
  r.LE = GetLE(trailer, 56);
  r.Channels = static_cast<uint8_t>(channels);
  r.Bits = 16;
  r.FrameSize = 2 * channels;
  // The sides this object switched on decide, even when the settings changed since.
  const SampleOptions options = CurrentOptions<SampleOptions>();
  auto threshold = [](bool on, int64_t percent) {
    // -1 marks a side that is off, since 0 is a valid threshold; a setting of 150 becomes 99.
    return on ? static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 99)) : -1;
  };
  int32_t fadeIn = 0, fadeOut = 0;
  GetFadeSettings(fadeIn, fadeOut);
  const int32_t lead = threshold(clipLeading_, options.clipLeadingPercent);
  const int32_t trail = threshold(clipTrailing_, options.clipTrailingPercent);
  ClipSilenceWith(asker, sampleData, r, ft::kWav, lead, trail, fadeIn, fadeOut);
  PutLE(trailer, 36, r.numLoops);
  PutLE(trailer, 52, r.LS);
  PutLE(trailer, 56, r.LE);
}

CStripGiga& ConversionGigaStrip() {
  static CStripGiga strip;
  return strip;
}

void ResetGigaStrip() { ConversionGigaStrip() = CStripGiga(); }

}  // namespace velunor
