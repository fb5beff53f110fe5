// Disk image copy from a recording fake device, and the write-back onto it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "devices/blocks.h"
#include "devices/diskcopy.h"
#include "devices/fakescsi.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

// The status window's Cancel button, pressed while the window is open.
struct CancellingSink : SilentStatusSink {
  void PumpEvents() override {
    if (visible) SetCancelFlag(true);
  }
};

// Questions answered from a script, as if someone saw them in the window.
struct InteractiveScript : ScriptedPrompter {
  bool IsInteractive() const override { return true; }
};

// Keeps every question it is put and answers from a queue (the empty reply once the queue is empty).
struct QueueAsker : Asker {
  Reply Put(const Question& q) override {
    asked.push_back(q);
    if (buttons.empty()) return {};
    Reply r;
    r.button = buttons.front();
    buttons.erase(buttons.begin());
    return r;
  }
  // The window the copy's status shows in (none when not set).
  StatusSink& status() override { return window ? *window : Asker::status(); }
  std::vector<Question> asked;
  std::vector<int> buttons;
  // Not owned: the sink must outlive every copy run with this asker.
  StatusSink* window = nullptr;
};

// Gives each test a fake device of 1001 blocks, which the tests call "641". 1001 is a multiple
// neither of the 64-block read chunk nor of the 2048-block image unit, so a full copy ends in a
// short chunk (15 * 64 + 41) and needs padding.
class DiskCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    // The block settings are shared by the whole process, so TearDown puts them back. It also
    // clears the cancel flag, which a CancellingSink leaves raised and which would otherwise reach
    // the next test.
    saved_ = BlockOptions();
    // No pause between retries, so the tests with bad blocks do not wait in real time.
    BlockOptions().retryDelay = std::chrono::milliseconds(0);
    BlockOptions().writeRetryDelay = std::chrono::milliseconds(0);
    BlockOptions().readFailNoAlert = true;
    data_.resize(1001 * 512);
    // The value depends on the block number, so misplaced blocks show up. Blocks 150 and 151 hold
    // only values from 151 to 158, so zeros found there in a copy cannot be device data.
    for (size_t i = 0; i < data_.size(); ++i) data_[i] = static_cast<uint8_t>(i / 512 + i % 7 + 1);
    testsupport::WriteBytes(dir_ / "device.img", data_);
    dev_ = &scsi_.AddDevice(0, 1, dir_ / "device.img");
  }
  void TearDown() override {
    BlockOptions() = saved_;
    SetCancelFlag(false);
  }
  testsupport::ScopedHome home_;
  TempDir dir_;
  RecordingScsi scsi_;
  BlockRoutes routes_{&scsi_};  // the fake's transfers
  // Points at the device inside scsi_, which owns it; tests use it to mark blocks as bad.
  RecordingScsi::Device* dev_ = nullptr;
  std::vector<uint8_t> data_;
  BlockSettings saved_;
};

