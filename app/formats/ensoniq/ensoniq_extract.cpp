/*
 * Turns the wavesamples of an Ensoniq instrument into sample files of a target type, or a single
 * wavesample file into a .wav. ExtractEnsoniqSamples hands three steps to the shared extractor
 * frame: one settles the option word, one copies the image, and the body walks the wavesamples,
 * choosing a path, filling the name table and then reading, converting and writing the data.
 * Sample data are made little-endian on reading and turned back for the targets that need
 * big-endian. A format or range error drops a single wavesample with a log line, while other
 * errors leave the loop.
 */
#include "formats/ensoniq/ensoniq_extract.h"

#include <algorithm>
#include <cmath>

#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_rates.h"
#include "foundation/filefacts.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/reporttext.h"
#include "foundation/status.h"
#include "samples/bidiloop.h"
#include "samples/extract.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "samples/extract_write.h"
#include "samples/fileio.h"
#include "samples/splitter.h"
#include "samples/waveutil.h"
#include "samples/writer.h"

namespace velunor::ensoniq {

using namespace xutil;

namespace {

// 12 characters, one in every second byte.
std::string WideName(const ByteBuffer& img, int64_t pos) {
  std::string s;
  for (int i = 0; i < 12; ++i) {
    const uint8_t c = img[pos + 2 * i];
    s += c == 0 ? ' ' : static_cast<char>(c);
  }
  return RTrim(s);
}

int32_t RateOf(const ByteBuffer& img, int64_t ws) {
  // GetEnsoniqSampleRate is given 100 minus the stored byte and answers in kHz, hence the factor
  // 1000 and the rounding to whole Hz.
  return static_cast<int32_t>(std::lround(GetEnsoniqSampleRate(100 - img[ws + 272]) * 1000.0));
}

std::string StripTrailingUnderscores(std::string s) {
  while (!s.empty() && s.back() == '_') s.pop_back();
  return s;
}

int64_t DelayFrames(const ByteBuffer& img, int64_t layerOffset, int32_t rate) {
  // The delay is in milliseconds and the product is cut down to whole frames: 250 at 44100 Hz
  // gives 11025. An absent layer, or a delay of zero or less, gives none.
  const int64_t layerDelay = Present(layerOffset) ? GetIntBE(img, layerOffset + 46) : 0;
  return layerDelay > 0 ? static_cast<int64_t>(layerDelay / 1000.0 * rate) : 0;
}

// With the switch "SPLITTER" the wavesamples' data go to the splitter's library instead of into files,
// and the instrument is kept as its stub.
int32_t CollectForSplitter(ByteBuffer& img, int32_t target, const std::string& inst) {
  bool split = false;
  CSplitterData splitter;
  PrepareSplitter(split, splitter, target);
  int32_t collected = kExtractNothing;
  for (int n = 1; n <= kWavesamples; ++n) {
    const int64_t ws = WavesampleOffset(img, n);
    if (!Present(ws)) continue;
    const int64_t dataBytes = GetEnsoniqLength(img, ws) - kWavesampleHeader;
    // A wavesample with only its header has no data of its own and is passed over, as is one whose
    // data run past the image.
    if (dataBytes < 1 || !img.Contains(ws + kWavesampleHeader, dataBytes)) continue;
    splitter.AddSplitterParams(img, ws + kWavesampleHeader, dataBytes);
    collected = kExtractWritten;
  }
  const std::filesystem::path stub = splitter.CollapseFile(img, inst);
  WriteLog("Ensoniq instrument \"" + inst + "\" kept as splitter stub " + stub.string());
  return collected;
}

// The file wavesample n goes to. A named file whose name is still "UNNAMED" takes the instrument's name
// and its wave number (name follows).
std::string EnsoniqSamplePath(const SamplePathRules& w, const ByteBuffer& img, const EnsoniqWavesampleInfo& info,
                              int n, bool unnamed, int32_t counter, int32_t& fantom, std::string& name) {
  // The branches are tried in order, so a bank or a temporary file wins over the codes and target
  // types below. The two numbered forms raise fantom before using it, so it then holds the last
  // number given out.
  std::string path;
  if (w.bank) {
    path = w.bt.path;
  } else if (w.temps) {
    path = GetTempFile();
  } else if (w.code == 6) {
    path = w.folder + ZeroPad(++fantom, 4) + ".wav";
  } else if (w.code == 10) {
    path = w.folder + "smpl" + ZeroPad(++fantom, 4) + w.ext;
  } else if (w.target == ft::kEmulatorXBank) {
    // counter is 0 for the first sample, so the numbering starts at SL001.
    path = SafeChildPath(w.folder, w.sourceName + "SL" + ZeroPad(counter + 1, 3)) + w.ext;
  } else if (w.target == ft::kFusionSample) {
    path = SafeChildPath(w.folder, MakeLegalName(name).substr(0, 32)) + w.ext;
  } else if (w.code == 5) {
    path = w.dest;
  } else {
    std::string named = Trim(name);
    // Both the path and the caller's name change, so the name table agrees with the file: wave 3
    // of PIANO becomes "PIANO Wave 3".
    if (named.starts_with("UNNAMED")) named = name = Trim(w.sourceName) + " Wave " + std::to_string(n);
    path = SafeChildPath(w.folder, named);
    const int64_t layerDelay = Present(info.LayerOffset) ? GetIntBE(img, info.LayerOffset + 46) : 0;
    // Only the path shows the delay; the name for the table stays without it. The silence itself
    // is added by ReadEnsoniqSample whether or not the wavesample has a name.
    if (unnamed && layerDelay > 0) path += " delay";
    path += w.ext;
  }
  return path;
}

// Where a wavesample's data lie: the wavesample holding them, the start trim in words and the byte count.
struct EnsoniqData {
  int64_t src, trim, dataBytes;
};

// The record and little-endian data of wavesample n: the layer's delay as leading silence, the root key,
// and the loop (a back-and-forth one unfolded unless it is kept).
void ReadEnsoniqSample(const ByteBuffer& img, const EnsoniqWavesampleInfo& info, const EnsoniqData& at, int n,
                       int32_t word, const std::string& unique, SampleInfo& r, ByteBuffer& data) {
  const int32_t code = word & 0xFF;
  const int64_t ws = info.Offset, src = at.src, trim = at.trim, dataBytes = at.dataBytes;
  r.Name = unique;
  r.Bits = 16;
  r.Channels = 1;
  r.FrameSize = 2;
  r.SampleRate = RateOf(img, ws);
  const int64_t delay = DelayFrames(img, info.LayerOffset, r.SampleRate);
  // Silence takes two bytes a frame and goes in front, so points in the data move up by delay.
  data = ByteBuffer(static_cast<size_t>(2 * delay));
  // trim counts 16-bit words, so it is doubled to skip bytes.
  data.append(img.View(src + kWavesampleHeader + 2 * trim, dataBytes));
  const int64_t frames = static_cast<int64_t>(data.size()) / 2;
  r.RootKey = img[ws + 170];
  r.RootKeySet = true;
  r.FineTune = 0;
  if (code == 11) MoveRateIntoPitch(r);
  const int loopMode = img[ws + 238];
  // Sample data are big-endian; the writers take little-endian data but for AIFF and Korg files.
  SwapSampleBytes(data, 16);
  // SE is the frame count, as the header writers take it; the loop end is the last frame played
  // (the layout's loop end address names that frame too).
  r.SS = 0;
  r.SE = static_cast<int32_t>(frames);
  r.LS = 0;
  r.LE = static_cast<int32_t>(frames - 1);
  if (loopMode > 1) {
    float fraction = 0;
    // Addresses are turned into frames of the written data: moved up by the silence, less the
    // trimmed start. With a delay of 100 and a trim of 20, address 1000 becomes 1080.
    const int64_t ls = delay + GetEnsoniqSampleAddress(img, ws + 256, &fraction) - trim;
    const int64_t le = delay + GetEnsoniqSampleAddress(img, ws + 264) - trim;
    if (ls >= 0 && ls < le && le < frames) {
      r.numLoops = 1;
      r.LoopType = loopmode::kForward;
      r.LS = static_cast<int32_t>(ls);
      r.LE = static_cast<int32_t>(le);
      // The fraction is kept in sixteenths of a frame, so 0.5 becomes 8.
      r.LoopFraction = static_cast<int32_t>(fraction * 16);
      if (loopMode == 3 && !(word & xopt::kKeepBackForth)) {
        // The unfolding takes the loop end as the frame after the last one, hence 1 is added
        // before the call and taken off after it. The length of the data can change, so the frame
        // count is read again from the buffer.
        int64_t a = r.LS, b = int64_t{r.LE} + 1, e = r.SE, size = 0;
        CreateBiDirectionalLoop(data, a, b, e, size, 1, 16);
        r.LS = static_cast<int32_t>(a);
        r.LE = static_cast<int32_t>(b - 1);
        r.SE = static_cast<int32_t>(static_cast<int64_t>(data.size()) / 2);
      } else if (loopMode == 3) {
        r.LoopType = loopmode::kBackForth;
      }
    } else {
      WriteLog("Ensoniq wavesample " + std::to_string(n) + ": its loop lies outside its data; written without it");
    }
  }
}

}  // namespace

int64_t EnsoniqExtractedPointShift(const ByteBuffer& image, int n) {
  EnsoniqWavesampleInfo info;
  ReadEnsoniqWavesampleInfo(image, n, info);
  int32_t trim = 0, startOffset = 0;
  // Type 0 asks for the trim that the extraction uses for codes other than 5.
  GetEnsoniqSampleStartTrim(image, n, 0, trim, startOffset);
  // This has to stay in step with ReadEnsoniqSample, which places points at delay + address -
  // trim. A delay of 100 frames and a trim of 20 give a shift of 80; a trim without a delay gives
  // a negative one.
  return DelayFrames(image, info.LayerOffset, RateOf(image, info.Offset)) - trim;
}

int32_t ExtractEnsoniqSamples(Asker& asker, const ByteBuffer& source, int32_t mode, std::string& dest,
                              SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
  // The steps capture img by reference: readSource fills it and the body reads it, so it lives
  // outside both.
  ByteBuffer img;
  ExtractPass pass(asker, mode, dest, table, target, opts);
  ExtractSteps steps;
  steps.settle = [&](ExtractPass&) {
    // A SoundFont takes the stereo halves apart; a bank keeps the flags with code 3.
    pass.word = opts.isText ? 0 : opts.value;
    if (target == ft::kSoundFont) pass.word = ExtractFlags::kSeparateStereoBit;
    // Only the low byte, the code, is replaced, so 0x805 becomes 0x803.
    if (pass.bank) pass.word = (pass.word & ~0xFF) | 3;
  };
  steps.readSource = [&](ExtractPass&) {
    img = source;  // the loop mirroring may touch headers: the caller's image stays as it is
    pass.shown = WideName(img, 522);
  };
  steps.body = [&](ExtractPass&) -> int32_t {
    SamplePathRules rules(pass);
    const int32_t post = pass.remap.post;
    const bool mp3 = pass.remap.mp3;
    const int32_t word = pass.word;
    int32_t& result = pass.result;
    int32_t fantom = 0;
    GetNextFantomSampleNumber(dest, fantom, rules.code, opts.fantom);
    // With the switch "SPLITTER" the wavesamples' data go to the splitter's library instead of into
    // files, and the instrument is kept as its stub (a bank file stays as it is).
    if (HasCommandSwitch("SPLITTER")) {
      pass.closeBank = false;
      return CollectForSplitter(img, target, rules.sourceName);
    }
    if (rules.temps) rules.folder = WithSlash(GetTempFolder());
    UsedNames used;
    ByteBuffer& bankHeaders = pass.bankHeaders;
    int32_t bankPos = static_cast<int32_t>(pass.bt.headerLength);
    // counter starts at -1 and is raised once a wavesample has passed the checks on its layer and
    // data, so those skipped there leave no gap in the numbers.
    int32_t last = 0, counter = -1;
    for (int n = 1; n <= kWavesamples; ++n) {
      SetStatusPercent(asker, Percent(n, kWavesamples));
      if (CheckCancelPressed(asker)) {
        result = kExtractCancelled;
        break;
      }
      try {
        if (!Present(WavesampleOffset(img, n))) continue;
        EnsoniqWavesampleInfo info;
        ReadEnsoniqWavesampleInfo(img, n, info);
        if (info.Layer > 7) {
          WriteLog("Ensoniq wavesample " + std::to_string(n) + " of \"" + rules.sourceName + "\": its layer number " +
                   std::to_string(info.Layer) + " lies outside the instrument's layers 0-7; skipped");
          continue;
        }
        const int64_t ws = info.Offset;
        // A copy that matches its source is left out: it gets no table row and no number.
        if (info.SourceNumber != n && IsEnsoniqWavesampleSameAsSource(img, info.LayerOffset, ws)) continue;
        int32_t trim = 0, startOffset = 0;
        GetEnsoniqSampleStartTrim(img, n, rules.code == 5 ? ft::kGig : 0, trim, startOffset);
        const int64_t src = Present(info.SourceOffset) ? info.SourceOffset : ws;
        // A length of 10288 with a 288-byte header and a trim of 100 words leaves 10000 - 200 =
        // 9800 bytes. A copy with only its header falls below 1 here, and the length of its source
        // is taken instead.
        int64_t dataBytes = std::max<int64_t>(0, GetEnsoniqLength(img, ws) - kWavesampleHeader) - 2 * trim;
        if (dataBytes < 1) dataBytes = std::max<int64_t>(0, GetEnsoniqLength(img, src) - kWavesampleHeader);
        if (!img.Contains(src + kWavesampleHeader + 2 * trim, dataBytes) || dataBytes < 2) {
          WriteLog("Ensoniq wavesample " + std::to_string(n) + " of \"" + rules.sourceName +
                   "\": its data lie past the image end; skipped");
          continue;
        }
        // A wavesample without a name (blank, or "UNNAMED" as the sampler marks it) is named after the
        // instrument and its number.
        const std::string own = WideName(img, ws + 10);
        const bool unnamed = Trim(own).empty() || own.starts_with("UNNAMED");
        // A real name is cut to eight characters, so two wavesamples can end up alike;
        // MakeNameUnique below parts them for the table.
        std::string name = unnamed ? Trim(MakeLegalName(rules.sourceName)) + " " + std::to_string(n)
                                   : StripTrailingUnderscores(Trim(MakeDosFileName(own).substr(0, 8)));
        ++counter;
        std::string path = EnsoniqSamplePath(rules, img, info, n, unnamed, counter, fantom, name);
        int32_t answer = tfc::kWrite;
        // Banks, temporary files and codes 5, 6 and 10 go on without a question about existing
        // files, and answer stays kWrite.
        if (!rules.bank && !rules.temps && rules.code != 5 && rules.code != 6 && rules.code != 10) {
          answer =
              ClaimSampleFile(pass.asker(), path, rules.ext, rules.code == 2 || rules.code == 8 ? 1152 : 128, last);
          // Cancelling here leaves the loop with the result so far, so files already written still
          // count.
          if (answer == tfc::kCancel) break;
        }
        std::string unique = name;
        MakeNameUnique(unique, used, 0);
        used.Add(unique);
        unique = RTrim(unique);
        // The row is filled before the answer is looked at, so a file the user chose to keep is
        // still listed with its path, name and number.
        table.SetPath(static_cast<size_t>(n), path);
        table.SetName(static_cast<size_t>(n), unique);
        table.SetNumber(static_cast<size_t>(n), counter);
        if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
        SetStatusText(asker, "Translating \"" + rules.sourceName + "\" to " + rules.ext + " format...\r\nConverting \"" +
                      unique + "\" (Wave " + std::to_string(n) + ") to " + (rules.code == 5 ? ".gig file" : path) +
                      "...");

        SampleInfo r;
        ByteBuffer data;
        ReadEnsoniqSample(img, info, EnsoniqData{src, trim, dataBytes}, n, word, unique, r, data);
        // fileType is a separate variable, so whatever GetHeaderFlavour does to it leaves the
        // caller's target alone.
        int32_t fileType = target, flavour = 0;
        GetHeaderFlavour(fileType, rules.code, flavour);
        const bool bigEndian = fileType == ft::kAif || fileType == ft::kTritonSample;
        if (bigEndian) SwapSampleBytes(data, 16);
        r.Interleave = bigEndian ? 2 : 1;
        // SoundFont wants at least 46 zero frames after a sample, which is 92 bytes. They count in
        // DataSize but not in the frame count set earlier.
        if (target == ft::kSoundFont) data.append(ByteBuffer(92));
        r.DataSize = static_cast<int32_t>(data.size());
        WriteExtractedSample(pass.asker(), {pass.bt, bankHeaders, bankPos}, dest, path, data, r, mode, fileType,
                             flavour, post, word);
        result = kExtractWritten;
        if (!rules.bank) {
          // The MP3 step can change the path, so the table takes it back afterwards.
          std::string p = table.Get(static_cast<size_t>(n), 0);
          ConvertSampleToMP3(asker, p, mp3);
          table.SetPath(static_cast<size_t>(n), p);
        }
      } catch (const Error& err) {
        // These two errors cost only this wavesample, because the handler sits inside the loop.
        // Errors with other numbers are passed on and end the body.
        if (err.number() != err::kBadFormat && err.number() != err::kSubscriptOutOfRange) throw;
        WriteLog("Ensoniq wavesample " + std::to_string(n) + " of \"" + rules.sourceName + "\": " + err.description() +
                 "; skipped");
      }
    }
    return result;
  };
  return RunExtractorFrame(pass, steps);
}

// The buffer is one wavesample by itself, so the field offsets added to ws elsewhere count from 0
// here. A loop mode above 1 gives a plain forward loop; mode 3 is not unfolded.
int32_t ConvertEnsoniqWavesampleToWAV(Asker& asker, const std::string& dest, const ByteBuffer& ws) {
  // Declared outside the try block because the error message uses both.
  std::string name, path;
  try {
    name = WideName(ws, 10);
    path = SafeChildPath(dest, name) + ".wav";
    if (FileExists(path) && CheckTargetFile(asker, path, ".wav", 3) != tfc::kWrite) return kExtractNothing;
    const int64_t length = static_cast<int64_t>(ws.size()) - kWavesampleHeader;
    if (length < 2) ThrowFormat("the wavesample holds no data", "ConvertEnsoniqWavesampleToWAV");
    SampleInfo r;
    r.Channels = 1;
    r.Bits = 16;
    r.FrameSize = 2;
    r.SampleRate = RateOf(ws, 0);
    r.RootKey = ws[170];
    // Dividing and multiplying by 2 drops an odd last byte, so 1001 becomes 1000.
    ByteBuffer data = ws.Slice(kWavesampleHeader, length / 2 * 2);
    SwapSampleBytes(data, 16);
    r.DataSize = static_cast<int32_t>(data.size());
    r.SE = r.DataSize / 2 - 1;
    r.LE = r.SE;
    if (ws[238] > 1) {
      // The address is spread over every second byte in steps of 32768 and 128, and the lowest bit
      // of the third byte is not part of it. Bytes 0, 2 and 16 give 256 + 8 = 264.
      const int64_t ls = ws[256] * 32768 + ws[258] * 128 + (ws[260] & 0xFE) / 2;
      const int64_t le = ws[264] * 32768 + ws[266] * 128 + (ws[268] & 0xFE) / 2;
      // r.SE is the last frame at this point, so a loop may end on it. A loop that fails the test
      // is dropped and the file is still written.
      if (ls < le && le <= r.SE) {
        r.numLoops = 1;
        r.LoopType = loopmode::kForward;
        r.LS = static_cast<int32_t>(ls);
        r.LE = static_cast<int32_t>(le);
      }
    }
    // A nonzero answer means the file was not written, so the closing message is left out.
    if (CreateWAV(asker, path, data, r) != 0) return kExtractNothing;
  } catch (const Error& e) {
    asker.Message("There was an error writing " + name + ".wav to " + path + ".\n\n" + GetErrorReportText(name) +
                      "\n\nError: " + std::to_string(e.number()),
                  kOKOnly | kCritical);
    return kExtractNothing;
  }
  asker.Message("Finished converting \"" + name + ".wav\" to .WAV file " + path + ".", kOKOnly | kInformation);
  return kExtractWritten;
}

void RegisterEnsoniqExtractors() {
  for (int32_t type : {ft::kEnsoniqEfe, ft::kEnsoniqEfa})
    RegisterExtractor(type, "Ensoniq", [](Asker& asker, const ExtractSource& src, int32_t mode, std::string& dest,
                                          SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
      // An image already in memory is used; otherwise the whole file is loaded from its path.
      const ByteBuffer img = src.image ? *src.image : sfio::LoadWhole(src.path);
      return ExtractEnsoniqSamples(asker, img, mode, dest, table, target, opts);
    });
}

}  // namespace velunor::ensoniq
