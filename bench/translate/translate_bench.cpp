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
// The roads run in rounds (VELUNOR_BENCH_ROUNDS, default 5): each round runs every road followed by its copies,
// so a road is measured beside its baselines and beside the FantomArchive run of the same round. After the
// rounds, for each road: the wall time as a ratio to the copy of its output with the sync, the CPU time of the
// translation (user + system of the child) as a ratio to the same round's FantomArchive run, and the peak
// memory (the child's maximum resident size), each with the road's goal where it has one. A ratio is the
// median of the rounds' ratios, with the lowest and highest beside it. The machine's load average is printed
// first: compare the ratios, not the times.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// One translation road: its source, the source's sample bytes as one file (for the copy), and what each
// round measured.
struct Bench {
  std::string name;
  fs::path source;
  fs::path samples;
  bool card = false;  // into an empty card, else into an archive root
  std::string target;
  ChildResult last;
  fs::path output;  // what the last translation left in its destination
  // Per round: the translation's wall and CPU seconds, and the wall seconds of its two copies.
  std::vector<double> wall, cpu, copyOutWall, copyWall;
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

double Seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// One translation of the road into a fresh folder with a fresh home; false when it failed.
bool Translate(Bench& b, int round) {
  const fs::path dest = g_work / (b.name + "-dest" + std::to_string(round));
  const fs::path home = g_work / (b.name + "-home" + std::to_string(round));
  fs::create_directories(dest);
  if (b.card) {
    fs::create_directories(dest / "Roland");
    fs::create_directories(dest / "Tmp");
  }
  fs::create_directories(home);
  Settle();
  const auto t0 = std::chrono::steady_clock::now();
  b.last = Spawn({VELUNOR_PROBE, "translate", b.source.string(), "--target", b.target, "--dest", dest.string()},
                 {"VELUNOR_HOME=" + home.string()});
  b.wall.push_back(Seconds(t0));
  b.cpu.push_back(b.last.cpuSeconds);
  b.output = dest;
  return b.last.status == 0;
}

// cp -r of the translation's output folder into a fresh folder, then sync -f of that folder's file system:
// the output written durably. Then cp of the source's sample bytes as one file.
bool Copies(Bench& b, int round) {
  Settle();
  const fs::path outCopy = g_work / (b.name + "-copyout" + std::to_string(round));
  auto t0 = std::chrono::steady_clock::now();
  const ChildResult r = Spawn({"sh", "-c", "cp -r \"$1\" \"$2\" && sync -f \"$2\"", "sh", b.output.string(),
                               outCopy.string()});
  b.copyOutWall.push_back(Seconds(t0));
  Settle();
  const fs::path copy = g_work / (b.name + "-copy" + std::to_string(round));
  t0 = std::chrono::steady_clock::now();
  const ChildResult c = Spawn({"cp", b.samples.string(), copy.string()});
  b.copyWall.push_back(Seconds(t0));
  return r.status == 0 && c.status == 0;
}

// Nothing a round writes is removed before the last round ends: without a journal, ext4 passes over the
// inodes freed in the last minute when it makes a file, so a run would pay for the files of the runs before
// it, the more the more files it makes.
//
// Every round runs each road and, right after it, its copies, so a road and its baselines (and the roads
// among themselves) meet the machine in the same state; the figures are the medians of the rounds' ratios.
void Rounds(benchmark::State& st) {
  int round = 0;
  for (auto _ : st) {
    for (Bench& b : g_benches) {
      if (!Translate(b, round)) {
        st.SkipWithError(("the " + b.name + " translation failed").c_str());
        return;
      }
      if (!Copies(b, round)) {
        st.SkipWithError(("the copies of " + b.name + "'s output failed").c_str());
        return;
      }
    }
    ++round;
  }
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The per-round ratios a / b.
std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (b[i] > 0) r.push_back(a[i] / b[i]);
  return r;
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

// "median (lowest .. highest)" of the rounds' ratios.
std::string Spread(const std::vector<double>& r) {
  if (r.empty()) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%10.2f  (%.2f .. %.2f)", Median(r), *std::min_element(r.begin(), r.end()),
                *std::max_element(r.begin(), r.end()));
  return text;
}

void PrintFigures() {
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  const Bench* fantom = nullptr;
  for (const Bench& b : g_benches)
    if (b.name == "FantomArchive") fantom = &b;
  std::printf("\nload average %.2f %.2f %.2f on %ld processors; %zu rounds, median (lowest .. highest) of the "
              "rounds' ratios\n", load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN),
              fantom ? fantom->wall.size() : 0);
  for (const Bench& b : g_benches) {
    if (b.wall.empty()) continue;
    const double source = static_cast<double>(fs::file_size(b.source));
    const double peak = static_cast<double>(b.last.maxRssKB) * 1024.0;
    std::printf("\n%s (target %s): %s, %.1f MB, sample data %.1f MB; median wall %.2f s, CPU %.2f s\n",
                b.name.c_str(), b.target.c_str(), b.source.c_str(), source / 1048576.0,
                static_cast<double>(fs::file_size(b.samples)) / 1048576.0, Median(b.wall), Median(b.cpu));
    const Goals g = GoalsOf(b.name);
    std::printf("%-28s %s x cp -r + sync -f of the %zu files it leaves%s\n", "wall time",
                Spread(Ratios(b.wall, b.copyOutWall)).c_str(), CountFiles(b.output), Target(g.wall).c_str());
    std::printf("%-28s %s x cp of the sample bytes\n", "wall time", Spread(Ratios(b.wall, b.copyWall)).c_str());
    if (fantom != nullptr)
      std::printf("%-28s %s x the FantomArchive run's%s\n", "CPU time", Spread(Ratios(b.cpu, fantom->cpu)).c_str(),
                  Target(g.cpu).c_str());
    std::printf("%-28s %10.1f MB (%.2f x source)%s\n", "peak memory", peak / 1048576.0, peak / source,
                g.peakMB > 0 ? (" (target <= " + std::to_string(static_cast<int>(g.peakMB)) + " MB)").c_str() : "");
  }
}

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
  g_benches.push_back({"FantomArchive", source, {}, false, "305", {}, {}, {}, {}, {}, {}});
  g_benches.push_back({"XV5080", source, {}, false, "237", {}, {}, {}, {}, {}, {}});
  g_benches.push_back({"Gig", source, {}, false, "202", {}, {}, {}, {}, {}, {}});
  g_benches.push_back({"FantomCard", cardSource, {}, true, "305", {}, {}, {}, {}, {}, {}});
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
  const char* roundsText = std::getenv("VELUNOR_BENCH_ROUNDS");
  const int rounds = roundsText && std::atoi(roundsText) > 0 ? std::atoi(roundsText) : 5;
  benchmark::RegisterBenchmark("TranslationRounds", [](benchmark::State& st) { Rounds(st); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->Iterations(rounds);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintFigures();
  std::error_code ec;
  fs::remove_all(g_work, ec);
}
