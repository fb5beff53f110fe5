// The looping clip of the disk progress window.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "app.h"
#include "ui/animation.h"

namespace {

using velunor::ui::Animation;

TEST(Animation, OpeningAClipCreatesTheWindowAtTheStoredRectangleAndPlays) {
  uitest::App();
  QWidget form;
  Animation clip;
  clip.setParentWindow(&form);
  clip.Move(15, 10, 60, 40);
  EXPECT_EQ(clip.window(), nullptr);
  clip.setResourceID(velunor::ui::kDiskActivityClip);
  ASSERT_NE(clip.window(), nullptr);
  EXPECT_EQ(clip.window()->geometry(), QRect(15, 10, 60, 40));
  EXPECT_EQ(clip.window()->parentWidget(), &form);
  EXPECT_TRUE(clip.playing());
  clip.AniStop();
  EXPECT_FALSE(clip.playing());
  clip.AniPlay();
  EXPECT_TRUE(clip.playing());
}

TEST(Animation, WithoutCentringAnEmptyRectangleTakesTheFrameSize) {
  uitest::App();
  QWidget form;
  Animation clip;
  clip.setParentWindow(&form);
  clip.setCenter(false);
  clip.Move(15, 10);
  clip.setResourceID(velunor::ui::kDiskActivityClip);
  EXPECT_EQ(clip.window()->size(), QSize(48, 32));
}

TEST(Animation, WithoutAutoPlayOrWithoutAClipNothingPlays) {
  uitest::App();
  QWidget form;
  Animation clip;
  clip.setParentWindow(&form);
  clip.setAutoPlay(false);
  clip.setResourceID(velunor::ui::kDiskActivityClip);
  EXPECT_FALSE(clip.playing());
  clip.setFileName("/nonexistent/clip.gif");
  EXPECT_EQ(clip.resourceID(), 0);
  clip.AniPlay();
  EXPECT_FALSE(clip.playing());
}

TEST(Animation, ChangingAWindowPropertyRecreatesItAndThePlayGoesOn) {
  uitest::App();
  QWidget form;
  Animation clip;
  clip.setParentWindow(&form);
  clip.setResourceID(velunor::ui::kDiskActivityClip);
  QPointer<QWidget> before = clip.window();
  clip.setTransparent(false);
  EXPECT_TRUE(before.isNull());
  ASSERT_NE(clip.window(), nullptr);
  EXPECT_TRUE(clip.playing());
}

TEST(Animation, ReleasingTheObjectDestroysItsWindow) {
  uitest::App();
  QWidget form;
  QPointer<QWidget> window;
  {
    Animation clip;
    clip.setParentWindow(&form);
    clip.setResourceID(velunor::ui::kDiskActivityClip);
    window = clip.window();
    ASSERT_FALSE(window.isNull());
  }
  EXPECT_TRUE(window.isNull());
}

}  // namespace
