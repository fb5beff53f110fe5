/*
 * Converts a ReCycle loop, an AIFF file with a slice table in its APPL chunk, into a .gig with one
 * instrument that has one key per slice. The whole table is checked before the user is asked for
 * the target, so a damaged loop fails without a prompt. The slices are then added to the pool in
 * list order, and the regions refer to them by that same position, so both loops must run over the
 * unchanged list. Errors thrown along the way end in the one handler at the bottom.
 */
#include "converters/togiga/recycle_to_giga.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "converters/converter_options.h"
#include "converters/togiga/giga_errors.h"
#include "formats/giga/gig_fullrange.h"
#include "formats/giga/gigartic.h"
#include "foundation/error.h"
#include "foundation/fileedit.h"
#include "foundation/files.h"
#include "foundation/notes.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/riffwalk.h"

namespace fs = std::filesystem;

namespace velunor::togiga {

using namespace velunor::giga;

namespace {

const char* const kSource = "RecycleToGigasampler";

constexpr int64_t kSliceTable = 740;  // from the APPL chunk's tag: start, length, 4 more bytes per slice
constexpr int32_t kSlices = 128;

uint32_t BE32(const ByteBuffer& b, int64_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | uint32_t{b[at + 3]};
}

[[noreturn]] void Bad(const std::string& path, const std::string& what) {
  throw Error(err::kBadFormat, path + ": " + what, kSource);
}

struct Slice {
  int32_t index;  // in the table, 0..127
  int64_t offset;
  int64_t bytes;
};

}  // namespace

// Scales 16-bit little-endian samples so that the loudest one reaches 32767. With a peak of 16384,
// a sample of 8192 becomes 16383.5 and is stored as 16383. A peak of 32768, possible only on the
// negative side, scales the data down slightly. An odd last byte is left alone.
void NormalizeRecycleSlice(ByteBuffer& data) {
  int32_t peak = 0;
  for (int64_t i = 0; i + 1 < static_cast<int64_t>(data.size()); i += 2)
    peak = std::max(peak, std::abs(int32_t{static_cast<int16_t>(GetLE(data, i, 2))}));
  // Silence has no peak to divide by, and data already at 32767 would be multiplied by 1.
  if (peak == 0 || peak == 32767) return;
  const double factor = 32767.0 / peak;
  for (int64_t i = 0; i + 1 < static_cast<int64_t>(data.size()); i += 2) {
    const double v = static_cast<int16_t>(GetLE(data, i, 2)) * factor;
    PutLE(data, i, static_cast<int32_t>(std::clamp(v, -32768.0, 32767.0)), 2);
  }
}

int32_t RecycleToGigasampler(const std::string& source, const std::string& destFolder, GigaConversionRun& run,
                             bool showFinished) {
  const RunConverterOptions runOptions;
  const std::string fileName = fs::path(source).filename().string();
  // Drops the last four characters, a dot and three letters: "loop.aif" becomes "loop". Shorter
  // names are kept whole.
  const std::string name = fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : fileName;
  // Declared outside the try block so that the handler can pass it on; it is still empty when the
  // failure came before the target was chosen.
  std::string target;
  ShowStatus(run.questions(), 1, "Translating " + name + "...");
  const GigaStatusCloser close{run.questions()};
  try {
    ByteBuffer file;
    if (LoadFile(run.questions(), source, file) != 0 || file.size() < 12) Bad(source, "cannot be read");
    if (riff::TagAt(file, 0) != "FORM" || riff::TagAt(file, 8) != "AIFF")
      Bad(source, "is not a ReCycle loop (no AIFF file)");
    const int64_t appl = riff::FindTopChunk(file, "APPL", true);
    if (appl < 0) Bad(source, "is not a ReCycle loop (its AIFF has no APPL slice table)");
    if (!file.Contains(appl + kSliceTable, 12 * int64_t{kSlices}))
      Bad(source, "the slice table runs past the end of the file");
    const int64_t comm = riff::FindTopChunk(file, "COMM", true);
    // The 26 bytes reach from the chunk's tag to the end of its ten-byte sample rate at 16.
    if (comm < 0 || !file.Contains(comm, 26)) Bad(source, "has no COMM chunk");
    // The low byte of the big-endian 16-bit channel count.
    const int32_t channels = file[comm + 9];
    const int32_t rate = riff::GetExtendedRate(file, comm + 16);
    if (channels != 1 && channels != 2) Bad(source, std::to_string(channels) + " channels");
    if (rate <= 0) Bad(source, "has no sample rate");

    std::vector<Slice> slices;
    for (int32_t n = 0; n < kSlices; ++n) {
      const int64_t entry = appl + kSliceTable + 12 * int64_t{n};
      const int32_t length = static_cast<int32_t>(BE32(file, entry + 4));
      // Read as signed, so a length with its top bit set counts as unused, just like zero.
      if (length <= 0) continue;
      // Start and length count 16-bit words from the beginning of the file: start 1000 and length
      // 500 cover bytes 2000 to 2999. The 64-bit arithmetic keeps large starts from wrapping.
      const int64_t offset = int64_t{BE32(file, entry)} * 2;
      const int64_t bytes = int64_t{length} * 2;
      if (!file.Contains(offset, bytes)) Bad(source, "slice " + std::to_string(n) + " runs past the end of the file");
      // A stereo frame takes 4 bytes, so a stereo slice of 501 words, 1002 bytes, is turned away.
      if (bytes % (2 * channels) != 0) Bad(source, "slice " + std::to_string(n) + " is no whole number of frames");
      slices.push_back({n, offset, bytes});
    }

    target = GigaTargetPath(run.questions(), destFolder, name);
    if (target.empty()) return run.result = kGigaDone;
    const bool normalize = CurrentOptions<ConverterOptions>().recycleNormalize;
    GigaPool pool(run.questions());
    UpdateStatus(run.questions(), "Getting samples...");
    for (size_t k = 0; k < slices.size(); ++k) {
      char number[8];
      // Names count the slices in use, while keys follow the table index: with only entries 0 and
      // 2 filled, "#001" lies on key 12 and "#002" on key 14.
      std::snprintf(number, sizeof number, "%03d", static_cast<int>(k + 1));
      GigaWaveSpec spec;
      spec.name = name + " #" + number;
      spec.channels = channels;
      spec.rate = rate;
      UpdateStatus(run.questions(), "Translating " + name + "; converting sample \"" + spec.name + "\"");
      ByteBuffer data(file.View(slices[k].offset, slices[k].bytes));
      // AIFF samples are big-endian, and the normalizing step reads little-endian values, so the
      // swap has to come first.
      SwapSampleBytes(data, 16);
      if (normalize) NormalizeRecycleSlice(data);
      pool.Add(spec, std::move(data));
    }

    GigaOutputFile out(run.questions(), target, name);
    out.BeginInstrument(name);
    const int32_t release = SecondsToTimecents(0.05f);
    for (size_t k = 0; k < slices.size(); ++k) {
      // The clamp holds the key inside the MIDI range; index 115 is the first to reach key 127.
      const int32_t key = std::clamp(slices[k].index + 12, 0, 127);
      UpdateStatus(run.questions(), "Converting to Giga Instrument " + name + "\r\nAssembling Region " +
                   NoteName(key) + "-" + NoteName(key));
      ShowProgressPercent(run.questions(), slices[k].index, 127);
      GigaWaveRegion r;
      r.lowKey = r.highKey = r.unityKey = key;
      r.channels = channels;
      r.poolIndex = static_cast<int32_t>(k);
      ByteBuffer region = MakeGigaWaveRegion(r);
      // Each sub-region is 204 bytes long, starting at 288, with its release at 104: the second
      // one's lies at 288 + 204 + 104 = 596.
      for (int32_t c = 0; c < region[104]; ++c) PutLE(region, 288 + 204 * int64_t{c} + 104, release);
      if (!AppendBytesToFile(run.questions(), out.path(), region))
        throw Error(err::kDeviceIO, "cannot write " + out.path(), kSource);
      // The region was appended to the file directly, so the output object has to be told of it
      // before EndInstrument.
      out.AddRegions(1);
    }
    out.EndInstrument(2);
    UpdateStatus(run.questions(), "Cleaning up " + target + ", please wait...");
    if (!out.Finish(run.questions(), pool, "")) return run.result = kGigaFailed;
    run.written.push_back(target);
  } catch (const Error& e) {
    return FailGigaConversion(run, kSource, e, name, source, target, destFolder);
  }
  if (showFinished) ShowGigaFinished(run, name, target);
  return run.result = kGigaDone;
}

}  // namespace velunor::togiga
