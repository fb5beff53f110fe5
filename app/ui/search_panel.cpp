// The filter box, the search box of the left pane and the catalogue collection of "Add".
#include "ui/search_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <vector>

#include "directory/catalog_collect.h"
#include "foundation/log.h"
#include "ui/explorer.h"
#include "ui/explorer_tree.h"
#include "ui/forms.h"
#include "ui/main_window.h"
#include "ui/twips.h"

namespace velunor::ui {

namespace {

// These are twips; SwitchPane takes the first off the window's height and half of the second off
// the tree's width.
constexpr int kStatusBarTw = 330;
constexpr int kSplitterTw = 60;
// The list loses this height in BeginCatalogProgress and gets it back in EndCatalogProgress. Both
// must use the same value, or the list would change size with each run.
constexpr int kProgressGiveTw = 545;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The captions of the type sets of "Add", in type-set order.
constexpr const char* kTypeSetNames[] = {
    "All Instrument and Bank Files", "E-mu EOS Banks (*.e4b, *.eos)", "E-mu E3/ESI Banks (*.e3, *.esi, *.e3x)",
    "GigaStudio Files (*.gig)",      "SoundFont Files (*.sf2)",       "EXS24 Instruments (*.exs)",
    "VST Presets (*.fxp, *.fxb)",    "Kurzweil Files (*.krz, *.k25, *.k26)", "Ensoniq Files (*.efe, *.efa)",
    "Ensoniq ASR Files (*.ins)",     "Akai Images (*.ak1, *.ak3)",    "Akai Programs (*.akp, *.akm)",
    "MPC Programs (*.pgm)",          "Pulsar Files (*.p, *.sts)",     "MESA Files (*.prg, *.s3p)",
    "Roland Files (*.rol)",          "REX Files (*.rex)"};

}  // namespace

// Being a child of the window, the panel is deleted with it and can be found by Of. The filter box
// and the path box may each be missing; the rest is built regardless.
SearchPanel::SearchPanel(MainWindow& window) : QObject(&window), window_(window) {
  if (QComboBox* filter = window.filterBox()) {
    // The combo box would otherwise add typed text by itself; the handler below does the adding,
    // with its own rule for duplicates and its own limit.
    filter->setInsertPolicy(QComboBox::NoInsert);
    // A text that no entry equals exactly (letter case counts) goes in first; the ten newest are kept.
    connect(filter, &QComboBox::textActivated, this, [filter](const QString& text) {
      // A known text keeps its place in the history; it is not moved to the front.
      if (filter->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
      // With ten entries stored, a new text takes index 0 and the oldest, now at index 10, is
      // removed by the loop.
      filter->insertItem(0, text);
      while (filter->count() > kFilterHistorySize) filter->removeItem(filter->count() - 1);
      // Adding and removing entries can change the current entry and with it the edit field, so
      // the chosen text is put back last.
      filter->setEditText(text);
    });
    // A combo box has a line edit only while it is editable.
    if (QLineEdit* edit = filter->lineEdit()) {
      edit->installEventFilter(this);
      filterEdit_ = edit;
    }
  }
  if (QWidget* path = window.pathBox()) {
    path->installEventFilter(this);
    pathBox_ = path;
  }
  // Both builders put their widgets on the central widget, so the window must have it before the
  // panel is made.
  BuildSearchBox();
  BuildHeaderBoxes();
}

SearchPanel* SearchPanel::Of(MainWindow& window) {
  return window.findChild<SearchPanel*>(QString(), Qt::FindDirectChildrenOnly);
}

void SearchPanel::BuildSearchBox() {
  QWidget* form = window_.centralWidget();
  tabs_ = new QTabBar(form);
  tabs_->setObjectName("TabStrip1");
  tabs_->addTab("Drives/Folders");
  tabs_->setTabToolTip(0, "View Drives/Folders");
  tabs_->addTab("Search");
  tabs_->setTabToolTip(1, "Search for File/Object");
  tabs_->setGeometry(TwRect(form, 15, 420, 3600, 360));
  tabs_->hide();
  // Tabs count from 0 and SwitchPane from 1. A click beside the tabs arrives as -1, becomes 0 and
  // is ignored there.
  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int i) { SwitchPane(i + 1); });

