// velunor-probe reality-convert SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]...
// Converts Akai .ak1/.ak3 volume images (every program, one bank each) and Ensoniq .efe/.efa instruments
// into Reality banks (an Akai volume on a disk image, "{IMAGE}\\Partition A\\VOLUME", is read with the Akai
// reader first) and prints {"result": 2, "files": [...], "asked": [...]}. --set stores a setting (section
// Settings) first.
#include <filesystem>
#include <iostream>

#include "answers.h"
#include "converters/akai_to_reality.h"
#include "converters/ensoniq_to_reality.h"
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

int RealityConvert(const probe::Args& args) {
  std::string source, dest, answers;
  const std::string bad = probe::ParseConvertArgs(args, "reality-convert", source, dest, answers);
  if (!bad.empty()) return probe::Fail(bad);
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  std::error_code ec;
  if (!fs::is_directory(probe::PcPath(dest), ec)) return probe::Fail(dest + " is not a folder");
  const std::string folder = probe::PcPath(dest) + "/";
  reality::RealityRun run;
  PrompterAsker asker(*prompts.chosen);
  try {
    ByteBuffer image;
    int32_t type = 0;
    if (source.starts_with("{")) {
      if (!probe::ReadMediaSource(asker, probe::BracedPath(source), image, type) ||
          (type != ft::kAkaiS1000Image && type != ft::kAkaiS3000Image))
        return probe::Fail(source + ": no Reality conversion for this item");
      reality::AkaiImageToReality(asker, image, folder, run, true);
    } else {
      const std::string path = probe::PcPath(source);
      const std::string ext = GetExtension(path);
      const bool akai = ext == ".ak1" || ext == ".ak3";
      if (!akai && ext != ".efe" && ext != ".efa") return probe::Fail(source + ": no Reality conversion for this file");
      if (LoadFile(probe::LoadsAsker(), path, image) != 0 || image.empty()) return probe::Fail("cannot read " + source);
      if (akai) reality::AkaiImageToReality(asker, image, folder, run, true);
      else reality::EnsoniqToReality(asker, image, folder, run, true);
    }
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  probe::PrintConvertResult(run.result, run.written, prompts);
  if (run.result == reality::kRealityFailed) return probe::Fail(run.error.empty() ? source + ": not converted" : run.error);
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("reality-convert",
                      "SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]... -- converts an Akai .ak1/.ak3 "
                      "volume (every program) or an Ensoniq .efe/.efa instrument into Reality banks; prints "
                      "{\"result\":2,\"files\":[...],\"asked\":[...]}",
                      RealityConvert);
