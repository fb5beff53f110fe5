// Reality sample extraction. Sample names from the file become file names through MakeLegalName inside
// the destination folder; a Skip answer of the target-file check leaves the sample unwritten; a wavesample
// whose data lie outside the file is reported and skipped.
#include "formats/reality/reality_extract.h"

#include <filesystem>

#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/reporttext.h"
#include "foundation/status.h"
#include "samples/dsp_emphasis.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/single.h"
#include "samples/smplchunks.h"
#include "samples/waveutil.h"
#include "samples/writer.h"

namespace velunor::reality {

using namespace xutil;

namespace {
// Fields are addressed by 1-based position, so position 585 is index 584 of img. A field that does
// not lie wholly inside img throws, so callers use the result without a test of their own. The
// buffer is held by reference and must outlive the reader.
struct Reader {
  const ByteBuffer& img;
  // 32-bit little-endian at a 1-based position.
  int64_t L(int64_t pos) const {
    if (!img.Contains(pos - 1, 4)) ThrowFormat("Reality file truncated at " + std::to_string(pos), "ExtractRealitySamples");
    return GetDWordLE(img, pos - 1);
  }
  uint8_t B(int64_t pos) const {
    if (!img.Contains(pos - 1, 1)) ThrowFormat("Reality file truncated at " + std::to_string(pos), "ExtractRealitySamples");
    return img[pos - 1];
  }
};
}  // namespace

int32_t ExtractRealitySamples(Asker& asker, const std::string& path, std::string& dest, SampleNameTable& table,
                              int32_t& target, bool announce, const ExtractOptions& opts) {
  // A text option counts as 0, which turns off both the temporary-file flag and the EmphWav step
  // below.
  const int32_t value = opts.isText ? 0 : opts.value;
  int32_t post = 0;
  // The caller sees the changed target, since it is a reference; post remembers the requested type
  // for the step after writing.
  if (target == ft::kAcidProject) target = ft::kWav, post = ft::kAcidProject;
  else if (target == ft::kReCycle) target = ft::kAif, post = ft::kReCycle;
  int32_t result = kExtractNothing;
  std::string lastPath;
  ShowStatus(asker, 1);
  try {
    // The tables lie in the head of the file; sample data are read from the file as needed.
    const int64_t length = static_cast<int64_t>(std::filesystem::file_size(path));
    ByteBuffer img = sfio::LoadWhole(path);
    Reader rd{img};
    // The tables are reached through a chain of positions, so the order of reads matters: with B =
    // 1000, A is read at 1213 and C at 1245, and the count then lies at A + 69.
    const int64_t B = rd.L(585);
    const int64_t A = rd.L(B + 213);
    const int64_t C = rd.L(B + 245);
    const int64_t count = rd.L(A + 69);
    // A record takes n + 108 bytes, so a file of 10,800 bytes cannot hold more than 100 of them. A
    // damaged count ends here, before the loop claims a single target file.
    if (count > length / 108) ThrowFormat("Reality wavesample count " + std::to_string(count) + " does not fit the file");
    int64_t R = C + 72;
    int32_t last = 0;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t n = rd.L(R + 5);
      // n counts the name plus one, so 1 means an empty name; a lower value would give Slice a
      // negative length.
      if (n < 1 || n > 4096) ThrowFormat("Reality wavesample name length " + std::to_string(n));
      std::string name = RTrim(CutNul(img.Slice(R + 9 - 1, n - 1).ToString()));
      // "Kick.wav" becomes "Kick", or the extension added below would be doubled. The match is
      // case-sensitive: "KICK.WAV" keeps its ending.
      if (name.size() >= 4 && name.substr(name.size() - 4) == ".wav") name.resize(name.size() - 4);
      const size_t row = static_cast<size_t>(i);
      table.SetName(row, name);
      std::string out;
      int32_t answer = tfc::kWrite;
      if (value & xopt::kTempFiles) {
        out = GetTempFile();
      } else {
        out = SafeChildPath(dest, name) + ".wav";
        answer = ClaimTargetFile(asker, out, ".wav", 8, last);
        if (answer == tfc::kCancel) break;
      }
      // The path is stored before the answer is tested, so the row of a skipped sample still
      // points at out.
      table.SetPath(row, out);
      lastPath = out;
      const int64_t D = rd.L(R + n + 33);
      SampleInfo r;
      r.LS = static_cast<int32_t>(rd.L(R + n + 45));
      r.LE = static_cast<int32_t>(rd.L(R + n + 49));
      r.SampleRate = static_cast<int32_t>(rd.L(R + n + 69));
      const int64_t frames = rd.L(R + n + 73);
      r.numLoops = rd.B(R + n + 77);
      r.RootKey = rd.B(R + n + 81);
      r.DataSize = static_cast<int32_t>(frames * 2);
      // The fields behind the name shift with n: for R = 5000 and n = 6, D is read at 5039 and the
      // next record starts at 5114. R must move before the continue lines below, or a skipped
      // record would be read again as the next one.
      R += n + 108;
      if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
      SetStatusText(asker, "Extracting " + out + " from " + path);
      // D + 8 is the 0-based index of the first frame. With D = 10000 and 1000 frames of two
      // bytes, the file must have at least 12008 bytes.
      if (D + 8 + r.DataSize > length || D < 0) {
        WriteLog("Reality wavesample " + std::to_string(i) + " (" + name + "): sample data missing or truncated; skipped");
        table.SetPath(row, "");
        continue;
      }
      ByteBuffer data = img.Slice(D + 8, r.DataSize);
      if (value == 6) EmphWav(asker, data);
      // The lambda builds the whole file from values it does not change, so a repeated run starts
      // over with a new output object. Commit comes last, once header and data are written.
      RunWithDiskRetry(asker, dest, [&] {
        SampleFileOutput o(out);
        WriteCanonicalWavHeader(o.file(), r.DataSize, 1, r.SampleRate, 16);
        sfio::WriteAt(o.file(), 44, data.span());
        if (r.DataSize & 1) sfio::WriteAt(o.file(), 44 + r.DataSize, ByteBuffer(1).span());
        o.Commit();
      });
      if (r.numLoops) WriteWavLoop(asker, out, r.RootKey, r.LS, r.LE, r.SampleRate);
      if (post == ft::kAcidProject) AddACIDChunk(asker, out, ft::kWav);
      else if (post == 0 && target != ft::kWav) ConvertSingleFile(asker, out, target);
      result = kExtractWritten;
    }
    const char* ending = target == ft::kWav             ? " to .wav file(s)."
                         : target == ft::kAif           ? " to AIFF file(s)."
                         : target == ft::kPulsarSample  ? " to Pulsar sample file(s)."
                         : target == ft::kAkaiMpcSample ? " to Akai MPC sample file(s)."
                         : target == ft::kTritonSample  ? " to Korg Triton sample file(s)."
                                                        : nullptr;
    if (announce && result == kExtractWritten && ending)
      asker.Message("Finished converting " + path + ending, kOKOnly | kInformation);
  } catch (const Cancelled&) {
    // A cancel is passed on to the caller without a message, while an Error is reported here and
    // becomes kExtractNothing, even when earlier samples were already written. Both paths close
    // the status window first.
    ShowStatus(asker, -1);
    throw;
  } catch (const Error& e) {
    asker.Message("There was an error converting " + path + " to " + lastPath + ".\n\n" +
                      GetErrorReportText(StemOf(path)) + "\n\nError: " + std::to_string(e.number()) +
                      "\nDescription: " + e.description(),
                  kOKOnly | kCritical);
    ShowStatus(asker, -1);
    return kExtractNothing;
  }
  ShowStatus(asker, -1);
  return result;
}

void RegisterRealityExtractors() {
  auto run = [](Asker& asker, const ExtractSource& src, int32_t, std::string& dest, SampleNameTable& table,
                int32_t& target, const ExtractOptions& opts) {
    return ExtractRealitySamples(asker, src.path, dest, table, target, false, opts);
  };
  RegisterExtractor(ft::kRealityBank, "Reality", run);
  RegisterExtractor(ft::kRealityPatch, "Reality", run);
}

}  // namespace velunor::reality
