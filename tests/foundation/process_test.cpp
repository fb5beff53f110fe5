// Starting outside programs with an argument vector.
#include "foundation/process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "foundation/question.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "support/test_support.h"

namespace velunor {
namespace {

TEST(Process, ReturnsTheRealExitStatus) {
  velunor::BatchPrompter batchPrompter;
  velunor::PrompterAsker asker(batchPrompter);
  EXPECT_EQ(RunProgramAndWait(asker, {"true"}), 0);
  EXPECT_EQ(RunProgramAndWait(asker, {"false"}), 1);
  EXPECT_EQ(RunProgramAndWait(asker, {"sh", "-c", "exit 7"}), 7);
  EXPECT_EQ(RunProgramAndWait(asker, {"sh", "-c", "kill -9 $$"}), 128 + 9);
  EXPECT_EQ(RunProgramAndWait(asker, {"no-such-program-velunor"}), -1);
  EXPECT_EQ(RunProgramAndWait(asker, {}), -1);
}

TEST(Process, ArgumentsReachTheProgramUnchanged) {
  velunor::BatchPrompter batchPrompter;
  velunor::PrompterAsker asker(batchPrompter);
  testsupport::TempDir dir;
  testsupport::TempDir cwd;  // a shell would run $(touch x) in the working folder
  testsupport::ScopedWorkingDir inCwd(cwd.path());
  const std::string out = (dir / "args.txt").string();
  const std::string tricky = "a \"b\" $(touch x) ; `y` *";
  ASSERT_EQ(RunProgramAndWait(asker, {"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out}), 0);
  EXPECT_EQ(testsupport::ReadText(out), tricky);
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
  EXPECT_FALSE(std::filesystem::exists(cwd / "x"));
}

// The started program blocks opening a FIFO until this test opens its other end, which the test does only
// after StartProgram has returned: a StartProgram that waited for the program would never return.
TEST(Process, StartProgramDoesNotWaitForTheProgram) {
  testsupport::TempDir dir;
  const std::string fifo = (dir / "go").string();
  const std::string out = (dir / "out.txt").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(StartProgram({"sh", "-c", "cat \"$1\" > \"$2\".part && mv \"$2\".part \"$2\"", "sh", fifo, out}));
  int fd = -1;
  for (int i = 0; i < 2000 && fd < 0; ++i) {  // the program opens its end shortly
    fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) {
      ASSERT_EQ(errno, ENXIO);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "seen", 4), 4);
  ::close(fd);
  for (int i = 0; i < 2000 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(testsupport::ReadText(out), "seen");

  EXPECT_FALSE(StartProgram({"no-such-program-velunor"}));
  EXPECT_FALSE(StartProgram({}));
}

TEST(Process, FindsProgramsOnPath) {
  EXPECT_FALSE(FindProgramOnPath("sh").empty());
  EXPECT_EQ(FindProgramOnPath("no-such-program-velunor"), "");
  EXPECT_EQ(FindProgramOnPath(""), "");
}

}  // namespace
}  // namespace velunor
