/*
 * Runs one editing operation on 16-bit sample data, held in a file or in a raw buffer. A file is
 * loaded whole, FileArea finds its data by extension, RunOperation edits the image in memory, and
 * the file is replaced, with a .bak kept, when a change is reported. Raw data takes the same path
 * with an area built from the channel count and the byte order in ByteOrderMode, and is not
 * written to disk. ProcessArgs carries parameters in and some results out. ByteOrderMode is 0
 * again after either entry, also when an error is thrown.
 */
#include "samples/dsp_engine.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>

#include "devices/detect.h"
#include "foundation/chunks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/numbers.h"
#include "foundation/outcome.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "samples/dsp_emphasis.h"
#include "samples/dsp_pcm16.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "foundation/question.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSource = "ProcessSampleFile";

// Where the 16-bit data of the input lies.
struct DataArea {
  int64_t start = 0;
  int64_t length = 0;
  int32_t channels = 0;
  int32_t bytesPerSample = 0;  // WAV only (the truncations need it); 0 otherwise
  bool bigEndian = false;
  int32_t fileType = 0;        // 0 for raw data
};

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  ThrowFormat(StripPath(path, 200) + ": " + why, kSource);
}

// The data length a chunk claims, cut to what the image holds (logged).
int64_t HeldLength(const ByteBuffer& image, int64_t start, int64_t claimed) {
  // With a 1044-byte image and data at 44, 1000 bytes are held, so a claim of 5000 comes back as
  // 1000. A start past the end holds 0, and a negative claim also gives 0.
  const int64_t held = std::max<int64_t>(0, static_cast<int64_t>(image.size()) - start);
  if (claimed > held) {
    WriteLog("data size " + std::to_string(claimed) + " (should be <= " + std::to_string(held) + "): clamped");
    return held;
  }
  return std::max<int64_t>(0, claimed);
}

DataArea WavArea(const ByteBuffer& image, const std::string& path) {
  DataArea a;
  a.fileType = ft::kWav;
  const int64_t fmt = FindChunk(image, "fmt", 12, false);
  const int64_t data = FindChunk(image, "data", 12, false);
  if (fmt == 0 || !image.Contains(fmt, 24)) Refuse(path, "no 'fmt ' chunk");
  if (data == 0 || !image.Contains(data, 8)) Refuse(path, "no 'data' chunk");
  a.channels = image[fmt + 10];
  if (a.channels == 0) Refuse(path, "the format chunk gives no channels");
  // The block size at +20 divided by the channels: 4 bytes over 2 channels gives 2. A 24-bit
  // stereo file has 6, gives 3 and is refused.
  a.bytesPerSample = static_cast<int32_t>(RoundHalfEven(static_cast<double>(image[fmt + 20]) / a.channels));
  if (a.bytesPerSample != 2) Refuse(path, "the sample tools edit 16-bit data only");
  a.start = data + 8;
  a.length = HeldLength(image, a.start, GetDWordLE(image, data + 4));
  return a;
}

DataArea AiffArea(const ByteBuffer& image, const std::string& path, int32_t fileType) {
  DataArea a;
  a.fileType = fileType;
  a.bigEndian = true;
  const int64_t comm = FindChunk(image, "COMM", 12, true);
  const int64_t ssnd = FindChunk(image, "SSND", 12, true);
  if (comm == 0 || !image.Contains(comm, 16)) Refuse(path, "no COMM chunk");
  if (ssnd == 0 || !image.Contains(ssnd, 16)) Refuse(path, "no SSND chunk");
  a.channels = GetWordBE(image, comm + 8);
  if (a.channels == 0) Refuse(path, "the COMM chunk gives no channels");
  if (GetWordBE(image, comm + 14) != 16) Refuse(path, "the sample tools edit 16-bit data only");
  // Only AIFC carries a compression type here; sowt is uncompressed data in little-endian order,
  // while NONE and twos stay big-endian.
  if (image.Contains(8, 4) && image.Slice(8, 4).ToString() == "AIFC" && image.Contains(comm + 26, 4)) {
    const std::string kind = image.Slice(comm + 26, 4).ToString();
    if (kind == "sowt") a.bigEndian = false;
    else if (kind != "NONE" && kind != "twos") Refuse(path, "compressed AIFF data ('" + kind + "')");
  }
  const int64_t offset = GetDWordBE(image, ssnd + 8);
  a.start = ssnd + 16 + offset;
  // The chunk size also counts the 8 bytes of the offset and block-size fields and the bytes
  // skipped by the offset. Size 1008 with offset 0 leaves 1000 bytes of samples.
  a.length = HeldLength(image, a.start, int64_t{GetDWordBE(image, ssnd + 4)} - 8 - offset);
  return a;
}

