// SampleCellToWAV: the samples of a SampleCell instrument written by its file list. The "FILP" chunk (from
// byte 524) gives the entries and each entry its sample's file name; the samples themselves are the AIFF
// chunks that follow the instrument's own chunk in the image, one per entry in order. An entry for which
// the image holds no more chunks takes the file of its name beside the instrument when that is an AIFF.
//
// Each sample above the blank threshold goes through a temporary AIFF of this run's own and is converted:
// with the options 6 and 2 into an XV-5080 partials WAV (flavour 238), a stereo one then split into two
// numbered mono files with "-L" and "-R" rows; otherwise into the target type, an AIFF target taking the
// AIFF as it is. Table rows: the file written, the name, the running number of the sample.
#include <cstdio>
#include <filesystem>

#include "formats/samplecell/samplecell.h"
#include "formats/samplecell/samplecell_options.h"
#include "foundation/chunks.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/reporttext.h"
#include "foundation/status.h"
#include "samples/extract_util.h"
#include "samples/fileio.h"
#include "samples/single.h"
#include "samples/waveutil.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

std::string Tag(const ByteBuffer& b, int64_t at) { return b.Contains(at, 4) ? b.Slice(at, 4).ToString() : ""; }

std::string Number4(int64_t n) {
  char s[24];
  std::snprintf(s, sizeof s, "%04lld", static_cast<long long>(n));
  return s;
}

// The next AIFF chunk from at on (dfID chunks between the samples are stepped over); -1 when none is left.
int64_t NextSampleChunk(const ByteBuffer& image, int64_t at) {
  while (image.Contains(at, 8)) {
    const std::string tag = Tag(image, at);
    if (tag == "FORM") return at;
    if (tag != "dfID") return -1;
    at += 8 + GetDWordBE(image, at + 4);
  }
  return -1;
}

}  // namespace

