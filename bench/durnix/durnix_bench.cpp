// Hot routines of durnix, each beside its baseline measured in the same run: memcpy of the same bytes for
// the buffer routines, the emphasis filters, the dot products, the integer FIR filter and Giga decoding,
// and sox's rate conversion of the same file for the resampler. After the runs each routine is printed as a
// ratio to its baseline (time / baseline). The whole-buffer routines run on 1 MB and on 64 MB (beyond the
// caches, as a long sample), the others on 1 MB.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../ratio_reporter.h"
#include "dsp/kernels.h"
#include "durnix/durnix.h"

// Times pairs of loops whose names differ only by a " vs ..." ending, so that the reporter can
// match them by name and divide their times. main registers all the pairs first, then the library
// runs them, and the ratios come out once the last run is done. Inputs come from fixed seeds or a
// formula, so repeated runs work on the same data. The resampler and its sox baseline share one
// set of samples, made on first use and removed at exit. The sox baseline runs as a child process
// with this process's environment, so sox must be on the PATH.
extern char** environ;

namespace {

// A power of two, so it divides into whole elements for each loop: 524,288 16-bit samples or
// 262,144 floats.
constexpr size_t kBytes = 1 << 20;
// The whole-buffer routines also run on buffers far larger than the caches, as a long sample is.
constexpr size_t kBigBytes = size_t{64} << 20;

// The seed is fixed, so two calls with the same n return the same bytes; Interleaving's left and
// right channels are therefore equal.
std::vector<uint8_t> RandomBytes(size_t n) {
  std::mt19937 rng(1);
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i += 4) {
    const uint32_t r = rng();
    // The generator gives four bytes at a time; the min cuts the last copy short when n is not a
    // multiple of 4, so n = 10 copies 4, 4 and 2 bytes.
    std::memcpy(v.data() + i, &r, std::min<size_t>(4, n - i));
  }
  return v;
}

void Memcpy(benchmark::State& st, size_t bytes) {
  const auto src = RandomBytes(bytes);
  std::vector<uint8_t> dst(bytes);
  for (auto _ : st) {
    std::memcpy(dst.data(), src.data(), bytes);
    // Nothing reads dst, so without this line and the clobber the compiler could drop the copy and
    // the loop would time nothing.
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}

template <typename F>
void InPlace(benchmark::State& st, F f, size_t bytes) {
  // Filled once, before the timing. Each iteration then works on what the one before left in the
  // buffer, so f must cost the same whatever the bytes are.
  auto buf = RandomBytes(bytes);
  for (auto _ : st) {
    // The routines take a 32-bit length; the largest buffer here, 67,108,864 bytes, fits.
    f(buf.data(), static_cast<int32_t>(bytes));
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}

// One body for both directions: split reads stereo and writes l and r, otherwise left and right
// are read and stereo is overwritten. The length passed is that of one channel, half of bytes,
// while the throughput counts the stereo size once.
void Interleaving(benchmark::State& st, bool split, size_t bytes) {
  const auto left = RandomBytes(bytes / 2), right = RandomBytes(bytes / 2);
  std::vector<uint8_t> stereo = RandomBytes(bytes), l(bytes / 2), r(bytes / 2);
  const auto half = static_cast<int32_t>(bytes / 2);
  for (auto _ : st) {
    if (split) UnInterleave(stereo.data(), l.data(), r.data(), half, 3);
    else Interleave(stereo.data(), left.data(), right.data(), half, 3);
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * bytes));
}

void Emphasis(benchmark::State& st, int32_t (*f)(int16_t*, int32_t)) {
  const auto src = RandomBytes(kBytes);
  std::vector<int16_t> s(kBytes / 2);
  for (auto _ : st) {
    // The filter changes its samples in place, so each run gets the source back first; otherwise
    // it would filter its own output again and again. The restoring copy is kept out of the
    // measured time.
    st.PauseTiming();
    std::memcpy(s.data(), src.data(), kBytes);
    st.ResumeTiming();
    f(s.data(), static_cast<int32_t>(s.size()));
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kBytes));
}

