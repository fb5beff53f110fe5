// The settings the software-sampler formats read (the EXS parameter chunk, the Kontakt tools, the SampleTank
// tank name), loaded from a run's settings snapshot. Each field's default is the value the program uses
// when the setting is absent.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/settings_snapshot.h"

namespace velunor {

struct SoftOptions {
  // EXSType, as a whole number (a text that is no number reads as 2): 2 writes the Mark II parameters.
  int32_t exsType = 2;
  // Voices, as a whole number (a text that is no number reads as 0): 0 32 voices, 1 64, else one less.
  int32_t voices = 0;
  // KontaktWriteSendLevel: the send levels go with an FX template (off only for "", "0" and "false").
  bool kontaktWriteSendLevel = true;
  std::string kontaktTemplateFile;  // KontaktTemplateFile, section Setup ("" when not set)
  std::string kontaktParamName;     // KontaktParamName, section Setup ("" when not set)
  bool sampleTankIDName = false;             // SampleTankIDName (not 0 on)
  bool sampleTankPromptForTankName = false;  // SampleTankPromptForTankName (not 0 on)
  std::string sampleTankTankName;            // SampleTankIDName_TankName, section Setup ("" when not set)

  static SoftOptions Load(const SettingsSnapshot& settings);
  // The options as the store holds them now (a snapshot of its own).
  static SoftOptions Current();
};

}  // namespace velunor
