// Raw block transfer over a transport (see transfer.h) and the SG_IO transport.
#include "block/transfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "durnix/durnix.h"

namespace durnix::block {

namespace {

constexpr int32_t kBlock = 512;
constexpr int32_t kCdSector = 2048;

void Address10(uint8_t* cdb, uint8_t op, uint32_t address, uint32_t length) {
  const uint8_t c[10] = {op, 0x02, static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
                         static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), 0,
                         static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0};
  std::memcpy(cdb, c, 10);
}

// The peripheral byte, or -1 when the inquiry failed.
int32_t DeviceType(Transport& t, int32_t ha, int32_t id) {
  uint8_t inq[64] = {};
  const uint8_t cdb[6] = {0x12, 0, 0, 0, 0x40, 0};
  return t.Execute(ha, id, cdb, 6, false, inq, sizeof inq) == kStatusDone ? inq[0] : -1;
}

// ---- SG_IO ----------------------------------------------------------------------------------------------

// /dev/sgN of host ha, target id, lun 0 (lowest channel); "" when none.
std::string FindNode(int32_t ha, int32_t id, bool& anyGeneric) {
  anyGeneric = false;
  std::string best;
  int bestChannel = INT_MAX;
  DIR* d = ::opendir("/sys/class/scsi_generic");
  if (!d) return best;
  anyGeneric = true;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string link = std::string("/sys/class/scsi_generic/") + e->d_name + "/device";
    char target[PATH_MAX] = {};
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const char* base = std::strrchr(target, '/');
    base = base ? base + 1 : target;
    int h = 0, c = 0, t = 0, l = 0;
    char tail = 0;
    if (std::sscanf(base, "%d:%d:%d:%d%c", &h, &c, &t, &l, &tail) != 4) continue;
    if (h == ha && t == id && l == 0 && c < bestChannel) {
      bestChannel = c;
      best = std::string("/dev/") + e->d_name;
    }
  }
  ::closedir(d);
  return best;
}

class SgIo : public Transport {
 public:
  int32_t Execute(int32_t ha, int32_t id, const uint8_t* cdb, int cdbLength, bool toDevice, uint8_t* data,
                  uint32_t length) override {
    bool anyGeneric = false;
    const std::string node = FindNode(ha, id, anyGeneric);
    if (node.empty()) return anyGeneric ? DURNIX_BLOCK_NO_DEVICE : DURNIX_BLOCK_NO_TRANSPORT;
    const int fd = ::open(node.c_str(), (toDevice ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return DURNIX_BLOCK_NO_DEVICE;
    uint8_t cmd[16] = {};
    std::memcpy(cmd, cdb, static_cast<size_t>(cdbLength > 16 ? 16 : cdbLength));
    uint8_t sense[32] = {};
    sg_io_hdr_t h{};
    h.interface_id = 'S';
    h.cmd_len = static_cast<unsigned char>(cdbLength);
    h.cmdp = cmd;
    h.dxfer_direction = length == 0 ? SG_DXFER_NONE : (toDevice ? SG_DXFER_TO_DEV : SG_DXFER_FROM_DEV);
    h.dxferp = data;
    h.dxfer_len = length;
    h.sbp = sense;
    h.mx_sb_len = sizeof sense;
    h.timeout = 30000;  // ms: a device that never answers is reported, not waited for
    const int r = ::ioctl(fd, SG_IO, &h);
    ::close(fd);
    if (r < 0) return DURNIX_BLOCK_ERROR;
    if (h.host_status == 0x03) return DURNIX_BLOCK_ABORTED;  // ran out of its time limit
    if (h.host_status == 0x01 || h.host_status == 0x04) return DURNIX_BLOCK_NO_DEVICE;
    if (h.host_status != 0 || (h.masked_status & 0x7f) != 0 || (h.driver_status & 0x0f) != 0)
      return DURNIX_BLOCK_ERROR;
    // A read that delivered fewer bytes than asked is not a whole transfer.
    if (!toDevice && cmd[0] == 0x28 && h.resid > 0) return DURNIX_BLOCK_ERROR;
    return kStatusDone;
  }
};

}  // namespace

Transport& SgTransport() {
  static SgIo sg;
  return sg;
}

int32_t ReadBlocks(Transport& t, int32_t ha, int32_t id, int32_t block, int32_t count, uint8_t* buffer,
                   int32_t bufferBytes) {
  if (buffer == nullptr || block < 0 || count <= 0 || count > 65535 ||
      static_cast<int64_t>(bufferBytes) < static_cast<int64_t>(count) * kBlock)
    return DURNIX_BLOCK_INVALID_COMMAND;
  const bool cd = DeviceType(t, ha, id) == 5;
  uint32_t address = static_cast<uint32_t>(block), length = static_cast<uint32_t>(count);
  uint32_t offset = 0, dataBytes = length * kBlock;
  if (cd) {
    address = static_cast<uint32_t>(block) / 4;
    offset = static_cast<uint32_t>(block) % 4;
    length = (offset + static_cast<uint32_t>(count) + 3) / 4;
    dataBytes = length * kCdSector;
  }
  uint8_t cdb[10];
  Address10(cdb, 0x28, address, length);
  std::vector<uint8_t> data(dataBytes, 0);
  const int32_t status = t.Execute(ha, id, cdb, 10, false, data.data(), dataBytes);
  if (status != kStatusDone) return status;
  std::memcpy(buffer, data.data() + offset * kBlock, static_cast<size_t>(count) * kBlock);
  return DURNIX_BLOCK_DONE;
}

int32_t WriteBlocks(Transport& t, int32_t ha, int32_t id, int32_t block, int32_t count, const uint8_t* buffer,
                    int32_t bufferBytes) {
  if (buffer == nullptr || block < 0 || count <= 0 || count > 65535 ||
      static_cast<int64_t>(bufferBytes) < static_cast<int64_t>(count) * kBlock)
    return DURNIX_BLOCK_INVALID_COMMAND;
  // A CD-ROM counts 2048-byte sectors: a 512-byte block write would land elsewhere. Refused.
  if (DeviceType(t, ha, id) == 5) return DURNIX_BLOCK_INVALID_COMMAND;
  uint8_t cdb[10];
  Address10(cdb, 0x2A, static_cast<uint32_t>(block), static_cast<uint32_t>(count));
  std::vector<uint8_t> data(buffer, buffer + static_cast<size_t>(count) * kBlock);  // the caller's data goes out
  const int32_t status = t.Execute(ha, id, cdb, 10, true, data.data(), static_cast<uint32_t>(data.size()));
  return status == kStatusDone ? DURNIX_BLOCK_DONE : status;
}

int32_t InquiryDevice(Transport& t, uint8_t* buffer, int32_t bufferBytes, int32_t ha, int32_t id) {
  if (buffer == nullptr || bufferBytes < 64) return DURNIX_BLOCK_INVALID_COMMAND;
  uint8_t inq[64] = {};
  const uint8_t cdb[6] = {0x12, 0, 0, 0, 0x40, 0};
  const int32_t status = t.Execute(ha, id, cdb, 6, false, inq, sizeof inq);
  if (status != kStatusDone) return status;
  std::memcpy(buffer, inq, 64);
  return inq[0];
}

}  // namespace durnix::block
