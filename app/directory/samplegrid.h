// The sample-information grid: one row per zone of an instrument (its sample, key range and velocity
// range), shown over the list pane by listings that describe an instrument by its zones rather than by list
// items. The grid's cells live here; the window draws them (it installs an observer) and tells the grid its
// width. Widths are in twips.
//
// One fill: SetUpSampleGrid, AddSampleGridRow once per zone, FinishSampleGrid. Every tree listing hides
// the grid again.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/wavfileinfo.h"

namespace velunor {

inline constexpr int kSampleGridColumns = 6;
using SampleGridRow = std::array<std::string, kSampleGridColumns>;
// The working widths of one fill: the longest text seen per column, in characters.
using SampleGridWidths = std::array<int32_t, kSampleGridColumns>;

struct SampleGrid {
  bool visible = false;
  int32_t widthTwips = 0;                 // the list pane's width, set by the window
  std::vector<SampleGridRow> rows;        // row 0 is the header
  int32_t rowCount = 0;                   // rows the grid shows, header included
  std::array<int32_t, kSampleGridColumns> columnTwips{};
  std::array<bool, kSampleGridColumns> alignLeftTop{};  // the velocity columns
  // Runs after every change; the window that draws the grid sets it (and clears it when it goes).
  std::function<void(const SampleGrid&)> observer;
};

// The program's one grid.
SampleGrid& TheSampleGrid();

void SetUpSampleGrid(SampleGridWidths& widths, int32_t& rowCount);
// Name (the text after its last "\" or "/"), low and high key as note names, low and high velocity, and the
// folder part of the row text.
void AddSampleGridRow(const CWAVFileInfo& zone, std::string_view rowText, SampleGridWidths& widths, int32_t& rowCount);
// Raises a column's width to the length of the current row's cell in that column.
void WidenSampleGridColumn(SampleGridWidths& widths, int column);
// Columns 0..4 take 160 twips per character, column 5 the rest of the grid's width.
void FinishSampleGrid(const SampleGridWidths& widths, int32_t rowCount);
void HideSampleGrid();

}  // namespace velunor
