#include "answers.h"

#include "probe.h"

#include <fstream>
#include <sstream>
#include <vector>

namespace probe {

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
  chosen = &script;
  return true;
}

std::string CommandPrompter::AskedJson() const {
  std::string out = "[";
  const auto& list = asked();
  for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + JsonString(list[i]);
  return out + "]";
}

}  // namespace probe
