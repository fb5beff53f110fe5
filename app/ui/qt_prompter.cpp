#include "ui/qt_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/status.h"

namespace velunor::ui {

namespace {
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QMessageBox::StandardButton ToQt(int answer) {
  switch (answer) {
    case kOK: return QMessageBox::Ok;
    case kCancel: return QMessageBox::Cancel;
    case kAbort: return QMessageBox::Abort;
    case kRetry: return QMessageBox::Retry;
    case kIgnore: return QMessageBox::Ignore;
    case kYes: return QMessageBox::Yes;
    default: return QMessageBox::No;
  }
}

// "desc|*.a;*.b|desc2|*.c" -> "desc (*.a *.b);;desc2 (*.c)"
QString ToQtFilter(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << parts[i] + " (" + patterns + ")";
  }
  return out.join(";;");
}
}  // namespace

int QtPrompter::Message(std::string_view text, int flags, std::string_view title) {
  QMessageBox box(owner_);
  box.setWindowTitle(Q(title));
  box.setText(Q(text));
  switch (flags & 0x70) {
    case kCritical: box.setIcon(QMessageBox::Critical); break;
    case kQuestion: box.setIcon(QMessageBox::Question); break;
    case kExclamation: box.setIcon(QMessageBox::Warning); break;
    case kInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  const std::vector<int> answers = ButtonsOf(flags);
  for (int a : answers) box.addButton(ToQt(a));
  box.setDefaultButton(ToQt(DefaultAnswer(flags)));
  const int result = box.exec();
  for (int a : answers) {
    if (result == ToQt(a)) return a;
  }
  // Closed with the window's close button: the escape answer.
  return answers.size() > 1 ? answers.back() == kNo ? kNo : kCancel : kOK;
}

std::optional<std::string> QtPrompter::Input(std::string_view prompt, std::string_view title,
                                             std::string_view defaultText) {
  bool ok = false;
  QString s = QInputDialog::getText(owner_, Q(title), Q(prompt), QLineEdit::Normal, Q(defaultText), &ok);
  if (!ok) return std::nullopt;
  return s.toStdString();
}

std::string QtPrompter::ChooseFile(const FileDialogRequest& request) {
  const QString filter = ToQtFilter(request.filter);
  // The dialog never deletes the chosen file: the writer replaces it after a successful write.
  const auto options = QFileDialog::DontConfirmOverwrite;
  if (!request.open) {
    return QFileDialog::getSaveFileName(owner_, Q(request.title), Q(request.fileName), filter, nullptr, options)
        .toStdString();
  }
  if (request.multiple) {
    QStringList files = QFileDialog::getOpenFileNames(owner_, Q(request.title), Q(request.fileName), filter);
    return files.join('\n').toStdString();
  }
  return QFileDialog::getOpenFileName(owner_, Q(request.title), Q(request.fileName), filter).toStdString();
}

std::string QtPrompter::ChooseFolder(std::string_view startFolder, std::string_view prompt) {
  return QFileDialog::getExistingDirectory(owner_, Q(prompt.empty() ? "Choose your destination folder..." : prompt),
                                           Q(startFolder))
      .toStdString();
}

int QtPrompter::ChooseFromList(std::string_view title, std::string_view prompt, const std::vector<std::string>& items,
                               int defaultIndex) {
  QStringList list;
  for (const auto& i : items) list << Q(i);
  bool ok = false;
  QString choice = QInputDialog::getItem(owner_, Q(title), Q(prompt), list, defaultIndex < 0 ? 0 : defaultIndex,
                                         false, &ok);
  if (!ok) return -1;
  return static_cast<int>(list.indexOf(choice));
}

StatusWindow::StatusWindow(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Status");
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel("Status Reports", this);
  cancelNote_ = new QLabel("Cancel pressed; please wait for current operation to finish...", this);
  cancelNote_->hide();
  text_ = new QLabel(this);
  text_->setWordWrap(true);
  percent_ = new QLabel("0%", this);
  progress_ = new QProgressBar(this);
  progress_->setRange(0, 100);
  history_ = new QListWidget(this);
  cancel_ = new QPushButton("Cancel", this);
  cancel_->hide();
  for (QWidget* w : std::initializer_list<QWidget*>{header, cancelNote_, text_, percent_, progress_, history_, cancel_})
    layout->addWidget(w);
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelPressed(); });
  resize(480, 300);
}

void StatusWindow::Show() { show(); }
void StatusWindow::Hide() { hide(); history_->clear(); }

void StatusWindow::SetText(std::string_view text) {
  if (history_->count() >= 32751) history_->clear();
  if (!CancelFlag()) {
    cancel_->setEnabled(true);
    cancelNote_->hide();
  }
  text_->setText(Q(text));
  history_->addItem(Q(text));
  history_->scrollToBottom();
  text_->repaint();
}

void StatusWindow::SetPercent(std::string_view text) {
  percent_->setText(Q(text));
  progress_->setValue(std::clamp(QString(Q(text)).remove('%').trimmed().toInt(), 0, 100));
  percent_->repaint();
  raise();
  PumpEvents();
}

void StatusWindow::SetCancelVisible(bool visible) { cancel_->setVisible(visible); }
void StatusWindow::SetLayout(int) { history_->show(); }
void StatusWindow::PumpEvents() { QApplication::processEvents(); }

void StatusWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    CancelPressed();
    return;
  }
  QDialog::keyPressEvent(event);
}

void StatusWindow::CancelPressed() {
  SetCancelFlag(true);
  cancelNote_->show();
  cancel_->setEnabled(false);
  PumpEvents();
}

}  // namespace velunor::ui
