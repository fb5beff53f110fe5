// The explorer window: the program's main window. A tree on the left, a list on the right, a splitter
// between them, a header row with the toolbar and the filter box above the list, the wave player panel
// under the list and a status bar. Its load routine takes it from the bare form to the ready window; what
// fills the tree and the list comes from the explorer modules through ExplorerHooks.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/prompts.h"
#include "platform/waveout.h"
#include "ui/about_box.h"
#include "ui/device_bus.h"
#include "ui/explorer_input.h"
#include "ui/explorer_layout.h"
#include "ui/list_context_menu.h"
#include "ui/status_window.h"

namespace velunor {
class ScsiCommand;
}

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QSlider;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velunor::ui {

class KeyStateTracker;
class MainWindow;

// What the explorer modules plug into the window. Each call is optional: an empty one does nothing.
struct ExplorerHooks {
  // The full refresh: builds the tree's roots and sets the window's title (start-up, F5, the toolbar).
  std::function<void(MainWindow&)> refresh;
  // The node-click handling of the tree's selected node (lists its items).
  std::function<void(MainWindow&)> selectTreeNode;
  // The list's double-click handling of an item (index from 1); advance False: forced translate mode.
  std::function<void(MainWindow&, int item, bool advance)> doubleClickItem;
  // Tools > Options: the options dialog.
  std::function<void(MainWindow&)> showOptions;
};
// How the load routine runs. Tests shorten the closing wait.
struct LoadOptions {
  std::filesystem::path programFolder;  // where the floppy tools and the giga programs are looked for
  double splashSeconds = 1.5;           // the wait with the splash shown before start-up completes
  bool showSplash = true;
  // The wave-output devices the sound-device list offers (tests hand a fixed list).
  std::function<std::vector<std::string>()> soundDevices = platform::WaveOutDevices;
  // What the explorer tree does for the window (the program: ExplorerTreeHooks); empty, nothing happens.
  ExplorerHooks explorer;
  // The SCSI command object of the window's device menus (tests hand a fake); null: the SG_IO object.
  ScsiCommand* scsi = nullptr;
  // The buses the tree's device scans see (tests hand a fake); an empty slot asks the SCSI object above.
  DeviceBus deviceBus;
};

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // A window whose questions go to a batch prompter of its own (each gets its default answer).
  explicit MainWindow(QWidget* parent = nullptr);
  // A window whose questions, and those of every part of it, go to prompter, which outlives the window.
  explicit MainWindow(Prompter& prompter, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The prompter the window and its parts ask through.
  Prompter& prompter() const { return *prompter_; }
  // What the window's parts plug into the explorer input and the file popup as they are made (the wave
  // player, the media menus, the explorer tree and its commands); the input handlers call them.
  ExplorerInputHooks& inputHooks() { return inputHooks_; }
  FilePopupHooks& popupHooks() { return popupHooks_; }

  // The load routine. False in batch mode ("/t" command line): the window has closed and the run ends.
  bool Load(const LoadOptions& options = {});
  // The status window that the window closes when it unloads; it shows the explorer status text in the
  // first panel of the window's status bar.
  void SetStatusWindow(StatusWindow* status);
  // Whether the key named by the first character of text is held down now, as the window's key tracker sees
  // it (ui/key_state.h names the keys; modifier bits 0x11 require Ctrl, 0x10 Shift).
  bool IsKeyComboDown(std::string_view text, int modifier = 0) const;
  // The explorer tree's handlers the window runs: those of the load options (tests set them before Load,
  // or here on a window they do not load).
  ExplorerHooks& explorerHooks() { return options_.explorer; }
  // The SCSI command object of the load options (the SG_IO object when they name none).
  ScsiCommand& scsi() const;
  // The buses of the load options, their empty slots asking scsi() and the device detection.
  DeviceBus& deviceBus() { return bus_; }

  // Layout.
  void ArrangeWindow();       // the resize handler
  void MoveSplitter(double x);  // x in twips, window coordinates
  // The splitter dropped on a control: x in twips in that control's coordinates.
  void DropSplitterOnTree(double x);
  void DropSplitterOnList(double x);  // the list and the wave panel
  double splitRatio() const { return layout_.splitRatio; }
  double splitterLeftTwips() const { return geometry_.splitter.left; }
  const ExplorerGeometry& layoutGeometry() const { return geometry_; }
  ExplorerMeasures Measures() const;

  // Toolbar and view commands.
  void ClickToolButton(int index);
  void SetListStyle(int style);  // View > Large Icons (0), Small Icons (1), List (2), Details (3)
  int listStyle() const { return listStyle_; }
  bool listButtonDown() const { return listButtonDown_; }
  bool detailsButtonDown() const { return detailsButtonDown_; }
  void ToggleInstrumentEditor();
  void ToggleBulkConvertor();
  void ClickFilterItem(int index);  // the Filter submenu: 0 All, 1 Clear, 3 and up the extensions
  QAction* AddFilterExtension(const QString& caption);  // builds items 3 and up
  void TranslateSelection();        // File > Translate
  // The dialog-style header (hidden in normal use): 0 drops the tree down under the path box or folds it
  // away, 1 and 3 do nothing, 2 goes up one level, 4 pops up the "Views" menu.
  void ClickHeaderButton(int index);
  void SetViewsStyle(int style);    // the "Views" menu's List (2) and Details (3)
  QMenu* viewsMenu() const { return viewsMenu_; }
  QWidget* pathBox() const { return pathBox_; }
  void StartFloppyTool(int button);

  // Help and About.
  void ShowHelpContents();
  void ShowHelpTopic(int context);
  void ShowAboutModal();
  AboutBox* splash() const { return splash_; }

  // Window attention: six title-bar flashes 200 ms apart.
  void StartFlash();
  int flashCount() const { return flashCount_; }
  bool flashRunning() const;

  // The full path of the tree's selected node (texts joined with "\"), "" when none.
  std::string SelectedTreePath() const;
  // Opens the remembered tree path (start-up step): expands the nodes on the way, selects a full match.
  void OpenTreePath(const std::string& path);

  // Controls, for the explorer modules and tests.
  QTreeWidget* tree() const { return tree_; }
  QTreeWidget* list() const { return list_; }
  QFrame* wavePanel() const { return wave_; }
  QLabel* splitter() const { return splitter_; }
  QComboBox* filterBox() const { return filterBox_; }
  QComboBox* deviceList() const { return deviceList_; }
  QSlider* levelSlider() const { return level_; }
  QCheckBox* autoPlay() const { return autoPlay_; }
  QToolButton* toolButton(int i) const { return tools_[i]; }
  QLabel* statusPanel(int i) const { return panels_[i]; }
  QLabel* banner() const { return banner_; }
  QLabel* hint() const { return hint_; }
  QWidget* keyMapView() const { return keyMap_; }
  QTableWidget* grid() const { return grid_; }
  QAction* action(const QString& objectName) const;
  QMenu* filterMenu() const { return filterMenu_; }

 signals:
  void treeItemExpanding(QTreeWidgetItem* item);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Construct();
  void BuildControls();
  void BuildWavePlayer();
  void BuildToolbar();
  void BuildHeader();
  void LoadControlsAndSettings();
  void LoadForNormalUse();
  void BuildMenus();
  void ComposeForNormalUse();
  void ApplyGeometry();
  void Unload();
  void ResetSettingsSections();
  void SetUpSound();
  void RestorePlacement();
  void RestoreFilterList();
  void CheckGigaFormat();
  void PurgeTemporaryFiles();
  void PressListButtons(bool list);
  void ApplyListStyle(int style);
  void FlashTick();
  double PlacementLeft() const;
  double PlacementTop() const;
  QAction* AddAction(QMenu* menu, const QString& name, const QString& caption, const QKeySequence& key = {});
  // A checkable menu item whose choice runs onClick.
  QAction* AddCheckable(QMenu* menu, const QString& name, const QString& caption, std::function<void()> onClick);

  BatchPrompter ownPrompter_;   // for a window made without a prompter
  Prompter* prompter_ = nullptr;  // never null once constructed
  ExplorerInputHooks inputHooks_;
  FilePopupHooks popupHooks_;
  ExplorerLayout layout_;
  ExplorerGeometry geometry_;
  LoadOptions options_;
  DeviceBus bus_;
  void SetDeviceBus(const DeviceBus& given);
  bool loaded_ = false;
  bool batchExit_ = false;
  bool arranging_ = false;
  int listStyle_ = 2;
  bool listButtonDown_ = false;
  bool detailsButtonDown_ = false;
  int flashCount_ = 0;
  double placementLeft_ = 500, placementTop_ = 500;  // the stored place in twips

  QWidget* form_ = nullptr;  // the central area all controls are placed on
  QTreeWidget* tree_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* splitter_ = nullptr;
  QFrame* wave_ = nullptr;
  QLabel* samplePlayer_ = nullptr;
  QComboBox* deviceList_ = nullptr;
  QSlider* level_ = nullptr;
  QCheckBox* autoPlay_ = nullptr;
  std::array<QPushButton*, 3> waveButtons_{};
  std::array<QToolButton*, 13> tools_{};
  QLabel* filterLabel_ = nullptr;
  QComboBox* filterBox_ = nullptr;
  QLabel* hint_ = nullptr;
  QLabel* banner_ = nullptr;
  QWidget* keyMap_ = nullptr;
  QWidget* keyBar_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QWidget* searchBox_ = nullptr;
  QFrame* rule_ = nullptr;
  std::array<QLabel*, 2> panels_{};
  QMenu* filterMenu_ = nullptr;
  QMenu* viewsMenu_ = nullptr;
  std::array<QToolButton*, 5> headerButtons_{};
  QWidget* pathBox_ = nullptr;  // Text2(0)
  QTimer* flashTimer_ = nullptr;
  KeyStateTracker* keys_ = nullptr;
  QPointer<AboutBox> splash_;
  QPointer<StatusWindow> status_;
};

}  // namespace velunor::ui
