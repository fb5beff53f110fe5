// Translations run through velunor-probe's translate command, and what the tests read of them: the result,
// the questions asked, the trace lines of the output-object calls, soxi's answers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace translationprobe {

namespace fs = std::filesystem;
using testsupport::Probe;
using testsupport::ReadText;
using testsupport::Run;
using testsupport::RunResult;

inline void Sox(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"sox"};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = Run(argv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

inline std::string Soxi(const std::string& option, const fs::path& file) {
  const RunResult r = Run({"soxi", option, file.string()});
  EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
  std::string s = r.out;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

struct Translation {
  int result = -1;
  std::vector<std::string> asked;
  std::vector<std::string> trace;  // JSON lines
  bool wroteNothing = false;        // no file below the destination was made or changed
};

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

// The probe's JSON strings of the "asked" list (escapes kept as written).
inline std::vector<std::string> AskedOf(const std::string& json) {
  std::vector<std::string> out;
  const size_t at = json.find("\"asked\":[");
  if (at == std::string::npos) return out;
  static const std::regex kString(R"re("((?:[^"\\]|\\.)*)")re");
  const std::string rest = json.substr(at + 9);
  for (std::sregex_iterator it(rest.begin(), rest.end(), kString), end; it != end; ++it) out.push_back((*it)[1]);
  return out;
}

// source: a file, or a text such as "{IMAGE}\\PATH" passed as it is.
inline Translation Translate(const fs::path& source, const fs::path& dest, int target, const fs::path& traceFile = {},
                             const fs::path& answers = {}) {
  std::vector<std::string> args{"translate", source.string(), "--target", std::to_string(target), "--dest",
                                dest.string()};
  if (!answers.empty()) {
    args.push_back("--answers");
    args.push_back(answers.string());
  }
  if (!traceFile.empty()) {
    args.push_back("--trace");
    args.push_back(traceFile.string());
  }
  // The files below the destination (path, size, modification time), to tell whether the run wrote.
  auto picture = [&dest] {
    std::vector<std::string> files;
    std::error_code ec;
    if (fs::is_directory(dest, ec))
      for (fs::recursive_directory_iterator it(dest, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
          files.push_back(it->path().string() + "|" + std::to_string(fs::file_size(it->path(), ec)) + "|" +
                          std::to_string(fs::last_write_time(it->path(), ec).time_since_epoch().count()));
    std::sort(files.begin(), files.end());
    return files;
  };
  const std::vector<std::string> before = picture();
  const RunResult r = Probe(args);
  Translation t;
  std::smatch m;
  if (std::regex_search(r.out, m, std::regex(R"("result":(-?\d+))"))) t.result = std::stoi(m[1]);
  // A stopped translation (result 1), one that wrote nothing or one that says nothing was converted fails
  // with its reason on one line; any other succeeds.
  t.wroteNothing = picture() == before;
  const bool saidNothing = r.out.find("Nothing was converted") != std::string::npos;
  if (t.result == 1 || t.wroteNothing || saidNothing) {
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }
  t.asked = AskedOf(r.out);
  if (!traceFile.empty() && fs::exists(traceFile)) t.trace = Lines(ReadText(traceFile));
  return t;
}

inline size_t CountCalls(const Translation& t, const std::string& call) {
  return static_cast<size_t>(std::count_if(t.trace.begin(), t.trace.end(), [&](const std::string& l) {
    return l.find("{\"call\":\"" + call + "\"") == 0;
  }));
}

inline bool AskedContains(const Translation& t, const std::string& fragment) {
  return std::any_of(t.asked.begin(), t.asked.end(),
                     [&](const std::string& q) { return q.find(fragment) != std::string::npos; });
}

// An integer field of a JSON text ("name":value), the first after position from.
inline int IntField(const std::string& json, const std::string& name, size_t from = 0) {
  const size_t at = json.find("\"" + name + "\":", from);
  if (at == std::string::npos) return -99999;
  return std::atoi(json.c_str() + at + name.size() + 3);
}

// The XV-5080 sample parameter file under a folder ("" when none) and the sample records svp-dump lists in
// it (each carries a rate code); -1 when the dump fails.
inline fs::path FindSvp(const fs::path& folder) {
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().filename() == "Smpl_prm.svp") return e.path();
  return {};
}
inline int SvpSampleRecords(const fs::path& svp) {
  const RunResult dump = Probe({"svp-dump", svp.string()});
  if (dump.exitCode != 0) return -1;
  int listed = 0;
  for (size_t at = dump.out.find("\"rateCode\""); at != std::string::npos; at = dump.out.find("\"rateCode\"", at + 1))
    ++listed;
  return listed;
}

}  // namespace translationprobe
