// The block layer over the recording SCSI fake and over image files.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/blocks.h"
#include "devices/fakescsi.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Bytes whose value tells their position: byte i of the image is (i / 512 * 7 + i) & 0xFF.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  // The step of 7 per block makes neighbouring blocks differ: block 0 starts with 0, block 1 with
  // 7. A read that is off by one block is therefore caught, though the pattern repeats after 256
  // blocks.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i / 512 * 7 + i) & 0xFF);
  return v;
}

// Copies n bytes from pos; pos + n must not exceed the size of v.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t pos, size_t n) {
  return {v.begin() + static_cast<long>(pos), v.begin() + static_cast<long>(pos + n)};
}

// The asker of one call, made as the program's callers make theirs: over the prompter the test hands it.
// Each call gets its own, kept for the test's life (a transfer may start another inside it).
Asker& AskerOf(Prompter& prompter) {
  // A deque, because emplace_back leaves its existing elements where they are. References given
  // out earlier stay valid when a nested transfer adds another asker; a vector could move them.
  static std::deque<PrompterAsker> made;
  return made.emplace_back(prompter);
}

// Each test starts from default block options, a recording SCSI fake and an empty directory for
// images. Tests add devices to scsi_ and then check both the returned bytes and the commands in
// scsi_.sent.
class BlockDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    // The options are one shared object, so they are saved here and put back in TearDown. With the
    // delays at zero, the retry tests do not wait.
    saved_ = BlockOptions();
    BlockOptions() = BlockSettings{};
    BlockOptions().retryDelay = std::chrono::milliseconds(0);
    BlockOptions().writeRetryDelay = std::chrono::milliseconds(0);
  }
  void TearDown() override { BlockOptions() = saved_; }
  // data_ holds the contents of the latest image only. A test that makes several can compare
  // against the last one alone.
  fs::path MakeImage(const std::string& name, size_t bytes) {
    data_ = Pattern(bytes);
    testsupport::WriteBytes(dir_ / name, data_);
    return dir_ / name;
  }

  testsupport::ScopedHome home_;
  TempDir dir_;
  RecordingScsi scsi_;
  // Holds the address of scsi_, which is why it is declared after it.
  BlockRoutes routes_{&scsi_};  // the fake's transfers
  BatchPrompter batch_;
  std::vector<uint8_t> data_;
  BlockSettings saved_;
};

// Both codes fit 640 + 8 * adapter + ID: 641 is adapter 0, ID 1, and 700 is 640 + 56 + 4, adapter
// 7, ID 4. The paths 641 to 644 in the tests below are therefore IDs 1 to 4 on adapter 0.
TEST_F(BlockDevice, DeviceCodesAddressAdapterAndId) {
  EXPECT_EQ(LeadingNumber("641\\VOLUME 1"), 641);
  EXPECT_EQ(HostAdapterOfCode(641), 0);
  EXPECT_EQ(ScsiIdOfCode(641), 1);
  EXPECT_EQ(FamilyOfCode(641), 10);
  EXPECT_EQ(HostAdapterOfCode(700), 7);
  EXPECT_EQ(ScsiIdOfCode(700), 4);
  EXPECT_EQ(FamilyOfCode(700), 10);
  EXPECT_EQ(KindOfBlockPath("{/x.img}\\A"), BlockPathKind::VirtualDrive);
  // The image name ends at the first closing brace; a later one belongs to the path inside the
  // image.
  EXPECT_EQ(ImageFileOf("{/x.img}\\A}"), "/x.img");
  EXPECT_EQ(KindOfBlockPath("/home/x.img"), BlockPathKind::PcFile);
}

// A device path is digits followed by "\" or the end; a name that merely starts with digits is a PC file.
TEST(BlockPaths, OnlyDigitsUpToABackslashOrTheEndNameADevice) {
  const struct {
    const char* path;
    BlockPathKind kind;
  } cases[] = {
      {"704", BlockPathKind::Device},
      {"704\\VOLUME\\PROGRAM", BlockPathKind::Device},
      {"1take.wav", BlockPathKind::PcFile},
      {"11-emx2.img", BlockPathKind::PcFile},
      {"704 \\VOL", BlockPathKind::PcFile},
      {"", BlockPathKind::PcFile},
      {"{/img/x.img}", BlockPathKind::VirtualDrive},
      {"{/img/x.img}\\VOL", BlockPathKind::VirtualDrive},
      {"{unclosed.img", BlockPathKind::PcFile},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfBlockPath(c.path), c.kind) << c.path;
}

