/*
 * Converts between twips and pixels at a screen's logical DPI, looked up anew on each widget-based
 * call.
 */
#include "ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace velunor::ui {

double LogicalDpi(const QWidget* widget) {
  const QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
  // The DPI returned here is above zero, because PixelsToTwips divides by it.
  if (!screen) return 96.0;
  const double dpi = screen->logicalDotsPerInch();
  return dpi > 0 ? dpi : 96.0;
}

int TwipsToPixels(int twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }
int PixelsToTwips(int pixels, double dpi) { return static_cast<int>(std::lround(pixels * 1440.0 / dpi)); }

int Tw(const QWidget* widget, int twips) { return TwipsToPixels(twips, LogicalDpi(widget)); }

// Each value is rounded on its own: at 96 DPI, 10 + 10 twips become 1 + 1 pixels, though 20 twips
// together give 1.
QRect TwRect(const QWidget* widget, int left, int top, int width, int height) {
  return QRect(Tw(widget, left), Tw(widget, top), Tw(widget, width), Tw(widget, height));
}

}  // namespace velunor::ui
