// Starting outside programs with an argument vector.
#include "foundation/process.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace velunor {
namespace {

TEST(Process, ReturnsTheRealExitStatus) {
  EXPECT_EQ(RunProgramAndWait({"true"}), 0);
  EXPECT_EQ(RunProgramAndWait({"false"}), 1);
  EXPECT_EQ(RunProgramAndWait({"sh", "-c", "exit 7"}), 7);
  EXPECT_EQ(RunProgramAndWait({"sh", "-c", "kill -9 $$"}), 128 + 9);
  EXPECT_EQ(RunProgramAndWait({"no-such-program-velunor"}), -1);
  EXPECT_EQ(RunProgramAndWait({}), -1);
}

TEST(Process, ArgumentsReachTheProgramUnchanged) {
  testsupport::TempDir dir;
  const std::string out = (dir / "args.txt").string();
  const std::string tricky = "a \"b\" $(touch x) ; `y` *";
  ASSERT_EQ(RunProgramAndWait({"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out}), 0);
  EXPECT_EQ(testsupport::ReadText(out), tricky);
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

TEST(Process, FindsProgramsOnPath) {
  EXPECT_FALSE(FindProgramOnPath("sh").empty());
  EXPECT_EQ(FindProgramOnPath("no-such-program-velunor"), "");
  EXPECT_EQ(FindProgramOnPath(""), "");
}

}  // namespace
}  // namespace velunor
