// Settings store over INI-style text files, one per root:
//   [Section]
//   Name=Value
// Sub-keys are sections named "Section\Sub". Names and values escape '\\', '=', '[', CR, LF and TAB with a
// backslash so that any text round-trips. Section and value names compare without regard to letter case,
// as registry keys do.
#include "foundation/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace velunor {

namespace fs = std::filesystem;

// Built at the first call, so it can be used during static initialisation too. Callers may assign
// through the reference, which has no lock, so it has to be settled before other threads read
// settings.
std::string& SettingsRoot() {
  static std::string root = "Roland\\Velunor";
  return root;
}
std::string& SettingsSection() {
  static std::string section = "Settings";
  return section;
}

namespace {

// One group of the file with its names and values already unescaped. Rows keep the file's order,
// and duplicates are kept as read.
struct Section {
  std::string name;
  std::vector<SettingsRow> values;
};

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

// An escaped '=' cannot be taken for the separator, an escaped '[' cannot make a row look like a
// heading, and escaped line breaks keep each row on one line.
constexpr CharEscape kSettingsEscapes[] = {
    {'\\', "\\\\"}, {'=', "\\="}, {'[', "\\["}, {'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};

std::string Escape(std::string_view s) {
  std::string out;
  AppendEscaped(out, s, kSettingsEscapes);
  return out;
}

// After a backslash, n, r and t become control characters and any other character stands for
// itself, so "a\=b" gives "a=b". A single backslash at the very end has nothing to escape and is
// kept.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Position of the first '=' that is not escaped.
size_t FindSeparator(const std::string& line) {
  for (size_t i = 0; i < line.size(); ++i) {
    // Steps over the character after a backslash: in "a\=b=c" the '=' at index 2 is skipped and 4
    // is returned.
    if (line[i] == '\\') ++i;
    else if (line[i] == '=') return i;
  }
  return std::string::npos;
}

// Blank lines, lines starting with ';' or '#', rows before the first heading and rows without a
// separator are dropped. Store writes from this result, so such lines do not survive a change to
// the file.
std::vector<Section> Parse(std::istream& in) {
  std::vector<Section> sections;
  std::string line;
  while (std::getline(in, line)) {
    // Accepts files with CR LF line ends; a CR that belongs to a value is stored as "\r" and is
    // not touched here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[' && line.back() == ']') {
      sections.push_back({Unescape(std::string_view(line).substr(1, line.size() - 2)), {}});
      continue;
    }
    if (sections.empty()) continue;
    size_t eq = FindSeparator(line);
    if (eq == std::string::npos) continue;
    // The row is split while still escaped; unescaping first would make an '=' inside a name look
    // like the separator.
    sections.back().values.emplace_back(Unescape(line.substr(0, eq)), Unescape(line.substr(eq + 1)));
  }
  return sections;
}

// What tells one version of a settings file from another. Every writer replaces the file (a new inode),
// and an editor that writes in place changes its size or modification time.
struct FileStamp {
  // A missing file has the all-default stamp. Two such stamps compare equal, which lets Load keep
  // the answer "no file" as well.
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtimeSec = 0, mtimeNsec = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
  return {true, st.st_dev, st.st_ino, st.st_size, static_cast<int64_t>(st.st_mtim.tv_sec),
          static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

using Sections = std::shared_ptr<const std::vector<Section>>;

// The parsed settings files, each with the stamp of the version it was read from. A lookup costs one
// stat; the file is read again only when its stamp changed, so a value another process wrote is seen.
struct ParsedFiles {
  // Guards the map only. The sections are shared and const, so a reader goes on using its version
  // without the lock even after the entry is replaced or erased.
  std::mutex lock;
  std::map<std::string, std::pair<FileStamp, Sections>> files;
};
ParsedFiles& Parsed() {
  static ParsedFiles parsed;
  return parsed;
}

// The files checked in this thread's read scope (see SettingsReadScope), with the scope's depth.
struct ReadScope {
  // Scopes nest; the checked list lasts until the outermost one closes.
  int depth = 0;
  std::vector<std::string> checked;
};
ReadScope& ThisThreadsScope() {
  static thread_local ReadScope scope;
  return scope;
}

// Removes the file from the shared map and from this thread's checked list. Without the second
// step, a thread inside a read scope would not check the file again after storing to it.
void Forget(const fs::path& file) {
  ParsedFiles& p = Parsed();
  std::lock_guard<std::mutex> guard(p.lock);
  p.files.erase(file.string());
  std::erase(ThisThreadsScope().checked, file.string());
}

// The sections of a file as it is now (none when it is missing or unreadable); in a read scope, as it
// was at the scope's first read of it, unless forWrite asks for the file as it is now.
Sections Load(const fs::path& file, bool forWrite = false) {
  ParsedFiles& p = Parsed();
  const std::string key = file.string();
  ReadScope& scope = ThisThreadsScope();
  const bool inScope = scope.depth > 0 && !forWrite;
  // A file already checked in this scope is answered without a stat. If its entry has been erased
  // meanwhile, control falls through to a normal read.
  if (inScope && std::find(scope.checked.begin(), scope.checked.end(), key) != scope.checked.end()) {
    std::lock_guard<std::mutex> guard(p.lock);
    if (auto it = p.files.find(key); it != p.files.end()) return it->second.second;
  }
  struct stat st {};
  const FileStamp now = ::stat(key.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
  {
    // The lock is released before the file is opened, so slow reading does not hold up other
    // threads. Two threads may then parse the same file, and the later one replaces the entry.
    std::lock_guard<std::mutex> guard(p.lock);
    auto it = p.files.find(key);
    if (it != p.files.end() && it->second.first == now) {
      if (inScope) scope.checked.push_back(key);
      return it->second.second;
    }
  }
  // Read through one descriptor, so that the stamp kept is that of the bytes parsed.
  FileStamp read{};
  auto sections = std::make_shared<std::vector<Section>>();
  const int fd = ::open(key.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    std::string text;
    if (::fstat(fd, &st) == 0) {
      read = StampOf(st);
      char chunk[16384];
      for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) != 0;) {
        if (n < 0) {
          if (errno == EINTR) continue;
          read = FileStamp{};  // not kept: read again next time
          break;
        }
        text.append(chunk, static_cast<size_t>(n));
      }
    }
    ::close(fd);
    std::istringstream in(text);
    *sections = Parse(in);
  }
  Sections result = std::move(sections);
  // An opened file is kept only if its stamp is still set, meaning that fstat and all reads
  // succeeded. A file that cannot be opened is kept as empty under the default stamp: if it is
  // missing, the next stat matches that; if it exists but is unreadable, the stamps differ and
  // opening is tried again.
  if (read.exists || fd < 0) {
    std::lock_guard<std::mutex> guard(p.lock);
    p.files[key] = {read, result};
    if (inScope) scope.checked.push_back(key);
  }
  return result;
}

// A copy to change and store: always of the file as it is now, so that no other writer's change is lost.
std::vector<Section> LoadForChange(const fs::path& file) { return *Load(file, true); }

// Writes the whole file anew, so callers pass all sections and not just the changed one. Failures
// are raised as Error with the system code added to kErrStoreBase: code 28 gives 0x800407ec.
void Store(const fs::path& file, const std::vector<Section>& sections) {
  std::error_code ec;
  // The result is not looked at here: if the folder could not be made, mkstemp below fails and
  // raises the error.
  fs::create_directories(file.parent_path(), ec);
  std::ostringstream text;
  for (const auto& s : sections) {
    text << '[' << Escape(s.name) << "]\n";
    for (const auto& [n, v] : s.values) text << Escape(n) << '=' << Escape(v) << '\n';
  }
  const std::string data = text.str();
  // The temporary file sits in the target's own folder because rename cannot move a file across
  // file systems. mkstemp replaces the X's in place, so tmpl then holds the real name.
  std::string tmpl = (file.parent_path() / (file.filename().string() + ".XXXXXX")).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) throw Error(kErrStoreBase + errno, "Could not open/create registry section", "SaveSetting", errno);
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = write(fd, data.data() + off, data.size() - off);
    if (n <= 0) {
      // Saved first, since close and unlink may change errno.
      int e = errno;
      close(fd);
      unlink(tmpl.c_str());
      throw Error(kErrStoreBase + e, "Could not set key value", "SaveSetting", e);
    }
    // write may take only part of the data; the loop goes on from where it stopped.
    off += static_cast<size_t>(n);
  }
  fsync(fd);
  close(fd);
  Forget(file);
  if (rename(tmpl.c_str(), file.c_str()) != 0) {
    int e = errno;
    unlink(tmpl.c_str());
    throw Error(kErrStoreBase + e, "Could not set key value", "SaveSetting", e);
  }
}

// The first match wins if a section occurs twice. The pointer leads into the vector, so adding or
// erasing sections makes it invalid.
Section* FindSection(std::vector<Section>& sections, std::string_view name) {
  for (auto& s : sections) {
    if (EqualNoCase(s.name, name)) return &s;
  }
  return nullptr;
}
const Section* FindSection(const std::vector<Section>& sections, std::string_view name) {
  // The cast only lets both overloads share one loop; nothing is written, and the result is const
  // again.
  return FindSection(const_cast<std::vector<Section>&>(sections), name);
}

// Expects names already trimmed, so that a name of blanks alone is refused too. The source is the
// name of the public call to report in the error.
void CheckRootSection(const std::string& root, const std::string& section, const char* source) {
  if (root.empty()) throw Error(kErrEmptyRoot, "AppName may not be empty", source);
  if (section.empty()) throw Error(kErrEmptySection, "Section may not be empty", source);
}

// Separators become dots, so a root is one file and not a path of folders: "Roland\Velunor" gives
// "Roland.Velunor.ini".
std::string FileNameFor(std::string_view root) {
  std::string name;
  for (char c : root) name += (c == '\\' || c == '/') ? '.' : c;
  return name + ".ini";
}

// The whole text must be a number as strtod reads it: "1.5e2" passes, "12 kHz" fails because
// reading stops before the 'k', and a blank text fails.
bool LooksNumeric(std::string_view s) {
  std::string t = StripSpaces(s);
  if (t.empty()) return false;
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end && *end == '\0';
}

}  // namespace

