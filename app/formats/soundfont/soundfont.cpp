/*
 * Reads the preset, instrument and sample lists of a SoundFont image and turns them into resolved
 * generator values, sample headers and a flat list of zone pairs. Chunk positions and record
 * counts come first; bag indexes then lead to runs of generator records, and a zone is handed
 * around as the byte offset of its first record. To resolve a cell, the code finds the record that
 * owns the zone, puts that record's global zone beneath it and adds the preset values to the
 * instrument values. While a SoundFontGlobalsScope for the image is alive, positions and zone
 * owners are looked up once and kept there.
 */
#include "formats/soundfont/soundfont.h"

#include <algorithm>
#include <cstdlib>

#include "formats/soundfont/sf2_generators.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/numbers.h"
#include "foundation/settings.h"
#include "model/zonerects.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"

namespace velunor::giga {

using namespace xutil;

// Asking for a cell through this overload allocates the layer's 16384 cells if it has none yet,
// even when the caller only reads. The const overload leaves the grid as it is.
SoundFontZoneCell& SoundFontZoneGrid::at(int32_t slot, int32_t key, int32_t vel) {
  if (slot < 0 || slot >= slots_ || key < 0 || key > 127 || vel < 0 || vel > 127) ThrowRange("zone grid cell");
  auto& cells = layers_[static_cast<size_t>(slot)];
  if (cells.empty()) cells.resize(128 * 128);
  // Key 60 at velocity 100 is cell 60 * 128 + 100 = 7780, so the velocities of a key are
  // neighbours.
  return cells[static_cast<size_t>(key) * 128 + static_cast<size_t>(vel)];
}
const SoundFontZoneCell& SoundFontZoneGrid::at(int32_t slot, int32_t key, int32_t vel) const {
  if (slot < 0 || slot >= slots_ || key < 0 || key > 127 || vel < 0 || vel > 127) ThrowRange("zone grid cell");
  // Static, because the function returns a reference that must outlive the call.
  static const SoundFontZoneCell kEmpty{};
  const auto& cells = layers_[static_cast<size_t>(slot)];
  return cells.empty() ? kEmpty : cells[static_cast<size_t>(key) * 128 + static_cast<size_t>(vel)];
}

namespace {

// lo and hi mean something only where limited is true.
struct Limit {
  int16_t def;
  bool limited;
  int32_t lo, hi;
};

// The lookups below index kSfGens with any number under kSoundFontGenerators, so both counts must
// stay equal.
static_assert(kSoundFontGenerators == static_cast<int>(kSfGenCount));

constexpr int Num(SfGen g) { return static_cast<int>(g); }

// The default and clamp of generator g (a number past the list: 0, not clamped).
Limit LimitOf(int g) {
  if (g < 0 || g >= kSoundFontGenerators) return {0, false, 0, 0};
  const SfGenInfo& info = kSfGens[static_cast<size_t>(g)];
  return {info.defaultValue, info.limited, info.lo, info.hi};
}

// Generators a preset zone may not set (sample offsets, key and velocity overrides, sample mode,
// exclusive class, root key), and the link generators.
bool PresetMayNotSet(int g) {
  // A number past the list answers false, so callers must drop such numbers themselves, as
  // ApplyRecords does before it asks.
  return g >= 0 && g < kSoundFontGenerators && !kSfGens[static_cast<size_t>(g)].presetMaySet;
}

using Pdta = SoundFontChunks;

// The search starts behind the chunk found before and, if that fails, once more from byte 12
// behind the RIFF header. Lists in an unusual order are therefore still found.
int64_t Need(const ByteBuffer& img, const char* tag, int64_t from) {
  int64_t p = FindChunk(img, tag, from);
  if (p <= 0) p = FindChunk(img, tag, 12);
  if (p <= 0) ThrowFormat(std::string("SoundFont without its ") + tag + " chunk", "SoundFont");
  return p;
}

// The count includes the record that closes the list, so loops over real entries run while r + 1 <
// count. Bytes that do not fill a whole record are not counted.
int64_t Count(const ByteBuffer& img, int64_t chunk, int64_t rec) {
  const int64_t size = GetDWordLE(img, chunk + 4);
  if (!img.Contains(chunk + 8, size)) ThrowFormat("SoundFont chunk runs past the end of the file", "SoundFont");
  return size / rec;
}

Pdta ReadPdta(const ByteBuffer& img) {
  Pdta d;
  d.phdr = Need(img, "phdr", 12);
  d.pbag = Need(img, "pbag", d.phdr);
  d.pgen = Need(img, "pgen", d.pbag);
  d.inst = Need(img, "inst", d.pgen);
  d.ibag = Need(img, "ibag", d.inst);
  d.igen = Need(img, "igen", d.ibag);
  d.shdr = Need(img, "shdr", d.igen);
  d.nPhdr = Count(img, d.phdr, 38);
  d.nPbag = Count(img, d.pbag, 4);
  d.nPgen = Count(img, d.pgen, 4);
  d.nInst = Count(img, d.inst, 22);
  d.nIbag = Count(img, d.ibag, 4);
  d.nIgen = Count(img, d.igen, 4);
  d.nShdr = Count(img, d.shdr, 46);
  return d;
}

// The generator index of bag b (clamped to the generator count: a corrupt index ends the zone there).
int64_t BagGen(const ByteBuffer& img, int64_t bagChunk, int64_t nBag, int64_t b, int64_t nGen) {
  if (b < 0 || b >= nBag) ThrowFormat("SoundFont bag index " + std::to_string(b) + " outside its list", "SoundFont");
  return std::min<int64_t>(GetWordLE(img, bagChunk + 8 + 4 * b), nGen);
}

// Holds record indexes, not offsets: the zone's bytes begin at the generator chunk + 8 + 4 *
// first. A count of 0 is a valid, empty zone.
struct Zone {
  int64_t first;  // generator index
  int64_t count;
};

// The zones of record r of a header list (rec bytes, bag index at bagField).
std::vector<Zone> ZonesOf(const ByteBuffer& img, int64_t hdr, int64_t nHdr, int64_t rec, int64_t bagField,
                          int64_t bag, int64_t nBag, int64_t nGen, int64_t r) {
  std::vector<Zone> out;
  // The closing record has no zones, and a real record needs its successor to know where its bags
  // end.
  if (r < 0 || r + 1 >= nHdr) return out;
  const int64_t b0 = GetWordLE(img, hdr + 8 + rec * r + bagField);
  const int64_t b1 = GetWordLE(img, hdr + 8 + rec * (r + 1) + bagField);
  // Bag indexes 5 and 8 in neighbouring records give zones 5, 6 and 7. The second condition is
  // needed because a zone ends where the next bag begins.
  for (int64_t b = b0; b < b1 && b + 1 < nBag; ++b) {
    int64_t g0 = BagGen(img, bag, nBag, b, nGen);
    int64_t g1 = BagGen(img, bag, nBag, b + 1, nGen);
    // Falling indexes become an empty zone instead of a negative count. It is still added, so
    // zones[0] remains the record's first bag, which GlobalOfRecord relies on.
    out.push_back({g0, std::max<int64_t>(0, g1 - g0)});
  }
  return out;
}

// The link to an instrument or sample closes an ordinary zone, so the last generator tells what
// kind of zone this is. An empty zone gives -1, which matches no generator.
int LastGen(const ByteBuffer& img, int64_t genChunk, const Zone& z) {
  if (z.count <= 0) return -1;
  return img[genChunk + 8 + 4 * (z.first + z.count - 1)];
}

// The header, bag and generator lists of presets or instruments.
struct HeaderLists {
  // One description for both levels, so the same walks serve presets and instruments: rec is the
  // record size, field the place of the bag index in it, terminal the generator that closes an
  // ordinary zone.
  int64_t hdr, nHdr, rec, field, bag, nBag, gen, nGen;
  int terminal;
};
HeaderLists ListsOf(const Pdta& d, bool preset) {
  // The values are matched by position, so their order must follow the fields of HeaderLists.
  return {preset ? d.phdr : d.inst, preset ? d.nPhdr : d.nInst, preset ? 38 : 22, preset ? 24 : 20,
          preset ? d.pbag : d.ibag, preset ? d.nPbag : d.nIbag, preset ? d.pgen : d.igen, preset ? d.nPgen : d.nIgen,
          preset ? Num(SfGen::kInstrument) : Num(SfGen::kSampleID)};
}

// The generator index of a zone named by the offset of its first generator; -1 for an offset that names none.
int64_t FirstGenOf(const HeaderLists& l, int64_t zoneOffset) {
  // Reverses gen + 8 + 4 * index: with gen at 1000, offset 1048 gives 10 and offset 1050 gives -1.
  // There is no upper bound here; an index past the list simply finds no owner.
  const int64_t at = zoneOffset - l.gen - 8;
  return at < 0 || at % 4 != 0 ? -1 : at / 4;
}

// Calls owns(r, g) for the generator index g of every bag of record r, record by record, until it says stop.
template <class Visit>
void ForEachRecordBag(const ByteBuffer& img, const HeaderLists& l, const Visit& owns) {
  for (int64_t r = 0; r + 1 < l.nHdr; ++r) {
    const int64_t b0 = GetWordLE(img, l.hdr + 8 + l.rec * r + l.field);
    const int64_t b1 = GetWordLE(img, l.hdr + 8 + l.rec * (r + 1) + l.field);
    for (int64_t b = b0; b < b1 && b + 1 < l.nBag; ++b)
      if (owns(r, BagGen(img, l.bag, l.nBag, b, l.nGen))) return;
  }
}

// The global zone of record r (0 when it has none) and its length.
int64_t GlobalOfRecord(const ByteBuffer& img, const HeaderLists& l, int64_t r, int32_t& length) {
  length = 0;
  auto zones = ZonesOf(img, l.hdr, l.nHdr, l.rec, l.field, l.bag, l.nBag, l.nGen, r);
  // Only the first zone can be global, and only if it has generators and lacks the closing link.
  // The result 0 is free to mean "none" because no generator record lies at the start of the
  // image.
  if (zones.empty() || zones[0].count == 0 || LastGen(img, l.gen, zones[0]) == l.terminal) return 0;
  length = static_cast<int32_t>(zones[0].count * 4);
  return l.gen + 8 + 4 * zones[0].first;
}

// Reads the chunks and walks the records anew on each call; FindGlobalOnce avoids this while a
// scope is alive.
int64_t FindGlobal(const ByteBuffer& img, int64_t zoneOffset, int32_t& length, bool preset) {
  length = 0;
  const HeaderLists l = ListsOf(ReadPdta(img), preset);
  // The zone is named by the offset of its first generator; the first record that lists it owns it.
  const int64_t first = FirstGenOf(l, zoneOffset);
  if (first < 0) return 0;
  int64_t owner = -1;
  ForEachRecordBag(img, l, [&](int64_t r, int64_t g) {
    if (g != first) return false;
    owner = r;
    return true;
  });
  return owner < 0 ? 0 : GlobalOfRecord(img, l, owner, length);
}

// The set flags tell a stored 0 from a generator that was not given: the first replaces the
// default at the instrument level, the second leaves it in force.
struct Level {
  std::array<int32_t, kSoundFontGenerators> value{};
  std::array<bool, kSoundFontGenerators> set{};
};

void ApplyRecords(const ByteBuffer& img, int64_t offset, int64_t length, Level& level, bool preset) {
  // Offset 0 is how the global zone lookup reports "none", so the result can be passed in without
  // a test.
  if (offset <= 0 || length <= 0) return;
  img.Check(offset, length);
  for (int64_t p = offset; p + 4 <= offset + length; p += 4) {
    const int g = img[p];
    // Numbers past the list would index outside the arrays of Level.
    if (g >= kSoundFontGenerators) continue;
    if (preset ? PresetMayNotSet(g) : (g == Num(SfGen::kInstrument))) continue;
    // A later record overwrites an earlier one. Callers rely on this by applying the global zone
    // before the local one.
    level.value[static_cast<size_t>(g)] = GetIntLE(img, p + 2);
    level.set[static_cast<size_t>(g)] = true;
  }
}

}  // namespace

SoundFontChunks ReadSoundFontChunks(const ByteBuffer& image) { return ReadPdta(image); }

int16_t SoundFontGeneratorDefault(int gen) { return LimitOf(gen).def; }

void LimitSoundFontGenerator(int gen, int32_t& value) {
  Limit l = LimitOf(gen);
  if (l.limited) value = std::clamp(value, l.lo, l.hi);
}

void ReadSoundFontSampleHeader(const ByteBuffer& image, int64_t offset, SampleInfo& r) {
  image.Check(offset, 46);
  r.SS = static_cast<int32_t>(GetDWordLE(image, offset + 20));
  r.SE = static_cast<int32_t>(GetDWordLE(image, offset + 24));
  r.LS = static_cast<int32_t>(GetDWordLE(image, offset + 28));
  r.LE = static_cast<int32_t>(GetDWordLE(image, offset + 32));
  // The loop points are kept between the start and the last sample point: start 1000 and end 5000
  // turn a loop end of 5000 into 4999. With an end at or before the start, max keeps hi at the
  // start, since std::clamp needs lo <= hi.
  const int32_t hi = std::max(r.SS, SaturateInt32(int64_t{r.SE} - 1));
  r.LS = std::clamp(r.LS, r.SS, hi);
  r.LE = std::clamp(r.LE, r.SS, hi);
}

namespace {
// The innermost live scope; the ones around it are reached through outer.
SoundFontGlobalsScope* g_globals = nullptr;

// The scope of this image, if one is alive.
SoundFontGlobalsScope* ScopeOf(const ByteBuffer& image) {
  // Images are compared by address, so an equal copy does not use the scope. The outer scopes are
  // not searched either.
  return g_globals && &g_globals->image == &image ? g_globals : nullptr;
}

int64_t SampleHeaderChunk(const ByteBuffer& image) {
  SoundFontGlobalsScope* scope = ScopeOf(image);
  if (!scope) return Need(image, "shdr", 12);
  // The position stays in the scope, so reading many sample headers in turn searches for the chunk
  // once.
  if (!scope->sampleHeaders) scope->sampleHeaders = Need(image, "shdr", 12);
  return *scope->sampleHeaders;
}
}  // namespace

void GetSoundFontSampleInfo(const ByteBuffer& image, int32_t n, SampleInfo& r) {
  int64_t shdr = SampleHeaderChunk(image);
  if (n < 0 || n >= Count(image, shdr, 46)) ThrowFormat("SoundFont sample " + std::to_string(n) + " does not exist");
  const int64_t at = shdr + 8 + 46 * int64_t{n};
  r.Name = Trim(CutNul(image.Slice(at, 20).ToString()));
  ReadSoundFontSampleHeader(image, at, r);
  // Kept before SS is cleared, because the other three become relative to it: 1000, 5000, 2000,
  // 4999 turn into 0, 4000, 1000, 3999.
  const int32_t start = r.SS;
  r.SS = 0;
  r.SE = SaturateInt32(int64_t{r.SE} - start);
  r.LS = SaturateInt32(int64_t{r.LS} - start);
  r.LE = SaturateInt32(int64_t{r.LE} - start);
  r.SampleRate = static_cast<int32_t>(GetDWordLE(image, at + 36));
  r.RootKey = image[at + 40];
  // The correction is a signed byte: 0xFB means -5.
  r.FineTune = static_cast<int8_t>(image[at + 41]);
  // The cast makes types with the top bit set negative, so 0x8001 counts as one channel just like
  // 1, while 2 and 4 give two.
  r.Channels = static_cast<uint8_t>(static_cast<int16_t>(GetWordLE(image, at + 44)) < 2 ? 1 : 2);
}

// The results are shifts to add to the header's positions, not positions themselves. A coarse step
// is 32768 sample points: coarse 2 and fine 100 give 65636. Even the extreme 16-bit values stay
// within 32 bits.
SampleInfo GetSoundFontSampleOffsets(const SoundFontGenerators& g) {
  SampleInfo r;
  r.SS = Gen(g, SfGen::kStartAddrsCoarseOffset) * 32768 + Gen(g, SfGen::kStartAddrsOffset);
  r.SE = Gen(g, SfGen::kEndAddrsCoarseOffset) * 32768 + Gen(g, SfGen::kEndAddrsOffset);
  r.LS = Gen(g, SfGen::kStartloopAddrsCoarseOffset) * 32768 + Gen(g, SfGen::kStartloopAddrsOffset);
  r.LE = Gen(g, SfGen::kEndloopAddrsCoarseOffset) * 32768 + Gen(g, SfGen::kEndloopAddrsOffset);
  return r;
}

namespace {
int64_t FindGlobalOnce(const ByteBuffer& image, int64_t zoneOffset, int32_t& length, bool preset) {
  SoundFontGlobalsScope* scope = ScopeOf(image);
  if (!scope) return FindGlobal(image, zoneOffset, length, preset);
  length = 0;
  // The owner of every zone, listed in one pass on first use (as FindGlobal finds it: the first record).
  auto& owners = scope->owners[preset ? 1 : 0];
  // Both levels share the chunk positions, while each has its own owner table. What is kept here
  // holds only as long as the image's lists do not change during the scope.
  if (!scope->chunks) scope->chunks = ReadPdta(image);
  const HeaderLists l = ListsOf(*scope->chunks, preset);
  if (!owners) {
    owners.emplace();
    ForEachRecordBag(image, l, [&](int64_t r, int64_t g) {
      // emplace keeps the entry already there, so the first record that lists a generator index
      // wins. Returning false lets the walk run through the whole list.
      owners->emplace(g, r);
      return false;
    });
  }
  const int64_t first = FirstGenOf(l, zoneOffset);
  const auto owner = first < 0 ? owners->end() : owners->find(first);
  return owner == owners->end() ? 0 : GlobalOfRecord(image, l, owner->second, length);
}
}  // namespace

// Scopes nest: each remembers the one before it and restores it at its end. They must therefore
// end in the reverse order of their start.
SoundFontGlobalsScope::SoundFontGlobalsScope(const ByteBuffer& img) : image(img), outer(g_globals) { g_globals = this; }
SoundFontGlobalsScope::~SoundFontGlobalsScope() { g_globals = outer; }

int64_t FindSoundFontInstrumentGlobalZone(const ByteBuffer& image, int64_t zoneOffset, int32_t& length) {
  return FindGlobalOnce(image, zoneOffset, length, false);
}
int64_t FindSoundFontPresetGlobalZone(const ByteBuffer& image, int64_t zoneOffset, int32_t& length) {
  return FindGlobalOnce(image, zoneOffset, length, true);
}

void ResolveSoundFontZone(const ByteBuffer& image, const SoundFontZoneCell& cell, SoundFontGenerators& out) {
  Level inst, preset;
  // Offsets of 0 or below leave a level empty. An instrument placed on its own has presetZone 0
  // and so resolves without preset values.
  if (cell.instZone > 0) {
    int32_t glen = 0;
    int64_t global = FindSoundFontInstrumentGlobalZone(image, cell.instZone, glen);
    ApplyRecords(image, global, glen, inst, false);
    ApplyRecords(image, cell.instZone, cell.instLength, inst, false);  // local overrides global
  }
  if (cell.presetZone > 0) {
    int32_t glen = 0;
    int64_t global = FindSoundFontPresetGlobalZone(image, cell.presetZone, glen);
    ApplyRecords(image, global, glen, preset, true);
    ApplyRecords(image, cell.presetZone, cell.presetLength, preset, true);
  }
  for (int g = 0; g < kSoundFontGenerators; ++g) {
    // Instrument values replace the default, preset values are added to the result. The limit
    // comes after the sum, so 500 and -700 are judged as -200, not one by one.
    int32_t v = inst.set[static_cast<size_t>(g)] ? inst.value[static_cast<size_t>(g)] : SoundFontGeneratorDefault(g);
    if (preset.set[static_cast<size_t>(g)]) v += preset.value[static_cast<size_t>(g)];  // offsets add
    LimitSoundFontGenerator(g, v);
    // Generators without limits of their own can still leave the 16-bit range: 32767 + 100 is held
    // at 32767, where a bare cast would turn negative.
    out[static_cast<size_t>(g)] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
  }
}

void ResolveSoundFontGenerators(const ByteBuffer& image, const SoundFontZoneGrid& grid, SoundFontGenerators& out,
                                int32_t slot, int32_t key, int32_t vel) {
  // The grid is const here, so a slot without cells yields the shared empty cell and nothing is
  // allocated.
  ResolveSoundFontZone(image, grid.at(slot, key, vel), out);
}

void CopyZoneGrid(const SoundFontZoneGrid& source, SoundFontZoneGrid& dest) { dest = source; }

void ScanSoundFontZoneRectangles(const SoundFontZoneGrid& grid,
                                 const std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t)>& visit) {
  // Only the layers that were reached are walked (an object fills few of its layers), in order, under their
  // own numbers; the walk passes over a reached layer without a zone by itself. Cells of one rectangle name
  // the same instrument zone under the same preset zone: a preset that layers one instrument at several
  // velocity (or key) ranges, each zone with its own generators, keeps those ranges apart.
  std::vector<int32_t> layers;
  // Runs parallel to layers: with layers 0 and 3 reached, the walk sees slots 0 and 1, and visit
  // gets 0 and 3 back. The pointers hold only while the grid's layers are not reallocated.
  std::vector<const SoundFontZoneCell*> cellsOf;
  for (int32_t s = 0; s < grid.slots(); ++s) {
    if (const SoundFontZoneCell* first = grid.layer(s)) {
      layers.push_back(s);
      cellsOf.push_back(first);
    }
  }
  // The walk asks only for cells in range.
  auto cell = [&](int32_t s, int32_t k, int32_t v) -> const SoundFontZoneCell& {
    return cellsOf[static_cast<size_t>(s)][k * 128 + v];
  };
  ScanZoneRectanglesWith(
      static_cast<int32_t>(layers.size()), [&](int32_t s, int32_t k, int32_t v) { return cell(s, k, v).presetZone >= 0; },
      [&](int32_t s, int32_t k0, int32_t v0, int32_t k, int32_t v) {
        const SoundFontZoneCell &a = cell(s, k, v), &b = cell(s, k0, v0);
        // The zone offsets serve as identity, so no generator values need to be compared.
        return a.instZone == b.instZone && a.presetZone == b.presetZone;
      },
      [&](int32_t s, int32_t loKey, int32_t hiKey, int32_t loVel, int32_t hiVel) {
        visit(layers[static_cast<size_t>(s)], loKey, hiKey, loVel, hiVel);
      });
}

