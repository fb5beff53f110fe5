// velunor-probe fix-references FILE... [--catalogue DIR]... [--answers FILE]
//   Fixes the sample references of the instrument files, the catalogue filled beforehand from the folders
//   given. Prints one JSON line: the result, the references rewritten and the questions asked.
// velunor-probe find-sample NAME [--instrument FILE] [--catalogue DIR]... [--answers FILE]
//   Looks for one sample as the reference fixer would and prints the path found; fails when none is.
#include <iostream>

#include "answers.h"
#include "directory/fixrefs.h"
#include "directory/samplesearch.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "probe.h"

using namespace velunor;

namespace {

// The folders in catalogue and the instrument path have already been through PcPath when Parse
// returns. The positional arguments and the answers path are kept as typed, so each command
// converts its own names and can quote them unchanged in messages.
struct Options {
  std::vector<std::string> positional;
  std::vector<std::string> catalogue;
  std::string answers;
  std::string instrument;
};

// An option counts only when a value follows it; anything else, an option name in last place
// included, becomes a positional argument. Repeated --catalogue options add up, while the last
// --answers or --instrument wins: "a --catalogue d1 --catalogue d2" gives one positional and two
// folders.
Options Parse(const probe::Args& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--catalogue" && i + 1 < args.size()) o.catalogue.push_back(probe::PcPath(args[++i]));
    else if (args[i] == "--answers" && i + 1 < args.size()) o.answers = args[++i];
    else if (args[i] == "--instrument" && i + 1 < args.size()) o.instrument = probe::PcPath(args[++i]);
    else o.positional.push_back(args[i]);
  }
  return o;
}

// Folders are added in command-line order to one shared list; with no --catalogue the list stays
// empty.
std::vector<std::string> Catalogue(Asker& asker, const Options& o) {
  std::vector<std::string> catalog;
  for (const auto& dir : o.catalogue) AddFolderToCatalog(asker, dir, catalog);
  return catalog;
}

int FixCommand(const probe::Args& args) {
  Options o = Parse(args);
  if (o.positional.empty()) return probe::Fail("usage: fix-references FILE... [--catalogue DIR]... [--answers FILE]");
  probe::CommandPrompter prompts;
  if (!prompts.Load(o.answers)) return probe::Fail("cannot read " + o.answers);
  std::vector<std::string> files;
  for (const auto& f : o.positional) files.push_back(probe::PcPath(f));
  PrompterAsker asker(*prompts.chosen);
  std::vector<std::string> catalog = Catalogue(asker, o);
  std::vector<ReferenceChange> changes;
  std::string rules;
  ByteBuffer image;
  // The number is passed on in the JSON as it is. Once FixReferences returns without throwing, the
  // exit status is 0 whatever the result, so a caller has to read the result field.
  int32_t result = 0;
  try {
    result = FixReferences(asker, files, image, catalog, rules, false, &changes);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    // A question that the answers do not cover ends the command with the question's text, and no
    // JSON is printed.
    return probe::Fail(std::string("unexpected question: ") + e.what());
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  std::cout << "{\"result\":" << result << ",\"changes\":[";
  for (size_t i = 0; i < changes.size(); ++i)
    std::cout << (i ? "," : "") << "{\"instrument\":" << probe::JsonString(changes[i].instrument)
              << ",\"old\":" << probe::JsonString(changes[i].oldPath)
              << ",\"new\":" << probe::JsonString(changes[i].newPath) << "}";
  std::cout << "],\"asked\":" << prompts.AskedJson() << "}\n";
  return 0;
}

int FindCommand(const probe::Args& args) {
  Options o = Parse(args);
  if (o.positional.size() != 1)
    return probe::Fail("usage: find-sample NAME [--instrument FILE] [--catalogue DIR]... [--answers FILE]");
  probe::CommandPrompter prompts;
  if (!prompts.Load(o.answers)) return probe::Fail("cannot read " + o.answers);
  PrompterAsker asker(*prompts.chosen);
  std::vector<std::string> catalog = Catalogue(asker, o);
  SampleSearchRun run(catalog);
  // The search state is filled from the same stored settings on every run, so a changed setting
  // can change the path found for the same arguments.
  run.catalogState = static_cast<int32_t>(GetOptionInt("CatalogDisk", 1));
  run.prefs = ReadSampleSearchPrefs();
  run.force = GetOptionBool("ForceFixReferences", false);
  std::string name = o.positional[0];
  // A name that starts with a slash or holds a backslash is searched for as written, like a path
  // stored in an instrument. Others go through PcPath: "Kick.wav" is converted, "D:\Kits\Kick.wav"
  // is not.
  if (!name.empty() && name[0] != '/' && name.find('\\') == std::string::npos) name = probe::PcPath(name);
  std::string found;
  try {
    found = FindSample(asker, name, "", run, o.instrument);
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    return probe::Fail(std::string("unexpected question: ") + e.what());
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  // FindSample reports a miss as an empty string, which becomes a failure here, so stdout carries
  // a path or nothing.
  if (found.empty()) return probe::Fail("sample not found: " + o.positional[0]);
  std::cout << found << "\n";
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("fix-references", "FILE... [--catalogue DIR]... [--answers FILE] -- fixes sample references, prints JSON",
                      FixCommand);
VELUNOR_PROBE_COMMAND("find-sample", "NAME [--instrument FILE] [--catalogue DIR]... [--answers FILE] -- prints the sample found",
                      FindCommand);
