// The explorer window's status text as code below the window reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/run_flags.h"

namespace {

using namespace velunor;

TEST(ExplorerStatus, ListingProgressChangesThePanelAtMostTwiceASecond) {
  std::vector<std::string> shown;
  SetExplorerStatusHook([&](std::string_view t) { shown.emplace_back(t); });
  int64_t now = 100000;
  ListingProgress progress;
  // 1000 items within one second.
  for (int i = 0; i < 1000; ++i, ++now) progress.Show("item " + std::to_string(i), now);
  EXPECT_LE(shown.size(), 2u);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "Showing item 0");
  EXPECT_EQ(shown.back(), "Showing item 501");  // the first item more than 500 ms after item 0
  SetExplorerStatusHook({});
  // Without a window the text goes nowhere.
  SetExplorerStatusText("Checking");
}

}  // namespace