int32_t SampleCellToWAV(Asker& asker, const ByteBuffer& image, int32_t mode, const std::string& folder,
                        SampleNameTable& table, int32_t target, const ExtractOptions& opts,
                        const std::string& instrumentFolder) {
  const std::string instrument = image.Contains(0, 512) ? xutil::RTrim(xutil::CutNul(image.Slice(0, 512).ToString())) : "";
  const int64_t blank = SampleCellOptions::Current().blankSampleThreshold * 50;
  const int32_t option = opts.isText ? 0 : opts.value;
  const bool roland = option == 6 || option == 2;
  const std::string tempFolder = GetTempFolder();
  std::vector<std::string> temps;
  int32_t result = kExtractNothing;
  ShowStatus(asker, 1, "Translating \"" + instrument + "\"...");
  try {
    ClearSampleNameTable(table);
    const int64_t filp = FindChunk(image, "FILP", 524, true);
    if (filp <= 0 || !image.Contains(filp, 16))
      throw Error(err::kBadFormat, "the instrument \"" + instrument + "\" has no file list", "SampleCellToWAV");
    const int64_t count = GetDWordBE(image, filp + 8), size = GetDWordBE(image, filp + 12);
    if (size < 70 && size != 68) throw Error(err::kBadFormat, "the file list's entries are too short", "SampleCellToWAV");
    // The samples follow the instrument's chunk: from 512 + its size, eight bytes further when only there a
    // chunk begins (the size leaves out the chunk's own 8-byte head).
    int64_t at = 512 + int64_t{GetDWordBE(image, 516)};
    if (Tag(image, at) != "FORM" && Tag(image, at) != "dfID" && (Tag(image, at + 8) == "FORM" || Tag(image, at + 8) == "dfID"))
      at += 8;
    const int32_t checkMode = GetOverwriteMode(opts);
    size_t row = 0;
    int64_t numbered = 0;
    for (int64_t k = 0; k < count; ++k) {
      const int64_t entry = filp + 16 + k * size;
      image.Check(entry, size);
      std::string name = GetSampleCellFILPName(image, entry, size);
      const std::string low = LowerAscii(name);
      if (low.ends_with(".wav") || low.ends_with(".aif")) name.resize(name.size() - 4);
      SetStatusText(asker, "Translating \"" + instrument + "\"\r\nConverting sample \"" + name + "\"");
      WriteLog("SampleName: " + name, true);
      ByteBuffer aif;
      const int64_t chunk = at < 0 ? -1 : NextSampleChunk(image, at);
      if (chunk >= 0) {
        const int64_t length = GetDWordBE(image, chunk + 4);
        image.Check(chunk, 8 + length);
        at = chunk + 8 + length;
        if (length <= blank) continue;  // a blank sample
        aif = image.Slice(chunk, 8 + length);
      } else {
        at = -1;
        // No more chunks: the file of that name beside the instrument, when it is an AIFF.
        const std::string beside = instrumentFolder.empty() ? "" : (fs::path(instrumentFolder) / GetSampleCellFILPName(image, entry, size)).string();
        std::error_code ec;
        if (beside.empty() || !fs::is_regular_file(beside, ec)) {
          WriteLog("SampleCellToWAV: the sample " + name + " is neither in the instrument nor beside it; skipped");
          continue;
        }
        aif = sfio::LoadWhole(beside);
        if (Tag(aif, 0) != "FORM") {
          WriteLog("SampleCellToWAV: " + beside + " is no AIFF file; skipped");
          continue;
        }
      }
      const int64_t running = static_cast<int64_t>(row);
      if (target == ft::kAif && !roland) {
        // An AIFF target takes the sample as it is, after the target-file check.
        std::string path = SafeChildPath(folder, MakeLegalName(name) + ".aif");
        const bool write = mode == 1 ? CheckTargetFile(asker, path, ".aif", checkMode) == tfc::kWrite : !fs::exists(path);
        table.Set(row, 0, path);
        table.Set(row, 1, name);
        table.Set(row, 2, std::to_string(running));
        ++row;
        result = kExtractWritten;
        if (!write) continue;
        { std::string f = folder; MakeFolder(f, true); }
        sfio::ReplaceFile(path, aif.span());
        continue;
      }
      // The sample as a temporary AIFF of this run, converted from there.
      const std::string temp =
          (fs::path(tempFolder) / (roland ? Number4(++numbered) + ".aif" : MakeLegalName(name) + ".aif")).string();
      sfio::ReplaceFile(temp, aif.span());
      temps.push_back(temp);
      { std::string f = folder; MakeFolder(f, true); }
      const std::string converted = roland ? ConvertSingleFile(asker, temp, ft::kWav, folder, ft::kXv5080Partials)
                                           : ConvertSingleFile(asker, temp, target, folder, 0);
      result = kExtractWritten;
      if (roland && GetWavChannels(converted, FindFormatPosition(asker, converted)) == 2) {
        // Two numbered mono files in place of the stereo one: the left half keeps its number, the right
        // half takes the next.
        const std::string left = converted;
        const std::string right = (fs::path(folder) / (Number4(++numbered) + ".wav")).string();
        const std::string halfL = converted + ".left.tmp", halfR = converted + ".right.tmp";
        auto dropHalves = [&] {
          std::error_code ec;
          fs::remove(halfL, ec), fs::remove(halfR, ec);
        };
        try {
          SplitStereoSampleFile(converted, halfL, halfR);
        } catch (...) {
          dropHalves();
          throw;
        }
        std::error_code ec;
        fs::rename(halfL, left, ec);
        if (!ec) fs::rename(halfR, right, ec);
        if (ec) {
          dropHalves();
          throw Error(err::kFileNotFound, "the halves of " + converted + " could not be put in place: " + ec.message(),
                      "SampleCellToWAV");
        }
        table.Set(row, 0, left), table.Set(row, 1, name + "-L"), table.Set(row, 2, std::to_string(running));
        ++row;
        table.Set(row, 0, right), table.Set(row, 1, name + "-R"), table.Set(row, 2, std::to_string(running));
        ++row;
        continue;
      }
      table.Set(row, 0, converted);
      table.Set(row, 1, name);
      table.Set(row, 2, std::to_string(running));
      ++row;
    }
  } catch (const Cancelled&) {
    for (const std::string& t : temps) {
      std::error_code ec;
      fs::remove(t, ec);
    }
    ShowStatus(asker, -1);
    throw;
  } catch (const Error& e) {
    WriteLog("SampleCellToWAV Error; Last Error: " + std::to_string(e.systemError()) + "  Description: " +
             e.description());
    asker.Message("There was an error converting " + instrument + ".\r\n\r\n" + GetErrorReportText(instrument) +
                      "\r\n\r\nError: " + std::to_string(e.number()),
                  kOKOnly | kCritical, "Translation Error");
    result = kExtractNothing;
  }
  for (const std::string& t : temps) {
    std::error_code ec;
    fs::remove(t, ec);
  }
  ShowStatus(asker, -1);
  return result;
}

}  // namespace velunor
