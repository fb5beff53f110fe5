#include "samples/samplefiletools.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "devices/detect.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/outcome.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "platform/durnix_bind.h"
#include "samples/dsp_pcm16.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/riffwalk.h"
#include "samples/sampletools.h"
#include "samples/writer.h"
#include "samples/sample_options.h"
#include "foundation/question.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

// The description of a WAV or AIFF image; anything else is refused.
int32_t DescribeImage(const ByteBuffer& image, SampleInfo& r, const std::string& what) {
  const std::string kind = image.Contains(0, 4) ? image.Slice(0, 4).ToString() : std::string();
  int32_t type = kind == "RIFF" ? ft::kWav : kind == "FORM" ? ft::kAif : 0;
  if (type == 0) ThrowFormat(what + " is not a WAV or AIFF file", "GetWAVInfo");
  r = SampleInfo{};
  ParseSampleHeader(image, r, type, 12);
  if (r.Channels == 0) ThrowFormat(what + ": the header gives no channels", "GetWAVInfo");
  if (!image.Contains(r.DataStart, r.DataSize)) ThrowFormat(what + ": the data does not fit the file", "GetWAVInfo");
  return type;
}

void Require16Bit(const SampleInfo& r, const std::string& path) {
  if (r.Bits != 16) ThrowFormat(StripPath(path, 200) + ": the sample tools edit 16-bit data only");
}

int64_t FrameBytesOf(const SampleInfo& r) { return int64_t{std::max(1, (r.Bits + 7) / 8)} * std::max<int32_t>(1, r.Channels); }

// Header sizes of a WAV or AIFF image after its data grew by d bytes (the pad byte of odd data included in
// padDelta, which the RIFF/FORM size counts and the data chunk does not).
void GrowHeader(ByteBuffer& image, const SampleInfo& r, int32_t type, int64_t newLength, int64_t padDelta) {
  const int64_t d = newLength - r.DataSize;
  if (type == ft::kWav) {
    PutLE(image, r.DataChunkStart + 4, newLength);
    AddToLongAt(image, 4, d + padDelta, 0);
  } else {
    AddToLongAt(image, r.DataChunkStart + 4, d, 1);
    AddToLongAt(image, 4, d + padDelta, 1);
    // Looked up after the sizes are right: COMM may follow the sample data.
    const int64_t comm = FindChunk(image, "COMM", 12, true);
    if (comm != 0 && image.Contains(comm + 10, 4)) {
      const double frame = static_cast<double>(FrameBytesOf(r));
      PutBE(image, comm + 10, static_cast<int64_t>(RoundHalfEven(static_cast<double>(newLength) / frame)));
    }
  }
}

// Replaces the data area (and its pad byte) of the image by data; returns the change of the pad.
int64_t SwapDataArea(ByteBuffer& image, const SampleInfo& r, const ByteBuffer& data) {
  int64_t old = r.DataSize;
  const bool oldPad = (old & 1) && image.Contains(r.DataStart + old, 1);
  if (oldPad) ++old;
  ByteBuffer insert = data;
  const bool newPad = (data.size() & 1) != 0;
  if (newPad) insert.push_back(0);
  SpliceBytes(image, insert, r.DataStart, old);
  return (newPad ? 1 : 0) - (oldPad ? 1 : 0);
}

