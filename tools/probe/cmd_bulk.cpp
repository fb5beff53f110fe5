// velunor-probe bulk FOLDER --target CODE --dest DIR [--answers FILE] [--cancel-after N]
// Translates the translatable files of the folder into the target type below DIR, as a bulk conversion
// does: the batch prompter by default, or a scripted one filled from the answers file (answers.h).
// --cancel-after N presses Cancel after the Nth file (the pause question then follows). Prints one JSON
// line with the result, the counts and the questions asked; exits non-zero with one line on stderr when a
// file failed (it could not be read, nothing of it was converted, or it stopped the run).
#include <iostream>

#include "answers.h"
#include "dispatch/bulk.h"
#include "dispatch/distributor.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "probe.h"

using namespace velunor;

namespace {

int Bulk(const probe::Args& args) {
  std::string folder, dest, answers;
  int32_t target = ft::kFantom;
  long cancelAfter = -1;
  try {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& a = args[i];
      auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
      if (a == "--target") target = std::stoi(next());
      else if (a == "--dest") dest = next();
      else if (a == "--answers") answers = next();
      else if (a == "--cancel-after") cancelAfter = std::stol(next());
      else folder = a;
    }
  } catch (const std::exception&) {
    return probe::Fail("--target and --cancel-after take numbers");
  }
  if (folder.empty() || dest.empty())
    return probe::Fail("usage: bulk FOLDER --target CODE --dest DIR [--answers FILE] [--cancel-after N]");
  folder = probe::PcPath(folder);
  dest = probe::PcPath(dest);
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  PrompterAsker asker(*prompts.chosen);
  std::vector<std::string> files;
  dispatch::CollectTranslatableFiles(asker, folder, files);
  const size_t count = files.size();
  if (count == 0) return probe::Fail("no translatable files in " + folder);
  dispatch::BulkSummary summary;
  int32_t result = 0;
  try {
    result = dispatch::RunBulkTranslation(asker, files, target, dest, folder, &summary, [cancelAfter](size_t done) {
      if (cancelAfter >= 0 && done == static_cast<size_t>(cancelAfter)) SetCancelFlag(true);
    });
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  std::cout << "{\"result\":" << result << ",\"files\":" << count << ",\"translated\":" << summary.translated
            << ",\"failed\":" << summary.failed << ",\"notTranslated\":" << summary.notTranslated.size()
            << ",\"cancelled\":" << (summary.cancelled ? "true" : "false") << ",\"asked\":" << prompts.AskedJson()
            << "}\n";
  if (result == dispatch::dr::kFailed) return probe::Fail("the bulk translation stopped at a failed file");
  // Files that could not be read, or of which nothing was converted: the run did not do all it was asked.
  if (summary.failed > 0) return probe::Fail(dispatch::BulkSummaryText(summary, count));
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("bulk",
                      "FOLDER --target CODE --dest DIR [--answers FILE] [--cancel-after N] -- translates the "
                      "folder's files as a bulk conversion does; prints the result, the counts and the "
                      "questions asked as JSON",
                      Bulk);