// Compressed mono and stereo blocks of a smooth signal, decoded block by block.
void Giga(benchmark::State& st, bool baseline) {
  std::vector<uint8_t> blocks;
  const int kBlocks = 64;
  for (int b = 0; b < kBlocks; ++b) {
    // Ten header bytes, the same for each block; the 4,096 data bytes pushed below bring a block
    // to 4,106, the stride and the length used in the timed loop.
    std::vector<uint8_t> blk{1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    std::mt19937 rng(static_cast<uint32_t>(b));
    // Small signed steps from -3 to 3, stored as bytes: a remainder of 0 becomes -3 and is stored
    // as 253, a remainder of 5 becomes 2. Seeding with the block number gives each block its own
    // steps, the same in each run.
    for (int k = 0; k < 2048 * 2; ++k) blk.push_back(static_cast<uint8_t>(static_cast<int8_t>(rng() % 7) - 3));
    blocks.insert(blocks.end(), blk.begin(), blk.end());
  }
  std::vector<int16_t> out(2048 * 2);
  const size_t outBytes = out.size() * 2;
  for (auto _ : st) {
    for (int b = 0; b < kBlocks; ++b) {
      const uint8_t* p = blocks.data() + static_cast<size_t>(b) * 4106;
      if (baseline) std::memcpy(out.data(), p + 10, outBytes);
      else DecompressGigaWaveMB(p, 4106, out.data(), static_cast<int32_t>(out.size()), 2);
      benchmark::DoNotOptimize(out.data());
      benchmark::ClobberMemory();
    }
  }
  // Counts the size of the output, not of the compressed input: 64 blocks of 8,192 bytes are
  // 524,288 bytes per iteration.
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kBlocks * outBytes));
}

// Ten seconds of a 1 kHz sine at 44,100 Hz, converted to 48,000 Hz.
struct ResampleInput {
  std::vector<int16_t> samples;
  std::filesystem::path raw, out;
  ResampleInput() {
    samples.resize(441000);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * 1000 * i / 44100.0)));
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/durnix-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    raw = std::filesystem::path(dir) / "in.raw";
    out = std::filesystem::path(dir) / "out.raw";
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete before sox opens it.
    std::ofstream(raw, std::ios::binary).write(reinterpret_cast<const char*>(samples.data()),
                                               static_cast<std::streamsize>(samples.size() * 2));
  }
  // Removes the whole temporary folder, with the output sox wrote there.
  ~ResampleInput() { std::filesystem::remove_all(raw.parent_path()); }
};
ResampleInput& Input() {
  // Built on the first call, so a run whose filter leaves out both resampling benchmarks creates
  // no files; destroyed at normal program exit.
  static ResampleInput in;
  return in;
}

void Resample(benchmark::State& st) {
  auto& in = Input();
  const int32_t bytes = static_cast<int32_t>(in.samples.size() * 2);
  // Room for twice the input. The 441,000 samples become about 480,000 at 48,000 Hz, or 960,000
  // bytes, well inside the 1,764,000 given.
  std::vector<uint8_t> out(static_cast<size_t>(bytes) * 2);
  for (auto _ : st) {
    benchmark::DoNotOptimize(ResampleWave(reinterpret_cast<const uint8_t*>(in.samples.data()), out.data(), 44100,
                                          48000, 0.8f, bytes, static_cast<int32_t>(out.size())));
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * bytes);
}

void Sox(benchmark::State& st) {
  auto& in = Input();
  // Raw files have no header, so rate, encoding, width and channels are spelled out for both input
  // and output. -D turns dithering off.
  std::vector<std::string> args{"sox", "-D", "-t", "raw", "-r", "44100", "-e", "signed", "-b", "16", "-c", "1",
                                in.raw.string(), "-t", "raw", "-r", "48000", "-e", "signed", "-b", "16", "-c",
                                "1", in.out.string(), "rate", "-h"};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must stay alive and unchanged until the last
  // spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto _ : st) {
    pid_t pid;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0) {
      // A run marked with an error is left out of the reporter's times, so no ratio is printed
      // from a failed baseline.
      st.SkipWithError("sox cannot be started");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Also catches a child ended by a signal, which has no exit status to read.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      st.SkipWithError("sox failed");
      break;
    }
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * in.samples.size() * 2));
}

// Dot products over 1 MB of floats (stride 2 reads every second value of 2 MB).
void Dot(benchmark::State& st, int32_t stride) {
  const size_t n = kBytes / sizeof(float);
  // a is stretched by the stride so that n products stay in range: with stride 2 the last index
  // read is 2 * 262,143 = 524,286 of 524,288.
  std::vector<float> a(n * static_cast<size_t>(stride)), b(n);
  std::mt19937 rng(2);
  // Values from -1 to 1 in steps of 0.001: a remainder of 1500 gives 0.5.
  for (float& x : a) x = static_cast<float>(rng() % 2001) / 1000.0f - 1.0f;
  for (float& x : b) x = static_cast<float>(rng() % 2001) / 1000.0f - 1.0f;
  for (auto _ : st) {
    float sum = 0;
    if (stride == 1) DotProduct(a.data(), b.data(), static_cast<int32_t>(n), &sum);
    else DotProductStrided(a.data(), stride, b.data(), static_cast<int32_t>(n), &sum);
    benchmark::DoNotOptimize(sum);
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kBytes));
}