DataArea PulsarArea(const ByteBuffer& image, const std::string& path) {
  DataArea a;
  a.fileType = ft::kPulsarSample;
  a.channels = 1;
  if (!image.Contains(26, 4)) Refuse(path, "too short for a sample header");
  const int64_t bytes = 2 * int64_t{GetDWordLE(image, 26)};
  // The samples are located from the end of the file: a count of 500 in a 1030-byte file gives
  // 1000 bytes starting at 30. A lower start would overlap the count field, which ends there.
  a.start = static_cast<int64_t>(image.size()) - bytes;
  if (a.start < 30) Refuse(path, "the sample count does not fit the file");
  a.length = bytes;
  return a;
}

DataArea FileArea(const ByteBuffer& image, const std::string& path) {
  const std::string ext = GetExtension(path);
  if (ext == ".wav") return WavArea(image, path);
  if (ext == ".aif") return AiffArea(image, path, ft::kAif);
  if (ext == ".rex") return AiffArea(image, path, ft::kReCycle);
  if (ext == ".s") return PulsarArea(image, path);
  Refuse(path, "not a sample file the sample tools edit (.wav, .aif, .rex or .s)");
}

// The engine leaves the program-wide byte order little-endian on every way out.
struct LittleEndianOnExit {
  ~LittleEndianOnExit() { ByteOrderMode = 0; }
};

// One status level of the asker's window for the life of an operation.
class StatusLevel {
 public:
  StatusLevel(Asker& asker, const std::string& text, bool withCancel = false) : asker_(asker) {
    ShowStatus(asker_, 1, text, withCancel);
  }
  ~StatusLevel() { ShowStatus(asker_, -1); }
  StatusLevel(const StatusLevel&) = delete;
  StatusLevel& operator=(const StatusLevel&) = delete;

 private:
  Asker& asker_;
};

// The second status line, updated when the whole percentage changes.
class Progress {
 public:
  Progress(Asker& asker, int64_t total) : asker_(asker), total_(total) {}
  void At(int64_t done) {
    if (total_ <= 0) return;
    const int p = static_cast<int>(done * 100 / total_);
    if (p != last_) {
      last_ = p;
      SetStatusPercent(asker_, p);
    }
  }

 private:
  Asker& asker_;
  int64_t total_;
  int last_ = -1;
};

std::string RatioText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

