// The comparison of a parameter that a patch already holds (the compared value) with the value the next
// zone brings (the incoming value): within a percentage tolerance the two agree; otherwise the "Compare
// Values" dialog asks what to do (keep, take the incoming value, average, reject), whether to keep asking
// and for how long the answer holds. The caller keeps the state between calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "roland/cxv_services.h"

namespace velunor {

// Answer bits of the dialog's three option groups.
namespace cmpv {
inline constexpr int32_t kAlertsOn = 1;
inline constexpr int32_t kAlertsOffThisTranslation = 2;
inline constexpr int32_t kAlertsOffSession = 4;
inline constexpr int32_t kUseCompared = 8;
inline constexpr int32_t kUseIncoming = 16;
inline constexpr int32_t kUseAverage = 32;
inline constexpr int32_t kReject = 64;
inline constexpr int32_t kOnlyThisTime = 128;
inline constexpr int32_t kThisConversion = 256;
inline constexpr int32_t kWholeBulkConversion = 512;
}  // namespace cmpv

// What the dialog shows: its text and the options it starts from.
struct CompareValuesRequest {
  std::string text;
  int32_t toleranceIndex = 0;  // tolerance list: percentage / 10
  int32_t flags = 0;           // preselected option of each group (answer bits)
  int32_t averagingIndex = 5;  // averaging list: percentage / 10
};
// The dialog's answer: the answer bits, the tolerance list index and the averaging list index.
struct CompareValuesAnswer {
  int32_t flags = 0;
  int32_t toleranceIndex = 0;
  int32_t averagingIndex = 5;
};
using CompareValuesDialog = std::function<CompareValuesAnswer(const CompareValuesRequest&)>;

// Installs the dialog (the window's form, or a test's script); an empty one restores the default, which
// answers with the options the dialog starts from, as a user who only presses OK.
void SetCompareValuesDialog(CompareValuesDialog dialog);

// Parses the dialog's answer text: the bits, NUL, the tolerance index, NUL, the averaging index.
CompareValuesAnswer ParseCompareValuesAnswer(const std::string& text);

// True when the compared value is to be used (possibly changed), false when the comparison is rejected.
// mode: 1 or 2 tolerance relative to the range low..high (2 cuts the range at zero when both values have
// the same sign), 3 fixed, 4 always ask. "Use Average" moves the compared value toward the incoming one by
// the averaging fraction (incoming + fraction x (compared - incoming), so 10 and 20 give 15 at one half),
// kept within low..high. Settings: CompareValuesAveraging (read and written), CompareValuesActionPersistence,
// CompareValuesActionPersistenceValue and SampleTankShowComparisonErrors (written).
bool CompareValuesWithTolerance(double incoming, double& compared, int32_t low, int32_t high, int32_t mode,
                                int32_t& tolerance, bool& alertsOn, int32_t& persistence, int32_t& rememberedFlags,
                                const std::string& name);

// The Roland output object's services: the defaults with the comparison above (its dialog), the program's
// message box and the writers' target-file check.
roland::CxvServices ProgramCxvServices();

}  // namespace velunor
