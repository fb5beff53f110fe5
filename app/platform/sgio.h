// The SCSI command object: the one way the program sends SCSI and ATAPI commands to a device (the block
// layer, the device inquiry and the SMDI transfer all go through it). It keeps the address and the command
// block of the next command as properties, in the calling order the callers rely on:
//
//   scsi.HostAdapter = 0; scsi.SCSIID = 4;      then  scsi.Inquiry()
//   scsi.CDBSize = 10; scsi.CDB = {0x28, ...};  then  scsi.ExecuteIn(bytes) / scsi.ExecuteOut(data, bytes)
//
// The address properties keep their values between commands; every caller sets them before each command.
// Failures are thrown as velunor::Error with the numbers below (1000 and up); callers tell them from other
// errors by the number and treat "SCSI bus timeout" (nobody answers at the address) apart.
//
// Two implementations: SgioScsi (Linux SG_IO over /dev/sg*, every command with a time limit) and the
// recording fake of the tests (devices/fakescsi.h). Callers hand the object down; the program's is
// SystemScsi().
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velunor {

namespace scsierr {
inline constexpr int32_t kBusTimeout = 1000;    // "SCSI bus timeout": no device answers at that address
inline constexpr int32_t kSense = 1001;         // "Sense SCSI error": the device reported CHECK CONDITION
inline constexpr int32_t kBufferTooBig = 1002;  // "Buffer too big for ASPI"
inline constexpr int32_t kInternal = 1003;      // "General internal error" (and up)
}  // namespace scsierr
inline constexpr const char* kScsiBusTimeout = "SCSI bus timeout";

// Throws the error of one of the numbers above with its standard description.
[[noreturn]] void ThrowScsiError(int32_t number, int32_t systemError = 0);

class ScsiCommand {
 public:
  virtual ~ScsiCommand() = default;

  // Properties of the next command.
  int HostAdapter = 0;
  int SCSIID = 0;
  int CDBSize = 10;
  std::vector<uint8_t> CDB;  // the command bytes; only the first CDBSize are sent

  // The INQUIRY data of the device at HostAdapter/SCSIID (byte 0 the peripheral byte, 5 for a CD-ROM;
  // bytes 8-31 vendor and product).
  virtual std::vector<uint8_t> Inquiry() = 0;
  // Sends CDB and returns the data the device delivered (at most length bytes).
  virtual std::vector<uint8_t> ExecuteIn(uint32_t length) = 0;
  // Sends CDB with length bytes of data.
  virtual void ExecuteOut(const uint8_t* data, uint32_t length) = 0;
  // The sense data of the last command (empty when there was none).
  virtual std::vector<uint8_t> SenseBuffer() = 0;
  virtual int AdapterCount() = 0;
  // The name of the adapter in HostAdapter.
  virtual std::string HostAdapterName() = 0;
};

class SgioScsi;
// The SG_IO command object of the machine's devices (sysfs at /sys), made on first use.
SgioScsi& SystemScsi();

// "H:C:T:L" (the name of a SCSI device in sysfs) into its four numbers.
struct ScsiAddress {
  int host = 0, channel = 0, target = 0, lun = 0;
};
std::optional<ScsiAddress> ParseScsiAddress(const std::string& text);

// The generic device node (/dev/sgN) of host adapter / target ID, lun 0, found through
// sysRoot/class/scsi_generic/sgN/device -> .../H:C:T:L. Channel 0 is preferred. Empty when none.
std::filesystem::path FindSgDevice(const std::filesystem::path& sysRoot, int hostAdapter, int scsiId);

// SG_IO over /dev/sg*. Every command carries the time limit (default 30 s); a command that runs out of it,
// or a device that is gone, is reported as an error instead of blocking the caller.
class SgioScsi : public ScsiCommand {
 public:
  explicit SgioScsi(std::filesystem::path sysRoot = "/sys", unsigned timeoutMs = 30000)
      : sysRoot_(std::move(sysRoot)), timeoutMs_(timeoutMs) {}

  std::vector<uint8_t> Inquiry() override;
  std::vector<uint8_t> ExecuteIn(uint32_t length) override;
  void ExecuteOut(const uint8_t* data, uint32_t length) override;
  std::vector<uint8_t> SenseBuffer() override { return sense_; }
  int AdapterCount() override;
  std::string HostAdapterName() override;

  // Largest single transfer accepted (bytes); larger requests give kBufferTooBig.
  static constexpr uint32_t kMaxTransfer = 16u << 20;

 private:
  // Sends one command; returns the bytes transferred.
  uint32_t Run(const uint8_t* cdb, int cdbLen, int direction, uint8_t* data, uint32_t length);
  std::filesystem::path sysRoot_;
  unsigned timeoutMs_;
  std::vector<uint8_t> sense_;
};

}  // namespace velunor
