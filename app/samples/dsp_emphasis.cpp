#include "samples/dsp_emphasis.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "platform/durnix_bind.h"
#include "samples/sample_options.h"

namespace velunor {

namespace {

constexpr size_t kNoteThreshold = 5002;  // arrays shorter than this show no status note

bool FilterEnabled() { return CurrentOptions<SampleOptions>().rolandFilter; }

// Adds the note under the status window's first line while the filter runs (long arrays only), and puts
// the old line back afterwards when restore is set and the window is still open. The window is the asker's.
class StatusNote {
 public:
  StatusNote(Asker& asker, const char* note, size_t values, bool restore) : asker_(asker), restore_(restore) {
    if (note == nullptr || StatusNestingCount() < 1 || values < kNoteThreshold) return;
    previous_ = StatusText();
    SetStatusText(asker_, previous_ + "\r\n" + note);
    ShowStatus(asker_, 0);
    shown_ = true;
  }
  ~StatusNote() {
    if (shown_ && restore_ && StatusNestingCount() >= 1) SetStatusText(asker_, previous_);
  }
  StatusNote(const StatusNote&) = delete;
  StatusNote& operator=(const StatusNote&) = delete;

 private:
  Asker& asker_;
  bool restore_;
  bool shown_ = false;
  std::string previous_;
};

// The error handler of the filters: one log line, then the routine goes on.
template <typename F>
void Guarded(const char* logPrefix, F step) {
  try {
    step();
  } catch (const Error& e) {
    WriteLog(std::string(logPrefix) + std::to_string(e.number()));
  } catch (const std::exception&) {
    WriteLog(std::string(logPrefix) + std::to_string(err::kInvalidCall));
  }
}

void WithWords(ByteBuffer& data, const std::function<void(std::span<int16_t>)>& filter) {
  const size_t n = data.size() / 2;
  if (n == 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    // The bytes are the machine's own words: filtered where they are (the filters are calls into the
    // native library, and nothing they can throw comes after a word is written).
    if (reinterpret_cast<std::uintptr_t>(data.data()) % alignof(int16_t) == 0) {
      filter(std::span<int16_t>(reinterpret_cast<int16_t*>(data.data()), n));
      return;
    }
  }
  std::vector<int16_t> words(n);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(words.data(), data.data(), n * 2);
    filter(words);
    std::memcpy(data.data(), words.data(), n * 2);
    return;
  }
  for (size_t i = 0; i < n; ++i)
    words[i] = static_cast<int16_t>(data.data()[2 * i] | (data.data()[2 * i + 1] << 8));
  filter(words);
  for (size_t i = 0; i < n; ++i) {
    const auto u = static_cast<uint16_t>(words[i]);
    data.data()[2 * i] = static_cast<uint8_t>(u & 0xFF);
    data.data()[2 * i + 1] = static_cast<uint8_t>(u >> 8);
  }
}

// De-emphasis of one call: the native filter for mode 4, else the recursion per channel. A failure logs
// the coefficients once and the output value each time.
void RunDeEmph(std::span<int16_t> samples, size_t channels, const char* logPrefix) {
  const int32_t mode = CurrentOptions<SampleOptions>().deEmphType;
  const DeEmphCoefficients c = mode == 4 ? DeEmphCoefficients{} : DeEmphCoefficientsFor(mode);
  bool loggedCoefficients = false;
  const auto report = [&](int32_t number, double y) {
    WriteLog(std::string(logPrefix) + std::to_string(number));
    if (!loggedCoefficients) {
      WriteLog("            b0: " + std::to_string(c.b0));
      WriteLog("            b1: " + std::to_string(c.b1));
      WriteLog("            A1: " + std::to_string(c.a1));
      loggedCoefficients = true;
    }
    WriteLog("             Y: " + std::to_string(y));
  };
  try {
    if (mode == 4) {
      if (channels == 2) durnix::DeemphStereo(samples);
      else durnix::Deemph(samples);
    } else {
      for (size_t ch = 0; ch < channels; ++ch) DeEmphRecursive(samples, ch, channels, c);
    }
  } catch (const Error& e) {
    report(e.number(), 0);
  }
}

}  // namespace

DeEmphCoefficients DeEmphCoefficientsFor(int32_t mode) {
  if (mode == 0) return {0.7071, 0.1213, -0.1716};
  if (mode == 1) return {0.5923, 0.1516, -0.256};
  const std::array<int32_t, 3> mn = CurrentOptions<SampleOptions>().deEmphUser;
  return {mn[0] / 32767.0, mn[1] / 32767.0, -(mn[2] / 32767.0)};
}

void DeEmphRecursive(std::span<int16_t> samples, size_t first, size_t step, const DeEmphCoefficients& c) {
  double x0 = 0, x1 = 0, y = 0;
  for (size_t i = first; i < samples.size(); i += step) {
    x1 = x0;
    x0 = samples[i];
    y = c.b0 * x0 + c.b1 * x1 - c.a1 * y;
    if (y > 32767) y = 32767;
    if (y < -32767) y = -32767;
    samples[i] = static_cast<int16_t>(std::trunc(y));
  }
}

void Emph(Asker& asker, std::span<int16_t> samples) {
  if (!FilterEnabled()) return;
  StatusNote note(asker, "Emphasizing Roland sample, please wait...", samples.size(), true);
  Guarded("Error in Emph: ", [&] { durnix::Preemph(samples); });
}

void EmphStereo(std::span<int16_t> samples) {
  if (!FilterEnabled()) return;
  Guarded("Error in EmphStereo; ", [&] { durnix::PreemphStereo(samples); });
}

void EmphWav(Asker& asker, ByteBuffer& data) {
  if (!FilterEnabled()) return;
  StatusNote note(asker, "Emphasizing Roland sample, please wait...", data.size() / 2, true);
  Guarded("Error in Emph: ", [&] { WithWords(data, [](std::span<int16_t> w) { durnix::Preemph(w); }); });
}

void EmphStereoWav(ByteBuffer& data) {
  if (!FilterEnabled()) return;
  Guarded("Error in EmphStereo; ", [&] { WithWords(data, [](std::span<int16_t> w) { durnix::PreemphStereo(w); }); });
}

void DeEmph(Asker& asker, std::span<int16_t> samples) {
  if (!FilterEnabled()) return;
  StatusNote note(asker, "De-emphasizing Roland sample, please wait...", samples.size(), true);
  RunDeEmph(samples, 1, "Error in DeEmph; ");
}

void DeEmphStereo(Asker& asker, std::span<int16_t> samples) {
  if (!FilterEnabled()) return;
  StatusNote note(asker, "De-emphasizing sample, please wait...", samples.size(), false);
  RunDeEmph(samples, 2, "Error in DeEmphStereo; ");
}

}  // namespace velunor