void Normalize(Asker& asker, Pcm16 pcm, int32_t channels, const std::string& source, bool quiet) {
  const size_t n = pcm.size();
  int32_t peak = 0;
  const size_t step = channels == 2 ? 2 : 1;
  for (size_t c = 0; c < step; ++c) {
    if (!quiet && channels == 2)
      SetStatusText(asker, "Normalizing " + source + "\r\n" + (c == 0 ? "Scanning left side..." : "Scanning right side..."));
    // One peak is kept over both sides, so left and right get the same gain and their balance
    // stays.
    for (size_t i = c; i < n; i += step) peak = std::max(peak, std::abs(int32_t{pcm.Get(i)}));
  }
  // The size of -32768 is 32768; cut to 32767 it gives ratio 1, and such data counts as already
  // normalized.
  peak = std::clamp(peak, 0, 32767);
  if (peak == 0) return;  // silence: nothing to scale
  const double ratio = 32767.0 / peak;
  if (ratio <= 1) {
    if (!quiet) {
      SetStatusText(asker, "Sample already normalized...");
      Wait(asker, 0.5);
    }
    return;
  }
  for (size_t c = 0; c < step; ++c) {
    if (!quiet) {
      if (channels == 2)
        SetStatusText(asker, "Normalizing " + source + "\r\nNormalizing Wavesample by " + RatioText(ratio * 100 - 100) +
                      (c == 0 ? "% (left)..." : "% (right)..."));
      else
        SetStatusText(asker, "Normalizing " + source + "\r\nNormalizing at " + std::to_string(static_cast<int64_t>(ratio * 100)) +
                      "% ...");
    }
    Progress progress(asker, static_cast<int64_t>(n));
    // value x 32767 / peak in whole numbers: the truncation of the exact product, so the peak lands on
    // 32767 (the double ratio can fall a hair short of it).
    for (size_t i = c; i < n; i += step) {
      // With peak 16000, -8000 becomes -16383. No value is larger in size than the peak at this
      // point, so the product fits 32 bits and the result stays within -32767..32767.
      pcm.Set(i, int32_t{pcm.Get(i)} * 32767 / peak);
      if (!quiet && ((i - c) & 0xFFFF) == 0) progress.At(static_cast<int64_t>(i));
    }
  }
}

// The filters take contiguous words in the machine's order, while Pcm16 reads and writes the order
// of the data, so the samples pass through a copy. The words are written back even when the filter
// setting is off.
void Emphasis(Asker& asker, Pcm16 pcm, int32_t channels, bool emphasis, const std::string& path) {
  if (channels != 1 && channels != 2) Refuse(path, "the Roland filters take mono or stereo data");
  std::vector<int16_t> words(pcm.size());
  for (size_t i = 0; i < words.size(); ++i) words[i] = pcm.Get(i);
  if (emphasis && channels == 2) EmphStereo(words);
  else if (emphasis) Emph(asker, words);
  else if (channels == 2) DeEmphStereo(asker, words);
  else DeEmph(asker, words);
  for (size_t i = 0; i < words.size(); ++i) pcm.Set(i, words[i]);
}

void Invert(Asker& asker, Pcm16 pcm) {
  Progress progress(asker, static_cast<int64_t>(pcm.size()));
  for (size_t i = 0; i < pcm.size(); ++i) {
    pcm.Set(i, InvertSample(pcm.Get(i)));
    if ((i & 0xFFFF) == 0) progress.At(static_cast<int64_t>(i));
  }
}

// Counts the frames from one end while every sample of the frame is within the threshold.
int64_t QuietFrames(const Pcm16& pcm, int32_t channels, float threshold, bool fromEnd) {
  if (threshold < 0) return 0;
  const int64_t frames = static_cast<int64_t>(pcm.size()) / channels;
  int64_t count = 0;
  for (; count < frames; ++count) {
    const int64_t f = fromEnd ? frames - 1 - count : count;
    bool quiet = true;
    for (int32_t c = 0; c < channels && quiet; ++c)
      quiet = static_cast<float>(std::abs(int32_t{pcm.Get(static_cast<size_t>(f * channels + c))})) <= threshold;
    if (!quiet) break;
  }
  return count;
}

