/*
 * Computes where the explorer's panes and header controls go, in twips, from the measures it is
 * handed. Arrange works from the stored splitter ratio on a resize; MoveSplitter works from a drop
 * position and stores the new ratio, which the next Arrange then uses. Both place the header row
 * through PlaceHeader.
 */
#include "ui/explorer_layout.h"

#include "foundation/numbers.h"

namespace velunor::ui {

// Each position is chained from the one before it, so the order of these assignments matters. The
// gap widens the space before the translate button alone.
void ExplorerLayout::PlaceHeader(double listLeft, const ExplorerMeasures& m, ExplorerGeometry& g,
                                 double translateGap) {
  g.listButtonLeft = listLeft + 30;
  g.detailsButtonLeft = g.listButtonLeft + m.buttonWidth;
  g.translateButtonLeft = g.detailsButtonLeft + m.buttonWidth + translateGap;
  g.filterLabelLeft = g.detailsButtonLeft + m.buttonWidth + 120;
  g.filterBoxLeft = g.filterLabelLeft + m.filterLabelWidth;
  g.hintLeft = g.filterBoxLeft + m.filterBoxWidth + 60;
  g.bannerLeft = 30;
}

ExplorerLayout::Resize ExplorerLayout::Arrange(const ExplorerMeasures& m, ExplorerGeometry& g) {
  // Both early returns leave g untouched, and height is tested first, so a window too small both
  // ways needs two rounds.
  if (m.height < kMinWindowHeight) return Resize::RaiseHeight;
  if (m.width < kMinWindowWidth) return Resize::RaiseWidth;
  if (splitRatio > 0.9) splitRatio = 0.33;
  double x = RoundHalfEven(splitRatio * m.width);
  const double bannerEdge = m.bannerLeft + m.bannerWidth + 120;
  // With width 10000 and ratio 0.33, x is 3300; a banner edge of 4150 pushes it to 4150. The ratio
  // keeps 0.33, so a wider window returns to it.
  if (bannerEdge > x) x = RoundHalfEven(bannerEdge);

  const double w = m.splitterWidth;
  g.splitter = {x, -1.5 * m.scaleHeight, w, 3 * m.scaleHeight};
  g.tree = {15, 450, x - w / 2 + 15, m.height - m.statusBarHeight - 1180};
  g.searchBox = g.tree;
  const double listLeft = x + w / 2;
  PlaceHeader(listLeft, m, g, 60);
  g.list.left = listLeft;
  g.list.top = 440;
  g.list.width = m.scaleWidth - listLeft - 15;
  if (m.waveVisible) {
    g.list.height = 0.67 * g.tree.height;
    g.wave = {listLeft, g.list.top + g.list.height, g.list.width, 0.33 * g.tree.height};
  } else {
    g.list.height = g.tree.height + 380;
  }
  g.panel1Width = g.tree.width;
  g.panel2Width = g.list.width;
  g.keyMap = g.list;
  g.keyBar = {g.list.left, g.list.top, g.list.width, m.keyBarHeight};
  g.grid = {g.list.left, g.list.top + m.keyBarHeight, g.list.width, g.list.height - m.keyBarHeight};
  g.listRectsSet = true;
  return Resize::Done;
}

void ExplorerLayout::MoveSplitter(double x, const ExplorerMeasures& m, ExplorerGeometry& g) {
  const double bannerEdge = m.bannerLeft + m.bannerWidth + 120;
  if (bannerEdge > x) x = bannerEdge;
  const double s = m.statusBarHeight;
  const double w = m.splitterWidth;
  const double inner = m.scaleHeight - (s + 450);
  // The tab strip stays on its first tab ("Drives/Folders") in this window, so the tree always moves.
  g.tree = {15, 450, x - w / 2, inner};
  g.searchBox = g.tree;
  if (m.waveVisible) {
    const double a = inner * 0.666;
    g.list = {x + w / 2, 450, m.scaleWidth - (15 + x + w / 2), a};
    g.wave = {x + w / 2, 450 + a + 30, m.scaleWidth - x + w / 2 - 37.5, inner * 0.325};
  } else {
    g.list = {x + w / 2, 450, m.scaleWidth - x + w / 2 - 37.5, inner};
  }
  g.splitter = {x - w / 2, -1.5 * m.scaleHeight, w, 3 * m.scaleHeight};
  // Taken after the banner limit, so the ratio describes the place really used; a zero width gives
  // 0 instead of a division.
  splitRatio = m.width > 0 ? g.splitter.left / m.width : 0;
  g.panel1Width = g.tree.width;
  PlaceHeader(g.list.left, m, g, 0);
  g.listRectsSet = false;
}

}  // namespace velunor::ui
