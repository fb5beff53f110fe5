/*
 * Turns the words of a converting command into a source, a destination and an answers file, and
 * prints the outcome as one JSON line. Parsing hands back a message instead of printing it, so the
 * calling command decides how to fail.
 */
#include "convert_args.h"

#include <iostream>

#include "foundation/settings.h"

namespace probe {

std::string ParseConvertArgs(const Args& args, const std::string& command, ConvertArgs& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // An option in last place has no value to take, so it drops through to the plain-argument
    // branches; after a source it is reported as unexpected.
    if (a == "--dest" && i + 1 < args.size()) out.dest = args[++i];
    else if (a == "--answers" && i + 1 < args.size()) out.answers = args[++i];
    else if (a == "--set" && i + 1 < args.size()) {
      const std::string& kv = args[++i];
      const size_t eq = kv.find('=');
      // The split is at the first "=", so A=b=c stores "b=c" under A and A= stores an empty value,
      // while =x is refused for want of a name.
      if (eq == std::string::npos || eq == 0) return "--set takes NAME=VALUE, not " + kv;
      velunor::SaveOption(kv.substr(0, eq), kv.substr(eq + 1));
    } else if (out.source.empty()) out.source = a;
    else return command + ": unexpected argument " + a;
  }
  if (out.source.empty() || out.dest.empty())
    return "usage: " + command + " SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]...";
  return {};
}

void PrintConvertResult(int32_t result, const std::vector<std::string>& files, const CommandPrompter& prompts) {
  std::cout << "{\"result\":" << result << ",\"files\":[";
  for (size_t i = 0; i < files.size(); ++i) std::cout << (i ? "," : "") << JsonString(files[i]);
  std::cout << "],\"asked\":" << prompts.AskedJson() << "}\n";
}

}  // namespace probe
