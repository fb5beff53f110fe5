/*
 * Turns mode 3 loops into forward ones in two passes over a copy of the image. The first rebuilds
 * wavesamples that hold their own data, each rebuild shifting whatever lies behind it; the second
 * gives dataless copies the finished points of their sources. The instrument's sizes are updated
 * last, and the caller's image is replaced only after both passes succeed.
 */
#include "formats/ensoniq/ensoniq_loops.h"

#include <string>
#include <vector>

#include "formats/ensoniq/ensoniq_layout.h"
#include "foundation/error.h"
#include "foundation/names.h"

namespace velunor::ensoniq {

namespace {

constexpr int kBidi = 3;
constexpr int kForward = 2;

// Moves every block behind offset w by g bytes.
void MovePointersBehind(ByteBuffer& image, int64_t w, int64_t g) {
  const bool asr = image[573] == 254;
  for (int64_t slot = 580; slot <= 1160; slot += 4) {
    if (slot == 1156 && asr) continue;
    if (slot == 1160 && !asr) break;
    const int64_t p = GetEnsoniqPointer(image, slot);
    // The comparison is strict, so wavesample w itself keeps its offset; g may be negative, and an
    // absent pointer stays 0.
    if (p != 0 && p + 512 > w) PutEnsoniqPointer(image, slot, static_cast<int32_t>(p + g));
  }
}

// Rebuilds wavesample n in work; false when it keeps its loop mode.
bool Rebuild(ByteBuffer& work, int n) {
  const int64_t w = WavesampleOffset(work, n);
  const int64_t d = static_cast<int64_t>(GetEnsoniqLength(work, w)) - kWavesampleHeader;
  if (work[w + 238] != kBidi || d <= 0) return false;
  if (!work.Contains(w + kWavesampleHeader, d))
    ThrowFormat("wavesample " + std::to_string(n) + " runs past the end of the instrument",
                "CompensateEnsoniqBidirectionalLoops");
  const int64_t ls = GetEnsoniqSampleAddress(work, w + 256);
  const int64_t le = GetEnsoniqSampleAddress(work, w + 264);
  const int64_t last = d / 2 - 1;
  const int64_t m = le - ls;
  if (le > last || ls >= le || m < 2) return false;
  std::vector<uint8_t> reversed;
  reversed.reserve(static_cast<size_t>(2 * (m - 1)));
  // Both turning points are left out, as the forward loop already plays them: with LS 10 and LE 14
  // the samples added are 13, 12, 11, and the new end is 14 + 4 - 1 = 17.
  for (int64_t k = le - 1; k > ls; --k) {
    reversed.push_back(work[w + kWavesampleHeader + 2 * k]);
    reversed.push_back(work[w + kWavesampleHeader + 2 * k + 1]);
  }
  // The blocks behind the wavesample must be saved before the resize below cuts them off.
  const ByteBuffer tail = work.Slice(w + kWavesampleHeader + d, static_cast<int64_t>(work.size()) - (w + kWavesampleHeader + d));
  work.resize(static_cast<size_t>(w + kWavesampleHeader + 2 + 2 * le));
  work.append(reversed);
  work.resize((work.size() + 15) / 16 * 16);
  const int64_t size = static_cast<int64_t>(work.size()) - w;
  // Negative when more samples were dropped after LE than the reversed part and padding add.
  const int64_t growth = size - (d + kWavesampleHeader);
  work.append(tail);
  PutEnsoniqLength(work, w, static_cast<int32_t>(size));
  work[w + 238] = kForward;
  const int32_t end = static_cast<int32_t>(le + m - 1);
  PutEnsoniqSampleAddress(work, w + 264, end);
  PutEnsoniqSampleAddress(work, w + 248, end);
  MovePointersBehind(work, w, growth);
  return true;
}

}  // namespace

int CompensateEnsoniqBidirectionalLoops(ByteBuffer& image) {
  ByteBuffer work = image;  // the image stays as it was when a wavesample turns out damaged
  int rebuilt = 0;
  // Offsets are looked up afresh for each n, because an earlier rebuild may have moved this
  // wavesample.
  for (int n = 1; n <= kWavesamples; ++n)
    if (Present(WavesampleOffset(work, n)) && Rebuild(work, n)) ++rebuilt;
  // Copies (no data of their own) of back-and-forth wavesamples take the points their sources have now.
  bool copied = false;
  for (int n = 1; n <= kWavesamples; ++n) {
    const int64_t w = WavesampleOffset(work, n);
    if (!Present(w) || work[w + 238] != kBidi || GetEnsoniqLength(work, w) - kWavesampleHeader != 0) continue;
    const int source = work[w + 34];
    if (source == 0) continue;
    const int64_t s = WavesampleOffset(work, source);
    if (!Present(s)) continue;
    // Both addresses occupy every second byte of their eight, so only the even offsets are copied.
    for (int64_t off : {248, 250, 252, 254, 264, 266, 268, 270}) work[w + off] = work[s + off];
    work[w + 238] = kForward;
    copied = true;
  }
  if (rebuilt > 0) {
    const int64_t size = (static_cast<int64_t>(work.size()) - 512 + 511) / 512 * 512;
    work.resize(static_cast<size_t>(512 + size));
    PutEnsoniqLength(work, 512, static_cast<int32_t>(size));
    for (int64_t at : {52, 54, 552}) PutBE(work, at, size / 512, 2);
  }
  if (rebuilt > 0 || copied) image = std::move(work);
  return rebuilt;
}

}  // namespace velunor::ensoniq
