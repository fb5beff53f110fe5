// One running copy per data folder: a second copy hands over to the first.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app.h"
#include "support/test_support.h"
#include "ui/single_instance.h"

namespace {

using velunor::ui::SingleInstance;

TEST(SingleInstance, SecondCopyHandsOverToTheFirstAndAThirdCanStartAfterTheFirstEnds) {
  uitest::App();
  testsupport::TempDir data;
  auto first = std::make_unique<SingleInstance>(data.path());
  ASSERT_TRUE(first->Acquire());
  // The spy has to be attached before the second copy acquires, or a request sent by then would go
  // uncounted.
  QSignalSpy spy(first.get(), &SingleInstance::activationRequested);
  SingleInstance second(data.path());
  EXPECT_FALSE(second.Acquire());
  EXPECT_TRUE(second.HandedOver());
  // wait() runs the event loop and succeeds only for a signal that arrives during the wait, so the
  // hand-over must not already be delivered inside second.Acquire().
  EXPECT_TRUE(spy.wait(3000));
  EXPECT_EQ(spy.count(), 1);
  // Destroying the first instance releases the folder; the second still exists but never acquired
  // it.
  first.reset();
  SingleInstance third(data.path());
  EXPECT_TRUE(third.Acquire());
}

TEST(SingleInstance, OtherDataFoldersRunTheirOwnCopy) {
  uitest::App();
  testsupport::TempDir a, b;
  SingleInstance one(a.path()), two(b.path());
  EXPECT_TRUE(one.Acquire());
  EXPECT_TRUE(two.Acquire());
  EXPECT_NE(SingleInstance::ServerName(a.path()), SingleInstance::ServerName(b.path()));
}

}  // namespace
