// CMod: one modulation routing of a zone (source, destination, amount on its own scale, an optional second
// "via" source, a response curve and a source-value window), and the internal source and destination codes
// shared by every format. The per-format maps (modmaps.h) produce these codes; the writers translate them
// out again.
//
// Source codes: 1..17 named below, 18..21 unnamed further sources, 256 + n MIDI controller n.
// Destination codes: 1..26 named below; codes above 26 come only from the maps and have no names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velunor {

namespace modsrc {
inline constexpr int32_t kVel = 1, kMW = 2, kPress = 3, kPW = 4, kExt = 5, kKybd = 6, kLFO1 = 7, kLFO2 = 8,
                         kAmpEnv = 9, kFiltEnv = 10, kAuxEnv = 11, kMWMidi = 12, kPWMidi = 13, kExtMidi = 14,
                         kBreath = 15, kPressChan = 16, kVelRel = 17;
// MIDI controller n (0..127).
constexpr int32_t Controller(int32_t n) { return 256 + n; }
}  // namespace modsrc

namespace moddest {
inline constexpr int32_t kCutoff = 1, kVolume = 2, kPan = 3, kPitch = 4, kAmpEnvAttack = 5, kAmpEnvDecay = 6,
                         kAmpEnvRelease = 7, kFiltEnvAttack = 8, kFiltEnvDecay = 9, kFiltEnvRelease = 10,
                         kAuxEnvAttack = 11, kAuxEnvDecay = 12, kAuxEnvRelease = 13, kLFO1Rate = 14,
                         kLFO1Depth = 15, kLFO1Delay = 16, kLFO2Rate = 17, kLFO2Depth = 18, kLFO2Delay = 19,
                         kAmpEnvAmt = 20, kFiltEnvAmt = 21, kAuxEnvAmt = 22, kSS = 23, kRez = 24,
                         kPressChan = 25, kSelect = 26;
// Attack, decay and release of envelope e (0 amplitude, 1 filter, 2 auxiliary).
constexpr int32_t EnvAttack(int32_t e) { return 5 + 3 * e; }
constexpr int32_t EnvDecay(int32_t e) { return 6 + 3 * e; }
constexpr int32_t EnvRelease(int32_t e) { return 7 + 3 * e; }
}  // namespace moddest

// The name of an internal code: kind 0 a source ("MODSRC_VEL"), kind 1 a destination ("MODDEST_CUTOFF");
// the empty text for a code without a name or any other kind.
std::string ModCodeName(int32_t code, int32_t kind);

struct CMod {
  int32_t SrcType = 0;   // internal source code; 0 none
  int32_t DestType = 0;  // internal destination code; 0 none
  int32_t Amt = 0;
  int32_t Range = 0;  // number of values of the amount's scale (255 for -127..127)
  int32_t LoExt = 0;  // lowest value of the scale; it runs LoExt .. LoExt + Range - 1
  double AbsVal = 0;
  int32_t ViaType = 0;  // source code of a second source that scales this routing; 0 none
  int32_t Amt_Via = 0, Range_Via = 0, LoExt_Via = 0;
  bool UsingMiniCurves = false;
  int16_t Curve = 0;
  bool ABCDEnable = false, ABCDInvert = false;
  int32_t ABCDLo = 0, ABCDHi = 0, ABCDLoFade = 0, ABCDHiFade = 0;

  void Copy(const CMod& inMod) { *this = inMod; }
  // Copies the 128-point response curve out / in.
  void GetCurve(std::array<int32_t, 128>& MC) const { MC = CurvePoints; }
  void SetCurve(const std::array<int32_t, 128>& MC) { CurvePoints = MC; }
  // Stores six breakpoints (levels 0..127, ascending positions 0..127, slopes) and derives the curve.
  void SetMiniCurves(const std::array<int32_t, 6>& Levels, const std::array<int32_t, 6>& Positions,
                     const std::array<double, 6>& Slopes);
  void GetMiniCurves(std::array<int32_t, 6>& Levels, std::array<int32_t, 6>& Positions,
                     std::array<double, 6>& Slopes) const;
  // Builds the breakpoints from the ABCD window; the curve points are not touched.
  void SetMiniCurvesViaFades();

  const std::array<int32_t, 128>& CurvePointsView() const { return CurvePoints; }

  bool operator==(const CMod&) const = default;

 private:
  std::array<int32_t, 128> CurvePoints{};
  std::array<int32_t, 6> MiniLevels{};
  std::array<int32_t, 6> MiniPositions{};
  std::array<double, 6> MiniSlopes{0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
};

}  // namespace velunor
