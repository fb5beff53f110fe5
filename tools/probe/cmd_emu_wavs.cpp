// velunor-probe emu-wavs PATH WAV... [--bank NAME] [--answers FILE]
// WAV files into an ESi bank on an E-mu disk image: PATH "{IMG}\Folder" makes a new bank there (named by
// --bank or the answered question), "{IMG}\Folder\Bank" adds to that bank, "{IMG}" uses the first folder.
// Prints the result and the questions asked as JSON.
#include <iostream>

#include "answers.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/esi_wavs.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "devices/blocks.h"
#include "foundation/error.h"
#include "item_args.h"
#include "probe.h"

using namespace velunor;

namespace {

int EmuWavs(const probe::Args& args) {
  std::string path, bank, answers;
  std::vector<std::string> wavs;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--bank" && i + 1 < args.size()) bank = args[++i];
    else if (args[i] == "--answers" && i + 1 < args.size()) answers = args[++i];
    else if (path.empty()) path = args[i];
    else wavs.push_back(probe::PcPath(args[i]));
  }
  if (path.empty() || wavs.empty()) return probe::Fail("usage: emu-wavs PATH WAV... [--bank NAME] [--answers FILE]");
  // The disk, folder or bank as list finds it.
  try {
    BatchPrompter batch;
    PrompterAsker resolveAsker(batch);
    path = probe::ResolveEmuPath(resolveAsker, path);
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  std::string folder, name;
  emu::SplitEmuPath(path, folder, name);
  int32_t kind = !folder.empty() ? emu::kWavTargetBank : !name.empty() ? emu::kWavTargetNewBank : emu::kWavTargetDisk;
  int64_t entry = -1;
  int32_t result = 1;
  try {
    PrompterAsker asker(*prompts.chosen);
    result = emu::WriteWavsToESiBank(asker, path, wavs, entry, kind, false, bank);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  std::cout << "{\"result\":" << result << ",\"entry\":" << entry << ",\"asked\":" << prompts.AskedJson() << "}\n";
  if (result == 2) return 0;
  const std::string error = LastReportedError();
  const auto& asked = prompts.asked();
  return probe::Fail(!error.empty() ? error : asked.empty() ? "not written" : probe::OneLine(asked.back()));
}

}  // namespace

VELUNOR_PROBE_COMMAND("emu-wavs", "PATH WAV... [--bank NAME] [--answers FILE] -- WAV files into an ESi bank on an "
                                  "E-mu disk image (a new bank in a folder, or an existing bank)",
                      EmuWavs);
