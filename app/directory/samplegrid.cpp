// The sample-information grid's cells and widths.
#include "directory/samplegrid.h"

#include <algorithm>

#include "foundation/notes.h"

namespace velunor {

namespace {

// The zone row being written (AddSampleGridRow makes it current).
size_t g_currentRow = 0;

// Called at the end of each change, when rows, widths and counts agree, because the observer gets
// the whole grid to draw.
void Changed() {
  const SampleGrid& g = TheSampleGrid();
  if (g.observer) g.observer(g);
}

constexpr int32_t kTwipsPerCharacter = 160;

}  // namespace

SampleGrid& TheSampleGrid() {
  static SampleGrid grid;
  return grid;
}

void SetUpSampleGrid(SampleGridWidths& widths, int32_t& rowCount) {
  SampleGrid& g = TheSampleGrid();
  g.visible = true;
  g.rows.assign(1, SampleGridRow{"Name", "Lo Key", "Hi Key", "Lo Vel", "Hi Vel", "Path"});
  g.columnTwips = {2500, 700, 700, 700, 700, g.widthTwips - 6000};
  g.alignLeftTop = {false, false, false, true, true, false};
  rowCount = 1;
  g.rowCount = 1;
  g_currentRow = 0;
  // The key and velocity columns start at 4 characters, so they get at least 640 twips. The header
  // texts are not measured.
  widths = {0, 4, 4, 4, 4, 0};
  Changed();
}

void AddSampleGridRow(const CWAVFileInfo& zone, std::string_view rowText, SampleGridWidths& widths, int32_t& rowCount) {
  SampleGrid& g = TheSampleGrid();
  ++rowCount;
  g.rows.push_back(SampleGridRow{});
  // WidenSampleGridColumn measures this row, so it must be set before the loop below.
  g_currentRow = g.rows.size() - 1;
  // A row text is a sample name or a sample file's path: "\" and "/" both end a folder.
  const size_t cut = rowText.find_last_of("\\/");
  SampleGridRow& row = g.rows.back();
  row[0] = std::string(cut == std::string_view::npos ? rowText : rowText.substr(cut + 1));
  row[1] = NoteName(zone.LoKey);
  row[2] = NoteName(zone.HiKey);
  row[3] = std::to_string(zone.LoVel);
  row[4] = std::to_string(zone.HiVel);
  // "kits/a/kick.wav" gives the name "kick.wav" and the path "kits/a/"; a text without a folder
  // leaves this cell empty.
  row[5] = cut == std::string_view::npos ? std::string() : std::string(rowText.substr(0, cut + 1));
  for (int c = 0; c < kSampleGridColumns; ++c) WidenSampleGridColumn(widths, c);
  Changed();
}

void WidenSampleGridColumn(SampleGridWidths& widths, int column) {
  const SampleGrid& g = TheSampleGrid();
  if (column < 0 || column >= kSampleGridColumns || g_currentRow >= g.rows.size()) return;
  widths[size_t(column)] = std::max(widths[size_t(column)], int32_t(g.rows[g_currentRow][size_t(column)].size()));
}

// Widths of 10, 4, 4, 4 and 4 take 1600 + 4 x 640 = 4160 twips, so a 9000 twip grid leaves 4840
// for the path. The path's own measured width is not used.
void FinishSampleGrid(const SampleGridWidths& widths, int32_t rowCount) {
  SampleGrid& g = TheSampleGrid();
  g.rowCount = rowCount;
  int32_t used = 0;
  for (int c = 0; c < 5; ++c) {
    g.columnTwips[size_t(c)] = widths[size_t(c)] * kTwipsPerCharacter;
    used += g.columnTwips[size_t(c)];
  }
  g.columnTwips[5] = g.widthTwips - used;
  Changed();
}

// The rows stay in place; the next SetUpSampleGrid replaces them.
void HideSampleGrid() {
  TheSampleGrid().visible = false;
  Changed();
}

}  // namespace velunor
