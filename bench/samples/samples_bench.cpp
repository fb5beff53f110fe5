// The sample-processing tools over a long stereo file (60 s at 44,100 Hz, 16 bits), each beside sox doing
// the same work on the same file in the same run: normalize (sox "norm"), the Roland emphasis (sox "fir"
// with the same 31 taps) and a pitch change by resampling (sox "rate -h" to the same rate). Both sides read
// the file and write their result; ours rewrites it in place with its backup. After the runs each tool is
// printed as a ratio to its sox baseline (time / baseline).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../ratio_reporter.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/dsp_engine.h"
#include "samples/samplefiletools.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

bool Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Files {
  fs::path dir, source, work, out;
  Files() {
    char tmpl[] = "/tmp/velunor-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
    source = dir / "source.wav";
    work = dir / "work.wav";
    out = dir / "out.wav";
    setenv("VELUNOR_HOME", dir.c_str(), 1);
    if (!Spawn({"sox", "-D", "-n", "-r", "44100", "-b", "16", "-c", "2", source.string(), "synth", "60", "sine",
                "440", "sine", "660", "vol", "0.25"}))
      std::abort();
  }
  ~Files() { fs::remove_all(dir); }
  // A fresh copy of the quiet source for the next run.
  void Reset() const { fs::copy_file(source, work, fs::copy_options::overwrite_existing); }
};

Files& Input() {
  static Files f;
  return f;
}

const char* kPreemphTaps =
    "-1,1,-2,5,-9,17,-33,63,-124,246,-493,1008,-2130,4751,-11659,32767,-11659,4751,-2130,1008,-493,246,-124,63,"
    "-33,17,-9,5,-2,1,-1";

// The sox "fir" coefficients: the taps over their sum.
std::vector<std::string> FirCoefficients() {
  std::vector<std::string> out;
  std::string all = kPreemphTaps;
  for (size_t p = 0; p < all.size();) {
    const size_t q = all.find(',', p);
    const std::string t = all.substr(p, q == std::string::npos ? std::string::npos : q - p);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9f", std::stod(t) / 16047.0);
    out.push_back(buf);
    if (q == std::string::npos) break;
    p = q + 1;
  }
  return out;
}

void Ours(benchmark::State& st, int32_t op) {
  const Files& f = Input();
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  for (auto _ : st) {
    st.PauseTiming();
    f.Reset();
    st.ResumeTiming();
    velunor::ByteBuffer image;
    velunor::ProcessSampleFile(asker, f.work.string(), image, op, velunor::kProcessQuiet);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * fs::file_size(f.source)));
}

void Pitch(benchmark::State& st) {
  const Files& f = Input();
  for (auto _ : st) {
    st.PauseTiming();
    f.Reset();
    st.ResumeTiming();
    velunor::PitchAdjustSampleFile(f.work.string(), 41624);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * fs::file_size(f.source)));
}

void Sox(benchmark::State& st, std::vector<std::string> effect) {
  const Files& f = Input();
  std::vector<std::string> args{"sox", "-D", f.source.string(), f.out.string()};
  args.insert(args.end(), effect.begin(), effect.end());
  for (auto _ : st)
    if (!Spawn(args)) {
      st.SkipWithError("sox failed");
      break;
    }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * fs::file_size(f.source)));
}

}  // namespace

int main(int argc, char** argv) {
  using benchmark::RegisterBenchmark;
  std::vector<std::string> fir{"fir"};
  for (const auto& c : FirCoefficients()) fir.push_back(c);
  RegisterBenchmark("Normalize", [](benchmark::State& s) { Ours(s, velunor::dspop::kNormalize); })
      ->Unit(benchmark::kMillisecond)->UseRealTime();
  RegisterBenchmark("Normalize vs sox norm", [](benchmark::State& s) { Sox(s, {"norm"}); })
      ->Unit(benchmark::kMillisecond)->UseRealTime();
  RegisterBenchmark("Emphasis", [](benchmark::State& s) { Ours(s, velunor::dspop::kEmphasis); })
      ->Unit(benchmark::kMillisecond)->UseRealTime();
  RegisterBenchmark("Emphasis vs sox fir", [fir](benchmark::State& s) { Sox(s, fir); })
      ->Unit(benchmark::kMillisecond)->UseRealTime();
  RegisterBenchmark("PitchAdjust", Pitch)->Unit(benchmark::kMillisecond)->UseRealTime();
  RegisterBenchmark("PitchAdjust vs sox rate", [](benchmark::State& s) { Sox(s, {"rate", "-h", "41624"}); })
      ->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter("x sox");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
