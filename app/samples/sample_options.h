// The settings the sample-file routines read (fades, loops, ACID and comment chunks, stereo pairs, single
// samples, header variants, clipping, emphasis), as one record per run. See foundation/foundation_options.h
// for how a run hands it down (OptionsScope<SampleOptions>, CurrentOptions<SampleOptions>()).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/foundation_options.h"

namespace velunor {

// One INFO subchunk of a WAV comment list: its chunk id and the setting (section "Comment Tags") that gives
// its text; null for the ids the writer fills itself.
struct CommentTagRow {
  const char* id;
  const char* setting;
};
const std::vector<CommentTagRow>& CommentTagRows();

struct SampleOptions {
  // Fades: FadeInSamples / FadeOutSamples switch a fade on (> 0); its length is then FadeInSamplesAmount /
  // FadeOutSamplesAmount of section Setup.
  int32_t fadeInSamples = 0, fadeOutSamples = 0;
  int32_t fadeInAmount = 32, fadeOutAmount = 32;
  // WAV comment list: IncludeCommentTags ("1" on) and the texts of the rows of CommentTagRows() by setting
  // name (the not-set marker reads as no text), all of section "Comment Tags".
  bool includeCommentTags = false;
  std::vector<std::pair<std::string, std::string>> commentTags;
  // ACID chunk.
  int64_t acidLoopType = 0, acidTempoEnable = 1, acidRootKey = 0, acidBeats = 4, acidTempo = 120;
  // Roland emphasis: RolandFilter (on unless 0) and DeEmphType (4: the native filter).
  bool rolandFilter = true;
  int32_t deEmphType = 4;
  // The user coefficients of the recursive de-emphasis (DeEmphType other than 0, 1 and 4): MN0, MN1, MN2,
  // each taken from its leading whole number; a text without one counts as 0.
  std::array<int32_t, 3> deEmphUser{19407, 4967, 8388};
  // Single samples: AkaiPreference ("35": the S3000 code), the program mapping and its keys, the combined
  // base name (section Setup; the not-set marker reads as no text) and the split switch.
  std::string akaiPreference = "35";
  int64_t singleSampleMapping = 1, ssmLoKey = 36, ssmHiKey = 96;
  std::string combinedBaseName = "Combined";
  bool singleSampleSplit = false;
  // Stereo pairs: CombineStereo ("0" off), CombineStereoUnconditional ("1" on), Akai12Char ("1": twelve
  // characters of the names are compared).
  bool combineStereo = true, combineStereoUnconditional = false, akai12Char = true;
  // Loop-end padding and slicing (section Setup).
  int64_t loopEndBuffSize = 16, splitTimeMs = 100, splitThreshold = 0;
  // Headers: SampleRateAveraging (Setup; how near a rate must be to a standard one), SampleTankType,
  // MPCType (4: the long header).
  int64_t sampleRateAveraging = 16, sampleTankType = 1, mpcType = 4;
  // Silence clipping: ClipLeadingSamples / ClipTrailingSamples ("1" on) and their percentages.
  int64_t clipLeading = 0, clipLeadingPercent = 0, clipTrailing = 0, clipTrailingPercent = 0;
  // Fade-ins of the sample writer: FadeIns (on for "1", "-1" or a "true" text) over FadeInValue frames.
  bool fadeIns = false;
  int64_t fadeInValue = 16;
  // SampleCell extraction: SampleCellForce441 (1 on) and SCBlankSampleThreshold (in fifties of frames).
  bool sampleCellForce441 = false;
  int64_t scBlankSampleThreshold = 4;
  // ForceEXSUnique ("1" on): the EXS-like targets never overwrite a sample file of the same name.
  bool forceExsUnique = true;
  // Roland3Names (1 on): Roland object names are the 12 characters after the 4-character prefix.
  bool roland3Names = true;
  // The Roland extraction's stereo and link switches, read as numbers (on only when they read 1):
  // CombineStereo, CombineStereoUnconditional and WriteShortCutsAliases.
  bool rolandCombineStereo = true, rolandCombineStereoUnconditional = false, writeShortCutsAliases = true;

  static SampleOptions Load(const SettingsSnapshot& settings);
  // The text of a comment row's setting, empty when it has none.
  const std::string& CommentTag(const char* setting) const;
};

template <>
SampleOptions CurrentOptions<SampleOptions>();

}  // namespace velunor
