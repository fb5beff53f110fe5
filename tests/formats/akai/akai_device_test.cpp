// The Akai routines on a SCSI device (the recording fake over a disk made by tests/fixtures/make_akai.py): the
// device's own questions (a failed long read, a write refused by a CD-ROM) go to the asker the routine was
// handed, with the routine's own report after them.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "devices/blocks.h"
#include "devices/fakescsi.h"
#include "formats/akai/akai_bulk.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/drivelog.h"
#include "foundation/filetype_codes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

// The block layer's default settings with retries that do not pause, while it lives.
class QuickRetries {
 public:
  QuickRetries() {
    BlockOptions() = BlockSettings{};
    BlockOptions().retryDelay = BlockOptions().writeRetryDelay = std::chrono::milliseconds(0);
  }
  ~QuickRetries() { BlockOptions() = saved_; }

 private:
  BlockSettings saved_ = BlockOptions();
};

class AkaiDevice : public ::testing::Test {
 protected:
  std::string Fixture(const std::string& kind, const std::string& name, const std::string& file) {
    const std::string out = (dir_ / file).string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), kind, name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  QuickRetries retries_;
  RecordingScsi scsi_;
  BlockRoutes routes_{&scsi_};  // the fake's transfers
};

TEST_F(AkaiDevice, TheDeviceQuestionsGoToTheAskerHandedIn) {
  // One partition: volume OLD (S1000, directory at cluster 3) and NEW (S3000, its 24-block directory at
  // cluster 9).
  const std::string disk = Fixture("disk", "mixed", "mixed.img");
  const std::string piano = Fixture("image", "piano", "piano.ak1");
  scsi_.AddDevice(0, 1, disk).badBlocks = {9 * 16 + 3};  // 641: inside NEW's directory
  scsi_.AddDevice(0, 2, disk, 2048, 5);                   // 642: a CD-ROM, read-only
  scsi_.AddDevice(0, 3, disk).badBlocks = {5};            // 643: inside the partition header
  const std::string readFailed = "Reading Failed: HA: 0; ID: ";
  const std::string cdRom = "Is CD-ROM; is read-only and cannot write...";
  struct Row {
    const char* name;
    std::function<void(Asker&)> run;
    std::vector<std::string> questions;  // a piece of each question, in order
  };
  const std::vector<Row> rows = {
      {"a volume read across a bad block",
       [this](Asker& a) {
         ByteBuffer image;
         EXPECT_EQ(ReadAkai(a, "641", image, "641\\Partition A\\NEW", 0, ft::kAkaiVolume, false, routes_),
                   Outcome::Failed);
       },
       {readFailed + "1", "Cannot read the Akai item: cannot read the directory of Akai volume \"NEW"}},
      {"objects written onto a CD-ROM",
       [&](Asker& a) {
         AkaiItemPath item;
         ASSERT_TRUE(ParseAkaiItemPath("642\\Partition A\\OLD", item));
         int64_t location = LocateAkaiItem(a, item, routes_).directoryBlock;
         ByteBuffer image;
         EXPECT_EQ(WriteAkai(a, "642", piano, image, "642\\Partition A\\OLD", location, ft::kAkaiVolume, {}, false,
                             nullptr, routes_),
                   Outcome::Failed);
       },
       {cdRom, "Cannot write to the Akai volume: cannot write Akai object"}},
      {"program names copied onto a CD-ROM",
       [&](Asker& a) { EXPECT_EQ(CopyAkaiNamesFromDrive(a, "642", disk, routes_), 1); },
       {cdRom, "Copying Akai names failed: cannot write a program"}},
      {"a drive strip on a CD-ROM",
       [this](Asker& a) {
         AkaiScanRequest strip;
         strip.mode = AkaiScanMode::kStrip;
         strip.stripConfirmed = true;
         const AkaiScanResult r = ScanAkaiDrive(a, "642", strip, routes_);
         EXPECT_EQ(r.problems.size(), 1u);
         EXPECT_EQ(r.bytesStripped, 0);
       },
       {cdRom}},
      {"a drive log across a bad block of the partition header",
       [&](Asker& a) {
         AkaiScanRequest log;
         log.recordParent = (dir_ / "records").string();
         const AkaiScanResult r = ScanAkaiDrive(a, "643", log, routes_);
         EXPECT_EQ(r.problems.size(), 1u);
         EXPECT_TRUE(r.records.empty());
       },
       {readFailed + "3"}},
  };
  for (const Row& r : rows) {
    ScriptedPrompter script;
    for (const std::string& q : r.questions) script.ExpectMessage(q, kOK);
    PrompterAsker asker(script);
    try {
      r.run(asker);
    } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
      ADD_FAILURE() << r.name << ": " << e.what();
    }
    EXPECT_EQ(script.remaining(), 0u) << r.name << ": " << testing::PrintToString(script.asked());
  }
}

}  // namespace
