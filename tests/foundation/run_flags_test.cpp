// The explorer window's status text as code below the window reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/run_flags.h"

namespace {

using namespace velunor;

struct ExplorerPanel : SilentStatusSink {
  void SetExplorerText(std::string_view t) override { shown.emplace_back(t); }
  std::vector<std::string> shown;
};

TEST(ExplorerStatus, ListingProgressChangesThePanelAtMostTwiceASecond) {
  ExplorerPanel panel;
  std::vector<std::string>& shown = panel.shown;
  BatchPrompter prompter;
  prompter.SetStatusSink(&panel);
  PrompterAsker asker(prompter);
  int64_t now = 100000;
  ListingProgress progress;
  // 1000 items within one second.
  for (int i = 0; i < 1000; ++i, ++now) progress.Show(asker, "item " + std::to_string(i), now);
  EXPECT_LE(shown.size(), 2u);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), "Showing item 0");
  EXPECT_EQ(shown.back(), "Showing item 501");  // the first item more than 500 ms after item 0
  prompter.SetStatusSink(nullptr);
  // Without a window the text goes nowhere.
  SetExplorerStatusText(asker, "Checking");
  EXPECT_EQ(shown.size(), 2u);
}

}  // namespace
