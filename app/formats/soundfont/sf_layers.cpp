/*
 * Fills a grid of key, velocity and layer cells from the bag and generator records of one
 * instrument at a time. ScanSoundFontPresetZone first reduces a preset zone to a window and the
 * offset of its Instrument record. ConfirmGigaLayerLimit follows these to the instrument, cuts
 * each of its zones to the window and hands it to PlaceSoundFontZone. Zones placed earlier take
 * the lower layers, so the order of calls shapes the result. The LayerLimitState passed along
 * keeps the user's answer from one zone to the next.
 */
#include "formats/soundfont/sf_layers.h"

#include <algorithm>

#include "formats/soundfont/sf2_generators.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/extract_util.h"

namespace velunor::giga {

using namespace xutil;

namespace {

// The size field is read only after its 8 header bytes are checked. The division drops a partial
// record at the end: 50 bytes of 22-byte records count as 2.
int64_t Records(const ByteBuffer& img, int64_t chunk, int64_t size) {
  img.Check(chunk, 8);
  const int64_t bytes = GetDWordLE(img, chunk + 4);
  if (!img.Contains(chunk + 8, bytes)) ThrowFormat("SoundFont chunk runs past the end of the file", "SoundFont");
  return bytes / size;
}

// Keys and velocities are in range.
bool RectangleFree(const SoundFontZoneGrid& grid, int32_t layer, int32_t lk, int32_t hk, int32_t lv, int32_t hv) {
  const SoundFontZoneCell* cells = grid.layer(layer);
  if (!cells) return true;
  for (int32_t k = lk; k <= hk; ++k)
    for (int32_t v = lv; v <= hv; ++v)
      if (cells[k * 128 + v].presetZone >= 0) return false;
  // Occupied means presetZone >= 0, not > 0, because an instrument placed on its own stores 0
  // there.
  return true;
}

constexpr int Num(SfGen g) { return static_cast<int>(g); }

}  // namespace

void ScanSoundFontPresetZone(const ByteBuffer& img, int64_t start, int64_t bytes, SoundFontZoneLimits& limits) {
  bool key = false, vel = false;
  for (int64_t p = start; p + 4 <= start + bytes; p += 4) {
    const int g = img[p];
    // Offset 0 can stand for "not found yet" because a chunk header always lies before the
    // records. The caller must pass limits with instrumentGen still 0, or the old offset stays.
    if (g == Num(SfGen::kInstrument) && limits.instrumentGen == 0) limits.instrumentGen = p;
    if (g == Num(SfGen::kKeyRange) && !key) limits.loKey = img[p + 2], limits.hiKey = img[p + 3], key = true;
    if (g == Num(SfGen::kVelRange) && !vel) limits.loVel = img[p + 2], limits.hiVel = img[p + 3], vel = true;
  }
}

// A zone is never split over layers. With keys 0-59 in layer 0, a zone on 50-70 goes whole into
// layer 1, and a later one on 60-70 still fits layer 0.
bool PlaceSoundFontZone(Asker& asker, SoundFontZoneGrid& grid, const SoundFontZoneCell& cell, int32_t loKey,
                        int32_t hiKey, int32_t loVel, int32_t hiVel, const std::string& presetName,
                        LayerLimitState& state) {
  if (state.cancelled) return false;
  // The range bytes can reach 255, so they are clamped before they index the 128 x 128 cells.
  loKey = std::clamp(loKey, 0, 127), hiKey = std::clamp(hiKey, 0, 127);
  loVel = std::clamp(loVel, 0, 127), hiVel = std::clamp(hiVel, 0, 127);
  if (loKey > hiKey || loVel > hiVel) return true;  // the windows do not meet: nothing sounds
  for (int32_t layer = 0; layer < grid.slots(); ++layer) {
    if (!RectangleFree(grid, layer, loKey, hiKey, loVel, hiVel)) continue;
    // The velocities of one key lie side by side.
    for (int32_t k = loKey; k <= hiKey; ++k) std::fill_n(&grid.at(layer, k, loVel), hiVel - loVel + 1, cell);
    return true;
  }
  // The user has already agreed to go on: this zone is dropped without a word, and later zones may
  // still find room.
  if (state.asked) return true;
  state.asked = true;
  const int answer = asker.Message("The Preset \"" + presetName + "\" uses more than " +
                                       std::to_string(grid.slots()) +
                                       " layers of sound on a particular note. Gigasampler is not capable of "
                                       "translating this entire file. Do you want to continue translating a "
                                       "partial Preset?",
                                   kOKCancel | kQuestion);
  if (answer == kCancel) state.cancelled = true;
  return !state.cancelled;
}

bool ConfirmGigaLayerLimit(Asker& asker, const ByteBuffer& image, SoundFontZoneGrid& grid, int32_t targetType,
                           SoundFontSampleUse* use, const std::string& presetName, const SoundFontZoneLimits& limits,
                           int64_t instPos, int64_t ibagPos, int64_t igenPos, int64_t presetZone,
                           int32_t presetZoneBytes, LayerLimitState& state) {
  const int64_t nInst = Records(image, instPos, 22), nBag = Records(image, ibagPos, 4);
  const int64_t nGen = Records(image, igenPos, 4);
  // With neither an index nor an Instrument record given, index stays 0 and the first record
  // behind the header at instPos is used.
  int64_t index = limits.instrumentIndex >= 0 ? limits.instrumentIndex : 0;
  if (limits.instrumentIndex < 0 && limits.instrumentGen > 0) {
    image.Check(limits.instrumentGen, 4);
    index = GetWordLE(image, limits.instrumentGen + 2);
  }
  // The last record only closes the list.
  if (index < 0 || index + 1 >= nInst)
    ThrowFormat("SoundFont preset \"" + presetName + "\" names a missing instrument", "ConfirmGigaLayerLimit");
  // Offset 42 is the bag index of the following record (22 + 20), which ends this instrument's
  // bags. The check above makes sure that record exists.
  const int64_t rec = instPos + 8 + 22 * index;
  const int64_t first = GetWordLE(image, rec + 20), next = GetWordLE(image, rec + 42);
  const auto genIndex = [&](int64_t bag) {
    if (bag < 0 || bag >= nBag) ThrowFormat("SoundFont bag index outside its list", "ConfirmGigaLayerLimit");
    return std::min<int64_t>(GetWordLE(image, ibagPos + 8 + 4 * bag), nGen);
  };
  for (int64_t b = first; b < next && b + 1 < nBag; ++b) {
    // The next bag's generator index ends this zone. If it lies below g0, max turns the zone into
    // an empty one, which is skipped.
    const int64_t g0 = genIndex(b), g1 = std::max(g0, genIndex(b + 1));
    const int64_t start = igenPos + 8 + 4 * g0, bytes = 4 * (g1 - g0);
    // A zone without a closing sampleID record is the global zone (the first) or is ignored.
    if (bytes == 0 || image[start + bytes - 4] != Num(SfGen::kSampleID)) continue;
    int32_t lk = 0, hk = 127, lv = 0, hv = 127;
    bool key = false, vel = false;
    for (int64_t p = start; p < start + bytes; p += 4) {
      if (image[p] == Num(SfGen::kKeyRange) && !key) lk = image[p + 2], hk = image[p + 3], key = true;
      if (image[p] == Num(SfGen::kVelRange) && !vel) lv = image[p + 2], hv = image[p + 3], vel = true;
    }
    SoundFontZoneCell cell;
    cell.presetZone = static_cast<int32_t>(presetZone);
    cell.presetLength = presetZoneBytes;
    cell.instZone = static_cast<int32_t>(start);
    cell.instLength = static_cast<int32_t>(bytes);
    // The overlap of both ranges is placed: a window of 40-80 and a zone of 60-127 give 60-80.
    if (!PlaceSoundFontZone(asker, grid, cell, std::max(lk, limits.loKey), std::min(hk, limits.hiKey),
                            std::max(lv, limits.loVel), std::min(hv, limits.hiVel), presetName, state))
      return false;
    // The closing record's amount is the sample number. Samples are numbered in the order of first
    // use: 7, 3, 7 gives sample 7 the number 0 and sample 3 the number 1.
    if (targetType == ft::kGig && use) {
      const int64_t s = GetWordLE(image, start + bytes - 4 + 2);
      if (s >= 0 && s < static_cast<int64_t>(use->number.size()) && use->number[static_cast<size_t>(s)] < 0)
        use->number[static_cast<size_t>(s)] = use->count++;
    }
  }
  return true;
}

}  // namespace velunor::giga
