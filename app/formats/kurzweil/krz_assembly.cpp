/*
 * Decodes a Kurzweil program's layers and keymaps and fills the grid with the samples they name.
 * Control runs from the layer list to each layer's keymaps, then through a keymap's velocity
 * passes and keys. The walks keep nothing between calls; the grid is the state that lasts, so a
 * second program assembled without Clear finds the first one's slots taken. The layer, entry and
 * body of a cell are offsets, to be read against the image they came from.
 */
#include "formats/kurzweil/krz_assembly.h"

#include <algorithm>

#include "formats/kurzweil/krz_file.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/textfields.h"

namespace velunor::kurzweil {

namespace {

std::string RightTrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

bool IsGiga(int32_t t) { return t == ft::kGig; }
bool IsKurzweilTarget(int32_t t) { return t >= ft::kKurzweilKrz && t <= ft::kKurzweilK26; }

}  // namespace

// ---- Grid ------------------------------------------------------------------------------------------------

ZoneGrid::ZoneGrid(int32_t slots) : slots_(std::max(1, slots)), cells_(static_cast<size_t>(slots_) * 128 * 128) {}

ZoneCell& ZoneGrid::at(int32_t velocity, int32_t key, int32_t slot) {
  if (velocity < 0 || velocity > 127 || key < 0 || key > 127 || slot < 0 || slot >= slots_)
    ThrowRange("zone grid cell " + std::to_string(velocity) + "/" + std::to_string(key) + "/" + std::to_string(slot),
               "ZoneGrid");
  // The slots of one key are neighbours: with 16 slots, velocity 1, key 2, slot 3 is index (128 +
  // 2) * 16 + 3 = 2083.
  return cells_[(static_cast<size_t>(velocity) * 128 + static_cast<size_t>(key)) * slots_ + slot];
}

const ZoneCell& ZoneGrid::at(int32_t velocity, int32_t key, int32_t slot) const {
  return const_cast<ZoneGrid*>(this)->at(velocity, key, slot);
}

void ZoneGrid::Clear() { std::fill(cells_.begin(), cells_.end(), ZoneCell{}); }

// ---- Walks -----------------------------------------------------------------------------------------------

std::vector<KurzweilLayer> ReadKurzweilLayers(const ByteBuffer& image, int64_t body) {
  std::vector<KurzweilLayer> layers;
  const int32_t count = image[body + 2];
  int64_t at = body;
  for (int32_t i = 0; i < count; ++i) {
    at = FindKurzweilSegment(image, at, 9);
    if (at == 0) break;
    KurzweilLayer l;
    l.segment = at;
    l.assembled = image[at + 13] <= 9;
    l.keyLow = std::clamp<int32_t>(image[at + 4], 12, 127);
    l.keyHigh = std::clamp<int32_t>(image[at + 5], 12, 127);
    const int32_t bits = image[at + 6];
    // One byte holds both limits in steps of 16, the upper one counted down from 127: 26 gives 3 *
    // 16 = 48 to 127 - 2 * 16 = 95.
    l.velLow = ((bits >> 3) & 7) * 16;
    l.velHigh = 127 - (bits & 7) * 16;
    // With 130 here, two signed bytes replace those limits as distances from 64 and 127: -24 and
    // -27 give 40 to 100.
    if (image[at + 7] == 130) {
      l.velLow = std::clamp(SignedByteAt(image, at + 1) + 64, 0, 127);
      l.velHigh = std::clamp(SignedByteAt(image, at + 11) + 127, 0, 127);
    }
    l.t64 = FindKurzweilSegment(image, at, 64);
    if (l.t64 != 0) {
      l.transpose = SignedByteAt(image, l.t64 + 2) + SignedByteAt(image, l.t64 + 16);
      // The keymap at +12 must come first: the assembly decides from its samples whether the one
      // at +8 is read.
      l.keymaps.push_back({GetIntBE(image, l.t64 + 12), 1});
      if (image[at + 9] & 0x20) l.keymaps.push_back({GetIntBE(image, l.t64 + 8), 0});
    }
    layers.push_back(l);
  }
  return layers;
}

bool ReadKurzweilKeymap(const ByteBuffer& image, int32_t id, KurzweilKeymap& keymap) {
  if (id <= 0) return false;
  const int64_t object = FindKurzweilObject(image, kKeymap, id);
  if (object == 0) return false;
  keymap.object = object;
  keymap.entries = ObjectBody(image, object) + 28;
  keymap.base = GetIntBE(image, keymap.entries - 28);
  keymap.method = image[keymap.entries - 25];
  keymap.entrySize = image[keymap.entries - 17];
  return true;
}

bool KurzweilKeymap::Unusable() const {
  if (base >= 1) return base < 200 || base > 999;
  return IsKurzweilBaseSampleMethod(method) || entrySize == 0;
}

std::vector<KurzweilKeymap::Pass> KurzweilKeymap::Passes(const ByteBuffer& image, int32_t velLow,
                                                        int32_t velHigh) const {
  std::vector<Pass> passes;
  if (IsKurzweilSingleLevelKeymap(image, entries - 16)) {
    passes.push_back({entries, velLow, velHigh});
    return passes;
  }
  for (int32_t l = 0; l < 8; ++l) {
    const int32_t lo = 16 * l, hi = lo + 15;
    if (hi < velLow || lo > velHigh) continue;
    // A level's word counts from its own position: for level 3 it lies at entries - 10, so a value
    // of 10 points to entries itself. Velocities 20 to 40 give two passes, 20-31 and 32-40.
    const int64_t e = GetIntBE(image, entries + 2 * l - 16) + 2 * l - 16;
    passes.push_back({entries + e, std::max(lo, velLow), std::min(hi, velHigh)});
  }
  return passes;
}

bool IsNameInList(const std::vector<std::string>& list, std::string_view name) {
  const std::string want = RightTrim(name);
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return RightTrim(s) == want; });
}