// Each channel of 16-bit data resampled on its own (the resampler takes one stream).
ByteBuffer ResampleChannels(ByteBuffer data, const SampleInfo& r, int32_t targetRate) {
  const int32_t channels = std::max<int32_t>(1, r.Channels);
  const bool bigEndian = r.Interleave == 2;
  const Pcm16 in(data.span(), bigEndian);
  const size_t frames = in.size() / static_cast<size_t>(channels);
  std::vector<ByteBuffer> outs;
  size_t outFrames = SIZE_MAX;
  for (int32_t c = 0; c < channels; ++c) {
    ByteBuffer mono(frames * 2);
    const Pcm16 m(mono.span(), false);
    for (size_t f = 0; f < frames; ++f) m.Set(f, in.Get(f * channels + static_cast<size_t>(c)));
    const int32_t count = durnix::ResampleWaveCount(mono.size(), r.SampleRate, targetRate, 0.8f);
    ByteBuffer out(static_cast<size_t>(std::max<int32_t>(count, 0)) * 2 + 2);
    const int32_t got = count > 0 ? durnix::ResampleWave(mono.span(), out.span(), r.SampleRate, targetRate, 0.8f) : 0;
    if (got <= 0) ThrowFormat("the resampler refuses " + std::to_string(r.SampleRate) + " Hz to " +
                              std::to_string(targetRate) + " Hz", "ResampleWave");
    out.resize(static_cast<size_t>(got) * 2);
    outFrames = std::min(outFrames, static_cast<size_t>(got));
    outs.push_back(std::move(out));
  }
  ByteBuffer result(outFrames * 2 * static_cast<size_t>(channels));
  const Pcm16 o(result.span(), bigEndian);
  for (int32_t c = 0; c < channels; ++c) {
    const Pcm16 m(outs[static_cast<size_t>(c)].span(), false);
    for (size_t f = 0; f < outFrames; ++f) o.Set(f * channels + static_cast<size_t>(c), m.Get(f));
  }
  return result;
}

// The loop of a WAV image's "smpl" chunk moved to new frame positions (the chunk lies before or after the
// data; positions are looked up again after the data changed).
void SetWavLoopFrames(ByteBuffer& image, int32_t loopStart, int32_t loopEnd) {
  const int64_t smpl = FindChunk(image, "smpl", 12, false);
  if (smpl == 0 || !image.Contains(smpl + 52, 8)) return;
  PutLE(image, smpl + 52, loopStart);
  PutLE(image, smpl + 56, loopEnd);
}

// The status level of a list tool; the message box comes after it is closed.
class ListStatus {
 public:
  // Cancel stops the run between files.
  explicit ListStatus(Asker& asker) : asker_(asker) { ShowStatus(asker_, 1, {}, true); }
  ~ListStatus() { ShowStatus(asker_, -1); }
  ListStatus(const ListStatus&) = delete;
  ListStatus& operator=(const ListStatus&) = delete;
  // The two lines for file i (from 0) of n; false when the user stopped the run (the question put to asker).
  static bool Step(Asker& asker, const char* verb, const std::string& path, size_t i, size_t n) {
    if (CheckCancelPressed(asker)) return false;
    SetStatusText(asker, std::string(verb) + "\"" + StripPath(path) + "\"...");
    SetStatusPercent(asker, static_cast<int>(static_cast<double>(i + 1) / static_cast<double>(n) * 100));
    return true;
  }

 private:
  Asker& asker_;
};

// Runs one file's step under the non-fatal error box. False when the user chose Cancel there (the run
// ends); true when the step succeeded or the user chose OK (next file).
template <typename F>
bool PerFile(Asker& asker, const char* source, F step) {
  try {
    step();
  } catch (const Error& e) {
    return HandleError(asker, e, source);
  }
  return true;
}

// Runs step on every file of the list under one status level, closed before the caller's message box. A
// Cancel check comes before each file and stops the run there (true); false when the user chose Cancel in a
// file's error box.
template <typename F>
bool EachListedFile(Asker& asker, const std::vector<std::string>& paths, const char* verb, const char* source,
                    F step) {
  ListStatus status(asker);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!ListStatus::Step(asker, verb, paths[i], i, paths.size())) break;
    if (!PerFile(asker, source, [&] { step(paths[i]); })) return false;
  }
  return true;
}

}  // namespace

