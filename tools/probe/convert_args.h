// The command line and the result line shared by the probe's converting commands (giga-convert,
// reaktor-map): SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]..., and
// {"result":R,"files":[...],"asked":[...]}.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "answers.h"
#include "probe.h"

namespace probe {

struct ConvertArgs {
  std::string source, dest, answers;
};
// Parses the arguments (--set stores its setting, section Settings, at once). "" when they parse, else the
// message for Fail.
std::string ParseConvertArgs(const Args& args, const std::string& command, ConvertArgs& out);
void PrintConvertResult(int32_t result, const std::vector<std::string>& files, const CommandPrompter& prompts);

}  // namespace probe