  // A box of this name that the window already has is filled instead of making a second one.
  box_ = window_.findChild<QWidget*>("SearchBox");
  if (!box_) {
    box_ = new QWidget(form);
    box_->setObjectName("SearchBox");
    box_->hide();
  }
  // Without this the child would show its parent's background and the white palette colour would
  // have no effect.
  box_->setAutoFillBackground(true);
  QPalette p = box_->palette();
  p.setColor(QPalette::Window, Qt::white);
  box_->setPalette(p);
  // Kept in a member because the heading doubles as the progress line and EndCatalogProgress has
  // to restore its text.
  headingText_ = "Search for the files containing the following text:";
  heading_ = new QLabel(headingText_, box_);
  heading_->setObjectName("Label4_3");
  heading_->setGeometry(TwRect(box_, 180, 120, 3435, 240));
  auto* text = new QLineEdit(box_);
  text->setObjectName("Text2_1");
  text->setReadOnly(true);
  text->setGeometry(TwRect(box_, 180, 390, 3435, 315));
  auto* typeLabel = new QLabel("of the following type:", box_);
  typeLabel->setObjectName("Label4_4");
  typeLabel->setGeometry(TwRect(box_, 180, 780, 3435, 240));
  auto* type = new QComboBox(box_);
  type->setObjectName("Combo3_3");
  type->setGeometry(TwRect(box_, 180, 1050, 3435, 315));
  auto* drives = new QLabel("on the following drive(s):", box_);
  drives->setObjectName("Label4_5");
  drives->setGeometry(TwRect(box_, 180, 1770, 3435, 240));
  static const char* const kOptions[] = {"Match Case", "Find Whole Word Only", "Look inside structure", "Do this"};
  for (int i = 0; i < 4; ++i) {
    auto* o = new QRadioButton(kOptions[i], box_);
    o->setObjectName(QString("Option1_%1").arg(i));
    o->setEnabled(false);
    o->setGeometry(TwRect(box_, 180, 4860 + i * 300, 3435, 270));
    if (i == 3) o->hide();
  }
  search_ = new QPushButton("Search", box_);
  search_->setObjectName("Command5_1");
  search_->setEnabled(false);
  search_->setGeometry(TwRect(box_, 2520, 6120, 1095, 345));
  // "Search" has no search behind it: it is enabled only after "Add" and then does nothing.
  add_ = new QPushButton("Add", box_);
  add_->setObjectName("Command5_0");
  add_->setGeometry(TwRect(box_, 1320, 6120, 1095, 345));
  // Even while hidden its position counts: BeginCatalogProgress places the Command5_2 button just
  // above it.
  add_->hide();
  connect(add_, &QPushButton::clicked, this, [this] { AddCatalogReferences(); });
  // It belongs to the central widget, not to the search box, because it appears below the list.
  progress_ = new QProgressBar(form);
  progress_->setObjectName("ProgressBar1");
  progress_->setRange(0, 100);
  progress_->hide();

  auto* results = new QTreeWidget(form);
  results->setObjectName("ListView2");
  results->setHeaderLabels({"Name", "Path", "Type", "Size"});
  results->hide();
  nodes_ = new QListWidget(form);
  nodes_->setObjectName("ListView3");
  nodes_->hide();
  connect(nodes_, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { ClickNodeName(i->text()); });
}

void SearchPanel::BuildHeaderBoxes() {
  QWidget* form = window_.centralWidget();
  static const char* const kLabels[] = {"File &name:", "Files of &type:", "Look &in:"};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(kLabels[i], form);
    label->setObjectName(QString("Label3_%1").arg(i));
    label->hide();
    auto* box = new QComboBox(form);
    box->setObjectName(QString("Combo3_%1").arg(i));
    box->hide();
    // The buddy makes the letter marked with & in the label move the focus to this box.
    label->setBuddy(box);
    if (i == 1) {
      types_ = box;
      // The position in this box goes straight to the collector as the type set, so "GigaStudio
      // Files" must stay at index 3.
      for (const char* name : kTypeSetNames) box->addItem(name);
    }
    if (i == 2) lookIn_ = box;
    // This signal comes only from a choice by the user, so filling the box above does not trigger
    // ClickHeaderBox.
    connect(box, &QComboBox::activated, this, [this, i](int) { ClickHeaderBox(i); });
  }
}

