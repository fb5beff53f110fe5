// The fields of a Roland .svd or .svp file as tests/fixtures/svd_reader.py (a reader written apart from
// ours, from the file layouts) reads them: one key=value map.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace testsupport {

class SvdFields {
 public:
  // Reads the file; with prefixes only the keys that begin with one of them (see the reader's help).
  explicit SvdFields(const fs::path& file, const std::vector<std::string>& prefixes = {}) {
    std::vector<std::string> argv{"python3", (FixturesDir() / "svd_reader.py").string(), file.string()};
    argv.insert(argv.end(), prefixes.begin(), prefixes.end());
    const RunResult r = Run(argv);
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos) fields_[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  bool Has(const std::string& key) const { return fields_.count(key) != 0; }
  std::string Text(const std::string& key) const {
    const auto it = fields_.find(key);
    EXPECT_NE(it, fields_.end()) << "no field " << key;
    return it == fields_.end() ? std::string() : it->second;
  }
  // An integer field; -99999 (and a test failure) when the reader gave none.
  int Int(const std::string& key) const {
    const auto it = fields_.find(key);
    EXPECT_NE(it, fields_.end()) << "no field " << key;
    return it == fields_.end() ? -99999 : std::atoi(it->second.c_str());
  }
  const std::map<std::string, std::string>& all() const { return fields_; }

 private:
  std::map<std::string, std::string> fields_;
};

}  // namespace testsupport
