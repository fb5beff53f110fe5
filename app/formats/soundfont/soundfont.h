// SoundFont 2 reading (sample headers, sample offsets from generators, global zones, generator resolution,
// the preset/instrument zone walk and the rectangle scan of a zone grid) and the head of a SoundFont bank.
//
// Records (little-endian):  phdr 38: name 20, preset 2, bank 2, bag 2 (+24) ...   pbag/ibag 4: gen 2, mod 2
//   pgen/igen 4: generator 1 (+0), amount s16 (+2)   inst 22: name 20, bag 2 (+20)
//   shdr 46: name 20, start +20, end +24, loop start +28, loop end +32, rate +36, key +40, correction +41,
//   link +42, type +44
// Generator resolution follows SoundFont 2.01: instrument values replace the defaults (a local zone
// overrides the instrument's global zone); preset values are offsets added to them (a local preset zone
// overrides the preset's global zone); generators that are not allowed at preset level are ignored there;
// the sum is limited to the generator's range. An unset exclusive class (57) stays 0, meaning none.
// Every index read from the file (bags, generators, samples) is checked against its chunk.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/sampleinfo.h"

namespace velunor::giga {

inline constexpr int kSoundFontGenerators = 59;
using SoundFontGenerators = std::array<int16_t, kSoundFontGenerators>;

// One cell of a preset's zone grid.
struct SoundFontZoneCell {
  int32_t presetZone = -1;   // offset of the preset zone's first pgen record; -1 empty
  int32_t instZone = 0;      // offset of the instrument zone's first igen record
  int32_t instLength = 0;    // bytes of the instrument zone's records
  int32_t presetLength = 0;  // bytes of the preset zone's records
};

// [slot][key][velocity] cells of one preset.
class SoundFontZoneGrid {
 public:
  explicit SoundFontZoneGrid(int32_t slots = 1) : slots_(slots), layers_(static_cast<size_t>(std::max(slots, 0))) {}
  int32_t slots() const { return slots_; }
  // A slot's cells are made when at() first reaches one of them for writing; until then they read empty.
  SoundFontZoneCell& at(int32_t slot, int32_t key, int32_t vel);
  const SoundFontZoneCell& at(int32_t slot, int32_t key, int32_t vel) const;
  // The 128 x 128 cells of one slot (in range), key by key; null while none was reached for writing.
  const SoundFontZoneCell* layer(int32_t slot) const {
    const auto& cells = layers_[static_cast<size_t>(slot)];
    return cells.empty() ? nullptr : cells.data();
  }

 private:
  int32_t slots_;
  std::vector<std::vector<SoundFontZoneCell>> layers_;
};

// Tag offsets and record counts of the pdta chunks (each searched after the one before). Throws Error when
// one is missing or runs past the image.
struct SoundFontChunks {
  int64_t phdr = 0, pbag = 0, pgen = 0, inst = 0, ibag = 0, igen = 0, shdr = 0;
  int64_t nPhdr = 0, nPbag = 0, nPgen = 0, nInst = 0, nIbag = 0, nIgen = 0, nShdr = 0;
};
SoundFontChunks ReadSoundFontChunks(const ByteBuffer& image);

// The defaults and limits of the generator table.
int16_t SoundFontGeneratorDefault(int gen);
void LimitSoundFontGenerator(int gen, int32_t& value);

void ReadSoundFontSampleHeader(const ByteBuffer& image, int64_t offset, SampleInfo& record);
// shdr record n (absolute start made 0; loops relative). Throws when n lies outside the shdr chunk.
void GetSoundFontSampleInfo(const ByteBuffer& image, int32_t n, SampleInfo& record);
SampleInfo GetSoundFontSampleOffsets(const SoundFontGenerators& g);
// Offset of the owning instrument's / preset's global zone records (0 when none) and their length.
int64_t FindSoundFontInstrumentGlobalZone(const ByteBuffer& image, int64_t zoneOffset, int32_t& length);
int64_t FindSoundFontPresetGlobalZone(const ByteBuffer& image, int64_t zoneOffset, int32_t& length);
// While a scope is alive, the global zone of each zone of its image is searched once, and its chunks are
// found once (a translation asks for every rectangle of every object); the image must not change
// meanwhile. Other images are searched each time.
class SoundFontGlobalsScope {
 public:
  explicit SoundFontGlobalsScope(const ByteBuffer& image);
  ~SoundFontGlobalsScope();
  SoundFontGlobalsScope(const SoundFontGlobalsScope&) = delete;
  SoundFontGlobalsScope& operator=(const SoundFontGlobalsScope&) = delete;

  const ByteBuffer& image;
  // Instruments, presets: the record that owns each zone, by the zone's first generator index.
  std::array<std::optional<std::map<int64_t, int64_t>>, 2> owners;
  // The image's chunk positions, and its first sample-header chunk, found on first use.
  std::optional<SoundFontChunks> chunks;
  std::optional<int64_t> sampleHeaders;
  SoundFontGlobalsScope* outer;
};
void ResolveSoundFontGenerators(const ByteBuffer& image, const SoundFontZoneGrid& grid, SoundFontGenerators& out,
                                int32_t slot, int32_t key, int32_t vel);
// The same for one cell given directly.
void ResolveSoundFontZone(const ByteBuffer& image, const SoundFontZoneCell& cell, SoundFontGenerators& out);
void CopyZoneGrid(const SoundFontZoneGrid& source, SoundFontZoneGrid& dest);

// Rectangles of equal instrument zones in a grid; visit(slot, loKey, hiKey, loVel, hiVel) per rectangle.
void ScanSoundFontZoneRectangles(const SoundFontZoneGrid& grid,
                                 const std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t)>& visit);

// One playable zone pair: a preset zone and an instrument zone of the instrument it names.
struct SoundFontZonePair {
  int32_t preset = 0;         // phdr index
  std::string presetName;
  int32_t program = 0;
  int32_t bank = 0;
  int32_t instrument = 0;     // inst index
  std::string instrumentName;
  SoundFontZoneCell cell;
  int32_t sampleId = -1;
  int32_t loKey = 0, hiKey = 127, loVel = 0, hiVel = 127;  // intersection of both zones' ranges
};
std::vector<SoundFontZonePair> ListSoundFontZones(const ByteBuffer& image);

// Adds the SoundFont sample extractor to the extractor table.
void RegisterSoundFontExtractors();

}  // namespace velunor::giga