TEST_F(BlockDevice, DiskReadSendsOneRead10AndReturnsTheBlocks) {
  scsi_.AddDevice(0, 1, MakeImage("disk.img", 64 * 512));
  ByteBuffer buf;
  ASSERT_EQ(ReadSCSIBlocks(routes_, AskerOf(batch_), "641\\VOLUME 1", 5, 2, buf), kDone);
  ASSERT_EQ(scsi_.sent.size(), 1u);
  // READ(10) carries the block address in bytes 2 to 5 and the count in bytes 7 and 8, high byte
  // first.
  EXPECT_EQ(scsi_.sent[0].cdb, (std::vector<uint8_t>{0x28, 0, 0, 0, 0, 5, 0, 0, 2, 0}));
  EXPECT_EQ(scsi_.sent[0].length, 1024u);
  EXPECT_EQ(scsi_.sent[0].hostAdapter, 0);
  EXPECT_EQ(scsi_.sent[0].scsiId, 1);
  EXPECT_EQ(buf.vec(), Slice(data_, 5 * 512, 1024));
}

TEST_F(BlockDevice, ModeOnePutsAZeroBlockInFront) {
  scsi_.AddDevice(0, 1, MakeImage("disk.img", 16 * 512));
  ByteBuffer buf;
  ASSERT_EQ(ReadSCSIBlocks(routes_, AskerOf(batch_), "641", 3, 2, buf, {}, 1), kDone);
  // Two blocks were asked for and three come back: the zero block is added to the count, not taken
  // out of it.
  ASSERT_EQ(buf.size(), 3 * 512u);
  EXPECT_EQ(Slice(buf.vec(), 0, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Slice(buf.vec(), 512, 1024), Slice(data_, 3 * 512, 1024));
}

TEST_F(BlockDevice, LongReadGoesInChunksOfTheBufferSize) {
  scsi_.AddDevice(0, 1, MakeImage("disk.img", 200 * 512));
  ByteBuffer buf;
  ASSERT_EQ(ReadSCSIBlocks(routes_, AskerOf(batch_), "641", 10, 150, buf), kDone);
  // The chunks start at blocks 10, 74 and 138.
  ASSERT_EQ(scsi_.sent.size(), 3u);  // 64 + 64 + 22 blocks
  EXPECT_EQ(RecordingScsi::CdbAddress(scsi_.sent[1].cdb), 74u);
  EXPECT_EQ(RecordingScsi::CdbCount(scsi_.sent[2].cdb), 22u);
  EXPECT_EQ(buf.vec(), Slice(data_, 10 * 512, 150 * 512));
}

// start and count are in 512-byte blocks; sector and sectors are what the command must carry for
// 2048-byte sectors. The first sector is start / 4, and the last is the one that holds block start
// + count - 1.
struct CdCase {
  int32_t start, count;
  uint32_t sector, sectors;
};

class CdRomRead : public BlockDevice, public ::testing::WithParamInterface<CdCase> {};

TEST_P(CdRomRead, ReadsWholeSectorsAndCutsOutTheBlocks) {
  const CdCase c = GetParam();
  // 2048 is the device's block length and 5 the SCSI device type for CD-ROMs.
  scsi_.AddDevice(0, 2, MakeImage("cd.iso", 32 * 2048), 2048, 5);
  ByteBuffer buf;
  ASSERT_EQ(ReadSCSIBlocks(routes_, AskerOf(batch_), "642", c.start, c.count, buf), kDone);
  ASSERT_EQ(scsi_.sent.size(), 1u);
  EXPECT_EQ(RecordingScsi::CdbAddress(scsi_.sent[0].cdb), c.sector);
  EXPECT_EQ(RecordingScsi::CdbCount(scsi_.sent[0].cdb), c.sectors);
  EXPECT_EQ(buf.vec(), Slice(data_, static_cast<size_t>(c.start) * 512, static_cast<size_t>(c.count) * 512));
}

// Blocks 2 to 41 touch sectors 0 to 10, so 11 are read. Blocks 3 and 4 lie on either side of a
// sector border, so two blocks need two sectors.
INSTANTIATE_TEST_SUITE_P(Sectors, CdRomRead,
                         ::testing::Values(CdCase{5, 2, 1, 1}, CdCase{8, 4, 2, 1}, CdCase{9, 3, 2, 1},
                                           CdCase{2, 40, 0, 11}, CdCase{3, 2, 0, 2}));

TEST_F(BlockDevice, DriveOverrideReadsBigSectorsOnlyWhenTheMasterSwitchAllowsIt) {
  scsi_.AddDevice(0, 4, MakeImage("mo.img", 16 * 2048), 2048, 7);
  SaveOption("04", "4", "Drive Overrides");
  ByteBuffer buf;
  ASSERT_EQ(ReadSCSIBlocks(routes_, AskerOf(batch_), "644", 6, 3, buf), kDone);
  EXPECT_EQ(RecordingScsi::CdbAddress(scsi_.sent.back().cdb), 6u);  // master switch on: 512-byte addressing
  // With the switch off, the saved override takes effect: blocks 6 to 8 lie in sectors 1 and 2, so
  // the command asks for 2 sectors from 1.
  BlockOptions().masterDriveOverride = false;
  ASSERT_EQ(ReadSCSIBlocks(routes_, AskerOf(batch_), "644", 6, 3, buf), kDone);
  EXPECT_EQ(RecordingScsi::CdbAddress(scsi_.sent.back().cdb), 1u);
  EXPECT_EQ(RecordingScsi::CdbCount(scsi_.sent.back().cdb), 2u);
  EXPECT_EQ(buf.vec(), Slice(data_, 6 * 512, 3 * 512));
}

TEST_F(BlockDevice, ShortReplyIsRetriedAndThenFails) {
  auto& dev = scsi_.AddDevice(0, 1, MakeImage("disk.img", 64 * 512));
  // Two short replies and then a full one make three commands, and the caller sees plain success.
  dev.shortReplies = 2;
  ByteBuffer buf;
  ASSERT_EQ(ReadSCSIBlocks(routes_, AskerOf(batch_), "641", 0, 4, buf), kDone);
  EXPECT_EQ(scsi_.sent.size(), 3u);
  EXPECT_EQ(buf.vec(), Slice(data_, 0, 2048));

  dev.shortReplies = 100;
  // Cleared so that the count below covers the failing read alone.
  scsi_.sent.clear();
  EXPECT_EQ(ReadSCSIBlocks(routes_, AskerOf(batch_), "641", 0, 4, buf), kFailed);
  EXPECT_EQ(scsi_.sent.size(), 6u);  // the sixth failure ends the read
}

TEST_F(BlockDevice, FailedLongReadAlertsUnlessSwitchedOff) {
  auto& dev = scsi_.AddDevice(0, 1, MakeImage("disk.img", 64 * 512));
  dev.badBlocks = {30};
  ScriptedPrompter script;
  // The message gives the block at which the read began, 0, not the bad block 30.
  script.ExpectMessage("Reading Failed: HA: 0; ID: 1 at 0; Error: Sense SCSI error", kOK);
  ByteBuffer buf;
  EXPECT_EQ(ReadSCSIBlocks(routes_, AskerOf(script), "641", 0, 40, buf), kFailed);
  EXPECT_EQ(script.remaining(), 0u);
  // The option silences the question only; the read still fails.
  BlockOptions().readFailNoAlert = true;
  EXPECT_EQ(ReadSCSIBlocks(routes_, AskerOf(script), "641", 0, 40, buf), kFailed);  // no further question
  EXPECT_EQ(ReadSCSIBlocks(routes_, AskerOf(script), "641", 25, 10, buf), kFailed);  // 10 sectors: log only
}

// The forms with an asker put the device messages to it.
TEST_F(BlockDevice, DeviceMessagesGoToTheAskerHandedIn) {
  scsi_.AddDevice(0, 1, MakeImage("disk.img", 64 * 512)).badBlocks = {30};
  scsi_.AddDevice(0, 2, MakeImage("cd.iso", 8 * 2048), 2048, 5);
  scsi_.AddDevice(0, 4, MakeImage("mo.img", 8 * 2048), 2048, 7);
  // Keeps the text of each question and answers with a default Reply, so a test can compare
  // exactly what was asked.
  struct Recorder : Asker {
    Reply Put(const Question& q) override {
      asked.push_back(q.text);
      return {};
    }
    std::vector<std::string> asked;
  };
  // Wrapping each call in a function with one signature lets reads and writes share a table.
  struct Row {
    const char* name;
    std::function<int32_t(Asker&)> run;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"failed long read",
       [this](Asker& a) {
         ByteBuffer b;
         return static_cast<int32_t>(ReadSCSIBlocks(routes_, a, "641", 0, 40, b));
       },
       "Reading Failed: HA: 0; ID: 1 at 0; Error: Sense SCSI error"},
      {"write to a CD-ROM", [this](Asker& a) { return WriteSCSIBlocks(routes_, a, "642", 0, 2, ByteBuffer(1024)); },
       "Is CD-ROM; is read-only and cannot write..."},
      {"write to 2048-byte sectors",
       [this](Asker& a) { return WriteSCSIBlocks(routes_, a, "644", 0, 2, ByteBuffer(1024)); },
       "This drive uses 2048-byte sectors; writing to it is not supported."},
  };
  for (const auto& r : rows) {
    Recorder asker;
    EXPECT_EQ(r.run(asker), kFailed) << r.name;
    // Comparing the whole list also catches a message that is asked twice.
    EXPECT_EQ(asker.asked, std::vector<std::string>{r.message}) << r.name;
  }
}

