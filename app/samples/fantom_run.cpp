#include "samples/fantom_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "samples/extract.h"

namespace velunor {
namespace fs = std::filesystem;

namespace {

constexpr const char* kListPrefix = ".velunor-run-";

struct Run {
  int depth = 0;
  fs::path list;
  FantomIndex index;  // the outermost run's
  // The list, open for appending from its first line to the run's end.
  UniqueFd fd;
};

// The runs of this process, by sample folder.
std::map<std::string, Run>& Runs() {
  static std::map<std::string, Run> runs;
  return runs;
}

std::string FolderKey(const fs::path& folder) {
  std::error_code ec;
  fs::path f = fs::absolute(folder, ec);
  if (ec) f = folder;
  f = f.lexically_normal();
  if (f.filename().empty()) f = f.parent_path();
  return f.string();
}

// The number of a Fantom sample file name (smplNNNN.wav or .aif, any case), 0 for another name.
int SampleNumberOf(const std::string& name) { return FantomSampleFileNumber(name); }

// The process id of a list name ".velunor-run-PID", 0 for another name.
pid_t ListOwner(const std::string& name) {
  const std::string prefix = kListPrefix;
  if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 10) return 0;
  const std::string digits = name.substr(prefix.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  const long long pid = std::stoll(digits);
  return pid > 0 && pid <= 0x7FFFFFFF ? static_cast<pid_t>(pid) : 0;
}

// True when the list belongs to a run that may still be at work: a living process other than this one,
// or this process's own open run.
bool ListInUse(const std::string& folderKey, pid_t owner) {
  if (owner == ::getpid()) return Runs().count(folderKey) != 0;
  return ::kill(owner, 0) == 0 || errno == EPERM;
}

// The writers' temporary files: ".~vx" + 8 hex digits + ".tmp" (the whole-file writer) and "." + a sample
// file name + "." + 6 characters (the sample-file output).
bool IsWriterTemporary(const std::string& name) {
  if (name.size() == 16 && name.starts_with(".~vx") && name.ends_with(".tmp"))
    return std::all_of(name.begin() + 4, name.begin() + 12, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
  return name.size() == 20 && name[0] == '.' && name[13] == '.' && SampleNumberOf(name.substr(1, 12)) > 0;
}

// The names a list holds: each "+name" line adds one, a "-name" line takes it back.
std::set<std::string> ListedNames(Asker& asker, const fs::path& list) {
  std::set<std::string> names;
  std::string text;
  try {
    text = ReadTextFile(asker, list.string());
  } catch (const Error& e) {
    WriteLog("The run list " + list.string() + " could not be read: " + e.description());
    return names;
  }
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() < 2) continue;
    const std::string name = line.substr(1);
    if (SampleNumberOf(name) == 0) continue;  // only sample file names of this folder
    if (line[0] == '+') names.insert(name);
    else if (line[0] == '-') names.erase(name);
  }
  return names;
}

// Removes the listed files that the folder's .svd does not name, then the list. A folder whose .svd cannot
// be read keeps its files and the list (a later run tries again). Returns the number of files removed.
int FinishList(Asker& asker, const fs::path& folder, const fs::path& list, const FantomIndex& index) {
  std::optional<std::vector<bool>> named;
  if (index.NamedSamples) named = index.NamedSamples(folder.string());
  if (!named) {
    WriteLog("The run list " + list.string() + " is kept: the sample numbers of the folder's .svd are unknown");
    return 0;
  }
  int removed = 0;
  for (const std::string& name : ListedNames(asker, list)) {
    const int n = SampleNumberOf(name);
    if (n <= 0 || (static_cast<size_t>(n) < named->size() && (*named)[static_cast<size_t>(n)])) continue;
    std::error_code ec;
    if (fs::remove(folder / name, ec)) {
      ++removed;
      WriteLog("Removed " + (folder / name).string() + ": a sample file of an unfinished translation that nothing names");
    } else if (ec) {
      WriteLog("The sample file " + (folder / name).string() + " could not be removed: " + ec.message());
    }
  }
  std::error_code ec;
  fs::remove(list, ec);
  return removed;
}

void AppendToList(const std::string& path, char mark) {
  const fs::path p(path);
  const int n = SampleNumberOf(p.filename().string());
  if (n <= 0) return;
  // The key of a folder given as an absolute path depends on nothing but its text: it is worked out once
  // for the files one after another into the same folder.
  static std::string lastFolder, lastKey;
  const fs::path folder = p.parent_path();
  if (!folder.is_absolute() || folder.native() != lastFolder) {
    lastKey = FolderKey(folder);
    lastFolder = folder.is_absolute() ? folder.native() : std::string();
  }
  const auto it = Runs().find(lastKey);
  if (it == Runs().end()) return;
  const std::string line = std::string(1, mark) + p.filename().string() + "\n";
  // A failure names the sample file: it cannot be made without its line (a full disk fails both).
  UniqueFd& fd = it->second.fd;
  struct stat st {};
  // A list that someone removed while the run was open is made again, so a crash still finds it.
  if (fd && (::fstat(fd.get(), &st) != 0 || st.st_nlink == 0)) fd = UniqueFd();
  if (!fd) fd = UniqueFd(::open(it->second.list.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd) ThrowFileError(errno, path, "FantomSampleRun");
  // One write of one short line: appended whole.
  const ssize_t put = ::write(fd.get(), line.data(), line.size());
  if (put < 0) ThrowFileError(errno, path, "FantomSampleRun");
  if (static_cast<size_t>(put) != line.size()) ThrowFileError(ENOSPC, path, "FantomSampleRun");
}

// True for the name of a Fantom sample folder ("Smpl", or "Smpl" and four digits, any case).
bool IsSampleFolderName(const std::string& name) {
  const std::string n = LowerAscii(name);
  if (n == "smpl") return true;
  return n.size() == 8 && n.starts_with("smpl") &&
         std::all_of(n.begin() + 4, n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The whole-file writer's half-written files in the folder of the sample folder's .svd (a killed run's new
// .svd). The sample folders beside this one share that folder: while a run of another process is at work
// in any of them, or a run of this one is open, nothing there is removed.
int RemoveIndexTemporaries(const fs::path& sampleFolder, const FantomIndex& index) {
  if (!index.IndexOf || !Runs().empty()) return 0;
  const std::string svd = index.IndexOf(sampleFolder.string());
  if (svd.empty()) return 0;
  std::error_code ec;
  for (fs::directory_iterator it(sampleFolder.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsSampleFolderName(it->path().filename().string()) || !it->is_directory(ec)) continue;
    std::error_code e2;
    for (fs::directory_iterator f(it->path(), e2), fend; !e2 && f != fend; f.increment(e2))
      if (const pid_t owner = ListOwner(f->path().filename().string()); owner && owner != ::getpid())
        if (::kill(owner, 0) == 0 || errno == EPERM) return 0;
  }
  int removed = 0;
  const fs::path indexFolder = fs::path(svd).parent_path();
  for (fs::directory_iterator it(indexFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!(name.starts_with(".~vx") && IsWriterTemporary(name))) continue;
    std::error_code e2;
    if (fs::remove(it->path(), e2)) {
      ++removed;
      WriteLog("Removed " + it->path().string() + ": a half-written file of an unfinished translation");
    }
  }
  return removed;
}

}  // namespace

int FinishAbandonedFantomRuns(Asker& asker, const std::string& folder, const FantomIndex& index) {
  const fs::path dir = fs::path(FolderKey(folder));
  const std::string key = dir.string();
  std::vector<fs::path> abandoned, temporaries;
  bool otherRunAtWork = false;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (const pid_t owner = ListOwner(name)) {
      if (ListInUse(key, owner)) otherRunAtWork = otherRunAtWork || owner != ::getpid();
      else abandoned.push_back(it->path());
    } else if (IsWriterTemporary(name)) {
      temporaries.push_back(it->path());
    }
  }
  int removed = 0;
  for (const fs::path& list : abandoned) removed += FinishList(asker, dir, list, index);
  // Half-written files are the writers' own; while no other run is at work none of them is being written.
  if (!abandoned.empty() && !otherRunAtWork && Runs().count(key) == 0) {
    for (const fs::path& t : temporaries) {
      std::error_code e2;
      if (fs::remove(t, e2)) ++removed;
    }
    removed += RemoveIndexTemporaries(dir, index);
  }
  return removed;
}

FantomSampleRun::FantomSampleRun(Asker& asker, std::string folder, FantomIndex index)
    : asker_(asker), folder_(FolderKey(folder)) {
  if (const auto it = Runs().find(folder_); it != Runs().end()) {
    ++it->second.depth;
    return;
  }
  // A list of this process's id that no open run owns is an earlier process's (the same id again): it is
  // finished with the others.
  try {
    FinishAbandonedFantomRuns(asker_, folder_, index);
  } catch (const Error& e) {
    WriteLog("The unfinished translations in " + folder_ + " could not be tidied: " + e.description());
  }
  Run& run = Runs()[folder_];
  run.depth = 1;
  run.index = std::move(index);
  run.list = fs::path(folder_) / (std::string(kListPrefix) + std::to_string(::getpid()));
}

FantomSampleRun::~FantomSampleRun() {
  const auto it = Runs().find(folder_);
  if (it == Runs().end() || --it->second.depth > 0) return;
  const fs::path list = it->second.list;
  const FantomIndex index = std::move(it->second.index);
  Runs().erase(it);  // closes the list
  std::error_code ec;
  if (!fs::exists(list, ec)) return;  // the run made no file
  try {
    FinishList(asker_, folder_, list, index);
  } catch (const std::exception& e) {
    WriteLog("The run list " + list.string() + " could not be finished: " + e.what());
  }
}

void NoteNewFantomSampleFile(const std::string& path) { AppendToList(path, '+'); }

void ForgetNewFantomSampleFile(const std::string& path) {
  try {
    AppendToList(path, '-');
  } catch (const Error& e) {
    WriteLog("The run list could not take back " + path + ": " + e.description());
  }
}

}  // namespace velunor
