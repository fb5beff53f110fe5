// SG_IO transport of the SCSI command object. The address (host adapter, SCSI ID) is mapped to the generic
// device of that host and target through sysfs; each command is one SG_IO ioctl with a time limit.
#include "platform/sgio.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "foundation/error.h"

namespace velunor {

namespace fs = std::filesystem;

void ThrowScsiError(int32_t number, int32_t systemError) {
  // Stays in use for numbers without a case below; the number itself is still thrown unchanged.
  const char* text = "General internal error";
  switch (number) {
    case scsierr::kBusTimeout: text = kScsiBusTimeout; break;
    case scsierr::kSense: text = "Sense SCSI error"; break;
    case scsierr::kBufferTooBig: text = "Buffer too big for ASPI"; break;
    default: break;
  }
  throw Error(number, text, "ScsiCommand", systemError);
}

namespace {

// Keeps a file descriptor for the length of one command.
struct Fd {
  // Stays -1 until an open succeeds. The destructor also runs when ThrowScsiError leaves Run, so
  // error paths need no close of their own.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

SgioScsi& SystemScsi() {
  static SgioScsi scsi;
  return scsi;
}

std::optional<ScsiAddress> ParseScsiAddress(const std::string& text) {
  ScsiAddress a;
  char tail = 0;
  // The extra %c catches trailing text: "2:0:4:0" converts 4 items, "2:0:4:0x" converts 5 and
  // "2:0:4" only 3, so just the first is accepted.
  if (std::sscanf(text.c_str(), "%d:%d:%d:%d%c", &a.host, &a.channel, &a.target, &a.lun, &tail) != 4)
    return std::nullopt;
  // Needed because %d also accepts a minus sign.
  if (a.host < 0 || a.channel < 0 || a.target < 0 || a.lun < 0) return std::nullopt;
  return a;
}

fs::path FindSgDevice(const fs::path& sysRoot, int hostAdapter, int scsiId) {
  std::error_code ec;
  fs::path best;
  int bestChannel = -1;
  const fs::path dir = sysRoot / "class" / "scsi_generic";
  // The error_code forms do not throw, so a missing or unreadable class folder ends the loop and
  // gives an empty path.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path link = it->path() / "device";
    std::error_code lec;
    // The last part of the link's target is the H:C:T:L address. If the link cannot be read as
    // one, the resolved path is tried instead, and an entry that fails both ways is skipped.
    fs::path target = fs::read_symlink(link, lec);
    if (lec) target = fs::canonical(link, lec);
    if (lec) continue;
    auto addr = ParseScsiAddress(target.filename().string());
    if (!addr || addr->host != hostAdapter || addr->target != scsiId || addr->lun != 0) continue;
    // Directory order is unspecified, so the lowest channel is tracked explicitly: channel 1 found
    // first is replaced when channel 0 turns up.
    if (bestChannel < 0 || addr->channel < bestChannel) {
      bestChannel = addr->channel;
      best = fs::path("/dev") / it->path().filename();
    }
  }
  return best;
}

uint32_t SgioScsi::Run(const uint8_t* cdb, int cdbLen, int direction, uint8_t* data, uint32_t length) {
  // Cleared before any check can throw, so SenseBuffer never shows the sense data of an earlier
  // command.
  sense_.clear();
  if (length > kMaxTransfer) ThrowScsiError(scsierr::kBufferTooBig);
  const fs::path node = FindSgDevice(sysRoot_, HostAdapter, SCSIID);
  if (node.empty()) ThrowScsiError(scsierr::kBusTimeout);
  Fd f;
  f.fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // Falls back to read-only when the node cannot be opened for writing, except for commands that
  // send data to the device.
  if (f.fd < 0 && direction != SG_DXFER_TO_DEV) f.fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The node can vanish between the sysfs lookup and the open; that counts as nobody answering,
  // like an address that was not found.
  if (f.fd < 0) ThrowScsiError(errno == ENOENT || errno == ENXIO ? scsierr::kBusTimeout : scsierr::kInternal, errno);

  uint8_t cmd[16] = {};
  uint8_t senseBytes[32] = {};
  for (int i = 0; i < cdbLen && i < 16; ++i) cmd[i] = cdb[i];
  sg_io_hdr_t h{};
  h.interface_id = 'S';
  h.cmd_len = static_cast<unsigned char>(cdbLen);
  h.cmdp = cmd;
  h.dxfer_direction = length ? direction : SG_DXFER_NONE;
  h.dxferp = data;
  h.dxfer_len = length;
  h.sbp = senseBytes;
  h.mx_sb_len = sizeof senseBytes;
  h.timeout = timeoutMs_;
  // A negative result means the request itself was refused. Failures of the device or the
  // transport arrive in the status fields checked below.
  if (::ioctl(f.fd, SG_IO, &h) < 0) ThrowScsiError(scsierr::kInternal, errno);
  // Stored before the status checks, so a caller that catches the sense error can still read the
  // details.
  if (h.sb_len_wr > 0) sense_.assign(senseBytes, senseBytes + h.sb_len_wr);
  // Host status: 1 no connection, 3 the command ran out of its time limit, 4 bad target.
  if (h.host_status == 0x01 || h.host_status == 0x03 || h.host_status == 0x04) ThrowScsiError(scsierr::kBusTimeout);
  if (h.host_status != 0) ThrowScsiError(scsierr::kInternal, h.host_status);
  // Must come before the general driver check below, which would otherwise report status 0x08 as
  // an internal error.
  if ((h.masked_status & 0x7f) != 0 || (h.driver_status & 0x0f) == 0x08 /* DRIVER_SENSE */)
    ThrowScsiError(scsierr::kSense);
  if (h.driver_status & 0x0f) ThrowScsiError(scsierr::kInternal, h.driver_status);
  // The residual is the part that was not transferred: 64 bytes requested with a residual of 28
  // gives 36. A negative residual counts as 0, and one larger than the request gives 0 bytes.
  const int resid = h.resid < 0 ? 0 : h.resid;
  return length > static_cast<uint32_t>(resid) ? length - static_cast<uint32_t>(resid) : 0;
}

std::vector<uint8_t> SgioScsi::Inquiry() {
  // Uses its own command block, so the caller's CDB and CDBSize stay as they are. Byte 4 is the
  // allocation length and must match the 64-byte buffer.
  const uint8_t cdb[6] = {0x12, 0, 0, 0, 64, 0};
  std::vector<uint8_t> data(64, 0);
  const uint32_t n = Run(cdb, 6, SG_DXFER_FROM_DEV, data.data(), 64);
  data.resize(n);
  return data;
}

std::vector<uint8_t> SgioScsi::ExecuteIn(uint32_t length) {
  // Run checks this too, but only after the buffer would have been allocated.
  if (length > kMaxTransfer) ThrowScsiError(scsierr::kBufferTooBig);
  std::vector<uint8_t> data(length, 0);
  // The smaller of the two sizes is sent, so a CDBSize left at 10 with a 6-byte CDB does not read
  // past the vector.
  const uint32_t n = Run(CDB.data(), std::min<int>(CDBSize, static_cast<int>(CDB.size())), SG_DXFER_FROM_DEV,
                         data.data(), length);
  data.resize(n);
  return data;
}

void SgioScsi::ExecuteOut(const uint8_t* data, uint32_t length) {
  std::vector<uint8_t> copy(data, data + length);  // SG_IO takes a non-const buffer
  Run(CDB.data(), std::min<int>(CDBSize, static_cast<int>(CDB.size())), SG_DXFER_TO_DEV, copy.data(), length);
}

int SgioScsi::AdapterCount() {
  std::error_code ec;
  int count = 0;
  for (fs::directory_iterator it(sysRoot_ / "class" / "scsi_host", ec), end; !ec && it != end; it.increment(ec))
    ++count;
  return count;
}

std::string SgioScsi::HostAdapterName() {
  std::ifstream in(sysRoot_ / "class" / "scsi_host" / ("host" + std::to_string(HostAdapter)) / "proc_name");
  std::string name;
  // A missing file leaves the name empty.
  std::getline(in, name);
  return name;
}

}  // namespace velunor
