// The window's tree and list pane against the directory model: the instrument files of a PC folder open onto
// and list exactly what "velunor-probe list" prints for them, and a refresh keeps the user's place.
#include <gtest/gtest.h>

#include <QAction>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include "explorer_window_fixture.h"
#include "foundation/bytebuffer.h"
#include "roland/svd/svd_image.h"
#include "directory/explorericons.h"
#include "foundation/filetypes.h"
#include "foundation/typenames.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "ui/explorer.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;
namespace ts = testsupport;
using velunor::ui::ExplorerTree;
using velunor::ui::MainWindow;

QStringList Names(QTreeWidgetItem* n) {
  QStringList out;
  for (int i = 0; n && i < n->childCount(); ++i) out << n->child(i)->text(0);
  return out;
}
QStringList ListNames(QTreeWidget* l) {
  QStringList out;
  for (int i = 0; i < l->topLevelItemCount(); ++i) out << l->topLevelItem(i)->text(0);
  return out;
}
// The names of the rows that "velunor-probe list" prints for a path (with --items: the list pane's).
QStringList ProbeNames(const fs::path& file, bool items) {
  std::vector<std::string> args{"list", file.string()};
  if (items) args.push_back("--items");
  const auto r = ts::Probe(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  QStringList out;
  for (const auto& row : ts::TsvRows(r.out))
    if (row.size() >= 4) out << QString::fromStdString(row[3]);
  return out;
}
QTreeWidgetItem* Child(QTreeWidgetItem* n, const QString& text) {
  for (int i = 0; n && i < n->childCount(); ++i)
    if (n->child(i)->text(0) == text) return n->child(i);
  return nullptr;
}
bool HasMark(QTreeWidgetItem* n) { return n->childCount() == 1 && n->child(0)->text(0) == ui::kLazyChildText; }

class ExplorerListingTest : public uitest::ExplorerWindowTest {
 protected:
  // A PC folder node added as the tree's own roots add theirs.
  QTreeWidgetItem* AddFolder(ExplorerTree& tree, const fs::path& folder) {
    DirectoryPtr node = CDirectory::Create();
    node->Name = folder.filename().string();
    node->Path = folder.string();
    node->FileType = ft::kPcFolder;
    return tree.explorer().AddNode(QString::fromStdString(node->Name), node, true);
  }
};

TEST_F(ExplorerListingTest, InstrumentFilesInAFolderShowWhatTheModelLists) {
  const fs::path folder = dir_.path() / "instruments";
  fs::create_directories(folder / "samples");
  for (const char* name : {"a.wav", "b.wav"}) wavfixture::WriteWav(folder / "samples" / name, 100);
  ts::WriteText(folder / "kit.sfz", "<region> sample=samples/a.wav lokey=36 hikey=36\n<region> sample=samples/b.wav\n");
  ByteBuffer image;
  ASSERT_TRUE(roland::BuildEmptySvdImage(image, ft::kFantom));
  ts::WriteBytes(folder / "fans0001.svd", std::vector<uint8_t>(image.data(), image.data() + image.size()));
  // The file, and whether its node opens (an .sfz lists its samples in the list pane only).
  std::vector<std::pair<QString, bool>> files{{"kit.sfz", false}, {"fans0001.svd", true}};
  if (const std::string maker = VELUNOR_MAKE_GIG; !maker.empty()) {
    ASSERT_EQ(ts::Run({maker, (folder / "three.gig").string(), "3", "split"}).exitCode, 0);
    files.emplace_back("three.gig", true);
  }

  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  ExplorerTree& tree = ExplorerTree::Of(w);
  QTreeWidgetItem* n = AddFolder(tree, folder);
  n->setExpanded(true);
  for (const auto& [name, opens] : files) {
    SCOPED_TRACE(name.toStdString());
    const fs::path file = folder / name.toStdString();
    QTreeWidgetItem* node = Child(n, name);
    ASSERT_NE(node, nullptr) << Names(n).join(",").toStdString();
    // Selecting the file lists its items as the probe does.
    w.tree()->setCurrentItem(node);
    tree.explorer().TV_NodeClick(node);
    const QStringList items = ProbeNames(file, true);
    EXPECT_FALSE(items.isEmpty());
    EXPECT_EQ(ListNames(w.list()), items);
    // It opens onto the probe's tree children; every expand button below it opens onto something.
    ASSERT_EQ(HasMark(node), opens);
    if (!opens) continue;
    node->setExpanded(true);
    EXPECT_EQ(Names(node), ProbeNames(file, false));
    for (int i = 0; i < node->childCount(); ++i) {
      QTreeWidgetItem* c = node->child(i);
      if (!HasMark(c)) continue;
      c->setExpanded(true);
      EXPECT_GT(c->childCount(), 0) << c->text(0).toStdString() << " opens onto nothing";
    }
  }
  w.close();
}

}  // namespace