SettingsReadScope::SettingsReadScope() { ++ThisThreadsScope().depth; }
SettingsReadScope::~SettingsReadScope() {
  ReadScope& scope = ThisThreadsScope();
  if (--scope.depth == 0) scope.checked.clear();
}

fs::path MachineSettingsFolder() {
  // A variable that is set but empty counts as not set.
  if (const char* d = std::getenv("VELUNOR_MACHINE_SETTINGS"); d && *d) return d;
  return "/etc/velunor";
}

fs::path SettingsFileFor(std::string_view root, Hive hive) {
  // Lookups only read: Store creates the folder when a value is first written.
  const fs::path folder = hive == Hive::LocalMachine ? MachineSettingsFolder() : DataFolderName();
  return folder / FileNameFor(root);
}

std::string GetSetting(std::string_view root, std::string_view section, std::string_view name,
                       std::string_view defaultValue, Hive hive) {
  const std::string r = StripSpaces(root), s = StripSpaces(section);
  CheckRootSection(r, s, "GetSetting");
  // Holding this shared pointer keeps sec and its rows valid while another thread reloads or
  // stores the file.
  const Sections sections = Load(SettingsFileFor(r, hive));
  const Section* sec = FindSection(*sections, s);
  if (!sec) return std::string(defaultValue);
  for (const auto& [n, v] : sec->values) {
    if (EqualNoCase(n, name)) return v;
  }
  return std::string(defaultValue);
}