// Clip silence of raw data; the buffer shrinks. Data wholly within both thresholds becomes empty.
void ClipSilenceData(ByteBuffer& data, int32_t channels, ProcessArgs& a, bool bigEndian) {
  // a1 and a2 are the thresholds for the start and the end in percent of full scale: 1 gives
  // 327.67, so samples up to 327 count as quiet. A negative one turns clipping off at that end.
  const Pcm16 pcm(data.span(), bigEndian);
  const int64_t frames = static_cast<int64_t>(pcm.size()) / channels;
  // single precision, as the thresholds were always computed
  const float lead = static_cast<float>(a.a1) / 100.0f * 32767.0f;
  const float trail = static_cast<float>(a.a2) / 100.0f * 32767.0f;
  const int64_t o = QuietFrames(pcm, channels, lead, false);
  int64_t t = QuietFrames(pcm, channels, trail, true);
  // Wholly quiet data is counted from both ends: 100 such frames give o 100 and t 100, and t is
  // cut to 0 so that no frame is removed twice.
  t = std::min(t, frames - o);
  if (o > 0 || t > 0) {
    const int64_t frameBytes = 2 * int64_t{channels};
    const int64_t keep = std::max<int64_t>(0, (frames - o - t) * frameBytes);
    ByteBuffer kept = data.Slice(o * frameBytes, keep);
    data = std::move(kept);
  }
  // The caller gets the frames removed at the start in a3 and at the end in a4.
  a.a3 = static_cast<int32_t>(o);
  a.a4 = static_cast<int32_t>(t);
}

// Fades: 0 when there is nothing to do.
int32_t Fade(Pcm16 pcm, int32_t channels, const ProcessArgs& a, bool fadeIn) {
  const int64_t frames = static_cast<int64_t>(pcm.size()) / channels;
  int64_t L = std::clamp<int64_t>(a.a1, 0, frames);
  if (fadeIn) {
    // With a2 above 0 the fade has to end before frame a3: an a3 of 100 allows at most 99 frames,
    // and 1 or less leaves nothing to fade.
    if (a.a2 > 0) L = std::clamp<int64_t>(L, 0, std::max<int64_t>(0, int64_t{a.a3} - 1));
  } else if (a.a2 > 0) {
    return 0;  // a looped sample is not faded out
  }
  if (L == 0) return 0;
  const int64_t first = fadeIn ? 0 : frames - L;
  // The level the fade leads to (fade in: the first sample after it; fade out: its first sample).
  const int64_t refFrame = fadeIn ? L : first;
  // Only the first channel is read, and its level serves all channels. When a fade-in covers the
  // whole sample no frame follows it, and 32768 then lets no value count as louder.
  const int32_t r = refFrame < frames ? std::abs(int32_t{pcm.Get(static_cast<size_t>(refFrame * channels))}) : 32768;
  for (int32_t c = 0; c < channels; ++c)
    for (int64_t k = 0; k < L; ++k) {
      const double g = fadeIn ? static_cast<double>(k) / L : static_cast<double>(L - 1 - k) / L;
      const size_t i = static_cast<size_t>((first + k) * channels + c);
      const int32_t x = pcm.Get(i);
      // A value louder than r is first brought down to r with its sign kept: r 1000, x -3000 and
      // gain 0.5 give -500. Peaks inside the fade thus cannot rise above the level it joins.
      if (std::abs(x) > r) pcm.Set(i, static_cast<int32_t>(RoundHalfEven(r * (x < 0 ? -1.0 : 1.0) * g)));
      else pcm.Set(i, static_cast<int32_t>(std::trunc(x * g)));
    }
  return 2;
}

void CrossfadeLoop(Pcm16 pcm, const ProcessArgs& a) {
  const int64_t S = a.a1, E = a.a2, C = a.a3, N = a.a4;
  const int64_t frames = C > 0 ? static_cast<int64_t>(pcm.size()) / C : 0;
  // Both stretches of N frames, the one ending at S and the one ending at E, must lie inside the
  // data, because the loop below indexes without further checks. C comes from the arguments, not
  // from the data area, so it is tested too.
  if (C <= 0 || N <= 0 || S - N < 0 || E - N < 0 || S > frames || E > frames)
    ThrowRange("crossfade of " + std::to_string(N) + " frames before frames " + std::to_string(S) + " and " +
                   std::to_string(E) + " does not fit " + std::to_string(frames) + " frames",
               kSource);
  const int64_t total = C * N;
  for (int64_t i = 0; i < total; ++i) {
    // The frames before E slide from their own content to that of the frames before S, so the jump
    // from E back to S continues what was just heard. Halfway w is 0.5: p 1000 and q 3000 give
    // 2000.
    const double w = static_cast<double>(i) / static_cast<double>(total);
    const double p = pcm.Get(static_cast<size_t>((S - N) * C + i));
    const size_t qi = static_cast<size_t>((E - N) * C + i);
    const double q = pcm.Get(qi);
    pcm.Set(qi, static_cast<int32_t>(std::clamp(std::trunc(p * w + q * (1 - w)), -32768.0, 32767.0)));
  }
}

