/*
 * Runs outside programs and collects their exit. Spawn resolves the program, builds the argument
 * array and starts the child, and both public starters go through it. They differ in who reaps the
 * child: RunProgramAndWait polls on the calling thread, StartProgram hands the pid to a detached
 * thread.
 */
#include "foundation/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "foundation/log.h"
#include "foundation/prompts.h"

extern char** environ;

namespace velunor {

namespace {
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Spawns argv[0] (found on $PATH) with standard input from /dev/null; -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& argv, std::string_view caller) {
  if (argv.empty()) return -1;
  const std::string program = FindProgramOnPath(argv[0]);
  if (program.empty()) {
    WriteLog(std::string(caller) + ": program not found: " + argv[0]);
    return -1;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer to argv's own strings, so argv must stay unchanged until posix_spawn
  // returns. The child sees argv[0] as the caller wrote it, not the resolved path.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  // posix_spawn returns the error number itself and does not report through errno.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    WriteLog(std::string(caller) + ": could not start " + program + ": error " + std::to_string(rc));
    return -1;
  }
  return pid;
}
}  // namespace

std::string FindProgramOnPath(std::string_view name) {
  if (name.empty()) return {};
  std::string n(name);
  if (n.find('/') != std::string::npos) return IsExecutableFile(n) ? n : std::string();
  const char* env = std::getenv("PATH");
  std::string_view path = env ? env : "";
  size_t from = 0;
  while (from <= path.size()) {
    size_t colon = path.find(':', from);
    if (colon == std::string_view::npos) colon = path.size();
    std::string dir(path.substr(from, colon - from));
    // Empty entries of PATH are skipped, so the current folder is not searched on their account.
    if (!dir.empty()) {
      std::string candidate = dir + "/" + n;
      if (IsExecutableFile(candidate)) return candidate;
    }
    from = colon + 1;
  }
  return {};
}

int RunProgramAndWait(Asker& asker, const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, "RunProgramAndWait");
  if (pid < 0) return -1;
  // Wait, letting window events run between polls.
  while (true) {
    int status = 0;
    // WNOHANG returns 0 while the child runs, which leads to the event pump and a 5 ms pause.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A child ended by signal 9 gives 137.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    // An error other than an interrupted call, such as the child having been reaped elsewhere,
    // would repeat forever, so the wait ends with -1.
    if (done < 0 && errno != EINTR) return -1;
    asker.status().PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool StartProgram(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, "StartProgram");
  if (pid < 0) return false;
  // The program runs on by itself; a background thread collects its end so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    // An interrupted wait is repeated; any other result ends the thread.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace velunor
