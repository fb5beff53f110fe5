/*
 * Builds the main explorer window in code, runs the start-up sequence, lays the panes out and
 * writes the user's choices back when the window closes. The constructor creates the widgets and
 * menus in a neutral design state; Load then applies stored settings step by step and either
 * leaves at once for a batch start or shows the window. Positions are kept in twips: Measures
 * reads the widgets, the layout object fills geometry_, and ApplyGeometry turns that into pixels.
 * Menu items and toolbar buttons meet in shared handlers, and the work on drives and files is
 * passed to callbacks held in options_. Closing goes through Unload, which stores placement and
 * choices only if Load had finished a normal start.
 */
#include "ui/main_window.h"
#include "ui/media_menus.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/inquiry.h"
#include "foundation/error.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/process.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "platform/sgio.h"
#include "platform/waveout.h"
#include "ui/about_box.h"
#include "ui/explorer.h"
#include "ui/explorer_globals.h"
#include "ui/help_window.h"
#include "ui/key_state.h"
#include "ui/keymap_view.h"
#include "ui/sample_views.h"
#include "ui/status_window.h"
#include "ui/twips.h"
#include "ui/wave_player.h"

namespace velunor::ui {

namespace fs = std::filesystem;


namespace {

// The window manager draws the title bar and the borders; the stored and laid-out sizes are the outer
// size of the design, so these fixed allowances stand for them whatever the window manager draws.
constexpr int kFrameWidthTw = 120;
constexpr int kFrameHeightTw = 465;
constexpr int kSplitterWidthTw = 60;
// Sizes here are twips, 1440 to the inch. At 96 dpi a pixel is 15 twips, so this button is 24
// pixels square.
constexpr int kButtonTw = 360;
constexpr int kHeaderTopTw = 45;
constexpr int kBannerWidthTw = 2400;
constexpr int kBannerHeightTw = 420;
constexpr int kStatusBarTw = 330;
constexpr int kKeyBarTw = 420;
// The host of the program's web pages (the Help menu's page items; the paths are the pages' own).
constexpr char kWebSite[] = "https://velunor.example";

// The sections a settings reset deletes, in this order.
constexpr const char* kResetSections[] = {"Images",         "Settings", "Setup",      "Macintosh Disk Indexes",
                                          "Kurzweil Drives", "VSTPlugins", "Comment Tags", "Drive Overrides"};

// One statement of the load routine: a failure is logged and the routine goes on.
template <class F>
void StartupStep(F&& f) {
  // A throw abandons the rest of its own step only, and the next step still runs. Statements that
  // depend on each other therefore belong in one lambda, and independent ones in separate lambdas.
  try {
    f();
  } catch (const Error& e) {
    WriteLog("Startup Error; Error: " + std::to_string(e.number()) + "  Description: " + e.description());
  } catch (const Cancelled&) {
    WriteLog("Startup Error; Error: 0  Description: operation cancelled");
  } catch (const std::exception& e) {
    WriteLog(std::string("Startup Error; Error: 0  Description: ") + e.what());
  }
}

// One statement of the unload: a failure is logged and the window closes all the same.
template <class F>
void UnloadStep(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    WriteLog("Error on unload: Error Num: " + std::to_string(e.number()));
  } catch (const std::exception&) {
    WriteLog("Error on unload: Error Num: 0");
  }
}

// The opposite of Tw, left unrounded: at 96 dpi 10 pixels give 150 twips. The logical resolution
// of the given widget decides the scale.
double Twips(const QWidget* w, int pixels) { return pixels * 1440.0 / LogicalDpi(w); }

// The length is passed along because a string_view need not end in a null byte.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Numbers are stored as decimal text: whole numbers without a fraction.
std::string NumberText(double v) {
  // The bound keeps the cast inside the range of long long; infinities fail it and fall through to
  // the printf form. 9135.0 becomes "9135".
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[64];
  // Six significant digits are kept: 7012.5 stays "7012.5", but 12345.678 is stored as "12345.7".
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

double ToNumber(const std::string& text, double fallback) {
  try {
    size_t used = 0;
    // Empty or non-numeric text and values out of range make stod throw, which ends in the
    // fallback. Text such as "inf" or "nan" parses without a throw, hence the separate finite
    // test.
    const double v = std::stod(text, &used);
    return std::isfinite(v) ? v : fallback;
  } catch (...) {
    return fallback;
  }
}

// Rounds each twip value to a whole number before the conversion to pixels. Negative widths and
// heights become 0, so a pane squeezed past nothing collapses instead of getting an invalid size.
// The reference widget only supplies the resolution.
void SetRect(QWidget* w, const QWidget* ref, const TwipRect& r) {
  w->setGeometry(Tw(ref, static_cast<int>(std::lround(r.left))), Tw(ref, static_cast<int>(std::lround(r.top))),
                 std::max(0, Tw(ref, static_cast<int>(std::lround(r.width)))),
                 std::max(0, Tw(ref, static_cast<int>(std::lround(r.height)))));
}

// Changes the horizontal place alone. The vertical place set when the control was built, or
// shifted later as for the hint, survives each layout pass.
void MoveLeft(QWidget* w, const QWidget* ref, double left) {
  w->move(Tw(ref, static_cast<int>(std::lround(left))), w->y());
}

QPixmap DrawBanner(const QWidget* w) {
  QPixmap pm(Tw(w, kBannerWidthTw), Tw(w, kBannerHeightTw));
  pm.fill(QColor(0x1f, 0x3a, 0x5f));
  QPainter p(&pm);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  // The letters take three fifths of the banner's height, so they grow with the resolution: 28
  // pixels at 96 dpi give a 16 pixel font after integer division.
  f.setPixelSize(pm.height() * 3 / 5);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, "Velunor");
  return pm;
}

QIcon DrawIcon() {
  QPixmap pm(32, 32);
  pm.fill(QColor(0x1f, 0x3a, 0x5f));
  QPainter p(&pm);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(24);
  p.setFont(f);
  p.drawText(pm.rect(), Qt::AlignCenter, "V");
  return QIcon(pm);
}

}  // namespace

// ---- Construction: the controls in their design state ---------------------------------------------------

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), prompter_(&ownPrompter_) { Construct(); }

// Only the address of the prompter is kept, so the caller's object has to outlive the window.
MainWindow::MainWindow(Prompter& prompter, QWidget* parent) : QMainWindow(parent), prompter_(&prompter) {
  Construct();
}

// The order matters. Controls come first because the menu, sample view and layout code works on
// them, and the sizes come last because a resize leads to ArrangeWindow, which reads widgets from
// nearly every builder.
void MainWindow::Construct() {
  // An empty bus gets the default function in each slot, so the device calls can be used even
  // before Load supplies the caller's own.
  SetDeviceBus({});
  setObjectName("frmExplorer");
  setWindowTitle("Velunor");
  keys_ = new KeyStateTracker(this);
  // Filtering the application, not just this window, lets eventFilter see a key before the focused
  // control does. It also means events of unrelated objects pass through there, so that method has
  // to be selective.
  qApp->installEventFilter(this);
  BuildControls();
  BuildMenus();
  InstallMediaMenus(*this);
  AttachSampleViews(*this);
  flashTimer_ = new QTimer(this);
  // The short first interval makes the first flash come almost at once; FlashTick lengthens it to
  // the real rhythm.
  flashTimer_->setInterval(1);
  connect(flashTimer_, &QTimer::timeout, this, &MainWindow::FlashTick);
  // An even split holds until LoadForNormalUse replaces it with the stored splitter position.
  layout_.splitRatio = 0.5;
  // The window manager keeps the window at its minimum size as well.
  setMinimumSize(Tw(this, static_cast<int>(kMinWindowWidth) - kFrameWidthTw),
                 Tw(this, static_cast<int>(kMinWindowHeight) - kFrameHeightTw));
  // The same outer size that RestorePlacement uses as its default. At 96 dpi, 14085 - 120 = 13965
  // twips give 931 pixels of width, and 9135 - 465 = 8670 give 578 of height.
  resize(Tw(this, 14085 - kFrameWidthTw), Tw(this, 9135 - kFrameHeightTw));
}

// The status window was given a pointer to a label that dies with this window, so the link is cut
// before the child widgets are destroyed.
MainWindow::~MainWindow() {
  if (status_) status_->SetExplorerPanel(nullptr);
  qApp->removeEventFilter(this);
}

// Hands over the left status panel, which BuildControls must have created already. Null is
// accepted, and the code here tests status_ before each use.
void MainWindow::SetStatusWindow(StatusWindow* status) {
  status_ = status;
  if (status_) status_->SetExplorerPanel(panels_[0]);
}

