/*
 * Decides whether two values that should match are close enough, and what to do when they are not.
 * CompareValuesWithTolerance tests the pair, then takes its action either from the remembered
 * flags or from the installed dialog, and stores the choices that are to last. ProgramCxvServices
 * wraps it for the Roland code, converting between that interface's integers and the doubles used
 * here.
 */
#include "translate/tolerance.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "foundation/numbers.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "roland/cxv_services.h"
#include "translate/translate_options.h"

namespace velunor {

namespace {

CompareValuesDialog& Dialog() {
  static CompareValuesDialog d;
  return d;
}

// With no dialog installed the request's own preset answer comes back, so a comparison still ends
// without a user.
CompareValuesAnswer AskDialog(const CompareValuesRequest& request) {
  if (Dialog()) return Dialog()(request);
  return {request.flags, request.toleranceIndex, request.averagingIndex};
}

int32_t Averaging() {
  // Clamped in 64 bits before narrowing, so a huge stored number becomes 100 instead of wrapping.
  return static_cast<int32_t>(std::clamp<int64_t>(CurrentOptions<CompareOptions>().averaging, 0, 100));
}

std::string Number(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

}  // namespace

void SetCompareValuesDialog(CompareValuesDialog dialog) { Dialog() = std::move(dialog); }

// Expects three numbers separated by NUL characters: "9", "2" and "7" give flags 9, tolerance
// index 2 and averaging index 7. Missing, empty or unreadable parts take their fallbacks, so an
// empty text gives 0, 0 and 5.
CompareValuesAnswer ParseCompareValuesAnswer(const std::string& text) {
  CompareValuesAnswer a;
  std::string parts[3];
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t nul = text.find('\0', at);
    parts[i] = text.substr(at, nul == std::string::npos ? std::string::npos : nul - at);
    if (nul == std::string::npos) break;
    at = nul + 1;
  }
  auto num = [](const std::string& s, int32_t fallback) {
    try {
      return s.empty() ? fallback : static_cast<int32_t>(std::stol(s));
    } catch (const std::exception&) {
      return fallback;
    }
  };
  a.flags = num(parts[0], 0);
  a.toleranceIndex = num(parts[1], 0);
  a.averagingIndex = num(parts[2], 5);
  return a;
}

// Returns true when the pair is accepted, and may then have changed compared; on false compared is
// untouched. The tolerance, alert and persistence arguments are updated in place and carry the
// user's choice to the caller's next comparison.
bool CompareValuesWithTolerance(double incoming, double& compared, int32_t low, int32_t high, int32_t mode,
                                int32_t& tolerance, bool& alertsOn, int32_t& persistence, int32_t& rememberedFlags,
                                const std::string& name) {
  int32_t answer = 0;
  double fraction = 0;
  for (;;) {
    double t = 0;
    const bool testable = roland::ToleranceDistance(compared, incoming, low, high, mode, tolerance, t);
    // Both ends count: with compared 60 and a distance of 5, incoming values from 55 to 65 pass.
    if (testable && compared - t <= incoming && incoming <= compared + t) return true;
    if (!alertsOn) {
      answer = rememberedFlags;
      // The stored averaging counts only for an average, the one action that reads it.
      if (answer & cmpv::kUseAverage) fraction = Averaging() / 100.0;
      break;
    }
    CompareValuesRequest request;
    // The dialog works in steps of ten. A tolerance of 15 is offered as index 2; if that comes
    // back unchanged, 20 differs from 15, so the pair is tested again with 20.
    request.toleranceIndex = static_cast<int32_t>(RoundHalfEven(tolerance / 10.0));
    request.text = "\"Compare Values\" failed on " + name;
    if (mode != 4)
      request.text += ".\nIncoming Value: " + Number(incoming) + "\nCompared Value: " + Number(compared) +
                      "\nLow Acceptable Value: " + Number(compared - t) + "\nHigh Acceptable Value: " +
                      Number(compared + t) + "\nAdded Tolerence Value: " + std::to_string(tolerance);
    if (persistence != 0) {
      request.flags = rememberedFlags;
      request.averagingIndex = Averaging() / 10;
    } else {
      request.flags = cmpv::kAlertsOn | cmpv::kUseCompared | cmpv::kOnlyThisTime;
      request.averagingIndex = 5;
    }
    const CompareValuesAnswer a = AskDialog(request);
    // The flags count only when the tolerance is unchanged; otherwise this answer's action is
    // dropped and the loop tests again.
    if (a.toleranceIndex * 10 == tolerance) {
      const int32_t avg = std::clamp(a.averagingIndex, 0, 10);
      SaveOption("CompareValuesAveraging", std::to_string(avg * 10));
      fraction = avg / 10.0;
      answer = a.flags;
      break;
    }
    // Only the tolerance changed: test the same values again with the new one.
    tolerance = a.toleranceIndex * 10;
  }
  // Alerts.
  if (answer & cmpv::kAlertsOn) {
  } else if (answer & cmpv::kAlertsOffThisTranslation) {
    alertsOn = false;
    rememberedFlags = answer;
    SaveOption("CompareValuesActionPersistenceValue", std::to_string(answer));
  } else if (answer & cmpv::kAlertsOffSession) {
    alertsOn = false;
    rememberedFlags = answer;
    SaveOption("SampleTankShowComparisonErrors", "1");
  }
  // Action.
  bool accept = false;
  // One action is taken: with several bits set, the compared value wins over the incoming one, and
  // that over the average. With none set the pair is refused.
  if (answer & cmpv::kUseCompared) {
    accept = true;
  } else if (answer & cmpv::kUseIncoming) {
    compared = incoming;
    accept = true;
  } else if (answer & cmpv::kUseAverage) {
    // The fraction is the weight of the compared value: incoming 40, compared 60 and fraction 0.3
    // give 46. The result is then kept within low and high.
    compared = std::clamp(incoming + fraction * (compared - incoming), static_cast<double>(low),
                          static_cast<double>(high));
    accept = true;
  }
  // Persistence.
  if (answer & cmpv::kOnlyThisTime) {
    persistence = 0;
    rememberedFlags = 0;
  } else if (answer & cmpv::kThisConversion) {
    persistence = 1;
    rememberedFlags = answer;
    SaveOption("CompareValuesActionPersistenceValue", std::to_string(answer));
  } else if (answer & cmpv::kWholeBulkConversion) {
    persistence = 2;
    rememberedFlags = answer;
    SaveOption("CompareValuesActionPersistence", "2");
    SaveOption("CompareValuesActionPersistenceValue", std::to_string(answer));
  }
  return accept;
}

roland::CxvServices ProgramCxvServices() {
  roland::CxvServices hooks = roland::DefaultCxvServices();
  hooks.CompareValuesWithTolerance = [](int32_t& compared, int32_t& incoming, int32_t low, int32_t high, int32_t mode,
                                        double tolerance, bool& show, int32_t& persistence, int32_t& remembered,
                                        const std::string& name) {
    // Works on a copy, so the caller's integer changes only after an accepted answer. Note the
    // argument order: this hook takes compared first, the function below takes incoming first.
    double value = compared;
    int32_t tol = static_cast<int32_t>(RoundHalfEven(tolerance));
    const bool ok =
        CompareValuesWithTolerance(incoming, value, low, high, mode, tol, show, persistence, remembered, name);
    // A pair that passed within tolerance leaves value equal to compared, so both integers stay as
    // they were, even if they differ.
    if (ok && value != compared) {
      // The output object keeps the incoming zone's value: it carries the value the patch is to hold.
      compared = static_cast<int32_t>(RoundHalfEven(value));
      incoming = compared;
    }
    return ok;
  };
  hooks.CheckTargetFile = roland::DefaultCheckTargetFile;
  return hooks;
}

}  // namespace velunor
