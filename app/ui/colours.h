// The colour chooser of the wave display and its two colour rules.
#pragma once

#include <QColor>
#include <cstdint>

class QWidget;

namespace velunor::ui {

struct Rgb {
  int red = 0, green = 0, blue = 0;
};
// A colour number as the settings keep it: red the lowest byte, then green, then blue.
Rgb SplitRGB(uint32_t colour);
// White when at least two of the three values are below 128 (a dark background), else the window text colour.
QColor ContrastTextColor(int red, int green, int blue);
// The colour dialog titled "Choose Wave Colors" with the buttons "Apply" and "Bail Out"; an invalid colour
// when the user bails out.
QColor ChooseWaveColour(const QColor& initial, QWidget* owner = nullptr);

}  // namespace velunor::ui
