// The text of a WaveFrame file as its extents assemble it: lines separated by carriage return and line
// feed. An instrument holds one section per signal, from a line "SPS" to a line "EndSPS"; inside a section
// the line beginning "SigUFn" names the signal by its unique file number.
#pragma once

#include <string>
#include <vector>

namespace velunor {

// The signal sections of a file's text: from the first line "SPS" to the last "EndSPS", split before each
// "EndSPS" line. Empty when the text holds no section.
void GetWaveFrameSPSLines(const std::string& text, std::vector<std::string>& sections);
// The rest of the first line of section that begins with name, trimmed; "" when no line does. Lines are
// split at carriage return and line feed and trimmed first.
std::string GetWaveFrameField(const std::string& section, const std::string& name);

}  // namespace velunor
