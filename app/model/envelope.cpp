/*
 * Tests, edits and flattens the stage list of an envelope. SustainStage splits the list:
 * SetSustain and SustainLevel work on the level at its end, AdjustRelease and ReleaseTime on the
 * times after it. GetEnvArray and SetEnvArray carry the stages to and from parallel arrays.
 */
#include "model/envelope.h"

#include <algorithm>

#include "foundation/error.h"

namespace velunor {

bool CEnv::ADSR() const {
  if (L[1] != 127) return true;
  // The levels between the peak and the stage before the sustain stage must hold 127: with
  // SustainStage 5, L[2] and L[3] are tested and L[4] is free.
  for (int k = 3; k <= 17; ++k) {
    if (SustainStage == k) return true;
    if (L[k - 1] != 127) return false;
  }
  return true;
}

void CEnv::SetSustain(int32_t dVal) {
  if (SustainStage >= 1 && SustainStage <= 11) L[SustainStage] = dVal;
}

void CEnv::AdjustRelease(float AddedTime) {
  if (SustainStage >= 1 && SustainStage <= 11) T[SustainStage + 1] += AddedTime;
}

int32_t CEnv::SustainLevel() const {
  return (SustainStage >= 1 && SustainStage <= 7) ? L[SustainStage] : 0;
}

float CEnv::ReleaseTime() const {
  float sum = 0;
  for (int k = 1; k <= 6; ++k) {
    // With SustainStage 2 and LastStage 4 the sum is T[3] + T[4].
    if (k <= SustainStage) continue;
    sum += T[k];
    if (k == LastStage) break;
  }
  return sum;
}

void CEnv::GetEnvArray(std::vector<float>& dTimes, std::vector<int32_t>& dLevels,
                       std::vector<float>& dSlopes) const {
  const int top = LastStage <= 0 ? 0 : std::min(LastStage, 7);
  // One entry more than the stages, because SetEnvArray takes the size less 1 as LastStage: 4
  // stages give 5 entries, the last left at 0.
  dTimes.assign(static_cast<size_t>(top) + 1, 0.0f);
  dLevels.assign(static_cast<size_t>(top) + 1, 0);
  dSlopes.assign(static_cast<size_t>(top) + 1, 0.0f);
  if (LastStage <= 0) return;
  // Entries for the stages present: 0 .. LastStage - 1 (at most 0..6), and entry 7 when LastStage >= 7.
  const int last = LastStage >= 7 ? 7 : LastStage - 1;
  for (int i = 0; i <= last; ++i) {
    dTimes[i] = T[i + 1];
    dLevels[i] = L[i];
  }
}

void CEnv::SetEnvArray(const std::vector<float>& dTimes, const std::vector<int32_t>& dLevels,
                       const std::vector<float>&) {
  LastStage = static_cast<int32_t>(dTimes.size()) - 1;
  if (LastStage <= 0) return;
  const int last = LastStage >= 7 ? 7 : LastStage - 1;
  if (static_cast<int>(dLevels.size()) <= last) ThrowRange("envelope level array too short", "SetEnvArray");
  for (int i = 0; i <= last; ++i) {
    T[i + 1] = dTimes[i];
    L[i] = dLevels[i];
  }
}

}  // namespace velunor
