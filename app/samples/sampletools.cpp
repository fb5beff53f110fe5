/*
 * Trims, fades and narrows sample data held in memory, keeping the SampleInfo beside it in step.
 * ClipSilence turns the settings into thresholds and fade lengths for ClipSilenceWith, which runs
 * up to three engine passes over one buffer and learns from the first how many frames left the
 * front. The engine takes its byte order from the global ByteOrderMode, so that is set before each
 * pass. ConvertImageTo16Bit does its own arithmetic: it checks the image, builds the new samples
 * in a separate buffer, splices them in and then patches the header.
 */
#include "samples/sampletools.h"

#include "foundation/filetypes.h"
#include "samples/fadesettings.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/numbers.h"
#include "samples/dsp_engine.h"
#include "samples/sample_options.h"

namespace velunor {

namespace {

// A percentage of 0 still switches the side on, which is why off needs the separate value -1; 150
// is limited to 99.
int32_t SideThreshold(int64_t on, int64_t percent) {
  if (on != 1) return -1;  // off: that side keeps every frame
  return static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 99));
}

void DropLoop(SampleInfo& r) {
  r.numLoops = 0;
  r.LS = 0;
  r.LE = 0;
}

// A whole-number sample of width n bytes (little- or big-endian, signed) at p.
int64_t ReadSigned(const ByteBuffer& b, int64_t p, int n, bool bigEndian) {
  // The bytes are gathered most significant first, then shifted up so the sign bit lands in bit 63
  // and back down to extend it: FF FF FE with n = 3 gives -2. n must be 1 to 8; at 8 the shift is
  // 0 and the bits pass unchanged.
  uint64_t u = 0;
  for (int k = 0; k < n; ++k) u = (u << 8) | b[bigEndian ? p + k : p + n - 1 - k];
  const int shift = 64 - 8 * n;
  return static_cast<int64_t>(u << shift) >> shift;
}

int32_t FloatTo16(double x) {
  // NaN would pass through clamp, and casting it to an integer is undefined.
  if (std::isnan(x)) return 0;
  return static_cast<int32_t>(std::trunc(std::clamp(x * 32768.0, -32768.0, 32767.0)));
}

}  // namespace

bool ClipSilence(Asker& asker, ByteBuffer& data, SampleInfo& r, int32_t fileType) {
  const SampleOptions options = CurrentOptions<SampleOptions>();
  const int32_t lead = SideThreshold(options.clipLeading, options.clipLeadingPercent);
  const int32_t trail = SideThreshold(options.clipTrailing, options.clipTrailingPercent);
  int32_t fadeIn = 0, fadeOut = 0;
  GetFadeSettings(fadeIn, fadeOut);
  return ClipSilenceWith(asker, data, r, fileType, lead, trail, fadeIn, fadeOut);
}

bool ClipSilenceWith(Asker& asker, ByteBuffer& data, SampleInfo& r, int32_t fileType, int32_t lead, int32_t trail,
                     int32_t fadeIn, int32_t fadeOut) {
  const auto process = [&asker, &data](int32_t channels, int32_t op, ProcessArgs& a) {
    ProcessSampleData(asker, channels, data, op, 0, a);
  };
  // The engine leaves the order little-endian after each call; the caller's order comes back at the end.
  const int32_t order = fileType == ft::kAif || fileType == ft::kTritonSample ? 1 : 0;
  ScopedByteOrderMode keep(order);
  const int32_t channels = std::max<int32_t>(1, r.Channels);
  bool changed = false;
  if (lead >= 0 || trail >= 0) {
    ProcessArgs a;
    a.a1 = lead;
    a.a2 = trail;
    ByteOrderMode = order;
    process(channels, dspop::kClipSilence, a);
    const int64_t length = static_cast<int64_t>(data.size());
    if (HasLoop(r) && r.DataSize != length) {
      r.DataSize = static_cast<int32_t>(length);
      if (a.a3 > 0) {
        // a3 is the number of frames cut from the front. With 100 cut, a loop 250..900 becomes
        // 150..800, while one starting at 60 has lost its start and is dropped.
        if (r.LS < a.a3) {
          DropLoop(r);
        } else {
          r.LS -= a.a3;
          r.LE -= a.a3;
        }
      }
      // Two bytes per value: 4000 bytes of stereo are 1000 frames, so the last valid loop end is
      // 999.
      const int64_t newLast = length / 2 / channels - 1;
      if (HasLoop(r) && r.LE > newLast) DropLoop(r);
      changed = true;
    }
  }
  if (fadeIn > 0) {
    ProcessArgs a;
    a.a1 = fadeIn;
    // Read after the clip, so a loop dropped there reaches the fade as count 0 and start 0.
    a.a2 = r.numLoops;
    a.a3 = r.LS;
    ByteOrderMode = order;
    process(channels, dspop::kFadeIn, a);
  }
  if (fadeOut > 0) {
    ProcessArgs a;
    a.a1 = fadeOut;
    a.a2 = r.numLoops;
    ByteOrderMode = order;
    process(channels, dspop::kFadeOut, a);
  }
  return changed;
}

