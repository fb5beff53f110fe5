// The small window routines: a list's scroll extent, widths in pixels from the units of a scale mode, the
// zone-range drawing and the layer fill of a zone table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>

#include "app.h"
#include "ui/window_helpers.h"

namespace {

using namespace velunor;
using namespace velunor::ui;

TEST(WindowHelpers, ListExtentForEmptyNarrowAndWideLists) {
  uitest::App();
  QListWidget list;
  list.resize(0, 100);
  EXPECT_EQ(ListBoxExtent(&list), 100000000);
  list.resize(200, 100);
  list.addItem("short");
  EXPECT_EQ(ListBoxExtent(&list), 0);
  AutoSizeListBoxExtent(&list);
  EXPECT_FALSE(list.property("horizontalExtent").isValid());
  // An item exactly as wide as the list does not count; with the blank after it, it is wider.
  const QString wide(80, QChar('W'));
  ASSERT_GT(QFontMetrics(list.font()).horizontalAdvance(wide + " "), 200);
  list.addItem(wide);
  EXPECT_EQ(ListBoxExtent(&list), 401);
  list.show();
  AutoSizeListBoxExtent(&list);
  EXPECT_EQ(list.property("horizontalExtent").toInt(), 401);
  EXPECT_EQ(list.horizontalScrollBar()->maximum(), std::max(0, 401 - list.viewport()->width()));
  EXPECT_EQ(ListBoxExtent(nullptr), 0);
}

TEST(WindowHelpers, WidthsInPixelsFromEachScaleMode) {
  // 96 DPI: 15 twips per pixel.
  EXPECT_DOUBLE_EQ(CentimetresPerPixel(15), 0.02646);
  EXPECT_DOUBLE_EQ(InchesPerPixel(15), 0.01042);
  EXPECT_DOUBLE_EQ(CharactersPerPixel(15), 0.125);
  EXPECT_DOUBLE_EQ(MillimetresPerPixel(15), 0.2646);
  EXPECT_DOUBLE_EQ(PointsPerPixel(15), 0.75024);
  struct Case { double width; int mode; double pixels; };
  const Case cases[] = {
      {1500, 1, 100},       {75, 2, 99.968},   {100, 3, 100},  {12.5, 4, 100},  {1, 5, 95.9693},
      {26.46, 6, 100},      {2.646, 7, 100},   {100, 0, 0},    {100, 8, 0},     {-1500, 1, -100},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ControlWidthInPixels(c.width, c.mode, 15), c.pixels) << c.mode;
  // 120 DPI: 12 twips per pixel.
  EXPECT_DOUBLE_EQ(ControlWidthInPixels(1440, 1, 12), 120);
  EXPECT_DOUBLE_EQ(ControlWidthInPixels(1, 5, 12), 120.048);
}

TEST(WindowHelpers, ZoneRangeDrawsItsLineInBlackOverTheBackground) {
  uitest::App();
  QImage image(141, 128, QImage::Format_RGB32);
  QImage background(10, 10, QImage::Format_RGB32);
  background.fill(Qt::white);
  ByteBuffer record(76);
  record[74] = 20;   // low key, x
  record[73] = 64;   // y at the start
  record[75] = 100;  // high key, x
  record[72] = 64;   // y at the end
  {
    QPainter p(&image);
    DrawZoneRange(p, image.rect(), record, &background);
  }
  // x = key + 13 on a 141-pixel-wide area; y = 127 - value on a 128-pixel-high one.
  EXPECT_EQ(image.pixelColor(33 + 40, 63), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(33, 63), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(10, 63), QColor(Qt::white));   // left of the range
  EXPECT_EQ(image.pixelColor(73, 20), QColor(Qt::white));   // far above the line
  EXPECT_EQ(image.pixelColor(125, 63), QColor(Qt::white));  // right of the range
  // A short record draws only the background.
  QImage plain(141, 128, QImage::Format_RGB32);
  {
    QPainter p(&plain);
    DrawZoneRange(p, plain.rect(), ByteBuffer(75), &background);
  }
  EXPECT_EQ(plain.pixelColor(73, 63), QColor(Qt::white));
}

TEST(WindowHelpers, FillZoneLayersTakesTheFirstFreeLayerOfARun) {
  // Source bytes land from position 42 + step x index: a run 5 5 5 at 44..46, a run 9 at 47.
  ByteBuffer src(176);
  src[2] = src[3] = src[4] = 5;
  src[5] = 9;
  ZoneLayerTable t(3, 2);
  EXPECT_TRUE(FillZoneLayers(src, t, 0, 1));
  for (int p : {44, 45, 46}) {
    EXPECT_EQ(t.at(0, p, 0), 5) << p;
    EXPECT_EQ(t.at(0, p, 1), 5) << p;
  }
  EXPECT_EQ(t.at(0, 47, 0), 9);
  EXPECT_EQ(t.at(0, 43, 0), 0);
  EXPECT_EQ(t.at(1, 45, 0), 0);
  // Again: layer 0 is taken over the runs, so they go to layer 1.
  EXPECT_TRUE(FillZoneLayers(src, t, 0, 0));
  EXPECT_EQ(t.at(1, 45, 0), 5);
  EXPECT_EQ(t.at(1, 45, 1), 0);  // only the slots asked for
  // A run over cells of which no layer is free everywhere: each cell takes its own first free layer.
  ZoneLayerTable u(2, 1);
  u.at(0, 44, 0) = 1;
  u.at(1, 46, 0) = 1;
  EXPECT_TRUE(FillZoneLayers(src, u, 0, 0));
  EXPECT_EQ(u.at(1, 44, 0), 5);
  EXPECT_EQ(u.at(0, 45, 0), 5);
  EXPECT_EQ(u.at(0, 46, 0), 5);
  // A cell without a free layer: false, the rest still written.
  ZoneLayerTable full(1, 1);
  full.at(0, 45, 0) = 1;
  EXPECT_FALSE(FillZoneLayers(src, full, 0, 0));
  EXPECT_EQ(full.at(0, 44, 0), 5);
  EXPECT_EQ(full.at(0, 47, 0), 9);
  // step and index move the start; the empty value is the caller's.
  ZoneLayerTable moved(1, 1, 0xFF);
  ByteBuffer ones(std::vector<uint8_t>(4, 0xFF));
  ones[0] = 7;
  EXPECT_TRUE(FillZoneLayers(ones, moved, 0, 0, 4, 0xFF, 2));
  EXPECT_EQ(moved.at(0, 50, 0), 7);
  EXPECT_EQ(moved.at(0, 51, 0), 0xFF);
}

}  // namespace
