// Kurzweil program assembly: a program lists layers, each layer names one or two keymaps, each keymap maps
// keys (per velocity level) to samples. AssembleKurzweilProgram turns a program into a ZoneGrid, one cell per
// velocity, key and layer slot, holding the sample and the positions that every zone parameter is read from.
//
// The layer and keymap walks here are shared by the assembly and by the one-program reader (krz_read.h),
// which must gather exactly the keymaps and samples the assembly places.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"
#include "samples/extract.h"

namespace velunor::kurzweil {

// One filled cell: every field -1 when the cell is empty.
struct ZoneCell {
  int32_t sample = -1;  // sample ID (200-999)
  int32_t layer = -1;   // offset of the layer segment
  int32_t entry = -1;   // offset of the keymap entry describing the zone (first key of its run of equal entries)
  int32_t method = -1;  // keymap method
  int32_t keymap = -1;  // 1 for the keymap named at +12 of the layer's tag-64 segment, 0 for the one at +8
  int32_t body = -1;    // offset of the program body
  bool empty() const { return sample < 0; }
  bool operator==(const ZoneCell&) const = default;
};

// Cells [velocity 0-127][key 0-127][slot]. Successive programs may be assembled into one grid.
class ZoneGrid {
 public:
  explicit ZoneGrid(int32_t slots = 16);
  int32_t slots() const { return slots_; }
  ZoneCell& at(int32_t velocity, int32_t key, int32_t slot);
  const ZoneCell& at(int32_t velocity, int32_t key, int32_t slot) const;
  void Clear();

 private:
  int32_t slots_;
  std::vector<ZoneCell> cells_;
};

// A layer of a program as the walks read it.
struct KurzweilLayer {
  int64_t segment = 0;  // the tag-9 segment
  int64_t t64 = 0;      // its tag-64 segment (0: none)
  int32_t keyLow = 12, keyHigh = 127, velLow = 0, velHigh = 127;
  int32_t transpose = 0;   // semitones: +2 plus +16 of the tag-64 segment
  bool assembled = true;   // byte 13 is 9 or less
  struct Keymap {
    int32_t id = 0;
    int32_t slot = 1;  // 1: named at +12, 0: named at +8
  };
  std::vector<Keymap> keymaps;  // in the order they are taken
};
// The layers of the program whose body is at body (layer count at body + 2). A layer without its segments
// ends the list.
std::vector<KurzweilLayer> ReadKurzweilLayers(const ByteBuffer& image, int64_t body);

// A keymap object and its pass tables.
struct KurzweilKeymap {
  int64_t object = 0, entries = 0;  // entries: body + 28
  int32_t base = 0, method = 0, entrySize = 0;
  struct Pass {
    int64_t table = 0;
    int32_t velLow = 0, velHigh = 127;
  };
  // The entry tables for the velocity range: one pass for a single-level keymap, else one per level whose
  // band 16l..16l+15 overlaps the range.
  std::vector<Pass> Passes(const ByteBuffer& image, int32_t velLow, int32_t velHigh) const;
  // Base sample for every key (the entries' own IDs are not read).
  bool UsesBase() const { return base >= 1; }
  // Neither a usable base sample nor per-key IDs: the keymap is passed over.
  bool Unusable() const;
};
bool ReadKurzweilKeymap(const ByteBuffer& image, int32_t id, KurzweilKeymap& keymap);
// The entry index of key m under transpose j, limited to the table.
inline int64_t KeymapEntryIndex(int32_t m, int32_t j) {
  const int64_t i = int64_t{m} + j - 12;
  return i < 0 ? 0 : i > 127 ? 127 : i;
}

// True when the right-trimmed name equals a right-trimmed entry of the list (exact case).
bool IsNameInList(const std::vector<std::string>& list, std::string_view name);

struct AssemblyInputs {
  const SampleNameTable* sampleNames = nullptr;       // column 1 by sample ID: the name extracted ("" none)
  const std::vector<std::string>* usedNames = nullptr;  // Giga: names already used
  int32_t targetType = ft::kKurzweilKrz;
};
// Assembles the program into the grid. body: the program body on entry, the last layer segment visited on
// return. assigned is set when a cell was filled, visited when a key of a keymap was visited (neither is
// cleared). Returns false when the user ended the assembly of this program ("Too many Layers", asked
// through the asker, answered No).
bool AssembleKurzweilProgram(Asker& asker, const ByteBuffer& image, int64_t programObject, int64_t& body,
                             ZoneGrid& grid, const AssemblyInputs& inputs, bool& assigned, bool& visited);

}  // namespace velunor::kurzweil