bool SearchPanel::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Other events leave here, before the window is asked for any of its widgets.
  if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::MouseButtonRelease)
    return QObject::eventFilter(watched, event);
  // The watched object is only compared by address, and the window is asked for its filter box
  // only when the event comes from the remembered edit field.
  QComboBox* filter = watched == filterEdit_ ? window_.filterBox() : nullptr;
  if (filter && filter->lineEdit() == watched) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ApplyFilter(filter->currentText());
        // Returning true swallows the key, so the combo box cannot act on the same Enter a second
        // time.
        return true;
      }
    } else if (event->type() == QEvent::FocusIn) {
      QLineEdit* edit = filter->lineEdit();
      // Selecting is put off until the current event is done, since the mouse press that brings
      // the focus also sets the cursor and would drop the selection. With the edit field as
      // context, the timer is void if the field is destroyed first.
      QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }
  } else if (watched == pathBox_ && event->type() == QEvent::MouseButtonRelease) {
    window_.ClickHeaderButton(0);  // the location text acts as its button
  }
  return QObject::eventFilter(watched, event);
}

void SearchPanel::ApplyFilter(const QString& text) {
  // Choosing an entry and pressing Enter take the same road: the box's activation, which the history
  // above and the explorer's listing both follow.
  if (QComboBox* filter = window_.filterBox()) emit filter->textActivated(text);
}

// There is a single tree, moved between the central widget and the search box. Changing a widget's
// parent hides it, which is why both branches end with show(). Other tab numbers change nothing.
void SearchPanel::SwitchPane(int tab) {
  QTreeWidget* tree = window_.tree();
  if (!tree) return;
  if (tab == 1) {
    box_->hide();
    tree->setParent(window_.centralWidget());
    const ExplorerMeasures m = window_.Measures();
    // The right edge is the splitter's centre less half its width, plus the 15 twips of the left
    // margin. A width of 12000 and a ratio of 0.3 give 3600 - 30 + 15 = 3585, so the tree becomes
    // 3570 wide.
    const double right = m.width * window_.splitRatio() - kSplitterTw / 2.0 + 15;
    const double height = m.height - kStatusBarTw - 1420;
    tree->setGeometry(TwRect(tree, 15, 780, std::max(0, int(right) - 15), std::max(0, int(height))));
    tree->show();
  } else if (tab == 2) {
    box_->show();
    box_->raise();
    tree->setParent(box_);
    tree->setGeometry(TwRect(tree, 180, 2040, 3435, 2715));
    tree->show();
  }
}

void SearchPanel::BeginCatalogProgress(const QString& line) {
  QWidget* list = window_.list();
  QPushButton* d = window_.findChild<QPushButton*>("Command5_2");
  // Taken before the list shrinks; its left edge and width still hold afterwards, but the bottom
  // must be read again from the list.
  const QRect l = list->geometry();
  list->resize(l.width(), std::max(0, l.height() - Tw(list, kProgressGiveTw)));
  QWidget* form = window_.centralWidget();
  // The heading leaves the search box so that it can be seen while that box is hidden. The move
  // hides it, hence the show() further down.
  heading_->setParent(form);
  heading_->setText(line);
  heading_->setGeometry(l.left(), list->geometry().bottom() + Tw(form, 60), l.width(), Tw(form, 240));
  progress_->setGeometry(l.left(), heading_->geometry().bottom() + Tw(form, 60),
                         std::max(1, l.width() - Tw(form, 1215)), Tw(form, 240));
  progress_->setValue(0);
  progress_->show();
  heading_->show();
  heading_->raise();
  if (d) {
    d->move(add_->x(), add_->y() - d->height() - Tw(form, 60));
    d->setEnabled(true);
    d->show();
  }
  // The progress callback runs the event loop, so a click could start a second collection inside
  // the first if the button stayed enabled.
  add_->setEnabled(false);
  search_->setEnabled(false);
}

