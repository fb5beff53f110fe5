// The native raw block transfer over a fake transport, and the sysfs lookup of the SG_IO layer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "block/transfer.h"
#include "durnix/durnix.h"
#include "foundation/error.h"
#include "platform/sgio.h"
#include "support/test_support.h"

namespace {

namespace blk = durnix::block;

// Checks the raw block transfer by looking at the command bytes it hands to a fake transport and
// at the data that ends up in the caller's buffer. The fake answers inquiries with a settable
// device type, records the other commands and fills reads with numbered 512-byte pieces, so a
// buffer shows which piece it came from. The last test builds a small sysfs tree and looks up
// generic SCSI nodes in it.
struct FakeTransport : blk::Transport {
  int type = 0;           // peripheral byte
  bool inquiryFails = false;
  int32_t readStatus = blk::kStatusDone;
  struct Cmd {
    std::vector<uint8_t> cdb;
    bool out;
    std::vector<uint8_t> data;
  };
  std::vector<Cmd> cmds;
  int32_t Execute(int32_t, int32_t, const uint8_t* cdb, int len, bool out, uint8_t* data, uint32_t n) override {
    std::vector<uint8_t> c(cdb, cdb + len);
    if (c[0] == 0x12) {
      if (inquiryFails) return DURNIX_BLOCK_NO_DEVICE;
      std::memset(data, 0, n);
      data[0] = static_cast<uint8_t>(type);
      return blk::kStatusDone;
    }
    // Inquiries return before this, so cmds holds just the transfers. The data is copied because
    // the pointer is the caller's.
    cmds.push_back({c, out, out ? std::vector<uint8_t>(data, data + n) : std::vector<uint8_t>{}});
    if (!out)
      for (uint32_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i / 512 + 1);  // 512-byte piece number
    // A failing read status comes back after the data was already filled in, which lets a test see
    // whether those bytes reach the caller.
    return c[0] == 0x28 ? readStatus : blk::kStatusDone;
  }
};

struct CdCase {
  int32_t block, count;
  std::vector<uint8_t> cdb;
  uint8_t firstPiece;  // the 512-byte piece of the sectors that lands first in the buffer
};

class RawCdRead : public ::testing::TestWithParam<CdCase> {};

TEST_P(RawCdRead, AddressesSectorsAndCopiesFromTheOffset) {
  const auto& c = GetParam();
  FakeTransport t;
  t.type = 5;
  std::vector<uint8_t> buf(static_cast<size_t>(c.count) * 512);
  ASSERT_EQ(blk::ReadBlocks(t, 0, 3, c.block, c.count, buf.data(), static_cast<int32_t>(buf.size())), 0);
  ASSERT_EQ(t.cmds.size(), 1u);
  EXPECT_EQ(t.cmds[0].cdb, c.cdb);
  EXPECT_EQ(buf[0], c.firstPiece);
  EXPECT_EQ(buf.back(), c.firstPiece + c.count - 1);
}

// CD sectors hold four 512-byte blocks. Block 9 is in sector 9 / 4 = 2 at offset 1, so piece 2
// lands first. Blocks 2 to 41 touch sectors 0 to 10, which makes 11 sectors starting with piece 3.
INSTANTIATE_TEST_SUITE_P(Cases, RawCdRead,
                         ::testing::Values(CdCase{8, 4, {0x28, 2, 0, 0, 0, 2, 0, 0, 1, 0}, 1},
                                           CdCase{9, 3, {0x28, 2, 0, 0, 0, 2, 0, 0, 1, 0}, 2},
                                           CdCase{2, 40, {0x28, 2, 0, 0, 0, 0, 0, 0, 11, 0}, 3}));

TEST(RawBlock, DiskReadAndFailedInquiryUse512ByteAddressing) {
  FakeTransport t;
  // When the inquiry fails the device is treated as a disk, so block 9 goes into the command
  // unchanged.
  t.inquiryFails = true;
  std::vector<uint8_t> buf(3 * 512);
  ASSERT_EQ(blk::ReadBlocks(t, 0, 1, 9, 3, buf.data(), 3 * 512), 0);
  EXPECT_EQ(t.cmds[0].cdb, (std::vector<uint8_t>{0x28, 2, 0, 0, 0, 9, 0, 0, 3, 0}));
  t.readStatus = DURNIX_BLOCK_ERROR;
  std::fill(buf.begin(), buf.end(), 0xEE);
  EXPECT_EQ(blk::ReadBlocks(t, 0, 1, 9, 3, buf.data(), 3 * 512), DURNIX_BLOCK_ERROR);
  EXPECT_EQ(buf[0], 0xEE);  // a failed read copies nothing
  // Three blocks need 1536 bytes; a buffer length of 1000 is rejected.
  EXPECT_EQ(blk::ReadBlocks(t, 0, 1, 9, 3, buf.data(), 1000), DURNIX_BLOCK_INVALID_COMMAND);
}

TEST(RawBlock, WriteSendsTheCallersDataAndRefusesCdRom) {
  FakeTransport t;
  std::vector<uint8_t> buf(1024);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 5);
  const auto copy = buf;
  ASSERT_EQ(blk::WriteBlocks(t, 0, 1, 7, 2, buf.data(), 1024), 0);
  ASSERT_EQ(t.cmds.size(), 1u);
  EXPECT_EQ(t.cmds[0].cdb, (std::vector<uint8_t>{0x2A, 2, 0, 0, 0, 7, 0, 0, 2, 0}));
  EXPECT_TRUE(t.cmds[0].out);
  EXPECT_EQ(t.cmds[0].data, copy);
  EXPECT_EQ(buf, copy);
  t.type = 5;
  t.cmds.clear();
  EXPECT_NE(blk::WriteBlocks(t, 0, 1, 7, 2, buf.data(), 1024), 0);
  // The refusal comes before anything is sent to the device.
  EXPECT_TRUE(t.cmds.empty());
}

