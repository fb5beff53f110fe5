// The translation roads, each run as a child process (velunor-probe translate, batch answers) into a fresh
// folder, and beside each run what writing its output durably costs: `cp -r` of the folder it left into a
// fresh folder on the same file system followed by `sync -f`.
//   FantomArchive: the source into a Fantom archive (target 305). The source is VELUNOR_BENCH_SF2 when set,
//     else the largest SoundFont in /usr/share/sounds/sf2 that is larger than TimGM6mb.sf2, else one
//     generated with many long samples (the SoundFont fixture builder).
//   XV5080: the same source into XV-5080 (target 237).
//   Gig: the same source into .gig (target 202).
//   FantomCard: TimGM6mb.sf2 (VELUNOR_BENCH_CARD_SF2 when set) into an empty card (a folder with Roland and
//     Tmp).
// Beside them, `cp` of the source's sample bytes as one file, as before. Every timed run, translation or copy,
// starts on a settled file system (Settle), so none pays for what the set-up or an earlier run left to write.
//
// After the runs, for each road: the wall time as a ratio to the copy of its output with the sync, the CPU time
// of the translation (user + system of the child) as a ratio to the FantomArchive run's, and the peak memory
// (the child's maximum resident size), each with the road's goal where it has one. The machine's load average
// is printed first: compare the ratios, not the times.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ChildResult {
  int status = -1;
  long maxRssKB = 0;
  double cpuSeconds = 0;  // user + system
};

// Runs a program with an argument vector; stdout and stderr go to /dev/null.
ChildResult Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.push_back(*e);
  envText.insert(envText.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ChildResult r;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
    struct rusage ru {};
    if (wait4(pid, &r.status, 0, &ru) == pid) {
      r.maxRssKB = ru.ru_maxrss;
      r.cpuSeconds = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    }
  }
  posix_spawn_file_actions_destroy(&fa);
  return r;
}

uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The offset and size of the sample data (the "smpl" chunk of the "sdta" list); 0 and 0 when absent.
std::pair<uint64_t, uint64_t> SampleData(const fs::path& sf2) {
  std::ifstream in(sf2, std::ios::binary);
  std::string head(12, '\0');
  in.read(head.data(), 12);
  uint64_t pos = 12;
  const uint64_t end = fs::file_size(sf2);
  while (pos + 8 <= end) {
    std::string h(12, '\0');
    in.seekg(static_cast<std::streamoff>(pos));
    in.read(h.data(), 12);
    const uint32_t size = U32(h, 4);
    if (h.compare(0, 4, "LIST") == 0 && h.compare(8, 4, "sdta") == 0) {
      uint64_t p = pos + 12;
      while (p + 8 <= pos + 8 + size) {
        std::string c(8, '\0');
        in.seekg(static_cast<std::streamoff>(p));
        in.read(c.data(), 8);
        if (c.compare(0, 4, "smpl") == 0) return {p + 8, U32(c, 4)};
        p += 8 + U32(c, 4) + (U32(c, 4) & 1);
      }
    }
    pos += 8 + size + (size & 1);
  }
  return {0, 0};
}

fs::path g_work;  // private folder of this run