namespace {

QImage Rendered(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

// Every code that the file-type table gives a picture shows it, in the list and in the tree; only the codes
// without one show the "?" placeholder.
TEST(ExplorerIcons, EveryKindWithAPictureShowsIt) {
  uitest::App();
  const QImage placeholder = Rendered(ui::CExplorer::IconFor(kDefaultItemIcon));
  ASSERT_FALSE(placeholder.isNull());
  for (int16_t position : FileTypeIconPositions()) {
    if (position == kDefaultItemIcon) continue;
    SCOPED_TRACE(position);
    const QIcon icon = ui::CExplorer::IconFor(position);
    ASSERT_FALSE(icon.isNull()) << "no picture file";
    EXPECT_NE(Rendered(icon), placeholder);
  }
}

// The tree and the list draw each kind with its picture whatever their own icon rules give.
TEST_F(ExplorerListingTest, NodesAndItemsOfEveryKindWithAPictureShowIt) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  ExplorerTree& tree = ExplorerTree::Of(w);
  const QImage placeholder = Rendered(ui::CExplorer::IconFor(kDefaultItemIcon));
  for (int32_t code = 0; code <= 376; ++code) {
    if (GetFileTypeIconIndex(code) == kDefaultItemIcon) continue;
    SCOPED_TRACE(code);
    DirectoryPtr d = CDirectory::Create();
    d->Name = "kind " + std::to_string(code);
    d->Path = "/nowhere/" + d->Name;
    d->FileType = code;
    QTreeWidgetItem* node = tree.explorer().AddNode(QString::fromStdString(d->Name), d, false);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(Rendered(node->icon(0)), placeholder) << "tree";
    QTreeWidgetItem* item = tree.explorer().AddItem(QString::fromStdString(d->Name), code, 0, {});
    ASSERT_NE(item, nullptr);
    EXPECT_NE(Rendered(item->icon(0)), placeholder) << "list";
  }
}

// The roots of the tree show pictures of their own.
TEST_F(ExplorerListingTest, RootsShowNoPlaceholder) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  const QImage placeholder = Rendered(ui::CExplorer::IconFor(kDefaultItemIcon));
  QTreeWidget* t = w.tree();
  for (int i = 0; i < t->topLevelItemCount(); ++i) {
    SCOPED_TRACE(t->topLevelItem(i)->text(0).toStdString());
    EXPECT_NE(Rendered(t->topLevelItem(i)->icon(0)), placeholder);
  }
}

}  // namespace

namespace {

// The node of a folder reached from "My Computer" through the machine's root, opening each level.
QTreeWidgetItem* OpenFolder(QTreeWidget* t, const fs::path& folder) {
  QTreeWidgetItem* computer = nullptr;
  for (int i = 0; i < t->topLevelItemCount(); ++i)
    if (t->topLevelItem(i)->text(0) == "My Computer") computer = t->topLevelItem(i);
  if (!computer) return nullptr;
  computer->setExpanded(true);
  QTreeWidgetItem* node = nullptr;
  for (int i = 0; i < computer->childCount() && !node; ++i)
    if (computer->child(i)->text(0).endsWith("(/)")) node = computer->child(i);
  for (const auto& part : fs::relative(folder, "/")) {
    if (!node) return nullptr;
    node->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < node->childCount() && !next; ++i)
      if (node->child(i)->text(0).toStdString() == part.string()) next = node->child(i);
    node = next;
  }
  return node;
}

