// velunor-probe reaktor-map SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]...
// Writes Reaktor sample maps headless from an Akai .ak1/.ak3 volume image (or an Akai volume on a disk
// image, "{IMAGE}\\Partition A\\VOLUME") or an Ensoniq .efe/.efa instrument, and prints
// {"result": 2, "files": [...], "asked": [...]}. --set stores a setting (section Settings) first, for
// example ReaktorType=1 for big-endian maps.
#include <filesystem>
#include <iostream>

#include "answers.h"
#include "converters/reaktor_convert.h"
#include "extract_media.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "probe.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

int ReaktorMap(const probe::Args& args) {
  std::string source, dest, answers;
  if (const std::string why = probe::ParseConvertArgs(args, "reaktor-map", source, dest, answers); !why.empty())
    return probe::Fail(why);
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  std::error_code ec;
  if (!fs::is_directory(probe::PcPath(dest), ec)) return probe::Fail(dest + " is not a folder");
  const std::string folder = probe::PcPath(dest);
  reaktor::ReaktorMapRun run;
  PrompterAsker asker(*prompts.chosen);
  try {
    ByteBuffer image;
    int32_t type = 0;
    const std::string ext = GetExtension(source);
    if (!source.starts_with("{")) {
      if (LoadFile(probe::LoadsAsker(), probe::PcPath(source), image) != 0 || image.empty()) return probe::Fail("cannot read " + source);
      if (ext == ".ak1" || ext == ".ak3") reaktor::AkaiToReaktorMap(asker, folder, image, true, &run);
      else if (ext == ".efe" || ext == ".efa") reaktor::EnsoniqToReaktorMap(asker, folder, image, true, &run);
      else return probe::Fail(source + ": no Reaktor map conversion for this kind of file");
    } else if (probe::ReadMediaSource(asker, source, image, type) &&
               (type == ft::kAkaiS1000Image || type == ft::kAkaiS3000Image)) {
      reaktor::AkaiToReaktorMap(asker, folder, image, true, &run);
    } else {
      return probe::Fail(source + ": no Reaktor map conversion for this item");
    }
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  probe::PrintConvertResult(run.result, run.written, prompts);
  if (run.result != reaktor::kMapDone)
    return probe::Fail(run.error.empty() ? source + ": not converted" : source + ": " + run.error);
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("reaktor-map",
                      "SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]... -- writes an Akai volume's first "
                      "program or an Ensoniq instrument as Reaktor sample maps, one a layer; prints "
                      "{\"result\":2,\"files\":[...],\"asked\":[...]}",
                      ReaktorMap);
