// The name pass of the Macintosh disk index over a volume of 10,000 sample files in 20 folders (made once
// with hfsutils), beside hls -R listing the same volume (its start included, as the baseline runs as a
// child process). Target: at most three times the listing.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/samplecell/mac_index.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "../ratio_reporter.h"

namespace {

namespace fs = std::filesystem;

const fs::path& Folder() {
  static const fs::path f = [] {
    const fs::path p = fs::temp_directory_path() / ("velunor_bench_mac_" + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
  }();
  return f;
}

bool RunArgs(const std::vector<std::string>& args, bool quiet = true) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (quiet) {
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    }
    setenv("HOME", Folder().c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string& Image() {
  static const std::string img = [] {
    const std::string p = (Folder() / "mac.img").string();
    std::ofstream(p, std::ios::binary).seekp((512 << 20) - 1).put('\0');  // sparse; a catalogue this size fits the extents of a volume this size
    // 500 small files to copy into each folder by one hcopy run.
    const fs::path src = Folder() / "src";
    fs::create_directories(src);
    std::vector<std::string> copy{"hcopy", "-r"};
    for (int f = 0; f < 500; ++f) {
      std::ofstream((src / ("S" + std::to_string(f))).string(), std::ios::binary) << "FORM";
      copy.push_back((src / ("S" + std::to_string(f))).string());
    }
    bool ok = RunArgs({"hformat", "-l", "Bench", p});
    for (int folder = 0; ok && folder < 20; ++folder) {
      const std::string name = ":F" + std::to_string(folder);
      std::vector<std::string> run = copy, type{"hattrib", "-t", "AIFF"};
      run.push_back(name + ":");
      for (int f = 0; f < 500; ++f) type.push_back(name + ":S" + std::to_string(f));
      ok = RunArgs({"hmkdir", name}) && RunArgs(run) && RunArgs(type);
    }
    RunArgs({"humount"});
    if (!ok) return std::string();
    return p;
  }();
  return img;
}

void NamePass(benchmark::State& state) {
  setenv("VELUNOR_HOME", Folder().c_str(), 1);
  const std::string& img = Image();
  if (img.empty()) {
    state.SkipWithError("hfsutils could not make the volume");
    return;
  }
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  {
    // The volume holds what the bench claims: every file indexed.
    velunor::MacDisk disk;
    velunor::IndexSampleCellDisk(asker, img, disk);
    if (velunor::ReadSettingsSection(velunor::SettingsRoot(), disk.indexKey).size() != 10001) {
      state.SkipWithError("the volume does not hold 10,000 indexed files");
      return;
    }
  }
  for (auto _ : state) {
    state.PauseTiming();  // the index of the last run goes
    velunor::DeleteSettingsSection(velunor::SettingsRoot(), velunor::kMacDiskIndexes);
    state.ResumeTiming();
    velunor::MacDisk disk;
    benchmark::DoNotOptimize(velunor::IndexSampleCellDisk(asker, img, disk));
  }
}

void HlsListing(benchmark::State& state) {
  const std::string& img = Image();
  if (img.empty() || !RunArgs({"hmount", img})) {
    state.SkipWithError("hfsutils could not mount the volume");
    return;
  }
  for (auto _ : state)
    if (!RunArgs({"hls", "-R", ":"})) state.SkipWithError("hls failed");
  RunArgs({"humount"});
}

}  // namespace

BENCHMARK(NamePass)->Name("MacIndex")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HlsListing)->Name("MacIndex vs hls -R")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter("x hls -R");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
