// velunor-probe giga-check FILE... [--answers FILE]: the integrity check of .gig files; prints the report,
// the file checked last and the questions asked as JSON; exits 1 when the report lists a fault.
#include <iostream>

#include "formats/giga/gigcheck.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "answers.h"
#include "probe.h"

using namespace velunor;

namespace {

int Check(const probe::Args& args) {
  std::vector<std::string> files;
  std::string answers;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--answers" && i + 1 < args.size()) answers = args[++i];
    else files.push_back(probe::PcPath(args[i]));
  }
  if (files.empty()) return probe::Fail("usage: giga-check FILE... [--answers FILE]");
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  PrompterAsker asker(*prompts.chosen);
  giga::GigaCheckResult r;
  try {
    giga::CheckGigaIntegrity(asker, files, &r);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  std::cout << "{\"file\":" << probe::JsonString(r.lastPath) << ",\"good\":" << (r.report.empty() ? "true" : "false")
            << ",\"stopped\":" << (r.stopped ? "true" : "false") << ",\"report\":" << probe::JsonString(r.report)
            << ",\"asked\":" << prompts.AskedJson() << "}\n";
  return r.report.empty() ? 0 : 1;
}

}  // namespace

VELUNOR_PROBE_COMMAND("giga-check",
                      "FILE... [--answers FILE] -- checks .gig files for damage; prints the report and the "
                      "questions asked as JSON, exit 1 when a fault was found",
                      Check);
