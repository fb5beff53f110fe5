// One thread per process, started by the first new file and never stopped: it sleeps while nothing is
// pending. Files that arrive while a flush runs, or in the pause after it, are covered by the next one, so
// a run of many small files costs at most one flush every tenth of a second rather than one per file.
#include "foundation/background_flush.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velunor {
namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kGap{100};

class BackgroundFlusher {
 public:
  void Note(const fs::path& target) {
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = std::move(folder);
      if (!started_) {
        started_ = true;
        // Never joined: the flusher lives as long as the process, and a flush still running at exit has
        // nothing the run depends on.
        std::thread([this] { Run(); }).detach();
      }
    }
    wake_.notify_one();
  }

  int TakeError(dev_t dev) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = errors_.begin(); it != errors_.end(); ++it) {
      if (it->first != dev) continue;
      const int e = it->second;
      errors_.erase(it);
      return e;
    }
    return 0;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !pending_.empty(); });
      const fs::path folder = std::exchange(pending_, fs::path());
      lock.unlock();
      int error = 0;
      struct stat st {};
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        if (::fstat(fd, &st) != 0 || ::syncfs(fd) != 0) error = errno;
        ::close(fd);
      }
      // Kept before the pause, so that a SyncFolderFileSystem during it reports the error.
      if (error != 0 && error != EINVAL) {
        std::lock_guard<std::mutex> keep(mutex_);
        Remember(st.st_dev, error);
      }
      // Each flush commits the file system's journal and empties the disk's cache: spaced out, they keep
      // the disk busy without slowing the writers' own metadata updates.
      std::this_thread::sleep_for(kGap);
      lock.lock();
    }
  }

  void Remember(dev_t dev, int error) {
    for (auto& [d, e] : errors_)
      if (d == dev) {
        e = error;
        return;
      }
    errors_.emplace_back(dev, error);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  fs::path pending_;
  bool started_ = false;
  std::vector<std::pair<dev_t, int>> errors_;
};

BackgroundFlusher& Flusher() {
  // Left alive at exit on purpose: its thread may still be using it.
  static BackgroundFlusher* const flusher = new BackgroundFlusher;
  return *flusher;
}

}  // namespace

void NoteFileForBackgroundFlush(const fs::path& target) { Flusher().Note(target); }
int TakeBackgroundFlushError(dev_t dev) { return Flusher().TakeError(dev); }

}  // namespace velunor
