// The own popup items in a Qt menu: the entries for an instrument in their order above "P&roperties", the
// grayed and hidden Convert As entries, and a chosen Convert As entry whose writer exists running the bulk
// conversion over the item.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <filesystem>

#include "app.h"
#include "dispatch/distributor.h"
#include "foundation/prompts.h"
#include "support/test_support.h"
#include "ui/own_popup.h"
#include "support/services_fixture.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;

QStringList TopLevel(const QMenu& menu) {
  QStringList out;
  for (QAction* a : menu.actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return out;
}

TEST(OwnPopupMenu, InstrumentEntriesStandInOrderAboveProperties) {
  uitest::App();
  testsupport::ScopedHome home;
  QMenu menu;
  menu.addAction("&Open");
  menu.addAction("P&roperties");
  BatchPrompter batch;
  ui::AddOwnPopupItems(batch, &menu, {"/x/piano.nki", {}, false}, [] { return ui::PopupHostFor("/x/piano.nki"); });
  EXPECT_EQ(TopLevel(menu), (QStringList{"&Open", "Program Tools", "Sample Tools", "Giga Utilities",
                                         "SampleTank Utilties", "-", "&Convert As...", "-", "Audition", "-",
                                         "P&roperties"}));
  // Kontakt is its own format: left out; Reality is grayed; SoundFont offered.
  EXPECT_EQ(menu.findChild<QAction*>("popup1123"), nullptr);
  QAction* reality = menu.findChild<QAction*>("popup1128");
  ASSERT_NE(reality, nullptr);
  EXPECT_FALSE(reality->isEnabled());
  QAction* soundFont = menu.findChild<QAction*>("popup1147");
  ASSERT_NE(soundFont, nullptr);
  EXPECT_TRUE(soundFont->isEnabled());
  EXPECT_EQ(soundFont->text(), "SoundFont (*.sf2)");
  // Submenu headers carry their entries.
  QAction* tools = menu.actions()[1];
  ASSERT_NE(tools->menu(), nullptr);
  EXPECT_EQ(tools->menu()->actions().size(), 5);
}

TEST(OwnPopupMenu, ConvertEntryRunsTheBulkConversionOnTheItem) {
  uitest::App();
  testsupport::ScopedHome home;
  const testsupport::ScopedTranslateServices programServices;
  dispatch::State() = {};
  testsupport::TempDir src, card;
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
  const testsupport::RunResult r = testsupport::Run(
      {"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", (src / "one.wav").string(), "synth", "0.2", "sine", "440"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  testsupport::WriteText(src / "kit.sfz", "<region> sample=one.wav lokey=40 hikey=60\n");
  dispatch::State().BulkDestination = card.path().string();
  const std::string item = (src / "kit.sfz").string();
  ScriptedPrompter prompter;
  QMenu menu;
  menu.addAction("P&roperties");
  ui::AddOwnPopupItems(prompter, &menu, {item, {}, false}, [item] { return ui::PopupHostFor(item); });
  QAction* fantom = menu.findChild<QAction*>("popup1133");
  ASSERT_NE(fantom, nullptr);
  ASSERT_TRUE(fantom->isEnabled());
  prompter.ExpectMessage("Bulk translation finished: 1 of 1 files translated.", kOK);
  fantom->trigger();
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_TRUE(fs::exists(card / "Roland" / "Snd"));
  dispatch::State() = {};
}

}  // namespace
