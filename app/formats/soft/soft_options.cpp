#include "formats/soft/soft_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "foundation/settings.h"

namespace velunor {

namespace {

// A whole-number option; a text that is no number reads as the default.
int32_t WholeNumber(const SettingsSnapshot& s, const char* name, int32_t fallback) {
  const std::string text = s.Text(name, std::to_string(fallback));
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  return end == text.c_str() ? fallback : static_cast<int32_t>(std::clamp<long>(v, -100000, 100000));
}

// Off only for no text, "0" and "false" in any case.
bool TextOn(const SettingsSnapshot& s, const char* name, const char* fallback) {
  std::string v = s.Text(name, fallback);
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return !(v.empty() || v == "0" || v == "false");
}

// As GetSetupSetting: the not-set marker reads as no text.
std::string SetupText(const SettingsSnapshot& s, const char* name) {
  std::string v = s.Text(name, "", "Setup");
  return v == kNotSetMarker ? std::string() : v;
}

}  // namespace

SoftOptions SoftOptions::Load(const SettingsSnapshot& s) {
  SoftOptions o;
  o.exsType = WholeNumber(s, "EXSType", 2);
  o.voices = WholeNumber(s, "Voices", 0);
  o.kontaktWriteSendLevel = TextOn(s, "KontaktWriteSendLevel", "1");
  o.kontaktTemplateFile = SetupText(s, "KontaktTemplateFile");
  o.kontaktParamName = SetupText(s, "KontaktParamName");
  o.sampleTankIDName = s.Bool("SampleTankIDName", false);
  o.sampleTankPromptForTankName = s.Bool("SampleTankPromptForTankName", false);
  o.sampleTankTankName = SetupText(s, "SampleTankIDName_TankName");
  return o;
}

SoftOptions SoftOptions::Current() { return Load(SettingsSnapshot::Take()); }

}  // namespace velunor