TEST_F(DiskCopy, UnreadableChunkIsRetriedBySectorAndLogged) {
  // Both bad blocks lie in the chunk that starts at 128 and covers 128 to 191. The log counts from
  // the start of the chunk, so block 150 appears as sector 22 and the good block 149 as sector 21.
  dev_->badBlocks = {150, 151};
  const std::string image = (dir_ / "copy.img").string();
  testsupport::WriteBytes(image, std::vector<uint8_t>(512, 9));  // an older image with a part file
  testsupport::WriteBytes(image + "1", std::vector<uint8_t>(512, 9));
  InteractiveScript script;
  script.ExpectMessage("There were errors reading this device", kNo);
  PrompterAsker asker(script);
  int32_t s = 0, e = 0;
  ASSERT_EQ(GetCopyBlockCount(asker, "641", s, e, routes_), 1001);
  const auto r = CopyBlocksToImage(asker, asker.prompter().IsInteractive(), "641", image, 1001, "Fake disk", routes_);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_TRUE(r.readErrors);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.files, std::vector<std::string>{image});
  EXPECT_FALSE(fs::exists(image + "1"));  // the older image's part went with it

  const auto got = testsupport::ReadBytes(image);
  ASSERT_EQ(got.size(), 2048u * 512);  // padded to whole 2048-block units
  auto want = data_;
  // Only the two bad sectors become zeros, at their own place. The other 62 of the failed chunk
  // must hold device data, which shows that the retry went sector by sector.
  std::fill(want.begin() + 150 * 512, want.begin() + 152 * 512, 0);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + static_cast<long>(want.size()), got.end(), [](uint8_t b) { return b == 0; }));

  const std::string log = testsupport::ReadText(home_.path() / "VirtualDriveLog.log");
  EXPECT_NE(log.find("Error in reading sector 128 for 64 sectors."), std::string::npos);
  EXPECT_NE(log.find("Sector 128\r\nFailed reading sector 22 also."), std::string::npos);
  EXPECT_NE(log.find("Sector 128\r\nSucceeded reading sector 21!"), std::string::npos);
  // The finished image must not leave a working file with .partial in its name beside it.
  for (const auto& f : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(f.path().filename().string().find(".partial"), std::string::npos);
}

