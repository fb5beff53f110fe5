// The card locator: the offered volumes, the remembered choice preselected, OK only with a selection, and
// the answer of OK and Cancel.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "ui/card_locator.h"

namespace {

using namespace velunor;
using velunor::ui::CardLocatorDialog;

class CardLocatorTest : public ::testing::Test {
 protected:
  uitest::AppFirst app_;
  testsupport::ScopedHome home_;
  std::vector<std::pair<std::string, std::string>> volumes_ = {{"/media/user/CARD A", "CARD A"},
                                                                {"/media/user/FANTOM", "FANTOM"}};
};

TEST_F(CardLocatorTest, OffersTheVolumesAndRemembersTheChoice) {
  {
    CardLocatorDialog d(volumes_);
    ASSERT_EQ(d.list()->count(), 2);
    EXPECT_EQ(d.list()->item(1)->text().toStdString(), "/media/user/FANTOM (FANTOM)");
    EXPECT_FALSE(d.okButton()->isEnabled()) << "nothing chosen yet";
    QTest::mouseClick(d.list()->viewport(), Qt::LeftButton, {}, d.list()->visualItemRect(d.list()->item(1)).center());
    EXPECT_TRUE(d.okButton()->isEnabled());
    d.okButton()->click();
    EXPECT_EQ(d.result(), "/media/user/FANTOM");
    EXPECT_EQ(d.result(), GetSetupSetting("FantomSavedDrive"));
  }
  // The remembered volume is selected the next time (with or without its trailing slash); Cancel answers
  // nothing and keeps the setting.
  SaveSetting(SettingsRoot(), "Setup", "FantomSavedDrive", "/media/user/FANTOM/");
  CardLocatorDialog again(volumes_);
  EXPECT_EQ(again.list()->currentRow(), 1);
  EXPECT_TRUE(again.okButton()->isEnabled());
  again.cancelButton()->click();
  EXPECT_EQ(again.result(), "");
  EXPECT_EQ(GetSetupSetting("FantomSavedDrive"), "/media/user/FANTOM/");
}

TEST_F(CardLocatorTest, ModalChoiceAndNothingToOffer) {
  EXPECT_EQ(ui::LocateFantomCard(nullptr, {}), "") << "no removable volume: no dialog";
  QTimer::singleShot(0, [] {
    auto* d = dynamic_cast<CardLocatorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->list()->setCurrentRow(0);
    d->okButton()->click();
  });
  EXPECT_EQ(ui::LocateFantomCard(nullptr, volumes_), "/media/user/CARD A");
}

}  // namespace
