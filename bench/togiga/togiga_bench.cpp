// An EXS24 instrument over about 1 GB of sample files (two stereo 16-bit WAVs made by sox, VELUNOR_BENCH_MB
// megabytes in all when set) converted into .gig (velunor-probe giga-convert), beside cp of the same two
// files. Both sides run as child processes into a fresh folder per iteration. Target: at most twice the
// copy. The converter runs on default settings (a settings folder of its own).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../ratio_reporter.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program with an argument vector; its output goes to /dev/null. The exit status, -1 when it did
// not start.
int Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

fs::path g_work;

// The instrument and its two samples, made once.
bool Prepare() {
  if (!g_work.empty()) return true;
  std::string pattern = (fs::temp_directory_path() / "velunor-bench-togiga-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return false;
  g_work = pattern;
  // The converter reads its settings from a folder of its own, not from the user's.
  fs::create_directories(g_work / "home");
  setenv("VELUNOR_HOME", (g_work / "home").c_str(), 1);
  const char* mb = std::getenv("VELUNOR_BENCH_MB");
  const double total = mb ? std::atof(mb) : 1024.0;
  // Stereo 16-bit at 44.1 kHz: 176,400 bytes a second; each file holds half.
  const std::string seconds = std::to_string(total * 1024 * 1024 / 2 / 176400.0);
  const fs::path src = g_work / "src";
  fs::create_directories(src);
  for (const char* name : {"Kick.wav", "Snare.wav"})
    if (Spawn({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", (src / name).string(), "synth", seconds, "sine",
               "440"}) != 0)
      return false;
  return Spawn({"python3", VELUNOR_FIXTURES_DIR "/make_exs.py", "kit", (src / "kit.exs").string(), src.string(),
                "--vel", "0", "127"}) == 0;
}

void Fresh(const fs::path& out) {
  fs::remove_all(out);
  fs::create_directories(out);
}

void ExsToGiga(benchmark::State& state) {
  if (!Prepare()) return state.SkipWithError("cannot make the instrument");
  const fs::path out = g_work / "out";
  for (auto _ : state) {
    state.PauseTiming();
    Fresh(out);
    state.ResumeTiming();
    if (Spawn({VELUNOR_PROBE, "giga-convert", (g_work / "src" / "kit.exs").string(), "--dest", out.string()}) != 0)
      return state.SkipWithError("giga-convert failed");
  }
}

void CopySamples(benchmark::State& state) {
  if (!Prepare()) return state.SkipWithError("cannot make the instrument");
  const fs::path out = g_work / "copy";
  for (auto _ : state) {
    state.PauseTiming();
    Fresh(out);
    state.ResumeTiming();
    if (Spawn({"cp", (g_work / "src" / "Kick.wav").string(), (g_work / "src" / "Snare.wav").string(),
               out.string() + "/"}) != 0)
      return state.SkipWithError("cp failed");
  }
}

}  // namespace

BENCHMARK(ExsToGiga)->Name("ExsToGiga")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CopySamples)->Name("ExsToGiga vs cp")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter("x cp");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (!g_work.empty()) fs::remove_all(g_work);
  return 0;
}
