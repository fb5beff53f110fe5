// The explorer list's clicks, right button and keys, and the tree's right button.
//
// A click on a list item waits out the double-click time before it counts as a single click, so the two
// clicks of a double click are never taken for single clicks; clicks while a double click is handled do
// nothing. A single click sets the object last pressed, reads an E-mu sample's placeholder name from the
// disk, previews the item's sample when the wave view is shown, shows the item's name in the status bar,
// and a second click (or F2) on an item of the Fantom archive or of a container that stores its items' names
// (sampler volumes, instrument files) starts its rename. Delete in the tree deletes a sampler object.
//
// The right button on a list item that is a file or folder of the PC opens its file menu
// (list_context_menu.h); on other items the window's File Options menu. Ctrl+A selects every item.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

#include "directory/cdirectory.h"
#include "ui/device_bus.h"
#include "ui/list_context_menu.h"

class QLabel;
class QMenu;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace velunor {
class Prompter;
}

namespace velunor::ui {

class CExplorer;

// The window's pieces that the input handlers use (any may be null).
struct ExplorerInputParts {
  QPointer<QTreeWidget> tree, list;
  QPointer<QWidget> waveView;       // its visibility decides whether a click previews
  QPointer<QLabel> statusPanel;     // the status bar's first panel
  QPointer<QMenu> fantomMenu;       // "View Fantom"
  QPointer<QWidget> playButton;     // the wave view's Play button
};

// What other modules plug in (the window's, MainWindow::inputHooks); an empty one does nothing.
struct ExplorerInputHooks {
  // The sample player: loads, draws and plays the request; launchEditor opens the sample editor too.
  std::function<void(const std::string& request, bool launchEditor)> previewSample;
  // The window's File Options menu for the node path (with its trailing "\"); null shows nothing.
  std::function<QMenu*(const std::string& nodePath)> fileOptionsMenu;
  // The rename of an item inside a sampler volume: true when the new name was stored (and the item's text
  // set); false leaves the item as it was.
  std::function<bool(QTreeWidgetItem* item, const QString& newName)> renameListItem;
  // Rebuilds the whole tree (after a delete that moves other nodes' places on their medium).
  std::function<void()> refreshTree;
  // Called for each item that Ctrl+A selected (the search panel's Add button).
  std::function<void(QTreeWidgetItem* item)> itemSelectedByKey;
  // The popup of a list item inside sampler media when the File Options menu offers nothing (null: none).
  std::function<QMenu*(QTreeWidgetItem* item)> objectMenu;
};

// What the handlers ask through and the hooks they call: the window's (its prompter, its input hooks and
// file popup hooks). Each outlives the handlers.
struct ExplorerInputLinks {
  Prompter& prompter;
  ExplorerInputHooks& hooks;
  FilePopupHooks& popupHooks;
  DeviceBus& bus;  // the rename's check of a device's type
};

class ExplorerInput : public QObject {
  Q_OBJECT

 public:
  ExplorerInput(CExplorer& explorer, ExplorerInputParts parts, ExplorerInputLinks links, QObject* parent = nullptr);

  // The list's click (after the double-click time has passed).
  void LV_Click();
  // Runs the click once for the selected item (after a tool changed the sample, to preview it again).
  void ClickItem();
  // The right button on the list at pos (viewport coordinates).
  void LV_RightButton(const QPoint& pos);
  // The right button on the tree: the Fantom menu on the archive and the card while a card is present.
  void TV_RightButton(const QPoint& pos);
  // Ctrl+A: every unselected item becomes selected; F2 starts the rename of the selected item where its
  // container stores names. True when the key was taken.
  bool LV_KeyDown(int key, Qt::KeyboardModifiers modifiers);
  // The tree's Delete key: deletes the selected node's object from its medium after the question.
  void TV_KeyDown(int key);
  // The list's Delete key: deletes the item's object from its medium or file after the question; true when
  // it was deleted (the item, and a tree node of the object, are gone).
  bool DeleteListItem(QTreeWidgetItem* item);
  // The double click while the automatic preview is off: previews the item's sample; false when the item
  // has no sample.
  bool PreviewOnDoubleClick(QTreeWidgetItem* item);
  // Starts the label edit of a list item whose new name is stored where the object lives.
  void StartItemRename(QTreeWidgetItem* item);
  // The rename of a list item inside the selected container: true when stored (the item shows the stored
  // form); a refusal or failure shows one message and leaves the item as it was.
  bool RenameOnMedium(QTreeWidgetItem* item, const QString& newName);
  // Opens a Giga instrument of the selected folder (or the batch folder) in the Giga editor and waits
  // for it; a missing editor gives a message.
  void GigaEditor(const std::string& fileName);

  bool InDblClick() const { return inDblClick_; }
  // Single clicks handled (tests and the log).
  int clicksHandled() const { return clicksHandled_; }
  // The file-system path behind a list item of the selected node.
  std::string ItemFilePath(const QTreeWidgetItem* item) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PendingClick();
  // After a key that may move the current item: the list's click, or the tree's node click, follows.
  void FollowKey(QTreeWidget* view);
  void DoubleClick(QTreeWidgetItem* item);
  bool Preview(QTreeWidgetItem* item, QTreeWidgetItem* node, const CDirectory& data);
  bool MayRenameOn(const std::string& nodePath) const;
  QTreeWidgetItem* SelectedListItem() const;
  void ShowStatus(const QString& text) const;

  CExplorer& explorer_;
  ExplorerInputParts parts_;
  ExplorerInputLinks links_;
  QTimer* clickDelay_ = nullptr;
  QTimer* nodeDelay_ = nullptr;  // the tree's node click after the keyboard moved the selection
  bool inDblClick_ = false;
  qint64 quietUntilMs_ = 0;
  int clicksHandled_ = 0;
  std::function<void(QTreeWidgetItem*)> doubleClick_;
};

class MainWindow;
// The input handlers of an explorer (null before they are attached).
ExplorerInput* InputOf(CExplorer& explorer);
// Attaches the handlers to the window's tree and list (once, when the window's explorer is made).
ExplorerInput* AttachExplorerInput(CExplorer& explorer, MainWindow& window);

}  // namespace velunor::ui