void MainWindow::BuildControls() {
  // The panes, the header controls and the status bar are direct children of this widget, so they
  // share one origin. The layout rectangles and the splitter's hit test both rely on that.
  form_ = new QWidget(this);
  setCentralWidget(form_);

  tree_ = new QTreeWidget(form_);
  tree_->setObjectName("TreeView1");
  tree_->setHeaderHidden(true);
  // Expanding a node runs this handler inside setExpanded, before that call returns. OpenTreePath
  // depends on it: it expands a node and looks for the next one among the children straight away.
  connect(tree_, &QTreeWidget::itemExpanded, this, &MainWindow::treeItemExpanding);

  list_ = new QTreeWidget(form_);
  list_->setObjectName("ListView1");
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setHeaderLabels({"Name", "Size", "Type", "Modified"});
  list_->headerItem()->setTextAlignment(1, Qt::AlignRight);

  searchBox_ = new QWidget(form_);
  searchBox_->setObjectName("SearchBox");
  searchBox_->hide();

  keyMap_ = new KeyMapView(form_);
  keyMap_->setObjectName("Picture1");
  keyMap_->hide();
  keyBar_ = new QFrame(form_);
  keyBar_->setObjectName("Picture2");
  keyBar_->resize(keyBar_->width(), Tw(this, kKeyBarTw));
  keyBar_->hide();
  grid_ = new QTableWidget(form_);
  grid_->setObjectName("MSFlexGrid1");
  grid_->hide();

  BuildWavePlayer();
  BuildToolbar();
  BuildHeader();

  // The splitter bar: a thin label with the west-east pointer, dragged with the mouse and dropped on the
  // tree, the list or the wave panel.
  splitter_ = new QLabel(form_);
  splitter_->setObjectName("lblSplitter");
  splitter_->setCursor(Qt::SplitHCursor);
  splitter_->installEventFilter(this);

  // The status bar: panel 1 under the tree, panel 2 under the list.
  auto* status = new QFrame(form_);
  // No member holds this frame. ApplyGeometry reaches it as the parent of the first panel, so the
  // panels have to stay its direct children.
  status->setObjectName("StatusBar1");
  status->setFrameShape(QFrame::StyledPanel);
  for (int i = 0; i < 2; ++i) {
    panels_[i] = new QLabel(status);
    panels_[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
    panels_[i]->setFrameShape(QFrame::Panel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
  }
}

void MainWindow::BuildWavePlayer() {
  // The wave player panel: its top bar, the device list, the level, Auto Play and the buttons.
  wave_ = new QFrame(form_);
  wave_->setObjectName("pictWaveView");
  wave_->setFrameShape(QFrame::StyledPanel);
  auto* bar = new QFrame(wave_);
  bar->setObjectName("Frame2");
  // Far wider than the panel is likely to be, about 1333 pixels at 96 dpi. The parent clips it, so
  // the bar needs no resizing when the panel changes width.
  bar->setGeometry(0, 0, Tw(this, 20000), Tw(this, 330));
  bar->setAutoFillBackground(true);
  samplePlayer_ = new QLabel("Sample Player", bar);
  samplePlayer_->setObjectName("lblSamplePlayer");
  samplePlayer_->setGeometry(TwRect(this, 90, 30, 1800, 270));
  // Only the first of the three buttons exists from construction. LoadControlsAndSettings adds the
  // other two, so code that runs earlier must not touch them.
  waveButtons_[0] = new QPushButton("Play", wave_);
  waveButtons_[0]->setObjectName("Command1_0");
  deviceList_ = new QComboBox(wave_);
  deviceList_->setObjectName("Combo1");
  level_ = new QSlider(Qt::Horizontal, wave_);
  level_->setObjectName("Slider1");
  // SetUpSound clamps the stored level to this same range; the two have to change together.
  level_->setRange(0, 127);
  autoPlay_ = new QCheckBox("Auto Play", wave_);
  autoPlay_->setObjectName("Check1");
  int left = 90;
  const int row = 420;
  waveButtons_[0]->setGeometry(TwRect(this, left, row, 900, 345));
  deviceList_->setGeometry(TwRect(this, left, row + 420, 3000, 330));
  level_->setGeometry(TwRect(this, left + 3090, row + 420, 1800, 330));
  autoPlay_->setGeometry(TwRect(this, left + 5000, row + 420, 1300, 330));
  // The player's change handlers keep their settings.
  connect(deviceList_, &QComboBox::currentIndexChanged, this,
          [](int i) { SaveOption("SoundDevice", std::to_string(std::max(0, i))); });
  // The signal also fires when code moves the slider, but only if the value really changes. That
  // is why SetUpSound saves the level itself as well.
  connect(level_, &QSlider::valueChanged, this, [](int v) { SaveOption("SoundLevel", std::to_string(v)); });
  connect(autoPlay_, &QCheckBox::stateChanged, this,
          [this](int) { SaveOption("AutoPlay", autoPlay_->isChecked() ? "1" : "0"); });
}

void MainWindow::BuildToolbar() {
  // The toolbar, the filter box, the hint and the banner.
  static const char* const kTips[13] = {"Opens AkaiDisk floppy application",
                                        "Opens EPSDisk floppy appplication",
                                        "Refresh Interface",
                                        "Create Virtual Drive",
                                        "Opens Options dialog",
                                        "Opens the Audio Processor",
                                        "Opens Help File",
                                        "Opens EMX floppy application",
                                        "Opens SDisk floppy application",
                                        "Show List View",
                                        "Show Details View",
                                        "Opens Format Options dialog",
                                        ""};
  // The index is the button's identity: it picks the tip, the object name and the branch in
  // ClickToolButton, and other methods address tools_ by the same numbers. Inserting a button in
  // the middle would shift them all.
  for (int i = 0; i < 13; ++i) {
    auto* b = new QToolButton(form_);
    b->setObjectName(QString("Command3_%1").arg(i));
    b->setToolTip(kTips[i]);
    b->setAutoRaise(true);
    b->setGeometry(TwRect(this, 30 + i * kButtonTw, kHeaderTopTw, kButtonTw, kButtonTw));
    connect(b, &QToolButton::clicked, this, [this, i] { ClickToolButton(i); });
    tools_[i] = b;
  }
  tools_[9]->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  tools_[10]->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  tools_[2]->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
  tools_[6]->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
  // A checkable button flips its own mark on a click before the handler runs. PressListButtons
  // sets both marks explicitly to keep one of the pair down.
  tools_[9]->setCheckable(true);
  tools_[10]->setCheckable(true);
  tools_[12]->setText("Translate");
  tools_[12]->resize(Tw(this, 900), Tw(this, kButtonTw));

  filterLabel_ = new QLabel("Filter:", form_);
  filterLabel_->setObjectName("Label4_6");
  // The zero left is a placeholder here and for the box and the hint below. ApplyGeometry supplies
  // the real left on each layout pass and keeps the top.
  filterLabel_->setGeometry(TwRect(this, 0, kHeaderTopTw + 60, 540, 270));
  filterBox_ = new QComboBox(form_);
  filterBox_->setObjectName("Combo2");
  filterBox_->setEditable(true);
  filterBox_->setGeometry(TwRect(this, 0, kHeaderTopTw, 1395, kButtonTw));
  filterBox_->hide();
  hint_ = new QLabel(form_);
  hint_->setObjectName("Label1");
  hint_->setGeometry(TwRect(this, 0, kHeaderTopTw + 15, 6000, 300));
  hint_->hide();

  banner_ = new QLabel(form_);
  banner_->setObjectName("Image1");
  // The picture is stretched to the label, so the label's size alone decides how large the banner
  // appears.
  banner_->setScaledContents(true);
  banner_->setGeometry(TwRect(this, 30, 15, kBannerWidthTw, kBannerHeightTw));
  banner_->hide();
}

void MainWindow::BuildHeader() {
  // The dialog-style header: its buttons and the path box, hidden in normal use.
  static const char* const kHeaderTips[5] = {"", "Go to Last Folder Visited", "Up One Level", "Create New Folder",
                                             "View Menu"};
  pathBox_ = new QLineEdit(form_);
  pathBox_->setObjectName("Text2_0");
  pathBox_->setGeometry(TwRect(this, 30, kHeaderTopTw, 3600, kButtonTw));
  pathBox_->hide();
  // As with the toolbar, the index selects the branch in ClickHeaderButton. The buttons start
  // hidden, and the first one has an empty tip, which is skipped.
  for (int i = 0; i < 5; ++i) {
    auto* b = new QToolButton(form_);
    b->setObjectName(QString("Command6_%1").arg(i));
    if (*kHeaderTips[i]) b->setToolTip(kHeaderTips[i]);
    b->setGeometry(TwRect(this, 3660 + i * kButtonTw, kHeaderTopTw, kButtonTw, kButtonTw));
    b->hide();
    connect(b, &QToolButton::clicked, this, [this, i] { ClickHeaderButton(i); });
    headerButtons_[i] = b;
  }

  rule_ = new QFrame(form_);
  rule_->setObjectName("Frame1");
  rule_->setFrameShape(QFrame::HLine);
  rule_->hide();
}

// The object name is the key under which action() finds the entry later. A changed name still
// compiles but makes that lookup return null.
QAction* MainWindow::AddAction(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  if (!key.isEmpty()) a->setShortcut(key);
  return a;
}

QAction* MainWindow::AddCheckable(QMenu* menu, const QString& name, const QString& caption,
                                  std::function<void()> onClick) {
  QAction* a = AddAction(menu, name, caption);
  a->setCheckable(true);
  // Connected to triggered, not toggled, so a setChecked from code does not run the handler.
  // SetListStyle sets the marks of its four entries from within such a handler and would otherwise
  // call itself again.
  connect(a, &QAction::triggered, this, std::move(onClick));
  return a;
}

// Searches the window's descendants and returns null for an unknown name. Callers use the result
// without a test, and the StartupStep wrapper catches exceptions, not a null dereference, so each
// name asked for has to exist.
QAction* MainWindow::action(const QString& objectName) const { return findChild<QAction*>(objectName); }

void MainWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  QAction* translate = AddAction(file, "mnuTranslate", "&Translate");
  connect(translate, &QAction::triggered, this, &MainWindow::TranslateSelection);
  // Separators get names too, so that one can be hidden along with the entries it sets apart.
  file->addSeparator()->setObjectName("mnuTranslateSep");
  AddAction(file, "mnuFileWriteArchive", "&Write Archive To Card");
  AddAction(file, "mnuFileWriteCardContents", "W&rite Card Contents To Archive");
  file->addSeparator()->setObjectName("mnuFileCardSep");
  QAction* exitAction = AddAction(file, "mnuExit", "E&xit", QKeySequence("Ctrl+Q"));
  connect(exitAction, &QAction::triggered, this, &QWidget::close);

  QMenu* view = menuBar()->addMenu("&View");
  view->setObjectName("mnuView");
  // View > Large Icons (style 0), Small Icons (1), List (2), Details (3); the two icon views are not offered.
  static const char* const kListStyles[][2] = {{"mnuLargeIcons", "&Large Icons"},
                                                {"mnuSmallIcons", "&Small Icons"},
                                                {"mnuList", "&List"},
                                                {"mnuDetails", "&Details"}};
  // The loop index is the style number that SetListStyle takes and stores, so the order of the
  // table is part of the settings format.
  for (int style = 0; style < 4; ++style) {
    QAction* a = AddCheckable(view, kListStyles[style][0], kListStyles[style][1],
                              [this, style] { SetListStyle(style); });
    if (style < 2) a->setEnabled(false);
  }
  view->addSeparator();
  QAction* refresh = AddAction(view, "mnuRefresh", "&Refresh", QKeySequence(Qt::Key_F5));
  // Shares the toolbar's path, so the menu entry, its key and the button cannot drift apart.
  connect(refresh, &QAction::triggered, this, [this] { ClickToolButton(2); });
  AddCheckable(view, "mnuInstrumentEditor", "I&nstrument Editor", [this] { ToggleInstrumentEditor(); });
  AddCheckable(view, "mnuBulkConvertor", "B&ulk Convertor", [this] { ToggleBulkConvertor(); });
  filterMenu_ = view->addMenu("&Filter...");
  // The name goes on the submenu's own action, not on the QMenu, because action() finds only
  // QAction objects and a submenu is hidden through that action.
  filterMenu_->menuAction()->setObjectName("mnuFilterView");
  AddCheckable(filterMenu_, "mnuFilterExt_0", "All", [this] { ClickFilterItem(0); });
  AddCheckable(filterMenu_, "mnuFilterExt_1", "Clear", [this] { ClickFilterItem(1); });
  // All, Clear and this separator take positions 0, 1 and 2 of the menu. AddFilterExtension and
  // ClickFilterItem count on the extensions starting at 3.
  filterMenu_->addSeparator()->setObjectName("mnuFilterExt_2");
  view->addSeparator()->setObjectName("mnuFilterSep");

  QMenu* tools = menuBar()->addMenu("&Tools");
  tools->setObjectName("mnuTools");
  AddAction(tools, "mnuMachFiveCombiner", "&MachFive SoundBank Combiner");
  QAction* options = AddAction(tools, "mnuOptions", "&Options...", QKeySequence("Ctrl+O"));
  connect(options, &QAction::triggered, this, [this] { ClickToolButton(4); });
  QAction* wizard = AddAction(tools, "mnuWizard", "&Translation Wizard");
  connect(wizard, &QAction::triggered, this, &QWidget::close);
  // Commands of the design that do nothing.
  AddAction(tools, "mnuCreateImage", "Create &Image");
  AddAction(tools, "mnuOptionsFormats", "For&mat Options...");
  AddAction(tools, "mnuAudioProcessor", "&Audio Processor...");
  AddAction(tools, "mnuBulkByteEditor", "&Bulk Byte Editor...");
  AddAction(tools, "mnuBulkExtractor", "&Bulk Extractor");
  QMenu* raw = tools->addMenu("Raw Tools");
  raw->menuAction()->setObjectName("mnuRawTools");
  AddAction(raw, "mnuHexEditor", "&Hex Editor...");
  AddAction(raw, "mnuFileToFile", "&File->File...");

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelp");
  QAction* contents = AddAction(help, "mnuContents", "&Contents", QKeySequence(Qt::Key_F1));
  connect(contents, &QAction::triggered, this, &MainWindow::ShowHelpContents);
  QAction* trouble = AddAction(help, "mnuTroubleshooting", "&Troubleshooting");
  connect(trouble, &QAction::triggered, this, [this] { ShowHelpTopic(1040); });
  QAction* sending = AddAction(help, "mnuSendingFiles", "&Sending File Information", QKeySequence(Qt::Key_F9));
  connect(sending, &QAction::triggered, this, [this] { ShowHelpTopic(1030); });
  // The web pages of the program's site.
  static const std::pair<const char*, const char*> kPages[] = {
      {"mnuBugReports", "/morphane/bugreport"},
      {"mnuHomePage", "/products/sw_iteminfo.php?sw_name=Morphane+Pro"},
      {"mnuDailyNews", "/morphane/dailynews.html"},
      {"mnuStatus", "/support/software/morphane/format_status.php"},
      {"mnuOnlineDocumentation", "/support/software/morphane/documentation.php?sw_name=Morphane+Pro"}};
  static const char* const kPageCaptions[] = {"&Bug Reports", "Morphane &Home Page", "&Daily News",
                                              "&Translation Status", "&Online Doumentation"};
  // Entry names and captions are two tables matched by position, so a page has to be added at the
  // same place in both. Only the first page gets a shortcut.
  for (size_t i = 0; i < std::size(kPages); ++i) {
    QAction* a = AddAction(help, kPages[i].first, kPageCaptions[i], i == 0 ? QKeySequence(Qt::Key_F8) : QKeySequence());
    // Captured by value below, since the lambda runs long after this loop variable is gone.
    const std::string url = std::string(kWebSite) + kPages[i].second;
    connect(a, &QAction::triggered, this, [this, url] {
      if (!StartProgram({"xdg-open", url}))
        PrompterAsker(prompter()).Message("The web page " + url + " could not be opened: xdg-open is missing.");
    });
  }
  help->addSeparator()->setObjectName("mnuAboutSep");
  QAction* about = AddAction(help, "mnuAbout", "&About Morphane");
  connect(about, &QAction::triggered, this, &MainWindow::ShowAboutModal);
  connect(help, &QMenu::aboutToShow, this, [about] { about->setText("About Velunor"); });

  // The "Views" popup of the dialog-style header, not on the menu bar.
  viewsMenu_ = new QMenu("&Views", this);
  // The popup is not on the menu bar, but it is a child of the window, so action() still finds its
  // entries.
  viewsMenu_->menuAction()->setObjectName("mnuEXBView");
  AddCheckable(viewsMenu_, "mnuEXBList", "&List", [this] { SetViewsStyle(2); });
  AddCheckable(viewsMenu_, "mnuEXBDetails", "&Details", [this] { SetViewsStyle(3); });
  QAction* exbRefresh = AddAction(viewsMenu_, "mnuEXBRefresh", "&Refresh");
  connect(exbRefresh, &QAction::triggered, this, [this] { ClickToolButton(2); });

  QMenu* fantom = menuBar()->addMenu("View Fantom");
  fantom->menuAction()->setObjectName("mnuFantomMenu");
}

// ---- Layout ---------------------------------------------------------------------------------------------

ExplorerMeasures MainWindow::Measures() const {
  // Takes the snapshot the layout works from, all in twips. Nothing is cached, so it reflects the
  // widgets as they are at the moment of the call.
  ExplorerMeasures m;
  // Adds back the allowance that was taken off when the window was sized: 931 pixels at 96 dpi are
  // 13965 twips, plus 120 gives the outer 14085.
  m.width = Twips(this, width()) + kFrameWidthTw;
  m.height = Twips(this, height()) + kFrameHeightTw;
  m.scaleWidth = Twips(this, form_->width());
  m.scaleHeight = Twips(this, form_->height());
  m.statusBarHeight = kStatusBarTw;
  m.splitterWidth = kSplitterWidthTw;
  m.bannerLeft = Twips(this, banner_->x());
  m.bannerWidth = Twips(this, banner_->width());
  m.buttonWidth = kButtonTw;
  m.filterLabelWidth = Twips(this, filterLabel_->width());
  m.filterBoxWidth = Twips(this, filterBox_->width());
  m.keyBarHeight = Twips(this, keyBar_->height());
  // Asks whether the panel was hidden on purpose. isVisible would be false for each child until
  // the window itself is shown, and the first layout runs before that.
  m.waveVisible = !wave_->isHidden();
  return m;
}

void MainWindow::ArrangeWindow() {
  // Applying the geometry can lead back here through another resize, and the flag turns such a
  // nested call away.
  if (arranging_) return;
  WriteLog("in resize");
  arranging_ = true;
  // Starts as Done so that an exception in the layout ends the pass without asking for a bigger
  // window.
  ExplorerLayout::Resize result = ExplorerLayout::Resize::Done;
  try {
    result = layout_.Arrange(Measures(), geometry_);
    if (result == ExplorerLayout::Resize::Done) ApplyGeometry();
  } catch (const std::exception& e) {
    WriteLog(std::string("Error in Resize: 0 - ") + e.what());
  }
  // Cleared before the resize below. The event raised by that resize has to get past the guard, or
  // the enlarged window would keep its old arrangement.
  arranging_ = false;
  // Below the minimum size: the window grows (height first), and that resize lays it out.
  if (result == ExplorerLayout::Resize::RaiseHeight)
    resize(width(), Tw(this, static_cast<int>(kMinWindowHeight) - kFrameHeightTw));
  else if (result == ExplorerLayout::Resize::RaiseWidth)
    resize(Tw(this, static_cast<int>(kMinWindowWidth) - kFrameWidthTw), height());
}

void MainWindow::ApplyGeometry() {
  // Everything comes from geometry_ in one pass, so the caller must have had it filled by the
  // layout first. The raise calls settle which overlapping controls stay on top.
  const ExplorerGeometry& g = geometry_;
  SetRect(splitter_, this, g.splitter);
  splitter_->raise();
  SetRect(tree_, this, g.tree);
  SetRect(searchBox_, this, g.searchBox);
  SetRect(list_, this, g.list);
  // A hidden wave panel keeps its old rectangle. Whoever shows it needs a new layout pass to place
  // it.
  if (!wave_->isHidden()) SetRect(wave_, this, g.wave);
  MoveLeft(tools_[9], this, g.listButtonLeft);
  MoveLeft(tools_[10], this, g.detailsButtonLeft);
  MoveLeft(tools_[12], this, g.translateButtonLeft);
  MoveLeft(filterLabel_, this, g.filterLabelLeft);
  MoveLeft(filterBox_, this, g.filterBoxLeft);
  MoveLeft(hint_, this, g.hintLeft);
  MoveLeft(banner_, this, g.bannerLeft);
  rule_->setGeometry(0, Tw(this, 420), width(), 2);
  rule_->raise();
  hint_->raise();
  banner_->raise();
  QWidget* status = panels_[0]->parentWidget();
  // Measured from the form's real pixel height, not from converted twips, so rounding leaves no
  // gap at the bottom edge.
  status->setGeometry(0, form_->height() - Tw(this, kStatusBarTw), form_->width(), Tw(this, kStatusBarTw));
  panels_[0]->setGeometry(0, 0, Tw(this, static_cast<int>(std::lround(g.panel1Width))), status->height());
  // Where the layout set no rectangles for the list side, the second panel and the three
  // alternative views keep the ones from the last pass that did.
  if (g.listRectsSet) {
    panels_[1]->setGeometry(panels_[0]->width(), 0, Tw(this, static_cast<int>(std::lround(g.panel2Width))),
                            status->height());
    SetRect(keyMap_, this, g.keyMap);
    SetRect(keyBar_, this, g.keyBar);
    SetRect(grid_, this, g.grid);
  }
  status->raise();
}

void MainWindow::MoveSplitter(double x) {
  try {
    QApplication::restoreOverrideCursor();
    // Updates the split inside the layout object and refills geometry_ together, so later window
    // resizes keep the new proportion. If it throws, ApplyGeometry is skipped and the widgets stay
    // put.
    layout_.MoveSplitter(x, Measures(), geometry_);
    ApplyGeometry();
    // The drag hint belongs to a fully loaded window; a move during start-up leaves it hidden.
    hint_->setVisible(loaded_);
  } catch (const std::exception&) {
    // A failed move leaves the splitter where it was.
  }
}

// Here x counts from the tree's own left edge, in twips, and TreeDropX turns it into a splitter
// position.
void MainWindow::DropSplitterOnTree(double x) { MoveSplitter(ExplorerLayout::TreeDropX(x)); }

void MainWindow::DropSplitterOnList(double x) {
  // Here x counts from the left edge of the control dropped on, to the right of the splitter, so
  // the tree's width and the bar's width are needed to get a position in the form.
  MoveSplitter(ExplorerLayout::ListDropX(x, geometry_.tree.width, kSplitterWidthTw));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  ArrangeWindow();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // The splitter: pressed, dragged, and dropped on the control under the pointer.
  if (watched == splitter_) {
    if (event->type() == QEvent::MouseButtonPress) {
      // The grab brings the release to this label even when the pointer is far away by then.
      // Without it a drop on another pane could go unnoticed.
      splitter_->grabMouse();
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      splitter_->releaseMouse();
      const QPoint at = form_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      // childAt gives the innermost widget, for example the viewport inside the tree. The loop
      // below climbs the parents until it meets one of the three panes, or runs out; in that case
      // the splitter stays where it is.
      QWidget* target = form_->childAt(at);
      while (target && target != tree_ && target != list_ && target != wave_) target = target->parentWidget();
      if (target == tree_) {
        DropSplitterOnTree(Twips(this, tree_->mapFrom(form_, at).x()));
      } else if (target == list_ || target == wave_) {
        DropSplitterOnList(Twips(this, target->mapFrom(form_, at).x()));
      }
      return true;
    }
  }
  // The window sees every key first: Esc stops the long listings, Space stops the sample playing. The keys
  // go on to the control that has the focus.
  if (event->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(watched);
    // The application filter can see one key press several times, as it travels through parents,
    // and also sees keys meant for dialogs. Accepting it only at the focused widget of this window
    // counts each press once and ignores other windows.
    if (w && w->window() == this && w == QApplication::focusWidget()) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape) ExplorerGlobals().ListingAbortRequested = true;
      if (key == Qt::Key_Space && !ExplorerGlobals().PlaybackStopRequested) ExplorerGlobals().PlaybackStopRequested = true;
    }
  }
  // The keys above only set flags and are not consumed, so a blank typed in the filter box still
  // arrives there.
  return QMainWindow::eventFilter(watched, event);
}

