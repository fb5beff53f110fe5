// The settings store: named text values under a root and a section, as the registry of the user kept them.
// On Linux each root is one INI-style text file in the data folder (see DataFolder()); a root's sections are
// its [section] groups, a section with a backslash in its name is a sub-key of the part before it. Values
// are text; every caller supplies its own default and converts the text itself. Files are replaced
// atomically (temporary file, then rename). A parsed file is kept in memory with its identity, size and
// modification time; a read checks those (one stat) and parses the file again when they changed, so every
// read still sees what another process wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velunor {

// The program-wide settings root and default section, fixed by start-up before anything reads a setting.
std::string& SettingsRoot();     // "Roland\Velunor"
std::string& SettingsSection();  // "Settings"

enum class Hive {
  CurrentUser,  // the user's store in the data folder (read and write)
  LocalMachine, // the machine-wide store: read-only files in MachineSettingsFolder()
};

// Error numbers the store raises.
inline constexpr int32_t kErrEmptyRoot = static_cast<int32_t>(0x800403e8);     // "AppName may not be empty"
inline constexpr int32_t kErrEmptySection = static_cast<int32_t>(0x800403e9);  // "Section may not be empty"
inline constexpr int32_t kErrEmptyName = static_cast<int32_t>(0x800403ea);     // "Key may not be empty"
inline constexpr int32_t kErrStoreBase = static_cast<int32_t>(0x800407d0);     // + system code

using SettingsRow = std::pair<std::string, std::string>;

// One version of the settings for a short step that reads several values (one sample file's write): while
// a scope is alive on a thread, each file that thread reads is checked once, at its first read in the
// scope, and later reads in the scope see that version. A value the thread stores is seen at once.
class SettingsReadScope {
 public:
  SettingsReadScope();
  ~SettingsReadScope();
  SettingsReadScope(const SettingsReadScope&) = delete;
  SettingsReadScope& operator=(const SettingsReadScope&) = delete;
};

// Reads a value; the default when the section or value is missing. A value stored with no text reads as
// the empty text.
std::string GetSetting(std::string_view root, std::string_view section, std::string_view name,
                       std::string_view defaultValue, Hive hive = Hive::CurrentUser);
void SaveSetting(std::string_view root, std::string_view section, std::string_view name, std::string_view value);
// Many values of one section in one store write: each replaces the value of its name (compared without
// regard to case) or is appended.
void SaveSettings(std::string_view root, std::string_view section, const std::vector<SettingsRow>& values);
// The program root; a stored "4$^>@@" (the not-set marker) reads as the empty text.
std::string GetSetupSetting(std::string_view name, std::string_view defaultValue = {},
                            std::string_view section = "Setup");
inline constexpr std::string_view kNotSetMarker = "4$^>@@";
void DeleteSettingsSection(std::string_view root, std::string_view section);
void DeleteSettingValue(std::string_view root, std::string_view section, std::string_view name);

// All values of a section in stored order, except one named "Initialize", followed by the end row whose
// name is "vexaEndofFile". Values come back trimmed of blanks. A missing section is created empty.
inline constexpr std::string_view kSettingsEndRow = "vexaEndofFile";
std::vector<SettingsRow> GetAllSettings(std::string_view root, std::string_view section);
// The values of a section as stored (no end row, nothing created); empty when the section is missing.
std::vector<SettingsRow> ReadSettingsSection(std::string_view root, std::string_view section,
                                             Hive hive = Hive::CurrentUser);

// Shorthands for the program root: GetOption("FantomCustomArchiveName", "0") reads section "Settings".
std::string GetOption(std::string_view name, std::string_view defaultValue, std::string_view section = "Settings");
void SaveOption(std::string_view name, std::string_view value, std::string_view section = "Settings");
// SaveOptionSetting: an empty value writes the value-if-empty, or the not-set marker when none is given.
void SaveOptionSetting(std::string_view value, std::string_view section, std::string_view name,
                       const std::string* valueIfEmpty = nullptr);
// Numeric reads with the usual "text to number, default when not a number" conversion.
int64_t GetOptionInt(std::string_view name, int64_t defaultValue, std::string_view section = "Settings");
bool GetOptionBool(std::string_view name, bool defaultValue, std::string_view section = "Settings");
// The conversion those reads make of a stored text: a number (rounded), "True" -1, "False" 0, else the default.
int64_t OptionTextToInt(std::string_view text, int64_t defaultValue);

// Where the stores live.
std::filesystem::path SettingsFileFor(std::string_view root, Hive hive = Hive::CurrentUser);
std::filesystem::path MachineSettingsFolder();  // $VELUNOR_MACHINE_SETTINGS, else /etc/velunor

}  // namespace velunor
