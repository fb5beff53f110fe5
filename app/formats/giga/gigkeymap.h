// Layers and velocity zones of .gig regions, and the region records they fill.
//
// A key map spreads a source instrument over cells addressed by plane, velocity (0..127), key (0..127) and
// layer (8 layers when the setting GigaFormat is not 0, else 4). Plane 0 holds the cell's sample (a pool
// index or a source reference; -1 empty); the converter decides what the other planes carry. The flat map
// has one plane and is addressed by layer, key and velocity. Along the velocities of one key and layer a
// run is a stretch of equal cells: a layer needs as many velocity zones as it has runs.
//
// Region record (gigwrite.h): head 288 | n sub-regions of 204 | tail 30. The head holds the key range at
// 20/22, the velocity range at 24/26, the sub-region count at 104, the dimension definitions at 108 + 8 i
// (type, bits, bit position, mask) and the sample index table at 148 + 4 k.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {
class Asker;
}

namespace velunor::giga {

inline constexpr uint8_t kDimChannel = 128, kDimLayer = 129, kDimVelocity = 130;

enum LayerStereoMode : int32_t { kNoSamples = 0, kAllStereo = 1, kAllMono = 2, kMixedChannels = 3 };

// 8 when GigaFormat is not 0, else 4.
int32_t GigaLayerCount();

class GigaKeyMap {
 public:
  GigaKeyMap(int32_t planes, int32_t layers);
  int32_t planes() const { return planes_; }
  int32_t layers() const { return layers_; }
  int32_t& at(int32_t plane, int32_t velocity, int32_t key, int32_t layer) {
    return cells_[Index(plane, velocity, key, layer)];
  }
  int32_t at(int32_t plane, int32_t velocity, int32_t key, int32_t layer) const {
    return cells_[Index(plane, velocity, key, layer)];
  }
  // The cells of one plane at one velocity: 128 keys of layers() cells each, key by key, so that the cell
  // of key k and layer l is row[k * layers() + l]. Throws as at() does for a plane or velocity outside.
  const int32_t* row(int32_t plane, int32_t velocity) const { return &cells_[Index(plane, velocity, 0, 0)]; }
  int32_t* row(int32_t plane, int32_t velocity) { return &cells_[Index(plane, velocity, 0, 0)]; }

 private:
  // Throws velunor::Error (err::kSubscriptOutOfRange) for a cell outside the map.
  [[noreturn]] static void OutsideMap();
  size_t Index(int32_t plane, int32_t velocity, int32_t key, int32_t layer) const {
    if (plane < 0 || plane >= planes_ || velocity < 0 || velocity > 127 || key < 0 || key > 127 || layer < 0 ||
        layer >= layers_)
      OutsideMap();
    return ((static_cast<size_t>(plane) * 128 + static_cast<size_t>(velocity)) * 128 + static_cast<size_t>(key)) *
               static_cast<size_t>(layers_) + static_cast<size_t>(layer);
  }
  int32_t planes_, layers_;
  std::vector<int32_t> cells_;
};

class GigaFlatMap {
 public:
  explicit GigaFlatMap(int32_t layers);
  int32_t layers() const { return layers_; }
  int32_t& at(int32_t layer, int32_t key, int32_t velocity);
  int32_t at(int32_t layer, int32_t key, int32_t velocity) const;