// ---- The load routine -----------------------------------------------------------------------------------

ScsiCommand& MainWindow::scsi() const { return options_.scsi ? *options_.scsi : SystemScsi(); }

void MainWindow::SetDeviceBus(const DeviceBus& given) {
  // Functions given by the caller win; only empty slots are filled below.
  bus_ = given;
  // The default functions ask scsi() at the time of each call, so they follow the current
  // options_. They capture this window and must not be used after it is gone.
  if (!bus_.adapterCount) bus_.adapterCount = [this] { return GetAdapterCount(scsi()); };
  if (!bus_.deviceInfo)
    bus_.deviceInfo = [this](std::string& name, uint8_t a, uint8_t id, uint8_t& type) {
      return GetDiskDeviceInfo(scsi(), name, a, id, type);
    };
  if (!bus_.family)
    bus_.family = [](Asker& asker, const std::string& unit) { return int32_t(GetDeviceType(asker, unit)); };
}

// Returns true once the window is up, and false when a batch start has only recorded the output
// folder and closed the window. The options are stored first because the steps and the default bus
// functions read them.
bool MainWindow::Load(const LoadOptions& options) {
  options_ = options;
  SetDeviceBus(options_.deviceBus);
  ExplorerState& state = ExplorerGlobals();
  LoadControlsAndSettings();
  // Batch mode: "/t", a character, the output folder, a blank and a code.
  const std::string& line = CommandLine();
  if (line.size() >= 2 && line[0] == '/' && (line[1] == 't' || line[1] == 'T')) {
    StartupStep([&] {
      // Skips the switch and the character after it. "/t C:\My Out 7" leaves "C:\My Out 7"; the
      // cut at the last blank, not the first, then gives "C:\My Out", so folder names may contain
      // blanks. With no blank the folder is empty.
      const std::string rest = line.size() > 3 ? line.substr(3) : std::string();
      const size_t blank = rest.rfind(' ');
      state.BatchOutputFolder = blank == std::string::npos ? std::string() : rest.substr(0, blank);
    });
    // Set before close(), because closing runs Unload, which must not store the untouched design
    // sizes over the user's.
    batchExit_ = true;
    close();
    return false;
  }
  LoadForNormalUse();
  // Stays false during the steps above, which handle events on the way. A close in that time
  // therefore stores no half-restored values.
  loaded_ = true;
  return true;
}