void SaveSetting(std::string_view root, std::string_view section, std::string_view name, std::string_view value) {
  SaveSettings(root, section, {{std::string(name), std::string(value)}});
}

void SaveSettings(std::string_view root, std::string_view section, const std::vector<SettingsRow>& values) {
  const std::string r = StripSpaces(root), s = StripSpaces(section);
  CheckRootSection(r, s, "SaveSetting");
  if (values.empty()) return;
  // All names are checked before the file is loaded, so one blank name means that none of the
  // values is stored.
  for (const auto& [n, v] : values)
    if (StripSpaces(n).empty()) throw Error(kErrEmptyName, "Key may not be empty", "SaveSetting");
  const fs::path file = SettingsFileFor(r);
  auto sections = LoadForChange(file);
  Section* sec = FindSection(sections, s);
  if (!sec) {
    sections.push_back({s, {}});
    // Taken again after push_back, which may have moved the sections.
    sec = &sections.back();
  }
  std::map<std::string, size_t> at;  // lower-cased name -> row
  // emplace keeps the first row of a repeated name, the same row that GetSetting returns.
  for (size_t i = 0; i < sec->values.size(); ++i) at.emplace(LowerAscii(sec->values[i].first), i);
  for (const auto& [n, v] : values) {
    // The size before appending is the index the new row will get. For "A"=1 followed by "a"=2,
    // the first adds a row and the second finds it, leaving one row "A" with the value 2.
    const auto [it, added] = at.emplace(LowerAscii(n), sec->values.size());
    if (added) sec->values.emplace_back(n, v);
    else sec->values[it->second].second = v;
  }
  Store(file, sections);
}

std::string GetSetupSetting(std::string_view name, std::string_view defaultValue, std::string_view section) {
  // The marker is what SaveOptionSetting writes for an empty value. A default equal to the marker
  // is turned into the empty text as well.
  std::string v = GetSetting(SettingsRoot(), section.empty() ? "Setup" : section, name, defaultValue);
  return v == kNotSetMarker ? std::string() : v;
}

