/*
 * Maps numeric help contexts to pages in the compiled-in resources and shows them in one reusable
 * window. ShowHelpPage builds the window when none is alive, points it at a page and brings it to
 * the front.
 */
#include "ui/help_window.h"

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/twips.h"

// The pages are compiled into the ui library; a static library's resources are registered by hand.
static void RegisterHelpPages() {
  static const bool done = [] {
    // Q_INIT_RESOURCE declares an external function where it stands, so this helper must stay
    // outside every namespace or the symbol would not link.
    Q_INIT_RESOURCE(help);
    return true;
  }();
  (void)done;
}

namespace velunor::ui {

QString HelpContentsPage() { return "qrc:/help/index.html"; }

QString HelpTopicPage(int context) {
  switch (context) {
    case 1030: return "qrc:/help/sending-files.html";
    case 1040: return "qrc:/help/troubleshooting.html";
    default: return {};
  }
}

HelpWindow::HelpWindow(QWidget* owner) : QDialog(owner) {
  RegisterHelpPages();
  setWindowTitle("Velunor Help");
  browser_ = new QTextBrowser(this);
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(Tw(this, 9000), Tw(this, 7500));
}

void HelpWindow::Open(const QString& page) { browser_->setSource(QUrl(page)); }

HelpWindow& ShowHelpPage(const QString& page, QWidget* owner) {
  // The window deletes itself on close; the QPointer then turns null, so the next call builds a
  // new window instead of using a dead one.
  static QPointer<HelpWindow> window;
  if (!window) {
    window = new HelpWindow(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->Open(page.isEmpty() ? HelpContentsPage() : page);
  window->show();
  window->raise();
  return *window;
}

}  // namespace velunor::ui
