// The explorer window's geometry rules in twips: the resize handler and the splitter move.
#include <gtest/gtest.h>

#include "ui/explorer_layout.h"

namespace {

using velunor::ui::ExplorerGeometry;
using velunor::ui::ExplorerLayout;
using velunor::ui::ExplorerMeasures;

// A window large enough to be laid out without being raised. With the default size the inner area
// is 13965 by 8370 twips.
ExplorerMeasures Window(double width = 14085, double height = 9135) {
  ExplorerMeasures m;
  m.width = width;
  m.height = height;
  m.scaleWidth = width - 120;
  m.scaleHeight = height - 765;
  m.statusBarHeight = 330;
  m.splitterWidth = 60;
  m.bannerLeft = 30;
  m.bannerWidth = 2400;
  m.buttonWidth = 360;
  m.filterLabelWidth = 540;
  m.filterBoxWidth = 1395;
  m.keyBarHeight = 420;
  return m;
}

TEST(ExplorerLayout, SplitterPositionFromTheRatio) {
  struct Case {
    const char* name;
    double ratio;
    double expectLeft;
    double expectRatio;
  };
  const Case cases[] = {
      {"centre", 0.5, 7042, 0.5},              // 7042.5 rounds to even
      {"95 percent falls back to a third", 0.95, 4648, 0.33},  // 0.33 * 14085 = 4648.05
      {"left of the banner stops at its edge", 0.1, 2550, 0.1},  // 30 + 2400 + 120, not 1409
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExplorerLayout layout;
    layout.splitRatio = c.ratio;
    ExplorerGeometry g;
    // Arrange reads the ratio and may write it back: 0.95 is replaced by 0.33, whereas 0.1 is kept
    // even though the banner holds the splitter at 2550.
    ASSERT_EQ(layout.Arrange(Window(), g), ExplorerLayout::Resize::Done);
    EXPECT_DOUBLE_EQ(g.splitter.left, c.expectLeft);
    EXPECT_DOUBLE_EQ(layout.splitRatio, c.expectRatio);
    EXPECT_DOUBLE_EQ(g.tree.width, c.expectLeft - 30 + 15);
    EXPECT_DOUBLE_EQ(g.list.left, c.expectLeft + 30);
  }
}

// Arrange reports one shortage at a time, so a caller has to raise the window and call it again.
// 7000 by 5000 is too small both ways but only the height is named; at 5350 the height passes and
// the width is named; 7500 passes too.
TEST(ExplorerLayout, TooSmallWindowsAreRaisedHeightFirst) {
  ExplorerLayout layout;
  ExplorerGeometry g;
  EXPECT_EQ(layout.Arrange(Window(7000, 5000), g), ExplorerLayout::Resize::RaiseHeight);
  EXPECT_EQ(layout.Arrange(Window(7000, 5350), g), ExplorerLayout::Resize::RaiseWidth);
  // A refused size leaves the list rectangles unset.
  EXPECT_FALSE(g.listRectsSet);
  EXPECT_EQ(layout.Arrange(Window(7500, 5350), g), ExplorerLayout::Resize::Done);
}

TEST(ExplorerLayout, ResizeLaysOutTreeListWavePanelAndHeaderRow) {
  ExplorerLayout layout;
  layout.splitRatio = 0.5;
  ExplorerGeometry g;
  ExplorerMeasures m = Window();
  layout.Arrange(m, g);
  // 7625 twips, of which the list gets 5108.75 and the wave panel below it 2516.25.
  const double treeHeight = 9135 - 330 - 1180;
  EXPECT_DOUBLE_EQ(g.tree.top, 450);
  EXPECT_DOUBLE_EQ(g.tree.height, treeHeight);
  EXPECT_DOUBLE_EQ(g.list.top, 440);
  EXPECT_DOUBLE_EQ(g.list.width, m.scaleWidth - g.list.left - 15);
  EXPECT_DOUBLE_EQ(g.list.height, 0.67 * treeHeight);
  EXPECT_DOUBLE_EQ(g.wave.top, 440 + 0.67 * treeHeight);
  EXPECT_DOUBLE_EQ(g.wave.height, 0.33 * treeHeight);
  // The splitter runs from -12555 to 12555, well past both ends of the inner area.
  EXPECT_DOUBLE_EQ(g.splitter.top, -1.5 * m.scaleHeight);
  EXPECT_DOUBLE_EQ(g.splitter.height, 3 * m.scaleHeight);
  EXPECT_DOUBLE_EQ(g.listButtonLeft, g.list.left + 30);
  EXPECT_DOUBLE_EQ(g.detailsButtonLeft, g.listButtonLeft + 360);
  EXPECT_DOUBLE_EQ(g.translateButtonLeft, g.detailsButtonLeft + 420);
  EXPECT_DOUBLE_EQ(g.filterLabelLeft, g.detailsButtonLeft + 480);
  EXPECT_DOUBLE_EQ(g.filterBoxLeft, g.filterLabelLeft + 540);
  EXPECT_DOUBLE_EQ(g.hintLeft, g.filterBoxLeft + 1395 + 60);
  EXPECT_DOUBLE_EQ(g.panel1Width, g.tree.width);
  EXPECT_DOUBLE_EQ(g.panel2Width, g.list.width);
  // The grid gives up the key bar's 420 twips at its top and ends level with the list.
  EXPECT_DOUBLE_EQ(g.grid.top, 440 + 420);
  EXPECT_DOUBLE_EQ(g.grid.height, g.list.height - 420);

  // Without the wave panel the list takes the whole height and 380 more, 8005 twips.
  m.waveVisible = false;
  layout.Arrange(m, g);
  EXPECT_DOUBLE_EQ(g.list.height, treeHeight + 380);
}

TEST(ExplorerLayout, SplitterMoveUsesItsOwnSharesAndKeepsTheRatio) {
  ExplorerLayout layout;
  ExplorerGeometry g;
  ExplorerMeasures m = Window();
  // The position given is the splitter's centre: 5000 less half its width of 60 gives the left
  // edge 4970, and the ratio is taken from that edge.
  layout.MoveSplitter(5000, m, g);
  // 8370 - 780 = 7590 twips. The shares 0.666 and 0.325 differ from the 0.67 and 0.33 of a resize,
  // so the same splitter place gives slightly different heights after each.
  const double inner = m.scaleHeight - (330 + 450);
  EXPECT_DOUBLE_EQ(g.splitter.left, 4970);
  EXPECT_DOUBLE_EQ(layout.splitRatio, 4970 / 14085.0);
  EXPECT_DOUBLE_EQ(g.tree.width, 4970);
  EXPECT_DOUBLE_EQ(g.tree.height, inner);
  EXPECT_DOUBLE_EQ(g.list.top, 450);
  EXPECT_DOUBLE_EQ(g.list.height, inner * 0.666);
  EXPECT_DOUBLE_EQ(g.wave.top, 450 + inner * 0.666 + 30);
  EXPECT_DOUBLE_EQ(g.wave.height, inner * 0.325);
  EXPECT_DOUBLE_EQ(g.translateButtonLeft, g.detailsButtonLeft + 360);
  EXPECT_FALSE(g.listRectsSet);
  // A drop left of the banner stops at its edge.
  layout.MoveSplitter(100, m, g);
  EXPECT_DOUBLE_EQ(g.splitter.left, 2550 - 30);
  // The next resize clamps the splitter's left edge itself (the move clamped its centre).
  layout.Arrange(m, g);
  // The move left the edge at 2520, which is left of the banner's limit, so the resize shifts it
  // 30 twips to the right.
  EXPECT_DOUBLE_EQ(g.splitter.left, 2550);
}

TEST(ExplorerLayout, DropPositions) {
  // A position over the tree needs no shift, while one over the list has to be moved past the tree
  // and the splitter.
  EXPECT_DOUBLE_EQ(ExplorerLayout::TreeDropX(1234), 1234);
  // 100 twips into the list: 130 plus the tree's and the splitter's widths.
  EXPECT_DOUBLE_EQ(ExplorerLayout::ListDropX(100, 4000, 60), 4190);
}

}  // namespace
