// Subcommand registry of velunor-probe. A subcommand prints machine-readable output (TSV or JSON) on
// stdout and returns 0; on failure it prints one line on stderr and returns non-zero.
#pragma once

#include <filesystem>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/json.h"

namespace velunor {
class Asker;
}

namespace probe {

// The asker of a subcommand's own loads of its input and fixtures. The probe shows no status window, so it is
// a batch prompter's and its status goes nowhere.
velunor::Asker& LoadsAsker();

using Args = std::vector<std::string>;
using Handler = std::function<int(const Args&)>;

struct Command {
  std::string name;
  std::string usage;  // one line: arguments and what it prints
  Handler run;
};

std::vector<Command>& Registry();

struct Registrar {
  Registrar(std::string name, std::string usage, Handler run) {
    Registry().push_back({std::move(name), std::move(usage), std::move(run)});
  }
};

// Prints "velunor-probe: <message>" on stderr and returns 2, for one-line failures (line breaks inside the
// message become blanks).
int Fail(const std::string& message);
// True once Fail has printed its line.
bool Failed();
// A message with its line breaks (CR, LF, runs of them) turned into single blanks.
std::string OneLine(const std::string& text);

// A whole number 0..2^31-1 in decimal, hex (0x) or octal (0) notation; false for anything else.
bool ParseCount(const std::string& text, int32_t& value);

// A file argument as the PC path the system expects: an absolute POSIX path, relative names taken from the
// working folder (so that "1take.wav" can never be read as a device path).
inline std::string PcPath(const std::string& arg) {
  if (arg.empty()) return arg;
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(arg, ec);
  return ec ? arg : p.string();
}

// A braced media path ("{IMAGE}\\INNER") with its image file made a PC path as PcPath does; other texts
// come back unchanged.
inline std::string BracedPath(std::string path) {
  if (!path.empty() && path[0] == '{') {
    const size_t close = path.find('}');
    if (close != std::string::npos) path = "{" + PcPath(path.substr(1, close - 1)) + path.substr(close);
  }
  return path;
}

// JSON string escaping for the dumps (foundation/json.h).
using velunor::JsonString;

}  // namespace probe

#define PROBE_CONCAT2(a, b) a##b
#define PROBE_CONCAT(a, b) PROBE_CONCAT2(a, b)
#define VELUNOR_PROBE_COMMAND(name, usage, fn) \
  static ::probe::Registrar PROBE_CONCAT(probe_registrar_, __LINE__)(name, usage, fn)
