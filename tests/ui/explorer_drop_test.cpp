// The explorer's drag data: written and read back, local files from other programs, malformed lines; a
// drop of the data runs the dispatcher once per item.
#include <gtest/gtest.h>

#include <QList>
#include <QMimeData>
#include <QUrl>

#include "app.h"
#include "dispatch/distributor.h"
#include "foundation/prompts.h"
#include "support/test_support.h"
#include "ui/explorer_drop.h"

namespace {

using namespace velunor;
using velunor::ui::DraggedItems;

TEST(ExplorerDrop, ItemsTravelAsDragData) {
  uitest::App();
  const DraggedItems items{{"/home/u/kits/a.sfz", "650\\Partition A\\VOL", "{/img/Disk.iso}\\"},
                           {"a.sfz", "VOL", "Disk.iso"}};
  const auto data = ui::MakeExplorerDragData(items);
  const DraggedItems back = ui::ReadExplorerDragData(*data);
  EXPECT_EQ(back.paths, items.paths);
  EXPECT_EQ(back.names, items.names);
  // Host files also travel as file addresses for other programs.
  ASSERT_EQ(data->urls().size(), 1);
  EXPECT_EQ(data->urls()[0].toLocalFile().toStdString(), "/home/u/kits/a.sfz");
}

TEST(ExplorerDrop, FilesFromOtherProgramsAndMalformedData) {
  uitest::App();
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/x/Piano.sf2"), QUrl("https://example.org/a.sfz")});
  const DraggedItems fromFiles = ui::ReadExplorerDragData(files);
  EXPECT_EQ(fromFiles.paths, std::vector<std::string>{"/tmp/x/Piano.sf2"});
  EXPECT_EQ(fromFiles.names, std::vector<std::string>{"Piano.sf2"});
  QMimeData bad;
  bad.setData(ui::kExplorerItemsMime, QByteArray("no tab here\n\tname only\n/ok/a.sfz\ta.sfz\n"));
  const DraggedItems back = ui::ReadExplorerDragData(bad);
  EXPECT_EQ(back.paths, std::vector<std::string>{"/ok/a.sfz"});
  QMimeData nothing;
  EXPECT_TRUE(ui::ReadExplorerDragData(nothing).paths.empty());
}

TEST(ExplorerDrop, ADropRunsTheDispatcherPerItem) {
  uitest::App();
  testsupport::ScopedHome home;
  dispatch::State() = {};
  CDirectory source, dest;
  source.Path = "704\\VOL";  // an E-mu source: refused at once, which stops the drop
  dest.Path = "/tmp";
  ScriptedPrompter prompter;
  ScopedPrompter scope(prompter);
  prompter.ExpectMessage(dispatch::kNotSupportedText, kOK);
  const auto data = ui::MakeExplorerDragData({{"704\\VOL\\A", "704\\VOL\\B"}, {"A", "B"}});
  const dispatch::DropOutcome out = ui::TranslateExplorerDrop(*data, source, dest);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.lastResult, dispatch::dr::kFailed);
}

}  // namespace
