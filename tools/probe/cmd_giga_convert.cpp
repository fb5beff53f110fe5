// velunor-probe giga-convert SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]...
// Runs the direct .gig converter of the source's kind headless (WAV and AIFF files, ReCycle loops, Akai
// .ak1/.ak3 volume images, Roland S-700 .rol object images, E-mu EOS and E3/E3X/ESi banks, Kurzweil files,
// Ensoniq instruments, SoundFonts (written into DIR; a folder that cannot be written asks for one,
// starting there), EXS24 .exs, HALion .fxp and Kontakt .nki instruments; on a disk image an Akai volume, an
// S-700 patch or performance, an E-mu bank or preset, a Kurzweil file or program or an Ensoniq instrument,
// "{IMAGE}\\Partition A\\VOLUME", "{IMAGE}\\Patches\\NAME",
// "{IMAGE}\\FOLDER\\BANK[\\PRESET]", "{IMAGE}\\DIR\\FILE.KRZ[\\PROGRAM]", "{IMAGE}\\DIR\\INSTRUMENT", read with
// its family's reader first) and prints {"result": 2, "files": [...], "asked": [...]}. --set stores
// a setting (section Settings) first. Unattended, a .gig that exists in DIR is kept ("Overwrite?" is
// answered No, and the conversion then stops); an answers file may say Yes.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "answers.h"
#include "converters/togiga/akai_to_giga.h"
#include "converters/togiga/convert.h"
#include "converters/togiga/roland_to_giga.h"
#include "devices/blocks.h"
#include "devices/detect.h"
#include "dispatch/bulk.h"
#include "extract_media.h"
#include "formats/emu/eos_bank.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "formats/kurzweil/krz_file.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/run_flags.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"
#include "probe.h"
#include "roland/s700/s700_source.h"
#include "samples/extract_util.h"
#include "translate/translate_services.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

bool IsOneOf(const std::string& ext, std::initializer_list<const char*> kinds) {
  return std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return ext == k; });
}

// "{IMAGE}" with the image's PC path.
std::string PcDevice(const std::string& device) {
  return device.size() > 2 ? "{" + probe::PcPath(device.substr(1, device.size() - 2)) + "}" : device;
}

int GigaConvert(const probe::Args& args) {
  std::string source, dest, answers;
  const std::string bad = probe::ParseConvertArgs(args, "giga-convert", source, dest, answers);
  if (!bad.empty()) return probe::Fail(bad);
  // The start-up flag the main window sets from the same setting.
  GetRunFlags().PreferTolvane = GetOptionInt("TolvaneSwitch", 0) == 1;
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  std::error_code ec;
  if (!fs::is_directory(probe::PcPath(dest), ec)) return probe::Fail(dest + " is not a folder");
  const std::string folder = probe::PcPath(dest) + "/";
  PrompterAsker asker(*prompts.chosen);
  togiga::GigaConversionRun run(asker);
  try {
    std::string image;
    int32_t kind = 0;
    int64_t location = 0;
    ByteBuffer volume;
    int32_t type = 0;
    ByteBuffer item;
    int32_t dir = 0;
    const std::string device = source.starts_with("{") ? GetDevicePart(source) : std::string();
    if (!source.starts_with("{")) {
      run = togiga::ConvertToGiga(asker, probe::PcPath(source), folder, false,
                                  [&asker] { return OpenGigaSampleSearch(dispatch::ProgramSampleSearch(), asker); });
    } else if (probe::ReadKurzweilItem(asker, source, item, dir)) {
      // A whole file, or one program (the one-program image holds it at the first object).
      const std::string last = source.substr(source.find_last_of('\\') + 1);
      const bool whole = IsOneOf(LowerAscii(GetExtension(last)), {".krz", ".k25", ".k26"});
      togiga::ConvertImageToGiga(asker, ".krz", source, item, folder, true, whole ? 0 : kurzweil::kFirstObject, &run);
    } else if (GetDeviceType(asker, PcDevice(device)) == family::kEmu) {
      int32_t read = 0;
      if (std::string why = probe::ReadEmuItem(asker, PcDevice(device) + source.substr(device.size()), item, read); !why.empty())
        return probe::Fail(why);
      const std::string name = xutil::Trim(MakeLegalName(BytesToText(item, 0, 16)));
      const std::string kindExt = emu::FindEOSForm(item) >= 0 ? ".eos" : ".esi";
      togiga::ConvertImageToGiga(asker, kindExt, (name.empty() ? "Bank" : name) + kindExt, item, folder, true, 0, &run);
    } else if (GetDeviceType(asker, PcDevice(device)) == family::kEnsoniq) {
      const std::string volumePath = PcDevice(device) + "\\";
      const std::string path = source.size() > device.size() + 1 ? source.substr(device.size() + 1) : std::string();
      if (path.empty()) return probe::Fail(source + ": name an Ensoniq instrument on the image");
      ensoniq::EnsoniqVolume volume(asker, volumePath);
      const ensoniq::EnsoniqEntry e = volume.Resolve(path);
      int32_t block = 0, size = 0, contiguous = 0;
      if (e.type == ensoniq::kTypeDirectory ||
          ensoniq::ReadEnsoniq(asker, volumePath, "", item, path, block, e.type, ensoniq::kLoopsKeep, size, contiguous,
                               e.name) != 2)
        return probe::Fail("cannot read the Ensoniq instrument " + source);
      togiga::ConvertImageToGiga(asker, ".efe", source, item, folder, true, 0, &run);
    } else if (probe::FindRolandObject(asker, source, image, kind, location)) {
      ByteBuffer object;
      roland::LoadRolandObjectImage(asker, image, kind, location, object);
      togiga::RolandToGigsampler(object, folder, run, true, source);
    } else if (probe::ReadMediaSource(asker, source, volume, type) &&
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
                      "S-700 file, an E-mu EOS or E3/ESi bank, a Kurzweil file, an Ensoniq instrument (or such an item on a "
                      "disk image), a SoundFont, an EXS24, HALion or Kontakt instrument or a SampleCell file straight into .gig; prints "
                      "{\"result\":2,\"files\":[...],\"asked\":[...]}",
                      GigaConvert);
