// The disk progress window over a long read of the recording fake device: its Cancel stops the read after
// the next chunk once the user confirms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app.h"
#include "devices/blocks.h"
#include "foundation/diskprogress.h"
#include "devices/fakescsi.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "support/test_support.h"
#include "ui/animation.h"
#include "ui/disk_status.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;

// Lets events run like the window's sink and, at one chosen pump, presses the disk window's Cancel.
class PressingSink : public SilentStatusSink {
 public:
  explicit PressingSink(ui::DiskStatus& disk) : disk_(disk) {}
  void PumpEvents() override {
    SilentStatusSink::PumpEvents();
    if (disk_.isVisible()) {
      visibleWhilePumping = true;
      caption = disk_.windowTitle().toStdString();
      text = disk_.text()->text().toStdString();
      clipPlaying = disk_.animation() && disk_.animation()->playing();
    }
    if (pumps == pressAt) QTest::mouseClick(disk_.cancelButton(), Qt::LeftButton);
    QApplication::processEvents();
  }
  int pressAt = 5;
  bool visibleWhilePumping = false;
  bool clipPlaying = false;
  std::string caption, text;

 private:
  ui::DiskStatus& disk_;
};

class DiskWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::App();
    BlockOptions() = BlockSettings{};
    SetKnownProgramNameOverride(true);
    testsupport::WriteBytes(dir_ / "disk.img", std::vector<uint8_t>(2000 * 512, 0x5A));
    scsi_.AddDevice(0, 1, dir_ / "disk.img");
  }
  // Reads the whole device; the Cancel pressed during the fifth pump is answered with answer.
  uint8_t ReadAnswering(int answer, PressingSink& sink, ByteBuffer& buffer) {
    ScriptedPrompter script;
    script.ExpectMessage("Do you want to cancel this operation?", answer);
    script.SetStatusSink(&sink);
    PrompterAsker asker(script);
    const uint8_t result = ReadSCSIBlocks(routes_, asker, "641", 0, 2000, buffer);
    EXPECT_EQ(script.remaining(), 0u);
    return result;
  }
  void TearDown() override {
    SetKnownProgramNameOverride(std::nullopt);
    SetCancelFlag(false);
  }
  uitest::AppFirst app_;
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  RecordingScsi scsi_;
  ui::DiskStatus disk_;
  BlockRoutes routes_{&scsi_, &disk_};
};

TEST_F(DiskWindow, CancelAsksAfterTheNextChunkAndYesEndsTheRead) {
  PressingSink sink(disk_);
  ByteBuffer buffer;
  EXPECT_EQ(ReadAnswering(kYes, sink, buffer), kFailed);
  EXPECT_TRUE(sink.visibleWhilePumping);
  EXPECT_EQ(sink.caption, "Reading...");
  EXPECT_EQ(sink.text, "Reading SCSI-ATAPI Device...\nFrom Host 0; SCSI ID 1");
  EXPECT_TRUE(sink.clipPlaying);
  // Cancel pressed during the fifth pump: the question comes after that chunk; no chunk after it is read.
  size_t reads = 0;
  for (const auto& s : scsi_.sent) reads += s.cdb[0] == 0x28;
  EXPECT_EQ(reads, 5u);
  EXPECT_FALSE(disk_.isVisible());  // unloaded when the read ends
  EXPECT_FALSE(GlobalDiskPause());
}

TEST_F(DiskWindow, NoGoesOnAndTheReadCompletes) {
  PressingSink sink(disk_);
  ByteBuffer buffer;
  EXPECT_EQ(ReadAnswering(kNo, sink, buffer), kDone);
  EXPECT_EQ(buffer.size(), 2000u * 512);
  EXPECT_EQ(buffer.data()[2000 * 512 - 1], 0x5A);
  EXPECT_EQ(disk_.bar()->value(), 0);  // reset with the window
  EXPECT_FALSE(disk_.isVisible());
}

}  // namespace
