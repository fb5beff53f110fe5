// Taking instruments out of a .gig: extracting chosen instruments with exactly the waves they use into a new
// file (stereo made mono), and splitting a whole file into several, one per instrument, all in one, or
// groups of instruments that share samples (sized for Akai samplers).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {
class Asker;
}

namespace velunor::giga {

// Writes the instruments of source chosen by name (the first whose name is that, when name is not empty) or
// by index (counted from 0, written in source order) into target (a temporary file renamed into place):
// the source's head and groups, the instruments made mono with their pool indices renumbered in first-use
// order, and those waves, each stereo one made mono (left channel), otherwise unchanged. The head's colh
// count is the number of instruments and its INAM gets the first instrument's name within its room. An
// unknown name or index is an error before anything is written. Returns target.
std::string ExtractGigaInstrument(Asker& asker, const std::string& source, const std::string& name,
                                  const std::vector<int32_t>& indices, const std::string& target);

// Grouping modes: the low byte the kind, bits for the group rules.
inline constexpr int32_t kGroupSimilar = 1, kGroupPerInstrument = 2, kGroupAllInOne = 4;
inline constexpr int32_t kGroupRefuseKeySwitch = 0x100, kGroupStereoAsOne = 0x200;
inline constexpr int32_t kGroupObjectLimit = 509;

// Per instrument of a lins list: its distinct pool indices in first-use order, its multiplier (2 when a
// region splits on the sample channel and stereo does not count as one) and whether it uses a dimension
// above 130 (key switching and the like; with kGroupRefuseKeySwitch its later regions are not read).
struct GigaInstrumentSamples {
  std::vector<int32_t> samples;
  int32_t multiplier = 1;
  bool keySwitch = false;
};
std::vector<GigaInstrumentSamples> CollectGigaInstrumentSamples(const ByteBuffer& lins, int32_t poolIndexOffset,
                                                                int32_t mode);

// The group table: per instrument its group (-1 refused: key switching under kGroupRefuseKeySwitch, or more
// objects than limit) and whether it leads its group; messages gets a line per refused instrument.
struct GigaGroupTable {
  std::vector<int32_t> group;
  std::vector<uint8_t> leader;
};
GigaGroupTable AssignGigaInstrumentGroups(Asker& asker, const std::vector<GigaInstrumentSamples>& sets,
                                          int32_t mode, int32_t limit, std::string& messages);
// Whether instrument i may join the group of j within limit objects (instruments plus distinct samples
// times their multiplier); always true with limit 0.
bool GroupFitsObjectLimit(const std::vector<GigaInstrumentSamples>& sets, int32_t i, int32_t j,
                          const GigaGroupTable& table, int32_t limit);
// The number of a's samples that are also in b.
int32_t CountSharedSamples(const std::vector<int32_t>& a, const std::vector<int32_t>& b);

// Moves path (X.gig) into a new folder X beside it (an existing X/X.gig is never replaced: an error) and
// extracts its instruments there by mode; path becomes the moved file's. Similar groups are listed in
// grouplog.txt in the data folder, refused instruments at its top. Returns the files written. A clash with
// an existing file is put to asker.
std::vector<std::string> GroupGigaInstruments(Asker& asker, std::string& path, int32_t mode);

}  // namespace velunor::giga