bool PadLoopEnd(const std::string& path, int64_t P) {
  ByteBuffer image = sfio::LoadWhole(path);
  SampleInfo r;
  const int32_t type = DescribeImage(image, r, path);
  if (!HasLoop(r)) return false;
  const int64_t fb = FrameBytesOf(r);
  const int64_t loopFrames = std::clamp<int64_t>(int64_t{r.LE} - r.LS + 1, 0, P);
  const int64_t want = loopFrames * fb;
  // The data after the loop end begins with the frame after LE, the last frame played.
  const int64_t endOff = (int64_t{r.LE} + 1) * fb;
  if (r.LS < 0 || endOff > r.DataSize) ThrowFormat(StripPath(path, 200) + ": the loop ends past the data");
  const int64_t have = r.DataSize - endOff;
  if (have == want) return false;
  ByteBuffer data = image.Slice(r.DataStart, r.DataSize);
  if (have > want) {
    RemoveBytes(data, endOff + want, have - want);
  } else {
    const ByteBuffer fill = data.Slice(int64_t{r.LS} * fb, want);
    RemoveBytes(data, endOff, have);
    SpliceBytes(data, fill, endOff);
  }
  const int64_t padDelta = SwapDataArea(image, r, data);
  GrowHeader(image, r, type, static_cast<int64_t>(data.size()), padDelta);
  sfio::ReplaceFile(path, image.span());
  return true;
}

int32_t PitchTargetRate(int32_t rate, int32_t cents) { return ShiftRateByCents(rate, -cents); }

void ReplaceSampleData(const std::string& path, ByteBuffer& image, SampleInfo& r, const ByteBuffer& data) {
  if (!path.empty()) image = sfio::LoadWhole(path);
  const int32_t type = DescribeImage(image, r, path.empty() ? std::string("the sample image") : path);
  const int64_t padDelta = SwapDataArea(image, r, data);
  GrowHeader(image, r, type, static_cast<int64_t>(data.size()), padDelta);
  if (!path.empty()) sfio::ReplaceFile(path, image.span());
}

void PitchAdjustSampleFile(const std::string& path, int32_t targetRate) {
  ByteBuffer image = sfio::LoadWhole(path);
  SampleInfo r;
  const int32_t type = DescribeImage(image, r, path);
  Require16Bit(r, path);
  r.Interleave = type == ft::kAif ? 2 : 1;
  const ByteBuffer data = ResampleChannels(image.Slice(r.DataStart, r.DataSize), r, targetRate);
  SampleInfo described;
  ReplaceSampleData("", image, described, data);
  if (type == ft::kWav && HasLoop(r)) {
    const double k = static_cast<double>(targetRate) / r.SampleRate;
    const int64_t last = static_cast<int64_t>(data.size()) / FrameBytesOf(r) - 1;
    const auto at = [&](int32_t f) { return static_cast<int32_t>(std::clamp<int64_t>(std::llround(f * k), 0, last)); };
    SetWavLoopFrames(image, at(r.LS), at(r.LE));
  }
  sfio::ReplaceFile(path, image.span());
}

int32_t PitchAdjustSampleFiles(Asker& asker, const std::vector<std::string>& paths, int32_t targetRate) {
  if (!EachListedFile(asker, paths, "Processing Sample ", "PitchAdjustSampleFiles",
                      [&](const std::string& path) { PitchAdjustSampleFile(path, targetRate); }))
    return DriverResultNumber(Outcome::Cancelled);
  asker.Message("Finished pitch adjusting sample files.", kOKOnly | kInformation);
  return 2;
}

namespace {

int32_t ReadHeadersOfList(std::vector<std::string>& paths, const char* tool) {
  for (const std::string& path : paths) {
    SampleInfo record;
    bool read = false;
    try {
      read = GetWAVInfo(path, record);
    } catch (const Error& e) {
      WriteLog(std::string(tool) + ": " + path + ": " + e.description());
    }
    if (!read) WriteLog(std::string(tool) + ": the sample header of " + path + " could not be read");
  }
  paths.clear();
  return 2;
}

}  // namespace

int32_t SliceSampleFilesTool(std::vector<std::string>& paths) { return ReadHeadersOfList(paths, "SliceSampleFilesTool"); }
int32_t SplitStereoFilesTool(std::vector<std::string>& paths) { return ReadHeadersOfList(paths, "SplitStereoFilesTool"); }
int32_t CombineMonoFilesTool(std::vector<std::string>& paths) { return ReadHeadersOfList(paths, "CombineMonoFilesTool"); }

int32_t PadLoopEnds(Asker& asker, std::vector<std::string>& paths) {
  const int64_t P = std::max<int64_t>(0, CurrentOptions<SampleOptions>().loopEndBuffSize);
  if (!EachListedFile(asker, paths, "Checking Sample ", "PadLoopEnds",
                      [&](const std::string& path) { PadLoopEnd(path, P); }))
    return DriverResultNumber(Outcome::Cancelled);
  asker.Message("Finished insuring data after Loop End.", kOKOnly | kInformation);
  paths.clear();
  return 2;
}

