// velunor-probe emu-repair IMAGE --auto|--scratch [--answers FILE]
// Repairs the management blocks of an E-mu disk image: --auto rebuilds the folder area and FAT around what
// is intact, --scratch rebuilds everything from the EOS banks found in the data (the questions answered
// from the answers file, else with their defaults). Prints the result and the questions as JSON.
#include <iostream>

#include "answers.h"
#include "formats/emu/emu_repair.h"
#include "foundation/prompts.h"
#include "probe.h"

using namespace velunor;

namespace {

int EmuRepair(const probe::Args& args) {
  std::string image, answers;
  bool scratch = false, autoRepair = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--scratch") scratch = true;
    else if (args[i] == "--auto") autoRepair = true;
    else if (args[i] == "--answers" && i + 1 < args.size()) answers = args[++i];
    else image = args[i];
  }
  if (image.empty() || scratch == autoRepair) return probe::Fail("usage: emu-repair IMAGE --auto|--scratch [--answers FILE]");
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  int32_t result = 0;
  try {
    const std::string path = "{" + probe::PcPath(image) + "}";
    PrompterAsker asker(*prompts.chosen);
    result = scratch ? emu::RepairEmuDiskFromScratch(asker, path) : emu::AutoRepairEmuDisk(asker, path);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  std::cout << "{\"result\":" << result << ",\"asked\":" << prompts.AskedJson() << "}\n";
  if (result == 2) return 0;
  const auto& asked = prompts.asked();
  return probe::Fail(asked.empty() ? "not repaired" : probe::OneLine(asked.back()));
}

}  // namespace

VELUNOR_PROBE_COMMAND("emu-repair", "IMAGE --auto|--scratch [--answers FILE] -- repairs an E-mu disk image's FAT and "
                                    "folders around what is intact, or rebuilds them from the EOS banks in its data",
                      EmuRepair);
