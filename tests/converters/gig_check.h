// What the .gig converter tests read back: gigdump's verdict and libgig's view of a written file.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace gigcheck {

// The lines of text that hold what.
inline std::vector<std::string> LinesWith(const std::string& text, const std::string& what) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (line.find(what) != std::string::npos) out.push_back(line);
    at = end + 1;
  }
  return out;
}

// Expects gigdump --verify to pass; returns the readback fixture's lines ("" without libgig).
inline std::string Readback(const std::filesystem::path& gig) {
  const auto verify = testsupport::Run({"gigdump", "--verify", gig.string()});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  if (std::string(VELUNOR_GIG_READBACK).empty()) return {};
  return testsupport::Run({VELUNOR_GIG_READBACK, gig.string()}).out;
}

}  // namespace gigcheck