void SearchPanel::EndCatalogProgress() {
  QWidget* list = window_.list();
  QPushButton* d = window_.findChild<QPushButton*>("Command5_2");
  heading_->hide();
  heading_->setParent(box_);
  heading_->setText(headingText_);
  heading_->setGeometry(TwRect(box_, 180, 120, 3435, 240));
  heading_->show();
  progress_->hide();
  // The height is added to the present size, not restored from a saved one, so a resize during the
  // run is kept.
  list->resize(list->width(), list->height() + Tw(list, kProgressGiveTw));
  if (d) {
    d->hide();
    d->setEnabled(true);
  }
  add_->setEnabled(true);
  search_->setEnabled(true);
}

int SearchPanel::AddCatalogReferences() {
  // Cleared before the checks, so an early return leaves no text from a previous run.
  DialogResultText().clear();
  QTreeWidget* tree = window_.tree();
  QTreeWidget* list = window_.list();
  if (!tree || !list || !tree->currentItem()) return 0;
  ExplorerTree& explorer = ExplorerTree::Of(window_);
  const DirectoryPtr node = explorer.GetItem(tree->currentItem());
  if (!node) return 0;
  std::vector<CatalogItem> items;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = list->topLevelItem(i);
    // With nothing selected the collector still runs, on an empty item vector.
    if (!it->isSelected()) continue;
    CatalogItem c;
    c.text = it->text(0).toStdString();
    // Both roles read as 0 when the item holds no number there.
    c.icon = it->data(0, CExplorer::kImageRole).toInt();
    c.tag = it->data(0, CExplorer::kTagRole).toInt();
    c.realPath = explorer.GetRealPath(c.text);
    items.push_back(std::move(c));
  }
  bool cancelled = false;
  PrompterAsker asker(window_.prompter());
  const CatalogCollectResult r =
      CollectCatalogReferences(
          asker, *node, &explorer.explorer(), items, types_->currentIndex(), cancelled,
          [this](bool begin, const std::string& line) {
            if (begin) BeginCatalogProgress(Q(line));
            else EndCatalogProgress();
          },
          [this](int percent, const std::string& line) {
            heading_->setText(Q(line));
            progress_->setValue(percent);
            // Lets the new line and percentage be drawn and button clicks arrive during the
            // collection. Other handlers can therefore run in the middle of it.
            QApplication::processEvents();
          });
  // A cancelled run gives -1, to tell it from a finished run that found nothing, which gives 0.
  if (cancelled) return -1;
  DialogResultText() = r.Text();
  WriteLog("Catalogue references collected: " + std::to_string(r.entries.size()));
  return static_cast<int>(r.entries.size());
}

void SearchPanel::ClickHeaderBox(int index) {
  if (index == 1) {
    if (window_.explorerHooks().selectTreeNode) window_.explorerHooks().selectTreeNode(window_);
  } else if (index == 2) {
    QTreeWidget* tree = window_.tree();
    QWidget* list = window_.list();
    if (!tree || !list) return;
    const QRect b = lookIn_->geometry();
    // QRect's bottom is the last row inside the box: with top 10 and height 20 it is 29, so the
    // tree starts at 30, directly below.
    tree->setGeometry(b.left(), b.bottom() + 1, std::max(1, b.width() - Tw(tree, 240)), list->height());
    tree->show();
    tree->raise();
  }
}

void SearchPanel::ClickNodeName(const QString& text) {
  QTreeWidget* tree = window_.tree();
  if (!tree) return;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if ((*it)->text(0) != text) continue;
    // The hook is handed only the window, so the node has to be made current before the call.
    tree->setCurrentItem(*it);
    if (window_.explorerHooks().selectTreeNode) window_.explorerHooks().selectTreeNode(window_);
    return;
  }
}

}  // namespace velunor::ui
