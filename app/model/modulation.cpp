/*
 * Names the internal modulation codes and maintains the response curve of a CMod. SetMiniCurves
 * stores six breakpoints and expands them into the 128 curve points, while SetMiniCurvesViaFades
 * derives breakpoints from the window fields and so needs those fields filled in first. Both mark
 * the breakpoints as in use.
 */
#include "model/modulation.h"

#include <algorithm>
#include <cmath>

#include "foundation/numbers.h"

namespace velunor {

namespace {

// The code is the index, so the order is fixed and the empty entry 0 keeps the numbering aligned.
const char* const kSourceNames[] = {
    "",          "MODSRC_VEL",     "MODSRC_MW",      "MODSRC_PRESS",    "MODSRC_PW",     "MODSRC_EXT",
    "MODSRC_KYBD", "MODSRC_LFO1",  "MODSRC_LFO2",    "MODSRC_AMPENV",   "MODSRC_FILTENV", "MODSRC_AUXENV",
    "MODSRC_MW_MIDI", "MODSRC_PW_MIDI", "MODSRC_EXT_MIDI", "MODSRC_BREATH", "MODSRC_PRESSCHAN",
    "MODSRC_VEL_REL"};

const char* const kDestNames[] = {"",
                                  "MODDEST_CUTOFF",
                                  "MODDEST_VOLUME",
                                  "MODDEST_PAN",
                                  "MODDEST_PITCH",
                                  "MODDEST_AMPENV_ATTACK",
                                  "MODDEST_AMPENV_DECAY",
                                  "MODDEST_AMPENV_RELEASE",
                                  "MODDEST_FILTENV_ATTACK",
                                  "MODDEST_FILTENV_DECAY",
                                  "MODDEST_FILTENV_RELEASE",
                                  "MODDEST_AUXENV_ATTACK",
                                  "MODDEST_AUXENV_DECAY",
                                  "MODDEST_AUXENV_RELEASE",
                                  "MODDEST_LFO1RATE",
                                  "MODDEST_LFO1DEPTH",
                                  "MODDEST_LFO1DELAY",
                                  "MODDEST_LFO2RATE",
                                  "MODDEST_LFO2DEPTH",
                                  "MODDEST_LFO2DELAY",
                                  "MODDEST_AMPENV_AMT",
                                  "MODDEST_FILTENV_AMT",
                                  "MODDEST_AUXENV_AMT",
                                  "MODDEST_SS",
                                  "MODDEST_REZ",
                                  "MODDEST_PRESSCHAN",
                                  "MODDEST_SELECT"};

}  // namespace

std::string ModCodeName(int32_t code, int32_t kind) {
  // The limits are the last indexes of the two arrays; a name added to either one needs its limit
  // raised here.
  if (kind == 0 && code >= 1 && code <= 17) return kSourceNames[code];
  if (kind == 1 && code >= 1 && code <= 26) return kDestNames[code];
  return {};
}

void CMod::SetMiniCurves(const std::array<int32_t, 6>& Levels, const std::array<int32_t, 6>& Positions,
                         const std::array<double, 6>& Slopes) {
  MiniLevels = Levels;
  MiniPositions = Positions;
  MiniSlopes = Slopes;
  // The curve: each source value takes the straight line between the breakpoints around it (the last of
  // several breakpoints at one position wins); before the first and after the last the level is held.
  // Levels are limited to 0..127.
  for (int v = 0; v < 128; ++v) {
    int seg = -1;  // last breakpoint at or below v
    // No early exit, which is what lets the last of several breakpoints at one position win. The
    // breakpoint after seg therefore lies above v, and p1 - p0 below is positive.
    for (int i = 0; i < 6; ++i)
      if (MiniPositions[i] <= v) seg = i;
    double level;
    if (seg < 0) {
      level = MiniLevels[0];
    } else if (seg == 5 || MiniPositions[seg + 1] <= MiniPositions[seg]) {
      level = MiniLevels[seg];
    } else {
      const double p0 = MiniPositions[seg], p1 = MiniPositions[seg + 1];
      // With breakpoints at 0 (level 10) and 20 (level 50), v = 10 gives 10 + 40 * 10 / 20 = 30.
      level = MiniLevels[seg] + (MiniLevels[seg + 1] - MiniLevels[seg]) * (v - p0) / (p1 - p0);
    }
    CurvePoints[v] = static_cast<int32_t>(std::clamp(RoundHalfEven(level), 0.0, 127.0));
  }
  // Leading breakpoints at position 0 all carry the level of the last of them.
  int first = 6;
  for (int i = 0; i < 6; ++i)
    if (MiniPositions[i] > 0) { first = i; break; }
  // With positions 0, 0, 0, 40 first is 3, and levels 0 and 1 take level 2. GetMiniCurves can
  // therefore return levels other than those passed in. If no position is above 0, first stays 6
  // and all levels become the last one. The curve is unaffected, since it already used the last of
  // them.
  if (first >= 2)
    for (int i = 0; i <= first - 2; ++i) MiniLevels[i] = MiniLevels[first - 1];
  UsingMiniCurves = true;
}

void CMod::GetMiniCurves(std::array<int32_t, 6>& Levels, std::array<int32_t, 6>& Positions,
                         std::array<double, 6>& Slopes) const {
  Levels = MiniLevels;
  Positions = MiniPositions;
  Slopes = MiniSlopes;
}

void CMod::SetMiniCurvesViaFades() {
  MiniLevels = {0, 0, 127, 127, 0, 0};
  // A trapezoid: with window 20..100 and fades of 10 and 15 the positions are 0, 20, 30, 85, 100,
  // 127. They ascend only while both fades fit inside the window.
  MiniPositions = {0, ABCDLo, ABCDLo + ABCDLoFade, ABCDHi - ABCDHiFade, ABCDHi, 127};
  MiniSlopes = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
  UsingMiniCurves = true;
}

}  // namespace velunor