// The load routine's steps before the batch-mode check: the menus and the player's buttons, the
// options read at start and the settings renamed since earlier versions.
void MainWindow::LoadControlsAndSettings() {
  StartupStep([&] { setWindowIcon(DrawIcon()); });
  StartupStep([&] { WriteLog("Entering frmExplorer"); });
  // Other running copies were handed over to before the program got here (SingleInstance); nothing else
  // is looked for or ended.
  StartupStep([&] {
    action("mnuFileWriteArchive")->setVisible(true);
    action("mnuFileWriteCardContents")->setVisible(true);
    action("mnuFileCardSep")->setVisible(true);
    action("mnuFileWriteArchive")->setEnabled(false);
    action("mnuFileWriteCardContents")->setEnabled(false);
    action("mnuFantomMenu")->setVisible(false);
  });
  StartupStep([&] {
    waveButtons_[1] = new QPushButton("Save", wave_);
    waveButtons_[2] = new QPushButton("Options", wave_);
    waveButtons_[1]->setObjectName("Command1_1");
    waveButtons_[2]->setObjectName("Command1_2");
    // Continues the row started by Play at 90: each button is 900 wide with a gap of 90, giving
    // 1080 here and 2070 for the next.
    waveButtons_[1]->setGeometry(TwRect(this, 1080, 420, 900, 345));
    waveButtons_[2]->setGeometry(TwRect(this, 2070, 420, 900, 345));
    waveButtons_[1]->show();
    waveButtons_[2]->show();
    // Called after the two buttons are created, so that it finds the full set of three.
    InstallWavePlayer(*this);
  });
  StartupStep([&] {
    action("mnuBulkConvertor")->setVisible(false);
    action("mnuBulkConvertor")->setChecked(false);
    action("mnuInstrumentEditor")->setVisible(false);
    action("mnuInstrumentEditor")->setChecked(true);
    grid_->hide();
  });
  StartupStep([&] { BlockOptions().advancedEngine = GetOptionInt("AdvancedSCSIEngine", 0) != 0; });
  StartupStep([&] {
    const fs::path folder = options_.programFolder;
    // Files are looked up once, at start; a tool installed while the program runs leaves its
    // button disabled until the next start.
    auto missing = [&](const char* name) { return !fs::exists(folder / name); };
    if (missing("epsdisk.exe")) tools_[1]->setEnabled(false);
    // This button needs both programs, and the absence of either one disables it.
    if (missing("adisk.exe") || missing("akaidisk.exe")) tools_[0]->setEnabled(false);
    if (missing("emx.exe")) tools_[7]->setEnabled(false);
    if (missing("sdisk.exe")) tools_[8]->setEnabled(false);
    // The help pages are built into the program, so the help button and Contents stay enabled.
    WriteLog("Before Reg Entries");
  });
  // Comes ahead of the option reads that follow, so after a reset those steps work with defaults.
  StartupStep([&] { ResetSettingsSections(); });
  StartupStep([&] { BlockOptions().readFailNoAlert = GetOptionInt("ReadFailNoAlert", 0) != 0; });
  StartupStep([&] {
    if (GetOption("TolvaneSwitch", "0") == "1") {
      PrompterAsker(prompter())
          .Message("WARNING: Morphane is set up to favor Tolvane Strings Emu when translating Emu EOS Banks to "
                   "Giga.\r\nYou may turn this switch off in Options if this is not your desired behavior.",
                   kOKOnly | kExclamation);
      GetRunFlags().PreferTolvane = true;
    }
  });
  StartupStep([&] { CheckGigaFormat(); });
  StartupStep([&] {
    const std::pair<const char*, const char*> renames[] = {{"Combine Stereo", "CombineStereo"},
                                                           {"Combine Stereo Always", "CombineStereoUnconditional"}};
    const char* sentinels[] = {"-3", "-5"};
    for (int i = 0; i < 2; ++i) {
      // The sentinel is passed as the default, so getting it back means the old name is not
      // stored. If "Combine Stereo" holds "1", the answer differs from "-3" and the value moves
      // over; after that the old name is gone and later starts skip it.
      if (GetOption(renames[i].first, sentinels[i]) != sentinels[i]) {
        // The new name is written before the old one is deleted, so a failure between the two
        // loses nothing.
        SaveOption(renames[i].second, GetOption(renames[i].first, "-1"));
        DeleteSettingValue(SettingsRoot(), "Settings", renames[i].first);
      }
    }
  });
}

