// velunor-probe giga-convert SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]...
// Runs the direct .gig converter of the source's kind headless (WAV and AIFF files, ReCycle loops, Akai
// .ak1/.ak3 volume images, Roland S-700 .rol object images, E-mu EOS and E3/E3X/ESi banks; an Akai volume or
// an S-700 patch or performance on a disk image, "{IMAGE}\\Partition A\\VOLUME" or "{IMAGE}\\Patches\\NAME",
// read with its family's reader first) and prints {"result": 2, "files": [...], "asked": [...]}. --set stores
// a setting (section Settings) first.
#include <filesystem>
#include <iostream>

#include "answers.h"
#include "convert_args.h"
#include "extract_media.h"
#include "formats/togiga/akai_to_giga.h"
#include "formats/togiga/roland_to_giga.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "roland/s700/s700_source.h"
#include "formats/togiga/convert.h"
#include "foundation/explorer_state.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "probe.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

int GigaConvert(const probe::Args& args) {
  probe::ConvertArgs parsed;
  if (const std::string why = probe::ParseConvertArgs(args, "giga-convert", parsed); !why.empty()) return probe::Fail(why);
  const std::string& source = parsed.source;
  const std::string& dest = parsed.dest;
  const std::string& answers = parsed.answers;
  // The start-up flag the main window sets from the same setting.
  ExplorerGlobals().PreferTolvane = GetOptionInt("TolvaneSwitch", 0) == 1;
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  ScopedPrompter scope(*prompts.chosen);
  std::error_code ec;
  if (!fs::is_directory(probe::PcPath(dest), ec)) return probe::Fail(dest + " is not a folder");
  const std::string folder = probe::PcPath(dest) + "/";
  togiga::GigaConversionRun run;
  try {
    std::string image;
    int32_t kind = 0;
    int64_t location = 0;
    ByteBuffer volume;
    int32_t type = 0;
    if (!source.starts_with("{")) {
      run = togiga::ConvertToGiga(probe::PcPath(source), folder);
    } else if (probe::FindRolandObject(source, image, kind, location)) {
      ByteBuffer object;
      roland::LoadRolandObjectImage(image, kind, location, object);
      togiga::RolandToGigsampler(object, folder, run, true, source);
    } else if (probe::ReadMediaSource(source, volume, type) &&
               (type == ft::kAkaiS1000Image || type == ft::kAkaiS3000Image)) {
      togiga::AkaiToGigasampler(volume, folder, source.substr(source.find_last_of('\\') + 1), run, true, source);
    } else {
      return probe::Fail(source + ": no direct .gig conversion for this item");
    }
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  probe::PrintConvertResult(run.result, run.written, prompts);
  if (run.result != togiga::kGigaDone) return probe::Fail(run.error.empty() ? source + ": not converted" : run.error);
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("giga-convert",
                      "SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]... -- converts a WAV, AIFF, ReCycle, Akai or "
                      "S-700 file or an E-mu EOS or E3/ESi bank straight into .gig; prints "
                      "{\"result\":2,\"files\":[...],\"asked\":[...]}",
                      GigaConvert);
