// A test base for media listings through velunor-probe's list: fixture images made by the scripts of
// tests/fixtures and the rows the probe prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace testsupport {

class MediaListingTest : public ::testing::Test {
 protected:
  using Rows = std::vector<std::vector<std::string>>;
  TempDir dir;

  // Runs a fixture script (its name first, then its arguments; "@" stands for the output file).
  std::string Make(const std::vector<std::string>& script, const std::string& file) {
    const std::string out = (dir / file).string();
    std::vector<std::string> argv{"python3", (FixturesDir() / script[0]).string()};
    for (size_t i = 1; i < script.size(); ++i) argv.push_back(script[i] == "@" ? out : script[i]);
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // path, type, size, name, FileLoc, ParentLoc, VolLoc, user string
  static Rows List(const std::string& image, const std::string& inner = "", bool items = false) {
    std::vector<std::string> args{"list", image};
    if (!inner.empty()) args.push_back(inner);
    args.push_back("--detail");
    if (items) args.push_back("--items");
    const auto r = testsupport::Probe(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return TsvRows(r.out);
  }
  static std::vector<std::string> Column(const Rows& rows, size_t c) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.size() > c ? r[c] : "");
    return out;
  }
  static std::vector<std::string> Names(const Rows& rows) { return Column(rows, 3); }
  static const std::vector<std::string>* Row(const Rows& rows, const std::string& name) {
    for (const auto& r : rows)
      if (r.size() > 3 && r[3] == name) return &r;
    return nullptr;
  }
};

}  // namespace testsupport
