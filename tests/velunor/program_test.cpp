// The program as a user starts it: the install check ends a run whose native library is missing; a second
// copy hands over to the running one.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include <thread>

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

// A second copy started while one runs hands over to it and ends; the running copy and every other
// process go on.
TEST(Program, SecondCopyHandsOverToTheRunningOneAndEndsNothing) {
  testsupport::TempDir home;
  const std::string program = (testsupport::BinDir() / "velunor").string();
  const std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "VELUNOR_HOME=" + home.path().string()};
  const pid_t bystander = testsupport::StartInBackground({"sleep", "60"});
  const pid_t first = testsupport::StartInBackground({program}, env);
  ASSERT_GT(first, 0);
  ASSERT_GT(bystander, 0);
  // Running once its load routine is through.
  bool up = false;
  for (int i = 0; i < 300 && !up; ++i) {
    up = fs::exists(home / "apilog.txt") &&
         testsupport::ReadText(home / "apilog.txt").find("Out of Main") != std::string::npos;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(up);
  auto second = testsupport::Run({"env", env[0], env[1], program});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_NE(second.err.find("its window was brought to the front"), std::string::npos) << second.err;
  // One window loaded, one session in the log, and the running copy and the bystander are still there.
  const std::string log = testsupport::ReadText(home / "apilog.txt");
  EXPECT_EQ(log.find("Entering frmExplorer"), log.rfind("Entering frmExplorer"));
  EXPECT_EQ(log.find("Session starting at"), log.rfind("Session starting at"));
  EXPECT_EQ(::kill(first, 0), 0);
  EXPECT_EQ(::kill(bystander, 0), 0);
  for (pid_t pid : {first, bystander}) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}

// Started from a read-only program folder with a fresh home, the window writes nothing beside the program:
// the archive folder, the log and the settings live in the user's data folder.
TEST(Program, ReadOnlyProgramFolderStaysUntouched) {
  testsupport::TempDir folder;
  testsupport::TempDir home;
  for (const char* name : {"velunor", "libdurnix.so", "sampler.dat"})
    if (fs::exists(testsupport::BinDir() / name)) fs::copy_file(testsupport::BinDir() / name, folder / name);
  const auto listing = [&] {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder.path())) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  };
  const std::vector<std::string> before = listing();
  for (const auto& e : fs::directory_iterator(folder.path()))
    fs::permissions(e.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  fs::permissions(folder.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const fs::path data = home / ".local" / "share" / "velunor";
  const pid_t program = testsupport::StartInBackground(
      {"env", "-u", "VELUNOR_HOME", "-u", "XDG_DATA_HOME", "-u", "XDG_DESKTOP_DIR", "HOME=" + home.path().string(),
       "QT_QPA_PLATFORM=offscreen", (folder / "velunor").string()});
  ASSERT_GT(program, 0);
  bool up = false;
  for (int i = 0; i < 300 && !up; ++i) {
    up = fs::exists(data / "apilog.txt") && testsupport::ReadText(data / "apilog.txt").find("Out of Main") != std::string::npos;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(program, SIGTERM);
  int status = 0;
  ::waitpid(program, &status, 0);
  fs::permissions(folder.path(), fs::perms::owner_all, fs::perm_options::add);
  ASSERT_TRUE(up) << "the window did not load";
  EXPECT_EQ(listing(), before);
  EXPECT_TRUE(fs::is_directory(data / "Archive" / "Snd"));
}
