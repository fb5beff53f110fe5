// The walk of WaveFrame disks (family 352): the instruments, then the signals, of the disk's file records.
//
// A record is 4,096 bytes (8 blocks); a block that begins a run of records carries "taFD" at bytes 2 to 5.
// Record bytes: 6-11 the unique file number, 34 (16-bit LE) half the file's size in blocks; then fields, each
// a zero byte, the field's name, one separator and the value up to the next zero byte. The blocks where runs
// begin are found by one scan of the disk in steps of 128 blocks and kept in the settings store (section
// "WaveFrame Drives", under the disk's signature, the 15-bit sum of block 0's words), so later listings read
// only block 0 and the runs.
#include <algorithm>
#include <sstream>

#include "devices/blocks.h"
#include "directory/directory_options.h"
#include "directory/listing.h"
#include "directory/media_walks.h"
#include "directory/walk_media.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/settings.h"
#include "foundation/status.h"

namespace velunor {

namespace {

constexpr int64_t kRecordBytes = 4096;
constexpr int64_t kRunBlocks = 128;
constexpr int32_t kWaveFrameInstrument = ft::kWaveFrameInstrument, kWaveFrameSignal = ft::kWaveFrameSignal;
constexpr const char* kDrivesSection = "WaveFrame Drives";

std::string Trim(std::string s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

bool IsDeviceTop(const CDirectory& node) {
  if (node.FileType == family::kWaveFrame) return true;
  if (node.FileType != 0) return false;
  const std::string& p = node.Path;
  const size_t end = !p.empty() && p[0] == '{' ? p.find('}') : p.find('\\');
  return end == std::string::npos || end + 2 >= p.size();
}

// The first blocks of the record runs: one per 128-block stretch, the first block there with "taFD".
std::vector<int64_t> ScanRecordRuns(Asker& asker, const std::string& dev) {
  std::vector<int64_t> runs;
  const int64_t n = int64_t(GetBlockCount(asker, dev));
  ShowStatus(asker, 1, "Initializing WaveFrame Disk...", true);
  const StatusCloser close{asker};
  for (int64_t s = 0; s <= n - 1; s += kRunBlocks) {
    SetStatusText(asker, "Initializing WaveFrame Disk...\nChecking Sector " + std::to_string(s));
    SetStatusPercent(asker, int(s * 100 / std::max<int64_t>(n, 1)));
    if (CheckCancelPressed(asker)) break;
    ByteBuffer b;
    if (!walk::Read(asker, dev, s, std::min(kRunBlocks, n - s), b)) continue;
    for (int64_t k = 0; k + 1 <= int64_t(b.size()) / 512; ++k)
      if (walk::Text(b, k * 512 + 2, 4, false) == "taFD") {
        runs.push_back(s + k);
        break;
      }
  }
  return runs;
}

}  // namespace

int32_t WaveFrameDiskSignature(const ByteBuffer& block0) {
  int32_t sum = 0;
  for (int64_t i = 0; i < 256; ++i) sum = (sum + int32_t(walk::LE(block0, 2 * i, 2))) & 0x7FFF;
  return sum;
}

std::string WaveFrameField(const std::string& record, const std::string& field, size_t width) {
  const size_t at = record.find(std::string(1, '\0') + field);
  if (at == std::string::npos) return {};
  const size_t value = at + 1 + field.size() + 1;
  if (value >= record.size()) return {};
  std::string s = record.substr(value, width);
  s = s.substr(0, s.find('\0'));
  return Trim(s);
}

int64_t GetWaveFrameSize(const std::string& record) {
  const std::string s = WaveFrameField(record, "Size", 12);
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    v = std::min<int64_t>(v * 10 + (c - '0'), INT32_MAX);
  }
  return v;
}

int32_t GetWaveFrameChannels(const std::string& record) {
  const std::string s = WaveFrameField(record, "NumberOfChannels", 1);
  return !s.empty() && s[0] >= '0' && s[0] <= '9' ? s[0] - '0' : 0;
}

int64_t GetWaveFrameSiblingUfn(const std::string& record) {
  const std::string s = WaveFrameField(record, "SiblingUfns", 12);
  int64_t v = 0;
  for (char c : s) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) break;
    v = v * 16 + d;
  }
  return v;
}

std::vector<int64_t> WaveFrameDirectoryAreas(Asker& asker, const std::string& dev, const ByteBuffer& block0) {
  const std::string signature = std::to_string(WaveFrameDiskSignature(block0));
  std::string list = StoredWaveFrameAreas(signature, kDrivesSection);
  if (list.empty()) {
    std::string joined;
    for (int64_t b : ScanRecordRuns(asker, dev)) joined += (joined.empty() ? "" : "|") + std::to_string(b);
    SaveOption(signature, joined.empty() ? "0" : joined, kDrivesSection);
    list = joined.empty() ? "0" : joined;
  }
  std::vector<int64_t> runs;
  std::stringstream parts(list);
  for (std::string piece; std::getline(parts, piece, '|');) {
    int64_t b = 0;
    for (char c : piece) b = c >= '0' && c <= '9' ? std::min<int64_t>(b * 10 + (c - '0'), INT32_MAX) : b;
    runs.push_back(b);
  }
  return runs;
}

DirectoryList WalkWaveFrameDisk(Asker& asker, CDirectory& node, const std::string& devicePart) {
  DirectoryList out;
  // Instruments and signals have no children of their own: only the disk lists them.
  if (!IsDeviceTop(node)) return out;
  const std::string dev = walk::BlockDevice(devicePart);
  ByteBuffer block0;
  if (!walk::Read(asker, dev, 0, 1, block0)) return out;
  const std::vector<int64_t> runs = WaveFrameDirectoryAreas(asker, dev, block0);
  for (const char* type : {"Instrument", "Signal"}) {
    const bool instruments = std::string(type) == "Instrument";
    for (int64_t b : runs) {
      ByteBuffer run;
      if (!walk::Read(asker, dev, b, kRunBlocks, run) && !walk::Read(asker, dev, b, 16, run)) continue;
      const std::string text = run.ToString();
      for (int64_t j = 0; j < 16; ++j) {
        const int64_t at = j * kRecordBytes;
        if (at >= int64_t(text.size())) break;
        const std::string record = text.substr(size_t(at), size_t(2 * kRecordBytes));
        const std::string name = WaveFrameField(record, "Name", 128);
        if (record.find(std::string(1, '\0') + "Name") == std::string::npos) continue;
        if (WaveFrameField(record, "Type", 24) != type) continue;
        auto d = walk::Child(node, name, instruments ? kWaveFrameInstrument : kWaveFrameSignal);
        d->FileLoc = d->VolLoc = walk::Clamp32(b + 8 * j);
        d->UserString = name;
        if (instruments) {
          d->FileSize = walk::Clamp32(2 * int64_t(int16_t(walk::LE(run, at + 34, 2))));
        } else {
          d->ParentLoc = walk::Clamp32(GetWaveFrameSiblingUfn(record));
          d->FileSize = walk::Clamp32(GetWaveFrameSize(record));
        }
        out.push_back(d);
        WriteLog("Found \"" + name + "\"");
        if (GetWaveFrameChannels(record) == 2) ++j;  // the second channel's record
      }
    }
  }
  return out;
}

}  // namespace velunor