// Gives one entry for each preset zone paired with each sample zone of its instrument: two preset
// zones on an instrument with three sample zones make six. File order is kept.
std::vector<SoundFontZonePair> ListSoundFontZones(const ByteBuffer& img) {
  std::vector<SoundFontZonePair> out;
  const Pdta d = ReadPdta(img);
  auto range = [&](int64_t gen, const Zone& z, SfGen id, int32_t& lo, int32_t& hi) {
    for (int64_t i = 0; i < z.count; ++i) {
      int64_t p = gen + 8 + 4 * (z.first + i);
      if (img[p] == Num(id)) {
        // Each range record narrows what is there already, so the order of the four calls below
        // does not matter: 36-72 in the preset and 60-96 in the instrument give 60-72. Ranges that
        // do not meet end with lo above hi, and the pair is still listed.
        lo = std::max<int32_t>(lo, img[p + 2]);
        hi = std::min<int32_t>(hi, img[p + 3]);
      }
    }
  };
  for (int64_t p = 0; p + 1 < d.nPhdr; ++p) {
    const int64_t rec = d.phdr + 8 + 38 * p;
    auto pzones = ZonesOf(img, d.phdr, d.nPhdr, 38, 24, d.pbag, d.nPbag, d.nPgen, p);
    for (size_t zi = 0; zi < pzones.size(); ++zi) {
      const Zone& pz = pzones[zi];
      if (LastGen(img, d.pgen, pz) != Num(SfGen::kInstrument)) continue;
      const int64_t instIndex = GetWordLE(img, d.pgen + 8 + 4 * (pz.first + pz.count - 1) + 2);
      // The closing record is not an instrument: with 5 records, indexes 0 to 3 are valid and 4
      // throws. The sample check below follows the same rule.
      if (instIndex + 1 >= d.nInst) ThrowFormat("SoundFont preset names a missing instrument", "SoundFont");
      auto izones = ZonesOf(img, d.inst, d.nInst, 22, 20, d.ibag, d.nIbag, d.nIgen, instIndex);
      for (auto& iz : izones) {
        if (LastGen(img, d.igen, iz) != Num(SfGen::kSampleID)) continue;
        SoundFontZonePair z;
        z.preset = static_cast<int32_t>(p);
        z.presetName = Trim(CutNul(img.Slice(rec, 20).ToString()));
        z.program = GetWordLE(img, rec + 20);
        z.bank = GetWordLE(img, rec + 22);
        z.instrument = static_cast<int32_t>(instIndex);
        z.instrumentName = Trim(CutNul(img.Slice(d.inst + 8 + 22 * instIndex, 20).ToString()));
        // Stored as byte offsets and byte lengths, the form ResolveSoundFontZone takes, so the
        // cell can be resolved without a grid.
        z.cell.presetZone = static_cast<int32_t>(d.pgen + 8 + 4 * pz.first);
        z.cell.presetLength = static_cast<int32_t>(4 * pz.count);
        z.cell.instZone = static_cast<int32_t>(d.igen + 8 + 4 * iz.first);
        z.cell.instLength = static_cast<int32_t>(4 * iz.count);
        z.sampleId = GetWordLE(img, d.igen + 8 + 4 * (iz.first + iz.count - 1) + 2);
        if (z.sampleId + 1 >= d.nShdr) ThrowFormat("SoundFont zone names a missing sample", "SoundFont");
        range(d.pgen, pz, SfGen::kKeyRange, z.loKey, z.hiKey);
        range(d.pgen, pz, SfGen::kVelRange, z.loVel, z.hiVel);
        range(d.igen, iz, SfGen::kKeyRange, z.loKey, z.hiKey);
        range(d.igen, iz, SfGen::kVelRange, z.loVel, z.hiVel);
        // A global instrument zone's ranges apply to zones that do not set their own.
        out.push_back(z);
      }
    }
  }
  return out;
}

}  // namespace velunor::giga
