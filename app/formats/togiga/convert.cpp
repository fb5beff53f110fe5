#include "formats/togiga/convert.h"

#include "formats/togiga/akai_to_giga.h"
#include "formats/togiga/eos_to_giga.h"
#include "formats/togiga/esi_to_giga.h"
#include "formats/togiga/recycle_to_giga.h"
#include "formats/togiga/roland_to_giga.h"
#include "formats/togiga/sf2_to_giga.h"
#include "formats/togiga/soft_to_giga.h"
#include "formats/togiga/wav_to_giga.h"
#include "foundation/files.h"
#include "foundation/paths.h"

#include <filesystem>

namespace velunor::togiga {

GigaConversionRun ConvertToGiga(const std::string& source, const std::string& destFolder, bool showFinished) {
  GigaConversionRun run;
  const std::string ext = LowerAscii(source.size() >= 4 ? source.substr(source.size() - 4) : "");
  if (ext == ".wav" || ext == ".aif") {
    WAVToGigsampler({source}, destFolder, run, showFinished);
  } else if (ext == ".ak1" || ext == ".ak3") {
    ByteBuffer image;
    if (LoadFile(source, image) != 0) {
      run.result = kGigaFailed;
      run.error = source + ": cannot be read";
    } else {
      AkaiToGigasampler(image, destFolder, std::filesystem::path(source).stem().string(), run, showFinished, source);
    }
  } else if (ext == ".rol") {
    ByteBuffer image;
    if (LoadFile(source, image) != 0) {
      run.result = kGigaFailed;
      run.error = source + ": cannot be read";
    } else {
      RolandToGigsampler(image, destFolder, run, showFinished, source);
    }
  } else if (ext == ".sf2") {
    // The files go beside the SoundFont; destFolder is where the folder chooser starts when they cannot.
    ByteBuffer image;
    SoundFontToGigasampler(source, image, run, showFinished, destFolder);
  } else if (ext == ".rcy") {
    RecycleToGigasampler(source, destFolder, run, showFinished);
  } else if (ext == ".eos" || ext == ".e4b" || ext == ".esi" || ext == ".e3b" || ext == ".e3x") {
    ByteBuffer image;
    if (LoadFile(source, image) != 0) {
      run.result = kGigaFailed;
      run.error = source + ": cannot be read";
    } else if (ext == ".eos" || ext == ".e4b") {
      EOSToGigasampler(source, image, destFolder, run, showFinished);
    } else {
      ESiToGigasampler(source, image, destFolder, run, showFinished);
    }
  } else if (ext == ".exs") {
    EXSToGigasampler(source, destFolder, run, showFinished);
  } else if (ext == ".fxp") {
    HALionToGigasampler(source, destFolder, run, showFinished);
  } else if (ext == ".nki") {
    KontaktToGigasampler(source, destFolder, run, showFinished);
  } else {
    run.result = kGigaFailed;
    run.error = source + ": no direct .gig conversion for this kind of file";
  }
  return run;
}

}  // namespace velunor::togiga
