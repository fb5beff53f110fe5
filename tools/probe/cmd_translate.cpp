// velunor-probe translate SOURCE --target CODE --dest DIR [--answers FILE] [--trace FILE]
// Runs the source's translation driver headless: the batch prompter by default, or a scripted prompter
// filled from the answers file (one question per line: kind TAB fragment TAB answer, kind one of message,
// input, folder, file, list; a message answer is the button number, 6 Yes, 7 No, 1 OK, 2 Cancel). With
// --trace every call that reaches the output object is written to FILE as JSON lines. Prints one JSON line
// with the driver's result and the questions asked.
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "probe.h"
#include "translate/driver_frame.h"
#include "translate/driver_output.h"
#include "translate/drivers.h"

using namespace velunor;

namespace {

bool LoadAnswers(const std::string& path, ScriptedPrompter& script) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, '\t')) f.push_back(part);
    if (f.size() < 3) continue;
    if (f[0] == "message") script.ExpectMessage(f[1], std::stoi(f[2]));
    else if (f[0] == "input") script.ExpectInput(f[1], f[2]);
    else if (f[0] == "folder") script.ExpectFolder(f[1], f[2]);
    else if (f[0] == "file") script.ExpectFile(f[1], f[2]);
    else if (f[0] == "list") script.ExpectList(f[1], std::stoi(f[2]));
  }
  return true;
}

int Translate(const probe::Args& args) {
  std::string source, dest, answers, trace;
  int32_t target = 305;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto next = [&]() -> std::string { return i + 1 < args.size() ? args[++i] : std::string(); };
    if (a == "--target") target = std::stoi(next());
    else if (a == "--dest") dest = next();
    else if (a == "--answers") answers = next();
    else if (a == "--trace") trace = next();
    else source = a;
  }
  if (source.empty() || dest.empty()) return probe::Fail("usage: translate SOURCE --target CODE --dest DIR");
  source = probe::PcPath(source);
  dest = probe::PcPath(dest);
  BatchPrompter batch;
  ScriptedPrompter script;
  Prompter* prompter = &batch;
  if (!answers.empty()) {
    if (!LoadAnswers(answers, script)) return probe::Fail("cannot read " + answers);
    prompter = &script;
  }
  std::ofstream traceOut;
  if (!trace.empty()) {
    traceOut.open(trace, std::ios::trunc);
    if (!traceOut) return probe::Fail("cannot write " + trace);
    SetOutputWrap([&traceOut](std::unique_ptr<OutputObject> inner) -> std::unique_ptr<OutputObject> {
      return std::make_unique<TraceOutput>(std::move(inner), traceOut);
    });
  }
  ScopedPrompter scope(*prompter);
  std::unique_ptr<OutputObject> out;
  std::string destPath = dest;
  int32_t result = 0;
  const std::string ext = GetExtension(source);
  try {
    if (ext == ".sfz") {
      std::vector<std::string> selection{source};
      int32_t location = -1;
      bool show = true;
      result = SFZToEXS(source, destPath, selection, location, target, nullptr, out, show);
    } else if (ext == ".sf2") {
      result = SoundFontToEXS(source, destPath, -1, 0, target, out, true);
    } else {
      return probe::Fail("no translation driver for " + source);
    }
  } catch (const Cancelled&) {
    result = 1;
  } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
    SetOutputWrap({});
    return probe::Fail(std::string("unexpected question: ") + e.what());
  }
  SetOutputWrap({});
  const auto& asked = prompter == &batch ? batch.asked() : script.asked();
  std::cout << "{\"result\":" << result << ",\"asked\":[";
  for (size_t i = 0; i < asked.size(); ++i) std::cout << (i ? "," : "") << probe::JsonString(asked[i]);
  std::cout << "]}\n";
  // A translation that stopped (result 1) or met an error fails, with the error's description, else the
  // last message the driver gave.
  const std::string error = LastReportedError();
  if (result != kDriverStop && error.empty()) return 0;
  std::cout.flush();
  if (!error.empty()) return probe::Fail(error);
  return probe::Fail(asked.empty() ? "the translation stopped (result " + std::to_string(result) + ")"
                                   : probe::OneLine(asked.back()));
}

}  // namespace

VELUNOR_PROBE_COMMAND("translate",
                      "SOURCE --target CODE --dest DIR [--answers FILE] [--trace FILE] -- runs the source's "
                      "translation driver; prints the result and the questions asked as JSON",
                      Translate);
