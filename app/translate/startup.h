// Start-up and shutdown: the process-wide state every other module reads, the log of the run, the test-mode
// question and the install check. The window's own load routine runs after RunStartup returns true.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/question.h"

namespace velunor {

struct ProgramGlobals {
  bool IsNT5 = false;
  std::array<std::string, 2> ChannelSuffixes{};      // "-L", "-R"
  std::array<std::string, 3> ChannelCountNames{};    // [1] "Mono", [2] "Stereo"
  int32_t ScsiBufferSize = 0;
  bool FixRefParentNamePrefer = false;
  bool FixRefUseFirstSample = false;
  int32_t FixRefSearchFor = 0;
  std::array<int32_t, 3> DeEmphCoefficients{};
};
ProgramGlobals& Globals();

struct StartupEnvironment {
  std::filesystem::path programPath;  // the running executable (/proc/self/exe)
  // Where the install check looks for the files that ship beside the program; the program's folder when
  // empty.
  std::filesystem::path programFolder;
};

// Runs one step of start-up. A step that throws is logged as "Start-up step <name> failed: <what>" and
// skipped (false); start-up goes on with the next one.
bool RunStartupStep(std::string_view name, const std::function<void()>& step);

// Steps of start-up in order; false when a critical file is missing (the user has been told, and the caller
// ends the process with a failure status). Its questions (test mode, the missing files) go to asker.
bool RunStartup(Asker& asker, const StartupEnvironment& env);

// Logs what it finds; false (after telling the user through asker) when a critical file is missing.
bool CheckInstalledFiles(Asker& asker, const std::filesystem::path& programFolder);

// The text of the missing-files box for a list of missing-file lines.
std::string MissingFilesMessage(const std::string& missingLines);

// Reads the user coefficients of the recursive de-emphasis (MN0..MN2) into the globals (a start-up step;
// headless tools that skip start-up call it themselves).
void ReadDeEmphCoefficients();
// The coefficients from their stored texts (MN0, MN1, MN2); a text that is no number keeps the value held.
void SetDeEmphCoefficients(const std::array<std::string, 3>& texts);

// Closes every numbered file and writes the exit log lines; the caller ends the process.
void ExitProgram();

}  // namespace velunor