void ConvertImageTo16Bit(ByteBuffer& image, SampleInfo& r) {
  if (r.DataSize <= 0 || r.Bits == 16 || r.Bits == 0) return;
  const int n = (r.Bits + 7) / 8;  // bytes per source sample (the container of a 12- or 20-bit sample)
  const double f = 2.0 / n;
  // Rounded up to an even byte count: 301 bytes of 24-bit data scale to 201 and give 202.
  const int64_t c = (static_cast<int64_t>(std::ceil(r.DataSize * f)) + 1) / 2 * 2;
  const int bits = r.Bits;
  const int32_t channels = std::max<int32_t>(1, r.Channels);
  const std::string kind = image.Contains(0, 4) ? image.Slice(0, 4).ToString() : std::string();
  const bool riff = kind == "RIFF", form = kind == "FORM";
  bool isFloat = false;
  int64_t fmt = 0, comm = 0;
  if (riff) {
    fmt = FindChunk(image, "fmt", 12, false);
    if (fmt == 0 || !image.Contains(fmt, 24)) ThrowFormat("no 'fmt ' chunk", "ConvertTo16Bit");
    const int32_t tag = GetWordLE(image, fmt + 8);
    // Tag 0xFFFE (extensible format) keeps the real format code in the first two bytes of the
    // subformat field, 32 bytes from the chunk's start; 3 is IEEE float.
    const int32_t sub = tag == 0xFFFE && image.Contains(fmt + 32, 2) ? GetWordLE(image, fmt + 32) : tag;
    isFloat = sub == 3;
    if (isFloat && n != 4 && n != 8) ThrowFormat("floating-point data of " + std::to_string(bits) + " bits", "ConvertTo16Bit");
  } else if (form) {
    comm = FindChunk(image, "COMM", 12, true);
    if (comm == 0 || !image.Contains(comm, 18)) ThrowFormat("no COMM chunk", "ConvertTo16Bit");
    if (image.Contains(8, 4) && image.Slice(8, 4).ToString() == "AIFC" && image.Contains(comm + 26, 4)) {
      const std::string compression = image.Slice(comm + 26, 4).ToString();
      if (compression != "NONE" && compression != "twos")
        ThrowFormat("AIFF data compressed as '" + compression + "' is not converted to 16 bits", "ConvertTo16Bit");
    }
  }
  // Like the checks above, this comes before the record or image is touched, so a refusal leaves
  // both unchanged.
  if ((riff || form) && !image.Contains(r.DataStart, r.DataSize))
    ThrowRange("the data area does not fit the image", "ConvertTo16Bit");
  // The record follows before the data is looked at.
  r.FrameSize = static_cast<int32_t>(RoundHalfEven(r.FrameSize * f));
  r.Bits = 16;
  if (!riff && !form) return;
  // Scaled by container width, not by Bits: 12-bit samples in two bytes keep factor 1, and
  // three-byte samples get 1/256, so 8388607 becomes 32767.
  const double s = 32768.0 / std::ldexp(1.0, 8 * n - 1);
  ByteBuffer out(static_cast<size_t>(c));
  for (int64_t i = 0; i + n <= r.DataSize; i += n) {
    const int64_t p = r.DataStart + i;
    int32_t v;
    if (isFloat) {
      v = n == 4 ? FloatTo16(GetFloatLE(image, p)) : FloatTo16(std::bit_cast<double>(static_cast<uint64_t>(ReadSigned(image, p, 8, false))));
    } else if (riff && n == 1) {
      v = (int32_t{image[p]} - 128) * 256;
    } else {
      v = static_cast<int32_t>(std::trunc(static_cast<double>(ReadSigned(image, p, n, form)) * s));
    }
    const int64_t q = i / n * 2;
    if (form) PutIntBE(out, q, v);
    else PutIntLE(out, q, v);
  }
  // An odd data area was followed by a pad byte; the new one is even, so the pad goes with the old data.
  int64_t old = r.DataSize;
  // The zero test keeps the first letter of the next chunk's name from being removed when no pad
  // byte was written.
  if ((old & 1) && image.Contains(r.DataStart + old, 1) && image[r.DataStart + old] == 0) ++old;
  SpliceBytes(image, out, r.DataStart, old);
  r.DataSize = static_cast<int32_t>(c);
  const int64_t length = static_cast<int64_t>(image.size());
  if (riff) {
    PutLE(image, r.DataStart - 4, c);
    PutLE(image, 4, length - 8);
    // A chunk behind the data moved with the splice: 300 bytes replaced by 200 put it 100 bytes
    // earlier.
    const int64_t fmtNow = fmt > r.DataStart ? fmt + (c - old) : fmt;
    if (isFloat) {
      if (GetWordLE(image, fmtNow + 8) == 0xFFFE) PutLE(image, fmtNow + 32, 1, 2);
      else PutLE(image, fmtNow + 8, 1, 2);
    }
    if (GetWordLE(image, fmtNow + 8) == 0xFFFE && image.Contains(fmtNow + 26, 2)) PutLE(image, fmtNow + 26, 16, 2);
    image[fmtNow + 20] = static_cast<uint8_t>(channels * 2);
    image[fmtNow + 22] = 16;
    PutLE(image, fmtNow + 16, int64_t{r.SampleRate} * channels * 2);
  } else {
    // The SSND size lies 12 bytes before the samples and also counts the offset and block-size
    // words between them: 200 data bytes give 208.
    PutBE(image, r.DataStart - 12, c + 8);
    PutBE(image, 4, length - 8);
    const int64_t commNow = comm > r.DataStart ? comm + (c - old) : comm;
    PutBE(image, commNow + 10, static_cast<int64_t>(RoundHalfEven(static_cast<double>(c) / 2 / channels)));
    PutBE(image, commNow + 14, 16, 2);
  }
}

