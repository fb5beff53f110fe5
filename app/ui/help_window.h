// The program's help: short HTML pages built into the program, shown in one help window. Topics are
// reached by their context numbers.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace velunor::ui {

class HelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit HelpWindow(QWidget* owner = nullptr);
  void Open(const QString& page);
  QTextBrowser* browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
};

// The page of the contents and of a context number ("" for an unknown number).
QString HelpContentsPage();
QString HelpTopicPage(int context);

// The one help window, created on first use, shown modelessly at the page.
HelpWindow& ShowHelpPage(const QString& page, QWidget* owner = nullptr);

}  // namespace velunor::ui
