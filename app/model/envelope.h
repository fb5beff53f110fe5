// CEnv: a multi-stage envelope as a list of levels and stage times. Stages are numbered from 1: stage k runs
// from level L[k-1] to level L[k] in T[k] seconds. L[0] is the level at key-on. The stages after
// SustainStage up to LastStage form the release. A zone owns three (pitch, filter, amplitude); the zone's
// type field for that envelope says whether writers take its simple ADSR fields (0) or this record (1).
//
// Levels are 0..127, times in seconds (single precision). T[0] exists only so that T[k] is the time of
// stage k; it is never read or written by the operations.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace velunor {

struct CEnv {
  int32_t Mode = 0;          // as the source gives it; carried and copied only
  int32_t SustainStage = 0;  // stage whose end level is held while the key is down; 0 none
  int32_t LastStage = 0;     // number of stages in use
  bool LevelZeroValid = false;
  float ActualAttack = 0;    // effective attack in seconds, refreshed by the zone's GetEnv
  float ActualDecay = 0;     // effective decay in seconds, refreshed by the zone's GetEnv
  std::array<int32_t, 32> L{};  // L[0] .. L[31]
  std::array<float, 33> T{};    // T[1] .. T[32]; T[0] unused

  // True when a writer may treat the envelope as a plain ADSR.
  bool ADSR() const;
  void Copy(const CEnv& inEnv) { *this = inEnv; }
  // Sets the sustain level L[SustainStage] when SustainStage is 1..11.
  void SetSustain(int32_t dVal);
  // Lengthens the first release stage T[SustainStage + 1] by AddedTime seconds when SustainStage is 1..11.
  void AdjustRelease(float AddedTime);
  // L[SustainStage] when SustainStage is 1..7, else 0.
  int32_t SustainLevel() const;
  // Sum of the release stage times (stages after SustainStage up to LastStage, never beyond stage 6).
  float ReleaseTime() const;
  // Always 0.
  int32_t GetEnv() const { return 0; }
  // Entries 0 .. min(LastStage, 7): time of stage i+1 and level i; slopes all 0. Empty when LastStage <= 0.
  void GetEnvArray(std::vector<float>& dTimes, std::vector<int32_t>& dLevels, std::vector<float>& dSlopes) const;
  // LastStage = dTimes.size() - 1; reads T[i+1] and L[i] from entries 0 .. min(LastStage, 7) - 1 for up to
  // six stages (entry 7 as well when LastStage >= 7). dSlopes is accepted and ignored; SustainStage is not
  // set. Throws the range error when dLevels is shorter than the entries read.
  void SetEnvArray(const std::vector<float>& dTimes, const std::vector<int32_t>& dLevels,
                   const std::vector<float>& dSlopes);

  bool operator==(const CEnv&) const = default;
};

}  // namespace velunor