// ---- Assembly ----------------------------------------------------------------------------------------------

namespace {

// Tests the layer's whole velocity and key rectangle; one filled cell anywhere in it rules the
// slot out.
bool SlotIsFree(const ZoneGrid& grid, const KurzweilLayer& l, int32_t slot) {
  for (int32_t v = l.velLow; v <= l.velHigh; ++v)
    for (int32_t k = l.keyLow; k <= l.keyHigh; ++k)
      if (!grid.at(v, k, slot).empty()) return false;
  return true;
}

// For Giga a null list refuses nothing, while for the other non-Kurzweil targets a null name table
// refuses every sample.
bool MayPlace(const ByteBuffer& image, int64_t sampleObject, int32_t id, const AssemblyInputs& in) {
  if (IsKurzweilTarget(in.targetType)) return true;
  if (IsGiga(in.targetType)) return !in.usedNames || !IsNameInList(*in.usedNames, ObjectName(image, sampleObject));
  return in.sampleNames && !in.sampleNames->Get(static_cast<size_t>(id), 1).empty();
}

bool SameEntry(const ByteBuffer& image, int64_t a, int64_t b, int32_t size) {
  for (int32_t i = 0; i < size; ++i)
    if (image[a + i] != image[b + i]) return false;
  return true;
}

}  // namespace

bool AssembleKurzweilProgram(Asker& asker, const ByteBuffer& image, int64_t programObject, int64_t& body,
                             ZoneGrid& grid, const AssemblyInputs& in, bool& assigned, bool& visited) {
  const int64_t programBody = body;
  const std::vector<KurzweilLayer> layers = ReadKurzweilLayers(image, programBody);
  for (const KurzweilLayer& l : layers) {
    body = l.segment;
    if (!l.assembled || l.t64 == 0 || l.keyLow > l.keyHigh || l.velLow > l.velHigh) continue;
    const int32_t j = l.transpose;
    for (const KurzweilLayer::Keymap& km : l.keymaps) {
      KurzweilKeymap map;
      if (!ReadKurzweilKeymap(image, km.id, map)) continue;
      // Searched anew for each keymap, so the second one moves to another slot only if the first
      // has filled a cell.
      int32_t slot = 0;
      while (slot < grid.slots() && !SlotIsFree(grid, l, slot)) ++slot;
      if (slot == grid.slots()) {
        const std::string text = "Too many Layers in \"" + ObjectName(image, programObject) + "\" (" +
                                 std::to_string(image[programBody + 2]) +
                                 "). Continue assembling on this KeyMap?";
        // No ends the program but leaves the cells already filled; Yes gives up the rest of this
        // layer and goes on with the next.
        if (asker.Message(text, kYesNo | kQuestion | kDefaultButton2, "Kurzweil Assembly Error") == kNo) return false;
        break;  // nothing more for this layer
      }
      if (map.Unusable()) continue;
      // Follows the samples of one keymap: 1 is stereo only so far, 2 a mono one last, 3 a stereo
      // one after a mono one. Stereo, mono, stereo runs 1, 2, 3, so the second keymap is still
      // read. Samples that MayPlace refuses count too.
      int state = 0;
      for (const KurzweilKeymap::Pass& pass : map.Passes(image, l.velLow, l.velHigh)) {
        // d: the first key of the current run of identical entries.
        int32_t d = map.UsesBase() ? l.keyLow : 12;
        for (int32_t m = l.keyLow; m <= l.keyHigh; ++m) {
          visited = true;
          int32_t id = map.base;
          if (!map.UsesBase()) {
            const int64_t index = KeymapEntryIndex(m, j);
            id = GetKurzweilEntrySampleID(image, map.method, index, pass.table, map.entries);
            // Keys with equal entry bytes share the offset of the run's first key: in a layer
            // starting at 59, if keys 60 to 64 agree and 59 differs, all five cells point to the
            // entry of key 60. This comes before the ID tests, so a key left empty can still start
            // a run.
            if (!SameEntry(image, pass.table + index * map.entrySize,
                           pass.table + KeymapEntryIndex(d, j) * map.entrySize, map.entrySize))
              d = m;
          }
          if (id < 200 || id > 999) continue;
          const int64_t sample = FindKurzweilSample(image, id);
          if (sample == 0) continue;
          const bool stereo = image[ObjectBody(image, sample) + 6] & 1;
          if (stereo) state = state == 0 ? 1 : state == 2 ? 3 : state;
          else state = 2;
          if (!MayPlace(image, sample, id, in)) continue;
          const ZoneCell cell{id,
                              static_cast<int32_t>(l.segment),
                              static_cast<int32_t>(pass.table + KeymapEntryIndex(d, j) * map.entrySize),
                              map.method,
                              km.slot,
                              static_cast<int32_t>(programBody)};
          for (int32_t v = pass.velLow; v <= pass.velHigh; ++v) {
            ZoneCell& c = grid.at(v, m, slot);
            if (!c.empty()) continue;
            c = cell;
            assigned = true;
          }
        }
      }
      // The second keymap only when not every sample placed from the first was stereo.
      if (km.slot == 1 && state == 1) break;
    }
  }
  return true;
}

}  // namespace velunor::kurzweil
