// Shared helpers for the test executables: a fresh data folder per test, temporary folders, running the
// probe and outside tools with an argument vector, reading and writing small files.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Defined in a build with AddressSanitizer, by either compiler (g++ names it, clang answers __has_feature).
#if defined(__SANITIZE_ADDRESS__)
#define VELUNOR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELUNOR_TEST_ASAN 1
#endif
#endif

namespace velunor {
class Asker;
}

namespace testsupport {

namespace fs = std::filesystem;

// The asker of a test's own loads and writes of its fixtures: a batch prompter's, whose status window shows
// nothing.
velunor::Asker& FixtureAsker();

// A fresh temporary folder, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Points VELUNOR_HOME at a fresh folder for the life of the object, and restores the old value. It also fails
// the test when the status window's nesting count at the end differs from the start (a window left open).
class ScopedHome {
 public:
  ScopedHome();
  ~ScopedHome();
  const fs::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::string old_;
  bool hadOld_;
  int statusNesting_;
};

// Makes a folder the working folder for the life of the object (relative paths, and programs started
// meanwhile, resolve against it), and restores the old one.
class ScopedWorkingDir {
 public:
  explicit ScopedWorkingDir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedWorkingDir() {
    std::error_code ec;
    fs::current_path(old_, ec);
  }
  ScopedWorkingDir(const ScopedWorkingDir&) = delete;
  ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

 private:
  fs::path old_;
};

// Opens the writing end of a FIFO as soon as a reader waits on it, so that code that blocked opening the
// FIFO is let go and its test fails instead of hanging. Code that refuses a FIFO never waits for it.
class FifoReleaser {
 public:
  explicit FifoReleaser(std::string path)
      : path_(std::move(path)), thread_([this] {
          while (!stop_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
              ::close(fd);
              return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~FifoReleaser() {
    stop_ = true;
    thread_.join();
  }
  FifoReleaser(const FifoReleaser&) = delete;
  FifoReleaser& operator=(const FifoReleaser&) = delete;

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct RunResult {
  int exitCode = -1;  // -1 when the program could not be started
  std::string out;
  std::string err;
};

// Runs a program with an argument vector (no shell); argv[0] is looked up on PATH when it has no '/'.
RunResult Run(const std::vector<std::string>& argv, const std::string& stdinText = {});
// Starts a program in the background with an argument vector and extra environment entries ("NAME=value",
// ahead of the inherited ones); its output goes to /dev/null. The process id, -1 when it could not start.
// The caller ends and collects it.
pid_t StartInBackground(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
// Runs build/bin/velunor-probe with the arguments.
RunResult Probe(const std::vector<std::string>& args);
// True when a program can be found on PATH.
bool HaveTool(const std::string& name);
// Walks every chunk of a RIFF file (a .gig, a .wav) with tests/fixtures/riff_walk.py: sizes that add up,
// no byte left over, odd chunks padded. Empty when the file is well formed, else the walker's faults.
std::string RiffFaults(const fs::path& file);

// Runs body in a forked child that, when this process is root, first drops to the user nobody and its
// group (setresuid), so that file permissions bind it as they bind a user. The folders the body uses must
// be open to that user. True when the body ran and recorded no test failure (its failures are printed by
// the child).
bool RunUnprivileged(const std::function<void()>& body);

// Tab-separated text as rows of cells (a line per row; trailing empty cells dropped).
std::vector<std::vector<std::string>> TsvRows(const std::string& text);

std::vector<uint8_t> ReadBytes(const fs::path& p);
void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes);
std::string ReadText(const fs::path& p);
// The 16-bit little-endian words of a WAV file's "data" chunk (found by walking the RIFF chunks); empty when
// it has none.
std::vector<int16_t> WavDataWords(const fs::path& p);
void WriteText(const fs::path& p, const std::string& text);
// The file's SHA-256 in hex, by sha256sum.
std::string Sha256(const fs::path& p);

fs::path BinDir();       // where the program, the probe and libdurnix.so are built
fs::path FixturesDir();  // tests/fixtures in the source tree

}  // namespace testsupport
