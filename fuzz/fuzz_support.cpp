#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "foundation/log.h"
#include "foundation/templates.h"
#include "platform/durnix_bind.h"
#include "translate/services.h"

namespace velunor::fuzz {

namespace {

fs::path MakeRunFolder() {
  // Every input is written to a file and removed again: a memory file system when there is one.
  const fs::path base = ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "velunor-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

struct RunFolderOwner {
  fs::path path = MakeRunFolder();
  ~RunFolderOwner() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

int g_serial = 0;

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
  InstallProgramServices();
}

InputScope::InputScope() : scope_(prompter_, &sink_) {
  InitOnce();
  std::error_code ec;
  fs::remove(LogPath(), ec);
}

InputScope::~InputScope() = default;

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