// The 19-tap integer FIR filter over 1 MB of samples.
void Fir(benchmark::State& st) {
  const auto src = RandomBytes(kBytes);
  // Filtering n samples with 19 taps yields n + 18 values; the extra 18 places take the tail that
  // Flush writes after the block.
  std::vector<int16_t> in(kBytes / 2), out(kBytes / 2 + 18);
  std::memcpy(in.data(), src.data(), kBytes);
  durnix::IntFirFilter f({1, -2, 5, -11, 25, -65, 176, -460, 9981, 32767, 9981, -460, 176, -65, 25, -11, 5, -2, 1});
  for (auto _ : st) {
    f.Block(in.data(), out.data(), in.size());
    f.Flush(out.data() + in.size());
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * kBytes));
}

}  // namespace

int main(int argc, char** argv) {
  using benchmark::RegisterBenchmark;
  // The whole-buffer routines on 1 MB (in the caches) and on 64 MB ("... 64MB").
  for (const size_t bytes : {kBytes, kBigBytes}) {
    // The size goes before " vs memcpy", giving "Reverse 64MB" and "Reverse 64MB vs memcpy". The
    // reporter looks for the routine's name followed directly by " vs ", so the 1 MB and 64 MB
    // runs never mix.
    const std::string size = bytes == kBytes ? "" : " 64MB";
    auto inPlace = [&](const char* name, void (*f)(uint8_t*, int32_t)) {
      // f and bytes are captured by value because the benchmark runs long after this loop has
      // ended.
      RegisterBenchmark((name + size).c_str(), [f, bytes](benchmark::State& s) { InPlace(s, f, bytes); });
      RegisterBenchmark((name + size + " vs memcpy").c_str(), [bytes](benchmark::State& s) { Memcpy(s, bytes); });
    };
    inPlace("SwapArray", SwapArray);
    inPlace("SwapArray24", SwapArray24);
    inPlace("Reverse", Reverse);
    for (const bool split : {false, true}) {
      const std::string name = split ? "UnInterleave" : "Interleave";
      RegisterBenchmark((name + size).c_str(), [split, bytes](benchmark::State& s) { Interleaving(s, split, bytes); });
      RegisterBenchmark((name + size + " vs memcpy").c_str(), [bytes](benchmark::State& s) { Memcpy(s, bytes); });
    }
  }
  RegisterBenchmark("Preemph", [](benchmark::State& s) { Emphasis(s, Preemph); });
  RegisterBenchmark("Preemph vs memcpy", [](benchmark::State& s) { Memcpy(s, kBytes); });
  RegisterBenchmark("Deemph", [](benchmark::State& s) { Emphasis(s, Deemph); });
  RegisterBenchmark("Deemph vs memcpy", [](benchmark::State& s) { Memcpy(s, kBytes); });
  RegisterBenchmark("DecompressGigaWaveMB", [](benchmark::State& s) { Giga(s, false); });
  RegisterBenchmark("DecompressGigaWaveMB vs memcpy", [](benchmark::State& s) { Giga(s, true); });
  RegisterBenchmark("DotProduct", [](benchmark::State& s) { Dot(s, 1); });
  RegisterBenchmark("DotProduct vs memcpy", [](benchmark::State& s) { Memcpy(s, kBytes); });
  RegisterBenchmark("DotProductStrided", [](benchmark::State& s) { Dot(s, 2); });
  RegisterBenchmark("DotProductStrided vs memcpy", [](benchmark::State& s) { Memcpy(s, kBytes); });
  RegisterBenchmark("IntFirFilter", Fir);
  RegisterBenchmark("IntFirFilter vs memcpy", [](benchmark::State& s) { Memcpy(s, kBytes); });
  // Both runs of a pair need the same unit, since the reporter divides times already scaled to it.
  // Wall time matters for sox, whose work is done in a child and does not show in this process's
  // CPU time.
  RegisterBenchmark("ResampleWave", Resample)->Unit(benchmark::kMillisecond)->UseRealTime();
  RegisterBenchmark("ResampleWave vs sox", Sox)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