TEST_F(BlockDevice, EmptyAddressFailsWithoutRetry) {
  ScriptedPrompter script;
  ByteBuffer buf;
  EXPECT_EQ(ReadSCSIBlocks(routes_, AskerOf(script), "643", 0, 4, buf), kFailed);
  EXPECT_TRUE(scsi_.sent.empty());
  // 1 is the count given when the size cannot be found, so callers cannot take it as proof of a
  // one-block medium.
  EXPECT_EQ(GetBlockCount(routes_, AskerOf(script), "643"), 1);
}

TEST_F(BlockDevice, AdvancedEngineFailureIsAFailure) {
  scsi_.AddDevice(0, 1, MakeImage("disk.img", 16 * 512));
  BlockOptions().advancedEngine = true;
  int calls = 0;
  // A copy, so the raw reader is added for this test without changing the fixture's routes.
  BlockRoutes routes = routes_;
  routes.rawReader = [&](int ha, int id, int32_t block, int32_t count, uint8_t* p) {
    ++calls;
    EXPECT_EQ(ha, 0);
    EXPECT_EQ(id, 1);
    std::copy_n(data_.begin() + block * 512, count * 512, p);
    // Zero means success to the caller; the second reader returns 4, which must come out as
    // kFailed.
    return 0;
  };
  PrompterAsker asker(batch_);
  ByteBuffer buf;
  // The zero block of mode 1 applies to this engine too, so the data starts at byte 512 of the
  // buffer.
  ASSERT_EQ(ReadSCSIBlocks(routes, asker, "641", 2, 3, buf, {}, 1), kDone);
  EXPECT_EQ(Slice(buf.vec(), 512, 1536), Slice(data_, 1024, 1536));
  routes.rawReader = [](int, int, int32_t, int32_t, uint8_t*) { return 4; };
  EXPECT_EQ(ReadSCSIBlocks(routes, asker, "641", 2, 3, buf), kFailed);
  EXPECT_EQ(calls, 1);
  // Even after the raw reader fails, there must be no fallback to the SCSI route.
  EXPECT_TRUE(scsi_.sent.empty());
}

