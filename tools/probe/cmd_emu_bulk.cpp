// velunor-probe emu-bulk PATH --target CODE --dest DEST [--answers FILE]
// A whole E-mu disk image ("{IMG}") or one folder ("{IMG}\Folder") bank by bank: 27 lists it (saved where
// the answered file question says), 40/43/44 and the bank file types copy it by EmuPreference, 12 makes
// Ensoniq instruments. Prints the result and the questions asked as JSON.
#include <iostream>

#include "answers.h"
#include "dispatch/bulk.h"
#include "formats/emu/emu_bulk.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "devices/blocks.h"
#include "foundation/error.h"
#include "item_args.h"
#include "probe.h"
#include "translate/bulk_routes.h"

using namespace velunor;

namespace {

int EmuBulkCommand(const probe::Args& args) {
  std::string source, dest, answers;
  int32_t target = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--target" && i + 1 < args.size()) target = std::stoi(args[++i]);
    else if (args[i] == "--dest" && i + 1 < args.size()) dest = args[++i];
    else if (args[i] == "--answers" && i + 1 < args.size()) answers = args[++i];
    else source = args[i];
  }
  if (source.empty() || target < 0) return probe::Fail("usage: emu-bulk PATH --target CODE --dest DEST [--answers FILE]");
  // The disk, folder or bank as list finds it.
  try {
    BatchPrompter batch;
    PrompterAsker resolveAsker(batch);
    source = probe::ResolveEmuPath(resolveAsker, source);
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  dest = IsDevicePath(dest) ? probe::BracedPath(dest) : (dest.empty() ? dest : probe::PcPath(dest));
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  int32_t result = 1;
  try {
    PrompterAsker asker(*prompts.chosen);
    result =
        emu::BulkTranslateEmu(BuildBulkRoutes(dispatch::ProgramDriverServices(asker)).emu, asker, source, dest, target);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  std::cout << "{\"result\":" << result << ",\"asked\":" << prompts.AskedJson() << "}\n";
  if (result == 2) return 0;
  const std::string error = LastReportedError();
  const auto& asked = prompts.asked();
  return probe::Fail(!error.empty() ? error : asked.empty() ? "stopped" : probe::OneLine(asked.back()));
}

}  // namespace

VELUNOR_PROBE_COMMAND("emu-bulk", "PATH --target CODE --dest DEST [--answers FILE] -- an E-mu disk or folder bank by "
                                  "bank: listed (27), copied (40, 43, 44, bank file types) or into Ensoniq (12)",
                      EmuBulkCommand);
