// Case-insensitive path matching: the exact name wins, a name in another case is found, and a missing
// component keeps its own text.
#include <gtest/gtest.h>

#include "foundation/casepath.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

TEST(CasePath, MatchesEachComponentIgnoringCase) {
  testsupport::TempDir dir;
  fs::create_directories(dir / "samples/Drums");
  testsupport::WriteText(dir / "samples/Drums/kick.wav", "x");
  testsupport::WriteText(dir / "samples/Drums/KICK.wav", "y");  // the exact case wins over the first match
  testsupport::WriteText(dir / "samples/Drums/snare.wav", "z");
  bool all = false;
  struct Case {
    const char* rel;
    const char* want;
    bool found;
  };
  const Case cases[] = {
      {"Samples/DRUMS/SNARE.WAV", "samples/Drums/snare.wav", true},
      {"Samples/DRUMS/kick.wav", "samples/Drums/kick.wav", true},
      {"SAMPLES\\drums\\KICK.wav", "samples/Drums/KICK.wav", true},
      {"samples/./Drums/../Drums/kick.wav", "samples/Drums/kick.wav", true},
      {"Samples/Bass/kick.wav", "samples/Bass/kick.wav", false},
  };
  for (const auto& c : cases) {
    const fs::path got = MatchPathIgnoringCase(dir.path(), c.rel, &all);
    EXPECT_EQ(got.lexically_normal(), (dir.path() / c.want).lexically_normal()) << c.rel;
    EXPECT_EQ(all, c.found) << c.rel;
  }
  EXPECT_EQ(MatchEntryIgnoringCase(dir.path() / "nowhere", "x"), "");
}
