// The value lists of a Kontakt text of about 10 MB with 5,000 zones (GetXMLElementList over the zone list,
// then GetXMLValueList of every zone), beside Python's xml.etree parsing the same text (the interpreter's
// start included, as the baseline runs as a child process). Target: at most twice the parse.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/soft/kontakt_text.h"
#include "../ratio_reporter.h"

namespace {

// Builds one XML text in memory and times two ways of reading it: through the two list functions
// in this process, and in a python3 child that loads the same text from a temporary file. The text
// and the file are each made once, on first use, and the file is written from the text, so both
// sides see the same bytes. main runs the pair, has the reporter divide the times, and then
// deletes the file.
const std::string& Text() {
  static const std::string text = [] {
    std::string t = "<NiSS_Program version=\"1\">\r<Zones>\r";
    for (int z = 0; z < 5000; ++z) {
      t += "<NiSS_Zone index=\"" + std::to_string(z) + "\">\r";
      // 48 values for each of 5,000 zones make 240,000 entries; zone 3, param2 holds 3 * 0.5 + 2,
      // written as 3.500000.
      for (int v = 0; v < 48; ++v)
        t += "<V name=\"param" + std::to_string(v) + "\" value=\"" + std::to_string(z * 0.5 + v) + "\"/>\r";
      t += "</NiSS_Zone>\r";
    }
    return t + "</Zones>\r</NiSS_Program>";
  }();
  return text;
}

const std::string& TextFile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "velunor_bench_zones.xml").string();
    // Binary mode keeps the carriage returns as they are, and the temporary stream closes here,
    // before a child can open the file.
    std::ofstream(p, std::ios::binary) << Text();
    return p;
  }();
  return path;
}

void ValueLists(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    std::vector<std::string> zones, names, values;
    size_t start = 0, length = 0;
    velunor::GetXMLElementList(text, "Zones", "NiSS_Zone", zones, start, length);
    size_t entries = 0;
    for (const std::string& zone : zones) {
      velunor::GetXMLValueList(zone, 0, names, values);
      // Adding up the sizes gives the loop a result to hand to DoNotOptimize.
      entries += names.size();
    }
    benchmark::DoNotOptimize(entries);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void EtreeParse(benchmark::State& state) {
  // Makes the file before the timing starts, so the first iteration does not pay for it.
  const std::string file = TextFile();
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      execlp("python3", "python3", "-c", "import sys, xml.etree.ElementTree as E; E.parse(sys.argv[1])",
             file.c_str(), static_cast<char*>(nullptr));
      // Reached only when python3 cannot be started. _exit ends the child without running the
      // parent's exit handlers, and the 127 makes the check below report the failure.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("python3 xml.etree failed");
  }
}

}  // namespace

// The name must be the exact start of the next one, up to " vs ", for the reporter to pair them.
BENCHMARK(ValueLists)->Name("ValueLists")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EtreeParse)->Name("ValueLists vs etree")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter("x etree");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::remove(TextFile().c_str());
  return 0;
}
