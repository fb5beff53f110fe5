/*
 * Extracts the samples embedded in a SampleCell instrument image into separate sample files and
 * records them in the run's sample table. The image is walked as pairs: a dfID entry naming the
 * sample, then the chunk that holds its data. A plain AIFF target gets that chunk's bytes as they
 * stand, while other targets have it parsed, named, perhaps split into two mono halves, and
 * written by WriteOne. The work is handed to RunExtractorFrame as steps that share the
 * ExtractPass. The settle step must come before the others, because they use the target, bank flag
 * and follow-up work it decides.
 */
#include "samples/samplecell.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/chunks.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "samples/sample_options.h"
#include "foundation/status.h"
#include "samples/extract.h"
#include "samples/extract_frame.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/single.h"
#include "samples/smplchunks.h"
#include "samples/writer.h"

namespace velunor {

using namespace xutil;

namespace {
namespace fs = std::filesystem;

// The 44100 Hz rate as an 80-bit extended value into the COMM chunk.
void ForceRate44100(ByteBuffer& aif) {
  const int64_t comm = FindChunk(aif, "COMM", 12, true);
  // The rate lies 16 bytes in: 8 of chunk header, then 2 for channels, 4 for frames and 2 for the
  // sample width. A missing or short COMM leaves the data unchanged.
  if (comm <= 0 || !aif.Contains(comm + 16, 10)) return;
  // 0x400E is 15 above the exponent bias 16383, and 0xAC44 is 44100 with its top bit set. Only the
  // stated rate changes; the samples are not resampled.
  const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
  aif.Write(comm + 16, rate);
}

void WriteOne(Asker& asker, const std::string& path, SampleInfo r, ByteBuffer data, int32_t mode, int32_t type,
              int32_t option,
              int32_t post, const std::string& dest) {
  RunWithDiskRetry(asker, dest, [&] {
    // The copies are made inside the step, so that a repeated run starts again from the untouched
    // data and record.
    ByteBuffer header, chunk, d = data;
    SampleInfo x = r;
    WriteSampleHeader(header, chunk, mode, x, type, 0);
    std::string folder = GetFolder(path);
    MakeFolder(folder, true);
    WriteWholeSampleFile(asker, path, x, header, d, chunk, type, option);
  });
  // Stays outside the retried step, since it works on the finished file.
  if (post == ft::kAcidProject) AddACIDChunk(asker, path, type);
}

}  // namespace

// Reads three texts that follow one another after the 8-byte chunk header, each led by a length
// byte: type, identifier, name. With a 4-character type, its length is at at + 8 and the
// identifier's length at at + 13, so each position depends on the text before it.
SampleCellFileID ReadSampleCellFileID(const ByteBuffer& b, int64_t at) {
  auto text = [&](int64_t lenAt) {
    const int n = b[lenAt];
    return b.Slice(lenAt + 1, n).ToString();
  };
  SampleCellFileID id;
  id.type = text(at + 8);
  const int64_t idAt = at + 9 + b[at + 8];
  id.identifierText = text(idAt);
  // Gives 0 when the text has no leading digits; identifierText keeps the original for the table.
  id.identifier = std::strtoll(id.identifierText.c_str(), nullptr, 10);
  id.name = CutNul(text(idAt + 1 + b[idAt]));
  return id;
}

int32_t ConvertSampleCellSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                                 SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
  const SampleOptions options = CurrentOptions<SampleOptions>();
  const bool force441 = options.sampleCellForce441;
  // The default of 4 gives 200; the body compares this with the chunk's size field and skips a
  // sample that is not larger.
  const int64_t blank = options.scBlankSampleThreshold * 50;
  const int32_t option = opts.isText ? 0 : opts.value;
  // Only the low byte selects the variant, so an option of 0x0108 gives code 8.
  const int32_t code = option & 0xFF;
  ExtractPass pass(asker, mode, dest, table, target, opts);
  pass.shown = image.Contains(0, 512) ? RTrim(CutNul(image.Slice(0, 512).ToString())) : "";
  // A reference, so the status text and the built file names follow pass.shown if it changes.
  const std::string& instrument = pass.shown;
  ExtractSteps steps;
  // A ReCycle target takes the AIFF files without the after-step.
  steps.remapTarget = false;
  steps.settle = [&](ExtractPass&) {
    // The target becomes the type that is really written, and the remainder is remembered in
    // pass.remap: an ACID project is a WAV that gets a chunk added, an MP3 is a WAV converted
    // afterwards.
    if (target == ft::kAcidProject) target = ft::kWav, pass.remap.post = ft::kAcidProject;
    else if (target == ft::kReCycle) target = ft::kAif;
    else if (target == ft::kMp3) target = ft::kWav, pass.remap.mp3 = true;
    pass.bank = IsBankSampleTarget(target);
    pass.word = option;
  };
  steps.readSource = [&](ExtractPass&) {
    // Relies on pass.bank, which settle computes from the target after its replacement.
    if (pass.bank)
      throw Error(err::kBadFormat, "SampleCell samples cannot be written into a bank file", "ConvertSampleCellSamples");
  };
  steps.body = [&](ExtractPass&) -> int32_t {
    const int32_t post = pass.remap.post;
    const bool mp3 = pass.remap.mp3;
    std::string& ext = pass.ext;
    int32_t& result = pass.result;
    const bool split = code == 6 || code == 2 || code == 8 || target == ft::kEnsoniqEfe ||
                       target == ft::kPulsarSample || pass.flags().separateStereo;
    const int32_t checkMode = GetOverwriteMode(opts);
    int32_t counter = 0, last = 0, running = 0;
    GetNextFantomSampleNumber(dest, counter, code, opts.fantom);
    UsedNames used;
    size_t row = 0;
    const int64_t end = static_cast<int64_t>(image.size());
    // The search starts behind the 512-byte header that also holds the instrument name. A smaller
    // image gives 0 and the loop is not entered.
    int64_t at = image.Contains(0, 512) ? FindChunk(image, "dfID", 512, true) : 0;
    while (at > 0 && at + 8 <= end) {
      if (!image.Contains(at, 8)) ThrowRange("a dfID entry is cut short", "ConvertSampleCellSamples");
      // The sample chunk is taken to start right after the dfID data, with no pad byte: an entry
      // at 512 with size 30 puts it at 550.
      const int64_t sample = at + 8 + GetDWordBE(image, at + 4);
      if (!image.Contains(sample, 8)) ThrowRange("a sample chunk is missing", "ConvertSampleCellSamples");
      const SampleCellFileID id = ReadSampleCellFileID(image, at);
      const int64_t size = GetDWordBE(image, sample + 4);
      const int64_t next = sample + 8 + size;
      const bool known = id.type == "WAVE" || id.type == "AIFF" || id.type == "Sd2f" || id.type == "SFIL";
      // Unknown types and near-empty samples are passed over without using up a table row or a
      // running number, and the walk goes on.
      if (known && size > blank) {
        if (!image.Contains(sample, 8 + size)) ThrowRange("a sample chunk is cut short", "ConvertSampleCellSamples");
        std::string name = id.name;
        const std::string low = LowerAscii(name);
        // Dropped so that the target's extension does not follow the old one; the test is on the
        // lower-case copy, so "Kick.WAV" becomes "Kick".
        if (low.ends_with(".wav") || low.ends_with(".aif")) name.resize(name.size() - 4);
        WriteLog("SampleName: " + name, true);
        SetStatusText(asker, "Translating \"" + instrument + "\"\r\nConverting sample \"" + name + "\"");
        ByteBuffer aif = image.Slice(sample, 8 + size);
        if (force441) ForceRate44100(aif);
        if (target == ft::kAif && code != 8 && code != 10) {
          std::string path = SafeChildPath(dest, MakeLegalName(name) + ext);
          // The row is filled before the write is decided, so a file that is already there and is
          // kept still appears in the table.
          table.SetPath(row, path);
          table.SetName(row, name);
          table.Set(row, 2, id.identifierText);
          ++row;
          const bool exists = fs::exists(path);
          // Only mode 1 consults the overwrite rules; in other modes an existing file is left
          // alone.
          const bool write = mode == 1 ? (CheckTargetFile(pass.asker(), path, ext, checkMode) == tfc::kWrite) : !exists;
          if (write) {
            std::string folder = GetFolder(path);
            MakeFolder(folder, true);
            sfio::ReplaceFile(path, aif.span());
          }
        } else {
          SampleInfo r;
          int32_t t = ft::kAif, pos = 0;
          GetWAVInfo("", aif, r, t, pos);
          std::string path;
          const int32_t answer = BuildTargetSampleName(pass.asker(), path, name, dest, instrument, target, checkMode,
                                                       code, false, split, r, counter, ext, used, &last);
          // Ends the whole walk, not just this sample; earlier rows and files stay, and the result
          // tells whether anything was converted.
          if (answer == tfc::kCancel) break;
          table.SetPath(row, path);
          table.SetName(row, name);
          table.Set(row, 2, id.identifierText);
          ++row;
          // Must be set before TakeSampleData, which receives the record.
          if (target == ft::kAif || target == ft::kTritonSample || target == ft::kKurzweilKrz ||
              target == ft::kEnsoniqEfe)
            r.Interleave = 2;
          ByteBuffer data, right;
          TakeSampleData(ft::kAif, target, aif, data, right, r, split);
          const bool halves = split && r.Channels == 2;
          if (halves) {
            // Each half carries half the bytes on one channel: 88200 bytes of stereo become 44100
            // per side. The right half's record is copied after this, so it has the same values.
            r.DataSize /= 2;
            r.Channels = 1;
          }
          int32_t type = target, flavour = 0;
          GetHeaderFlavour(type, code, flavour);
          if (answer == tfc::kWrite || answer == tfc::kYesToAll)
            WriteOne(pass.asker(), path, r, std::move(data), mode, type, option, post, dest);
          if (halves) {
            SampleInfo rr = r;
            // The last two characters are taken to be the side mark: "Kick-L" becomes "Kick-R".
            rr.Name = (r.Name.size() >= 2 ? r.Name.substr(0, r.Name.size() - 2) : r.Name) + "-R";
            std::string file = fs::path(path).filename().string();
            // Searched from the end, so that "Tom-Low-L.wav" becomes "Tom-Low-R.wav" and the "-L"
            // of "-Low" is untouched.
            const size_t l = file.rfind("-L");
            std::string rightPath;
            if (l != std::string::npos) {
              file.replace(l, 2, "-R");
              rightPath = (fs::path(path).parent_path() / file).string();
            } else {
              // A numbered name holds no "-L": the right half takes the next name.
              std::string n2 = rr.Name;
              BuildTargetSampleName(pass.asker(), rightPath, n2, dest, instrument, target, checkMode, code, false,
                                    false, rr, counter, ext, used, &last);
            }
            table.SetPath(row, rightPath);
            table.SetName(row, rr.Name);
            // The right half stores the zero-based count of samples converted so far, while the
            // left half's row holds the identifier from the file.
            table.SetNumber(row, running);
            ++row;
            WriteOne(pass.asker(), rightPath, rr, std::move(right), mode, type, option, post, dest);
          }
        }
        if (mp3) {
          // row was already advanced, so row - 1 is the entry added last; its path is then
          // replaced by what the conversion leaves in p.
          std::string p = table.Get(row - 1, 0);
          ConvertSampleToMP3(asker, p, true);
          table.SetPath(row - 1, p);
        }
        result = kExtractWritten;
        ++running;
      }
      // next is at least 16 bytes past at, since both sizes are unsigned, so each round moves
      // forward and the walk must end.
      if (next >= end) break;
      at = FindChunk(image, "dfID", next, true);
    }
    return result;
  };
  // The steps capture this function's locals by reference, so they may run only during this call.
  return RunExtractorFrame(pass, steps);
}

}  // namespace velunor
