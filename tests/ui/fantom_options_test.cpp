// The Fantom options dialog: settings loaded into the controls, the comparison boxes under "Ignore All
// Comparison Checks" and the tolerance list, and nothing saved before Apply.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "app.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "ui/fantom_options.h"

namespace {

using namespace velunor;
using velunor::ui::FantomOptionsDialog;

// The "?" fallback lets a check tell a setting that was not written from one stored as an empty
// string.
std::string Opt(std::string_view name, std::string_view section = "Settings") {
  return GetSetting(SettingsRoot(), section, name, "?");
}
// Called before the dialog is built: the constructor loads the controls, so a value saved later
// would not show in them.
void Save(std::string_view name, std::string_view value, std::string_view section = "Settings") {
  SaveSetting(SettingsRoot(), section, name, value);
}

// The application is the first member because Qt widgets need one, and members are destroyed in
// reverse order, so it also goes last. The private home keeps the saved settings of one test out
// of the next.
class FantomOptionsTest : public ::testing::Test {
 protected:
  uitest::AppFirst app_;
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  ScriptedPrompter prompter_;  // the dialog asks nothing here
};

TEST_F(FantomOptionsTest, LoadsItsSettingsAndBindsCustomArchiveNamesToItsOwnBox) {
  Save("FantomCustomArchiveName", "0");
  // Stored types count from 1 and the option buttons from 0, so 3 selects option(2).
  Save("FantomDefaultType", "3");
  // Bit n belongs to box 70 + n: 5 is binary 101, so boxes 70 and 72 are checked and 71 is clear.
  Save("FantomCompareBitmap", "5");
  Save("FantomEnableRhythmKitCategory", "0");
  FantomOptionsDialog d(prompter_);
  EXPECT_FALSE(d.box(8)->isChecked());  // "Custom Archive Names"
  EXPECT_FALSE(d.box(0)->isChecked());  // the tempo box carries no setting
  EXPECT_TRUE(d.option(2)->isChecked());
  EXPECT_TRUE(d.box(70)->isChecked());
  EXPECT_FALSE(d.box(71)->isChecked());
  EXPECT_TRUE(d.box(72)->isChecked());
  EXPECT_FALSE(d.categories()->isEnabled());
  // No category list was saved, so this is the built-in one; it is filled in even while the field
  // is disabled.
  EXPECT_EQ(d.categories()->toPlainText(), "BTS CLP CYM DRM HAT HIT KIK KIT PRC SNR TOM");
  EXPECT_FALSE(d.okButton()->isEnabled());
  d.box(8)->setChecked(true);
  EXPECT_TRUE(d.okButton()->isEnabled());
  d.closeButton()->click();
  EXPECT_EQ(Opt("FantomCustomArchiveName"), "0");  // Close without Apply saves nothing
}

TEST_F(FantomOptionsTest, FullToleranceIgnoresEveryCheckAndAnotherEntryRestoresTheBoxes) {
  // Binary 110: box 70 clear, boxes 71 and 72 checked.
  Save("FantomCompareBitmap", "6");
  Save("FantomIgnoreConflictChecks", "1");
  Save("RolandTolerance", "3");
  FantomOptionsDialog d(prompter_);
  // Saved ignore-all with a tolerance below 100%: the box ends unchecked, the eight show their bits.
  EXPECT_FALSE(d.box(7)->isChecked());
  EXPECT_FALSE(d.box(70)->isChecked());
  EXPECT_TRUE(d.box(71)->isChecked());
  EXPECT_TRUE(d.box(72)->isEnabled());
  // Entry 10 is the full tolerance. Choosing it checks box 7, which in turn forces and locks the
  // eight comparison boxes.
  d.tolerance()->setCurrentIndex(10);
  EXPECT_TRUE(d.box(7)->isChecked());
  for (int i = 70; i < 78; ++i) {
    EXPECT_TRUE(d.box(i)->isChecked()) << i;
    EXPECT_FALSE(d.box(i)->isEnabled()) << i;
  }
  d.applyButton()->click();
  EXPECT_EQ(Opt("FantomIgnoreConflictChecks"), "1");
  EXPECT_EQ(Opt("RolandTolerance"), "10");
  EXPECT_EQ(Opt("FantomCompareBitmap"), "6");  // the boxes' own choice, not the forced one
  // Leaving entry 10 brings back the boxes kept from the stored 6, although Apply ran while they
  // were forced.
  d.tolerance()->setCurrentIndex(4);
  EXPECT_FALSE(d.box(7)->isChecked());
  EXPECT_FALSE(d.box(70)->isChecked());
  EXPECT_TRUE(d.box(71)->isChecked());
  EXPECT_TRUE(d.box(70)->isEnabled());
}

TEST_F(FantomOptionsTest, ApplySavesEverythingAndMakesTheArchiveFolders) {
  const auto archive = dir_.path() / "arch";
  Save("FantomArchiveFolder", archive.string(), "Setup");
  FantomOptionsDialog d(prompter_);
  d.option(3)->setChecked(true);
  d.box(5)->setChecked(false);
  EXPECT_FALSE(d.categories()->isEnabled());
  d.categories()->setPlainText("KIK");
  // Defaults puts the built-in category list back over "KIK" but leaves box 5 cleared, as the
  // values saved below show.
  d.defaultsButton()->click();
  // Box 73 is bit 3, so the saved bitmap is 1 << 3 = 8.
  d.box(73)->setChecked(true);
  d.applyButton()->click();
  EXPECT_EQ(Opt("FantomDefaultType"), "1");
  EXPECT_EQ(Opt("FantomEnableRhythmKitCategory"), "0");
  EXPECT_EQ(Opt("FantomCompareBitmap"), "8");
  EXPECT_EQ(Opt("FantomRhythmKitCategories", "Setup"), "BTS CLP CYM DRM HAT HIT KIK KIT PRC SNR TOM");
  EXPECT_EQ(Opt("FantomShowLocatorStartupOnly"), "1");
  // The test makes neither folder itself; Apply has to create both below the archive path.
  for (const char* sub : {"Snd", "Smpl"}) EXPECT_TRUE(std::filesystem::is_directory(archive / sub)) << sub;
}

}  // namespace
