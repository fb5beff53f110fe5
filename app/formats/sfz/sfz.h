// SFZ line helpers: the sample file named on a line, and an opcode's value with the system's defaults.
//
// The sample path keeps the case of the text and accepts "/" and "\" separators; it is resolved inside
// the SFZ folder only (no absolute path, no ".." component). When the file is not there under its exact
// name, a case-insensitive match of each component is the fallback.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "model/zone.h"

namespace velunor::giga {

// True when the line names a sample (".wav" or ".ogg" after "sample="): samplePath is the file inside
// sfzFolder, sampleName the file name without its extension. Otherwise the line (and the outs) are
// emptied and false is returned; a path that would leave the folder names no sample.
bool ParseSfzSampleLine(const std::string& sfzFolder, std::string& line, std::string& samplePath,
                        std::string& sampleName);

using SfzValue = std::variant<std::monostate, double, std::string>;
// The opcode's value from the region's parsed opcodes (a number when the text is numeric), else the
// default; "loopmode" first reads the zone's sample file into its wInfo.
SfzValue GetSfzOpcodeValue(const std::vector<std::string>& names, const std::vector<std::string>& values,
                           const std::string& opcode, CKontaktStruct& zone);

}  // namespace velunor::giga
