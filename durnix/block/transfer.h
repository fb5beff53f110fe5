// Raw 512-byte block transfer behind RBinDLL, WBinDLL and GetDiskDeviceInfoinDLL.
//
// One transfer: an INQUIRY first (unless the transfer is the inquiry) to learn the device type; a CD-ROM
// (peripheral byte exactly 5) is addressed in 2048-byte sectors: sector = block / 4, offset = block mod 4,
// sectors = (offset + count + 3) / 4, and the asked blocks are cut out of the sectors read. Commands:
//   READ(10)   28 02 L3 L2 L1 L0 00 N1 N0 00     WRITE(10)  2A 02 ...     INQUIRY  12 00 00 00 40 00
// Writes to a CD-ROM are refused before anything is sent.
//
// Results: 0 done; otherwise the status of the failed command (DURNIX_BLOCK_*), -1 when there is no way to
// reach SCSI devices on this machine.
#pragma once

#include <cstdint>
#include <vector>

namespace durnix::block {

// Status of one command, as the transport reports it.
inline constexpr int32_t kStatusDone = 1;

class Transport {
 public:
  virtual ~Transport() = default;
  // Sends cdb to the device at hostAdapter/targetId. toDevice: data goes out (length bytes), else comes in
  // (up to length bytes into data). Returns kStatusDone or a failure status (2 aborted, 4 error, 0x80
  // invalid command, 0x81 invalid adapter, 0x82 no device, -1 no transport).
  virtual int32_t Execute(int32_t hostAdapter, int32_t targetId, const uint8_t* cdb, int cdbLength, bool toDevice,
                          uint8_t* data, uint32_t length) = 0;
};

// SG_IO over /dev/sg* (sysfs maps host and target to the device node); every command has a 30 s limit and
// a command that runs out of it is reported as aborted.
// The exports' transport.
Transport& SgTransport();

int32_t ReadBlocks(Transport& t, int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count,
                   uint8_t* buffer, int32_t bufferBytes);
int32_t WriteBlocks(Transport& t, int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count,
                    const uint8_t* buffer, int32_t bufferBytes);
// The peripheral byte (0..255) after copying 64 bytes of inquiry data into buffer; else the failure status.
int32_t InquiryDevice(Transport& t, uint8_t* buffer, int32_t bufferBytes, int32_t hostAdapter, int32_t targetId);

}  // namespace durnix::block
