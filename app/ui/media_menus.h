// The window's menus on media: the tree's "Disk Options" popup and the list's "File Options" popup as the
// selection sets them up, the device submenus of the Tools menu (rebuilt from the buses every time the menu
// opens), the View menu's filter extensions, and the handlers of the disk, virtual-drive, create-directory,
// properties and Akai commands. The decisions are made by the headless models (dispatch/media_menus.h,
// dispatch/media_commands.h, dispatch/akai_commands.h); this file only copies them onto QActions.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <string>
#include <string_view>

#include "dispatch/media_menus.h"

class QAction;
class QMenu;
class QTreeWidgetItem;
class QWidget;

namespace velunor {
class Prompter;
class PrompterAsker;
}

namespace velunor::ui {

class MainWindow;

class MediaMenus : public QObject {
  Q_OBJECT
 public:
  explicit MediaMenus(MainWindow& window);
  // The menus of a window (made by InstallMediaMenus).
  static MediaMenus* Of(MainWindow& window);

  QMenu* diskOptions() const { return disk_; }
  QMenu* fileOptions() const { return file_; }
  QMenu* toolsMenu() const { return tools_; }

  // Prepares "Disk Options" for the node; true when it should pop up.
  bool SetupMenu(QTreeWidgetItem* node);
  // Prepares "File Options" for the list's selection; true when it should pop up.
  bool SetupLVMenu();
  // The tree's right click: set-up, then the popup when wanted.
  void PopupDiskOptions(QTreeWidgetItem* node, const QPoint& globalPos);
  void PopupFileOptions(const QPoint& globalPos);
  // The list's popup prepared for the listed node, or null when none should show (for a caller that pops
  // it up itself).
  QMenu* PreparedFileOptions();

  // Menu openings.
  void RebuildToolsMenu();
  void RebuildFilterMenu();

  // Commands of the node the popup was opened on (the tree's current node).
  void ShowProperties();
  void DeleteVirtualDrive();
  void CreateDirectory();
  void CreateVirtualDriveFromNode();
  void WriteVirtualDriveToNode();
  void RepairEmuNode(bool fromScratch);   // the E-mu disk fixer on the popup's node
  void RepairEmuImage(bool fromScratch);  // ... on an image file the user picks (the Tools menu)
  void CutNineAndRename();                // the Giga clean-up of the node's .gig files
  void RunNodeTool(const std::string& command);  // a Giga or sample tool over the node's folder or file
  void FormatNode();
  void RegisterSingle();
  void SearchAndRegister();

 private:
  void BuildPopups();
  void BuildTools();
  void Apply(QMenu* menu, const menus::MenuModel& model);
  QAction* Add(QMenu* menu, const menus::MenuItem& item);
  void Refresh();
  std::string NodeTag(QTreeWidgetItem* node) const;
  // A drive command on the popup node's tag (one trailing "\" cut) and its caption, asking through the
  // window's prompter; nothing without a tag.
  void RunDriveCommand(int32_t (*command)(PrompterAsker& asker, std::string_view devicePath, std::string_view caption));
  void FormatDevice(std::string path);
  void RunAkai(const char* command);
  QTreeWidgetItem* PopupNode() const;
  std::string NodeFolder() const;  // the folder or file of the popup's node ("" when it has none)

  MainWindow& window_;
  QMenu* disk_ = nullptr;
  QMenu* file_ = nullptr;
  QMenu* tools_ = nullptr;
  QMenu* formatMenu_ = nullptr;    // mnuSFormat
  QMenu* imageMenu_ = nullptr;     // mnuSImage
  QMenu* kurzweilMenu_ = nullptr;  // mnuSRegisterKurzweil
  QMenu* readMenu_ = nullptr;      // Raw Tools > Read Sectors
  QMenu* writeMenu_ = nullptr;     // Raw Tools > Write Sectors
  QString nodePath_;  // the tree path of the node of the last disk popup
  menus::MenuModel diskModel_;
  menus::MenuModel fileModel_;
};

class DevInfoWindow;
// The properties window of the device or virtual drive a tree node's tag names; null when there is nothing
// to report.
DevInfoWindow* ShowDeviceReport(Prompter& prompter, const std::string& tag, QWidget* owner = nullptr);

// Adds the menus and their handlers to the window (the tree's right click, the Tools and View openings).
void InstallMediaMenus(MainWindow& window);

}  // namespace velunor::ui
