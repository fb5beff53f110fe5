/*
 * Checks how switches and paths are read from a command line. Some functions take the line as an
 * argument, while HasCommandSwitch and TopMostAllowed read the one the program holds. Tests of
 * those two swap that shared line through a guard, which puts it back at the end of its scope.
 */
#include <gtest/gtest.h>

#include "foundation/program.h"

using namespace velunor;

namespace {
// The old line is copied in the initializer list, before the body replaces it, so the destructor
// can restore it even when an exception leaves the scope.
struct LineGuard {
  explicit LineGuard(std::string line) : old(CommandLine()) { SetCommandLine(std::move(line)); }
  ~LineGuard() { SetCommandLine(old); }
  std::string old;
};
}  // namespace

// Without the prefix flag the whole switch must match: S: misses /S:-LR, but finds it with the
// flag set. Case does not count, nor need the switch come first.
TEST(CommandSwitches, HasCommandSwitch) {
  struct Case { const char* line; const char* name; bool prefix; bool expected; } cases[] = {
      {"", "NOSCSI", false, false},
      {"", "S:", true, false},
      {"/NOSCSI", "NOSCSI", false, true},
      {"/noscsi /STRIP", "NOSCSI", false, true},
      {"/NOSCSIX", "NOSCSI", false, false},
      {"/NOSCSIX /STRIP", "NOSCSI", false, false},
      {"/TRAVEX /S:-LR", "S:", true, true},
      {"/TRAVEX /S:-LR", "S:", false, false},
      {"/TRAVEX /S:-LR", "S:-LR", false, true},
      {"x /ext=upper", "EXT=UPPER", false, true},
  };
  for (const auto& c : cases) {
    LineGuard g(c.line);
    EXPECT_EQ(HasCommandSwitch(c.name, c.prefix), c.expected) << c.line << " / " << c.name;
  }
}

TEST(CommandSwitches, ParseExtractionSwitches) {
  struct Case { const char* line; int32_t size; bool mono; bool keys; } cases[] = {
      {"", 30720000, false, false},
      {"   ", 30720000, false, false},
      {"/SIZE:1000000", 1000000, false, false},
      {"  /stereotomono    /size:500  /ALLOWKEYSWITCH  ", 500, true, true},
      {"/SIZE:100 /SIZE:200", 200, false, false},           // a later size overrides
      {"/size:abc", 30720000, false, false},                 // not a number: the default stays
      {"/SIZE:12kb", 12, false, false},                      // the leading number
      {"/SIZE:99999999999", 30720000, false, false},         // does not fit: the default stays
      {"/STEREOTOMONOX", 30720000, true, false},             // compared by prefix
  };
  for (const auto& c : cases) {
    ExtractionSwitches r = ParseExtractionSwitches(c.line);
    EXPECT_EQ(r.MaxSize, c.size) << c.line;
    EXPECT_EQ(r.StereoToMono, c.mono) << c.line;
    EXPECT_EQ(r.AllowKeySwitch, c.keys) << c.line;
  }
}

// A leading slash does not decide it: /tmp counts as a path, /NOSCSI as a switch.
TEST(CommandSwitches, BatchModeAndTopMost) {
  EXPECT_TRUE(IsBatchCommandLine("/home/u/Samples/x.gig"));
  EXPECT_TRUE(IsBatchCommandLine("/tmp"));
  EXPECT_FALSE(IsBatchCommandLine("/NOSCSI"));
  EXPECT_FALSE(IsBatchCommandLine("/NOSCSI /STRIP"));
  EXPECT_FALSE(IsBatchCommandLine(""));
  EXPECT_FALSE(IsBatchCommandLine("relative/path"));
  {
    LineGuard g("/NOTOPWINDOW");
    EXPECT_FALSE(TopMostAllowed());
  }
  {
    // The same switch followed by another no longer forbids a topmost window, so its mere presence
    // is not enough.
    LineGuard g("/NOTOPWINDOW /NOSCSI");
    EXPECT_TRUE(TopMostAllowed());
  }
}
