#include "foundation/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/prompts.h"
#include "foundation/question.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {
std::tm Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// The logs are kept open for the run, each with the identity of the file it was opened on: an entry costs
// an fstat of the open log and one write of the whole entry at the end of the file. A log deleted or
// replaced meanwhile (the start of a run deletes it) has no name left and is opened again; a log renamed
// away still has one, so the path is looked up again too, once a second at most.
struct OpenLog {
  std::string path;
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  std::chrono::steady_clock::time_point pathChecked;
};
constexpr std::chrono::seconds kLogPathCheckEvery{1};
struct OpenLogs {
  std::mutex lock;
  std::vector<OpenLog> logs;  // the most recently opened last
};
OpenLogs& Logs() {
  static OpenLogs* logs = new OpenLogs;  // never destroyed: a log line may come late in the program's exit
  return *logs;
}

std::string& ReportedError() {
  static std::string text;
  return text;
}
constexpr size_t kOpenLogsKept = 8;

void AppendTo(const fs::path& file, const std::string& entry) {
  OpenLogs& all = Logs();
  std::lock_guard<std::mutex> guard(all.lock);
  const std::string path = file.string();
  auto it = std::find_if(all.logs.begin(), all.logs.end(), [&](const OpenLog& l) { return l.path == path; });
  struct stat st {};
  if (it != all.logs.end()) {
    const auto now = std::chrono::steady_clock::now();
    bool gone = ::fstat(it->fd, &st) != 0 || st.st_nlink == 0;
    if (!gone && now - it->pathChecked >= kLogPathCheckEvery) {
      gone = ::stat(path.c_str(), &st) != 0 || st.st_dev != it->dev || st.st_ino != it->ino;
      it->pathChecked = now;
    }
    if (gone) {
      ::close(it->fd);
      all.logs.erase(it);
      it = all.logs.end();
    }
  }
  if (it == all.logs.end()) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
      // The data folder is made when a log is first opened in it, not looked up for every entry.
      std::error_code ec;
      fs::create_directories(file.parent_path(), ec);
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    if (fd < 0) return;
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      return;
    }
    if (all.logs.size() >= kOpenLogsKept) {
      ::close(all.logs.front().fd);
      all.logs.erase(all.logs.begin());
    }
    all.logs.push_back({path, fd, st.st_dev, st.st_ino, std::chrono::steady_clock::now()});
    it = all.logs.end() - 1;
  }
  size_t off = 0;
  while (off < entry.size()) {
    const ssize_t n = ::write(it->fd, entry.data() + off, entry.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
}
}  // namespace

fs::path DataFolderName() {
  fs::path folder;
  if (const char* h = std::getenv("VELUNOR_HOME"); h && *h) {
    folder = h;
  } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
    folder = fs::path(x) / "velunor";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = fs::path(home) / ".local" / "share" / "velunor";
  } else {
    folder = fs::temp_directory_path() / "velunor";
  }
  return folder;
}

fs::path DataFolder() {
  const fs::path folder = DataFolderName();
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

fs::path LogPath() { return DataFolder() / "apilog.txt"; }

std::string LogStamp(const std::tm& t) {
  return std::to_string(t.tm_mon + 1) + "/" + std::to_string(t.tm_mday) + "/" + std::to_string(t.tm_year + 1900) +
         " " + std::to_string(t.tm_hour) + ":" + std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec);
}

void WriteLog(std::string_view text, bool continuation, std::string_view secondName) {
  try {
    std::string entry = continuation ? std::string("\t\t\t") : LogStamp(Now()) + "\t";
    entry.append(text);
    entry += "\r\n";
    const fs::path folder = DataFolderName();
    AppendTo(folder / "apilog.txt", entry);
    if (!secondName.empty()) AppendTo(folder / (std::string(secondName) + ".txt"), entry);
  } catch (...) {
    // The log never fails its caller.
  }
}

void WriteLogEntries(const std::vector<std::string>& texts) {
  if (texts.empty()) return;
  try {
    const std::string stamp = LogStamp(Now()) + "\t";
    std::string entries;
    for (const std::string& t : texts) {
      entries += stamp;
      entries += t;
      entries += "\r\n";
    }
    AppendTo(DataFolderName() / "apilog.txt", entries);
  } catch (...) {
    // The log never fails its caller.
  }
}

int ShowNonFatalError(Asker& asker, int32_t number, int32_t systemError, std::string_view description,
                      std::string_view source) {
  const std::string n = std::to_string(number);
  std::string text = "An non-fatal error has occured during your operation.\r\n\r\n";
  text += "Error #" + n + "\r\n";
  text += "DLL Error #" + std::to_string(systemError) + "\r\n";
  text += "Description: " + std::string(description) + "\r\n";
  text += "Source: " + std::string(source) + "\r\n\r\n";
  text += "Click OK if you wish to continue, or click Cancel if you wish to abort this operation.";
  const std::string title = "Error #" + n + " from " + std::string(source);
  int answer = asker.Message(text, kOKCancel | kQuestion, title);
  return answer == kCancel ? 2 : 1;
}

void NoteReportedError(std::string_view description) { ReportedError() = description; }

void NoteRunItem(RunNote kind, std::string_view item) { ProgramRunReport().Note(kind, item); }
std::string TakeRunNotes() { return ProgramRunReport().ClosingText(); }
void NoteLeftOut(std::string_view text) { ProgramRunReport().SetLeftOut(text); }
std::string LastLeftOut() { return ProgramRunReport().LeftOut(); }
void NoteNothingConverted(std::string_view message) { ProgramRunReport().SetNothingConverted(message); }
std::string TakeNothingConverted() { return ProgramRunReport().TakeNothingConverted(); }
std::string LastReportedError() { return ReportedError(); }

void LogErrorReport(int32_t number, int32_t systemError, std::string_view description, std::string_view source) {
  NoteReportedError(description);
  WriteLog("Error #" + std::to_string(number));
  WriteLog("DLL Error #" + std::to_string(systemError), true);
  WriteLog("Description: " + std::string(description), true);
  WriteLog("Source: " + std::string(source), true);
}

bool HandleError(Asker& asker, const Error& e, std::string_view source) {
  const std::string src = source.empty() ? e.source() : std::string(source);
  LogErrorReport(e.number(), e.systemError(), e.description(), src);
  return ShowNonFatalError(asker, e.number(), e.systemError(), e.description(), src) != 2;
}

void HandleErrorThrowingCancel(Asker& asker, const Error& e, std::string_view source) {
  if (!HandleError(asker, e, source)) throw Cancelled();
}

bool GuardStep(Asker& asker, std::string_view source, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const Error& e) {
    HandleErrorThrowingCancel(asker, e, source);
    return false;
  }
}

}  // namespace velunor
