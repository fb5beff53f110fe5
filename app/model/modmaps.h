// The per-format modulation maps: a source format's own source and destination codes to the internal codes
// of modulation.h. Everything a map does not know becomes 0 (no source, no destination).
//
// Format codes: 1 Ensoniq family; 2, 207, 232, 240 Akai (family, .ak3, .akp, .snd); 202 Giga region
// controllers; 1202 Giga filter-cutoff controllers; 1203 a four-entry controller table; 210 E-mu EOS;
// 225 EXS24; 227 SampleCell; 271 Kontakt (codes are names); 292 MachFive. Any other format gives 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "foundation/filetypes.h"

namespace velunor {

inline constexpr int32_t kModFormatEnsoniq = 1, kModFormatAkai = 2, kModFormatGiga = ft::kGig,
                         kModFormatGigaCutoff = 1202, kModFormatCtl1203 = 1203, kModFormatEos = ft::kEosFile,
                         kModFormatExs = ft::kExs24, kModFormatSampleCell = ft::kSampleCell,
                         kModFormatKontakt = ft::kKontaktInstrument, kModFormatMachFive = ft::kMachFive;

// Internal source code of a format's numeric source code. For the Ensoniq family `second` receives a second
// internal source that drives the same destination (left unchanged when there is none); other formats leave
// it alone. The Akai external-controller code follows the AkaiExtMod setting, read on every call (a text
// that is not a number throws the conversion error).
int32_t MapModSource(int32_t code, int32_t format, int32_t& second);
// The same for a source given by name (Kontakt, 271); for Kontakt "midiCC", `second` brings the controller
// number. Names given to other formats are read as numbers when they are one, else give 0.
int32_t MapModSource(std::string_view name, int32_t format, int32_t& second);

// Internal destination code of a format's numeric destination code; `index` is ignored.
int32_t MapModDest(int32_t code, int32_t format, int32_t index = 0);
// The same by name (Kontakt): `index` is the envelope or modulator the destination belongs to.
int32_t MapModDest(std::string_view name, int32_t format, int32_t index = 0);

}  // namespace velunor
