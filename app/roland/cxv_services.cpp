/*
 * Supplies the hooks that work without a dialog, gathered in one shared constant table. Velocity
 * ranges snap to 16-step blocks; the zones must come in order, because the caller's state carries
 * the last tied velocity from one call to the next. Value comparison turns the mode and percentage
 * into an allowed distance, and the table's version falls back on the remembered answer when that
 * test fails.
 */
#include "roland/cxv_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "samples/extract.h"
#include "samples/reader.h"

namespace velunor::roland {
namespace fs = std::filesystem;

namespace {

// The nearest multiple of 16; a tie (also a value that already is a multiple) takes the lower one.
int32_t Nearest16(int32_t v, bool& tie) {
  const int32_t down = (v / 16) * 16;
  const int32_t rem = v - down;
  tie = rem == 8 || rem == 0;
  if (rem < 8 || rem == 8) return down;
  return down + 16;
}

CxvServices Defaults() {
  CxvServices s;
  s.QuantizeVelocityRange = DefaultQuantizeVelocityRange;
  s.CompareValuesWithTolerance = [](int32_t& compared, int32_t& incoming, int32_t low, int32_t high, int32_t mode,
                                    double tolerance, bool&, int32_t&, int32_t& remembered, const std::string&) {
    if (DefaultCompareValues(compared, incoming, low, high, mode, tolerance)) return true;
    // Without a dialog the remembered answer decides: 8 accept, 16 take the compared value.
    if (remembered & 8) return true;
    // With both bits set, 8 wins and the incoming value stays unchanged.
    if (remembered & 16) {
      incoming = compared;
      return true;
    }
    return false;
  };
  s.CheckTargetFile = DefaultCheckTargetFile;
  return s;
}

}  // namespace

const CxvServices& DefaultCxvServices() {
  static const CxvServices defaults = Defaults();
  return defaults;
}

int32_t DefaultQuantizeVelocityRange(bool enabled, CWAVFileInfo& info, int32_t& state) {
  if (!enabled) return 0;
  const int32_t inLo = info.LoVel, inHi = info.HiVel;
  int32_t lo, hi;
  bool tie = false;
  // This zone starts right above a tied velocity, so it rounds down to meet it: after a HiVel of
  // 72 (block end 63), a LoVel of 73 gives 64, where the nearest step, 80, would leave a gap.
  if (inLo == state + 1) {
    lo = (inLo / 16) * 16;
    state = -3;
  } else {
    lo = Nearest16(inLo, tie);
    if (tie) state = inLo;
  }
  hi = Nearest16(inHi, tie);
  if (tie) state = inHi;
  hi -= 1;
  lo = std::clamp(lo, 0, 127);
  hi = std::clamp(hi, 0, 127);
  if (hi < lo) {
    if (lo == 0) hi = 15;
    else if (lo < 127) hi = std::min(127, hi + 16);
    else lo = 112;
  } else if (lo > 126) {
    lo = 112;
  }
  // Only an incoming 127 takes a lower zone into the top block: 64 to 125 becomes 64 to 111.
  if (hi == 127 && inHi < 127 && lo < 112) hi = 111;
  info.LoVel = lo;
  info.HiVel = hi;
  return inLo;
}

bool ToleranceDistance(double compared, double incoming, int32_t low, int32_t high, int32_t mode, double tolerance,
                       double& t) {
  if (mode == 1 || mode == 2) {
    double l = low, h = high;
    if (mode == 2) {
      if (incoming < 0 && compared < 0) h = 0;
      else if (incoming >= 0 && compared >= 0) l = 0;
    }
    // With compared 40, range 0 to 127 and 10 %, t is 8.7, so 32 to 48 pass.
    t = tolerance / 100.0 * std::max(compared - l, h - compared);
    return true;
  }
  if (mode == 3) {
    t = tolerance / 100.0 * 2;
    return true;
  }
  t = 0;
  return false;
}

bool DefaultCompareValues(int32_t compared, int32_t incoming, int32_t low, int32_t high, int32_t mode,
                          double tolerance) {
  double t;
  if (!ToleranceDistance(compared, incoming, low, high, mode, tolerance, t)) return false;
  return compared - t <= incoming && incoming <= compared + t;
}

int DefaultCheckTargetFile(Asker& asker, std::string& path, const std::string& extension, int32_t flags) {
  return velunor::CheckTargetFile(asker, path, extension, flags);
}

}  // namespace velunor::roland