TEST_F(BlockDevice, WriteGoesOutInChunksAndLandsOnTheMedium) {
  scsi_.AddDevice(0, 1, MakeImage("disk.img", 200 * 512));
  ByteBuffer out(100 * 512);
  for (size_t i = 0; i < out.size(); ++i) out[static_cast<int64_t>(i)] = static_cast<uint8_t>(i * 3);
  ASSERT_EQ(WriteSCSIBlocks(routes_, AskerOf(batch_), "641", 20, 100, out), kDone);
  std::vector<RecordingScsi::Sent> writes;
  // Keeps only commands that send data to the device, so other commands around the write do not
  // disturb the count.
  for (const auto& s : scsi_.sent)
    if (s.out) writes.push_back(s);
  ASSERT_EQ(writes.size(), 2u);
  // WRITE(10), laid out like the read command. 100 blocks from 20 go out as 64 from block 20 and
  // 36 from block 84.
  EXPECT_EQ(writes[0].cdb, (std::vector<uint8_t>{0x2A, 0, 0, 0, 0, 20, 0, 0, 64, 0}));
  EXPECT_EQ(RecordingScsi::CdbAddress(writes[1].cdb), 84u);
  EXPECT_EQ(RecordingScsi::CdbCount(writes[1].cdb), 36u);
  const auto disk = testsupport::ReadBytes(dir_ / "disk.img");
  EXPECT_EQ(Slice(disk, 20 * 512, out.size()), out.vec());
  // The blocks in front of the target must still hold the pattern.
  EXPECT_EQ(Slice(disk, 0, 20 * 512), Slice(data_, 0, 20 * 512));
}

