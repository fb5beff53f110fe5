#include "support/test_support.h"

#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

velunor::Asker& FixtureAsker() {
  static velunor::BatchPrompter prompter;
  static velunor::PrompterAsker asker(prompter);
  return asker;
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "velunor-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ScopedHome::ScopedHome() : statusNesting_(velunor::StatusNestingCount()) {
  const char* old = std::getenv("VELUNOR_HOME");
  hadOld_ = old != nullptr;
  if (old) old_ = old;
  setenv("VELUNOR_HOME", dir_.path().c_str(), 1);
  (void)velunor::TakeRunNotes();  // a run of this test starts without what an earlier one gathered
}

ScopedHome::~ScopedHome() {
  // Every status window a test's code opened is closed again: one left open stays on screen in the window.
  EXPECT_EQ(velunor::StatusNestingCount(), statusNesting_) << "the status window was left open";
  while (velunor::StatusNestingCount() > statusNesting_) velunor::ShowStatus(testsupport::FixtureAsker(), -1);
  (void)velunor::TakeRunNotes();
  if (hadOld_) setenv("VELUNOR_HOME", old_.c_str(), 1);
  else unsetenv("VELUNOR_HOME");
}

static std::string Slurp(int fd) {
  std::string s;
  char buf[65536];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  close(fd);
  return s;
}

pid_t StartInBackground(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> argText(argv), envText(extraEnv);
  for (char** e = environ; *e; ++e) envText.emplace_back(*e);
  std::vector<char*> args, envp;
  for (auto& a : argText) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

RunResult Run(const std::vector<std::string>& argv, const std::string& stdinText) {
  RunResult r;
  if (argv.empty()) return r;
  int outPipe[2], errPipe[2], inPipe[2];
  if (pipe(outPipe) || pipe(errPipe) || pipe(inPipe)) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]})
    posix_spawn_file_actions_addclose(&fa, fd);
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(outPipe[1]);
  close(errPipe[1]);
  close(inPipe[0]);
  if (rc != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    close(inPipe[1]);
    r.err = std::strerror(rc);
    return r;
  }
  std::thread writer([&] {
    size_t off = 0;
    while (off < stdinText.size()) {
      ssize_t n = write(inPipe[1], stdinText.data() + off, stdinText.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    close(inPipe[1]);
  });
  std::string err;
  std::thread errReader([&] { err = Slurp(errPipe[0]); });
  r.out = Slurp(outPipe[0]);
  errReader.join();
  writer.join();
  r.err = std::move(err);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

RunResult Probe(const std::vector<std::string>& args) {
  std::vector<std::string> argv{(BinDir() / "velunor-probe").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv);
}

std::string RiffFaults(const fs::path& file) {
  const RunResult r = Run({"python3", (FixturesDir() / "riff_walk.py").string(), file.string()});
  if (r.exitCode == 0 && r.out == "ok\n") return {};
  return file.string() + ": " + r.out + r.err;
}

bool RunUnprivileged(const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (::geteuid() == 0) {
      const struct passwd* nobody = getpwnam("nobody");
      const uid_t uid = nobody ? nobody->pw_uid : 65534;
      const gid_t gid = nobody ? nobody->pw_gid : 65534;
      if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(3);
    }
    int code = 0;
    try {
      body();
      code = ::testing::Test::HasFailure() ? 1 : 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "unprivileged body threw: %s\n", e.what());
      code = 2;
    } catch (...) {
      code = 2;
    }
    std::fflush(nullptr);
    _exit(code);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + p.string());
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + p.string());
}

std::vector<int16_t> WavDataWords(const fs::path& p) {
  const std::vector<uint8_t> b = ReadBytes(p);
  for (size_t pos = 12; pos + 8 <= b.size();) {
    const uint32_t size = b[pos + 4] | b[pos + 5] << 8 | b[pos + 6] << 16 | static_cast<uint32_t>(b[pos + 7]) << 24;
    if (std::string(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos) + 4) == "data") {
      std::vector<int16_t> w;
      for (size_t i = pos + 8; i + 1 < pos + 8 + size && i + 1 < b.size(); i += 2)
        w.push_back(static_cast<int16_t>(b[i] | b[i + 1] << 8));
      return w;
    }
    pos += 8 + size + (size & 1);
  }
  return {};
}

std::string ReadText(const fs::path& p) {
  auto b = ReadBytes(p);
  return std::string(b.begin(), b.end());
}

void WriteText(const fs::path& p, const std::string& text) {
  WriteBytes(p, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string Sha256(const fs::path& p) { return Run({"sha256sum", p.string()}).out.substr(0, 64); }

fs::path BinDir() {
  if (const char* d = std::getenv("VELUNOR_BIN_DIR")) return d;
  return VELUNOR_BIN_DIR;
}

fs::path FixturesDir() { return VELUNOR_TEST_FIXTURES; }

std::vector<std::vector<std::string>> TsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream l(line);
    for (std::string c; std::getline(l, c, '\t');) cells.push_back(c);
    rows.push_back(cells);
  }
  return rows;
}

}  // namespace testsupport
