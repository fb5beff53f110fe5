// velunor-probe giga-cut9 FILE [--answers FILE] [--cancel-after N]: cuts the first 9 frames of every wave of
// the .gig and makes its sample names legal file names. --cancel-after N presses Cancel after the Nth wave
// (the pause question then follows, answered from the answers file). Prints one JSON line per file.
// velunor-probe giga-decompress FILE... [--answers FILE] [--cancel-after N]: decodes the compressed waves.
// velunor-probe giga-tune FILE... [--answers FILE] [--cancel-after N]: moves fine tune into the waves.
// velunor-probe giga-names FILE... --mode 0|1 [--pairs FILE] [--answers FILE]: shortens long names (mode 0,
// the answers file gives the new names) or applies the replacement pairs of the file (mode 1: find text and
// replacement on alternate lines), or writes the name lists of a JSON file (--lists: {"instruments": [...],
// "groups": [...], "samples": [...]}) back into the file.
// velunor-probe giga-mono FILE... [--dest DIR --root DIR] [--answers FILE] [--cancel-after N]: writes the mono
// version of each file (" MONO.gig" beside it, or below DIR as the root folder ROOT gives).
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "answers.h"
#include "formats/giga/gigedit.h"
#include "formats/giga/gigmono.h"
#include "foundation/settings.h"
#include "json.h"
#include "foundation/error.h"
#include "foundation/question.h"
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

using Tool = std::function<GigaEditResult(Asker&, const std::string&, const GigaWaveHook&)>;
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
  PrompterAsker asker(*prompts.chosen);
  std::string failure;
  for (const std::string& path : files) {
    try {
      const GigaEditResult r = tool(asker, path, [cancelAfter](int32_t done) {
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

// The three name lists of a JSON file; false when it cannot be read or lacks one.
bool ReadNameLists(const std::string& path, std::vector<std::vector<std::string>>& lists) {
  std::ifstream in(path);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  try {
    const probe::Json j = probe::ParseJson(text.str());
    lists.clear();
    for (const char* key : {"instruments", "groups", "samples"}) {
      if (j[key].kind != probe::Json::kArray) return false;
      lists.emplace_back();
      for (const probe::Json& item : j[key].items) lists.back().push_back(item.text);
    }
    return true;
  } catch (const Error&) {
    return false;
  }
}

int Names(const probe::Args& args) {
  std::vector<std::string> pairs;
  std::vector<std::vector<std::string>> lists;
  int32_t mode = -1;
  bool bad = false;
  const Option option = [&](const probe::Args& a, size_t& i) {
    if (i + 1 >= a.size()) return false;
    if (a[i] == "--mode") {
      bad = bad || !probe::ParseCount(a[++i], mode) || mode > 1;
      return true;
    }
    if (a[i] == "--lists") {
      bad = bad || !ReadNameLists(a[++i], lists);
      return true;
    }
    if (a[i] != "--pairs") return false;
    std::ifstream in(a[++i]);
    bad = bad || !in;
    for (std::string line; std::getline(in, line);) pairs.push_back(line);
    return true;
  };
  return RunTool("usage: giga-names FILE... --mode 0|1 [--pairs FILE | --lists JSON] [--answers FILE]",
                 [&](Asker& asker, const std::string& path, const GigaWaveHook&) {
                   if (!lists.empty()) return WriteGigaNameLists(asker, path, lists[0], lists[1], lists[2]);
                   return AdjustGigaNames(asker, path, pairs, mode);
                 },
                 args, true, option, [&] { return !bad && mode >= 0; });
}

int Mono(const probe::Args& args) {
  std::string dest, root;
  const Option option = [&](const probe::Args& a, size_t& i) {
    if (i + 1 >= a.size() || (a[i] != "--dest" && a[i] != "--root")) return false;
    (a[i] == "--dest" ? dest : root) = probe::PcPath(a[i + 1]);
    ++i;
    return true;
  };
  return RunTool(std::string("usage: giga-mono FILE... [--dest DIR --root DIR]") + kToolOptions,
                 [&](Asker& asker, const std::string& path, const GigaWaveHook& hook) {
                   double wl = GetOptionInt("StereoToMonoLeft", 100) / 100.0;
                   double wr = GetOptionInt("StereoToMonoRight", 0) / 100.0;
                   if (wl + wr == 0) wl = 1, wr = 0;
                   const std::string out = GigaMonoTarget(path, dest.empty() ? "" : "1", dest, root);
                   GigaEditResult r = ConvertGigaFileToMono(asker, path, out, wl, wr, hook);
                   if (r.changed) r.message = out;
                   return r;
                 },
                 args, true, option, [&] { return dest.empty() == root.empty(); });
}

}  // namespace

VELUNOR_PROBE_COMMAND("giga-names",
                      "FILE.gig... --mode 0|1 [--pairs FILE | --lists JSON] [--answers FILE] -- shortens long names "
                      "(0), applies replacement pairs (1) or writes name lists in place; prints one JSON line per file",
                      Names);
VELUNOR_PROBE_COMMAND("giga-mono",
                      "FILE.gig... [--dest DIR --root DIR] [--answers FILE] [--cancel-after N] -- writes the mono "
                      "version of each file with stereo samples (\" MONO.gig\"); prints one JSON line per file",
                      Mono);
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