// With no one to see it, the log is named in the running log and no viewer is asked for or started.
TEST_F(DiskCopy, ReadErrorsInABatchRunNameTheLogWithoutAViewer) {
  dev_->badBlocks = {150};
  TempDir bin;  // a viewer that leaves a mark when started
  testsupport::WriteText(bin / "xdg-open", "#!/bin/sh\necho \"$1\" > \"$0.started\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  ::setenv("PATH", (bin.path().string() + ":" + saved).c_str(), 1);
  for (const bool batch : {true, false}) {
    BatchPrompter batchPrompter;
    ScriptedPrompter script;  // no question expected: one would throw
    // The cast gives both branches the common base type; the two prompter classes would not
    // otherwise convert to one another, and the reference binds to the chosen object without a
    // copy.
    Prompter& handed = batch ? static_cast<Prompter&>(batchPrompter) : script;
    PrompterAsker asker(handed);
    const auto r = CopyBlocksToImage(asker, asker.prompter().IsInteractive(), "641", (dir_ / "batch.img").string(),
                                     1001, "Fake disk", routes_);
    EXPECT_TRUE(r.readErrors);
    EXPECT_TRUE(r.kept);
    EXPECT_TRUE(batchPrompter.asked().empty());
    EXPECT_TRUE(script.asked().empty());
  }
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(fs::exists(bin / "xdg-open.started"));
  const fs::path log = home_.path() / "VirtualDriveLog.log";
  EXPECT_TRUE(fs::exists(log));
  // Two logs are involved: the read errors go to VirtualDriveLog.log, and the running log at
  // LogPath() must name that file by its full path.
  EXPECT_NE(testsupport::ReadText(LogPath()).find(log.string()), std::string::npos);
}

// Someone who asks to see the log gets the viewer, and the copy does not wait for it to close.
TEST_F(DiskCopy, ReadErrorsShownOnRequestStartTheViewer) {
  dev_->badBlocks = {150};
  TempDir bin;
  // The mark is written under another name and then moved into place, so the polling loop below
  // cannot find it while it is still empty.
  testsupport::WriteText(bin / "xdg-open", "#!/bin/sh\necho \"$1\" > \"$0.part\" && mv \"$0.part\" \"$0.started\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  ::setenv("PATH", (bin.path().string() + ":" + saved).c_str(), 1);
  InteractiveScript script;
  script.ExpectMessage("Click Yes to view it.", kYes);
  {
    PrompterAsker asker(script);
    const auto r = CopyBlocksToImage(asker, asker.prompter().IsInteractive(), "641", (dir_ / "shown.img").string(),
                                     1001, "Fake disk", routes_);
    EXPECT_TRUE(r.readErrors);
  }
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(script.remaining(), 0u);
  const fs::path started = bin / "xdg-open.started";
  // The viewer runs on its own and may write its mark after the copy has returned. The loop waits
  // for about ten seconds at the least (2000 times 5 ms) before the comparison is left to fail.
  for (int i = 0; i < 2000 && !fs::exists(started); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(testsupport::ReadText(started), (home_.path() / "VirtualDriveLog.log").string() + "\n");
}

TEST_F(DiskCopy, CancelledCopyNotKeptLeavesNoFile) {
  const std::string image = (dir_ / "cancel.img").string();
  ScriptedPrompter script;
  // The order matters: the cancel question comes first, and only a Yes there leads to the question
  // whether to keep what was copied.
  script.ExpectMessage("Do you want to cancel this operation?", kYes)
      .ExpectMessage("Do you want to keep this Virtual Drive?", kNo);
  CancellingSink sink;
  script.SetStatusSink(&sink);
  PrompterAsker asker(script);
  const auto r = CopyBlocksToImage(asker, asker.prompter().IsInteractive(), "641", image, 1001, "Fake disk", routes_);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.kept);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);  // device.img only
}

TEST_F(DiskCopy, CancelledCopyKeptIsPadded) {
  const std::string image = (dir_ / "kept.img").string();
  ScriptedPrompter script;
  // A piece of the question's text is enough to match it, so these two words stand for the same
  // two questions as in the test above.
  script.ExpectMessage("cancel", kYes).ExpectMessage("keep", kYes);
  CancellingSink sink;
  script.SetStatusSink(&sink);
  PrompterAsker asker(script);
  const auto r = CopyBlocksToImage(asker, asker.prompter().IsInteractive(), "641", image, 1001, "Fake disk", routes_);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_TRUE(r.kept);
  const auto got = testsupport::ReadBytes(image);
  ASSERT_EQ(got.size(), 2048u * 512);
  // Only the first chunk of 64 blocks is compared, as the copy is cancelled early. The size must
  // still be a whole unit of 2048 blocks.
  EXPECT_TRUE(std::equal(data_.begin(), data_.begin() + 64 * 512, got.begin()));
}

// The copy and the image commands put every question to the asker they are handed.
TEST_F(DiskCopy, QuestionsGoToTheAskerHandedIn) {
  CancellingSink sink;
  QueueAsker asker;
  asker.window = &sink;
  // Yes to cancelling, then No to keeping. The queue is empty afterwards, so the file choosers
  // below get the empty reply, which the commands take as cancelled.
  asker.buttons = {kYes, kNo};
  const auto r = CopyBlocksToImage(asker, false, "641", (dir_ / "asked.img").string(), 1001, "Fake disk", routes_);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.kept);
  ASSERT_EQ(asker.asked.size(), 2u);
  EXPECT_EQ(asker.asked[0].text, "Do you want to cancel this operation?");
  EXPECT_EQ(asker.asked[1].text,
            "Do you want to keep this Virtual Drive? (The Virtual Drive was not completely written.)");
  for (const auto& q : asker.asked) {
    EXPECT_EQ(q.kind, QuestionKind::Message);
    EXPECT_EQ(q.flags, kYesNo | kQuestion);
    EXPECT_EQ(q.title, "Velunor");
  }
  // The sink raised the flag during the copy above; the commands below must not start with a
  // cancel pending.
  SetCancelFlag(false);

  // The image file choosers, answered "cancelled": nothing is copied or written.
  struct Row {
    const char* name;
    std::function<int32_t()> run;
    std::string fileName, filter, title;
    bool open;
  };
  const std::vector<Row> rows = {
      {"copy to an image", [&] { return CopyDriveToVirtualDrive(asker, false, "641", "Fake disk", nullptr, routes_); },
       "Fake disk.*",
       "Virtual Drives|*.img|Nero Extension (*.nrg)|*.nrg|ISO Extension (*.iso)|*.iso", "Save File As", false},
      {"image onto the device", [&] { return WriteVirtualDriveToDrive(asker, "641", "Fake disk", routes_); },
       "*.img;*.nrg;*.iso", "Virtual Drives|*.img;*.nrg;*.iso", "Open File", true},
  };
  for (const auto& row : rows) {
    asker.asked.clear();
    // Cleared for each row, so the check at the end of the loop sees only this command's
    // transfers. Reading from the device is allowed there, sending data to it is not.
    scsi_.sent.clear();
    EXPECT_EQ(row.run(), 0) << row.name;
    ASSERT_EQ(asker.asked.size(), 1u) << row.name;
    const Question& q = asker.asked[0];
    EXPECT_EQ(q.kind, QuestionKind::ChooseFile) << row.name;
    EXPECT_EQ(q.file.fileName, row.fileName) << row.name;
    EXPECT_EQ(q.file.filter, row.filter) << row.name;
    EXPECT_EQ(q.file.title, row.title) << row.name;
    EXPECT_EQ(q.file.open, row.open) << row.name;
    EXPECT_FALSE(q.file.multiple) << row.name;
    EXPECT_EQ(q.file.folder, "") << row.name;
    for (const auto& s : scsi_.sent) EXPECT_FALSE(s.out) << row.name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);  // device.img only
}