TEST_F(BlockDevice, WriteToCdRomIsRefusedBeforeAnythingIsSent) {
  scsi_.AddDevice(0, 2, MakeImage("cd.iso", 8 * 2048), 2048, 5);
  ScriptedPrompter script;
  script.ExpectMessage("Is CD-ROM; is read-only and cannot write...", kOK);
  EXPECT_EQ(WriteSCSIBlocks(routes_, AskerOf(script), "642", 0, 2, ByteBuffer(1024)), kFailed);
  EXPECT_TRUE(scsi_.sent.empty());
  EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(BlockDevice, WriteToBigSectorDriveIsRefused) {
  scsi_.AddDevice(0, 4, MakeImage("mo.img", 8 * 2048), 2048, 7);
  ScriptedPrompter script;
  // Only part of the full message is given here; the script accepts a matching piece of the text.
  script.ExpectMessage("2048-byte sectors", kOK);
  EXPECT_EQ(WriteSCSIBlocks(routes_, AskerOf(script), "644", 0, 2, ByteBuffer(1024)), kFailed);
  // Unlike the CD-ROM case, commands may be sent before the refusal, as long as none carries data
  // to the drive.
  for (const auto& s : scsi_.sent) EXPECT_FALSE(s.out);
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "mo.img"), data_);
}

TEST_F(BlockDevice, WriteRetriesDeviceErrorsThenFails) {
  auto& dev = scsi_.AddDevice(0, 1, MakeImage("disk.img", 16 * 512));
  // Two failures are within the retry limit, so the third attempt succeeds; 100 are beyond it.
  dev.failWrites = 2;
  EXPECT_EQ(WriteSCSIBlocks(routes_, AskerOf(batch_), "641", 0, 1, ByteBuffer(512)), kDone);
  dev.failWrites = 100;
  EXPECT_EQ(WriteSCSIBlocks(routes_, AskerOf(batch_), "641", 0, 1, ByteBuffer(512)), kFailed);
  // A buffer shorter than the blocks.
  EXPECT_EQ(WriteSCSIBlocks(routes_, AskerOf(batch_), "641", 0, 2, ByteBuffer(512)), kFailed);
}

TEST_F(BlockDevice, BlockCountIsLastAddressPlusOneInTheReportedBlockLength) {
  scsi_.AddDevice(0, 1, MakeImage("disk.img", 1001 * 512));
  // The device reports its last address, 1000, and the count is one more.
  EXPECT_EQ(GetBlockCount(routes_, AskerOf(batch_), "641"), 1001);
  // A CD-ROM of 400,001 2048-byte sectors (sparse): no cap.
  std::ofstream(dir_ / "big.iso").close();
  // resize_file sets the length without writing 819202048 bytes. 400001 sectors of 4 blocks each
  // make 1600004 blocks.
  fs::resize_file(dir_ / "big.iso", 400001ull * 2048);
  scsi_.AddDevice(0, 2, dir_ / "big.iso", 2048, 5);
  EXPECT_EQ(GetBlockCount(routes_, AskerOf(batch_), "642"), 1600004);
}

TEST_F(BlockDevice, BlockCountRetriesThenGivesOne) {
  auto& dev = scsi_.AddDevice(0, 1, MakeImage("disk.img", 10 * 512));
  // Three failed attempts are still within the limit, and the fourth gives the real size.
  dev.failCapacity = 3;
  EXPECT_EQ(GetBlockCount(routes_, AskerOf(batch_), "641"), 10);
  dev.failCapacity = 100;
  EXPECT_EQ(GetBlockCount(routes_, AskerOf(batch_), "641"), 1);
}

