// The LM4 kit line zone. A kit is a text of comma-separated lines (split at CR LF, LF or CR); a line of
// exactly 15 fields places one sample file on a key range:
//
//   field 3 root key, 5 sample file (relative to the kit's folder), 6 low velocity (below 4: 0),
//   7 high velocity, 8 low key, 9 high key; the others are not read.
//
// Each number is the one at the start of its field, rounded (a field without one reads 0).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "model/zone.h"
#include "zones/driver_output.h"

namespace velunor {

inline constexpr size_t kLM4Fields = 15;

// The kit's lines, each split at its commas.
std::vector<std::vector<std::string>> SplitLM4Kit(const std::string& text);
// The sample file of a line (the kit folder and field 5).
std::string LM4SamplePath(const std::vector<std::string>& fields, const std::string& kitFolder);

// One line. The zone's entry is the first whose source sample (column sourceColumn: 0 for targets that
// convert their samples, 3 for those that reference them) has the line's file name, in any case; without
// one the zone has SampleNum -1. The header is read from the kit folder and field 5, or, when that file is
// missing, from the entry's source sample.
CKontaktStruct GetKZFromLM4(const std::vector<std::string>& fields, const WaveMap& waveMap,
                            const std::string& kitFolder, size_t sourceColumn = 3);
// GetKZFromLM4 and AddSample; a zone without a sample is not handed over. True when it was.
bool AddLM4Zone(OutputObject& out, int32_t targetType, const std::vector<std::string>& fields,
                const WaveMap& waveMap, const std::string& kitFolder);

}  // namespace velunor
