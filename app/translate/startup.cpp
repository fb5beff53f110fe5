/*
 * Brings the process from launch to a usable state and later closes it down. RunStartup goes
 * through a fixed sequence of named steps that write the log and fill the one ProgramGlobals
 * object, and RunStartupStep keeps a step that throws from stopping those after it. The settings
 * root is set before any stored setting is read, and the machine's presets are copied before the
 * options are loaded. A failed install check returns early, before the option values reach the
 * globals.
 */
#include "translate/startup.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <ctime>
#include <iostream>
#include <optional>

#include "foundation/bytebuffer.h"
#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/log.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/notes.h"
#include "translate/startup_options.h"
#include "platform/durnix_bind.h"

namespace velunor {

namespace fs = std::filesystem;

// Created at the first call, so code that runs without RunStartup reads the struct's own defaults.
ProgramGlobals& Globals() {
  static ProgramGlobals g;
  return g;
}

namespace {

std::string Lower(std::string s) {
  // The cast to unsigned char is needed: std::tolower is undefined for the negative values a plain
  // char can hold.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string NowText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%x %X", &tm);
  return buf;
}

// Gives the modification time in the locale's format, or "" when stat fails, so a file that
// vanishes after the caller's existence check just leaves its log line without a date.
std::string FileDateTime(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return {};
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%x %X", &tm);
  return buf;
}

// The leading decimal number of s as the C library reads it (leading blanks and a sign taken, what follows
// the digits ignored); nullopt when s starts with no number or the number does not fit.
std::optional<long long> LeadingNumber(const std::string& s) {
  // strtoll sets errno on overflow but never clears it; a stale ERANGE would make a good number
  // look out of range.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str() || errno == ERANGE) return std::nullopt;
  return v;
}

// The fallback serves only texts without a readable number: "12abc" gives 12, while "abc" and ""
// give the fallback.
int32_t ToInt(const std::string& s, int32_t fallback) {
  const std::optional<long long> v = LeadingNumber(s);
  return v ? static_cast<int32_t>(*v) : fallback;
}

// Takes the words in any case, then numbers, where any value but zero is true: "True" and "-1"
// give true, "0" gives false, "yes" gives the fallback.
bool ToBool(const std::string& s, bool fallback) {
  const std::string l = Lower(s);
  if (l == "true") return true;
  if (l == "false") return false;
  const std::optional<long long> v = LeadingNumber(s);
  return v ? *v != 0 : fallback;
}

}  // namespace

bool RunStartupStep(std::string_view name, const std::function<void()>& step) {
  std::string what;
  try {
    step();
    return true;
  } catch (const Error& e) {
    what = e.description();
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown error";
  }
  WriteLog("Start-up step " + std::string(name) + " failed: " + what);  // the log never fails its caller
  return false;
}

std::string MissingFilesMessage(const std::string& missingLines) {
  return "There are critical file(s) missing from this installation of Velunor. Please re-run the installation "
         "program from your Velunor installation; make sure you are running minimal or no programs during the "
         "install.\r\n\r\nYou can also build the program again from its source folder with tools/run.\r\n\r\n" +
         missingLines + "\r\nThis program will now shut down.";
}

// Two items are critical, the library and sampler.dat: each one missing adds a line to the text,
// and an empty text at the end means success. Both are checked before the user is told, so one box
// names everything.
bool CheckInstalledFiles(Asker& asker, const fs::path& programFolder) {
  std::string missing;
  WriteLog("", true);
  // The SCSI generic driver takes the place of the ASPI layer; a missing one is logged only.
  WriteLog("CHECKING ASPI LAYER");
  for (const char* name : {"/proc/scsi/sg/version"}) {
    if (FileExists(name)) WriteLog(std::string(name) + ": " + FileDateTime(name) + ", ", true);
    else WriteLog(std::string(name) + " not found in /proc/scsi/sg", true);
  }
  WriteLog("", true);
  // The main system files are the shared libraries the loader has already found for this process.
  WriteLog("CHECKING MAIN SYSTEM FILES");
  WriteLog("", true);
  WriteLog("CHECKING SECONDARY SYSTEM FILES");
  // The lower-case folder is for the texts only; the lookup of sampler.dat uses programFolder as
  // given, since file names here are case-sensitive.
  const std::string folder = Lower(programFolder.string());
  // libdurnix.so counts as present when it loads with every routine, as it will when a routine is first
  // called.
  if (durnix::DurnixAvailable()) {
    WriteLog(std::string(durnix::kDurnixLibraryName) + ": found", true);
  } else {
    WriteLog(std::string(durnix::kDurnixLibraryName) + " not found in " + folder, true);
    missing += "     \"libdurnix.so\" - in the folder you're running this program from, which is " + folder + "\r\n";
  }
  const fs::path templateFile = programFolder / "sampler.dat";
  if (FileExists(templateFile.string())) {
    WriteLog("sampler.dat: " + FileDateTime(templateFile), true);
  } else {
    WriteLog("sampler.dat not found in " + folder, true);
    missing += "     \"sampler.dat\" - in the folder you're running this program from, which is " + folder + "\r\n";
  }
  WriteLog("", true);
  if (missing.empty()) return true;
  const std::string message = MissingFilesMessage(missing);
  // Written to the error stream before the question, so the text is out even if the box cannot be
  // shown.
  std::cerr << message << "\n";
  asker.Message(message, kOKOnly, "Velunor");
  return false;
}

bool RunStartup(Asker& asker, const StartupEnvironment& env) {
  const fs::path folder = env.programFolder.empty() ? env.programPath.parent_path() : env.programFolder;
  ProgramGlobals& g = Globals();
  // Drops the step's result on purpose: a failed step is logged and the sequence goes on.
  const auto Step = [](std::string_view name, const std::function<void()>& step) { RunStartupStep(name, step); };
  Step("write order", [] { WriteOrderOverride = -1; });
  Step("settings root", [] {
    SettingsRoot() = "Roland\\Velunor";
    SettingsSection() = "Settings";
  });
  Step("old logs", [] {
    for (const char* name : {"apilog.txt", "URL.txt", "ZAZazivo Log.txt"}) {
      // With the error_code form, a log that is absent or cannot be removed does not keep the loop
      // from reaching the next name.
      std::error_code ec;
      fs::remove(DataFolder() / name, ec);
    }
  });
  Step("system version", [&] { g.IsNT5 = IsWindowsNT5(); });
  Step("machine settings", [] { CopyMachineSettingsOnce(); });
  // Declared outside the step, so if loading throws, the later steps still work from the built-in
  // default texts.
  StartupOptions options;
  Step("start-up settings", [&] { options = StartupOptions::Load(); });
  Step("session line", [&] {
    if (options.testMode) {
      const int answer = asker.Message(
          "You are in Test Mode. Click OK to continue in Test Mode, or click Cancel to exit out of Test Mode.",
          kOKCancel | kQuestion, "Velunor");
      if (answer == kOK) {
        WriteLog("Session starting at " + NowText() + "; in Test Mode.");
      } else {
        // Any answer but OK stores "0", so the next start no longer asks.
        SaveOption("TestMode", "0");
        WriteLog("Session starting at " + NowText() + ".");
      }
      ShowStatus(asker, 0);
    } else {
      WriteLog("Session starting at " + NowText() + ".");
    }
  });
  Step("program name", [&] { WriteLog(env.programPath.stem().string()); });
  Step("command line", [] { WriteLog("Command String: " + CommandLine()); });
  // No version line under the program's shipped name; the operating-system line always.
  Step("system line", [] { WriteLog("Linux " + KernelRelease(), true); });
  // Called outside Step because its result decides whether start-up continues.
  if (!CheckInstalledFiles(asker, folder)) return false;
  Step("channel names", [&] {
    g.ChannelSuffixes = {"-L", "-R"};
    g.ChannelCountNames = {"", "Mono", "Stereo"};
  });
  // The value already held is the fallback: the default text "32768" gives 32768, while an
  // unreadable text leaves the field as it was, 0 in a fresh process.
  Step("SCSIBufferSize", [&] { g.ScsiBufferSize = ToInt(options.scsiBufferSize, g.ScsiBufferSize); });
  Step("FixReferencesParentNamePrefer", [&] {
    g.FixRefParentNamePrefer = ToBool(options.fixRefParentNamePrefer, g.FixRefParentNamePrefer);
  });
  Step("FixReferencesUseFirstSample",
       [&] { g.FixRefUseFirstSample = ToBool(options.fixRefUseFirstSample, g.FixRefUseFirstSample); });
  Step("FixReferencesSearchFor", [&] { g.FixRefSearchFor = ToInt(options.fixRefSearchFor, g.FixRefSearchFor); });
  Step("de-emphasis coefficients", [&] { SetDeEmphCoefficients(options.deEmphasis); });
  Step("note names", [] { InitNoteNames(); });
  return true;
}

void SetDeEmphCoefficients(const std::array<std::string, 3>& texts) {
  ProgramGlobals& g = Globals();
  // Each coefficient falls back by itself: the texts "100", "x", "300" over held values 1, 2, 3
  // give 100, 2, 300.
  for (size_t i = 0; i < texts.size(); ++i) g.DeEmphCoefficients[i] = ToInt(texts[i], g.DeEmphCoefficients[i]);
}

void ReadDeEmphCoefficients() { SetDeEmphCoefficients(LoadDeEmphasisTexts()); }

void ExitProgram() {
  // Goes through the whole number range instead of tracking which files are open; the final log
  // line follows the closing.
  for (int n = 1; n <= 255; ++n) CloseFileNumber(n);
  WriteLog("After unload");
}

}  // namespace velunor
