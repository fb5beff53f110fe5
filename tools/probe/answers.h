// The answers file of the probe's translating commands: one question per line, kind TAB fragment TAB
// answer; kind one of message, input, folder, file, list, vexa (a message answer is the button number, 6
// Yes, 7 No, 1 OK, 2 Cancel; a vexa answer is the custom box's code). Blank lines and "#" lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/prompts.h"

namespace probe {

bool LoadAnswers(const std::string& path, velunor::ScriptedPrompter& script);

// The prompter of a translating command: the batch prompter, or a scripted one filled from the answers file.
struct CommandPrompter {
  velunor::BatchPrompter batch;
  velunor::ScriptedPrompter script;
  velunor::Prompter* chosen = &batch;
  // An empty name keeps the batch prompter; false when the file cannot be read.
  bool Load(const std::string& answersFile);
  // The questions asked, as a JSON array of strings.
  std::string AskedJson() const;
  const std::vector<std::string>& asked() const { return chosen == &batch ? batch.asked() : script.asked(); }
};

// The arguments of the converting commands, "SOURCE --dest DIR [--answers FILE] [--set NAME=VALUE]...": a
// --set is stored (section Settings) as it is met. "" when they parse, else the failure's text.
std::string ParseConvertArgs(const std::vector<std::string>& args, const std::string& command, std::string& source,
                             std::string& dest, std::string& answers);
// Prints {"result":R,"files":[...],"asked":[...]} and a line break.
void PrintConvertResult(int32_t result, const std::vector<std::string>& files, const CommandPrompter& prompts);

}  // namespace probe