// The load routine's steps for a normal (not batch) start, through showing the window and reopening the
// last tree path.
void MainWindow::LoadForNormalUse() {
  ExplorerState& state = ExplorerGlobals();
  // Hides and shows controls before anything is on screen. The later steps build on one another:
  // the drives are listed before the last path is reopened, and the placement is restored before
  // the splitter position is turned into a share of the width.
  StartupStep([&] { ComposeForNormalUse(); });
  StartupStep([&] {
    if (options_.showSplash) {
      splash_ = new AboutBox(prompter(), this);
      // The box frees itself when closed, which the last step does. It is shown without blocking,
      // so the start-up goes on behind it.
      splash_->setAttribute(Qt::WA_DeleteOnClose);
      splash_->show();
    }
    WriteLog("After About Show");
    banner_->setPixmap(DrawBanner(this));
    banner_->show();
    // Forces the paint now, because the event loop does not get a turn between these steps.
    if (splash_) splash_->repaint();
  });
  StartupStep([&] { PurgeTemporaryFiles(); });
  StartupStep([&] { WriteLog("After Erase Files"); });
  StartupStep([&] { WriteLog(CommandLine()); });
  StartupStep([&] {
    // Either the switch or the key combination held at start leaves out SetUpSound, and with it
    // the filling of the device list.
    const bool noSound = HasCommandSwitch("NOSOUND") || (IsKeyComboDown("\x11") && IsKeyComboDown("N"));
    if (!noSound) SetUpSound();
  });
  StartupStep([&] {
    WriteLog("Before XSampler");
    BlockOptions().masterDriveOverride = GetOptionInt("MasterDriveOverride", 1) != 0;
    WriteLog("After XSampler");
  });
  StartupStep([&] {
    WriteLog("Before first reference to about");
    if (splash_) splash_->SetProgress("Waiting for Drives...");
    WriteLog("After reference to about");
    if (splash_) splash_->EnableButtons(false);
  });
  StartupStep([&] {
    WriteLog("", true);
    WriteLog("Before refresh");
    // The callback is optional. It comes before OpenTreePath because that method can only walk
    // nodes that are already in the tree.
    if (options_.explorer.refresh) options_.explorer.refresh(*this);
    WriteLog("After refresh");
    WriteLog("", true);
    WriteLog("Drives Initialized.\r\n");
  });
  StartupStep([&] {
    if (splash_) splash_->SetProgress("Preparing view...");
    WriteLog("After preparing view...");
  });
  StartupStep([&] { RestorePlacement(); });
  StartupStep([&] {
    const int64_t style = GetOptionInt("ListView", 2);
    // A stored value outside 0 to 3 becomes 2, and SetListStyle writes it back, so a bad entry is
    // replaced. The range test is done on the 64-bit value, before the cast could cut it down.
    SetListStyle(style >= 0 && style <= 3 ? static_cast<int>(style) : 2);
  });
  StartupStep([&] {
    // The setting is a position in twips, while the layout wants a share of the width. With
    // nothing stored and a width of 14085, 7042.5 - 30 = 7012.5, and divided by 14085 that is
    // about 0.498. Text that is no number counts as 0.
    layout_.splitRatio = ToNumber(GetOption("SplitterLoc", NumberText(Measures().width / 2 - kSplitterWidthTw / 2.0)),
                                  0) /
                         Measures().width;
    // Laid out before show(), so the window first appears with its panes in place.
    ArrangeWindow();
    WriteLog("Before show...");
    show();
    WriteLog("After show...");
    if (splash_) {
      splash_->raise();
      splash_->repaint();
    }
    // Lets the window paint at once instead of after the remaining steps, which may include a slow
    // folder listing and the splash delay.
    QApplication::processEvents();
  });
  StartupStep([&] { RestoreFilterList(); });
  StartupStep([&] {
    const std::string last = GetOption("RememberLocationLocation", "", "Setup");
    // The path and the switch that allows its use are separate settings, and the path lives in
    // another section. The switch counts as on when it was never stored.
    if (GetOption("RememberLocation", "1") == "1" && !last.empty()) OpenTreePath(last);
  });
  StartupStep([&] {
    PrompterAsker asker(prompter());
    Wait(asker, options_.splashSeconds);
    WriteLog("Out, before About unload...");
    if (splash_) splash_->close();
    state.StartupComplete = true;
    QApplication::restoreOverrideCursor();
    WriteLog("Done.");
  });
}

