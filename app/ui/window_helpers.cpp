/*
 * Measures list contents, turns widths into pixels, draws a zone's key range and packs byte maps
 * into table layers. The unit factors start from the twips per pixel and are rounded before
 * ControlWidthInPixels divides by them, so its results carry that rounding. FillZoneLayers works
 * on the caller's table, so calls on one table build on each other: cells filled earlier decide
 * which layers are still free.
 */
#include "ui/window_helpers.h"

#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPen>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "ui/twips.h"

namespace velunor::ui {

namespace {

// Scales, rounds to a whole number and scales back. nearbyint follows the current rounding mode,
// by default ties to even: 0.5 with 0 decimals gives 0.
double RoundTo(double v, int decimals) {
  const double f = std::pow(10.0, decimals);
  return std::nearbyint(v * f) / f;
}

}  // namespace

int ListBoxExtent(const QListWidget* list) {
  if (list == nullptr) return 0;
  const int width = list->width();
  if (width == 0) return 100000000;
  const QFontMetrics metrics(list->font());
  // The first item that is too wide settles the result, however wide later ones are: a 200-pixel
  // list gives 401.
  for (int i = 0; i < list->count(); ++i)
    if (metrics.horizontalAdvance(list->item(i)->text() + " ") > width) return 2 * width + 1;
  return 0;
}

void AutoSizeListBoxExtent(QListWidget* list) {
  const int extent = ListBoxExtent(list);
  // A null list also ends here, since its extent is 0, so the lines below can use the pointer.
  if (extent == 0) return;
  list->setProperty("horizontalExtent", extent);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The range is what the viewport can't show: extent 401 with a 196-pixel viewport scrolls from 0
  // to 205.
  list->horizontalScrollBar()->setRange(0, std::max(0, extent - list->viewport()->width()));
}

double TwipsPerPixel(const QWidget* widget) { return 1440.0 / LogicalDpi(widget); }
double CentimetresPerPixel(double tpp) { return RoundTo(tpp / 567, 5); }
double InchesPerPixel(double tpp) { return RoundTo(tpp / 1440, 5); }
double CharactersPerPixel(double tpp) { return RoundTo(tpp / 120, 4); }
double MillimetresPerPixel(double tpp) { return 10 * CentimetresPerPixel(tpp); }
// Multiplies the already rounded inches: 15 twips give 0.01042 inches and so 0.75024 points, not
// 0.75.
double PointsPerPixel(double tpp) { return 72 * InchesPerPixel(tpp); }

double ControlWidthInPixels(double width, int scaleMode, double tpp) {
  double perPixel = 0;
  switch (scaleMode) {
    case 1: perPixel = tpp; break;
    case 2: perPixel = PointsPerPixel(tpp); break;
    case 3: perPixel = 1; break;
    case 4: perPixel = CharactersPerPixel(tpp); break;
    case 5: perPixel = InchesPerPixel(tpp); break;
    case 6: perPixel = MillimetresPerPixel(tpp); break;
    case 7: perPixel = CentimetresPerPixel(tpp); break;
    default: return 0;
  }
  // Written as a negation so that a NaN factor is refused along with zero and negative ones; a
  // very small tpp can round to a factor of 0.
  if (!(perPixel > 0) || !std::isfinite(width)) return 0;
  // For example, 100 points at 15 twips per pixel are 100 / 0.75024 = 133.2907 pixels.
  return RoundTo(width / perPixel, 4);
}

double ControlWidthInPixels(const QWidget* widget, double width, int scaleMode) {
  return ControlWidthInPixels(width, scaleMode, TwipsPerPixel(widget));
}

void DrawZoneRange(QPainter& painter, const QRect& area, const ByteBuffer& record, const QImage* background) {
  painter.save();
  if (background != nullptr && !background->isNull()) painter.drawImage(area, *background);
  if (record.Contains(0, 76)) {
    // User scale: x from -13 (left) to 127 (right), y from 0 (bottom) to 127 (top).
    auto map = [&](int x, int y) {
      // Dividing by 140 (from -13 to 127) and using width - 1 puts x = 127 on the last pixel
      // column; in an area 141 wide, x = 0 lies 13 pixels from the left.
      return QPointF(area.left() + (x + 13) * (area.width() - 1) / 140.0,
                     area.top() + (127 - y) * (area.height() - 1) / 127.0);
    };
    const QPointF from = map(record[74], record[73]), to = map(record[75], record[72]);
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::black)}) {
      painter.setPen(QPen(colour, 2));
      painter.drawLine(from, to);
    }
  }
  painter.restore();
}

