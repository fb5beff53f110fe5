// Sizes of the program's forms are given in twips. One rule turns them into pixels: 1440 twips per inch at
// the screen's logical DPI (96 DPI: 15 twips per pixel), rounded to the nearest pixel.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace velunor::ui {

// The logical DPI of the screen the widget is on (the primary screen without a widget; 96 without a screen).
double LogicalDpi(const QWidget* widget = nullptr);
int TwipsToPixels(int twips, double dpi);
int PixelsToTwips(int pixels, double dpi);

// Shorthands at the widget's DPI.
int Tw(const QWidget* widget, int twips);
QRect TwRect(const QWidget* widget, int left, int top, int width, int height);

}  // namespace velunor::ui
