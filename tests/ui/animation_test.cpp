// The looping clip of the disk progress window.
#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include "app.h"
#include "ui/animation.h"

namespace {

using velunor::ui::Animation;

// Checks the clip object together with the window it owns: setting a resource creates that window,
// changing a window property replaces it, and destroying the clip removes it. form is declared
// before clip, so the clip is destroyed while its parent still exists.
class Clip : public ::testing::Test {
 protected:
  void SetUp() override { clip.setParentWindow(&form); }
  uitest::AppFirst app_;
  QWidget form;
  Animation clip;
};

TEST_F(Clip, OpeningAClipCreatesTheWindowAtTheStoredRectangleAndPlays) {
  clip.Move(15, 10, 60, 40);
  // Without a clip there is no window yet, so Move can only store the rectangle for later.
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

TEST_F(Clip, WithoutCentringAnEmptyRectangleTakesTheFrameSize) {
  clip.setCenter(false);
  clip.Move(15, 10);
  clip.setResourceID(velunor::ui::kDiskActivityClip);
  EXPECT_EQ(clip.window()->size(), QSize(48, 32));
}

TEST_F(Clip, WithoutAutoPlayOrWithoutAClipNothingPlays) {
  clip.setAutoPlay(false);
  clip.setResourceID(velunor::ui::kDiskActivityClip);
  EXPECT_FALSE(clip.playing());
  // A file name replaces the resource, so the ID falls to 0. The file does not exist, which leaves
  // AniPlay nothing to play.
  clip.setFileName("/nonexistent/clip.gif");
  EXPECT_EQ(clip.resourceID(), 0);
  clip.AniPlay();
  EXPECT_FALSE(clip.playing());
}

TEST_F(Clip, ChangingAWindowPropertyRecreatesItAndThePlayGoesOn) {
  clip.setResourceID(velunor::ui::kDiskActivityClip);
  // A QPointer turns null when its widget is deleted. Comparing raw addresses would prove less, as
  // a new window could reuse the old address.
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
    // The clip's scope ends while form is still alive, so the window's end cannot come from its
    // parent's destruction.
    Animation clip;
    clip.setParentWindow(&form);
    clip.setResourceID(velunor::ui::kDiskActivityClip);
    window = clip.window();
    ASSERT_FALSE(window.isNull());
  }
  EXPECT_TRUE(window.isNull());
}

}  // namespace
