// KEY=VALUE lines, as the fixture readers of these tests print them, read into a map.
#pragma once

#include <map>
#include <sstream>
#include <string>

namespace ensoniq_test {

inline std::map<std::string, std::string> KeyValues(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (const size_t eq = line.find('='); eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  return out;
}

}  // namespace ensoniq_test
