/*
 * Turns key maps, whose cells name the sample for a layer, key and velocity, into .gig region
 * records. The counting functions find the layers and velocity zones of a key and let
 * FitGigaDimensionCounts round them and write the dimensions; the run counters then work out the
 * spare zones, and the GetNext functions deliver one velocity range per call. GigaSplitState
 * carries the progress between those calls, and nothing here resets it, so each key needs a fresh
 * state. Finished records get their sizes from FixGigaRegionSizes and are appended to a file or a
 * buffer.
 */
#include "formats/giga/gigkeymap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "formats/giga/giga_options.h"
#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "foundation/error.h"
#include "foundation/fileedit.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/notes.h"
#include "foundation/settings.h"
#include "foundation/templates.h"

namespace velunor::giga {

namespace {

const char* const kSource = "GigaRegions";

// Cell: the cell of one layer at one velocity of the key in question, cell(layer, velocity); HasSample:
// whether a cell holds a sample. Both are template parameters so that the walks below inline them: they
// run over every velocity of every layer of every region.

constexpr auto AtLeastZero = [](int32_t c) { return c >= 0; };
// Planes above 0 of a GigaKeyMap start out as 0, so there 0 means empty. Plane 0 and the flat map
// start out as -1, which leaves 0 free as a sample number.
constexpr auto AboveZero = [](int32_t c) { return c > 0; };

void CheckKey(int32_t key) {
  if (key < 0 || key > 127) throw Error(err::kSubscriptOutOfRange, "key " + std::to_string(key) + " outside 0..127", kSource);
}

// Counts the stretches of equal cells from velocity from up to 127. Empty cells form stretches
// too: a sample on 40..90 alone gives 3 runs, and a layer without samples gives 1.
template <class Cell>
int32_t Runs(const Cell& cell, int32_t layer, int32_t from = 0) {
  int32_t runs = 1;
  for (int32_t v = from + 1; v < 128; ++v)
    if (cell(layer, v) != cell(layer, v - 1)) ++runs;
  return runs;
}

// Stores how many zones each layer has left over beyond its runs; NextRange uses them up by
// halving ranges. With 4 zones and 3 runs one split is available. zones has to be the count
// already fitted, or the splits won't match the region's dimensions.
template <class Cell>
void CountRuns(GigaSplitState& state, int32_t layers, int32_t zones, const Cell& cell) {
  for (int32_t l = 0; l < layers && l < static_cast<int32_t>(state.SplitsAvailable.size()); ++l)
    state.SplitsAvailable[static_cast<size_t>(l)] = zones - Runs(cell, l);
}

// Adds to what the caller passes in: layers is incremented for each layer with a sample and zones
// only grows, so both need a starting value. firstSample is overwritten by each used layer and
// ends as the lowest-velocity sample of the last one; it stays as it was if no cell has a sample.
template <class Cell, class HasSample>
void CountLayers(int32_t mapLayers, const Cell& cell, const HasSample& has, int32_t from, ByteBuffer& region,
                 int32_t& firstSample, int32_t& layers, int32_t& zones, int32_t stereoMode, std::string& alerts) {
  for (int32_t l = 0; l < mapLayers; ++l) {
    bool used = false;
    for (int32_t v = from; v < 128 && !used; ++v)
      if (has(cell(l, v))) {
        used = true;
        firstSample = cell(l, v);
      }
    if (used) ++layers;
    zones = std::max(zones, Runs(cell, l, from));
  }
  FitGigaDimensionCounts(region, layers, zones, stereoMode, alerts);
}

// In the default rounding mode nearbyint takes ties to the even neighbour, so 2.5 becomes 2 and
// 3.5 becomes 4.
int32_t RoundHalfEven(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

// The number of bits needed to tell n cases apart, rounded up: 1 gives 0, 5 gives 3, 8 gives 3.
int32_t Log2(int32_t n) {
  int32_t b = 0;
  while ((1 << b) < n) ++b;
  return b;
}

// Definitions are 8 bytes apart from offset 108. Only the first four bytes of a slot are written;
// the other four keep what the template had.
void PutDefinition(ByteBuffer& region, int32_t i, uint8_t type, int32_t bits, int32_t position, int32_t mask) {
  const int64_t at = 108 + 8 * int64_t{i};
  region[at] = type;
  region[at + 1] = static_cast<uint8_t>(bits);
  region[at + 2] = static_cast<uint8_t>(position);
  region[at + 3] = static_cast<uint8_t>(mask);
}

// A record of the wrong length is refused like a missing one, because the code that fills it in
// writes at fixed offsets.
ByteBuffer LoadTemplate(std::string_view tag, size_t length) {
  ByteBuffer t;
  if (GetTemplate(t, tag) < 0 || t.size() != length)
    throw Error(err::kBadFormat, "The template record " + std::string(tag) + " (" + std::to_string(length) +
                                     " bytes) is missing from " + TemplateFilePath().string(), kSource);
  return t;
}

// Finds the n-th layer (from 0) that has a sample, then returns the top velocity of that layer's
// next range and moves LastTopVelocity up to it. Empty layers are handed out only once n passes
// the used ones; if there is none, layer becomes the layer count and the result is 127.
template <class Cell, class HasSample>
int32_t NextRange(GigaSplitState& state, int32_t layers, const Cell& cell, const HasSample& has, int32_t n,
                  int32_t& layer) {
  int32_t counted = 0;
  layer = -1;
  for (int32_t l = 0; l < layers && layer < 0; ++l) {
    bool used = false;
    for (int32_t v = 0; v < 128 && !used; ++v) used = has(cell(l, v));
    if (used && counted++ == n) layer = l;
  }
  if (layer < 0) {
    // Past the layers with samples: the first empty layer (or one past the last).
    layer = layers;
    for (int32_t l = 0; l < layers; ++l) {
      bool used = false;
      for (int32_t v = 0; v < 128 && !used; ++v) used = has(cell(l, v));
      if (!used) {
        layer = l;
        break;
      }
    }
  }
  if (layer >= layers || layer >= static_cast<int32_t>(state.LastTopVelocity.size())) return 127;
  const size_t L = static_cast<size_t>(layer);
  int32_t& last = state.LastTopVelocity[L];
  // The next range would begin at 127 or later, so only the top velocity is left to return.
  if (last >= 126) return 127;
  // LastTopVelocity holds the last velocity already dealt out, so it has to start at -1 for the
  // first range to begin at 0.
  const int32_t first = cell(layer, last + 1);
  int32_t v = last + 2;
  while (v < 128 && cell(layer, v) == first) ++v;
  // A range that reaches 127 is returned whole and leaves the state alone, so further calls for
  // the layer return 127 again.
  if (v >= 128) return 127;
  const int32_t top = v - 1;
  // While the layer has a spare zone, a range wider than one velocity is halved instead of taken
  // whole. With last = -1, top = 63 and one spare split the first call returns 31, and the next
  // returns 63.
  if (state.SplitsMade[L] != state.SplitsAvailable[L] && top - last > 1) {
    last += (top - last) / 2;
    state.SplitsMade[L] += 1;
  } else {
    last = top;
  }
  return last;
}

}  // namespace

int32_t GigaLayerCount() { return CurrentOptions<GigaOptions>().eightLayers ? 8 : 4; }

// cells_ is sized from planes_ and layers_, so those two have to be declared before it in the
// class: members are initialised in declaration order. Counts below 1 become 1. The planes after
// the first keep the 0 they are created with.
GigaKeyMap::GigaKeyMap(int32_t planes, int32_t layers)
    : planes_(std::max(1, planes)), layers_(std::max(1, layers)),
      cells_(static_cast<size_t>(planes_) * 128 * 128 * static_cast<size_t>(layers_), 0) {
  // Plane 0 starts empty: -1 is a cell of all one bits, so the plane is set as bytes.
  std::memset(cells_.data(), 0xFF, size_t{128} * 128 * static_cast<size_t>(layers_) * sizeof(int32_t));
}

void GigaKeyMap::OutsideMap() { throw Error(err::kSubscriptOutOfRange, "key map cell outside the map", kSource); }

GigaFlatMap::GigaFlatMap(int32_t layers)
    : layers_(std::max(1, layers)), cells_(static_cast<size_t>(layers_) * 128 * 128, -1) {}

// Velocity is the innermost index, so the velocities of one key lie side by side. Layer 1, key 60,
// velocity 100 is cell (128 + 60) * 128 + 100 = 24164.
int32_t& GigaFlatMap::at(int32_t layer, int32_t key, int32_t velocity) {
  if (layer < 0 || layer >= layers_ || key < 0 || key > 127 || velocity < 0 || velocity > 127)
    throw Error(err::kSubscriptOutOfRange, "key map cell outside the map", kSource);
  return cells_[(static_cast<size_t>(layer) * 128 + static_cast<size_t>(key)) * 128 + static_cast<size_t>(velocity)];
}
// Shares the range check with the overload above; the cast does no harm to a const map, as the
// cell is only read and returned by value.
int32_t GigaFlatMap::at(int32_t layer, int32_t key, int32_t velocity) const {
  return const_cast<GigaFlatMap*>(this)->at(layer, key, velocity);
}

void CountGigaVelocityRuns(GigaSplitState& state, const GigaKeyMap& map, int32_t zones, int32_t key) {
  CountGigaVelocityRunsInPlane(state, map, zones, key, 0);
}

void CountGigaVelocityRunsInPlane(GigaSplitState& state, const GigaKeyMap& map, int32_t zones, int32_t key,
                                  int32_t plane) {
  CheckKey(key);
  CountRuns(state, map.layers(), zones, [&](int32_t l, int32_t v) { return map.at(plane, v, key, l); });
}

// The two maps order their indices differently: the flat one takes layer, key, velocity, the other
// plane, velocity, key, layer. The lambda hides this from CountRuns.
void CountGigaVelocityRunsFlat(GigaSplitState& state, const GigaFlatMap& map, int32_t zones, int32_t key) {
  CheckKey(key);
  CountRuns(state, map.layers(), zones, [&](int32_t l, int32_t v) { return map.at(l, key, v); });
}

void CountGigaLayersAndVelocities(const GigaKeyMap& map, int32_t key, ByteBuffer& region, int32_t& firstSample,
                                  int32_t& layers, int32_t& zones, int32_t stereoMode, std::string& alerts) {
  CheckKey(key);
  CountLayers(map.layers(), [&](int32_t l, int32_t v) { return map.at(0, v, key, l); }, AtLeastZero, 0, region,
              firstSample, layers, zones, stereoMode, alerts);
}

// Unlike the plane 0 version, a cell of 0 counts as empty here.
void CountGigaLayersAndVelocitiesInPlane(const GigaKeyMap& map, int32_t key, ByteBuffer& region,
                                         int32_t& firstSample, int32_t& layers, int32_t& zones,
                                         int32_t stereoMode, std::string& alerts, int32_t plane) {
  CheckKey(key);
  CountLayers(map.layers(), [&](int32_t l, int32_t v) { return map.at(plane, v, key, l); }, AboveZero, 0, region,
              firstSample, layers, zones, stereoMode, alerts);
}

// Velocities below startVelocity are left out of both counts, so a layer whose samples all lie
// below it isn't counted.
void CountGigaLayersAndVelocitiesFlat(const GigaFlatMap& map, int32_t key, ByteBuffer& region, int32_t& firstSample,
                                      int32_t& layers, int32_t& zones, int32_t stereoMode, std::string& alerts,
                                      int32_t startVelocity) {
  CheckKey(key);
  CountLayers(map.layers(), [&](int32_t l, int32_t v) { return map.at(l, key, v); }, AtLeastZero,
              std::clamp(startVelocity, 0, 127), region, firstSample, layers, zones, stereoMode, alerts);
  // This version doesn't report a first sample: the one CountLayers found is replaced by 0.
  firstSample = 0;
}

// Rounds both counts so that they end as powers of two, with channels * layers * zones no higher
// than 32. Counts below 1 become 1. Layers are settled first; when the product is too large only
// the zones are cut, and each cut is added to alerts and logged with the region's key range.
void FitGigaDimensionCounts(ByteBuffer& region, int32_t& layers, int32_t& zones, int32_t stereoMode,
                            std::string& alerts) {
  if (!region.Contains(108, 41)) throw Error(err::kSubscriptOutOfRange, "region head too short", kSource);
  const std::string where = " at " + NoteName(region[20]) + "-" + NoteName(region[22]);
  auto alert = [&](const std::string& text) {
    alerts += text + where + "\r\n";
    WriteLog(text + where);
  };
  int32_t& L = layers;
  int32_t& Z = zones;
  L = std::max(1, L);
  Z = std::max(1, Z);
  const int32_t c = stereoMode == kAllStereo ? 2 : 1;
  if (L == 3) L = 4;
  else if (L >= 5 && L <= 7) L = 8;
  else if (L > 8) {
    alert("Too many Layers: " + std::to_string(L));
    L = 8;
  }
  // Zones are rounded up only where the result still fits into 32. In stereo with 4 layers and 6
  // zones, 6 * 4 * 2 = 48 is too many: zones become 32 / 4 = 8, and the loop below halves them to
  // 4 because the division leaves out the channels.
  if (Z == 3 && c * L < 9) Z = 4;
  else if (Z > 4 && Z < 8 && c * L < 5) Z = 8;
  else if (Z > 8 && Z < 17 && c * L < 3) Z = 16;
  else if (Z > 16 && Z < 33 && c * L == 1) Z = 32;
  else if (Z * L * c > 32) {
    alert("Too many Velocities: " + std::to_string(Z));
    WriteLog("Layers: " + std::to_string(L), true);
    Z = RoundHalfEven(32.0 / L);
  }
  while (L * Z * c > 32) {
    Z = RoundHalfEven(Z / 2.0);
    alert("Too many Velocities: " + std::to_string(Z));
  }
  // Each dimension takes the bits above the previous one, and its mask is (count - 1) shifted to
  // that position. With 4 mono layers and 8 zones the layer has 2 bits at 0 and mask 3, the
  // velocity 3 bits at 2 and mask 4 * 7 = 28. In stereo the channel takes bit 0 and the rest moves
  // up by one.
  const int32_t lb = Log2(L), zb = Log2(Z);
  if (stereoMode == kAllMono || stereoMode == kMixedChannels) {
    if (L == 1 && Z == 1) {
      for (int i = 0; i < 4; ++i) region[108 + i] = 0;
    } else if (L == 1) {
      PutDefinition(region, 0, kDimVelocity, zb, 0, Z - 1);
    } else {
      PutDefinition(region, 0, kDimLayer, lb, 0, L - 1);
      if (Z > 1) PutDefinition(region, 1, kDimVelocity, zb, lb, L * (Z - 1));
    }
    // The product is added to the sub-region count already in the record, so fitting the same
    // record twice would count twice.
    region[104] = static_cast<uint8_t>(region[104] + L * Z);
  } else if (stereoMode == kAllStereo) {
    PutDefinition(region, 0, kDimChannel, 1, 0, 1);
    if (L > 1) {
      PutDefinition(region, 1, kDimLayer, lb, 1, 2 * (L - 1));
      if (Z > 1) PutDefinition(region, 2, kDimVelocity, zb, 1 + lb, 2 * L * (Z - 1));
    } else if (Z > 1) {
      PutDefinition(region, 1, kDimVelocity, zb, 1, 2 * (Z - 1));
    }
    region[104] = static_cast<uint8_t>(region[104] + 2 * L * Z);
  }
}

int32_t GetNextGigaVelocityRange(GigaSplitState& state, const GigaKeyMap& map, int32_t key, int32_t n,
                                 int32_t& layer, ByteBuffer& subRegion, const ByteBuffer* subTemplate) {
  CheckKey(key);
  // The caller's template is used only if it has exactly 204 bytes; otherwise the one from the
  // template file is loaded.
  subRegion = subTemplate && subTemplate->size() == 204 ? *subTemplate : LoadTemplate("GSRG", 204);
  return NextRange(state, map.layers(), [&](int32_t l, int32_t v) { return map.at(0, v, key, l); }, AtLeastZero, n,
                   layer);
}

int32_t GetNextGigaVelocitySplit(GigaSplitState& state, const GigaKeyMap& map, int32_t key, int32_t n,
                                 int32_t& layer, ByteBuffer& subRegion, int32_t plane) {
  CheckKey(key);
  subRegion = LoadTemplate("GSRG", 204);
  return NextRange(state, map.layers(), [&](int32_t l, int32_t v) { return map.at(plane, v, key, l); }, AboveZero,
                   n, layer);
}

int32_t GetNextGigaVelocityRangeFlat(GigaSplitState& state, const GigaFlatMap& map, int32_t key, int32_t n,
                                     int32_t& layer, ByteBuffer& subRegion, int64_t& templatePosition) {
  CheckKey(key);
  // The record is kept per thread, so a run of calls loads it once. Setting templatePosition to 0
  // forces a new load; it is 1 afterwards.
  static thread_local ByteBuffer kept;
  if (templatePosition == 0 || kept.size() != 204) {
    kept = LoadTemplate("GSRG", 204);
    templatePosition = 1;
  }
  subRegion = kept;
  return NextRange(state, map.layers(), [&](int32_t l, int32_t v) { return map.at(l, key, v); }, AtLeastZero, n,
                   layer);
}

// Says whether the samples of a key are all stereo, all mono, mixed or absent. Depending on the
// kind of source, a sample's stereo mark comes from plane 2, from its name, from the pool wave it
// refers to or from its header.
int32_t GetGigaLayerStereoMode(const GigaKeyMap& map, int32_t key, const GigaLayerSamples& src) {
  CheckKey(key);
  const int32_t kind = src.kind;
  const bool planeKind =
      kind == 4 || kind == 1 || kind == ft::kExs24 || kind == ft::kHalionProgram || kind == ft::kKontaktInstrument;
  const int32_t markPlane = kind == 4 ? 1 : 0;
  bool stereo = false, mono = false;
  auto classify = [&](int32_t l, int32_t v) {
    const int32_t cell = map.at(0, v, key, l);
    if (planeKind) return map.planes() > 2 && map.at(2, v, key, l) > 0;
    const std::string name = src.nameOf ? src.nameOf(cell) : std::string();
    const std::string two = name.size() >= 2 ? name.substr(name.size() - 2) : std::string();
    if (two == "-L" || two == " L" || two == "-R" || two == " R") {
      // The two halves of a pair differ only in the last letter: "Piano-L" counts as stereo if
      // "Piano-R" is among the names, and as mono if it isn't.
      const std::string partner = name.substr(0, name.size() - 1) + (two[1] == 'L' ? "R" : "L");
      return std::find(src.names.begin(), src.names.end(), partner) != src.names.end();
    }
    if (kind == 2 && name.rfind("#V#X#Q#", 0) == 0 && !src.poolPath.empty()) {
      // The digits after the 7-character prefix are an index into the pool table, whose 4-byte
      // entries start at 16; the channel count is read from the wave that entry points to.
      const int32_t n = static_cast<int32_t>(std::strtol(name.c_str() + 7, nullptr, 10));
      if (n >= 0 && src.poolTable.Contains(16 + 4 * int64_t{n}, 4)) {
        GigFile pool(src.poolPath);
        return ReadGigaWave(pool, static_cast<uint32_t>(GetLE(src.poolTable, 16 + 4 * int64_t{n}))).channels == 2;
      }
    }
    if (kind == ft::kKurzweilKrz && src.headerStereo) return src.headerStereo(cell);
    return false;
  };
  for (int32_t l = 0; l < map.layers(); ++l) {
    for (int32_t v = 0; v < 128; ++v) {
      const int32_t mark = planeKind ? map.at(markPlane, v, key, l) : map.at(0, v, key, l);
      const bool used = (kind == 4 || kind == 1) ? mark > 0 : mark >= 0;
      if (!used) continue;
      // Equal neighbours are skipped because classify can be costly: it may search all names or
      // open the pool file.
      if (v > 0 && map.at(markPlane, v - 1, key, l) == map.at(markPlane, v, key, l) &&
          map.at(0, v - 1, key, l) == map.at(0, v, key, l))
        continue;  // the same sample as the velocity below
      (classify(l, v) ? stereo : mono) = true;
      if (stereo && mono) return kMixedChannels;
    }
  }
  return stereo ? kAllStereo : mono ? kAllMono : kNoSamples;
}

// Handles each two-channel pool wave used on the key: a version of it is made and noted in
// versionMap, and where the marker plane holds 1 the velocity run is copied to a free layer. If no
// layer is free, the run isn't copied.
void MatchGigaLayerChannels(std::vector<int32_t>& versionMap, GigaKeyMap& map, int32_t key, ByteBuffer& poolTable,
                            const std::string& poolPath, const std::function<int32_t(int32_t cell)>& poolIndexOf,
                            int32_t kind) {
  CheckKey(key);
  const int32_t plane = kind == ft::kEsiBank || kind == ft::kEosFile ? 1 : 0;
  const int32_t marker = kind == ft::kEsiBank || kind == ft::kEosFile ? 2 : 4;
  for (int32_t l = 0; l < map.layers(); ++l) {
    for (int32_t v = 0; v < 128;) {
      int32_t end = v;
      while (end + 1 < 128 && map.at(plane, end + 1, key, l) == map.at(plane, v, key, l)) ++end;
      const int32_t cell = map.at(plane, v, key, l);
      const int32_t first = v;
      // The loop header has no step, so v has to move past the run before the first continue;
      // otherwise a skipped run would repeat forever.
      v = end + 1;
      if (cell < 0) continue;
      const int32_t index = poolIndexOf ? poolIndexOf(cell) : cell;
      if (index < 0 || !poolTable.Contains(16 + 4 * int64_t{index}, 4)) continue;
      int32_t channels = 1;
      {
        // The block ends the life of pool before MakeGigaStereoOrMonoVersion is given the same
        // path.
        GigFile pool(poolPath);
        channels = ReadGigaWave(pool, static_cast<uint32_t>(GetLE(poolTable, 16 + 4 * int64_t{index}))).channels;
      }
      if (channels != 2) continue;
      if (static_cast<size_t>(index) >= versionMap.size()) versionMap.resize(static_cast<size_t>(index) + 1, 0);
      // 0 means that no version exists yet, so a wave used by several runs or keys is converted
      // once as long as the caller keeps versionMap.
      if (versionMap[static_cast<size_t>(index)] <= 0) {
        int32_t left = index;
        MakeGigaStereoOrMonoVersion(versionMap, left, poolTable, poolPath);
        versionMap[static_cast<size_t>(index)] = left;
      }
      if (marker >= map.planes() || map.at(marker, first, key, l) != 1) continue;
      for (int32_t free = 0; free < map.layers(); ++free) {
        if (map.at(0, first, key, free) != -1) continue;
        // Plane 0 is copied velocity by velocity, while the other planes repeat their value at the
        // start of the run. How many planes are copied depends on kind.
        for (int32_t u = first; u <= end; ++u) {
          map.at(0, u, key, free) = map.at(0, u, key, l);
          for (int32_t p = 1; p < map.planes() && p <= (kind == 6 ? 5 : kind == 2 ? 2 : 3); ++p)
            map.at(p, u, key, free) = map.at(p, first, key, l);
          // The copy is the right half itself: it is not copied again when its layer's turn comes.
          if (marker < map.planes()) map.at(marker, u, key, free) = 0;
        }
        break;
      }
    }
  }
}

void LoadGigaRegionTemplates(ByteBuffer& region, ByteBuffer& subRegion, ByteBuffer& tail) {
  region = LoadTemplate("GPRG", 288);
  subRegion = LoadTemplate("GSRG", 204);
  static const uint8_t kTail[30] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, '3', 'd', 'n', 'l', '3', 'd', 'd', 'p',
                                    10, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  tail = ByteBuffer(std::span<const uint8_t>(kTail, 30));
}

// Points sub-region k at a blank wave. blankNumbers packs two wave numbers: 0x00050003 gives 5 in
// mode 1 and 3 in other modes. With k at most 31 the 4-byte entries end at 276, inside the
// 288-byte head.
void SetGigaRegionSampleNumber(ByteBuffer& region, ByteBuffer& subRegion, int32_t k, uint32_t blankNumbers,
                               int32_t mode) {
  if (k < 0 || k >= 32) throw Error(err::kSubscriptOutOfRange, "sub-region " + std::to_string(k) + " outside 0..31", kSource);
  const uint32_t index = mode == 1 ? blankNumbers >> 16 : blankNumbers & 0xFFFF;
  PutLE(region, 148 + 4 * int64_t{k}, static_cast<int64_t>(index));
  PutLE(subRegion, 30, 960, 2);
  subRegion[36] = 0;
}

// Has to run once the sub-regions are in place, since it takes the total from the record's length
// and the list size from the count at 104. It also refreshes the copies in the region head: 44
// bytes of the first sub-region and the first wave number.
void FixGigaRegionSizes(ByteBuffer& region) {
  const int64_t n = region.Contains(104, 1) ? region[104] : 0;
  int64_t prg = -1;
  for (int64_t p = 12; p + 12 <= static_cast<int64_t>(region.size());) {
    const int64_t size = static_cast<uint32_t>(GetLE(region, p + 4));
    if (std::memcmp(region.data() + p, "LIST", 4) == 0 && std::memcmp(region.data() + p + 8, "3prg", 4) == 0) {
      prg = p;
      break;
    }
    // Chunks are padded to an even length, and the size field doesn't include the pad byte.
    p += 8 + size + (size & 1);
  }
  if (prg < 0 || !region.Contains(prg + 16, 4) || !region.Contains(300, 44))
    throw Error(err::kBadFormat, "the region record has no sub-region list", kSource);
  const int64_t subSize = static_cast<uint32_t>(GetLE(region, prg + 16));
  PutLE(region, 4, static_cast<int64_t>(region.size()) - 8);
  // The size of the first sub-region stands for all of them. With 196 bytes of content and 4
  // sub-regions the list size is 4 + 4 * 204 = 820.
  PutLE(region, prg + 4, 4 + n * (subSize + 8));
  region.Write(32, region.View(300, 44));
  region.Write(92, region.View(148, 4));
}

namespace {

// The records of AppendGigaRegion, each handed to put as it is made.
template <class Put>
int32_t MakeGigaRegionRecords(ByteBuffer& region, int32_t lowKey, int32_t highKey, bool perKey,
                              const std::vector<double>* values, const Put& put) {
  const int32_t n = region.Contains(104, 1) ? region[104] : 0;
  if (!region.Contains(288 + 204 * int64_t{n} - 1, 1))
    throw Error(err::kBadFormat, "the region record is shorter than its sub-regions", kSource);
  // The original bytes are kept because the loop below overwrites them in the record; each key has
  // to start from the original root note and tracking flag, not from those of the key before.
  std::vector<int32_t> unity(static_cast<size_t>(n)), tracking(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    unity[static_cast<size_t>(i)] = region[288 + 204 * int64_t{i} + 24];
    tracking[static_cast<size_t>(i)] = region[288 + 204 * int64_t{i} + 172];
  }
  lowKey = std::clamp(lowKey, 0, 127);
  // Without perKey a single record is made, and the key range already in the region stays.
  const int32_t last = perKey ? std::clamp(highKey, lowKey, 127) : lowKey;
  int32_t written = 0;
  for (int32_t key = lowKey; key <= last; ++key) {
    if (perKey) {
      region[20] = static_cast<uint8_t>(key);
      region[22] = static_cast<uint8_t>(key);
    }
    for (int32_t i = 0; i < n; ++i) {
      const int64_t sub = 288 + 204 * int64_t{i};
      // A flag of 1 is replaced by a fixed root note for this key: key 64 with a root of 62 gives
      // 66, kept within 0..127. A flag of 2 becomes a plain 1.
      if (tracking[static_cast<size_t>(i)] == 1) {
        region[sub + 24] = static_cast<uint8_t>(std::clamp(key + unity[static_cast<size_t>(i)] - 60, 0, 127));
        region[sub + 172] = 0;
      } else if (tracking[static_cast<size_t>(i)] == 2) {
        region[sub + 172] = 1;
      }
      if (values && values->size() > static_cast<size_t>(key)) {
        const double v = (*values)[static_cast<size_t>(key)];
        const int32_t w = static_cast<int16_t>(GetLE(region, sub + 30, 2));
        PutLE(region, sub + 30, static_cast<int32_t>(std::clamp(std::lround(960 - v * (960 - w)), 0L, 960L)), 2);
      }
    }
    // The region's own wsmp copy follows the first sub-region's.
    if (n > 0) region.Write(32, region.View(300, 44));
    // put sees the working record itself, which changes again for the next key, so it has to write
    // or copy the bytes at once.
    put(region);
    ++written;
  }
  return written;
}

}  // namespace

// Uses region as its working buffer, which is left in the state of the last key written. Each key
// is a separate append, so if one fails, the records before it have already been handed to the
// file.
int32_t AppendGigaRegion(Asker& asker, const std::string& path, ByteBuffer& region, int32_t lowKey, int32_t highKey,
                         bool perKey, const std::vector<double>* values) {
  return MakeGigaRegionRecords(region, lowKey, highKey, perKey, values,
                               [&](const ByteBuffer& record) { WriteGigaRegionRecords(asker, path, record); });
}

// Collects the records in memory, so that many regions can go to the file with one
// WriteGigaRegionRecords call.
int32_t AppendGigaRegion(ByteBuffer& records, ByteBuffer& region, int32_t lowKey, int32_t highKey, bool perKey,
                         const std::vector<double>* values) {
  return MakeGigaRegionRecords(region, lowKey, highKey, perKey, values,
                               [&](const ByteBuffer& record) { records.append(record); });
}

void WriteGigaRegionRecords(Asker& asker, const std::string& path, const ByteBuffer& records) {
  if (!AppendBytesToFile(asker, path, records))
    throw Error(err::kDeviceIO, "cannot append a region to " + path, kSource);
}

}  // namespace velunor::giga
