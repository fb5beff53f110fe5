// A recording SCSI command object for tests: devices at host adapter / SCSI ID addresses, each backed by an
// image file in its own block length, answering INQUIRY, READ CAPACITY(10), READ(10) and WRITE(10) from and
// to that file. Every command sent (apart from the inquiries, which are counted) is recorded with its
// address, command bytes, length and outgoing data. Failures can be planted: device blocks that fail with a
// sense error, replies cut short, and a handler for any other command (SMDI SEND/RECEIVE and the like).
// Nothing here touches a real device. Tests hand it to the code under test as its command object (the
// block routes' scsi, or the parameter of the inquiry and SMDI routines).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/sgio.h"

namespace velunor {

class RecordingScsi : public ScsiCommand {
 public:
  struct Device {
    std::vector<uint8_t> inquiry;  // the INQUIRY reply (64 bytes)
    std::filesystem::path image;   // backing file; block a lies at byte a * blockLength
    uint32_t blockLength = 512;
    std::set<int64_t> badBlocks;   // device block addresses whose reads fail with a sense error
    int shortReplies = 0;          // the next reads deliver only half the data asked for
    int failCapacity = 0;          // the next READ CAPACITY commands fail with a sense error
    int failWrites = 0;            // the next writes fail with a sense error
    // Answers every other command: (command bytes, outgoing data, length asked) -> reply data. Throw
    // velunor::Error (ThrowScsiError) to fail.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&, const std::vector<uint8_t>&, uint32_t)> other;
  };
  struct Sent {
    int hostAdapter = 0;
    int scsiId = 0;
    std::vector<uint8_t> cdb;   // CDBSize bytes
    uint32_t length = 0;        // bytes asked for (in) or sent (out)
    bool out = false;
    std::vector<uint8_t> data;  // outgoing data
  };

  // Adds a device of peripheral type (0 disk, 5 CD-ROM) with the vendor/product text at bytes 8-31.
  Device& AddDevice(int hostAdapter, int scsiId, std::filesystem::path image, uint32_t blockLength = 512,
                    int type = 0, const std::string& product = "VELUNOR FAKE DISK");
  Device* Find(int hostAdapter, int scsiId);

  std::vector<uint8_t> Inquiry() override;
  std::vector<uint8_t> ExecuteIn(uint32_t length) override;
  void ExecuteOut(const uint8_t* data, uint32_t length) override;
  std::vector<uint8_t> SenseBuffer() override { return sense_; }
  int AdapterCount() override { return adapterCount; }
  std::string HostAdapterName() override { return "fake" + std::to_string(HostAdapter); }

  std::vector<Sent> sent;
  int inquiries = 0;
  int adapterCount = 1;

  // The READ(10) / WRITE(10) address and count of a recorded command block.
  static uint32_t CdbAddress(const std::vector<uint8_t>& cdb);
  static uint32_t CdbCount(const std::vector<uint8_t>& cdb);

 private:
  Device& Current();
  [[noreturn]] void SenseFail();
  std::map<std::pair<int, int>, Device> devices_;
  std::vector<uint8_t> sense_;
};

}  // namespace velunor
