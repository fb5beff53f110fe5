/*
 * Reads scripted answers from a file, splits the arguments of the converting commands and prints
 * their JSON result. ParseConvertArgs yields the path of the answers file, CommandPrompter::Load
 * turns that file into a script and makes it the active prompter, and PrintConvertResult ends with
 * the questions this prompter recorded. Load therefore has to run before the conversion asks
 * anything.
 */
#include "answers.h"

#include "probe.h"
#include "foundation/settings.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace probe {

// Lines are added to the script as they are read, so after a false return it may hold the answers
// above the bad line.
bool LoadAnswers(const std::string& path, velunor::ScriptedPrompter& script) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '\t')) f.push_back(part);
    // A short line is skipped without an error, fields past the third are ignored, and a kind that
    // matches no branch below adds nothing.
    if (f.size() < 3) continue;
    try {
      if (f[0] == "message") script.ExpectMessage(f[1], std::stoi(f[2]));
      else if (f[0] == "input") script.ExpectInput(f[1], f[2]);
      else if (f[0] == "folder") script.ExpectFolder(f[1], f[2]);
      else if (f[0] == "file") script.ExpectFile(f[1], f[2]);
      else if (f[0] == "list") script.ExpectList(f[1], std::stoi(f[2]));
      else if (f[0] == "vexa") script.ExpectVexaBox(f[1], std::stoi(f[2]));
    } catch (const std::exception&) {
      return false;  // an answer that is no number
    }
  }
  return true;
}

bool CommandPrompter::Load(const std::string& answersFile) {
  if (answersFile.empty()) return true;
  if (!LoadAnswers(answersFile, script)) return false;
  // Reached only after a full load, so a failed one leaves the batch prompter chosen.
  chosen = &script;
  return true;
}

std::string CommandPrompter::AskedJson() const {
  std::string out = "[";
  const auto& list = asked();
  for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + JsonString(list[i]);
  return out + "]";
}

std::string ParseConvertArgs(const std::vector<std::string>& args, const std::string& command, std::string& source,
                             std::string& dest, std::string& answers) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--dest" && i + 1 < args.size()) dest = args[++i];
    else if (a == "--answers" && i + 1 < args.size()) answers = args[++i];
    else if (a == "--set" && i + 1 < args.size()) {
      const std::string& kv = args[++i];
      const size_t eq = kv.find('=');
      // The first = splits: A=b=c stores b=c under A, and A= stores an empty value; only an empty
      // name is refused.
      if (eq == std::string::npos || eq == 0) return "--set takes NAME=VALUE, not " + kv;
      velunor::SaveOption(kv.substr(0, eq), kv.substr(eq + 1));
    } else if (source.empty()) source = a;
    else return command + ": unexpected argument " + a;
  }
  if (source.empty() || dest.empty())
    return "usage: " + command + " SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]...";
  return {};
}

void PrintConvertResult(int32_t result, const std::vector<std::string>& files, const CommandPrompter& prompts) {
  std::cout << "{\"result\":" << result << ",\"files\":[";
  for (size_t i = 0; i < files.size(); ++i) std::cout << (i ? "," : "") << JsonString(files[i]);
  std::cout << "],\"asked\":" << prompts.AskedJson() << "}\n";
}

}  // namespace probe
