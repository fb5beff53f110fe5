// velunor-probe translate SOURCE --target CODE --dest DIR [--answers FILE] [--trace FILE]
// Runs the source's translation driver headless: the batch prompter by default, or a scripted prompter
// filled from the answers file (answers.h). With
// --trace every call that reaches the output object is written to FILE as JSON lines. Prints one JSON line
// with the driver's result and the questions asked.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "formats/emu/eos_bank.h"
#include "formats/emu/esi_make.h"
#include "formats/kurzweil/krz_eos.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "answers.h"
#include "extract_media.h"
#include "probe.h"
#include "translate/driver_frame.h"
#include "translate/driver_output.h"
#include "translate/drivers.h"
#include "translate/fileload.h"

using namespace velunor;

namespace {

// An EOS bank into a samples-only Kurzweil file in the destination folder, named after the bank.
int32_t EosToKurzweilFile(const std::string& source, const std::string& destFolder) {
  ByteBuffer bank;
  if (LoadFile(source, bank) != 0 || bank.empty()) return 1;
  std::string folder = destFolder, extension = ".krz";
  int32_t type = 210;
  const std::string out = FileArrayProcess(folder, bank, type, extension, std::filesystem::path(source).stem().string());
  if (out.empty()) return 1;
  return kurzweil::EOStoKurzweil(source, bank, out, true);
}

// An EOS bank file into ESi banks in a PC folder or an E-mu disk folder; a bank file without a prefix block
// is named after the file.
int32_t EosToESiBanks(const std::string& source, const std::string& dest) {
  ByteBuffer bank;
  if (LoadFile(source, bank) != 0 || bank.empty()) return 1;
  if (emu::FindEOSForm(bank) == 0) {
    ByteBuffer image(512);
    const std::string stem = std::filesystem::path(source).stem().string();
    for (size_t i = 0; i < 16; ++i) image[static_cast<int64_t>(i)] = i < stem.size() ? stem[i] : ' ';
    image.append(bank);
    bank = std::move(image);
  }
  std::string error;
  const int32_t r = emu::EOSToESi(dest, bank, &error);
  return r;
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
  // A Kurzweil file or program on a disk image is read with the family's reader first.
  ByteBuffer media;
  bool onMedia = false;
  try {
    int32_t dir = 0;
    onMedia = probe::ReadKurzweilItem(source, media, dir);
  } catch (const Error& e) {
    return probe::Fail(e.description());
  }
  if (!onMedia) source = probe::PcPath(source);
  if (!IsDevicePath(dest)) dest = probe::PcPath(dest);
  probe::CommandPrompter prompts;
  if (!prompts.Load(answers)) return probe::Fail("cannot read " + answers);
  std::ofstream traceOut;
  if (!trace.empty()) {
    traceOut.open(trace, std::ios::trunc);
    if (!traceOut) return probe::Fail("cannot write " + trace);
    SetOutputWrap([&traceOut](std::unique_ptr<OutputObject> inner) -> std::unique_ptr<OutputObject> {
      return std::make_unique<TraceOutput>(std::move(inner), traceOut);
    });
  }
  ScopedPrompter scope(*prompts.chosen);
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
    } else if ((ext == ".eos" || ext == ".e4b") && target != 209 && (target < 212 || target > 214)) {
      ByteBuffer bank;
      result = EOStoEXS(source, destPath, bank, -1, target, out, true);
    } else if (onMedia || ext == ".krz" || ext == ".k25" || ext == ".k26") {
      result = KurzweilToEXS(source, destPath, media, 0, -1, target, out, true);
    } else if (ext == ".sf2") {
      result = SoundFontToEXS(source, destPath, -1, 0, target, out, true);
    } else if ((ext == ".eos" || ext == ".e4b") && target == 209) {
      result = EosToESiBanks(source, destPath);
    } else if ((ext == ".eos" || ext == ".e4b") && target >= 212 && target <= 214) {
      result = EosToKurzweilFile(source, destPath);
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
  const auto& asked = prompts.asked();
  std::cout << "{\"result\":" << result << ",\"asked\":" << prompts.AskedJson() << "}\n";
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
