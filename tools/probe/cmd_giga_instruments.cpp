// velunor-probe giga-extract FILE (--name NAME | --index N,...) OUT: extracts instruments with their waves
// into OUT.
// velunor-probe giga-group FILE --mode N [--answers FILE]: moves FILE (X.gig) to X/X.gig and extracts its
// instruments there (mode 1 similar groups, 2 one file per instrument, 4 all in one; bits 0x100 refuse key
// switching, 0x200 stereo counts as one); prints the files written.
// velunor-probe giga-split FILE: writes each pool wave of FILE (X.gig) into X/i.gig; prints the count.
// velunor-probe giga-import FILE [--cancel-after N]: imports the one-sample files of FILE's folder back.
// Each prints one JSON line.
#include <iostream>
#include <sstream>

#include "answers.h"
#include "formats/giga/gig_instruments.h"
#include "formats/giga/gig_samplefiles.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "probe.h"

using namespace velunor;

namespace {

// Runs body with the answers file's prompter, installed and handed to it; a failure is one line on stderr.
int WithPrompts(const std::string& answers, const std::string& command, const std::function<int(Prompter&)>& body) {
  // prompts lives in this frame, so the prompter handed to body is valid only until body returns;
  // an asker built on it belongs inside the lambda. Load also runs for commands without --answers,
  // which pass an empty name.
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  try {
    // What body returns becomes the command's exit code. Only the two exception types below are
    // turned into a failure line; any other passes through to the caller.
    return body(*prompts.chosen);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  } catch (const Error& e) {
    return probe::Fail(command + ": " + e.description());
  }
}

int Extract(const probe::Args& args) {
  const char* usage = "usage: giga-extract FILE (--name NAME | --index N,...) OUT";
  std::string name;
  std::vector<int32_t> indices;
  std::vector<std::string> paths;
  // An option counts only when a value follows it. A trailing "--name" therefore lands in paths as
  // if it were a file, and the count check below normally turns it away.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--name" && i + 1 < args.size()) {
      name = args[++i];
    } else if (args[i] == "--index" && i + 1 < args.size()) {
      // "3,5" gives 3 then 5, in the order written and with repeats kept. A trailing comma adds
      // nothing, while "3,,5" hands an empty part to ParseCount. A second --index adds to the
      // list, whereas a second --name replaces the first.
      std::stringstream list(args[++i]);
      for (std::string part; std::getline(list, part, ',');) {
        int32_t n = 0;
        if (!probe::ParseCount(part, n)) return probe::Fail("bad index " + part);
        indices.push_back(n);
      }
    } else {
      paths.push_back(probe::PcPath(args[i]));
    }
  }
  // The two empty() values are equal when both selections are given or neither is, so this demands
  // exactly one of them along with exactly two paths.
  if (paths.size() != 2 || name.empty() == indices.empty()) return probe::Fail(usage);
  return WithPrompts({}, "giga-extract", [&](Prompter& prompter) {
    PrompterAsker asker(prompter);
    // The printed name is the one the extraction returns, not the OUT argument.
    const std::string out = giga::ExtractGigaInstrument(asker, paths[0], name, indices, paths[1]);
    std::cout << "{\"file\": " << probe::JsonString(out) << "}\n";
    return 0;
  });
}

int Group(const probe::Args& args) {
  std::string file, answers;
  // -1 stands for "no --mode given" and is caught by the mode < 0 test after the loop.
  int32_t mode = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--mode" && i + 1 < args.size()) {
      // The index moves on before the parse, so args[i] in the message is the rejected value and
      // not the option.
      if (!probe::ParseCount(args[++i], mode)) return probe::Fail("bad mode " + args[i]);
    } else if (args[i] == "--answers" && i + 1 < args.size()) {
      answers = args[++i];
    } else if (file.empty()) {
      file = probe::PcPath(args[i]);
    } else {
      // A second bare word is an error here; it does not replace the first file.
      return probe::Fail("usage: giga-group FILE --mode N [--answers FILE]");
    }
  }
  if (file.empty() || mode < 0) return probe::Fail("usage: giga-group FILE --mode N [--answers FILE]");
  return WithPrompts(answers, "giga-group", [&](Prompter& prompter) {
    PrompterAsker asker(prompter);
    // The mode goes through as one number, flag bits included: similar groups with key switching
    // refused is 1 + 0x100 = 257.
    const std::vector<std::string> written = giga::GroupGigaInstruments(asker, file, mode);
    std::cout << "{\"moved\": " << probe::JsonString(file) << ", \"files\": [";
    for (size_t i = 0; i < written.size(); ++i) std::cout << (i ? ", " : "") << probe::JsonString(written[i]);
    std::cout << "]}\n";
    return 0;
  });
}

