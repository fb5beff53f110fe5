// Helpers of the .gig tests that read files back with libgig's tools.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/test_support.h"

namespace gigtest {

// The 16-bit words of every wave gigextract writes, in pool order (its files sort by name that way).
inline std::vector<std::vector<int16_t>> GigExtract(const std::filesystem::path& gig,
                                                    const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  const auto r = testsupport::Run({"gigextract", gig.string(), dir.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<std::vector<int16_t>> out;
  for (const auto& f : files) out.push_back(testsupport::WavDataWords(f));
  return out;
}

}  // namespace gigtest