TEST(RawBlock, InquiryReturnsThePeripheralByte) {
  FakeTransport t;
  // The high bit is set to show that the byte is returned whole, not reduced to the type 5.
  t.type = 0x85;
  uint8_t buf[64];
  EXPECT_EQ(blk::InquiryDevice(t, buf, 64, 0, 1), 0x85);
  t.inquiryFails = true;
  EXPECT_EQ(blk::InquiryDevice(t, buf, 64, 0, 1), DURNIX_BLOCK_NO_DEVICE);
}

TEST(Sgio, FindsTheGenericNodeOfAnAddressInSysfs) {
  namespace fs = std::filesystem;
  testsupport::TempDir sys;
  // Mirrors sysfs: the node's device link leads to a directory named host:channel:target:LUN.
  auto add = [&](const std::string& sg, const std::string& addr) {
    fs::create_directories(sys / ("devices/" + addr));
    fs::create_directories(sys / ("class/scsi_generic/" + sg));
    fs::create_symlink(sys / ("devices/" + addr), sys / ("class/scsi_generic/" + sg + "/device"));
  };
  add("sg0", "2:0:0:0");
  add("sg1", "2:1:4:0");
  add("sg2", "2:0:4:0");
  add("sg3", "3:0:4:1");
  // sg1 has the same host and target but sits on channel 1, so it is passed over. sg3 below is not
  // found because its LUN is 1.
  EXPECT_EQ(velunor::FindSgDevice(sys.path(), 2, 4), "/dev/sg2");
  EXPECT_EQ(velunor::FindSgDevice(sys.path(), 2, 0), "/dev/sg0");
  EXPECT_EQ(velunor::FindSgDevice(sys.path(), 3, 4), "");
  EXPECT_FALSE(velunor::ParseScsiAddress("1:2:3"));
  velunor::SgioScsi scsi(sys.path(), 1000);
  scsi.HostAdapter = 5;
  try {
    scsi.Inquiry();
    FAIL() << "no device at 5:0";
  } catch (const velunor::Error& e) {
    EXPECT_EQ(e.number(), velunor::scsierr::kBusTimeout);
    EXPECT_EQ(e.description(), "SCSI bus timeout");
  }
}

}  // namespace
