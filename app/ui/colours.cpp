/*
 * Splits stored colour numbers, picks a readable text colour for a background, and runs a
 * relabelled Qt colour dialog.
 */
#include "ui/colours.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

namespace velunor::ui {

Rgb SplitRGB(uint32_t colour) {
  // 0xFF8040 gives red 64, green 128 and blue 255; the top byte is ignored.
  return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
          static_cast<int>((colour >> 16) & 0xFF)};
}

QColor ContrastTextColor(int red, int green, int blue) {
  // Each comparison counts as 0 or 1: (100, 100, 200) gives 2 and white text, (100, 200, 200)
  // gives 1 and the palette's colour.
  const int dark = (red < 128) + (green < 128) + (blue < 128);
  if (dark >= 2) return QColor(255, 255, 255);
  return QApplication::palette().color(QPalette::WindowText);
}

QColor ChooseWaveColour(const QColor& initial, QWidget* owner) {
  QColorDialog dialog(initial, owner);
  // A native dialog would have no Qt child buttons to relabel below.
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  dialog.setWindowTitle("Choose Wave Colors");
  if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok)) ok->setText("Apply");
    if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) cancel->setText("Bail Out");
  }
  // This button lies outside the button box, so it is found by its text.
  for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
    if (b->text().contains("Custom", Qt::CaseInsensitive) || b->text().contains("&Add to", Qt::CaseInsensitive))
      b->setText("Add as a new color");
  }
  if (const QScreen* screen = dialog.screen())
    dialog.move(screen->availableGeometry().center() - dialog.rect().center());
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedColor();
}

}  // namespace velunor::ui
