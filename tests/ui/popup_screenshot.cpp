// Opens the popup of a .wav item with its Convert As submenu and photographs the screen (ImageMagick's
// import), so that the offered and the grayed targets can be seen. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/tests/popup_screenshot OUT.png
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <cstdio>

#include "ui/own_popup.h"

namespace {
void Settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 800) QApplication::processEvents(QEventLoop::AllEvents, 50);
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? argv[1] : "popup_wav.png";
  const std::string item = "/samples/kick.wav";
  QMenu menu;
  menu.addAction("&Open");
  menu.addSeparator();
  menu.addAction("P&roperties");
  velunor::BatchPrompter batch;
  velunor::ui::AddOwnPopupItems(batch, &menu, {item, {}, false}, [item] { return velunor::ui::PopupHostFor(item); });
  menu.popup(QPoint(20, 20));
  Settle();
  QMenu* convert = nullptr;
  for (QAction* a : menu.actions())
    if (a->menu() && a->text() == "&Convert As...") convert = a->menu();
  if (!convert) {
    std::fprintf(stderr, "no Convert As submenu\n");
    return 1;
  }
  menu.setActiveAction(convert->menuAction());
  convert->popup(menu.geometry().topRight());
  Settle();
  const int rc = QProcess::execute("import", {"-window", "root", out});
  if (rc != 0) std::fprintf(stderr, "import failed: %d\n", rc);
  return rc == 0 ? 0 : 1;
}