void MainWindow::ResetSettingsSections() {
  bool reset = HasCommandSwitch("STRIP");
  // The key gesture can happen by accident (Shift held for something else), so it asks first; the switch
  // is deliberate and does not.
  if (!reset && IsKeyComboDown("\x10")) {
    // The second button, No, is the default, so just pressing Enter keeps the settings. Any answer
    // other than Yes does the same.
    reset = PrompterAsker(prompter())
                .Message("Shift was held while Velunor started. Do you want to reset the settings?\r\n\r\nThis "
                         "deletes the registered disk images, the options, the list filters, the drive overrides and "
                         "the other stored choices.",
                         kYesNo | kQuestion | kDefaultButton2) == kYes;
  }
  if (!reset) return;
  for (const char* section : kResetSections) DeleteSettingsSection(SettingsRoot(), section);
  WriteLog("Settings reset");
}

void MainWindow::CheckGigaFormat() {
  // The giga programs would lie in the program's folder: there is no other place that names them here.
  const fs::path folder = options_.programFolder;
  // With an empty folder the names below would be looked up relative to the current directory, so
  // the check is left out.
  if (folder.empty()) return;
  const std::string format = GetOption("GigaFormat", "0");
  // Only the stored values "0" and "1" are acted on; anything else stays as it is. The change here
  // is made without asking, while the other direction needs the user's answer.
  if (format == "0" && fs::exists(folder / "gstudio.exe")) {
    SaveOption("GigaFormat", "1");
  } else if (format == "1" && fs::exists(folder / "gs.exe")) {
    const int answer = PrompterAsker(prompter()).Message(
        "You have Gigasampler installed on your system, which can handle only 4 Layers per Region. You have "
        "Morphane set up to allow up to 8 Layers per Region, and may allow .gig files to be written that will crash "
        "Gigasampler (not GigaStudio) because the maximum amount of layers has been exceeded.\r\n\r\nDo you want to "
        "retain this setting?",
        kYesNo | kQuestion);
    if (answer == kNo) SaveOption("GigaFormat", "0");
  }
}

void MainWindow::ComposeForNormalUse() {
  // Of the thirteen buttons only the list and details pair remains; the other functions stay
  // reachable where the menus offer them.
  for (int i = 0; i <= 12; ++i) tools_[i]->setVisible(i == 9 || i == 10);
  banner_->hide();
  samplePlayer_->setText("Sample Player");
  action("mnuTranslate")->setVisible(false);
  action("mnuTranslateSep")->setVisible(false);
  action("mnuFilterView")->setVisible(false);
  action("mnuFilterSep")->setVisible(false);
  for (const char* name : {"mnuWizard", "mnuCreateImage", "mnuOptionsFormats", "mnuAudioProcessor",
                           "mnuBulkByteEditor", "mnuBulkExtractor", "mnuRawTools"})
    action(name)->setVisible(false);
  for (const char* name : {"mnuTroubleshooting", "mnuSendingFiles", "mnuBugReports", "mnuHomePage", "mnuDailyNews",
                           "mnuStatus", "mnuOnlineDocumentation"})
    action(name)->setVisible(false);
  action("mnuAbout")->setText("About Velunor");
  searchBox_->hide();
  rule_->hide();
  filterBox_->show();
  // Set before the layout runs, since Measures reads this width from the widget and passes it on.
  filterBox_->resize(Tw(this, 1395), filterBox_->height());
  QFont hintFont("Verdana", 9);
  hintFont.setBold(true);
  hintFont.setItalic(true);
  hint_->setFont(hintFont);
  hint_->setText("To Translate, drag object from right to left...");
  hint_->adjustSize();  // as wide as its text in the font the machine has
  // Moves down from the current place, 5 pixels at 96 dpi, so a second call would shift the hint
  // again. Layout passes leave the vertical place alone.
  hint_->move(hint_->x(), hint_->y() + Tw(this, 80));
  hint_->show();
}

void MainWindow::PurgeTemporaryFiles() {
  const fs::path folder = GetTempFolder();
  // With the error code, a folder that cannot be opened yields an empty loop instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    std::string upper = name;
    // The masks are in capitals, so names are raised to match: "mph12.tmp" is found as
    // "MPH12.TMP". The file itself is removed under its own spelling. The detour through unsigned
    // char keeps toupper defined for bytes above 127.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Directories and other special entries are passed over even if their names fit a mask.
    if (!entry.is_regular_file(ec)) continue;
    if (MatchesMask(upper, "MPH*.TMP") || MatchesMask(upper, "#V#X#Q#*.TMP") || MatchesMask(upper, "+V+X+Q+*.TMP"))
      fs::remove(entry.path(), ec);
  }
}

void MainWindow::SetUpSound() {
  wave_->setVisible(GetOption("ShowWaveView", "1") == "1");
  WriteLog("Sound Devices");
  const std::vector<std::string> devices = options_.soundDevices ? options_.soundDevices() : std::vector<std::string>();
  deviceList_->clear();
  // The first entry is the system's default output, so the device numbered i in the caller's list
  // sits at position i + 1.
  deviceList_->addItem("Wave Mapper");
  for (size_t i = 0; i < devices.size(); ++i) {
    deviceList_->addItem(Q(devices[i]));
    WriteLog(std::to_string(i) + ": " + devices[i], true);
  }
  int64_t device = GetOptionInt("SoundDevice", 0);
  if (device < 0 || device >= deviceList_->count()) device = 0;
  deviceList_->setCurrentIndex(static_cast<int>(device));
  SaveOption("SoundDevice", std::to_string(device));
  const int64_t level = GetOptionInt("SoundLevel", 127);
  // A stored level of 200 becomes 127 and one of -5 becomes 0. The clamp works on 64 bits, so the
  // cast to int cannot overflow.
  level_->setValue(static_cast<int>(std::clamp<int64_t>(level, 0, 127)));
  // Saved explicitly because the slider sends no signal when the new value equals the one it
  // already has.
  SaveOption("SoundLevel", std::to_string(level_->value()));
  WriteLog("Sound Level: " + std::to_string(level_->value()), true);
  const std::string autoPlay = GetOption("AutoPlay", "1");
  // Anything but "0" counts as on, and the next line stores it in the plain "1" or "0" form.
  autoPlay_->setChecked(autoPlay != "0");
  SaveOption("AutoPlay", autoPlay_->isChecked() ? "1" : "0");
  WriteLog("Auto Play: " + std::string(autoPlay_->isChecked() ? "1" : "0"), true);
}

void MainWindow::RestorePlacement() {
  const int64_t state = GetOptionInt("WindowState", 0);
  double height = ToNumber(GetOption("Height", "9135"), 9135);
  const double width = ToNumber(GetOption("Width", "14085"), 14085);
  // Guards against a stored height so small that little more than the frame would remain.
  if (height < 2000) height = 2000;
  double left = ToNumber(GetOption("Left", "500"), 500);
  double top = ToNumber(GetOption("Top", "500"), 500);
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  // A place beyond the right edge, as after a change to a smaller screen, goes back to 500. On a
  // screen 1920 pixels wide at 96 dpi the limit is 28800 twips, so a stored 30000 is replaced in
  // the settings too.
  if (left > Twips(this, s.width())) {
    left = 500;
    SaveOption("Left", "500");
  }
  if (top > Twips(this, s.height())) {
    top = 500;
    SaveOption("Top", "500");
  }
  // The window's own place and size (without the window manager's frame): what every window manager
  // gives back as it was set, so a restart puts the window where it was.
  setGeometry(Tw(this, static_cast<int>(std::lround(left))), Tw(this, static_cast<int>(std::lround(top))),
              std::max(1, Tw(this, static_cast<int>(std::lround(width)) - kFrameWidthTw)),
              std::max(1, Tw(this, static_cast<int>(std::lround(height)) - kFrameHeightTw)));
  // The exact twips are remembered beside the rounded pixels, so that PlacementLeft and
  // PlacementTop can give them back unchanged.
  placementLeft_ = left;
  placementTop_ = top;
  // Applied after the normal geometry, which is then there to return to. The codes match the ones
  // Unload writes.
  if (state == 1) setWindowState(Qt::WindowMinimized);
  else if (state == 2) setWindowState(Qt::WindowMaximized);
}

void MainWindow::RestoreFilterList() {
  std::vector<std::string> parts;
  // Unload writes "a|b|" and this method writes "|a|b". Both read alike because empty parts are
  // dropped.
  SplitText(GetOption("FilterContents", "", "Setup"), "|", parts);
  std::vector<std::string> taken;
  std::string rebuilt;
  for (const std::string& p : parts) {
    // Drops empty parts and repeats while keeping the order of first appearance: "a|b|a|" fills
    // the box with a and b and is stored again as "|a|b". A filter that contains "|" itself would
    // come back as two.
    if (p.empty() || std::find(taken.begin(), taken.end(), p) != taken.end()) continue;
    taken.push_back(p);
    filterBox_->addItem(Q(p));
    rebuilt += "|" + p;
  }
  SaveOption("FilterContents", rebuilt, "Setup");
}

