// velunor-probe dispatch SOURCE-PATH DEST-PATH ITEM... [--answers FILE] [--targets CODE,...] [--kind N]
//                        [--icon N] [--tag TEXT] [--dest-type N]
// Runs the dispatcher as a drop of the items (names in the source node's list) on the destination node
// would: the batch prompter by default, or a scripted one filled from the answers file (answers.h). Prints
// one JSON line with the number of dispatcher calls, the last result, the target types and the questions
// asked; the not-supported message is among the questions. --targets gives the drop a kept list of target
// types, as an earlier item of the same drop would have left it. --kind is the dragged items' file type,
// --icon and --tag those of their list items (objects on sampler media are told apart by them),
// --dest-type the destination node's file type.
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "answers.h"
#include "directory/cdirectory.h"
#include "dispatch/distributor.h"
#include "dispatch/drop.h"
#include "foundation/error.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"

using namespace velunor;

namespace {

// A node path as the tree holds it: device and image paths and root names ("Virtual Drives") stay; an
// absolute path, or a name of something in the working folder, becomes an absolute host path.
std::string NodePath(const std::string& arg) {
  if (arg.empty() || IsDevicePath(arg)) return arg;
  std::error_code ec;
  if (arg[0] == '/' || std::filesystem::exists(arg, ec)) return probe::PcPath(arg);
  return arg;
}

int Dispatch(const probe::Args& args) {
  std::vector<std::string> positional;
  std::string answers;
  std::vector<int32_t> kept;
  bool keep = false;
  int32_t kind = 0, icon = 0, destType = 0;
  std::string tag;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--answers" && i + 1 < args.size()) answers = args[++i];
    else if (args[i] == "--targets" && i + 1 < args.size()) {
      keep = true;
      std::stringstream list(args[++i]);
      std::string code;
      while (std::getline(list, code, ',')) {
        char* end = nullptr;
        const long v = std::strtol(code.c_str(), &end, 10);
        if (code.empty() || *end != '\0' || v < 0 || v > 0xFFFF) return probe::Fail("bad target code: " + code);
        kept.push_back(static_cast<int32_t>(v));
      }
    }
    else if ((args[i] == "--kind" || args[i] == "--icon" || args[i] == "--dest-type") && i + 1 < args.size()) {
      char* end = nullptr;
      const long v = std::strtol(args[i + 1].c_str(), &end, 10);
      if (args[i + 1].empty() || *end != '\0' || v < 0 || v > 0xFFFF) return probe::Fail("bad " + args[i] + ": " + args[i + 1]);
      (args[i] == "--kind" ? kind : args[i] == "--icon" ? icon : destType) = static_cast<int32_t>(v);
      ++i;
    } else if (args[i] == "--tag" && i + 1 < args.size()) {
      tag = args[++i];
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() < 3) return probe::Fail("usage: dispatch SOURCE-PATH DEST-PATH ITEM... [--answers FILE] [--targets CODE,...] [--kind N] [--icon N] [--tag TEXT] [--dest-type N]");
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  CDirectory source, dest;
  source.Path = NodePath(positional[0]);
  dest.Path = NodePath(positional[1]);
  dest.FileType = destType;
  std::vector<std::string> paths, names;
  dispatch::DispatchState& st = dispatch::State();
  st.view = {};
  for (size_t i = 2; i < positional.size(); ++i) {
    names.push_back(positional[i]);
    paths.push_back(dispatch::DragPathOf(source, positional[i], ""));
    st.view.items.push_back({positional[i], icon, tag, true});
  }
  st.DragFileType = kind;
  st.TargetTypesKept = keep;
  if (keep) st.TargetTypes = kept;
  PrompterAsker asker(*prompts.chosen);
  dispatch::DropOutcome outcome;
  try {
    outcome = dispatch::TranslateDrop(asker, source, dest, paths, names);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  const auto& asked = prompts.asked();
  std::cout << "{\"calls\":" << outcome.calls << ",\"result\":" << static_cast<int>(outcome.lastResult)
            << ",\"targets\":[";
  for (size_t i = 0; i < st.TargetTypes.size(); ++i) std::cout << (i ? "," : "") << st.TargetTypes[i];
  std::cout << "],\"asked\":" << prompts.AskedJson() << "}\n";
  if (outcome.lastResult == dispatch::dr::kFailed)
    return probe::Fail("the translation failed" + (asked.empty() ? std::string() : ": " + asked.back()));
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("dispatch",
                      "SOURCE-PATH DEST-PATH ITEM... [--answers FILE] [--targets CODE,...] [--kind N] [--icon N] [--tag TEXT] [--dest-type N] -- translates the items as a drop on the "
                      "destination node would; prints the calls, the last result, the target types and the "
                      "questions asked as JSON",
                      Dispatch);