void Truncate(ByteBuffer& image, DataArea& area, int64_t frames, bool start) {
  // Only WavArea fills bytesPerSample, so AIFF, .rex, .s and raw data leave here untouched; the
  // size fields patched below are those of a WAV.
  if (area.bytesPerSample == 0) return;
  // frames is the cut position. In 16-bit stereo 100 frames are 400 bytes: of 1000 bytes,
  // truncating the start removes those 400, while truncating the end keeps them and removes the
  // other 600. A position past the data is limited to its end.
  const int64_t n = std::clamp<int64_t>(int64_t{area.bytesPerSample} * area.channels * frames, 0, area.length);
  const int64_t removed = start ? n : area.length - n;
  if (removed == 0) return;
  RemoveBytes(image, start ? area.start : area.start + n, removed);
  area.length -= removed;
  // The RIFF size at 4 and the data size just before the samples shrink by the same amount.
  // area.start stays valid, since the remaining bytes close up to it.
  AddToLongAt(image, 4, -removed, 0);
  AddToLongAt(image, area.start - 4, -removed, 0);
}

void BiDirectionalLoop(ByteBuffer& image, DataArea& area, const std::string& path, bool& changed) {
  if (area.fileType != ft::kWav)
    Refuse(path, "a bidirectional loop is written into WAV files only (other headers cannot follow the data)");
  SampleInfo r;
  int32_t type = ft::kWav, pos = 12;
  ParseSampleHeader(image, r, type, pos);
  if (!HasLoop(r)) return;
  if (r.SmplChunkStart <= 0 || !image.Contains(r.SmplChunkStart, 60)) Refuse(path, "the loop has no 'smpl' chunk to update");
  ByteBuffer work = image.Slice(area.start, area.length);
  int32_t ls = r.LS, le = r.LE, se = 0;
  CreateBiDirectionalLoop(work, ls, le, se, area.channels, false);
  const int64_t smpl = r.SmplChunkStart;  // before the data or after it: it moves with the data when after
  const int64_t grow = static_cast<int64_t>(work.size()) - area.length;
  SpliceBytes(image, work, area.start, area.length);
  area.length = static_cast<int64_t>(work.size());
  PutLE(image, area.start - 4, area.length);
  // Taken from the image size, so this has to follow the splice.
  PutLE(image, 4, static_cast<int64_t>(image.size()) - 8);
  const int64_t smplNow = smpl > area.start ? smpl + grow : smpl;
  PutLE(image, smplNow + 52, ls);
  PutLE(image, smplNow + 56, le);
  changed = true;
}