// ---- Tree paths -----------------------------------------------------------------------------------------

namespace {
// Removes one backslash at most. A drive's root may be shown as "C:\" while its part in a split
// path is "C:", and this makes them comparable.
QString WithoutTrailingSlash(QString text) {
  if (text.endsWith('\\')) text.chop(1);
  return text;
}

// Searches depth first, the node itself before its children, and takes the first exact match. Null
// means that nothing in the branch fits.
QTreeWidgetItem* FindFirst(QTreeWidgetItem* item, const QString& text) {
  if (WithoutTrailingSlash(item->text(0)) == text) return item;
  for (int i = 0; i < item->childCount(); ++i)
    if (QTreeWidgetItem* hit = FindFirst(item->child(i), text)) return hit;
  return nullptr;
}
}  // namespace

std::string MainWindow::SelectedTreePath() const {
  const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
  QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.first();
  QStringList parts;
  // Climbs from the node to the root, putting each text in front. A root "C:\" with a child
  // "Music" gives "C:\\Music", with a doubled backslash that OpenTreePath tolerates. With no
  // selection the result is empty.
  for (; item; item = item->parent()) parts.prepend(item->text(0));
  return parts.join('\\').toStdString();
}

void MainWindow::OpenTreePath(const std::string& path) {
  std::vector<std::string> split;
  SplitText(path, "\\", split);
  // A node whose text ends in "\" (a drive's root) leaves an empty part in the stored path: it is the
  // separator, not a node.
  std::vector<std::string> parts;
  for (const std::string& p : split)
    if (!p.empty()) parts.push_back(p);
  // An empty path, or one made of backslashes only, leaves the tree untouched.
  if (parts.empty()) return;
  QTreeWidgetItem* current = nullptr;
  for (int i = 0; i < tree_->topLevelItemCount() && !current; ++i)
    current = FindFirst(tree_->topLevelItem(i), Q(parts[0]));
  if (!current) return;
  // A root whose children are not listed yet holds only the expansion mark: list them to walk on.
  if (parts.size() > 1 && current->childCount() == 1 && current->child(0)->text(0) == kLazyChildText)
    current->setExpanded(true);
  // The node to scroll to at the end: the first child of the deepest node reached, or the last
  // node of the path itself. It may be null, for instance when a node has no children, and then
  // nothing is scrolled.
  QTreeWidgetItem* candidate = current->child(0);
  for (size_t i = 1; i < parts.size(); ++i) {
    QTreeWidgetItem* match = nullptr;
    for (int c = 0; c < current->childCount() && !match; ++c)
      if (WithoutTrailingSlash(current->child(c)->text(0)) == Q(parts[i])) match = current->child(c);
    // A folder that no longer exists ends the walk without selecting anything; the nodes opened so
    // far stay open.
    if (!match) {
      candidate = nullptr;
      break;
    }
    if (i + 1 == parts.size()) {
      tree_->setCurrentItem(match);
      // Setting the current item only moves the mark in the tree; this callback lets the program
      // react to the selection.
      if (options_.explorer.selectTreeNode) options_.explorer.selectTreeNode(*this);
      candidate = match;
    } else {
      // The expansion lists the children, so the next pass of the loop has something to search.
      if (!match->isExpanded()) match->setExpanded(true);
      current = match;
      candidate = match->child(0);
    }
  }
  if (candidate) {
    for (QTreeWidgetItem* p = candidate->parent(); p; p = p->parent()) p->setExpanded(true);
    tree_->scrollToItem(candidate);
  }
}

// ---- Toolbar and view commands --------------------------------------------------------------------------

void MainWindow::ClickToolButton(int index) {
  // Menu entries call this with the same numbers as the toolbar, so a case changed here changes
  // both. The callbacks may be empty, and the command then does nothing.
  switch (index) {
    case 0: case 1: case 7: case 8:
      StartFloppyTool(index);
      break;
    case 2:
      if (options_.explorer.refresh) options_.explorer.refresh(*this);
      break;
    case 4:
      if (options_.explorer.showOptions) options_.explorer.showOptions(*this);
      break;
    case 6:
      ShowHelpContents();
      break;
    case 9:
    case 10:
      PressListButtons(index == 9);
      break;
    case 12:
      TranslateSelection();
      break;
    default:
      break;  // Create Virtual Drive, Audio Processor, Format Options: commands that do nothing
  }
}

void MainWindow::PressListButtons(bool list) {
  // References to the two members, so one body serves both buttons and writes to the right flags.
  bool& mine = list ? listButtonDown_ : detailsButtonDown_;
  bool& other = list ? detailsButtonDown_ : listButtonDown_;
  QToolButton* button = tools_[list ? 9 : 10];
  QToolButton* otherButton = tools_[list ? 10 : 9];
  if (mine) {
    // Clicking the button that is already down makes the toolkit release it; this presses it
    // again, so one of the pair stays down.
    button->setChecked(true);
  } else {
    // The flags change before SetListStyle is called, because that method calls back here when the
    // matching flag is still false. Choosing Details in the menu goes SetListStyle(3), here,
    // SetListStyle(3) again, and stops as the flag is now set.
    mine = true;
    button->setChecked(true);
    other = false;
    otherButton->setChecked(false);
    SetListStyle(list ? 2 : 3);
  }
  button->repaint();
  otherButton->repaint();
}

void MainWindow::ApplyListStyle(int style) {
  // Shared by the normal view and the popup of the header. It saves nothing, since the two callers
  // keep their choice under different names.
  listStyle_ = style;
  // The details style shows the columns; the other styles show the names only.
  list_->setHeaderHidden(style != 3);
  for (int c = 1; c < list_->columnCount(); ++c) list_->setColumnHidden(c, style != 3);
}

void MainWindow::SetListStyle(int style) {
  ApplyListStyle(style);
  const char* names[] = {"mnuLargeIcons", "mnuSmallIcons", "mnuList", "mnuDetails"};
  // Makes the four entries act as one group. It also restores the mark that the toolkit takes off
  // when the current style is chosen again.
  for (int i = 0; i < 4; ++i) action(names[i])->setChecked(i == style);
  if ((style == 2 && !listButtonDown_) || (style == 3 && !detailsButtonDown_)) PressListButtons(style == 2);
  SaveOption("ListView", std::to_string(style));
}

void MainWindow::ToggleInstrumentEditor() {
  QAction* a = action("mnuInstrumentEditor");
  // The action's own toggle has already flipped the mark; the state before the click decides.
  const bool wasChecked = sender() == a ? !a->isChecked() : a->isChecked();
  // The key map and the list take turns in the same area. For a click on an unmarked entry the
  // mark is already on, so wasChecked is false: the map appears, the list goes, and "1" is stored.
  keyMap_->setVisible(!wasChecked);
  list_->setVisible(wasChecked);
  a->setChecked(!wasChecked);
  SaveOption("ViewInstrumentEditor", wasChecked ? "0" : "1");
}

void MainWindow::ToggleBulkConvertor() {
  QAction* a = action("mnuBulkConvertor");
  const bool wasChecked = sender() == a ? !a->isChecked() : a->isChecked();
  // The grid and its key bar replace the list here, with the same reading of the mark as for the
  // instrument editor.
  grid_->setVisible(!wasChecked);
  keyBar_->setVisible(!wasChecked);
  list_->setVisible(wasChecked);
  if (!wasChecked) grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  a->setChecked(!wasChecked);
  SaveOption("ViewBulkConvertor", wasChecked ? "0" : "1");
}

QAction* MainWindow::AddFilterExtension(const QString& caption) {
  // The count includes the separator, so the first extension gets 3. The number doubles as the
  // position in the menu, so entries may only be appended, never inserted or removed.
  const int index = static_cast<int>(filterMenu_->actions().size());
  QAction* a = AddAction(filterMenu_, QString("mnuFilterExt_%1").arg(index), caption);
  a->setCheckable(true);
  connect(a, &QAction::triggered, this, [this, index, a] {
    // The toolkit has flipped the mark once already and ClickFilterItem flips it again. Undoing
    // the first flip here leaves one change in total.
    a->setChecked(!a->isChecked());  // the handler toggles it
    ClickFilterItem(index);
  });
  return a;
}

void MainWindow::ClickFilterItem(int index) {
  const QList<QAction*> items = filterMenu_->actions();
  auto item = [&](int i) { return i >= 0 && i < items.size() ? items[i] : nullptr; };
  // The word All is stored in place of a list, and the marks of the single extensions stay as they
  // are.
  if (index == 0) {
    SaveOption("FilterFileExts", "All");
    item(0)->setChecked(true);
    return;
  }
  if (index == 1) {
    // Takes off all marks, the one on All included, before the cleared value is stored.
    for (QAction* a : items) a->setChecked(false);
    SaveOption("FilterFileExts", ";;;");
    return;
  }
  if (QAction* a = item(index)) a->setChecked(!a->isChecked());
  std::string list;
  for (int i = 3; i < items.size() && i <= 500; ++i) {
    if (!items[i]->isChecked()) continue;
    QString caption = items[i]->text();
    const int open = caption.indexOf('(');
    // Keeps what stands between the brackets, taking the closing one to be the last character. For
    // "Wave (*.wav)", 12 long with the bracket at 5, it takes 12 - 5 - 2 = 5 characters from 6 on:
    // "*.wav". A caption without brackets is used whole.
    if (open >= 0) caption = caption.mid(open + 1, caption.size() - open - 2);
    list += caption.toStdString() + ";";
  }
  SaveOption("FilterFileExts", list);
}

