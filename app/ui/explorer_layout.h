// The explorer window's geometry in twips: where the resize handler and the splitter move put the tree, the
// list, the wave panel, the splitter and the header row. Plain arithmetic, so that the window and its tests
// share one rule; the window converts the rectangles to pixels.
#pragma once

namespace velunor::ui {

struct TwipRect {
  double left = 0, top = 0, width = 0, height = 0;
  double right() const { return left + width; }
  double bottom() const { return top + height; }
};

// What the layout reads of the window.
struct ExplorerMeasures {
  double width = 0, height = 0;             // the window's outer size
  double scaleWidth = 0, scaleHeight = 0;   // its inner size
  double statusBarHeight = 0;
  double splitterWidth = 0;
  double bannerLeft = 30, bannerWidth = 0;
  double buttonWidth = 0;                   // Command3(9), (10) and (12)
  double filterLabelWidth = 0;              // Label4(6)
  double filterBoxWidth = 1395;             // Combo2
  double keyBarHeight = 0;                  // Picture2, the bulk convertor's button bar
  bool waveVisible = true;
};

// Where the layout puts things.
struct ExplorerGeometry {
  TwipRect splitter, tree, searchBox, list, wave;
  TwipRect keyMap, keyBar, grid;  // Picture1, Picture2, MSFlexGrid1
  double listButtonLeft = 0, detailsButtonLeft = 0, translateButtonLeft = 0;
  double filterLabelLeft = 0, filterBoxLeft = 0, hintLeft = 0, bannerLeft = 30;
  double panel1Width = 0, panel2Width = 0;
  bool listRectsSet = false;  // the resize lays the views over the list; the splitter move leaves them
};

inline constexpr double kMinWindowWidth = 7500;
inline constexpr double kMinWindowHeight = 5350;

class ExplorerLayout {
 public:
  enum class Resize { Done, RaiseHeight, RaiseWidth };

  double splitRatio = 0;  // splitter left edge / window width

  // The resize handler. RaiseHeight / RaiseWidth: the window is below its minimum size; the caller sets
  // the size to the minimum (which raises a new resize) and lays nothing out now.
  Resize Arrange(const ExplorerMeasures& m, ExplorerGeometry& g);
  // The splitter dropped at x (window coordinates).
  void MoveSplitter(double x, const ExplorerMeasures& m, ExplorerGeometry& g);

  // The positions that a drop on the tree or on the list (or the wave panel) hands to MoveSplitter.
  static double TreeDropX(double x) { return x; }
  static double ListDropX(double x, double treeWidth, double splitterWidth) {
    return 30 + treeWidth + splitterWidth + x;
  }

 private:
  void PlaceHeader(double listLeft, const ExplorerMeasures& m, ExplorerGeometry& g, double translateGap);
};

}  // namespace velunor::ui