// View > Refresh builds the tree again, and the user finds it as they left it: the open branch open, the
// selected folder selected with its items listed.
TEST_F(ExplorerListingTest, RefreshKeepsExpandedBranchesAndTheSelection) {
  const fs::path folder = dir_.path() / "kits";
  fs::create_directories(folder / "Drums" / "Acoustic");
  fs::create_directories(folder / "Pads");
  wavfixture::WriteWav(folder / "Drums" / "kick.wav", 100);
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  QTreeWidget* t = w.tree();
  QTreeWidgetItem* kits = OpenFolder(t, folder);
  ASSERT_NE(kits, nullptr);
  kits->setExpanded(true);
  QTreeWidgetItem* drums = Child(kits, "Drums");
  ASSERT_NE(drums, nullptr);
  drums->setExpanded(true);
  t->setCurrentItem(drums);
  ExplorerTree::Of(w).explorer().TV_NodeClick(drums);
  const QString drumsPath = ExplorerTree::Of(w).explorer().FullPath(drums);
  ASSERT_EQ(ListNames(w.list()), (QStringList{"Acoustic", "kick.wav"}));

  w.action("mnuRefresh")->trigger();
  QTreeWidgetItem* again = ExplorerTree::Of(w).GetNodeFromPath(drumsPath);
  ASSERT_NE(again, nullptr) << "the branch was not opened again";
  EXPECT_TRUE(again->isExpanded());
  EXPECT_TRUE(again->parent()->isExpanded());
  EXPECT_EQ(Names(again), QStringList{"Acoustic"});
  EXPECT_EQ(t->currentItem(), again);
  EXPECT_EQ(ListNames(w.list()), (QStringList{"Acoustic", "kick.wav"}));
  // A folder left closed stays closed.
  ASSERT_NE(Child(again->parent(), "Pads"), nullptr);
  EXPECT_FALSE(Child(again->parent(), "Pads")->isExpanded());
  w.close();
}

// After a translation into an open folder its branch is walked again: what was written appears, what was
// open stays open and the selection stays.
TEST_F(ExplorerListingTest, AWalkedAgainBranchKeepsWhatWasOpen) {
  const fs::path folder = dir_.path() / "out";
  fs::create_directories(folder / "Old" / "Inner");
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  ExplorerTree& tree = ExplorerTree::Of(w);
  QTreeWidgetItem* n = AddFolder(tree, folder);
  n->setExpanded(true);
  QTreeWidgetItem* old = Child(n, "Old");
  ASSERT_NE(old, nullptr);
  old->setExpanded(true);
  w.tree()->setCurrentItem(Child(old, "Inner"));
  fs::create_directories(folder / "New");
  tree.RewalkBranch(n);
  EXPECT_EQ(Names(n), (QStringList{"New", "Old"}));
  ASSERT_NE(Child(n, "Old"), nullptr);
  EXPECT_TRUE(Child(n, "Old")->isExpanded());
  ASSERT_NE(w.tree()->currentItem(), nullptr);
  EXPECT_EQ(w.tree()->currentItem()->text(0), "Inner");
  w.close();
}

// The folder selected when the window closed is selected again at the next start, its items listed.
TEST_F(ExplorerListingTest, TheLastLocationIsRestoredAtStart) {
  const fs::path folder = dir_.path() / "kept";
  fs::create_directories(folder / "Pads");
  wavfixture::WriteWav(folder / "pad.wav", 100);
  {
    MainWindow w(prompter_);
    ASSERT_TRUE(w.Load(options_));
    QTreeWidgetItem* kept = OpenFolder(w.tree(), folder);
    ASSERT_NE(kept, nullptr);
    w.tree()->setCurrentItem(kept);
    kept->setSelected(true);
    w.close();
  }
  MainWindow again(prompter_);
  ASSERT_TRUE(again.Load(options_));
  QTreeWidgetItem* current = again.tree()->currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->text(0), "kept");
  EXPECT_EQ(ListNames(again.list()), (QStringList{"Pads", "pad.wav"}));
  again.close();
}

}  // namespace

