// Draws the status window in layouts 0 and 2, the disk progress window, the custom message box of set 2, the
// explorer (report mode, icon mode, the sample grid), the explorer window (a first start, then a start after
// the splitter was moved), the properties window of an Ensoniq image and the About box one after the other
// and photographs the screen for each (ImageMagick's import). Run under Xvfb by
// tools/ui_screenshots.sh; the pictures go to the folder given as the first argument.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QSplitter>
#include <QTreeWidget>
#include <cstdio>

#include "directory/cdirectory.h"
#include "directory/explorericons.h"
#include "directory/samplegrid.h"
#include "ui/explorer.h"
#include "ui/explorer_tree.h"
#include "ui/explorer_input.h"
#include "ui/list_context_menu.h"
#include "foundation/settings.h"
#include "devices/blocks.h"
#include "devices/format.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "ui/about_box.h"
#include "ui/card_locator.h"
#include "ui/forms.h"
#include "ui/media_menus.h"
#include "ui/disk_status.h"
#include "ui/main_window.h"
#include "ui/status_window.h"
#include "ui/vexa_msgbox.h"
#include "foundation/filetypes.h"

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
  {
    // The explorer over a tree and a list: the machine's drives, a folder's items in report and icon mode,
    // and the sample grid over the list.
    QSplitter pane;
    auto* tree = new QTreeWidget(&pane);
    auto* list = new QTreeWidget(&pane);
    pane.resize(900, 420);
    pane.setSizes({300, 600});
    velunor::ui::CExplorer explorer;
    velunor::BatchPrompter batch;
    explorer.Init(tree, list);
    auto computer = velunor::CDirectory::Create();
    computer->Path = computer->Name = "My Computer";
    QTreeWidgetItem* root = explorer.AddNode("My Computer", computer, true, {}, 4, 4);
    explorer.AddNode("Archive", velunor::CDirectory::Create(), true, {}, 1, 1);
    explorer.GetChildren = [&](velunor::CDirectory& data) {
      // Drives take the list's drive pictures, as the window gives them.
      velunor::PrompterAsker asker(batch);
      for (const auto& d : data.SubDirs(asker, &explorer)) {
        const int icon = velunor::ListItemIcon(d->FileType, d->Name, "");
        explorer.AddNode(QString::fromStdString(d->Name), d, true, computer, icon, icon);
      }
    };
    pane.show();
    tree->expandItem(root);
    tree->setCurrentItem(root->child(0));
    explorer.SetColumns({"Name", 2500, "Size", 800, "Type", 2100, "Modified"});
    const struct { const char* name; int32_t type; const char* size; const char* kind; } rows[] = {
        {"Samples", 254, "", "Folder"}, {"Grand Piano.gig", 202, "1204KB", "GigaStudio file"},
        {"Strings.sf2", 206, "5969KB", "SoundFont"}, {"fans0001.svd", 305, "88KB", "Fantom file"},
        {"kick.wav", 198, "24KB", "WAV file"}};
    for (const auto& r : rows) explorer.AddItem(r.name, r.type, 0, {r.size, r.kind, "1/2/2004", ""});
    explorer.SetMinColumnWidths();
    ok &= Shoot(folder, "explorer_report");
    explorer.SetIconMode(true);
    ok &= Shoot(folder, "explorer_icons");
    explorer.SetIconMode(false);
    velunor::SampleGridWidths widths{};
    int32_t count = 0;
    velunor::SetUpSampleGrid(widths, count);
    velunor::CWAVFileInfo zone;
    zone.LoKey = 36, zone.HiKey = 59, zone.LoVel = 0, zone.HiVel = 127;
    velunor::AddSampleGridRow(zone, "Sample 12", widths, count);
    zone.LoKey = 60, zone.HiKey = 96, zone.LoVel = 64;
    velunor::AddSampleGridRow(zone, "/home/user/Samples/Piano C4.wav", widths, count);
    velunor::FinishSampleGrid(widths, count);
    ok &= Shoot(folder, "explorer_sample_grid");
  }
  {
    velunor::SettingsRoot() = "Roland\\Velunor";
    velunor::ui::LoadOptions options;
    options.splashSeconds = 0.2;
    // Nodes and rows of the kind the explorer modules list, to show where the tree and the list are.
    auto fill = [](velunor::ui::MainWindow& w) {
      for (const char* root : {"SCSI-ATAPI Drives", "Archive"}) new QTreeWidgetItem(w.tree(), {root});
      for (const char* row : {"Piano.wav", "Strings.sf2"}) new QTreeWidgetItem(w.list(), {row, "12KB"});
    };
    {
      velunor::ui::MainWindow first;
      fill(first);
      first.Load(options);
      ok &= Shoot(folder, "main_window");
      first.MoveSplitter(4000);
      ok &= Shoot(folder, "main_window_splitter_moved");
      first.close();
    }
    velunor::ui::MainWindow second;
    fill(second);
    second.Load(options);
    std::printf("splitter restored at %.0f twips (stored %s); window at %d,%d (stored %s,%s)\n",
                second.splitterLeftTwips(), velunor::GetOption("SplitterLoc", "?").c_str(), second.geometry().x(),
                second.geometry().y(),
                velunor::GetOption("Left", "?").c_str(), velunor::GetOption("Top", "?").c_str());
    ok &= Shoot(folder, "main_window_restarted");
    second.close();
  }
  {
    // The explorer tree with its roots and a folder's items as the window lists them.
    velunor::ui::LoadOptions options;
    options.splashSeconds = 0.2;
    options.explorer = velunor::ui::ExplorerTreeHooks();
    QTemporaryDir samples;
    const QString dir = samples.path() + "/Samples";
    QDir().mkpath(dir + "/Drums");
    for (const auto& [name, size] : std::vector<std::pair<QString, int>>{{"Piano C3.wav", 48000}, {"Strings.sf2", 250000},
                                                                          {"Bass.aif", 9000}, {"Pad.sfz", 300}}) {
      QFile f(dir + "/" + name);
      if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(size, '\0'));
    }
    velunor::ui::MainWindow w;
    w.Load(options);
    velunor::ui::ExplorerTree& tree = velunor::ui::ExplorerTree::Of(w);
    velunor::DirectoryPtr node = velunor::CDirectory::Create();
    node->Name = "Samples";
    node->Path = dir.toStdString();
    node->FileType = velunor::ft::kPcFolder;
    QTreeWidgetItem* n = tree.explorer().AddNode("Samples", node, true);
    n->setExpanded(true);
    w.tree()->setCurrentItem(n);
    tree.explorer().TV_NodeClick(n);
    w.SetListStyle(3);  // details: the sizes, types and dates
    ok &= Shoot(folder, "main_window_explorer");
    // The window at 800 x 600: the hint whole, the player's controls below its wave, Auto Play readable.
    w.showNormal();
    w.resize(800, 600);
    ok &= Shoot(folder, "main_window_800x600");
    // The file menu of a WAV item of the list.
    for (int i = 0; i < w.list()->topLevelItemCount(); ++i)
      if (QTreeWidgetItem* item = w.list()->topLevelItem(i); item->text(0) == "Piano C3.wav") {
        w.list()->setCurrentItem(item);
        w.popupHooks().choose = [&](QMenu& menu, const QPoint& at) -> QAction* {
          menu.popup(at);
          ok &= Shoot(folder, "list_context_menu");
          menu.close();
          return nullptr;
        };
        if (velunor::ui::ExplorerInput* input = velunor::ui::InputOf(tree.explorer()))
          input->LV_RightButton(w.list()->visualItemRect(item).center());
        w.popupHooks().choose = nullptr;
      }
    w.close();
  }
  {
    // The properties window of a freshly formatted Ensoniq image: label, used, free and capacity.
    QTemporaryDir images;
    const std::string img = (images.path() + "/SOUNDS.img").toStdString();
    {
      QFile f(QString::fromStdString(img));
      if (f.open(QIODevice::WriteOnly)) f.resize(16384 * 512);
    }
    struct LabelPrompter : velunor::BatchPrompter {
      std::optional<std::string> Input(std::string_view, std::string_view, std::string_view) override {
        return std::string("SOUNDS");
      }
    } batch;
    std::string path = "{" + img + "}";
    int32_t size = 0;
    velunor::PrompterAsker asker(batch);
    velunor::FormatDriveForFamily(asker, path, velunor::family::kEnsoniq, size, 60, 0,
                                  velunor::ensoniq::EnsoniqFormatRoutes());
    if (velunor::ui::DevInfoWindow* info = velunor::ui::ShowDeviceReport(batch, path)) {
      ok &= Shoot(folder, "device_properties_ensoniq");
      info->close();
    } else {
      std::printf("FAILED device_properties_ensoniq: no report\n");
      ok = false;
    }
  }
  {
    velunor::BatchPrompter batch;
    velunor::ui::AboutBox about(batch);
    about.show();
    ok &= Shoot(folder, "about_box");
  }
  {
    velunor::ui::CardLocatorDialog locator({{"/media/user/FANTOM", "FANTOM"}, {"/media/user/USB STICK", "USB STICK"}});
    locator.list()->setCurrentRow(0);
    locator.show();
    ok &= Shoot(folder, "card_locator");
  }
  return ok ? 0 : 1;
}
