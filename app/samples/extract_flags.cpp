#include "samples/extract_flags.h"

namespace velunor {

namespace {
// The word that asks for the names only: code 15 with the separate-stereo bit. Code 15 belongs to no
// target family, so the word cannot mean anything else.
constexpr int32_t kListNamesWord = 0x100 | 15;
constexpr int32_t kNamedBits = ExtractFlags::kSeparateStereoBit | ExtractFlags::kTempFilesBit |
                               ExtractFlags::kKeepBackForthBit | ExtractFlags::kGigaSplitStereoBit | 0xFF;
}  // namespace

ExtractFlags ExtractFlags::FromWord(int32_t word) {
  ExtractFlags f;
  f.code = word & 0xFF;
  f.separateStereo = (word & kSeparateStereoBit) != 0;
  f.tempFiles = (word & kTempFilesBit) != 0;
  f.keepBackForth = (word & kKeepBackForthBit) != 0;
  f.gigaSplitStereo = (word & kGigaSplitStereoBit) != 0;
  f.namesOnly = word == kListNamesWord;
  f.otherBits = word & ~kNamedBits;
  return f;
}

int32_t ExtractFlags::Word() const {
  if (namesOnly) return kListNamesWord;
  return (code & 0xFF) | (separateStereo ? kSeparateStereoBit : 0) | (tempFiles ? kTempFilesBit : 0) |
         (keepBackForth ? kKeepBackForthBit : 0) | (gigaSplitStereo ? kGigaSplitStereoBit : 0) | otherBits;
}

}  // namespace velunor