void DeleteSettingsSection(std::string_view root, std::string_view section) {
  const std::string r = StripSpaces(root), s = StripSpaces(section);
  CheckRootSection(r, s, "DeleteSettingsSection");
  const fs::path file = SettingsFileFor(r);
  auto sections = LoadForChange(file);
  // The backslash limits the match to sub-keys: deleting "Setup" also removes "setup\Paths" but
  // leaves "Setup2".
  const std::string sub = s + "\\";
  auto end = std::remove_if(sections.begin(), sections.end(), [&](const Section& x) {
    return EqualNoCase(x.name, s) || StartsWithNoCase(x.name, sub);
  });
  // Nothing matched, so the file is not rewritten.
  if (end == sections.end()) return;
  sections.erase(end, sections.end());
  Store(file, sections);
}

void DeleteSettingValue(std::string_view root, std::string_view section, std::string_view name) {
  const std::string r = StripSpaces(root), s = StripSpaces(section);
  CheckRootSection(r, s, "DeleteSettingValue");
  const fs::path file = SettingsFileFor(r);
  auto sections = LoadForChange(file);
  Section* sec = FindSection(sections, s);
  if (!sec) return;
  auto& v = sec->values;
  // Removes every row of that name, so a duplicate cannot come to light afterwards. The section
  // itself stays, even when it has no rows left.
  auto end = std::remove_if(v.begin(), v.end(), [&](const SettingsRow& row) { return EqualNoCase(row.first, name); });
  if (end == v.end()) return;
  v.erase(end, v.end());
  Store(file, sections);
}

std::vector<SettingsRow> GetAllSettings(std::string_view root, std::string_view section) {
  const std::string r = StripSpaces(root), s = StripSpaces(section);
  CheckRootSection(r, s, "GetAllSettings");
  const fs::path file = SettingsFileFor(r);
  // Takes a copy of the file as it is now, since a missing section makes this call write. It can
  // therefore raise the errors of Store although it reads.
  auto sections = LoadForChange(file);
  std::vector<SettingsRow> rows;
  if (Section* sec = FindSection(sections, s)) {
    for (const auto& [n, v] : sec->values) {
      if (n == "Initialize") continue;
      rows.emplace_back(n, StripSpaces(v));
    }
  } else {
    sections.push_back({s, {}});
    Store(file, sections);
  }
  // Added in both cases, so the result has at least one row.
  rows.emplace_back(std::string(kSettingsEndRow), std::string());
  return rows;
}

std::vector<SettingsRow> ReadSettingsSection(std::string_view root, std::string_view section, Hive hive) {
  const Sections sections = Load(SettingsFileFor(StripSpaces(root), hive));
  if (const Section* sec = FindSection(*sections, StripSpaces(section))) return sec->values;
  return {};
}

std::string GetOption(std::string_view name, std::string_view defaultValue, std::string_view section) {
  return GetSetting(SettingsRoot(), section, name, defaultValue);
}

void SaveOption(std::string_view name, std::string_view value, std::string_view section) {
  SaveSetting(SettingsRoot(), section, name, value);
}

void SaveOptionSetting(std::string_view value, std::string_view section, std::string_view name,
                       const std::string* valueIfEmpty) {
  // Only GetSetupSetting turns the marker back into empty text; GetOption returns it as it is
  // stored.
  if (!value.empty()) SaveSetting(SettingsRoot(), section, name, value);
  else SaveSetting(SettingsRoot(), section, name, valueIfEmpty ? std::string_view(*valueIfEmpty) : kNotSetMarker);
}

int64_t GetOptionInt(std::string_view name, int64_t defaultValue, std::string_view section) {
  // A missing value and one stored empty both arrive as empty text, which is not a number, so both
  // give the default.
  return OptionTextToInt(GetOption(name, "", section), defaultValue);
}

int64_t OptionTextToInt(std::string_view text, int64_t defaultValue) {
  const std::string v = StripSpaces(text);
  if (!LooksNumeric(v)) {
    // "True"/"False" as the registry's Boolean texts.
    if (EqualNoCase(v, "true")) return -1;
    if (EqualNoCase(v, "false")) return 0;
    return defaultValue;
  }
  // Halves round away from zero: "2.5" gives 3 and "-2.5" gives -3.
  return static_cast<int64_t>(std::llround(std::strtod(v.c_str(), nullptr)));
}

bool GetOptionBool(std::string_view name, bool defaultValue, std::string_view section) {
  // Any number but 0 counts as true, including the -1 of "True"; "0.4" rounds to 0 and is false.
  return GetOptionInt(name, defaultValue ? 1 : 0, section) != 0;
}

}  // namespace velunor
