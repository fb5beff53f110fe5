// velunor-probe giga-merge FILE... [--answers FILE]: merges each .gig with its articulation file (.art);
// prints the questions asked as JSON.
#include <iostream>

#include "formats/giga/gigmerge.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "answers.h"
#include "probe.h"

using namespace velunor;

namespace {

// Gathers the file arguments and hands the whole list to one merge call, which puts its questions
// through a single asker. The JSON line with the recorded questions appears only when that call
// returns normally; an unexpected question or an Error ends in one failure line instead.
int Merge(const probe::Args& args) {
  std::vector<std::string> files;
  std::string answers;
  for (size_t i = 0; i < args.size(); ++i) {
    // An --answers without a value after it is taken as a file path; if the option is repeated,
    // the last one counts.
    if (args[i] == "--answers" && i + 1 < args.size()) answers = args[++i];
    else files.push_back(probe::PcPath(args[i]));
  }
  if (files.empty()) return probe::Fail("usage: giga-merge FILE... [--answers FILE]");
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  PrompterAsker asker(*prompts.chosen);
  try {
    giga::MergeGigaArticulationFile(asker, files);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  } catch (const Error& e) {
    return probe::Fail(std::string("giga-merge: ") + e.what());
  }
  std::cout << "{\"asked\":" << prompts.AskedJson() << "}\n";
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("giga-merge",
                      "FILE... [--answers FILE] -- replaces the instruments of each .gig by those of its .art "
                      "file; prints the questions asked as JSON",
                      Merge);