// A status sink whose event pump starts a second transfer, as a window handler could mid-transfer.
struct ReentrantSink : SilentStatusSink {
  ReentrantSink(Prompter& p, const BlockRoutes& routes) : prompter(p), routes_(routes) {}
  Prompter& prompter;  // the one installed with the sink
  std::vector<int> results;
  // Called by the running transfer. Each call adds three results in a fixed order, read, count,
  // write, which the test's loop steps through.
  void PumpEvents() override {
    ByteBuffer b;
    results.push_back(ReadSCSIBlocks(routes_, AskerOf(prompter), "641", 0, 1, b));
    results.push_back(static_cast<int>(GetBlockCount(routes_, AskerOf(prompter), "641")));
    results.push_back(WriteSCSIBlocks(routes_, AskerOf(prompter), "641", 0, 1, ByteBuffer(512)));
  }
  const BlockRoutes& routes_;
};

TEST_F(BlockDevice, SecondTransferDuringATransferIsRefused) {
  scsi_.AddDevice(0, 1, MakeImage("disk.img", 256 * 512));
  ReentrantSink sink(batch_, routes_);
  batch_.SetStatusSink(&sink);
  ByteBuffer buf;
  // 128 blocks need two chunks.
  ASSERT_EQ(ReadSCSIBlocks(routes_, AskerOf(batch_), "641", 0, 128, buf), kDone);
  // Without this, the loop below would pass with nothing checked if the events were never pumped.
  ASSERT_FALSE(sink.results.empty());
  for (size_t i = 0; i < sink.results.size(); i += 3) {
    EXPECT_EQ(sink.results[i], kFailed);
    EXPECT_EQ(sink.results[i + 1], 1);
    EXPECT_EQ(sink.results[i + 2], kFailed);
  }
  EXPECT_EQ(scsi_.sent.size(), 2u);  // only the two chunks of the first read
  // The busy state must end with the transfer, or later transfers would be refused as well.
  EXPECT_FALSE(DeviceTransferBusy());
  // The sink is a local and batch_ outlives it, so the pointer has to be taken back.
  batch_.SetStatusSink(nullptr);
}

// ---- Images -----------------------------------------------------------------------------------------------

TEST_F(BlockDevice, SmallImageReadsOneBlockPastItsEndAsZeros) {
  // 1000 bytes are one full block and 488 bytes of a second. Blocks 0 to 2 reach one block past
  // that and are filled with zeros; blocks 1 to 3 reach further and are refused.
  const auto img = MakeImage("small.img", 1000);
  ByteBuffer buf;
  ASSERT_EQ(ReadSCSIBlocks(AskerOf(batch_), "{" + img.string() + "}\\", 0, 3, buf), kDone);
  ASSERT_EQ(buf.size(), 1536u);
  EXPECT_EQ(Slice(buf.vec(), 0, 1000), data_);
  EXPECT_EQ(Slice(buf.vec(), 1000, 536), std::vector<uint8_t>(536, 0));

  ScriptedPrompter script;
  script.ExpectMessage("Disk Read out of range", kOK);
  EXPECT_EQ(ReadSCSIBlocks(AskerOf(script), img.string(), 1, 3, buf), kFailed);
  EXPECT_EQ(script.remaining(), 0u);
}