namespace {

// The rows of "velunor-probe list PATH --columns" by name: the texts after the name.
std::map<QString, QStringList> ProbeColumns(const std::string& path) {
  const auto r = ts::Probe({"list", path, "--columns"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<QString, QStringList> out;
  for (const auto& row : ts::TsvRows(r.out)) {
    QStringList texts;
    for (size_t i = 4; i < row.size(); ++i) texts << QString::fromStdString(row[i]);
    if (row.size() >= 4) out[QString::fromStdString(row[3])] = texts;
  }
  return out;
}
std::map<QString, QStringList> ListColumns(QTreeWidget* l) {
  std::map<QString, QStringList> out;
  for (int i = 0; i < l->topLevelItemCount(); ++i) {
    QStringList texts;
    for (int c = 1; c < l->columnCount(); ++c) texts << l->topLevelItem(i)->text(c);
    out[l->topLevelItem(i)->text(0)] = texts;
  }
  return out;
}

// The list pane's last column carries text where the model knows it: "Disk Space Free" of the machine's
// drives, the Data of objects on a sampler disk (the patches of an S-550 disk image), the Modified and Data
// columns of an HFS disk's files; each row as the probe's list --columns prints it.
TEST_F(ExplorerListingTest, TheLastColumnShowsWhatTheModelKnows) {
  MainWindow w(prompter_);
  ASSERT_TRUE(w.Load(options_));
  ExplorerTree& tree = ExplorerTree::Of(w);
  QTreeWidget* t = w.tree();
  QTreeWidgetItem* computer = nullptr;
  for (int i = 0; i < t->topLevelItemCount(); ++i)
    if (t->topLevelItem(i)->text(0) == "My Computer") computer = t->topLevelItem(i);
  ASSERT_NE(computer, nullptr);
  t->setCurrentItem(computer);
  tree.explorer().TV_NodeClick(computer);
  ASSERT_EQ(w.list()->headerItem()->text(3), "Disk Space Free");
  ASSERT_GT(w.list()->topLevelItemCount(), 0);
  for (int i = 0; i < w.list()->topLevelItemCount(); ++i) {
    QTreeWidgetItem* row = w.list()->topLevelItem(i);
    EXPECT_TRUE(row->text(3).endsWith("B")) << row->text(0).toStdString() << ": " << row->text(3).toStdString();
    EXPECT_FALSE(row->text(1).isEmpty()) << row->text(0).toStdString();
  }

  // An S-550 disk holding one image with one patch that plays two tones.
  std::vector<uint8_t> b(40 * 512, 0);
  const auto put = [&](size_t at, const std::string& s) { std::copy(s.begin(), s.end(), b.begin() + std::ptrdiff_t(at)); };
  put(0, "* ROLAND S-550 *");
  b[307] = 2, b[311] = 1;                 // image directory: block 2, one block
  put(1024, "PIANOS"), b[1024 + 51] = 8;  // its first image at block 8
  for (int k = 1; k < 8; ++k) b[1024 + 64 * size_t(k)] = 0xFF;
  const size_t image = 8 * 512;
  put(image, "GRAND");
  for (size_t k = 0; k < 109; ++k) b[image + 26 + k] = k < 50 ? 0 : 1;
  for (size_t tone = 0; tone < 32; ++tone) b[image + 8704 + 16 * tone + 13] = tone < 2 ? 0 : 2;
  put(image + 4608, "LOW"), b[image + 4608 + 15] = 1;
  put(image + 4608 + 128, "HIGH"), b[image + 4608 + 128 + 15] = 3;
  const fs::path s550 = dir_.path() / "s550.img";
  ts::WriteBytes(s550, b);

  const std::string aiff = (dir_.path() / "a.aiff").string();
  ASSERT_EQ(ts::Run({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", aiff, "synth", "0.05", "sine", "440"}).exitCode, 0);
  const fs::path mac = dir_.path() / "mac.hfs";
  ASSERT_EQ(ts::Run({"python3", (ts::FixturesDir() / "make_mac_disk.py").string(), mac.string(), "SOUNDS", "800",
                     ":Drums:Kick=" + aiff + ",AIFF", ":Loop=" + aiff + ",AIFF"})
                .exitCode,
            0);

  for (const auto& [img, inner, family, want] : std::vector<std::tuple<fs::path, QString, int32_t, QStringList>>{
           {s550, "PIANOS", 26, {"Size", "Type", "Data"}},
           {mac, "Drums", 15, {"Size", "Type", "Modified", "Data"}}}) {
    SCOPED_TRACE(img.string());
    DirectoryPtr node = CDirectory::Create();
    node->Name = img.filename().string();
    node->Path = "{" + img.string() + "}";
    node->FileType = family;
    QTreeWidgetItem* top = tree.explorer().AddNode(QString::fromStdString(node->Name), node, true);
    top->setExpanded(true);
    QTreeWidgetItem* child = Child(top, inner);
    ASSERT_NE(child, nullptr) << Names(top).join(",").toStdString();
    t->setCurrentItem(child);
    tree.explorer().TV_NodeClick(child);
    QStringList headers;
    for (int c = 1; c < w.list()->columnCount(); ++c) headers << w.list()->headerItem()->text(c);
    EXPECT_EQ(headers, want);
    const auto shown = ListColumns(w.list());
    EXPECT_EQ(shown, ProbeColumns(node->Path + "\\" + inner.toStdString()));
    ASSERT_FALSE(shown.empty());
    for (const auto& [name, texts] : shown) EXPECT_FALSE(texts.back().isEmpty()) << name.toStdString();
  }
  EXPECT_EQ(ListColumns(w.list()).begin()->second.value(2).size(), 19);  // an HFS date
  w.close();
}

}  // namespace
