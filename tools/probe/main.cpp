// velunor-probe: drive the system's libraries from the command line, without a window.
#include <algorithm>
#include <exception>
#include <iostream>

#include "foundation/error.h"
#include "probe.h"
#include "translate/services.h"

namespace probe {

std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

bool ParseCount(const std::string& text, int32_t& value) {
  try {
    size_t used = 0;
    const long long x = std::stoll(text, &used, 0);
    if (used != text.size() || x < 0 || x > 0x7fffffff) return false;
    value = static_cast<int32_t>(x);
    return true;
  } catch (...) {
    return false;
  }
}

int Fail(const std::string& message) {
  std::cerr << "velunor-probe: " << message << "\n";
  return 2;
}

}  // namespace probe

static void PrintHelp() {
  auto commands = probe::Registry();
  std::sort(commands.begin(), commands.end(), [](auto& a, auto& b) { return a.name < b.name; });
  std::cout << "usage: velunor-probe <subcommand> [arguments]\n\nsubcommands:\n";
  for (const auto& c : commands) std::cout << "  " << c.name << " " << c.usage << "\n";
}

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    PrintHelp();
    return argc < 2 ? 1 : 0;
  }
  velunor::InstallProgramServices();
  const std::string name = argv[1];
  probe::Args args(argv + 2, argv + argc);
  for (const auto& c : probe::Registry()) {
    if (c.name != name) continue;
    try {
      return c.run(args);
    } catch (const velunor::Error& e) {
      return probe::Fail(e.description() + (e.source().empty() ? "" : " (" + e.source() + ")"));
    } catch (const std::exception& e) {
      return probe::Fail(e.what());
    }
  }
  return probe::Fail("unknown subcommand '" + name + "' (see --help)");
}
