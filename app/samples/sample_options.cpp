/*
 * Turns a settings snapshot into one SampleOptions record, so the sample routines work from fixed
 * values. Load gives each setting its own default and its own test, and these tests differ on
 * purpose-sensitive points such as which texts count as on. The comment texts are collected by
 * walking CommentTagRows and are later looked up by setting name through CommentTag.
 * CurrentOptions is the way other code obtains the record.
 */
#include "samples/sample_options.h"

#include "foundation/settings.h"
#include "foundation/settings_snapshot.h"
#include "foundation/run_options.h"

namespace velunor {

namespace {

// As the sample writer reads a switch: "1", "-1" or a "true" text is on.
bool SwitchText(const std::string& s) { return s == "1" || s == "-1" || s == "True" || s == "true" || s == "TRUE"; }

// The leading whole number of a text (after blanks, with its sign), else 0; the value's low 32 bits.
int32_t LeadingWholeNumber(const std::string& text) {
  // stoll throws both for a text without leading digits and for a number past 64 bits, and either
  // ends as 0. "12abc" gives 12, and 4294967297 gives 1 after the cut to 32 bits.
  try {
    return static_cast<int32_t>(std::stoll(text));
  } catch (...) {
    return 0;
  }
}

// As GetSetupSetting: the not-set marker reads as no text.
std::string SetupText(const SettingsSnapshot& s, std::string_view name, std::string_view def, std::string_view section) {
  // The marker is tested after the lookup, so a default equal to it would read as no text too.
  std::string v = s.Text(name, def, section);
  return v == kNotSetMarker ? std::string() : v;
}

}  // namespace

const std::vector<CommentTagRow>& CommentTagRows() {
  // Built once and kept for the whole run, so the returned reference stays valid. Load collects
  // the texts in this order and passes over the rows with a null setting.
  static const std::vector<CommentTagRow> rows = {
      {"IARL", nullptr},     {"IART", "Artist"}, {"ICMS", "CommissionedBy"}, {"ICMT", "Comments"},
      {"ICOP", "Copyright"}, {"ICRD", nullptr},  {"IENG", "Engineer"},       {"IGNR", "Genre"},
      {"IKEY", "Keywords"},  {"IMED", "Medium"}, {"INAM", nullptr},          {"IPRD", "Product"},
      {"ISBJ", "Subject"},   {"ISFT", nullptr},  {"ISRC", "Source"},         {"ISRF", "SourceFrom"},
      {"ITCH", "InstDesigner"}};
  return rows;
}

SampleOptions SampleOptions::Load(const SettingsSnapshot& s) {
  SampleOptions o;
  o.fadeInSamples = static_cast<int32_t>(s.Int("FadeInSamples", 0));
  o.fadeOutSamples = static_cast<int32_t>(s.Int("FadeOutSamples", 0));
  o.fadeInAmount = static_cast<int32_t>(s.Int("FadeInSamplesAmount", 32, "Setup"));
  o.fadeOutAmount = static_cast<int32_t>(s.Int("FadeOutSamplesAmount", 32, "Setup"));
  o.includeCommentTags = SetupText(s, "IncludeCommentTags", "0", "Comment Tags") == "1";
  // With the switch off no text is read, commentTags stays empty, and CommentTag answers with an
  // empty text for every name.
  if (o.includeCommentTags)
    for (const auto& row : CommentTagRows())
      if (row.setting) o.commentTags.emplace_back(row.setting, SetupText(s, row.setting, "", "Comment Tags"));
  o.acidLoopType = s.Int("ACIDLoopType", 0);
  o.acidTempoEnable = s.Int("ACIDTempoEnable", 1);
  o.acidRootKey = s.Int("ACIDRootKey", 0);
  o.acidBeats = s.Int("ACIDBeats", 4);
  o.acidTempo = s.Int("ACIDTempo", 120);
  o.rolandFilter = s.Int("RolandFilter", 1) != 0;
  o.deEmphType = static_cast<int32_t>(s.Int("DeEmphType", 4));
  // Read as text, so that trailing characters after the number are tolerated.
  o.deEmphUser = {LeadingWholeNumber(s.Text("MN0", "19407")), LeadingWholeNumber(s.Text("MN1", "4967")),
                  LeadingWholeNumber(s.Text("MN2", "8388"))};
  o.akaiPreference = s.Text("AkaiPreference", "35");
  o.singleSampleMapping = s.Int("SingleSampleMapping", 1);
  o.ssmLoKey = s.Int("SSM_LoKey", 36);
  o.ssmHiKey = s.Int("SSM_HiKey", 96);
  o.combinedBaseName = SetupText(s, "CombinedBaseName", "Combined", "Setup");
  o.singleSampleSplit = s.Int("SSC_Split", 0) == 1;
  // Any text but "0" counts as on here, even an empty one, whereas the unconditional switch needs
  // exactly "1".
  o.combineStereo = s.Text("CombineStereo", "1") != "0";
  o.combineStereoUnconditional = s.Text("CombineStereoUnconditional", "0") == "1";
  o.akai12Char = s.Text("Akai12Char", "1") == "1";
  o.loopEndBuffSize = s.Int("LoopEndBuffSize", 16, "Setup");
  o.splitTimeMs = s.Int("SSC_SplitTime", 100, "Setup");
  o.splitThreshold = s.Int("SSC_SplitThreshold", 0, "Setup");
  o.sampleRateAveraging = s.Int("SampleRateAveraging", 16, "Setup");
  o.sampleTankType = s.Int("SampleTankType", 1);
  o.mpcType = s.Int("MPCType", 4);
  o.clipLeading = s.Int("ClipLeadingSamples", 0);
  o.clipLeadingPercent = s.Int("ClipLeadingSamplesPercentage", 0);
  o.clipTrailing = s.Int("ClipTrailingSamples", 0);
  o.clipTrailingPercent = s.Int("ClipTrailingSamplesPercentage", 0);
  o.fadeIns = SwitchText(s.Text("FadeIns", "0"));
  o.fadeInValue = s.Int("FadeInValue", 16);
  o.sampleCellForce441 = s.Int("SampleCellForce441", 0) == 1;
  o.scBlankSampleThreshold = s.Int("SCBlankSampleThreshold", 4);
  o.forceExsUnique = s.Text("ForceEXSUnique", "1") == "1";
  o.roland3Names = s.Int("Roland3Names", 1) == 1;
  // The same setting as combineStereo under a stricter test: a value of 2 leaves this one off and
  // the other on. Merging the two fields would change one of their readers.
  o.rolandCombineStereo = s.Int("CombineStereo", 1) == 1;
  o.rolandCombineStereoUnconditional = s.Int("CombineStereoUnconditional", 0) == 1;
  o.writeShortCutsAliases = s.Int("WriteShortCutsAliases", 1) == 1;
  return o;
}

// The setting must not be null, since it is compared with a std::string. The result refers into
// this record, or to a lasting empty text, so it must not be kept beyond the record's life or a
// change to commentTags.
const std::string& SampleOptions::CommentTag(const char* setting) const {
  static const std::string none;
  for (const auto& [name, text] : commentTags)
    if (name == setting) return text;
  return none;
}

template <>
SampleOptions CurrentOptions<SampleOptions>() {
  return ActiveOrLoadedOptions<SampleOptions>();
}

}  // namespace velunor
