/*
 * Picks the converter for a source by its file extension and gathers the outcome in a
 * GigaConversionRun. ConvertToGiga starts from a path and loads the file where the converter needs
 * its bytes; ConvertImageToGiga starts from an image already in memory. Both end in ConvertImage
 * for the EOS, ESi, Kurzweil and Ensoniq kinds, which is also where an unknown kind is turned into
 * a failure.
 */
#include "converters/togiga/convert.h"

#include "converters/togiga/akai_to_giga.h"
#include "converters/togiga/ensoniq_to_giga.h"
#include "converters/togiga/eos_to_giga.h"
#include "converters/togiga/esi_to_giga.h"
#include "converters/togiga/krz_to_giga.h"
#include "converters/togiga/recycle_to_giga.h"
#include "converters/togiga/roland_to_giga.h"
#include "converters/togiga/samplecell_to_giga.h"
#include "converters/togiga/sf2_to_giga.h"
#include "converters/togiga/soft_to_giga.h"
#include "converters/togiga/wav_to_giga.h"
#include "formats/kurzweil/krz_read.h"
#include "foundation/files.h"
#include "foundation/paths.h"

#include <algorithm>
#include <filesystem>

namespace velunor::togiga {

namespace {

// Compares exactly, case included, so callers must pass ext in lower case and with its dot.
bool IsOneOf(const std::string& ext, std::initializer_list<const char*> kinds) {
  return std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return ext == k; });
}

// program reaches only the Kurzweil converter; the other kinds ignore it.
void ConvertImage(const std::string& ext, const std::string& source, ByteBuffer& image, const std::string& destFolder,
                  GigaConversionRun& run, bool showFinished, int64_t program) {
  if (IsOneOf(ext, {".eos", ".e4b"})) {
    EOSToGigasampler(source, image, destFolder, run, showFinished);
  } else if (IsOneOf(ext, {".esi", ".e3b", ".e3x"})) {
    ESiToGigasampler(source, image, destFolder, run, showFinished);
  } else if (IsOneOf(ext, {".krz", ".k25", ".k26"})) {
    KurzweilToGigasampler(source, image, program, destFolder, run, showFinished);
  } else if (IsOneOf(ext, {".efe", ".efa"})) {
    EnsoniqToGigasampler(source, image, destFolder, run, showFinished);
  } else {
    // Nothing is thrown or shown here: the caller learns of the unknown kind from result and error
    // in run.
    run.result = kGigaFailed;
    run.error = source + ": no direct .gig conversion for this kind of file";
  }
}

}  // namespace

int32_t ConvertImageToGiga(Asker& asker, const std::string& kind, const std::string& source, ByteBuffer& image,
                           const std::string& destFolder, bool showFinished, int64_t program, GigaConversionRun* run) {
  GigaConversionRun own(asker);
  // With a run from the caller, its file list and error text can be read afterwards. Without one,
  // own is used and only the result code survives.
  GigaConversionRun& r = run ? *run : own;
  ConvertImage(LowerAscii(kind), source, image, destFolder, r, showFinished, program);
  // Narrows the answer to three values: whatever is neither done nor cancelled is reported as
  // failed, including a result that no converter has set.
  if (r.result != kGigaDone && r.result != kGigaCancelled) r.result = kGigaFailed;
  return r.result;
}

GigaConversionRun ConvertToGiga(Asker& asker, const std::string& source, const std::string& destFolder,
                                bool showFinished, std::function<GigaSampleFinder()> openSampleSearch) {
  GigaConversionRun run(asker);
  run.openSampleSearch = std::move(openSampleSearch);
  // Takes the last four characters: "Song.WAV" gives ".wav", but "song.aiff" gives "aiff", which
  // matches no kind and ends as a failure in ConvertImage. A shorter path gives an empty string.
  const std::string ext = LowerAscii(source.size() >= 4 ? source.substr(source.size() - 4) : "");
  auto is = [&](std::initializer_list<const char*> kinds) { return IsOneOf(ext, kinds); };
  // The whole file for the converters that take an image; false (run failed) when it cannot be read.
  ByteBuffer image;
  // Called only in the branches that need the bytes, so converters that open the path themselves
  // do not have the file read twice.
  auto load = [&] {
    if (LoadFile(asker, source, image) == 0) return true;
    run.result = kGigaFailed;
    run.error = source + ": cannot be read";
    return false;
  };
  if (is({".wav", ".aif"})) {
    WAVToGigsampler({source}, destFolder, run, showFinished);
  } else if (is({".ak1", ".ak3"})) {
    // The file name without folder and extension becomes the volume name, while the full path is
    // passed on for error reports.
    if (load()) AkaiToGigasampler(image, destFolder, std::filesystem::path(source).stem().string(), run, showFinished, source);
  } else if (ext == ".rol") {
    if (load()) RolandToGigsampler(image, destFolder, run, showFinished, source);
  } else if (ext == ".rcy") {
    RecycleToGigasampler(source, destFolder, run, showFinished);
  } else if (ext == ".sf2") {
    // Converted alone, a SoundFont goes into the folder asked for like every other kind.
    SoundFontToGigasampler(source, image, run, showFinished, destFolder, true);
  } else if (ext == ".exs") {
    EXSToGigasampler(source, destFolder, run, showFinished);
  } else if (ext == ".fxp") {
    HALionToGigasampler(source, destFolder, run, showFinished);
  } else if (ext == ".nki") {
    KontaktToGigasampler(source, destFolder, run, showFinished);
  } else if (ext == ".ins") {
    // load has not run on this path, so image is passed in empty.
    SampleCellToGigasampler(source, image, destFolder, run, showFinished);
  } else if (!load()) {
    // the error is in run
  } else if (is({".krz", ".k25", ".k26"}) && !kurzweil::JoinKurzweilSplitFiles(run.questions(), source, image)) {
    // Reached only once the file has been loaded, as the join works on image. The short-circuit in
    // the test keeps other kinds away from the join.
    run.result = kGigaFailed;
    run.error = source + ": a part of a split Kurzweil file set that was not joined";
  } else {
    // image is loaded by now, and already joined for a split Kurzweil set.
    ConvertImage(ext, source, image, destFolder, run, showFinished, 0);
  }
  return run;
}

}  // namespace velunor::togiga
