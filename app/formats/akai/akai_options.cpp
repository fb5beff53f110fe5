#include "formats/akai/akai_options.h"

namespace velunor {

AkaiOptions AkaiOptions::Load(const SettingsSnapshot& s) {
  AkaiOptions o;
  o.testMode = s.Int("TestMode", 0) == 1;
  o.akaiCombine = s.Int("AkaiCombine", 0) == 1;
  o.akaiAutoVolume = s.Int("AkaiAutoVolume", 0) == 1;
  o.akaiWriteUniquePNum = s.Int("AkaiWriteUniquePNum", 1) == 1;
  o.akai12Char = s.Int("Akai12Char", 1) == 1;
  // A stored value never holds a line break: the text read with one as its default tells a missing value.
  constexpr std::string_view kMissing = "\n";
  std::string folder = s.Text("LastBrowseFolderPath", kMissing);
  if (folder != kMissing) o.lastBrowseFolder = std::move(folder);
  return o;
}

AkaiOptions AkaiOptions::Current() { return Load(SettingsSnapshot::Take()); }

}  // namespace velunor
