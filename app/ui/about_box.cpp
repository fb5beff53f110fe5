/*
 * Draws and lays out a borderless box that serves as both splash window and About dialog. The
 * constructor paints the picture, fixes the box to its size, and stacks labels and hidden buttons
 * over it. While it serves as a splash, SetProgress writes into the lower dark band. The box is
 * closed by the OK button or by a press on the picture, which an event filter catches.
 */
#include "ui/about_box.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "foundation/log.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/process.h"
#include "foundation/settings.h"
#include "foundation/version.h"
#include "ui/twips.h"

namespace velunor::ui {

namespace {
constexpr int kBoxWidth = 6375;
constexpr int kBoxHeight = 5285;
constexpr int kBandTop = 4200;  // the dark band under the picture's title, where the white lines sit

// Paints the whole background at the widget's scale: a gradient title strip, a white middle for
// the tag line and notice, and a dark band at the bottom. The widget is used only to convert twips
// to pixels.
QPixmap DrawPicture(const QWidget* w) {
  const QSize size(Tw(w, kBoxWidth), Tw(w, kBoxHeight));
  QPixmap pm(size);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient top(0, 0, size.width(), 0);
  top.setColorAt(0, QColor(0x1f, 0x3a, 0x5f));
  top.setColorAt(1, QColor(0x3c, 0x6e, 0x9e));
  p.fillRect(QRect(0, 0, size.width(), Tw(w, 1500)), top);
  p.setPen(Qt::white);
  QFont title("Verdana");
  title.setPixelSize(Tw(w, 720));
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRect(0, 0, size.width(), Tw(w, 1500)), Qt::AlignCenter, "Velunor");
  p.fillRect(QRect(0, Tw(w, kBandTop), size.width(), size.height() - Tw(w, kBandTop)), QColor(0x1f, 0x3a, 0x5f));
  p.setPen(QPen(QColor(0x1f, 0x3a, 0x5f), 4));  // the frame line
  // The rectangle is inset by 2 pixels, half the pen's width, so the left and top strokes are not
  // cut off at the pixmap's edge.
  p.drawRect(QRect(2, 2, size.width() - 4, Tw(w, 5265) - 4));
  return pm;
}
}  // namespace

QString AboutBox::VersionLine() { return QString::fromStdString("Version " + VersionText()); }

AboutBox::AboutBox(Prompter& prompter, QWidget* owner) : QDialog(owner), prompter_(prompter) {
  setWindowTitle("About Velunor");
  // Fixed border, no control box, not in the task bar.
  Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint;
  if (TopMostAllowed()) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  WriteLog("In About Load");

  // Created before the other children, so that the labels and buttons made later stack above it.
  picture_ = new QLabel(this);
  picture_->setPixmap(DrawPicture(this));
  picture_->move(0, 0);
  picture_->adjustSize();
  // A QLabel does nothing with a mouse press itself; the filter lets the box see it without a
  // label subclass.
  picture_->installEventFilter(this);
  // The size must be fixed before the code below uses width() and height() to place the buttons
  // and the box.
  setFixedSize(picture_->size());

  // With this switch the tag line, version, progress and notice keep the default font; the colours
  // and positions below apply either way.
  const bool designFonts = HasCommandSwitch("STRIPSPLASH");
  tag_ = new QLabel("universal sampler file convertor\n       and sampler tool", this);
  tag_->setGeometry(TwRect(this, 600, 1800, 5200, 700));
  version_ = new QLabel(VersionLine(), this);
  progress_ = new QLabel(this);
  notice_ = new QLabel("Velunor is free software. Sampler and product names belong to their owners.", this);
  notice_->setWordWrap(true);
  notice_->setGeometry(TwRect(this, 600, 2700, 5200, 500));
  if (!designFonts) {
    QFont f("Verdana");
    f.setPointSize(8);
    version_->setFont(f);
    progress_->setFont(f);
    QFont t("Arial");
    t.setPointSize(10);
    t.setBold(true);
    t.setItalic(true);
    tag_->setFont(t);
    QFont n("Verdana");
    n.setPointSize(6);
    n.setItalic(true);
    notice_->setFont(n);
  }
  WriteLog("In About Load; after fonts", true);
  // These two lines lie on the dark band, where the default text colour would be hard to read.
  for (QLabel* l : {version_, progress_}) {
    QPalette lp = l->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(lp);
  }
  // The version 275 twips above the bottom edge, the progress line under the band's top.
  version_->setGeometry(TwRect(this, 240, kBoxHeight - 275 - 240, 5800, 240));
  // Both lines fit in the band, which runs from 4200 to 5285 twips: progress takes 4200 + 150 =
  // 4350 to 4590, the version 5285 - 275 - 240 = 4770 to 5010.
  progress_->setGeometry(TwRect(this, 240, kBandTop + 150, 5800, 240));
  version_->raise();
  progress_->raise();

  ok_ = new QPushButton("OK", this);
  sysInfo_ = new QPushButton("&System Info...", this);
  ok_->resize(Tw(this, 1200), Tw(this, 375));
  sysInfo_->resize(Tw(this, 1500), Tw(this, 375));
  ok_->move((width() - ok_->width()) / 2, Tw(this, 3300));
  sysInfo_->move(width() - sysInfo_->width() - Tw(this, 240), Tw(this, 3300));
  // The buttons start hidden for use as a splash. Nothing in this class shows them; a caller does
  // so through okButton() and sysInfoButton().
  ok_->hide();
  sysInfo_->hide();
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(sysInfo_, &QPushButton::clicked, this, &AboutBox::StartSystemInfo);
  WriteLog("In About Load; before top window", true);

  // Centred across, a third of the way down.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->availableGeometry();
    // The spare height is divided, not the screen's: with 1040 pixels available and a box 350
    // high, the top lies (1040 - 350) / 3 = 230 below the area's top.
    move(s.left() + (s.width() - width()) / 2, s.top() + (s.height() - height()) / 3);
  }
  WriteLog("In About Load; OUT", true);
}

void AboutBox::SetProgress(std::string_view text) {
  progress_->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  // repaint() draws at once, so the text appears even while start-up work keeps the event loop
  // from running.
  progress_->repaint();
}

void AboutBox::HideButtons() {
  ok_->hide();
  sysInfo_->hide();
}

void AboutBox::EnableButtons(bool on) {
  ok_->setEnabled(on);
  sysInfo_->setEnabled(on);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event) {
  // Only a press delivered to the picture itself closes the box; one on a label or button above it
  // does not pass through here.
  if (watched == picture_ && event->type() == QEvent::MouseButtonPress) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void AboutBox::StartSystemInfo() {
  // The tool is whatever program the machine-wide settings name; it is started as one program with no
  // arguments, never through a shell.
  const std::string tool =
      GetSetting("Velunor", "System Information", "Program", "", Hive::LocalMachine);
  // An empty setting and a program that fails to start both end in the same message.
  if (!tool.empty() && StartProgram({tool})) return;
  PrompterAsker(prompter_).Message("System Information Is Unavailable At This Time", kOKOnly);
}

}  // namespace velunor::ui