int Split(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: giga-split FILE");
  const std::string file = probe::PcPath(args[0]);
  return WithPrompts({}, "giga-split", [&](Prompter& prompter) {
    PrompterAsker asker(prompter);
    const int32_t n = giga::SplitGigaSamplesIntoFiles(asker, file);
    // The folder is worked out from the same path that was split, so both printed values describe
    // one run.
    std::cout << "{\"folder\": " << probe::JsonString(giga::GigaSampleFilesFolder(file)) << ", \"files\": " << n
              << "}\n";
    return 0;
  });
}

int Import(const probe::Args& args) {
  std::string file;
  // -1 means never cancel, and the callback tests for it before comparing.
  int32_t cancelAfter = -1;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cancel-after" && i + 1 < args.size()) {
      if (!probe::ParseCount(args[++i], cancelAfter)) return probe::Fail("bad count " + args[i]);
    } else if (file.empty()) {
      file = probe::PcPath(args[i]);
    } else {
      return probe::Fail("usage: giga-import FILE [--cancel-after N]");
    }
  }
  if (file.empty()) return probe::Fail("usage: giga-import FILE [--cancel-after N]");
  return WithPrompts({}, "giga-import", [&](Prompter& prompter) {
    PrompterAsker asker(prompter);
    // The callback has no result of its own: it asks for the stop by raising the shared cancel
    // flag, at the moment the reported count equals N. With N = 3, the calls for 1 and 2 do
    // nothing.
    const giga::GigaEditResult r = giga::ImportSamplesIntoGiga(asker, file, [cancelAfter](int32_t done) {
      if (cancelAfter >= 0 && done == cancelAfter) SetCancelFlag(true);
    });
    std::cout << "{\"file\": " << probe::JsonString(file) << ", \"changed\": " << (r.changed ? "true" : "false")
              << ", \"cancelled\": " << (r.cancelled ? "true" : "false")
              << ", \"message\": " << probe::JsonString(r.message) << "}\n";
    // Only an unchanged, uncancelled run that carries a message is a failure. The JSON line is out
    // by then, so the caller gets both it and the failure text.
    return r.changed || r.cancelled || r.message.empty() ? 0 : probe::Fail(r.message);
  });
}

}  // namespace

VELUNOR_PROBE_COMMAND("giga-extract",
                      "FILE.gig (--name NAME | --index N,...) OUT.gig -- writes the chosen instruments with the "
                      "waves they use (made mono) into OUT.gig; prints the file as JSON",
                      Extract);
VELUNOR_PROBE_COMMAND("giga-group",
                      "FILE.gig --mode N [--answers FILE] -- moves X.gig to X/X.gig and extracts its instruments "
                      "there by mode (1 groups, 2 per instrument, 4 all in one); prints the files as JSON",
                      Group);
VELUNOR_PROBE_COMMAND("giga-split",
                      "FILE.gig -- writes each pool wave of X.gig into X/0.gig, X/1.gig ... (one full-range "
                      "instrument each); prints the folder and count as JSON",
                      Split);
VELUNOR_PROBE_COMMAND("giga-import",
                      "FILE.gig [--cancel-after N] -- writes the first wave of each one-sample file of the folder "
                      "beside FILE back into its pool; prints the result as JSON",
                      Import);
