// velunor-probe ensoniq-bulk PATH --target CODE [--target CODE...] --dest DEST [--answers FILE]
// A directory of an Ensoniq volume image ("{IMG}\DIR" or "{IMG}") and everything below it translated into
// a PC folder, or copied onto another Ensoniq volume (DEST "{IMG}" or "{IMG}\DIR"). Prints the result, the
// files written and the questions asked as JSON.
#include <iostream>

#include "answers.h"
#include "converters/ensoniq_bulk.h"
#include "devices/blocks.h"
#include "directory/walk_media.h"
#include "dispatch/bulk.h"
#include "foundation/json.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "item_args.h"
#include "probe.h"
#include "translate/bulk_routes.h"

using namespace velunor;

namespace {

int EnsoniqBulk(const probe::Args& args) {
  std::string source, dest, answers;
  std::vector<int32_t> targets;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--target" && i + 1 < args.size()) targets.push_back(std::stoi(args[++i]));
    else if (args[i] == "--dest" && i + 1 < args.size()) dest = args[++i];
    else if (args[i] == "--answers" && i + 1 < args.size()) answers = args[++i];
    else source = args[i];
  }
  if (source.empty() || dest.empty()) return probe::Fail("usage: ensoniq-bulk PATH --target CODE --dest DEST");
  // The directory as list finds it, walked from its own block.
  BatchPrompter batch;
  PrompterAsker resolveAsker(batch);
  const ResolvedItem item = probe::ResolveFamilyItem(resolveAsker, source, family::kEnsoniq, "Ensoniq");
  if (item.parent && item.node->FileType != walk::kEnsoniqDirectory)
    return probe::Fail(item.printed + " is not a directory");
  source = item.node->Path;
  const int32_t directory = item.parent ? item.node->FileLoc : 0;
  const bool volume = IsDevicePath(dest);
  dest = volume ? probe::BracedPath(dest) : probe::PcPath(dest);
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  std::vector<std::string> written;
  int32_t result = 1;
  try {
    PrompterAsker asker(*prompts.chosen);
    result = ensoniq::TranslateEnsoniqDirectory(
        BuildBulkRoutes(dispatch::ProgramDriverServices(asker)).ensoniq, asker, source, source, directory,
        volume ? ensoniq::kFamilyEnsoniq : ensoniq::kFamilyPC, dest, targets, &written);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  std::cout << "{\"result\":" << result << ",\"written\":[";
  for (size_t i = 0; i < written.size(); ++i) std::cout << (i ? "," : "") << JsonString(written[i]);
  std::cout << "],\"asked\":" << prompts.AskedJson() << "}\n";
  if (result == 2) return 0;
  const std::string error = LastReportedError();
  const auto& asked = prompts.asked();
  return probe::Fail(!error.empty() ? error : asked.empty() ? "stopped" : probe::OneLine(asked.back()));
}

}  // namespace

VELUNOR_PROBE_COMMAND("ensoniq-bulk", "PATH --target CODE --dest DEST [--answers FILE] -- an Ensoniq directory and "
                                      "its sub-directories translated into a PC folder or copied onto a volume",
                      EnsoniqBulk);
