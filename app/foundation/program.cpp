/*
 * Holds the program's command line as one text and answers questions about it. SetCommandLine or
 * SetCommandLineFromArgs has to run before the queries, which read the stored text afresh at each
 * call and see an empty line until then. Switches are compared in upper case by HasCommandSwitch
 * and ParseExtractionSwitches. Access to the shared text is not locked.
 */
#include "foundation/program.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace velunor {

namespace {
std::string& Line() {
  // Being local to the function, the text is built at first use and so is ready even for static
  // initialisers in other files.
  static std::string line;
  return line;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
}  // namespace

const std::string& CommandLine() { return Line(); }
void SetCommandLine(std::string line) { Line() = std::move(line); }

void SetCommandLineFromArgs(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    // Arguments are joined without quotes, so one that holds a blank can no longer be told from
    // two.
    line += argv[i];
  }
  SetCommandLine(std::move(line));
}

bool IsBatchCommandLine(std::string_view line) {
  // One absolute path: begins with "/", holds no blank-separated switch after it, and names something that
  // exists or has a folder part ("/home/u/x.gig"), so that a lone switch such as "/NOSCSI" is not taken for
  // a path.
  if (line.size() < 2 || line[0] != '/') return false;
  const std::string s(line);
  // Asked first so that an existing path with blanks in it still counts; the text test below would
  // refuse it.
  if (std::filesystem::exists(s)) return true;
  return s.find(' ') == std::string::npos && s.find('/', 1) != std::string::npos;
}

bool IsBatchMode() { return IsBatchCommandLine(CommandLine()); }

bool HasCommandSwitch(std::string_view name, bool prefixOnly) {
  const std::string& line = CommandLine();
  if (line.empty()) return false;
  const std::string upper = Upper(line);
  const std::string switchText = "/" + Upper(name);
  // Without prefixOnly a blank must follow, so "/SIZE" does not match "/SIZE:500"; with prefixOnly
  // it does.
  const std::string pattern = prefixOnly ? switchText : switchText + " ";
  if (upper.find(pattern) != std::string::npos) return true;
  // The last switch on the line has no blank after it, so the end of the line is compared
  // separately.
  return upper.size() >= switchText.size() && upper.compare(upper.size() - switchText.size(), switchText.size(),
                                                            switchText) == 0;
}

ExtractionSwitches ParseExtractionSwitches(std::string_view commandLine) {
  ExtractionSwitches r;
  std::string_view rest = TrimView(commandLine);
  while (!rest.empty()) {
    size_t blank = rest.find(' ');
    std::string_view token = rest.substr(0, blank);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::string t = Upper(token);
    // rfind with start 0 tests only the beginning of the token. When a switch is repeated, the
    // last usable value wins.
    if (t.rfind("/SIZE:", 0) == 0) {
      // The leading number of the rest; a value that is not a number keeps the default.
      const std::string value = t.substr(6);
      size_t digits = 0;
      while (digits < value.size() && std::isdigit(static_cast<unsigned char>(value[digits]))) ++digits;
      if (digits > 0) {
        // Reading as a double lets a very long run of digits become a large value that the next
        // test rejects, where an integer would overflow. "500KB" gives 500.
        const double v = std::strtod(value.substr(0, digits).c_str(), nullptr);
        if (v <= 2147483647.0) r.MaxSize = static_cast<int32_t>(v);
      }
    } else if (t.rfind("/STEREOTOMONO", 0) == 0) {
      r.StereoToMono = true;
    } else if (t.rfind("/ALLOWKEYSWITCH", 0) == 0) {
      r.AllowKeySwitch = true;
    }
  }
  return r;
}

// Replaces the whole record, so fields set earlier fall back to their defaults when their switch
// is not on the line.
void ParseExtractionSwitches(ExtractionSwitches& record) { record = ParseExtractionSwitches(CommandLine()); }

bool TopMostAllowed() { return CommandLine() != "/NOTOPWINDOW"; }

}  // namespace velunor