void FadeInSample(ByteBuffer& data, int32_t, int32_t length, int32_t start) {
  if (length <= 0 || start < 0) return;
  const int64_t size = static_cast<int64_t>(data.size());
  // length and start count bytes, as i does: length 8 gives the gains 0, 0.25, 0.5 and 0.75.
  for (int64_t i = 0; i < length && start + i + 1 < size; i += 2) {
    const int64_t p = start + i;
    PutIntLE(data, p, static_cast<int64_t>(std::trunc(GetIntLE(data, p) * static_cast<double>(i) / length)));
  }
}

void FadeOutSampleEnd(ByteBuffer& data, int32_t channels, int32_t start) {
  const int64_t ch = std::max<int32_t>(1, channels);
  const int64_t frame = 2 * ch;
  const int64_t size = static_cast<int64_t>(data.size());
  const int64_t a = start >= 0 ? start : std::max<int64_t>(0, size - 16 * frame);
  // N is the distance in bytes from a to the start of the last frame. For 16 mono frames it is 30:
  // the first gain is 28/30, the 15th is 0, and the 16th would be negative without the max below.
  // Data of one frame or less is left alone.
  const int64_t N = (size - frame) - a;
  if (N <= 0) return;
  const int64_t F = N / frame + 1;
  for (int64_t c = 0; c < ch; ++c)
    for (int64_t k = 0; k < F; ++k) {
      const int64_t p = a + k * frame + 2 * c;
      if (p + 1 >= size) break;
      const double gain = std::max(0.0, static_cast<double>(N - frame * (k + 1)) / static_cast<double>(N));
      PutIntLE(data, p, static_cast<int64_t>(std::trunc(GetIntLE(data, p) * gain)));
    }
}

// rate must be positive for the logarithm. 44100 raised by 100 cents gives 46722.
int32_t ShiftRateByCents(int32_t rate, int32_t cents) {
  return static_cast<int32_t>(
      Fix(std::pow(2.718282, std::log(static_cast<double>(rate)) + cents / 100.0 * std::log(2.0) / 12)));
}

}  // namespace velunor