TEST_F(DiskCopy, WriteBackChecksTheDeviceSizeFirst) {
  const std::string image = (dir_ / "back.img").string();
  std::vector<uint8_t> img(300 * 512);
  // 251 does not divide 512, so neighbouring blocks differ: block 0 starts with 0 and block 1 with
  // 10. A block written to the wrong place would fail the comparison.
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i % 251);
  testsupport::WriteBytes(image, img);
  BatchPrompter batch;
  PrompterAsker program(batch);
  ASSERT_TRUE(WriteImageToDevice(program, image, "641", routes_));
  auto dev = testsupport::ReadBytes(dir_ / "device.img");
  EXPECT_TRUE(std::equal(img.begin(), img.end(), dev.begin()));
  // The image covers 300 of the 1001 blocks, and writing it must neither shorten nor extend the
  // device.
  EXPECT_EQ(dev.size(), data_.size());

  img.resize(2000 * 512);
  testsupport::WriteBytes(image, img);
  // The first write left its outgoing transfers in this list. Without the clear they would fail
  // the check that the refused write sent nothing.
  scsi_.sent.clear();
  ScriptedPrompter script;
  script.ExpectMessage("but the device holds only 1001 blocks", kCancel);
  PrompterAsker asker(script);
  EXPECT_FALSE(WriteImageToDevice(asker, image, "641", routes_));
  for (const auto& s : scsi_.sent) EXPECT_FALSE(s.out);
}

TEST_F(DiskCopy, ProbeCopiesAnImage) {
  const std::string image = (dir_ / "probe.img").string();
  auto r = testsupport::Probe({"copy-image", (dir_ / "device.img").string(), image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto got = testsupport::ReadBytes(image);
  ASSERT_EQ(got.size(), 2048u * 512);
  EXPECT_TRUE(std::equal(data_.begin(), data_.end(), got.begin()));
}

// Devices are named by digits here, as in "641", so a file name that begins with digits must still
// be opened as a file. The changed working directory is what makes both relative names resolve
// inside dir_.
TEST_F(DiskCopy, ProbeCopiesAnImageNamedRelativeWithLeadingDigits) {
  testsupport::WriteBytes(dir_ / "11-emx2.img", data_);
  testsupport::ScopedWorkingDir cwd(dir_.path());
  auto r = testsupport::Probe({"copy-image", "11-emx2.img", "./x.img"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"readErrors\":false"), std::string::npos) << r.out;
  const auto got = testsupport::ReadBytes(dir_ / "x.img");
  ASSERT_EQ(got.size(), 2048u * 512);
  EXPECT_TRUE(std::equal(data_.begin(), data_.end(), got.begin()));
}

}  // namespace
