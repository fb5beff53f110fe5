// What the output object needs from layers above it or from parts of the Roland module still to come,
// handed to each object it makes: the translation layer's own velocity quantizing, tolerance comparison
// (with its dialog), custom message box and target-file check. The defaults are the
// non-interactive forms: the quantizing on its 16-step grid, the tolerance test without a dialog (a
// failure is a refusal unless a remembered answer accepts it) and the writers' target-file check; the
// message box is left empty (the translation layer gives its own).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "model/wavfileinfo.h"
#include "roland/s700/s700_layout.h"

namespace velunor {
class Asker;
}

namespace velunor::roland {

struct CxvServices {
  // (enabled, zone's sample description, in/out state) -> the incoming LoVel; see DefaultQuantizeVelocityRange.
  std::function<int32_t(bool, CWAVFileInfo&, int32_t&)> QuantizeVelocityRange;
  // (compared, incoming, low, high, mode, tolerance %, show flag, persistence, remembered answer, name)
  // -> true when acceptable; may change incoming.
  std::function<bool(int32_t& compared, int32_t& incoming, int32_t low, int32_t high, int32_t mode,
                     double tolerance, bool& show, int32_t& persistence, int32_t& remembered,
                     const std::string& name)>
      CompareValuesWithTolerance;
  // The custom message box: (text, button set) -> the code of the button pressed.
  std::function<int(const std::string& text, int buttonSet)> ShowVexaMsgBox;
  // (the object's asker, in/out path, extension, flags) -> 6 write, 9 skip, 2 cancel, 1 identical.
  std::function<int(Asker& asker, std::string& path, const std::string& extension, int32_t flags)> CheckTargetFile;
};

// The defaults above, built once and never changed; the translation layer starts its own from them.
const CxvServices& DefaultCxvServices();

// The default quantizing: LoVel and HiVel on a 16-step grid (HiVel = next step - 1), state carried between
// zones (-3 at the start of an object).
int32_t DefaultQuantizeVelocityRange(bool enabled, CWAVFileInfo& info, int32_t& state);
// The default tolerance test: modes 1 and 2 accept the incoming value within tolerance/100 of the larger
// distance from the compared value to the range ends (mode 2 cuts the range at zero when both values have
// the same sign), mode 3 within tolerance/100 x 2, mode 4 never.
bool DefaultCompareValues(int32_t compared, int32_t incoming, int32_t low, int32_t high, int32_t mode,
                          double tolerance);
// The distance t that the tolerance test allows on each side of the compared value (the rules above);
// false for mode 4 and any other mode, which have none.
bool ToleranceDistance(double compared, double incoming, int32_t low, int32_t high, int32_t mode, double tolerance,
                       double& t);
// The default target-file check: the writers' own (samples/extract.h CheckTargetFile) with the caller's
// flags, its questions put to asker; with the numbering flag (128) an existing file gives a free numbered
// name without asking.
int DefaultCheckTargetFile(Asker& asker, std::string& path, const std::string& extension, int32_t flags);


}  // namespace velunor::roland
