// The options word of an extraction as named flags: the low byte is the option code of the target family,
// the bits above it switch single behaviours, and the whole word 271 asks for the sample names only.
#pragma once

#include <cstdint>

namespace velunor {

// The option codes that have a name (other codes pass through as numbers).
enum class SampleOption : uint8_t {
  None = 0,
  KorgMpc = 2,
  Software = 3,
  S5000 = 4,
  Giga = 5,
  XV5080 = 6,
  HALion = 7,
  AsrX = 8,
  Fantom = 10,
  Mesa = 11,
  MachFive = 12,
};

struct ExtractFlags {
  int32_t code = 0;              // the low byte
  bool separateStereo = false;   // 0x100: stereo samples stay two mono files
  bool tempFiles = false;        // 0x200: the samples go to temporary files
  bool keepBackForth = false;    // 0x800: back-and-forth loops are kept as they are
  bool gigaSplitStereo = false;  // 0x1000: Giga stereo samples as two mono files
  bool namesOnly = false;        // the word 271: list the sample names, write nothing
  int32_t otherBits = 0;         // bits of the word that have no name here, kept as they came

  static constexpr int32_t kSeparateStereoBit = 0x100;
  static constexpr int32_t kTempFilesBit = 0x200;
  static constexpr int32_t kKeepBackForthBit = 0x800;
  static constexpr int32_t kGigaSplitStereoBit = 0x1000;

  static ExtractFlags FromWord(int32_t word);
  // The word these flags came from (names only is the word 271 whatever the other fields hold).
  int32_t Word() const;
  SampleOption option() const { return static_cast<SampleOption>(code); }
  bool Is(SampleOption o) const { return code == static_cast<int32_t>(o); }
};

}  // namespace velunor
