// The settings the program's start-up reads, and the one-time copy of the machine's presets into the
// user's store that comes before them.
#pragma once

#include <array>
#include <string>

namespace velunor {

// Settings that the machine-wide store may preset for every user: copied into the user's store once
// (MachineSettingsCopied), a setting the user has already kept as it is.
void CopyMachineSettingsOnce();

// The de-emphasis coefficients MN0, MN1, MN2 as stored; each reader takes the number from the text.
std::array<std::string, 3> LoadDeEmphasisTexts();

// Read after the machine's presets were copied. The numbers stay the stored texts: each start-up step reads
// its number from the text and keeps the value it holds when the text is none.
struct StartupOptions {
  bool testMode = false;                     // TestMode "1"
  std::string scsiBufferSize = "32768";      // SCSIBufferSize
  std::string fixRefParentNamePrefer = "1";  // FixReferencesParentNamePrefer
  std::string fixRefUseFirstSample = "1";    // FixReferencesUseFirstSample
  std::string fixRefSearchFor = "3";         // FixReferencesSearchFor
  std::array<std::string, 3> deEmphasis = {"19407", "4967", "8388"};  // MN0, MN1, MN2

  static StartupOptions Load();
};

}  // namespace velunor
