/*
 * Appends to a loop its own reversed and inverted copy, so that a player which only loops forwards
 * plays both halves in turn. The parameters are checked first, then the data is resized, the
 * turning point is searched for, and the mirror is written from there. Samples of 8 to 32 bits
 * pass through SampleAt and PutSample as signed 64-bit values, so one loop serves all widths. For
 * an Ensoniq instrument the new points are finally stored in its headers as well.
 */
#include "samples/bidiloop.h"

#include <cstring>
#include <string>

#include "foundation/names.h"

namespace velunor {

namespace {
constexpr std::string_view kSource = "CreateBiDirectionalLoop";

// One sample of bytes width at p as a signed value (8-bit samples are unsigned around 128).
int64_t SampleAt(const uint8_t* p, int width) {
  if (width == 1) return static_cast<int64_t>(p[0]) - 128;
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  // Flipping the sign bit and subtracting it extends the sign from any width. For 16 bits, 0xFFFE
  // becomes 0x7FFE, and less 0x8000 that is -2.
  const uint64_t sign = uint64_t{1} << (8 * width - 1);
  return static_cast<int64_t>(v ^ sign) - static_cast<int64_t>(sign);
}

// Only the upper limit needs clamping: -32768 inverts to 32768, which is held at 32767, whereas
// 32767 inverts to -32767 and fits.
void PutSample(uint8_t* p, int width, int64_t value) {
  const int64_t hi = (int64_t{1} << (8 * width - 1)) - 1;
  if (value > hi) value = hi;  // the inverse of the most negative value
  if (width == 1) {
    p[0] = static_cast<uint8_t>(value + 128);
    return;
  }
  const uint64_t v = static_cast<uint64_t>(value);
  for (int i = 0; i < width; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The loop fields of one wavesample header (checked to lie in the image beforehand).
void PutEnsoniqLoopFields(ByteBuffer& image, int64_t ws, int32_t end, int32_t start, int32_t loopEnd) {
  image[ws + 238] = 2;
  PutEnsoniqSampleAddress(image, ws + 248, end);
  PutEnsoniqSampleAddress(image, ws + 256, start);
  PutEnsoniqSampleAddress(image, ws + 264, loopEnd);
}

void UpdateEnsoniqLoop(ByteBuffer& image, int64_t header, int64_t loopStart, int64_t loopEnd, int64_t size,
                       int32_t channels) {
  // Half the byte size is the count of 16-bit samples; divided by the channels and less one it is
  // the last frame. 4000 stereo bytes give 4000 / 2 / 2 - 1 = 999.
  const int32_t end = static_cast<int32_t>(size / 2 / channels - 1);
  PutEnsoniqLoopFields(image, header, end, static_cast<int32_t>(loopStart), static_cast<int32_t>(loopEnd));
  PutEnsoniqLength(image, header, static_cast<int32_t>(size + 288));
  // Recovers the wave number to compare with byte +34 of the other wavesamples: a stored 2304
  // gives (2304 - 2112) / 64 = 3.
  const int64_t wave = (static_cast<int64_t>(GetBE(image, header + 4, 2)) - 2112) / 64;
  for (int n = 1; n < 128; ++n) {
    const int64_t at = 644 + 4 * n;
    if (!image.Contains(at, 4)) break;
    const int64_t pointer = GetEnsoniqPointer(image, at);
    const int64_t ws = pointer + 512;
    // The header passed in has already been updated, and a pointer that is empty or leads outside
    // the image is skipped. Only a table running past the image ends the search.
    if (pointer <= 0 || ws == header || !image.Contains(ws, 272)) continue;
    if (image[ws + 34] == wave && image[ws + 238] == 3)
      PutEnsoniqLoopFields(image, ws, end, static_cast<int32_t>(loopStart), static_cast<int32_t>(loopEnd));
  }
}
}  // namespace

void CreateBiDirectionalLoop(ByteBuffer& data, int64_t& loopStart, int64_t& loopEnd, int64_t& sampleEnd,
                             int64_t& dataSize, int32_t channels, int32_t bits, int32_t typeCode,
                             ByteBuffer* instrument, int64_t headerOffset) {
  const bool ensoniq = typeCode == kEnsoniqInstrumentType;
  if (ensoniq && (!instrument || !instrument->Contains(headerOffset, 272)))
    ThrowRange("Ensoniq wavesample header at " + std::to_string(headerOffset) + " lies outside the instrument",
               std::string(kSource));
  if (channels < 1 || channels > 64 || bits % 8 != 0 || bits < 8 || bits > 32)
    throw Error(err::kInvalidCall, "frames of " + std::to_string(channels) + " x " + std::to_string(bits) + " bits",
                std::string(kSource));
  const int width = bits / 8;
  const int64_t frame = static_cast<int64_t>(width) * channels;
  const int64_t frames = static_cast<int64_t>(data.size()) / frame;
  // loopEnd is exclusive, so it may equal the number of frames.
  if (loopStart < 0 || loopEnd <= loopStart || loopEnd > frames)
    ThrowRange("loop " + std::to_string(loopStart) + ".." + std::to_string(loopEnd) + " of " +
                   std::to_string(frames) + " frames",
               std::string(kSource));
  // Mono 16-bit, loop 100 to 200: otherwise 2 * (400 - 100) = 600 bytes, cutting off whatever
  // followed the loop. The Ensoniq form keeps the length and adds to it: 1000 bytes plus 200,
  // rounded up to a multiple of 16, stay 1200.
  const int64_t newSize = ensoniq ? (static_cast<int64_t>(data.size()) + frame * (loopEnd - loopStart) + 15) / 16 * 16
                                  : frame * (2 * loopEnd - loopStart);
  if (newSize > (int64_t{1} << 31)) throw Error(err::kOverflow, "looped sample above 2 GiB", std::string(kSource));
  data.resize(static_cast<size_t>(newSize));
  uint8_t* p = data.data();

  int64_t end = loopEnd;
  const int64_t lastFrame = newSize / frame - 1;
  if (2 * loopEnd - loopStart - 1 > lastFrame)
    throw Error(err::kOverflow, "the mirrored loop does not fit the grown data", std::string(kSource));
  if (ensoniq && (2 * loopEnd - loopStart >= (1 << 23) || newSize / 2 / channels - 1 >= (1 << 23)))
    throw Error(err::kOverflow, "loop beyond the Ensoniq sample addresses", std::string(kSource));
  // The first mirrored frame is the inverse of the frame just before end, so the step at the seam
  // is twice that sample's value. Turning beside a sign change keeps it small. Zero counts as
  // positive, and only the first channel decides for all of them.
  for (int64_t f = loopEnd; f >= loopStart && f + 1 <= lastFrame; --f) {
    const bool neg = SampleAt(p + f * frame, width) < 0;
    const bool nextNeg = SampleAt(p + (f + 1) * frame, width) < 0;
    if (neg != nextNeg) {
      end = f;
      break;
    }
  }
  // Frames at and after the original loop end were grown as zeros; a loop end moved back keeps them.
  for (int64_t k = 0; end - 1 - k >= loopStart; ++k) {
    const uint8_t* from = p + (end - 1 - k) * frame;
    uint8_t* to = p + (end + k) * frame;
    for (int c = 0; c < channels; ++c) PutSample(to + c * width, width, -SampleAt(from + c * width, width));
  }
  // Computed from end, which may lie before the loop end passed in: start 100 and end 200 give a
  // loop end of 300 and a sampleEnd of 301. dataSize stays at the full size even when the turning
  // point moved back.
  loopEnd = 2 * end - loopStart;
  sampleEnd = loopEnd + 1;
  dataSize = newSize;
  if (ensoniq) UpdateEnsoniqLoop(*instrument, headerOffset, loopStart, loopEnd, newSize, channels);
}

}  // namespace velunor
