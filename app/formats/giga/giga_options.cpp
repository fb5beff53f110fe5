/*
 * Turns the stored settings into one typed GigaOptions record and makes it available through
 * CurrentOptions.
 */
#include "formats/giga/giga_options.h"

#include <cstdlib>

namespace velunor::giga {

GigaOptions GigaOptions::Load(const SettingsSnapshot& s) {
  GigaOptions o;
  // Any text other than "0" switches this on, so "2" counts as true; the text switches below
  // accept nothing but "1".
  o.s5000Type = s.Text("S5000Type", "0") != "0";
  o.restrictSize = s.Text("GigaRestrictSize", "0") == "1";
  // atof yields 0 for text that does not start with a number, so the 30 is not restored for such
  // an entry.
  o.restrictSizeLength = std::atof(s.Text("GigaRestrictSizeLength", "30").c_str());
  o.transferComments = s.Text("TransferGigaComments", "0", "Comment Tags") == "1";
  o.eightLayers = s.Int("GigaFormat", 0) != 0;
  o.snappyAttack = s.Int("GigaSnappyAttack", 0) == 1;
  o.includeUserName = s.Int("IncludeUserName", 1) != 0;
  o.includeCommentTags = s.Int("IncludeCommentTags", 0, "Comment Tags") == 1;
  o.nonLoopedFadeOut = s.Int("NonLoopedFadeOut", 1) == 1;
  o.purgeUnusedSamples = s.Int("PurgeUnusedGigaSamples", 0) == 1;
  o.fadeIns = s.Int("FadeIns", 0);
  o.fadeInValue = s.Int("FadeInValue", 16);
  o.renameBitmap = s.Int("RenameBitmap", 7);
  o.stereoToMonoLeft = s.Int("StereoToMonoLeft", 100);
  o.stereoToMonoRight = s.Int("StereoToMonoRight", 0);
  return o;
}

}  // namespace velunor::giga

namespace velunor {

template <>
giga::GigaOptions CurrentOptions<giga::GigaOptions>() {
  return ActiveOrLoadedOptions<giga::GigaOptions>();
}

}  // namespace velunor