// Runs the operation on the data area; returns the result code, or nullopt for a code outside the table.
std::optional<int32_t> RunOperation(Asker& asker, ByteBuffer& buffer, DataArea& area, int32_t op, int32_t flags,
                                    ProcessArgs& a, const std::string& source, bool fileInput, bool& changed) {
  const bool quiet = (flags & kProcessQuiet) != 0;
  // Builds the view when it is needed, because some operations replace or resize the buffer, and
  // an earlier view would point at the old bytes.
  const auto pcm = [&] { return Pcm16(buffer.MutableView(area.start, area.length), area.bigEndian); };
  changed = true;
  switch (op) {
    case dspop::kNormalize: {
      StatusLevel level(asker, "");
      Normalize(asker, pcm(), area.channels, source, quiet);
      return 2;
    }
    case dspop::kEmphasis:
    case dspop::kDeEmphasis: {
      StatusLevel level(asker, (op == dspop::kEmphasis ? "Emphasizing " : "De-Emphasizing ") + source);
      Emphasis(asker, pcm(), area.channels, op == dspop::kEmphasis, source);
      return 2;
    }
    case dspop::kInvert: {
      StatusLevel level(asker, "Inverting " + source);
      Invert(asker, pcm());
      return 2;
    }
    case dspop::kCrossfadeLoop: {
      StatusLevel level(asker, "Crossfading data...");
      CrossfadeLoop(pcm(), a);
      return 2;
    }
    case dspop::kClipSilence: {
      // ClipSilenceData takes the whole buffer as samples, so with a file image it would measure
      // and cut the header.
      if (fileInput) Refuse(source, "silence clipping edits raw sample data, not a file image");
      StatusLevel level(asker, "Clipping data...");
      ClipSilenceData(buffer, area.channels, a, area.bigEndian);
      area.length = static_cast<int64_t>(buffer.size());
      return 2;
    }
    case dspop::kFadeIn:
    case dspop::kFadeOut: {
      StatusLevel level(asker, "Fading data...");
      const int32_t rc = Fade(pcm(), area.channels, a, op == dspop::kFadeIn);
      // A fade of length 0, or a fade-out of a looped sample, changes nothing, and the file is
      // then not rewritten.
      changed = rc != 0;
      return rc;
    }
    case dspop::kTruncateStart:
    case dspop::kTruncateEnd: {
      StatusLevel level(asker, "Truncating data...");
      Truncate(buffer, area, a.a1, op == dspop::kTruncateStart);
      return 2;
    }
    case dspop::kBiDirectionalLoop: {
      if (!fileInput) Refuse("raw data", "a bidirectional loop needs the file's loop");
      StatusLevel level(asker, "Creating BiDirectional loop...");
      changed = false;
      BiDirectionalLoop(buffer, area, source, changed);
      return 2;
    }
    default:
      changed = false;
      return std::nullopt;
  }
}

}  // namespace

int32_t ProcessSampleFile(Asker& asker, const std::string& path, ByteBuffer& buffer, int32_t operation,
                          int32_t flags, ProcessArgs& args) {
  LittleEndianOnExit order;
  args.written = false;
  if (path.empty()) throw Error(err::kInvalidCall, "no sample file named", kSource);
  ByteBuffer image = sfio::LoadWhole(path);
  DataArea area = FileArea(image, path);
  ByteOrderMode = area.bigEndian ? 1 : 0;
  bool changed = false;
  const auto rc = RunOperation(asker, image, area, operation, flags, args, path, true, changed);
  // The caller gets the image even when nothing is written; if the operation throws, its buffer is
  // left as it was.
  buffer = std::move(image);
  // An operation code outside the table gives 2 and leaves the file alone.
  if (!rc) return 2;
  if (changed) {
    StatusLevel level(asker, "Writing data back to " + path + "...");
    ReplaceKeepingBackup(path, buffer);
    args.written = true;
  }
  return *rc;
}

int32_t ProcessSampleData(Asker& asker, int32_t channels, ByteBuffer& data, int32_t operation, int32_t flags,
                          ProcessArgs& args) {
  LittleEndianOnExit order;
  args.written = false;
  DataArea area;
  // The caller states the byte order through ByteOrderMode and has to set it before each call for
  // big-endian data, since it is 0 again on return.
  area.bigEndian = ByteOrderMode == 1;
  if (channels == 1 || channels == 2) {
    area.channels = channels;
    area.length = static_cast<int64_t>(data.size()) & ~int64_t{1};
  } else {
    area.channels = 1;  // an empty data area
  }
  bool changed = false;
  const auto rc = RunOperation(asker, data, area, operation, flags, args, "sample data", false, changed);
  return rc.value_or(2);
}


