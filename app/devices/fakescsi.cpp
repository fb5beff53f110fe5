// The recording SCSI command object of the tests (see fakescsi.h).
#include "devices/fakescsi.h"

#include <algorithm>
#include <fstream>

#include "foundation/error.h"

namespace velunor {

namespace fs = std::filesystem;

RecordingScsi::Device& RecordingScsi::AddDevice(int hostAdapter, int scsiId, fs::path image, uint32_t blockLength,
                                                int type, const std::string& product) {
  Device d;
  d.inquiry.assign(64, 0);
  d.inquiry[0] = static_cast<uint8_t>(type);
  // Counts the reply bytes after this one: 5 + 59 = 64.
  d.inquiry[4] = 59;
  // Text shorter than 24 characters is padded with spaces and longer text is cut; the default
  // product leaves 7 spaces.
  for (size_t i = 0; i < 24; ++i) d.inquiry[8 + i] = i < product.size() ? static_cast<uint8_t>(product[i]) : ' ';
  d.image = std::move(image);
  d.blockLength = blockLength;
  // An address used before gets its device replaced, counters and handler included. The map keeps
  // its elements in place, so the returned reference stays valid while other devices are added.
  return devices_[{hostAdapter, scsiId}] = std::move(d);
}

RecordingScsi::Device* RecordingScsi::Find(int hostAdapter, int scsiId) {
  auto it = devices_.find({hostAdapter, scsiId});
  return it == devices_.end() ? nullptr : &it->second;
}

RecordingScsi::Device& RecordingScsi::Current() {
  Device* d = Find(HostAdapter, SCSIID);
  if (!d) ThrowScsiError(scsierr::kBusTimeout);
  return *d;
}

// The sense bytes are stored before the throw, so that a caller that catches the error can fetch
// them with SenseBuffer; the next command clears them.
void RecordingScsi::SenseFail() {
  // Fixed-format sense: medium error, unrecovered read error.
  sense_ = {0x70, 0, 0x03, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x11, 0};
  ThrowScsiError(scsierr::kSense);
}

// Big-endian from bytes 2 to 5: 00 00 01 2C is block 300. A command block too short to hold the
// address gives 0.
uint32_t RecordingScsi::CdbAddress(const std::vector<uint8_t>& cdb) {
  if (cdb.size() < 6) return 0;
  return (uint32_t{cdb[2]} << 24) | (uint32_t{cdb[3]} << 16) | (uint32_t{cdb[4]} << 8) | cdb[5];
}

uint32_t RecordingScsi::CdbCount(const std::vector<uint8_t>& cdb) {
  if (cdb.size() < 9) return 0;
  return (uint32_t{cdb[7]} << 8) | cdb[8];
}

std::vector<uint8_t> RecordingScsi::Inquiry() {
  // Counted before the device is looked up, so an inquiry to an empty address counts too.
  ++inquiries;
  sense_.clear();
  return Current().inquiry;
}

std::vector<uint8_t> RecordingScsi::ExecuteIn(uint32_t length) {
  sense_.clear();
  std::vector<uint8_t> cdb(CDB.begin(), CDB.begin() + std::min<size_t>(CDB.size(), static_cast<size_t>(CDBSize)));
  // Recorded before the device is looked up, so commands to an absent device and planted failures
  // show up in sent as well.
  sent.push_back({HostAdapter, SCSIID, cdb, length, false, {}});
  Device& d = Current();
  const uint8_t op = cdb.empty() ? 0 : cdb[0];
  std::error_code ec;
  const auto fileSize = static_cast<int64_t>(fs::file_size(d.image, ec));
  if (op == 0x25) {
    if (d.failCapacity > 0) {
      --d.failCapacity;
      SenseFail();
    }
    const int64_t blocks = ec ? 0 : fileSize / d.blockLength;
    // The reply carries the last address, not the count: 1474560 bytes in 512-byte blocks give
    // 2879. A missing or empty image gives 0.
    const uint32_t last = blocks > 0 ? static_cast<uint32_t>(blocks - 1) : 0;
    std::vector<uint8_t> r = {static_cast<uint8_t>(last >> 24), static_cast<uint8_t>(last >> 16),
                              static_cast<uint8_t>(last >> 8), static_cast<uint8_t>(last),
                              static_cast<uint8_t>(d.blockLength >> 24), static_cast<uint8_t>(d.blockLength >> 16),
                              static_cast<uint8_t>(d.blockLength >> 8), static_cast<uint8_t>(d.blockLength)};
    r.resize(std::min<size_t>(r.size(), length));
    return r;
  }
  if (op == 0x28) {
    const uint32_t lba = CdbAddress(cdb), n = CdbCount(cdb);
    // One bad block anywhere in the range fails the whole read, without partial data.
    for (uint32_t i = 0; i < n; ++i)
      if (d.badBlocks.count(static_cast<int64_t>(lba) + i)) SenseFail();
    // Zeros stand in for whatever the file does not supply, so a read past its end still has its
    // full length.
    std::vector<uint8_t> data(static_cast<size_t>(n) * d.blockLength, 0);
    std::ifstream in(d.image, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(lba) * d.blockLength);
    if (in) in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    data.resize(std::min<size_t>(data.size(), length));
    if (d.shortReplies > 0) {
      --d.shortReplies;
      // Halved after the cut to the requested length: 2048 bytes become 1024.
      data.resize(data.size() / 2);
    }
    return data;
  }
  if (d.other) return d.other(cdb, {}, length);
  SenseFail();
}

void RecordingScsi::ExecuteOut(const uint8_t* data, uint32_t length) {
  sense_.clear();
  std::vector<uint8_t> cdb(CDB.begin(), CDB.begin() + std::min<size_t>(CDB.size(), static_cast<size_t>(CDBSize)));
  std::vector<uint8_t> bytes(data, data + length);
  sent.push_back({HostAdapter, SCSIID, cdb, length, true, bytes});
  Device& d = Current();
  const uint8_t op = cdb.empty() ? 0 : cdb[0];
  if (op == 0x2A) {
    if (d.failWrites > 0) {
      --d.failWrites;
      SenseFail();
    }
    const uint32_t lba = CdbAddress(cdb), n = CdbCount(cdb);
    std::error_code ec;
    const auto fileSize = static_cast<int64_t>(fs::file_size(d.image, ec));
    // The data must fill exactly n blocks and end inside the file, so a write cannot make the
    // image grow.
    if (ec || static_cast<uint64_t>(n) * d.blockLength != length ||
        (static_cast<int64_t>(lba) + n) * d.blockLength > fileSize)
      SenseFail();
    // Opening for input and output keeps the existing contents; output alone would truncate the
    // image.
    std::fstream out(d.image, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(lba) * d.blockLength);
    out.write(reinterpret_cast<const char*>(data), length);
    if (!out) SenseFail();
    return;
  }
  if (d.other) {
    // The handler's reply is dropped, since a write returns nothing; an error it throws still
    // reaches the caller.
    d.other(cdb, bytes, 0);
    return;
  }
  SenseFail();
}

}  // namespace velunor
