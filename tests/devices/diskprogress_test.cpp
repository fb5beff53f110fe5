// When the block layer shows the disk progress window, what it shows, and the window's Cancel in writes.
#include <gtest/gtest.h>

#include "devices/blocks.h"
#include "devices/fakescsi.h"
#include "foundation/diskprogress.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

namespace {

using namespace velunor;

class RecordingProgress : public DiskProgress {
 public:
  void Open(std::string_view c, std::string_view t) override {
    ++opened;
    caption = c;
    text = t;
  }
  void SetPercent(int p) override { percents.push_back(p); }
  void Close(bool statusOpen) override {
    ++closed;
    statusWasOpen = statusOpen;
  }
  int opened = 0, closed = 0;
  bool statusWasOpen = false;
  std::string caption, text;
  std::vector<int> percents;
};

// Presses the window's Cancel (raises the disk-pause flag) at one pump.
class PausingSink : public SilentStatusSink {
 public:
  void PumpEvents() override {
    SilentStatusSink::PumpEvents();
    if (pumps == pauseAt) GlobalDiskPause() = true;
  }
  int pauseAt = -1;
};

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    BlockOptions() = BlockSettings{};
    SetKnownProgramNameOverride(true);
    testsupport::WriteBytes(dir_ / "disk.img", std::vector<uint8_t>(4000 * 512, 1));
    scsi_.AddDevice(0, 1, dir_ / "disk.img");
  }
  void TearDown() override { SetKnownProgramNameOverride(std::nullopt); }
  // Reads or writes the first count blocks of the fake device through the fixture's routes; questions go to
  // the prompter given.
  uint8_t Read(Prompter& prompter, int32_t count, ByteBuffer& buffer, std::string_view statusText = {}) {
    PrompterAsker asker(prompter);
    return ReadSCSIBlocks(routes_, asker, "641", 0, count, buffer, statusText);
  }
  int32_t Write(Prompter& prompter, int32_t count) {
    PrompterAsker asker(prompter);
    return WriteSCSIBlocks(routes_, asker, "641", 0, count, ByteBuffer(static_cast<size_t>(count) * 512));
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  RecordingScsi scsi_;
  RecordingProgress progress_;
  BlockRoutes routes_{&scsi_, &progress_};
  BatchPrompter batch_;
};

struct ShowCase {
  int32_t count;
  const char* statusText;
  bool knownName;
  bool shown;
};
void PrintTo(const ShowCase& c, std::ostream* os) {
  *os << c.count << " blocks" << (c.knownName ? "" : ", own name") << (*c.statusText ? ", no display" : "");
}

class ReadProgress : public Progress, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(ReadProgress, ShowsOnlyForLongReadsUnderAKnownName) {
  const ShowCase c = GetParam();
  SetKnownProgramNameOverride(c.knownName);
  ByteBuffer buffer;
  ASSERT_EQ(Read(batch_, c.count, buffer, c.statusText), kDone);
  EXPECT_EQ(progress_.opened, c.shown ? 1 : 0);
  EXPECT_EQ(progress_.closed, progress_.opened);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadProgress,
                         ::testing::Values(ShowCase{2000, "", true, true},
                                           ShowCase{1921, "", true, true},
                                           ShowCase{1920, "", true, false},  // exactly 30 chunks
                                           ShowCase{2000, "Do not display status", true, false},
                                           ShowCase{2000, "", false, false}));

TEST_F(Progress, ReadShowsItsCaptionTextAndARisingBar) {
  ByteBuffer buffer;
  ASSERT_EQ(Read(batch_, 2000, buffer), kDone);
  EXPECT_EQ(progress_.caption, "Reading...");
  EXPECT_EQ(progress_.text, "Reading SCSI-ATAPI Device...\r\nFrom Host 0; SCSI ID 1");
  ASSERT_EQ(progress_.percents.size(), 32u);  // one per chunk of 64 blocks
  EXPECT_EQ(progress_.percents.front(), 0);
  EXPECT_TRUE(std::is_sorted(progress_.percents.begin(), progress_.percents.end()));
  EXPECT_EQ(progress_.percents[16], 52);  // 100 - floor(976 / 2000 * 100)
  Read(batch_, 2000, buffer, "Reading Akai partition A");
  EXPECT_EQ(progress_.text, "Reading Akai partition A\r\nFrom Host 0; SCSI ID 1");
}

// The program's own routes show the window its status sink hands out; a sink without one (the probe's, the
// tests') shows none.
TEST_F(Progress, ProgramRoutesShowTheAskersStatusWindow) {
  struct WindowSink : SilentStatusSink {
    DiskProgress* window = nullptr;
    DiskProgress* DiskProgressWindow() override { return window; }
  } sink;
  // The program's routes over the fake device.
  auto program = [this] {
    BlockRoutes routes = ProgramBlockRoutes();
    EXPECT_EQ(routes.scsi, nullptr);  // the SG_IO object
    routes.scsi = &scsi_;
    return routes;
  };
  // The window is the one of the sink of the asker's prompter, not one the routes carry.
  batch_.SetStatusSink(&sink);
  PrompterAsker asker(batch_);
  ByteBuffer buffer;
  EXPECT_EQ(ProgramBlockRoutes().progress, nullptr);
  ASSERT_EQ(ReadSCSIBlocks(program(), asker, "641", 0, 2000, buffer), kDone);
  EXPECT_EQ(progress_.opened, 0) << "a sink without a window shows none";
  sink.window = &progress_;
  ASSERT_EQ(ReadSCSIBlocks(program(), asker, "641", 0, 2000, buffer), kDone);
  EXPECT_EQ(progress_.opened, 1);
  EXPECT_EQ(progress_.closed, 1);
  batch_.SetStatusSink(nullptr);
}

TEST_F(Progress, FailedReadClosesTheWindowToo) {
  scsi_.Find(0, 1)->badBlocks = {1000};
  BlockOptions().readFailNoAlert = true;
  BlockOptions().retryDelay = std::chrono::milliseconds(0);
  ByteBuffer buffer;
  EXPECT_EQ(Read(batch_, 2000, buffer), kFailed);
  EXPECT_EQ(progress_.opened, 1);
  EXPECT_EQ(progress_.closed, 1);
}

TEST_F(Progress, WriteKeepsTheDesignCaptionAndShowsBeyondThirtyChunks) {
  ASSERT_EQ(Write(batch_, 1920), kDone);  // last chunk index 29
  EXPECT_EQ(progress_.opened, 0);
  ASSERT_EQ(Write(batch_, 2000), kDone);
  EXPECT_EQ(progress_.opened, 1);
  EXPECT_EQ(progress_.caption, "");
  EXPECT_EQ(progress_.text, "Writing SCSI-ATAPI Device...\r\nTo Host 0; SCSI ID 1");
  EXPECT_EQ(progress_.percents.back(), 100);
  EXPECT_EQ(progress_.closed, 1);
}

TEST_F(Progress, CancelDuringAWriteAsksAndYesStopsIt) {
  PausingSink sink;
  sink.pauseAt = 3;
  ScriptedPrompter script;
  script.ExpectMessage("Do you want to cancel this operation?", kYes);
  script.SetStatusSink(&sink);
  EXPECT_EQ(Write(script, 2000), kFailed);
  EXPECT_EQ(scsi_.sent.size(), 3u + 1u);  // the capacity query and three chunks
  EXPECT_EQ(progress_.closed, 1);
  EXPECT_EQ(script.remaining(), 0u);
}

}  // namespace
