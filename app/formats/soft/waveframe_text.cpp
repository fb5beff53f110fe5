#include "formats/soft/waveframe_text.h"

#include "foundation/text.h"

namespace velunor {

namespace {

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

void GetWaveFrameSPSLines(const std::string& text, std::vector<std::string>& sections) {
  sections.clear();
  const size_t a = text.find("\r\nSPS\r\n");
  const size_t b = text.rfind("EndSPS");
  if (a == std::string::npos || b == std::string::npos || b <= a + 7) return;
  SplitText(std::string_view(text).substr(a + 7, b - a - 7), "\r\nEndSPS", sections);
}

std::string GetWaveFrameField(const std::string& section, const std::string& name) {
  std::vector<std::string> lines;
  SplitText(section, "\r\n", lines);
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    if (!name.empty() && line.compare(0, name.size(), name) == 0) return Trim(line.substr(name.size()));
  }
  return {};
}

}  // namespace velunor
