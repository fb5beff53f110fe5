// Building an EPS-16 Plus / ASR-10 instrument in memory, one sample at a time, as an EFE image.
//
// The image after every call is complete: whole 512-byte blocks (the space after the last object filled by
// a filler record), the four sizes in agreement (header 52 and 54, 552, the packed length at 512) and each
// layer's wavesamples chained in image order (wavesample bytes 6 next and 8 previous; layer bytes 6 first,
// 8 last). Objects are only appended, at the end of the last object the pointer tables name:
//
//   0..511 file header   512..1167 fixed part (name at 522, patch masks 556..562, model 573, tables)
//   1168..2831 effect block (template record "ENFX", size byte 104)   then layers (224 bytes) and
//   wavesamples (288-byte header, then 16-bit big-endian data padded to 16 bytes by repeating the last value)
//
// Limits: 8 layers, wavesamples 1 to 127, keys 21 to 108, the instrument part below 16,012,288 bytes.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "samples/sampleinfo.h"

namespace velunor::ensoniq {

inline constexpr int64_t kInstrumentLimit = 16012288;

// Forced wavesample header bytes: row i stands for byte i; rows 0 to 5 are never applied.
struct WavesampleOverrides {
  std::array<uint8_t, 288> value{};
  std::array<bool, 288> flag{};
  void Clear() { flag.fill(false); }
  void Set(int row, uint8_t v) {
    value[static_cast<size_t>(row)] = v;
    flag[static_cast<size_t>(row)] = true;
  }
};

// Adds one wavesample (two for a stereo sample: two layers panned 127 and 129) and returns the number of the
// last one written, 0 when the sample did not fit (no layer or number free, or the size limit). data: 16-bit
// big-endian, interleaved when info.Channels is 2. An image shorter than 1168 bytes is first made an empty
// instrument.
int32_t AddEnsoniqWavesample(ByteBuffer& image, const ByteBuffer& data, const SampleInfo& info,
                             WavesampleOverrides& overrides);

// The empty instrument: model 0 ASR-10, 1 EPS-16 Plus (the builder's), 2 EPS (no effect block). Throws
// err::kFileNotFound when the effect block's template record is missing.
void CreateEnsoniqInstrument(ByteBuffer& image, const SampleInfo& info, int model = 1);
// The layer that takes the sample (for a stereo sample the first of two) and the first free wavesample
// number; -1 when none is free.
int FindOrAddEnsoniqLayer(ByteBuffer& image, const SampleInfo& info, int32_t& wavesample);
// The wavesample number, or 0 (image unchanged) at the size limit.
int32_t WriteEnsoniqWavesample(ByteBuffer& image, const ByteBuffer& data, const SampleInfo& info,
                               const WavesampleOverrides& overrides, int layer, int32_t number);
void FinishEnsoniqInstrument(ByteBuffer& image);
// The image offset just past the last object (1168 when the tables name none).
int64_t GetEnsoniqInstrumentEnd(const ByteBuffer& image);
// The wavesample whose table entry holds pointer (an instrument offset), 0 when none.
int GetEnsoniqWavesampleNumber(const ByteBuffer& image, int32_t pointer);
// Rebuilds the image with every object the tables name (pitch tables from 580, layers, wavesamples, the
// effect block) stored once, in table order, right after the fixed part.
void CompactEnsoniqInstrument(ByteBuffer& image);
// Every wavesample whose loop end carries a fraction of f sixteenths gets its data stretched by 1 + f/16
// (a mean frame inserted each time the running sum of f/16 reaches a frame), padded to 16 bytes and stored
// at the end; start, end and loop start move to x + floor(x * f / 16), the loop end to its scaled frame
// + 1 (the fraction rounded up, never past the data), and every copy of it follows. One message per
// wavesample through the asker; the image is compacted and finished when anything changed. Returns the
// number of wavesamples stretched; a damaged wavesample throws.
int32_t RemoveEnsoniqLoopFractions(ByteBuffer& image, Asker& asker);
bool IsEnsoniqStereoLayer(const ByteBuffer& image, int64_t tableOffset);
// The first key from low to high unused in layer (1 to 8), 0 when all are used.
int FindFreeEnsoniqKey(const ByteBuffer& image, int layer, int low, int high);

}  // namespace velunor::ensoniq
