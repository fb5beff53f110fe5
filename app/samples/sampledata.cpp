// Writing sample data behind a built header (WriteSampleData) and the data helpers around it: loop-tail
// padding, header restamping after the data changed, the E-mu channel-block layout, taking a sample's data
// out of a source image, loop-end alignment and fade-in.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>
#include <vector>

#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/settings.h"
#include "samples/sample_options.h"
#include "samples/dsp_emphasis.h"
#include "samples/extract.h"
#include "samples/fileio.h"
#include "samples/gigstrip.h"
#include "samples/riffwalk.h"
#include "samples/sampletools.h"
#include "samples/smplchunks.h"
#include "samples/writer.h"
#include "foundation/log.h"

namespace velunor {

namespace {

// The floor of 1 keeps the divisions by this value in the loop padding below defined when a record
// gives no channels or fewer than 8 bits.
int32_t FrameBytes(const SampleInfo& r) { return std::max(1, r.Channels * (r.Bits / 8)); }

// Copies count frames starting at frame from to frames starting at frame to, one frame at a time, so a
// loop shorter than the copy repeats.
void CopyFrames(ByteBuffer& data, int64_t from, int64_t to, int64_t count, int64_t fs) {
  // The ascending order matters when the ranges overlap. With a loop of frames 100 to 104 copied
  // to 105, frame 110 takes frame 105, which already holds a copy of frame 100.
  for (int64_t i = 0; i < count; ++i) {
    const int64_t src = (from + i) * fs, dst = (to + i) * fs;
    // The copy ends at the first frame that does not fit the buffer, so a bad loop point leaves
    // the rest of the target as it was.
    if (!data.Contains(src, fs) || !data.Contains(dst, fs)) break;
    for (int64_t k = 0; k < fs; ++k) data[dst + k] = data[src + k];
  }
}

// Splits interleaved stereo frames of w-byte samples into left and right.
void Deinterleave(const ByteBuffer& in, ByteBuffer& left, ByteBuffer& right, int64_t w) {
  // Bytes of an incomplete last frame are dropped: 10 bytes with w = 2 give 2 frames. w must not
  // be 0, which the callers ensure with a floor of 1.
  const int64_t frames = static_cast<int64_t>(in.size()) / (2 * w);
  left = ByteBuffer(static_cast<size_t>(frames * w));
  right = ByteBuffer(static_cast<size_t>(frames * w));
  for (int64_t f = 0; f < frames; ++f)
    for (int64_t k = 0; k < w; ++k) {
      left[f * w + k] = in[f * 2 * w + k];
      right[f * w + k] = in[f * 2 * w + w + k];
    }
}

ByteBuffer Interleave(const ByteBuffer& left, const ByteBuffer& right, int64_t w) {
  // The shorter side sets the length; surplus frames of the longer one are left out.
  const int64_t frames = static_cast<int64_t>(std::min(left.size(), right.size())) / w;
  ByteBuffer out(static_cast<size_t>(frames * 2 * w));
  for (int64_t f = 0; f < frames; ++f)
    for (int64_t k = 0; k < w; ++k) {
      out[f * 2 * w + k] = left[f * w + k];
      out[f * 2 * w + w + k] = right[f * w + k];
    }
  return out;
}

// The first sfio::kHeadSize bytes of pieces written one after another.
ByteBuffer HeadOfRun(std::span<const std::span<const uint8_t>> pieces) {
  ByteBuffer head;
  for (const auto& piece : pieces) {
    // The unsigned subtraction cannot wrap, because each append is limited to the room left.
    const size_t room = static_cast<size_t>(sfio::kHeadSize) - head.size();
    if (room == 0) break;
    head.append(piece.subspan(0, std::min(room, piece.size())));
  }
  return head;
}

}  // namespace

// The steps run in a fixed order: change the data, stamp the final sizes into the header, then
// write. posOrTarget has two meanings: for a bank target it is the write position and is moved on,
// otherwise it is compared with target types that need a finishing step. On return data is empty,
// and file may be a different number from the one passed in.
void WriteSampleData(Asker& asker, const std::string& path, int& file, SampleInfo& r, ByteBuffer& header,
                     ByteBuffer& data, ByteBuffer& chunk, int32_t fileType, int32_t& posOrTarget, int32_t option,
                     ByteBuffer* written, sfio::WrittenTail* tail) {
  // Both outputs are emptied first, so a caller finds them empty on the paths that do not fill
  // them.
  if (written) *written = ByteBuffer{};
  if (tail) *tail = sfio::WrittenTail{};
  // Some tests below use this low byte and others the whole option: 0x104 takes the code 4
  // branches but fails option == 4.
  const int32_t code = option & 0xFF;
  const bool bank = IsBankSampleTarget(fileType);
  const SampleOptions options = CurrentOptions<SampleOptions>();
  int64_t fadeLen = options.fadeIns ? options.fadeInValue - 1 : -1;
  const bool haveData = !data.empty();
  if (haveData) {
    // The conversion's strip clips (and fades) the sample itself; the record then follows its data and smpl
    // bytes, and the sample's own clipping step is not run a second time.
    CStripGiga& strip = ConversionGigaStrip();
    // The 60 bytes cover the last field read below, the four bytes of the loop end at 56.
    const bool stripped = strip.Enabled() && chunk.size() >= 60;
    if (stripped) {
      strip.InvokeStrip(asker, data, chunk, r.Channels);
      r.DataSize = static_cast<int32_t>(data.size());
      r.numLoops = chunk[36];
      r.LS = GetLE(chunk, 52);
      r.LE = GetLE(chunk, 56);
    }
    if (fadeLen >= 0 && (!HasLoop(r) || r.SS > 8)) FadeInSample(data, r.Channels, static_cast<int32_t>(fadeLen), 0);
    if (stripped) RestampSampleHeader(header, chunk, r, fileType, 0);
    else if (ClipSilence(asker, data, r, fileType)) RestampSampleHeader(header, chunk, r, fileType, 0);
    if (!bank && (option == 4 || option == 7) && HasLoop(r) &&
        static_cast<int64_t>(data.size()) < (int64_t{r.LE} * 2 + 30) * r.Channels)
      PadLoopTail(header, data, r, option);
  }
  // The length is taken after clipping and padding, which may both change data. Without data the
  // record's size stands in for it.
  const int64_t L = haveData ? static_cast<int64_t>(data.size()) : r.DataSize;
  // Chunks of WAV and AIFF files start at even offsets. The pad byte counts in the file's outer
  // size but not in the data chunk's: a 44-byte header with 101 data bytes and no chunk gives 101
  // there and 44 + 101 + 1 - 8 = 138 at offset 4.
  const int64_t pad = (fileType == ft::kWav || fileType == ft::kAif) ? (L & 1) : 0;
  const int64_t H = static_cast<int64_t>(header.size());
  const int64_t C = static_cast<int64_t>(chunk.size());
  if (fileType == ft::kWav) {
    const int64_t d = riff::FindTopChunk(header, "data", false);
    if (d >= 0) PutLE(header, d + 4, L);
    else if (H >= 4) PutLE(header, H - 4, L);  // a Giga entry head: its data chunk closes the head
    PutLE(header, 4, H + L + pad + C - 8);
    // The field counts frames of 16-bit samples: 4000 bytes of stereo give 1000. This absolute
    // value replaces what PadLoopTail added at the same offset.
    if (code == 4 && header.Contains(50 + 82, 4)) PutLE(header, 50 + 82, L / 2 / std::max<int32_t>(1, r.Channels));
  } else if (fileType == ft::kAif) {
    const int64_t s = riff::FindTopChunk(header, "SSND", true);
    // The SSND size includes the 8 bytes of offset and block size that precede the samples.
    if (s >= 0) PutBE(header, s + 4, L + 8);
    PutBE(header, 4, H + L + pad + C - 8);
  } else if (fileType == ft::kTritonSample && header.Contains(52, 20)) {
    PutBE(header, 56, L + 12);
    PutBE(header, 68, L / 2);
  }
  // A bank gets the sample data alone; header and chunk are not written here. The return must come
  // before the target tests below, since a write position could happen to equal one of the target
  // numbers.
  if (bank) {
    if (haveData) sfio::WriteAt(file, posOrTarget, data.span());
    posOrTarget = static_cast<int32_t>(posOrTarget + L);
    data = ByteBuffer{};
    return;
  }
  const bool trailing = fileType == ft::kWav && C > 11 && option != 4;
  const ByteBuffer padByte(1);
  // The header and what follows it without a gap go to the file in one write.
  std::vector<std::span<const uint8_t>> run{header.span()};
  if (!haveData) {
    sfio::WriteAt(file, 0, run);
    // The chunk goes where it belongs once the data is in place, leaving a gap of L bytes plus the
    // pad after the header.
    if (trailing) sfio::WriteAt(file, H + L + pad, chunk.span());
  } else {
    // The sizes in the header are already final, so this step has to keep the data's length.
    if (code == 6) {
      if (r.Channels == 2) EmphStereoWav(data);
      else EmphWav(asker, data);
    }
    if (IsEmuFile(fileType)) {
      // The header must go out first: for stereo, WriteEmuSampleData starts 4 bytes before the
      // header's end and overwrites them. Clearing run keeps the common write below from putting
      // them back.
      sfio::WriteAt(file, 0, run);
      run.clear();
      WriteEmuSampleData(file, static_cast<int32_t>(H), data, r);
    } else if (code == 4) {
      run.push_back(data.span());
      if (pad) run.push_back(padByte.span());
    } else if (H >= 4 && riff::TagAt(header, 0) == "S80s") {
      // Swaps the bytes of each 16-bit word in place; an odd last byte stays where it is.
      for (int64_t i = 0; i + 1 < static_cast<int64_t>(data.size()); i += 2) std::swap(data[i], data[i + 1]);
      run.push_back(data.span());
    } else {
      run.push_back(data.span());
      if (pad) run.push_back(padByte.span());
      if (trailing) run.push_back(chunk.span());
      // The file is this one run from its start: its head is known without reading it back.
      if (written && posOrTarget != ft::kAcidProject && posOrTarget != ft::kReCycle) {
        *written = HeadOfRun(run);
        // The tail is filled only together with written. With a 44-byte header and 101 data bytes,
        // at is 145 and bytes starts with the pad byte.
        if (tail) {
          tail->at = H + static_cast<int64_t>(data.size());
          if (pad) tail->bytes.append(padByte.span());
          if (trailing) tail->bytes.append(chunk.span());
        }
      }
    }
    // run holds views of header, data, padByte and chunk, so data may be released only after this
    // write.
    if (!run.empty()) sfio::WriteAt(file, 0, run);
    data = ByteBuffer{};
  }
  if (posOrTarget == ft::kAcidProject || posOrTarget == ft::kReCycle) {
    // The finishing steps work on the file through its path, so the number is closed before them
    // and a new one opened afterwards.
    CloseFileNumber(file);
    if (posOrTarget == ft::kAcidProject) {
      // The kind comes from the header just written: the path may be a temporary name without the
      // target's extension.
      const std::string tag = header.size() >= 4 ? riff::TagAt(header, 0) : std::string();
      int32_t kind = tag == "RIFF" ? ft::kWav : tag == "FORM" ? ft::kAif : 0;
      if (kind == 0) {
        std::string ext = std::filesystem::path(path).extension().string();
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values.
        for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        kind = ext == ".wav" ? ft::kWav : ext == ".aif" || ext == ".aiff" ? ft::kAif : 0;
      }
      AddACIDChunk(asker, path, kind);
    } else {
      FinishRexSampleFile(path);
    }
    file = GetFreeFileNumber();
    // At this point the old number is already closed and file is 0, so the caller has no open file
    // left.
    if (file == 0) throw Error(err::kTooManyFiles, "Too many files", "WriteSampleData");
    OpenFileNumber(file, path, FileMode::ReadWrite);
  }
}

void PadLoopTail(ByteBuffer& header, ByteBuffer& data, SampleInfo& r, int32_t option) {
  // 15 frames from the loop start follow the loop end (frame LE is the last played loop frame).
  const int64_t fs = FrameBytes(r);
  // e is the number of bytes missing up to frame LE + 15. For 16-bit mono with LS 100, LE 199 and
  // 400 data bytes it is 215 * 2 - 400 = 30, and frames 100 to 114 are copied to 200 to 214.
  // Frames already present after LE are overwritten too.
  const int64_t e = (int64_t{r.LE} + 16) * fs - static_cast<int64_t>(data.size());
  if (e <= 0) return;
  ExtendBytes(data, e);
  CopyFrames(data, r.LS, int64_t{r.LE} + 1, 15, fs);
  if (header.Contains(4, 4)) AddToLongAt(header, 4, e, 0);
  // Here the header is taken to end with the little-endian size of the data.
  if (header.size() >= 8) AddToLongAt(header, static_cast<int64_t>(header.size()) - 4, e, 0);
  r.DataSize = static_cast<int32_t>(data.size());
  r.SE = static_cast<int32_t>(static_cast<int64_t>(data.size()) / fs);
  if (option == 4) {
    // Offset 46 receives the whole frame count, while the count at 132 is moved by the added
    // frames.
    if (header.Contains(46, 4)) PutLE(header, 46, static_cast<int64_t>(data.size()) / fs);
    if (header.Contains(132, 4)) AddToLongAt(header, 132, e / fs, 0);
  }
}

// Fills the tail as PadLoopTail does but touches no header. DataSize and SE are moved by the added
// amount, not recomputed, so an SE that differs from the data's end keeps its distance.
void PadLoopTailAfterEnd(ByteBuffer& data, SampleInfo& r) {
  const int64_t fs = FrameBytes(r);
  const int64_t e = (int64_t{r.LE} + 16) * fs - static_cast<int64_t>(data.size());
  if (e <= 0) return;
  ExtendBytes(data, e);
  CopyFrames(data, r.LS, int64_t{r.LE} + 1, 15, fs);
  r.DataSize = static_cast<int32_t>(r.DataSize + e);
  r.SE = static_cast<int32_t>(r.SE + e / fs);
}

void PadLoopTailWords(ByteBuffer& header, IntegerArray& samples, SampleInfo& r) {
  const int64_t ch = std::max<int32_t>(1, r.Channels);
  const int64_t bytes = static_cast<int64_t>(samples.size()) * 2;
  // Lengths are in bytes although samples holds 16-bit words, hence the e / 2 below. Mono with LE
  // 199 and 200 words gives 214 * 2 - 400 = 28 bytes, or 14 words.
  const int64_t e = (int64_t{r.LE} + 15) * 2 * ch - bytes;
  if (e <= 0) return;
  const int64_t oldCount = static_cast<int64_t>(samples.size());
  samples.resize(static_cast<size_t>(oldCount + e / 2));
  const int64_t from = int64_t{r.LS} * ch;
  for (int64_t i = 0; i < e / 2; ++i) {
    // The source index may run into words appended a moment ago, so a loop shorter than the tail
    // repeats.
    const int64_t s = from + i;
    if (s < 0 || s >= static_cast<int64_t>(samples.size())) break;
    samples[static_cast<size_t>(oldCount + i)] = samples[static_cast<size_t>(s)];
  }
  if (header.size() >= 16) {
    if (riff::TagAt(header, 0) == "FORM") {
      AddToLongAt(header, 4, e, 1);
      // In an AIFF header that ends with the SSND fields, the chunk size lies 12 bytes before the
      // end, ahead of offset and block size. A WAV header ends with the data size itself, hence
      // the 4 below.
      AddToLongAt(header, static_cast<int64_t>(header.size()) - 12, e, 1);
    } else if (riff::TagAt(header, 0) == "RIFF") {
      AddToLongAt(header, 4, e, 0);
      AddToLongAt(header, static_cast<int64_t>(header.size()) - 4, e, 0);
    }
  }
  r.DataSize = static_cast<int32_t>(samples.size() * 2);
}

// Mono data goes unchanged behind the header. Stereo becomes a left and a right block, each with
// its first 4 and last 2 bytes zeroed and followed by 2 zero bytes. With H = 100 and 8 bytes per
// side, left fills 96 to 103, zeros 104 and 105, right 106 to 113, zeros 114 and 115.
void WriteEmuSampleData(int file, int32_t headerLength, const ByteBuffer& data, const SampleInfo& r) {
  const int64_t H = headerLength;
  if (r.Channels != 2) {
    sfio::WriteAt(file, H, data.span());
    return;
  }
  ByteBuffer left, right;
  Deinterleave(data, left, right, std::max(1, r.Bits / 8));
  const int64_t n = static_cast<int64_t>(left.size());
  for (ByteBuffer* b : {&left, &right}) {
    // The limits on both loops keep blocks shorter than 4 or 2 bytes within bounds. Only the local
    // copies change, not the caller's data.
    for (int64_t i = 0; i < std::min<int64_t>(4, n); ++i) (*b)[i] = 0;
    for (int64_t i = std::max<int64_t>(0, n - 2); i < n; ++i) (*b)[i] = 0;
  }
  const ByteBuffer two(2);
  sfio::WriteAt(file, H - 4, left.span());
  sfio::WriteAt(file, H - 4 + n, two.span());
  sfio::WriteAt(file, H + n - 2, right.span());
  sfio::WriteAt(file, H + 2 * n - 2 + (n % 4 == 0 ? 0 : 1), two.span());
}

void TakeSampleData(int32_t sourceType, int32_t targetType, const ByteBuffer& image, ByteBuffer& data,
                    ByteBuffer& right, SampleInfo& r, bool split) {
  const bool toLittle = IsEmuFile(targetType) || targetType == ft::kEmulatorXSample || targetType == ft::kWav ||
                        targetType == ft::kFusionSample || targetType == ft::kPulsarSample ||
                        targetType == ft::kSoundFont || targetType == ft::kSampleTankSample;
  const bool toBig = targetType == ft::kAif || targetType == ft::kTritonSample || targetType == ft::kKurzweilKrz ||
                     targetType == ft::kEnsoniqEfe;
  // Interleave 2 marks big-endian data and 1 little-endian, so an AIFF source is swapped for a WAV
  // target. For targets in neither list the bytes keep their order.
  const bool swap = (r.Interleave == 2 && toLittle) || (r.Interleave == 1 && toBig);
  data = image.Slice(r.DataStart, r.DataSize);
  // right stays empty unless a stereo sample is split, so callers can test it to see whether there
  // is a second half.
  right = ByteBuffer{};
  const int64_t w = std::max(1, r.Bits / 8);
  if (r.Channels == 2 && sourceType == ft::kAkaiMpcSample) {
    // MPC stereo: a left block followed by a right block.
    const int64_t half = r.DataSize / 2;
    ByteBuffer l = data.Slice(0, half), rr = data.Slice(half, half);
    // Bringing the blocks into the usual frame order first lets the swap and the split below treat
    // this source like the others.
    data = Interleave(l, rr, w);
  }
  if (swap) SwapSampleBytes(data, r.Bits);
  if (r.Channels == 2 && split) {
    ByteBuffer l;
    // r is not adjusted: after a split its Channels and DataSize still describe the stereo sample.
    Deinterleave(data, l, right, w);
    data = std::move(l);
  }
}

void AlignLoopEnd(ByteBuffer& data, ByteBuffer& data2, SampleInfo& r, int32_t formatCode) {
  if (!HasLoop(r)) return;
  const int64_t g = formatCode == 112 ? 64 : formatCode == ft::kAkaiS5000Program ? 8 : 16;
  // Rounds up to the next multiple of g: LE 1000 with g = 16 gives 1008, so 8 frames are inserted.
  // An LE that is already a multiple returns unchanged.
  const int64_t t = (int64_t{r.LE} + g - 1) / g * g;
  if (t == r.LE || t < 0) return;
  const int64_t shift = t - r.LE;  // whole frames of silence in front of the data
  WriteLog("Loop end " + std::to_string(r.LE) + " aligned to " + std::to_string(t) + " (a multiple of " +
           std::to_string(g) + " frames): " + std::to_string(shift) +
           " frames of silence put in front of the data, its points moved on by as many");
  // The silence is sized by r's channel count, so r must describe data as it is now. data2 is
  // treated as a single channel, and DataSize below counts data alone.
  SpliceBytes(data, ByteBuffer(static_cast<size_t>(shift * FrameBytes(r))), 0, 0);
  if (!data2.empty()) SpliceBytes(data2, ByteBuffer(static_cast<size_t>(shift * std::max(1, r.Bits / 8))), 0, 0);
  r.DataSize = static_cast<int32_t>(r.DataSize + shift * FrameBytes(r));
  // The four points move by the same shift, so each still marks the same sound and the loop keeps
  // its length.
  r.SS = static_cast<int32_t>(r.SS + shift);
  r.SE = static_cast<int32_t>(r.SE + shift);
  r.LS = static_cast<int32_t>(r.LS + shift);
  r.LE = static_cast<int32_t>(r.LE + shift);
}

void FadeInBeforeLoop(ByteBuffer& data, SampleInfo& r, int32_t count) {
  // A fade reaching into the loop would be heard again on every pass. With count 100, a loop
  // starting at 50 prevents the fade and one starting at 100 does not.
  if (HasLoop(r) && r.LS < count) return;
  FadeInSample(data, r.Channels, count, 0);
}

}  // namespace velunor