 private:
  int32_t layers_;
  std::vector<int32_t> cells_;
};

struct GigaSplitState {
  explicit GigaSplitState(int32_t layers)
      : SplitsAvailable(static_cast<size_t>(layers), 0), SplitsMade(static_cast<size_t>(layers), 0),
        LastTopVelocity(static_cast<size_t>(layers), 0) {}
  std::vector<int32_t> SplitsAvailable;  // zones - runs: extra zones the layer may still make by halving
  std::vector<int32_t> SplitsMade;
  std::vector<int32_t> LastTopVelocity;  // upper velocity of the last zone handed out
};

// SplitsAvailable[L] = zones - the runs of layer L at key (plane 0; the plane given; the flat map).
void CountGigaVelocityRuns(GigaSplitState& state, const GigaKeyMap& map, int32_t zones, int32_t key);
void CountGigaVelocityRunsInPlane(GigaSplitState& state, const GigaKeyMap& map, int32_t zones, int32_t key,
                                  int32_t plane);
void CountGigaVelocityRunsFlat(GigaSplitState& state, const GigaFlatMap& map, int32_t zones, int32_t key);

// Adds the layers that hold a sample at key (plane 0: a cell of 0 or more) to layers, sets firstSample to
// the first such cell of the last such layer, raises zones to the most runs of any layer, then fits the
// counts (FitGigaDimensionCounts). The plane twin counts cells above 0 of its plane; the flat twin looks at
// the velocities from startVelocity and sets firstSample to 0.
void CountGigaLayersAndVelocities(const GigaKeyMap& map, int32_t key, ByteBuffer& region, int32_t& firstSample,
                                  int32_t& layers, int32_t& zones, int32_t stereoMode, std::string& alerts);
void CountGigaLayersAndVelocitiesInPlane(const GigaKeyMap& map, int32_t key, ByteBuffer& region,
                                         int32_t& firstSample, int32_t& layers, int32_t& zones,
                                         int32_t stereoMode, std::string& alerts, int32_t plane);
void CountGigaLayersAndVelocitiesFlat(const GigaFlatMap& map, int32_t key, ByteBuffer& region, int32_t& firstSample,
                                      int32_t& layers, int32_t& zones, int32_t stereoMode, std::string& alerts,
                                      int32_t startVelocity = 0);

// Rounds layers (1, 2, 4, 8) and zones so that layers x zones (x 2 for stereo) fits 32 sub-regions, adds an
// alert line (and a log line) for every reduction, naming the region's key range (bytes 20 and 22, which the
// caller writes first), writes the dimension definitions and adds the sub-region count at 104.
void FitGigaDimensionCounts(ByteBuffer& region, int32_t& layers, int32_t& zones, int32_t stereoMode,
                            std::string& alerts);

// The upper velocity of the next zone of the n-th layer that has a sample at key (layer: which layer that
// is; a layer past those with samples is an empty one, all of whose zones end at 127). A run longer than
// its share is halved while the layer may still split. subRegion is reloaded from the GSRG template.
// subTemplate, when given, is the GSRG record already loaded.
int32_t GetNextGigaVelocityRange(GigaSplitState& state, const GigaKeyMap& map, int32_t key, int32_t n,
                                 int32_t& layer, ByteBuffer& subRegion, const ByteBuffer* subTemplate = nullptr);
int32_t GetNextGigaVelocitySplit(GigaSplitState& state, const GigaKeyMap& map, int32_t key, int32_t n,
                                 int32_t& layer, ByteBuffer& subRegion, int32_t plane);
// templatePosition: 0 at the first call, which loads the template and stores 1; later calls copy the record
// kept from the first call.
int32_t GetNextGigaVelocityRangeFlat(GigaSplitState& state, const GigaFlatMap& map, int32_t key, int32_t n,
                                     int32_t& layer, ByteBuffer& subRegion, int64_t& templatePosition);

// What the stereo test needs to know of a source's samples. Kinds 4 (E-mu), 1 (Ensoniq), 225, 251, 271
// mark their samples in the key map (plane 1 for kind 4 above 0, plane 0 above 0 for kind 1, plane 0 from 0
// for the others) and a stereo sample with plane 2 above 0. The others (5 Roland, 2 Akai, 212 Kurzweil)
// name the sample of a plane-0 cell: a name ending in "-L", " L", "-R" or " R" is stereo when names holds
// its partner; an Akai name "#V#X#Q#n" is pool wave n of the pool file (stereo with two channels); a
// Kurzweil sample is stereo when headerStereo says so; any other sample is mono.
struct GigaLayerSamples {
  int32_t kind = 0;
  std::function<std::string(int32_t cell)> nameOf;
  std::vector<std::string> names;
  std::function<bool(int32_t cell)> headerStereo;
  std::string poolPath;
  ByteBuffer poolTable;
};
// The LayerStereoMode of the samples used at key (each run of equal cells looked at once).
int32_t GetGigaLayerStereoMode(const GigaKeyMap& map, int32_t key, const GigaLayerSamples& samples);

// Makes the samples at key uniform in channels: for each run of one sample along the velocities of each
// layer (plane 0; plane 1 for kinds 209 and 210), poolIndexOf gives its pool wave; a stereo wave without a
// version yet gets its two mono versions at the end of the pool (versionMap[wave] = the left one's index,
// the right one follows), and a run marked 1 in the marker plane (4; 2 for kinds 209 and 210) is copied
// into the first layer that is empty at the run's first velocity (plane 0 and the converter's planes 1, 2
// and 3 (not for kind 2), 4 and 5 too for kind 6), so that the right half has a layer of its own.
void MatchGigaLayerChannels(std::vector<int32_t>& versionMap, GigaKeyMap& map, int32_t key, ByteBuffer& poolTable,
                            const std::string& poolPath, const std::function<int32_t(int32_t cell)>& poolIndexOf,
                            int32_t kind);

// The region head (GPRG), a sub-region (GSRG) and the 30-byte dimension tail.
void LoadGigaRegionTemplates(ByteBuffer& region, ByteBuffer& subRegion, ByteBuffer& tail);
// Links sub-region k to the blank wave of the mode (1 stereo: the high half of blankNumbers; 2 and 3 mono:
// the low half), silent (gain 960) and unlooped.
void SetGigaRegionSampleNumber(ByteBuffer& region, ByteBuffer& subRegion, int32_t k, uint32_t blankNumbers,
                               int32_t mode);
// Completes an assembled record: the region list size, the 3prg list size, the region's copy of the first
// sub-region's wsmp chunk and its wlnk pool index.
void FixGigaRegionSizes(ByteBuffer& region);
// Appends the record once, or once per key from lowKey to highKey (a one-key region each); sub-regions
// marked 1 in their key-tracking byte (172) are tuned per key so that every key sounds alike, those marked
// 2 do not follow the key. values (128 per key) scale the gain words: w' = clamp(960 - v (960 - w), 0, 960)
// (1 keeps them). Returns the number of records appended.
int32_t AppendGigaRegion(Asker& asker, const std::string& path, ByteBuffer& region, int32_t lowKey, int32_t highKey,
                         bool perKey, const std::vector<double>* values = nullptr);
// The same into records, for a writer that gathers the regions of an instrument and writes them at once
// (WriteGigaRegionRecords).
int32_t AppendGigaRegion(ByteBuffer& records, ByteBuffer& region, int32_t lowKey, int32_t highKey, bool perKey,
                         const std::vector<double>* values = nullptr);
// Appends gathered region records to the file at path; a failure is the one AppendGigaRegion reports.
void WriteGigaRegionRecords(Asker& asker, const std::string& path, const ByteBuffer& records);

}  // namespace velunor::giga
