// Draws the status window in layouts 0 and 2, the disk progress window and the custom message box of set 2
// one after the other and photographs the screen for each (ImageMagick's import). Run under Xvfb by
// tools/ui_screenshots.sh; the pictures go to the folder given as the first argument.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QTreeWidget>
#include <cstdio>

#include "ui/disk_status.h"
#include "ui/status_window.h"
#include "ui/vexa_msgbox.h"

namespace {
void Settle() {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 600) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool Shoot(const QString& folder, const QString& name) {
  Settle();
  const int rc = QProcess::execute("import", {"-window", "root", folder + "/" + name + ".png"});
  std::printf("%s %s\n", rc == 0 ? "wrote" : "FAILED", qPrintable(folder + "/" + name + ".png"));
  return rc == 0;
}
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? argv[1] : ".";
  bool ok = true;
  {
    velunor::ui::StatusWindow status;
    status.Show();
    status.SetLayout(0);
    status.SetCancelVisible(true);
    status.SetText("Translating Grand Piano.gig\r\nPlease wait...");
    status.SetText("Translating Grand Piano.gig\r\nWriting patch 3 of 12");
    status.SetPercent("42%");
    ok &= Shoot(folder, "status_layout0");
    status.SetLayout(2);
    auto* objects = status.objectList();
    new QTreeWidgetItem(objects, {"Grand Piano", "Written", ""});
    new QTreeWidgetItem(objects, {"Strings", "Skipped", ""});
    status.SetListViewPaths({"/home/user/Samples/Pianos/Grand Piano.gig", "/home/user/Samples/Strings.sf2"});
    status.resize(status.width() + 1, status.height());
    status.SetSecondPercent(70);
    status.SetText("Translating Strings.sf2\r\nZone 4");
    ok &= Shoot(folder, "status_layout2");
    status.Hide();
  }
  {
    velunor::ui::DiskStatus disk;
    disk.Open("Reading...", "Reading SCSI-ATAPI Device...\r\nFrom Host 0; SCSI ID 1");
    disk.SetPercent(35);
    ok &= Shoot(folder, "disk_status");
    disk.Close(false);
  }
  {
    velunor::ui::VexaMsgBox box("/home/user/Samples/Piano.wav exists. Overwrite?", 2, false);
    box.show();
    ok &= Shoot(folder, "vexa_msgbox_set2");
  }
  return ok ? 0 : 1;
}
