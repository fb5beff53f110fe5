// velunor-probe giga-cut9 FILE [--answers FILE] [--cancel-after N]: cuts the first 9 frames of every wave of
// the .gig and makes its sample names legal file names. --cancel-after N presses Cancel after the Nth wave
// (the pause question then follows, answered from the answers file). Prints one JSON line per file.
// velunor-probe giga-decompress FILE... [--answers FILE] [--cancel-after N]: decodes the compressed waves.
// velunor-probe giga-tune FILE... [--answers FILE] [--cancel-after N]: moves fine tune into the waves.
// velunor-probe giga-names FILE... --mode 0|1 [--pairs FILE] [--answers FILE]: shortens long names (mode 0,
// the answers file gives the new names) or applies the replacement pairs of the file (mode 1: find text and
// replacement on alternate lines).
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "formats/giga/gigedit.h"
#include "foundation/error.h"
#include "foundation/status.h"
#include "probe.h"

using namespace velunor;
using namespace velunor::giga;

namespace {

std::string ResultJson(const std::string& path, const GigaEditResult& r) {
  std::ostringstream o;
  o << "{\"file\": " << probe::JsonString(path) << ", \"changed\": " << (r.changed ? "true" : "false")
    << ", \"cancelled\": " << (r.cancelled ? "true" : "false") << ", \"waves\": " << r.waves
    << ", \"message\": " << probe::JsonString(r.message) << "}";
  return o.str();
}

using Tool = std::function<GigaEditResult(const std::string&, const GigaWaveHook&)>;
// A tool's own option at args[i] (it moves i past its value): true when it took it.
using Option = std::function<bool(const probe::Args& args, size_t& i)>;

// Runs the tool on each file; a file the tool leaves with a message fails the command once all ran.
int RunTool(const std::string& usage, const Tool& tool, const probe::Args& args, bool many, const Option& option = {},
            const std::function<bool()>& ready = {}) {
  std::vector<std::string> files;
  std::string answers;
  int32_t cancelAfter = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (option && option(args, i)) continue;
    if (args[i] == "--answers" && i + 1 < args.size()) {
      answers = args[++i];
    } else if (args[i] == "--cancel-after" && i + 1 < args.size()) {
      if (!probe::ParseCount(args[++i], cancelAfter)) return probe::Fail("bad count " + args[i]);
    } else if (!args[i].starts_with("--") && (many || files.empty())) {
      files.push_back(probe::PcPath(args[i]));
    } else {
      return probe::Fail(usage);
    }
  }
  if (files.empty() || (ready && !ready())) return probe::Fail(usage);
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  ScopedPrompter scope(*prompts.chosen);
  std::string failure;
  for (const std::string& path : files) {
    try {
      const GigaEditResult r = tool(path, [cancelAfter](int32_t done) {
        if (cancelAfter >= 0 && done == cancelAfter) SetCancelFlag(true);
      });
      std::cout << ResultJson(path, r) << "\n";
      if (!r.changed && !r.cancelled && !r.message.empty() && failure.empty()) failure = r.message;
      if (r.cancelled) break;
    } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
      return probe::Fail(std::string("unexpected question: ") + e.what());
    } catch (const Error& e) {
      if (failure.empty()) failure = path + ": " + e.description();
    }
  }
  return failure.empty() ? 0 : probe::Fail(failure);
}

const char* const kToolOptions = " [--answers FILE] [--cancel-after N]";

int CutNine(const probe::Args& args) {
  return RunTool(std::string("usage: giga-cut9 FILE") + kToolOptions, CutNineAndRenameGiga, args, false);
}
int Decompress(const probe::Args& args) {
  return RunTool(std::string("usage: giga-decompress FILE...") + kToolOptions, DecompressGigaFile, args, true);
}
int Tune(const probe::Args& args) {
  return RunTool(std::string("usage: giga-tune FILE...") + kToolOptions, AdjustGigaTuning, args, true);
}

int Names(const probe::Args& args) {
  std::vector<std::string> pairs;
  int32_t mode = -1;
  bool bad = false;
  const Option option = [&](const probe::Args& a, size_t& i) {
    if (i + 1 >= a.size()) return false;
    if (a[i] == "--mode") {
      bad = bad || !probe::ParseCount(a[++i], mode) || mode > 1;
      return true;
    }
    if (a[i] != "--pairs") return false;
    std::ifstream in(a[++i]);
    bad = bad || !in;
    for (std::string line; std::getline(in, line);) pairs.push_back(line);
    return true;
  };
  return RunTool("usage: giga-names FILE... --mode 0|1 [--pairs FILE] [--answers FILE]",
                 [&](const std::string& path, const GigaWaveHook&) { return AdjustGigaNames(path, pairs, mode); },
                 args, true, option, [&] { return !bad && mode >= 0; });
}

}  // namespace

VELUNOR_PROBE_COMMAND("giga-names",
                      "FILE.gig... --mode 0|1 [--pairs FILE] [--answers FILE] -- shortens long names (0) or "
                      "applies replacement pairs (1) in place; prints one JSON line per file",
                      Names);
VELUNOR_PROBE_COMMAND("giga-cut9",
                      "FILE.gig [--answers FILE] [--cancel-after N] -- cuts 9 frames off every wave, moves the "
                      "loops back and makes the sample names legal; prints the result as JSON",
                      CutNine);
VELUNOR_PROBE_COMMAND("giga-decompress",
                      "FILE.gig... [--answers FILE] [--cancel-after N] -- decodes the compressed waves into plain "
                      "16-bit data; prints one JSON line per file",
                      Decompress);
VELUNOR_PROBE_COMMAND("giga-tune",
                      "FILE.gig... [--answers FILE] [--cancel-after N] -- moves the instrument and sub-region fine "
                      "tune into the waves (resampled); prints one JSON line per file",
                      Tune);
