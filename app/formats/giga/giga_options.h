// The settings the .gig reader, writer and tools read, as one record per run. See
// foundation/foundation_options.h for how a run hands it down (OptionsScope<GigaOptions>,
// CurrentOptions<GigaOptions>()). Each field keeps the default its reader has always used; a value read with
// two different tests is kept as the number the store holds, so that each reader keeps its own test.
#pragma once

#include <cstdint>
#include <optional>

#include "foundation/foundation_options.h"
#include "foundation/run_options.h"
#include "foundation/settings_snapshot.h"

namespace velunor::giga {

struct GigaOptions {
  // Extracting the samples of a .gig: S5000Type (not "0": the larger S5000 limit), GigaRestrictSize ("1")
  // and its length in megabytes (GigaRestrictSizeLength, as written), TransferGigaComments ("1", section
  // "Comment Tags").
  bool s5000Type = false;
  bool restrictSize = false;
  double restrictSizeLength = 30;
  bool transferComments = false;
  // Writing: GigaFormat (not 0: eight dimension layers), GigaSnappyAttack (1), IncludeUserName (not 0),
  // IncludeCommentTags (1, section "Comment Tags"), NonLoopedFadeOut (1), PurgeUnusedGigaSamples (1).
  bool eightLayers = false;
  bool snappyAttack = false;
  bool includeUserName = true;
  bool includeCommentTags = false;
  bool nonLoopedFadeOut = true;
  bool purgeUnusedSamples = false;
  // Fades into the pool's waves: FadeIns and FadeInValue as stored.
  int64_t fadeIns = 0;
  int64_t fadeInValue = 16;
  // The name tool's RenameBitmap (1 instruments, 2 groups, 4 samples) and the mono tool's channel weights
  // in percent.
  int64_t renameBitmap = 7;
  int64_t stereoToMonoLeft = 100, stereoToMonoRight = 0;

  static GigaOptions Load(const SettingsSnapshot& settings);
};

using RunGigaOptions = RunOptionsOf<GigaOptions>;

}  // namespace velunor::giga

namespace velunor {
template <>
giga::GigaOptions CurrentOptions<giga::GigaOptions>();
}  // namespace velunor