int32_t ProcessSampleFiles(Asker& asker, std::vector<std::string>& paths, int32_t operation) {
  {
    StatusLevel level(asker, "", true);  // Cancel stops the run between files
    const size_t n = paths.size();
    for (size_t i = 0; i < n; ++i) {
      if (CheckCancelPressed(asker)) break;
      SetStatusText(asker, "Processing Sample \"" + StripPath(paths[i]) + "\"...");
      SetStatusPercent(asker, static_cast<int>(static_cast<double>(i + 1) / static_cast<double>(n) * 100));
      ByteBuffer image;
      try {
        ProcessSampleFile(asker, paths[i], image, operation, 0);
      } catch (const Error& e) {
        // HandleError decides whether the run goes on after a failed file. On false the function
        // returns at once, and paths keeps its entries.
        if (!HandleError(asker, e, "ProcessSampleFiles")) return DriverResultNumber(Outcome::Cancelled);
      }
    }
  }
  // A run stopped by Cancel arrives here as well: the message appears, the list is emptied, files
  // not reached included, and the result is 2.
  asker.Message("Finished processing sample files.", kOKOnly | kInformation);
  paths.clear();
  return 2;
}

void CreateBiDirectionalLoop(ByteBuffer& data, int32_t& loopStart, int32_t& loopEnd, int32_t& sampleEnd,
                             int32_t channels, bool bigEndian) {
  if (channels < 1) ThrowRange("no channels", "CreateBiDirectionalLoop");
  const int64_t frameBytes = 2 * int64_t{channels};
  const int64_t frames = static_cast<int64_t>(data.size()) / frameBytes;
  if (loopStart < 0 || loopEnd <= loopStart || loopEnd >= frames)
    ThrowRange("loop " + std::to_string(loopStart) + ".." + std::to_string(loopEnd) + " outside the " +
                   std::to_string(frames) + " frames of the sample",
               "CreateBiDirectionalLoop");
  const Pcm16 in(data.span(), bigEndian);
  const auto first = [&](int64_t f) { return in.Get(static_cast<size_t>(f * channels)); };
  // Because the mirrored half is also inverted, turning at a sign change keeps the step at the
  // joint small. Only the first channel is looked at; without a sign change in the loop the turn
  // stays at loopEnd.
  int64_t end = loopEnd;
  for (int64_t k = loopEnd; k > loopStart; --k)
    if ((first(k - 1) < 0) != (first(k) < 0)) {
      end = k;
      break;
    }
  const int64_t mirrored = end - loopStart;
  const int64_t total = end + 1 + mirrored;
  ByteBuffer out(static_cast<size_t>(total * frameBytes));
  std::copy(data.begin(), data.begin() + (end + 1) * frameBytes, out.begin());
  Pcm16 o(out.span(), bigEndian);
  for (int64_t j = 1; j <= mirrored; ++j)
    for (int32_t c = 0; c < channels; ++c)
      o.Set(static_cast<size_t>((end + j) * channels + c), InvertSample(in.Get(static_cast<size_t>((end - j) * channels + c))));
  // The view in reads from data, so the buffer is replaced only after the last read.
  data = std::move(out);
  loopEnd = static_cast<int32_t>(total - 1);
  sampleEnd = static_cast<int32_t>(total);
}

void ReplaceKeepingBackup(const std::string& path, const ByteBuffer& image) {
  const fs::path target(path);
  const fs::path backup(path + ".bak");
  std::error_code ec;
  // link refuses a name that exists, so an older backup has to go first. If the removal fails,
  // link fails too and the copy overwrites the old backup.
  fs::remove(backup, ec);
  // The backup shares the old file's bytes (a second name for them); where the file system has no hard
  // links it is a copy. The old file itself is replaced only by the rename of the complete new one.
  if (::link(target.c_str(), backup.c_str()) != 0) {
    fs::copy_file(target, backup, fs::copy_options::overwrite_existing, ec);
    if (ec) throw Error(err::kPathFileAccess, "cannot keep a backup of " + path + ": " + ec.message(), kSource);
  }
  sfio::ReplaceFile(target, image.span());
}

}  // namespace velunor
