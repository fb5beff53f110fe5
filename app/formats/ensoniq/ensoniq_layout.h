// The Ensoniq instrument as an EFE image (image offset = instrument offset + 512), and the readers of its
// layers, key maps, wavesamples, envelopes and filters.
//
//   512 size (packed length)   522 name (every second byte)   552 size in blocks   556..562 patch masks
//   564 key-down mask   566 release mask   573 model (254 ASR-10, 255 EPS-16 Plus, 0 EPS)
//   572 + 4t pitch table t (2..9)   612 + 4L layer L (0..7)   644 + 4n wavesample n (1..127)
//   effect block pointer: 1160 when byte 573 is 254, else 1156
// Layer (224 bytes): +4 number word, +40/+42 velocities, +44 pitch-table selector, +46 delay, +48 key map
// (88 x 2 bytes, byte 0 the wavesample). Wavesample: +0 size, +4 number word, +34 copy-of, +40/+84/+128
// envelopes (44 bytes), +170 root key, +182 fine tune, +186 filter mode, +188/+190 cutoffs, +221 pan,
// +238 loop mode, +240/+248/+256/+264 sample start, end, loop start, loop end, +272 rate code,
// +274/+276 key run, +284 alternative loop, +288 data (16-bit big-endian).
// The instrument, layer and wavesample are described once in tools/gen/records/ensoniq_*.tsv.
// Pointers are packed (0 = absent; an image offset of 512 or less counts as absent). Every read is
// bounds-checked: a pointer past the image throws the range error instead of reading elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "formats/ensoniq/ensoniq_layer_fields.h"
#include "formats/ensoniq/ensoniq_wavesample_fields.h"
#include "foundation/bytebuffer.h"

namespace velunor::ensoniq {

inline constexpr int kLayers = 8;
inline constexpr int kWavesamples = 127;
inline constexpr int kKeys = rec::ensoniq_layer::kKeys;
inline constexpr int64_t kWavesampleHeader = rec::ensoniq_wavesample::kDataOffset;

int64_t LayerOffset(const ByteBuffer& image, int layer);           // pointer + 512
int64_t WavesampleOffset(const ByteBuffer& image, int n);          // pointer + 512; n past 127 throws
int64_t PitchTableOffset(const ByteBuffer& image, int t);          // pointer + 512
int64_t EffectPointerSlot(const ByteBuffer& image);                // 1160 or 1156, by the model byte
inline bool Present(int64_t offset) { return offset > 512; }

// Rewrites every wavesample's key run (+274, +276) from the layers' key maps; the last run visited wins.
// False after a failure (a pointer past the image, for instance); changes made so far stay.
bool FixEFE(ByteBuffer& image);

struct EnsoniqWavesampleInfo {
  int32_t Number = 0, Offset = 0, SourceNumber = 0, SourceOffset = 0, Layer = 0, LayerOffset = 0,
          SourceLayer = 0, SourceLayerOffset = 0, LowKey = 0, HighKey = 0, LowVelocity = 0, HighVelocity = 0,
          PatchUse = 0;
};
using EnsoniqEnvelopeRecord = std::array<int32_t, 18>;

// True when the layer exists, is in the patch and sounds on key-down; layerOffset gets its offset anyway.
bool IsEnsoniqLayerInPatch(const ByteBuffer& image, int64_t& layerOffset, int layer, int patch);
// The first layer whose key map names the wavesample (8 when none, 0 when the wavesample is absent);
// patchBit gets that layer's bit in patch 0's mask.
int GetEnsoniqWavesampleLayer(const ByteBuffer& image, int n, int32_t* patchBit = nullptr);
void ReadEnsoniqWavesampleInfo(const ByteBuffer& image, int n, EnsoniqWavesampleInfo& info);
bool IsEnsoniqWavesampleSameAsSource(const ByteBuffer& image, int64_t layerOffset, int64_t wavesampleOffset);
// Leading samples a conversion may cut (only for the .gig target, ft::kGig, with both starts above 4,000
// and no alternative loop), else the start offset to report instead.
void GetEnsoniqSampleStartTrim(const ByteBuffer& image, int n, int32_t targetType, int32_t& trim,
                               int32_t& startOffset);
// The next key zone of a layer from key index k on: k moves to its first key; highKey, rootKey and fineTune
// are filled. False (nothing changed) when no key from k on maps a wavesample.
bool GetNextEnsoniqKeyZone(const ByteBuffer& image, int64_t layerOffset, int32_t& k, int32_t& highKey,
                           int32_t& rootKey, int32_t& fineTune);
void GetEnsoniqEnvelope(const ByteBuffer& image, int64_t wavesampleOffset, int envelope,
                        EnsoniqEnvelopeRecord& record);
void GetEnsoniqFilter(const ByteBuffer& image, int64_t wavesampleOffset, int32_t& cutoff, int32_t& filterType,
                      int32_t& envelopeAmount, int32_t& secondAmount);
// Times, levels and amount of the envelope whose block starts two bytes after base + offset.
void ReadEnsoniqEnvelopeLevels(const ByteBuffer& image, int64_t base, int64_t offset, std::array<int32_t, 19>& record,
                               int32_t& amount);
// The wavesample of another layer mapped over the same keys with the opposite full pan (127 facing 129);
// 0 when the wavesample is not panned fully or has no partner.
int FindEnsoniqStereoPartner(const ByteBuffer& image, int n);

// 2 when, for every first and second index, the entries from third index 3 on equal the one at index 2;
// else 0.
int AreTableEntriesUniform(const std::vector<std::vector<std::vector<int32_t>>>& table);

}  // namespace velunor::ensoniq
