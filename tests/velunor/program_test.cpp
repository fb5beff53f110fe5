// The program as a user starts it: the install check ends a run whose native library is missing.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fs = std::filesystem;

TEST(Program, MissingNativeLibraryEndsTheRunWithTheMissingFileNamed) {
  testsupport::TempDir folder;
  testsupport::TempDir home;
  // A copy of the program without libdurnix.so beside it (it finds its library only there).
  fs::copy_file(testsupport::BinDir() / "velunor", folder / "velunor");
  fs::permissions(folder / "velunor", fs::perms::owner_all);
  testsupport::WriteText(folder / "sampler.dat", "");
  auto r = testsupport::Run({"env", "-u", "LD_LIBRARY_PATH", "QT_QPA_PLATFORM=offscreen",
                             "VELUNOR_HOME=" + home.path().string(), (folder / "velunor").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("\"libdurnix.so\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("This program will now shut down."), std::string::npos);
  const std::string log = testsupport::ReadText(home / "apilog.txt");
  EXPECT_NE(log.substr(0, log.find('\n')).find("\tSession starting at "), std::string::npos);
  EXPECT_NE(log.find("libdurnix.so not found in "), std::string::npos);
}
