// Typed options records: the settings one layer reads, loaded from a run's settings snapshot at the run's
// start (X::Load(snapshot)) and handed down, so that the layer's code reads no settings itself.
//
// Much of the code that reads them sits deep below a run's entry (sample writers, name rules, zone making);
// until each routine is handed its record, the run's entry makes its records current on its thread with an
// OptionsScope, and the routine takes CurrentOptions<X>(). Outside every scope the record is loaded from the
// store when asked, so a routine called on its own reads the settings as they are at that moment.
#pragma once

#include <string>

namespace velunor {

class SettingsSnapshot;

// Makes a run's record current on this thread while the scope lives; scopes nest (the innermost holds).
template <class Options>
class OptionsScope {
 public:
  explicit OptionsScope(const Options& options) : outer_(Slot()) { Slot() = &options; }
  ~OptionsScope() { Slot() = outer_; }
  OptionsScope(const OptionsScope&) = delete;
  OptionsScope& operator=(const OptionsScope&) = delete;

  // The record of the innermost scope on this thread, or null.
  static const Options* Active() { return Slot(); }

 private:
  static const Options*& Slot() {
    thread_local const Options* current = nullptr;
    return current;
  }
  const Options* outer_;
};

// The record of the innermost scope on this thread, else one loaded from the store now.
template <class Options>
Options CurrentOptions();

// The settings the foundation routines read (file identification, the temporary folder, name rules).
struct FoundationOptions {
  // KurzweilIgnoreSplitFileCheck: every .krz/.k25/.k26 is listed without looking at its head.
  bool kurzweilIgnoreSplitFileCheck = false;
  // FilterFileExts: "All", or the extensions listed, separated by ";".
  std::string filterFileExts = "All";
  // OverrideTempDir / OverrideTempDirName: the folder the private temporary folder is made under.
  bool overrideTempDir = false;
  std::string overrideTempDirName;
  // aksysNamingRestriction: strict legal names also replace ! ( ; ^ (default on).
  bool aksysNamingRestriction = true;
  // MacNameLengths: file names cut to the 31 characters of a Macintosh name.
  bool macNameLengths = false;
  // CmDlgDOS: a target file is chosen in a file dialog.
  bool targetFileDialog = false;

  static FoundationOptions Load(const SettingsSnapshot& settings);
};

template <>
FoundationOptions CurrentOptions<FoundationOptions>();

// Other programs' settings the foundation looks at (their own roots, not the program's, read when asked).
namespace foreign_settings {
// The GigaSampler workspace (GSWrkSpcDefault), else the GigaStudio install folder; "-1" when neither is set.
std::string GigaStudioFolderSetting();
// The machine-wide install path value of one Logic product key, or missing when it is not there.
std::string LogicInstallPath(const std::string& productKey, const std::string& valueName, const std::string& missing);
}  // namespace foreign_settings

}  // namespace velunor