// A hostile block count (a directory entry saying a sample spans a million blocks) is refused before the
// buffer for it exists.
TEST_F(BlockDevice, ImageReadFarPastItsEndIsRefusedBeforeAllocating) {
  const auto img = MakeImage("far.img", 4 * 512);
  ScriptedPrompter script;
  script.ExpectMessage("Disk Read out of range", kOK);
  // Starts non-empty so that the size check below shows the refused read emptied it. The request
  // would need about 2 GB.
  ByteBuffer buf(16);
  EXPECT_EQ(ReadSCSIBlocks(AskerOf(script), "{" + img.string() + "}", 2, 4'000'000, buf), kFailed);
  EXPECT_EQ(buf.size(), 0u);
  EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(BlockDevice, ImageModeOneAtBlockZero) {
  const auto img = MakeImage("m.img", 8 * 512);
  ByteBuffer buf;
  ASSERT_EQ(ReadSCSIBlocks(AskerOf(batch_), "{" + img.string() + "}", 0, 2, buf, {}, 1), kDone);
  EXPECT_EQ(Slice(buf.vec(), 0, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Slice(buf.vec(), 512, 1024), Slice(data_, 0, 1024));
  // The part of the path after the closing brace does not affect the count.
  EXPECT_EQ(GetBlockCount(AskerOf(batch_), "{" + img.string() + "}\\X"), 8);
}

TEST_F(BlockDevice, ImageWriteStaysInsideTheFile) {
  const auto img = MakeImage("w.img", 8 * 512);
  ByteBuffer out(1024);
  out[0] = 0xAB;
  ASSERT_EQ(WriteSCSIBlocks(AskerOf(batch_), "{" + img.string() + "}", 6, 2, out), kDone);
  auto disk = testsupport::ReadBytes(img);
  EXPECT_EQ(disk.size(), 8 * 512u);
  EXPECT_EQ(disk[6 * 512], 0xAB);

  ScriptedPrompter script;
  script.ExpectMessage("Disk Write out of range", kOK);
  // Blocks 7 and 8 of an 8-block file: the second lies past the end, and a write must not make the
  // image longer.
  EXPECT_EQ(WriteSCSIBlocks(AskerOf(script), "{" + img.string() + "}", 7, 2, out), kFailed);
  EXPECT_EQ(testsupport::ReadBytes(img).size(), 8 * 512u);
}

// An image kept in two files: a base of exactly kSplitBlocks blocks, and a part whose name is the
// base name with "1" added. Blocks from kSplitBlocks on are counted from the start of that part.
class SplitImage : public BlockDevice {
 protected:
  void SetUp() override {
    // The base SetUp resets the shared options, and overriding it would otherwise skip that.
    BlockDevice::SetUp();
    base_ = dir_ / "split.img";
    // The base file is made with truncate, as a sparse file of exactly one full part.
    auto r = testsupport::Run({"truncate", "-s", std::to_string(int64_t{kSplitBlocks} * 512), base_.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    part_ = Pattern(10 * 512);
    testsupport::WriteBytes(base_.string() + "1", part_);
  }
  fs::path base_;
  std::vector<uint8_t> part_;
};

TEST_F(SplitImage, BlockPastTheSplitComesFromThePartFile) {
  const std::string path = "{" + base_.string() + "}";
  EXPECT_EQ(GetBlockCount(AskerOf(batch_), path), kSplitBlocks + 10.0);
  ByteBuffer buf;
  // Block kSplitBlocks + 2 is block 2 of the part, so the data starts 2 * 512 bytes into it.
  ASSERT_EQ(ReadSCSIBlocks(AskerOf(batch_), path, kSplitBlocks + 2, 3, buf), kDone);
  EXPECT_EQ(buf.vec(), Slice(part_, 2 * 512, 3 * 512));
  // A read across the split: the last block of the base file (zeros), then part 1.
  ASSERT_EQ(ReadSCSIBlocks(AskerOf(batch_), path, kSplitBlocks - 1, 2, buf), kDone);
  EXPECT_EQ(Slice(buf.vec(), 0, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Slice(buf.vec(), 512, 512), Slice(part_, 0, 512));
  // A write across the split lands in both files.
  ByteBuffer out(1024);
  std::fill(out.begin(), out.end(), 0x5A);
  ASSERT_EQ(WriteSCSIBlocks(AskerOf(batch_), path, kSplitBlocks - 1, 2, out), kDone);
  EXPECT_EQ(testsupport::ReadBytes(base_.string() + "1")[0], 0x5A);
  // Only the part's first block belongs to the write, so its second must keep its old value.
  EXPECT_EQ(testsupport::ReadBytes(base_.string() + "1")[512], part_[512]);
}

TEST_F(SplitImage, PartFilesCountOnlyBehindAFullBase) {
  // One block short of full, the base is taken as the whole image: the part still exists but adds
  // nothing to the count.
  fs::resize_file(base_, int64_t{kSplitBlocks} * 512 - 512);
  const std::string path = "{" + base_.string() + "}";
  EXPECT_EQ(GetBlockCount(AskerOf(batch_), path), kSplitBlocks - 1.0);
  ScriptedPrompter script;
  script.ExpectMessage("Disk Read out of range", kOK);
  ByteBuffer buf;
  EXPECT_EQ(ReadSCSIBlocks(AskerOf(script), path, kSplitBlocks + 2, 1, buf), kFailed);
}

TEST_F(SplitImage, MissingPartIsReported) {
  fs::remove(base_.string() + "1");
  ScriptedPrompter script;
  script.ExpectMessage("Multi Disk not available; Read out of range", kOK);
  ByteBuffer buf;
  // The base is full, so block kSplitBlocks + 2 should be in a part. Its absence gets a message of
  // its own, different from the plain out-of-range one.
  EXPECT_EQ(ReadSCSIBlocks(AskerOf(script), "{" + base_.string() + "}", kSplitBlocks + 2, 1, buf), kFailed);
  EXPECT_EQ(GetBlockCount(AskerOf(script), "{" + base_.string() + "}"), kSplitBlocks);
}

// A write that a part cannot hold, or into a part behind a part that is not full, is refused and leaves
// every file as it was.
TEST_F(SplitImage, WritesThePartsCannotHoldAreRefused) {
  const std::vector<uint8_t> second = Pattern(10 * 512);
  testsupport::WriteBytes(base_.string() + "2", second);
  const struct {
    const char* name;
    // Each row writes two blocks. The first covers blocks 9 and 10 of a part that has 10, numbered
    // from 0. The second would fit into part 2, but part 1 in front of it is not full.
    int64_t block;
  } rows[] = {{"past the end of part 1", int64_t{kSplitBlocks} + 9},
              {"into part 2 behind a short part 1", 2 * int64_t{kSplitBlocks} + 1}};
  for (const auto& r : rows) {
    ScriptedPrompter script;
    script.ExpectMessage("Disk Write out of range", kOK);
    ByteBuffer out(1024);
    std::fill(out.begin(), out.end(), 0x5A);
    EXPECT_EQ(WriteSCSIBlocks(AskerOf(script), "{" + base_.string() + "}", static_cast<int32_t>(r.block), 2, out),
              kFailed)
        << r.name;
    EXPECT_EQ(script.remaining(), 0u) << r.name;
    // Both parts are compared whole, so a write that was begun and then given up would show.
    EXPECT_EQ(testsupport::ReadBytes(base_.string() + "1"), part_) << r.name;
    EXPECT_EQ(testsupport::ReadBytes(base_.string() + "2"), second) << r.name;
  }
}

// The probe checks a block range against the medium before it sets aside memory for it.
TEST(BlockProbe, RangesBeyondTheMediumOrTheCapFailInOneLine) {
  TempDir dir;
  std::vector<uint8_t> img(2048 * 512);
  // Each block is filled with its own number modulo 256, so one byte tells which block was read.
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i / 512);
  testsupport::WriteBytes(dir / "m.img", img);
  const std::string path = (dir / "m.img").string();
  // The last two rows sit right at the limit: one block too many from the last block, and a start
  // just past it.
  const struct {
    const char* start;
    const char* count;
    const char* message;
  } refused[] = {
      {"0", "4000000", "beyond the 2048 blocks"},
      {"0", "100000000", "beyond the 2048 blocks"},
      {"2047", "2", "beyond the 2048 blocks"},
      {"2048", "1", "beyond the 2048 blocks"},
  };
  for (const auto& c : refused) {
    const auto r = testsupport::Probe({"blocks", path, c.start, c.count, "--raw"});
    EXPECT_EQ(r.exitCode, 2) << c.count;
    EXPECT_TRUE(r.out.empty()) << c.count;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The first newline is also the last character, so there is exactly one line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
  }
  const auto last = testsupport::Probe({"blocks", path, "2047", "1", "--raw"});
  ASSERT_EQ(last.exitCode, 0) << last.err;
  // The last block by itself is still allowed, which fixes the limit from the other side; its
  // bytes are 255.
  EXPECT_EQ(last.out, std::string(512, static_cast<char>(2047 % 256)));
  const auto missing = testsupport::Probe({"blocks", (dir / "none.img").string(), "0", "1"});
  EXPECT_NE(missing.exitCode, 0);

  // A medium of 4 GB (a sparse file) still gets no dump larger than the cap.
  { std::ofstream big(dir / "big.img", std::ios::binary); }
  // 4294967296 bytes are 8388608 blocks, so 4000000 blocks lie inside the medium and only the cap
  // can refuse them.
  fs::resize_file(dir / "big.img", uint64_t{8} << 29);
  const auto capped = testsupport::Probe({"blocks", (dir / "big.img").string(), "0", "4000000", "--raw"});
  EXPECT_EQ(capped.exitCode, 2);
  EXPECT_TRUE(capped.out.empty());
  EXPECT_NE(capped.err.find("at most"), std::string::npos) << capped.err;
}

}  // namespace