void SplitSampleIntoSlices(const std::string& path, std::vector<std::string>& slices, bool toTemp) {
  slices.clear();
  const SampleOptions options = CurrentOptions<SampleOptions>();
  const int64_t splitMs = options.splitTimeMs;
  const int32_t thr = static_cast<int32_t>(options.splitThreshold);
  const ByteBuffer image = sfio::LoadWhole(path);
  SampleInfo r;
  const int32_t type = DescribeImage(image, r, path);
  Require16Bit(r, path);
  const int64_t C = std::max<int32_t>(1, r.Channels);
  const int64_t S = std::max<int64_t>(1, splitMs * r.SampleRate / 1000);
  ByteBuffer data = image.Slice(r.DataStart, r.DataSize);
  const Pcm16 pcm(data.span(), type == ft::kAif);
  const int64_t frames = static_cast<int64_t>(pcm.size()) / C;
  // A frame sounds when any of its samples is above the threshold; it is silent otherwise.
  const auto sounds = [&](int64_t f) {
    for (int64_t c = 0; c < C; ++c)
      if (std::abs(int32_t{pcm.Get(static_cast<size_t>(f * C + c))}) > thr) return true;
    return false;
  };

  const std::string ext = fs::path(path).extension().string();
  const std::string base = toTemp ? GetTempFolder() + fs::path(path).stem().string()
                                  : (fs::path(path).parent_path() / fs::path(path).stem()).string();
  const auto writeSlice = [&](int64_t first, int64_t last) {
    SampleInfo s = r;
    s.numLoops = 0;
    s.LS = 0;
    const int64_t n = std::max<int64_t>(0, last - first + 1);
    s.LE = static_cast<int32_t>(std::max<int64_t>(0, n - 1));
    s.SS = 0;
    s.SE = static_cast<int32_t>(n);
    s.DataSize = static_cast<int32_t>(n * C * 2);
    ByteBuffer header, chunk;
    WriteSampleHeader(header, chunk, 1, s, type, 0);
    const ByteBuffer body = data.Slice(first * C * 2, n * C * 2);
    ByteBuffer file = header;
    file.append(body);
    if (body.size() & 1) file.push_back(0);
    if (type == ft::kWav) {
      file.append(chunk);
      const int64_t d = FindChunk(header, "data", 12, false);
      if (d != 0) PutLE(file, d + 4, static_cast<int64_t>(body.size()));
      PutLE(file, 4, static_cast<int64_t>(file.size()) - 8);
    } else {
      const int64_t ssnd = FindChunk(header, "SSND", 12, true);
      if (ssnd != 0) PutBE(file, ssnd + 4, static_cast<int64_t>(body.size()) + 8);
      PutBE(file, 4, static_cast<int64_t>(file.size()) - 8);
    }
    const std::string name = base + " Index " + std::to_string(slices.size() + 1) + ext;
    sfio::ReplaceFile(name, file.span());
    slices.push_back(name);
  };

  int64_t start = 0;
  while (start < frames && !sounds(start)) ++start;
  if (start >= frames) start = 0;
  int64_t run = 0, lastSound = -1;
  bool wrote = false, endedInSilence = false;
  for (int64_t f = start; f < frames; ++f) {
    if (sounds(f)) {
      run = 0;
      continue;
    }
    if (++run == 1) lastSound = f - 1;
    if (run < S) continue;
    int64_t next = f + 1;
    while (next < frames && !sounds(next)) ++next;
    if (next >= frames) {
      endedInSilence = true;
      break;
    }
    writeSlice(start, lastSound);
    wrote = true;
    start = next;
    run = 0;
    lastSound = -1;
    f = next;  // the found frame sounds; the scan goes on after it
  }
  if (!wrote) return;
  if (!endedInSilence && run > 0) endedInSilence = true;
  writeSlice(start, endedInSilence ? lastSound : frames - 1);
}

}  // namespace velunor