void MainWindow::TranslateSelection() {
  int first = 0;
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    if (list_->topLevelItem(i)->isSelected()) {
      // Counted from 1, which leaves 0 free to mean that nothing is selected. The callback gets
      // the number in this form, and only the first selected row is passed.
      first = i + 1;
      break;
    }
  }
  if (first == 0) {
    PrompterAsker(prompter()).Message("Please select an item in the Right Pane that you want to translate.", kOKOnly);
    return;
  }
  const std::string old = GetOption("DblClickTranslates", "0");
  // The translation goes through the double-click handler, so the option is switched on for just
  // this call. The old value is put back on both ways out, or an error would leave double-clicks
  // translating from then on.
  SaveOption("DblClickTranslates", "1");
  try {
    if (options_.explorer.doubleClickItem) options_.explorer.doubleClickItem(*this, first, false);
  } catch (...) {
    SaveOption("DblClickTranslates", old);
    throw;
  }
  SaveOption("DblClickTranslates", old);
}

void MainWindow::ClickHeaderButton(int index) {
  switch (index) {
    case 0:
      // There is no flag for the dropped-down state: equal widths of tree and path box stand for
      // it. Folding gives the tree a width of its own, so the next click opens it again.
      if (tree_->width() == pathBox_->width()) {
        // Dropped down: fold it away.
        tree_->setGeometry(Tw(this, 8000), Tw(this, 8000), Tw(this, 300), Tw(this, 300));
        tree_->hide();
      } else {
        tree_->setGeometry(pathBox_->x(), pathBox_->y() + pathBox_->height(), pathBox_->width(), list_->height());
        tree_->show();
        tree_->raise();
      }
      break;
    case 2:
      // Does nothing without a current node or on a top-level one, since there is no level above.
      if (QTreeWidgetItem* current = tree_->currentItem(); current && current->parent()) {
        tree_->setCurrentItem(current->parent());
        if (options_.explorer.selectTreeNode) options_.explorer.selectTreeNode(*this);
      }
      break;
    case 4:
      viewsMenu_->popup(headerButtons_[4]->mapToGlobal(QPoint(0, headerButtons_[4]->height())));
      break;
    default:
      break;  // the last folder visited and a new folder: commands that do nothing
  }
}

void MainWindow::SetViewsStyle(int style) {
  // Changes the list alone. The toolbar pair and the View menu keep their marks, and the choice is
  // stored under its own name, apart from the normal list style.
  ApplyListStyle(style);
  action("mnuEXBList")->setChecked(style == 2);
  action("mnuEXBDetails")->setChecked(style == 3);
  SaveOption("ListViewEXB", std::to_string(style));
}

void MainWindow::StartFloppyTool(int button) {
  static const std::pair<int, const char*> kTools[] = {{0, "akaidisk.exe"}, {1, "epsdisk.exe"}, {7, "emx.exe"},
                                                       {8, "sdisk.exe"}};
  const char* program = nullptr;
  for (const auto& [index, name] : kTools)
    if (index == button) program = name;
  // Buttons that are not in the table start nothing.
  if (!program) return;
  PrompterAsker asker(prompter());
  if (asker.Message("You are starting one of the DOS command-line unsupported floppy utilities included with "
                    "Morphane. Many times these work within a Windows shell, but sometimes not. If you have "
                    "problems, try rebooting into the command-line and running this program from there.\r\n\r\n"
                    "Click OK to start this program.",
                    kOKCancel | kInformation) != kOK)
    return;
  const fs::path path = options_.programFolder / program;
  // Checked again at the click, since the button was enabled or disabled only once at start and
  // the file may have gone since then.
  if (!fs::exists(path)) {
    asker.Message(std::string("The floppy utility \"") + program + "\" is not installed in " +
                      options_.programFolder.string() + ".",
                  kOKOnly | kExclamation);
    return;
  }
  if (!StartProgram({path.string()}))
    asker.Message(std::string("The floppy utility \"") + program + "\" could not be started.", kOKOnly | kExclamation);
}

// ---- Help and About -------------------------------------------------------------------------------------

void MainWindow::ShowHelpContents() { ShowHelpPage(HelpContentsPage(), this); }

void MainWindow::ShowHelpTopic(int context) { ShowHelpPage(HelpTopicPage(context), this); }

void MainWindow::ShowAboutModal() {
  // Lives on the stack because exec() returns only when the box is closed, unlike the splash,
  // which is allocated and frees itself.
  AboutBox box(prompter(), this);
  box.HideButtons();
  box.exec();
}

// ---- Window attention -----------------------------------------------------------------------------------

void MainWindow::StartFlash() {
  // A request during a running flash is ignored, so the sequence is neither restarted nor
  // lengthened.
  if (!flashTimer_->isActive()) flashTimer_->start();
}

bool MainWindow::IsKeyComboDown(std::string_view text, int modifier) const {
  // Only the first character names the key. Empty text counts as not pressed.
  return !text.empty() && keys_ && keys_->Query(text[0], modifier);
}

bool MainWindow::flashRunning() const { return flashTimer_->isActive(); }

void MainWindow::FlashTick() {
  // One flash sequence is six ticks: the first after 1 ms, the other five 200 ms apart, about a
  // second in all.
  if (flashCount_ == 0) flashTimer_->setInterval(200);
  ++flashCount_;
  // One flash: the window system marks the window as wanting attention for a moment.
  QApplication::alert(this, 150);
  if (flashCount_ == 6) {
    // Count and interval go back to their starting values, so the next StartFlash begins with a
    // quick first tick again.
    flashCount_ = 0;
    flashTimer_->setInterval(1);
    flashTimer_->stop();
  }
}

// ---- Closing --------------------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
  // Stores the settings while the widgets still hold their values. The event is accepted in each
  // case, so nothing here can keep the window open.
  Unload();
  event->accept();
}

void MainWindow::Unload() {
  WriteLog("Entering form unload...");
  // The batch exit closes the window before it was composed: its design values are not the user's.
  if (!batchExit_ && loaded_) {
    UnloadStep([&] {
      // Each value below has a step of its own, so one that cannot be saved does not cost the
      // others.
      const int state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
      SaveOption("WindowState", std::to_string(state));
    });
    UnloadStep([&] { SaveOption("Left", NumberText(PlacementLeft())); });
    UnloadStep([&] { SaveOption("Top", NumberText(PlacementTop())); });
    // Stored as the outer size, which RestorePlacement reduces by the same allowance. 578 pixels
    // at 96 dpi are 8670 twips, plus 465 gives 9135.
    UnloadStep([&] { SaveOption("Height", NumberText(Measures().height)); });
    UnloadStep([&] { SaveOption("Width", NumberText(Measures().width)); });
    // Stored in twips, as the start-up code expects when it divides by the window's width.
    UnloadStep([&] { SaveOption("SplitterLoc", NumberText(geometry_.splitter.left)); });
    // Looks at the panel's own hidden state, which does not depend on whether the window is
    // showing at this moment.
    UnloadStep([&] { SaveOption("ShowWaveView", wave_->isHidden() ? "0" : "1"); });
    UnloadStep([&] { SaveOption("AutoPlay", autoPlay_->isChecked() ? "1" : "0"); });
    UnloadStep([&] { SaveOption("RememberLocationLocation", SelectedTreePath(), "Setup"); });
    UnloadStep([&] {
      std::string filters;
      for (int i = 0; i < filterBox_->count(); ++i) filters += filterBox_->itemText(i).toStdString() + "|";
      SaveOption("FilterContents", filters, "Setup");
    });
  }
  UnloadStep([&] {
    if (status_ && status_->IsStatusShowing()) status_->Hide();
    // Lets the hidden status window disappear from the screen before the shutdown goes on.
    QApplication::processEvents();
  });
  WriteLog("Closing Morphane...");
  WriteLog("Deinitializing Player...");
  WriteLog("Out of unload");
  // A second close event then finds nothing to store.
  loaded_ = false;
}

double MainWindow::PlacementLeft() const {
  // The stored twips stand while the window is where they put it; a move gives the new place.
  const int x = geometry().x();
  return Tw(this, static_cast<int>(std::lround(placementLeft_))) == x ? placementLeft_ : Twips(this, x);
}

double MainWindow::PlacementTop() const {
  const int y = geometry().y();
  return Tw(this, static_cast<int>(std::lround(placementTop_))) == y ? placementTop_ : Twips(this, y);
}

}  // namespace velunor::ui
