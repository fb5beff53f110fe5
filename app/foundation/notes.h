// The transfer curve of Roland partial levels and the note-name tables.
//
// NoteNames holds 145 names, index = note + 12: "C-2" (note -12) .. "B9" (note 131), "C10" (note 132);
// note 60 is "C4". PitchClassNames holds "C" .. "B".
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velunor {

// Curve 1, direction 1 (forward: value clamped to 0..127 and rounded, halves to even) or 2 (inverse: the
// first index whose entry equals the value, else the last index below it; values below 2 other than 0 give
// 1, values above 127 give 127). Any other combination gives 0.
int32_t TransferFunction(int32_t curve, int32_t direction, double value);

// Program-wide tables, filled by InitNoteNames (start-up calls it once).
inline std::array<std::string, 145> NoteNames;
inline std::array<std::string, 12> PitchClassNames;
void InitNoteNames();

// NoteNames[note + 12] for -12 <= note <= 132, else the empty text. Fills the tables on first use.
std::string NoteName(double note);

}  // namespace velunor