// Negative sizes become 0. The cells are sized from the clamped members, which works because
// layers_ and slots_ are declared before cells_.
ZoneLayerTable::ZoneLayerTable(int layers, int slotCount, uint8_t empty)
    : layers_(std::max(layers, 0)), slots_(std::max(slotCount, 0)),
      cells_(static_cast<size_t>(layers_) * 256 * static_cast<size_t>(slots_), empty) {}

uint8_t& ZoneLayerTable::at(int layer, int position, int slot) {
  // Slots vary fastest, then positions, then layers: with 4 slots, layer 1, position 2, slot 3 is
  // cell (256 + 2) * 4 + 3 = 1035. Only this combined index is checked, so callers must keep each
  // argument in its own range.
  return cells_.at((static_cast<size_t>(layer) * 256 + static_cast<size_t>(position)) * static_cast<size_t>(slots_) +
                   static_cast<size_t>(slot));
}

uint8_t ZoneLayerTable::at(int layer, int position, int slot) const {
  return const_cast<ZoneLayerTable*>(this)->at(layer, position, slot);
}

bool FillZoneLayers(const ByteBuffer& source, ZoneLayerTable& table, int firstSlot, int lastSlot, int step,
                    uint8_t empty, int index) {
  std::vector<uint8_t> map(256, empty);
  // Computed in 64 bits so that a large step times index can't overflow.
  const int64_t start = 42 + int64_t{step} * index;
  const int64_t n = std::min<int64_t>(static_cast<int64_t>(source.size()), 176);
  for (int64_t i = 0; i < n; ++i)
    if (start + i >= 0 && start + i < 256) map[static_cast<size_t>(start + i)] = source[i];
  firstSlot = std::max(firstSlot, 0);
  lastSlot = std::min(lastSlot, table.slotCount() - 1);
  if (firstSlot > lastSlot || table.layers() == 0) return true;
  // Only the first slot, after clamping, tells whether a cell is taken; the other slots may be
  // overwritten.
  auto cellEmpty = [&](int layer, int pos) { return table.at(layer, pos, firstSlot) == empty; };
  auto write = [&](int layer, int pos, uint8_t v) {
    for (int s = firstSlot; s <= lastSlot; ++s) table.at(layer, pos, s) = v;
  };
  bool ok = true;
  for (int pos = 0; pos < 256;) {
    const uint8_t v = map[static_cast<size_t>(pos)];
    int end = pos + 1;
    while (end < 256 && map[static_cast<size_t>(end)] == v) ++end;
    if (v != empty) {
      int layer = 0;
      for (; layer < table.layers(); ++layer) {
        bool free = true;
        // Stops at the first taken cell; a layer counts only when the whole run fits, which keeps
        // the run in one piece.
        for (int p = pos; p < end && free; ++p) free = cellEmpty(layer, p);
        if (free) break;
      }
      if (layer < table.layers()) {
        for (int p = pos; p < end; ++p) write(layer, p, v);
      } else {
        // No layer holds the whole run, so it is split cell by cell. With two layers and a run
        // from 60 to 62, where layer 0 is taken only at 61 and layer 1 only at 60, positions 60
        // and 62 go to layer 0 and 61 to layer 1.
        for (int p = pos; p < end; ++p) {
          int l = 0;
          while (l < table.layers() && !cellEmpty(l, p)) ++l;
          if (l < table.layers()) write(l, p, v);
          else ok = false;
        }
      }
    }
    pos = end;
  }
  return ok;
}

}  // namespace velunor::ui
