#include "fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <fstream>

#include "compose/program_services.h"
#include "foundation/log.h"
#include "foundation/templates.h"
#include "platform/durnix_bind.h"

namespace velunor::fuzz {

namespace {

constexpr std::string_view kRunPrefix = "velunor-fuzz-";

// libFuzzer ends a run without running destructors: the folders of runs whose process is gone are removed
// by the next run.
void RemoveStaleRunFolders(const fs::path& base) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(base, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kRunPrefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + kRunPrefix.size(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
  }
}

fs::path MakeRunFolder() {
  // Every input is written to a file and removed again: a memory file system when there is one.
  const fs::path base = ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
  RemoveStaleRunFolders(base);
  const fs::path folder = base / (std::string(kRunPrefix) + std::to_string(::getpid()));
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (!fs::create_directory(folder, ec)) std::abort();
  return folder;
}

struct RunFolderOwner {
  fs::path path = MakeRunFolder();
  ~RunFolderOwner() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

int g_serial = 0;

// The innermost input scope alive; each one links to the one it is nested in.
InputScope*& InnermostInput() {
  static InputScope* innermost = nullptr;
  return innermost;
}

}  // namespace

const fs::path& RunFolder() {
  static RunFolderOwner owner;
  return owner.path;
}

fs::path BuildTemplateFile() { return VELUNOR_FUZZ_SAMPLER_DAT; }

void InitOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  const fs::path home = RunFolder() / "home";
  fs::create_directories(home);
  ::setenv("VELUNOR_HOME", home.c_str(), 1);
  // The readers' own temporary files stay in the run folder too.
  const fs::path temp = RunFolder() / "tmp";
  fs::create_directories(temp);
  ::setenv("TMPDIR", temp.c_str(), 1);
  SetTemplateFilePath(BuildTemplateFile());
  durnix::SetDurnixLibrary(VELUNOR_FUZZ_DURNIX);
  // Built once and kept for the process, as the program keeps its own.
  static const auto services = compose::BuildProgramServices();
}

Asker& Questions() {
  if (InputScope* in = InnermostInput()) return in->asker();
  static BatchPrompter outside;
  static PrompterAsker asker(outside);
  return asker;
}

InputScope::InputScope() : outer_(InnermostInput()) {
  prompter_.SetStatusSink(&sink_);
  InnermostInput() = this;
  InitOnce();
  std::error_code ec;
  fs::remove(LogPath(), ec);
}

InputScope::~InputScope() { InnermostInput() = outer_; }

InputFile::InputFile(std::span<const uint8_t> bytes, const std::string& fileName) {
  InitOnce();
  static const fs::path folder = [] {
    fs::create_directories(RunFolder() / "in");
    return RunFolder() / "in";
  }();
  path_ = (folder / fileName).string();
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

InputFile::~InputFile() {
  std::error_code ec;
  fs::remove(path_, ec);
}

ScratchFolder::ScratchFolder() {
  InitOnce();
  const fs::path folder = RunFolder() / ("out" + std::to_string(++g_serial));
  fs::create_directories(folder);
  path_ = folder.string() + "/";
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

Selected TakeSelector(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  return {data[0], std::span<const uint8_t>(data + 1, size - 1)};
}

}  // namespace velunor::fuzz
