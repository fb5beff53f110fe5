// The explorer's drag data: written and read back, foreign data and malformed lines; a drop of the data
// runs the dispatcher once per item.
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
}

TEST(ExplorerDrop, ForeignAndMalformedDataHoldNoItems) {
  uitest::App();
  // Files dragged from another program did not start in the list: no items.
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/x/Piano.sf2")});
  EXPECT_TRUE(ui::ReadExplorerDragData(files).paths.empty());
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
  prompter.ExpectMessage(dispatch::kNotSupportedText, kOK);
  const auto data = ui::MakeExplorerDragData({{"704\\VOL\\A", "704\\VOL\\B"}, {"A", "B"}});
  const dispatch::DropOutcome out = ui::TranslateExplorerDrop(prompter, *data, source, dest);
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(out.lastResult, dispatch::dr::kFailed);
}

}  // namespace
