// velunor-probe: drive the system's libraries from the command line, without a window.
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "compose/program_services.h"
#include "devices/blocks.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "probe.h"

namespace probe {

velunor::Asker& LoadsAsker() {
  static velunor::BatchPrompter prompter;
  static velunor::PrompterAsker asker(prompter);
  return asker;
}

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

namespace {
bool g_failed = false;
}

std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

int Fail(const std::string& message) {
  std::cerr << "velunor-probe: " << OneLine(message) << "\n";
  g_failed = true;
  return 2;
}

bool Failed() { return g_failed; }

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
  const auto services = velunor::compose::BuildProgramServices();
  // Test door for kill points: with VELUNOR_PROBE_STOP_AT_WRITE=N the process ends at once (as a kill would:
  // no cleanup, exit status 137) just before its Nth write reaches the medium. Block writes of the media
  // editors and the file layer's writes (data into an open file, a finished temporary file put in place)
  // are counted together, in the order they happen.
  if (const char* n = std::getenv("VELUNOR_PROBE_STOP_AT_WRITE"); n && *n)
    velunor::SetStopAtWrite(std::strtol(n, nullptr, 10));
  const std::string name = argv[1];
  probe::Args args(argv + 2, argv + argc);
  for (const auto& c : probe::Registry()) {
    if (c.name != name) continue;
    try {
      const int code = c.run(args);
      // A failure that its subcommand did not explain: the error the log got, if any.
      if (code != 0 && !probe::Failed()) {
        const std::string error = velunor::LastReportedError();
        probe::Fail(error.empty() ? name + " failed" : error);
      }
      return code;
    } catch (const velunor::Error& e) {
      return probe::Fail(e.description() + (e.source().empty() ? "" : " (" + e.source() + ")"));
    } catch (const std::exception& e) {
      return probe::Fail(e.what());
    }
  }
  return probe::Fail("unknown subcommand '" + name + "' (see --help)");
}
