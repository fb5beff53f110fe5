// Program-wide facts about this run: the command line and its switches, batch mode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

// The command line as one text: the arguments after the program name joined by single blanks.
const std::string& CommandLine();
void SetCommandLine(std::string line);
void SetCommandLineFromArgs(int argc, char** argv);

// Batch mode: the command line is one absolute path (a file or folder handed over by the desktop). The nested
// status window is never shown in batch mode.
bool IsBatchCommandLine(std::string_view line);
bool IsBatchMode();

// True when "/" + name is on the command line as a whole switch (followed by a blank or ending the line);
// with prefixOnly, any text that begins with "/" + name counts.
bool HasCommandSwitch(std::string_view name, bool prefixOnly = false);

// The Giga group extraction options of the command line.
struct ExtractionSwitches {
  int32_t MaxSize = 30720000;
  bool StereoToMono = false;
  bool AllowKeySwitch = false;
};
void ParseExtractionSwitches(ExtractionSwitches& record);
ExtractionSwitches ParseExtractionSwitches(std::string_view commandLine);

// False when the whole command line is "/NOTOPWINDOW": windows are then never made topmost.
bool TopMostAllowed();

}  // namespace velunor