// Writes out what earlier steps left dirty on the work folder's file system (the set-up's sample files, the
// removal of an earlier run's output) before a timed run starts, so that neither a translation nor its copy
// pays for another step's writes. Untimed.
void Settle() {
  const int fd = ::open(g_work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

// One translation benchmark: its source, the source's sample bytes as one file (for the copy), and the
// peak memory of its last translation.
struct Bench {
  std::string name;
  fs::path source;
  fs::path samples;
  bool card = false;  // into an empty card, else into an archive root
  std::string target;
  ChildResult last;
  double cpuSeconds = 0;  // summed over the runs
  int runs = 0;
  fs::path output;  // what the last translation left in its destination
};
std::vector<Bench> g_benches;

// 96 mono samples of 8 s each (about 68 MB of sample data), one preset per 4 samples.
fs::path GenerateSoundFont() {
  const fs::path desc = g_work / "big.json", out = g_work / "big.sf2";
  std::ofstream s(desc);
  s << "{\"name\":\"Bench\",\"samples\":[";
  const int kSamples = 96;
  for (int i = 0; i < kSamples; ++i)
    s << (i ? "," : "") << "{\"name\":\"S" << i << "\",\"frames\":352800,\"rate\":44100,\"key\":" << 36 + i % 48
      << ",\"correction\":0,\"loop\":[1000,350000],\"type\":1,\"link\":0,\"seed\":" << i + 1 << "}";
  s << "],\"instruments\":[";
  for (int i = 0; i < kSamples / 4; ++i) {
    s << (i ? "," : "") << "{\"name\":\"I" << i << "\",\"zones\":[";
    for (int z = 0; z < 4; ++z)
      s << (z ? "," : "") << "{\"gens\":[[43,[" << z * 32 << "," << z * 32 + 31 << "]]],\"sample\":" << i * 4 + z << "}";
    s << "]}";
  }
  s << "],\"presets\":[";
  for (int i = 0; i < kSamples / 4; ++i)
    s << (i ? "," : "") << "{\"name\":\"P" << i << "\",\"program\":" << i << ",\"bank\":0,\"zones\":[{\"gens\":[],"
      << "\"instrument\":" << i << "}]}";
  s << "]}";
  s.close();
  const ChildResult r = Spawn({"python3", VELUNOR_FIXTURES_DIR "/make_sf2.py", desc.string(), out.string()});
  if (r.status != 0 || !fs::exists(out)) {
    std::fprintf(stderr, "could not generate a SoundFont\n");
    std::exit(1);
  }
  return out;
}

fs::path ChooseSource() {
  if (const char* env = std::getenv("VELUNOR_BENCH_SF2"); env && *env) return env;
  const fs::path system = "/usr/share/sounds/sf2";
  uint64_t floor = 0;
  std::error_code ec;
  if (fs::exists(system / "TimGM6mb.sf2", ec)) floor = fs::file_size(system / "TimGM6mb.sf2", ec);
  fs::path best;
  uint64_t bestSize = floor;
  for (fs::directory_iterator it(system, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() != ".sf2" || fs::is_symlink(it->path(), ec)) continue;
    const uint64_t size = fs::file_size(it->path(), ec);
    if (!ec && size > bestSize) best = it->path(), bestSize = size;
  }
  return best.empty() ? GenerateSoundFont() : best;
}

void Translate(benchmark::State& st, Bench& b) {
  int n = 0;
  for (auto _ : st) {
    st.PauseTiming();
    const fs::path dest = g_work / (b.name + "-dest" + std::to_string(n));
    const fs::path home = g_work / (b.name + "-home" + std::to_string(n++));
    fs::create_directories(dest);
    if (b.card) {
      fs::create_directories(dest / "Roland");
      fs::create_directories(dest / "Tmp");
    }
    fs::create_directories(home);
    Settle();
    st.ResumeTiming();
    b.last = Spawn({VELUNOR_PROBE, "translate", b.source.string(), "--target", b.target, "--dest", dest.string()},
                   {"VELUNOR_HOME=" + home.string()});
    st.PauseTiming();
    b.cpuSeconds += b.last.cpuSeconds;
    ++b.runs;
    if (b.last.status != 0) st.SkipWithError("the translation failed");
    b.output = g_work / (b.name + "-output");
    fs::remove_all(b.output);
    fs::rename(dest, b.output);
    fs::remove_all(home);
    st.ResumeTiming();
  }
  st.counters["peak_MB"] = static_cast<double>(b.last.maxRssKB) / 1024.0;
  st.counters["cpu_s"] = b.runs ? b.cpuSeconds / b.runs : 0.0;
}

void Copy(benchmark::State& st, const Bench& b) {
  int n = 0;
  for (auto _ : st) {
    st.PauseTiming();
    Settle();
    st.ResumeTiming();
    const fs::path dest = g_work / (b.name + "-copy" + std::to_string(n++));
    const ChildResult r = Spawn({"cp", b.samples.string(), dest.string()});
    st.PauseTiming();
    if (r.status != 0) st.SkipWithError("cp failed");
    fs::remove(dest);
    st.ResumeTiming();
  }
}

// cp -r of the last translation's output folder into a fresh folder, then sync -f of that folder's file
// system: the output written durably.
void CopyOutput(benchmark::State& st, const Bench& b) {
  int n = 0;
  for (auto _ : st) {
    st.PauseTiming();
    Settle();
    st.ResumeTiming();
    const fs::path dest = g_work / (b.name + "-copyout" + std::to_string(n++));
    const ChildResult r = Spawn({"sh", "-c", "cp -r \"$1\" \"$2\" && sync -f \"$2\"", "sh", b.output.string(),
                                 dest.string()});
    st.PauseTiming();
    if (r.status != 0) st.SkipWithError("cp -r + sync -f failed");
    fs::remove_all(dest);
    st.ResumeTiming();
  }
}

size_t CountFiles(const fs::path& folder) {
  size_t n = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) ++n;
  return n;
}

// The goals each road is held to, printed beside its figures (0: the road has none for that figure).
struct Goals {
  double wall = 0, cpu = 0, peakMB = 0;
};
Goals GoalsOf(const std::string& name) {
  if (name == "FantomArchive" || name == "FantomCard") return {2, 0, 0};
  if (name == "XV5080") return {2, 2, 0};
  if (name == "Gig") return {0, 1.5, 64};
  return {};
}
std::string Target(double goal) {
  if (goal <= 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, " (target <= %g)", goal);
  return text;
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs)
      if (!r.error_occurred) times_[r.run_name.function_name] = r.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\nload average %.2f %.2f %.2f on %ld processors\n", load[0], load[1], load[2],
                sysconf(_SC_NPROCESSORS_ONLN));
    const Bench* fantom = nullptr;
    for (const Bench& b : g_benches)
      if (b.name == "FantomArchive" && b.runs > 0) fantom = &b;
    for (const Bench& b : g_benches) {
      const double t = times_[b.name], c = times_[b.name + " vs cp"], r = times_[b.name + " vs cp -r + sync -f"];
      const double source = static_cast<double>(fs::file_size(b.source));
      const double peak = static_cast<double>(b.last.maxRssKB) * 1024.0;
      const double cpu = b.runs ? b.cpuSeconds / b.runs : 0.0;
      std::printf("\n%s (target %s): %s, %.1f MB, sample data %.1f MB\n", b.name.c_str(), b.target.c_str(),
                  b.source.c_str(), source / 1048576.0, static_cast<double>(fs::file_size(b.samples)) / 1048576.0);
      const Goals g = GoalsOf(b.name);
      if (r > 0)
        std::printf("%-28s %10.2f x cp -r + sync -f of the %zu files it leaves%s\n", "wall time", t / r,
                    CountFiles(b.output), Target(g.wall).c_str());
      if (c > 0) std::printf("%-28s %10.2f x cp of the sample bytes\n", "wall time", t / c);
      if (fantom != nullptr && fantom->cpuSeconds > 0)
        std::printf("%-28s %10.2f x the FantomArchive run's (%.2f s)%s\n", "CPU time",
                    cpu / (fantom->cpuSeconds / fantom->runs), cpu, Target(g.cpu).c_str());
      std::printf("%-28s %10.1f MB (%.2f x source)%s\n", "peak memory", peak / 1048576.0, peak / source,
                  g.peakMB > 0 ? (" (target <= " + std::to_string(static_cast<int>(g.peakMB)) + " MB)").c_str() : "");
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/velunor-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  g_work = pattern;
  const char* card = std::getenv("VELUNOR_BENCH_CARD_SF2");
  const fs::path source = ChooseSource();
  const fs::path cardSource = card && *card ? fs::path(card) : fs::path("/usr/share/sounds/sf2/TimGM6mb.sf2");
  g_benches.push_back({"FantomArchive", source, {}, false, "305", {}, 0, 0, {}});
  g_benches.push_back({"XV5080", source, {}, false, "237", {}, 0, 0, {}});
  g_benches.push_back({"Gig", source, {}, false, "202", {}, 0, 0, {}});
  g_benches.push_back({"FantomCard", cardSource, {}, true, "305", {}, 0, 0, {}});
  for (Bench& b : g_benches) {
    const auto [offset, size] = SampleData(b.source);
    if (size == 0) {
      std::fprintf(stderr, "%s has no sample data\n", b.source.c_str());
      return 1;
    }
    // The sample bytes as one file: what a plain copy of the same data costs.
    b.samples = g_work / (b.name + "-samples.raw");
    std::ifstream in(b.source, std::ios::binary);
    std::ofstream out(b.samples, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> chunk(1 << 20);
    for (uint64_t left = size; left > 0;) {
      const auto n = static_cast<std::streamsize>(std::min<uint64_t>(left, chunk.size()));
      in.read(chunk.data(), n);
      out.write(chunk.data(), n);
      left -= static_cast<uint64_t>(n);
    }
  }
  for (Bench& b : g_benches) {
    benchmark::RegisterBenchmark(b.name.c_str(), [&b](benchmark::State& st) { Translate(st, b); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark((b.name + " vs cp").c_str(), [&b](benchmark::State& st) { Copy(st, b); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark((b.name + " vs cp -r + sync -f").c_str(),
                                 [&b](benchmark::State& st) { CopyOutput(st, b); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_work, ec);
}
