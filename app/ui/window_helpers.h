// Small window routines: the horizontal scroll extent of a list, a control's width in pixels from the units
// of a scale mode, the key-range drawing of a zone record and the layer fill of a zone table.
//
// Scale modes (the units a width is given in): 1 twips, 2 points, 3 pixels, 4 characters, 5 inches,
// 6 millimetres, 7 centimetres. The per-pixel factors derive from the screen's twips per pixel (15 at
// 96 DPI): centimetres twips/567 and inches twips/1440 (five decimals), characters twips/120 (four
// decimals), millimetres ten times the centimetres, points 72 times the inches.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytebuffer.h"

class QImage;
class QListWidget;
class QPainter;
class QRect;
class QWidget;

namespace velunor::ui {

// The list's horizontal scroll extent in pixels: 100,000,000 when the list is 0 pixels wide; twice its
// width + 1 as soon as one item followed by a blank is wider than the list (in the list's font); 0
// (leave the extent as it is) otherwise. AutoSizeListBoxExtent applies it: the horizontal scroll bar then
// covers that extent, and the list's property "horizontalExtent" holds it.
int ListBoxExtent(const QListWidget* list);
void AutoSizeListBoxExtent(QListWidget* list);

double TwipsPerPixel(const QWidget* widget = nullptr);
double CentimetresPerPixel(double twipsPerPixel);
double InchesPerPixel(double twipsPerPixel);
double CharactersPerPixel(double twipsPerPixel);
double MillimetresPerPixel(double twipsPerPixel);
double PointsPerPixel(double twipsPerPixel);
// A width in the units of the scale mode as pixels, rounded to four decimals; 0 for any other mode.
double ControlWidthInPixels(double width, int scaleMode, double twipsPerPixel);
// The same at the widget's screen.
double ControlWidthInPixels(const QWidget* widget, double width, int scaleMode);

// Draws the key range of a 76-byte zone record into area: a user scale from -13 to 127 across and 0 to
// 127 up, the background image (when not null) stretched over the area, and a 2-pixel line from (byte 74,
// byte 73) to (byte 75, byte 72), first in red and then in black. A record shorter than 76 bytes draws
// nothing but the background.
void DrawZoneRange(QPainter& painter, const QRect& area, const ByteBuffer& record, const QImage* background = nullptr);

// The zone table of FillZoneLayers: layers x 256 positions x slots of bytes.
class ZoneLayerTable {
 public:
  ZoneLayerTable(int layers, int slotCount, uint8_t empty = 0);
  int layers() const { return layers_; }
  int slotCount() const { return slots_; }
  uint8_t& at(int layer, int position, int slot);
  uint8_t at(int layer, int position, int slot) const;

 private:
  int layers_, slots_;
  std::vector<uint8_t> cells_;
};

// Builds a 256-byte map (all `empty`) holding up to 176 source bytes from position 42 + step x index on;
// then, for each run of consecutive positions whose map entries are equal and not `empty`, writes the
// entry into slots first..last of the first layer whose cells over the whole run are empty (slot `first`
// holds `empty`), or, when no layer is, into the first empty layer of each cell. False when a cell found no
// empty layer (the others are still written), else true. Slots outside the table are left out.
bool FillZoneLayers(const ByteBuffer& source, ZoneLayerTable& table, int firstSlot, int lastSlot, int step = 1,
                    uint8_t empty = 0, int index = 0);

}  // namespace velunor::ui
