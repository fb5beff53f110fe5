// The walks of Yamaha (16), Peavey (25) and Fairlight (24) sampler disks. Numbers on these disks are
// big-endian.
#include <cmath>
#include <vector>

#include "directory/walk_media.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/run_flags.h"
#include "foundation/status.h"

namespace velunor {

namespace {

using walk::BE;

// The device node itself: its family's code, or 0 with nothing after the device part of its path.
bool IsDeviceTop(const CDirectory& node, int32_t family) {
  if (node.FileType == family) return true;
  if (node.FileType != 0) return false;
  const std::string& p = node.Path;
  // With a braced device part, one character may follow the brace: "{d}" and "{d}\" are the top,
  // "{d}\A" is not.
  const size_t end = !p.empty() && p[0] == '{' ? p.find('}') : p.find('\\');
  return end == std::string::npos || end + 2 >= p.size();
}

// The cast to 32 bits restores the sign that BE drops: the bytes FF FF FF FF give -1. Outside the
// buffer the result is 0, as with BE.
int64_t S32(const ByteBuffer& b, int64_t pos) { return int32_t(uint32_t(BE(b, pos, 4))); }

std::string Trimmed(std::string s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

DirectoryList WalkYamaha(Asker& asker, CDirectory& node, const std::string& devicePart) {
  DirectoryList out;
  // Objects have no children of their own; only the disk lists them.
  if (!IsDeviceTop(node, 16)) return out;
  const std::string dev = walk::BlockDevice(devicePart);
  ByteBuffer b3, dir;
  if (!walk::Read(asker, dev, 3, 1, b3)) return out;
  // Two 32-bit counts whose product passes any disk's last block name no directory.
  int64_t first = 0;
  // The directory starts one block behind the product: 4 and 50 give block 201. Two factors near
  // 2^32 would pass the signed 64-bit range, hence the checked arithmetic.
  if (__builtin_mul_overflow(BE(b3, 164, 4), BE(b3, 148, 4), &first) || __builtin_add_overflow(first, 1, &first))
    return out;
  if (!walk::Read(asker, dev, first, 200, dir)) return out;
  std::vector<int64_t> headers;
  for (int64_t at = 0; at <= 50000 && headers.size() < 1000;) {
    // BE checks its own range, but the plain subscript needs Has before it. The count is taken as
    // signed, so 0 and values from 8000 (hex) up are passed over. A stored 10 names header block
    // 23.
    if (int16_t(BE(dir, at, 2)) > 0 && walk::Has(dir, at + 66, 1) && dir[at + 66] == 158)
      headers.push_back(BE(dir, at + 10, 4) * 2 + 3);
    if (at % 1024 == 1008) at += 16;
    at += 72;
  }
  for (int64_t block : headers) {
    ByteBuffer h;
    // An unreadable header costs only its own object; the remaining headers are still tried.
    if (!walk::Read(asker, dev, block, 1, h)) continue;
    const std::string tag = h.Slice(8, 8).ToString();
    if (tag != "SPLXPROG" && tag != "SPLXSMPL") continue;
    auto d = walk::Child(node, walk::Text(h, 50, 16), tag == "SPLXPROG" ? walk::kObjectFolder : ft::kWav);
    d->FileLoc = walk::Clamp32(block);
    d->FileSize = 15;
    out.push_back(d);
  }
  return out;
}

DirectoryList WalkPeavey(Asker& asker, CDirectory& node, const std::string& devicePart) {
  DirectoryList out;
  if (!IsDeviceTop(node, 25)) return out;
  const std::string dev = walk::BlockDevice(devicePart);
  ByteBuffer b0, dir;
  if (!walk::Read(asker, dev, 0, 1, b0)) return out;
  const int64_t d0 = BE(b0, 124, 4);
  if (!walk::Read(asker, dev, d0, 32, dir)) return out;
  for (int64_t e = 0; e + 32 <= int64_t(dir.size()); e += 32) {
    // Read as signed, so entries holding 0 or a value from 8000 (hex) up are skipped.
    if (int16_t(BE(dir, e + 14, 2)) < 1) continue;
    auto d = walk::Child(node, walk::Text(dir, e, 14), walk::kObjectFolder);
    // A stored 3 gives 3 * 256 + 1792 = 2560.
    d->FileLoc = walk::Clamp32(BE(dir, e + 14, 2) * 256 + 1792);
    // The byte position of the entry on the disk: with the directory at block 10, the second entry
    // (e = 32) lies at 5152. Positions past the 32-bit range stop at its limit instead of
    // wrapping.
    d->ParentLoc = walk::Clamp32(d0 * 512 + e);
    d->FileSize = 15;
    out.push_back(d);
  }
  return out;
}

namespace {

DirectoryList FairlightRoot(Asker& asker, CDirectory& node, const std::string& dev) {
  DirectoryList out;
  ByteBuffer b4;
  if (!walk::Read(asker, dev, 4, 1, b4)) return out;
  if (b4.Slice(0, 16).ToString() == "_FAIRLIGHT_WORM_") {
    ByteBuffer all;
    if (!walk::Read(asker, dev, 0, 1428, all)) return out;
    // One folder every 4 blocks, 355 in all; the last name, in block 1424, still lies inside the
    // 1428 blocks read.
    for (int64_t b = 8; b <= 1424; b += 4)
      out.push_back(walk::Child(node, Trimmed(walk::Text(all, b * 512 + 48, 256, true)), walk::kFairlightFolder));
    return out;
  }
  ByteBuffer b10;
  if (!walk::Read(asker, dev, 10, 1, b10)) return out;
  const std::string text = b10.Slice(256, 256).ToString();
  const size_t one = text.find("1\r");
  if (one == std::string::npos) return out;
  int64_t number = 0;
  // Starts two characters behind the "1\r" and gathers digits up to the comma, ignoring other
  // characters. Once another digit might overflow 32 bits, further digits are dropped.
  for (size_t i = one + 4; i < text.size() && text[i] != ','; ++i)
    if (text[i] >= '0' && text[i] <= '9' && number < INT32_MAX / 10) number = number * 10 + (text[i] - '0');
  // 121 gives 60 and 123 gives 62.
  const int64_t d0 = int64_t(std::nearbyint(double(number) / 2));  // halves to even
  ByteBuffer dir;
  if (!walk::Read(asker, dev, d0 + 33, 15, dir)) return out;
  for (int64_t e = 0; e + 32 <= int64_t(dir.size()); e += 32) {
    if (dir[e + 28] == 136) continue;
    std::string name = Trimmed(walk::Text(dir, e, 28, true));
    if (name.empty()) continue;
    // The name's last byte tells the kind, 195 for a folder and 212 for an object. Without the
    // cast a signed char would hold 195 as -61 and match neither.
    const uint8_t mark = uint8_t(name.back());
    if (mark != 195 && mark != 212) continue;
    const bool folder = mark == 195;
    // A folder's name loses its last 3 bytes, an object's only the mark; a shorter folder name
    // would make the unsigned size below wrap around.
    if (folder && name.size() < 3) continue;
    name.resize(name.size() - (folder ? 3 : 1));
    auto d = walk::Child(node, name, folder ? walk::kFairlightFolder : walk::kObjectFolder);
    // Counted in half blocks of 256 bytes, as FairlightFolder halves it to get the block:
    // directory start 60 and offset 10 give 130, which is block 65.
    d->FileLoc = walk::Clamp32(d0 * 2 + S32(dir, e + 28));
    d->ParentLoc = walk::Clamp32(d0);
    d->VolLoc = walk::Clamp32(e);
    // For a folder this is more than a size to show: FairlightFolder reads this many blocks to get
    // the folder's table.
    d->FileSize = 6;
    out.push_back(d);
  }
  return out;
}

DirectoryList FairlightFolder(Asker& asker, CDirectory& node, const std::string& dev) {
  DirectoryList out;
  ByteBuffer t;
  if (node.FileSize <= 0 || !walk::Read(asker, dev, node.FileLoc / 2, node.FileSize, t)) return out;
  // The table fills bytes 512 to 1023. An entry is listed only if the value after it is at least
  // 1, so the value at 1020 serves only as the successor of the last entry.
  for (int64_t e = 512; e <= 1016; e += 4) {
    if (S32(t, e + 4) < 1) continue;
    const int64_t v = S32(t, e);
    const int64_t position = int64_t(node.FileLoc) * 2 + int64_t(std::nearbyint(double(v + 255 - (e - 512) / 4) / 256));
    ByteBuffer h;
    if (!walk::Read(asker, dev, position / 2, 1, h)) continue;
    // Two headers share a block: position 131 reads block 65 and takes its second half, with the
    // name at byte 298. Adding 2 keeps the remainder from being negative.
    const int64_t half = ((position % 2) + 2) % 2;
    auto d = walk::Child(node, Trimmed(walk::Text(h, half * 256 + 42, 64, true)), walk::kFairlightObject);
    d->FileLoc = walk::Clamp32(position);
    d->ParentLoc = node.FileLoc;
    d->FileSize = walk::Clamp32(S32(h, half * 256 + 18));
    out.push_back(d);
  }
  return out;
}

}  // namespace

DirectoryList WalkFairlight(Asker& asker, CDirectory& node, const std::string& devicePart) {
  const std::string dev = walk::BlockDevice(devicePart);
  // The top is tested first, because it may come with type 0. A folder depends on the FileLoc and
  // FileSize that FairlightRoot gave it; objects list nothing.
  if (IsDeviceTop(node, 24)) return FairlightRoot(asker, node, dev);
  if (node.FileType == walk::kFairlightFolder) return FairlightFolder(asker, node, dev);
  return {};
}

}  // namespace velunor

namespace velunor {

DirectoryList WalkSmdi(Asker& asker, CDirectory& node, const std::string& devicePart, const SmdiHeaderAsk& ask) {
  DirectoryList out;
  if (node.FileType != ft::kSmdiAsrxDevice && node.FileType != ft::kSmdiEmulatorIVDevice &&
      node.FileType != ft::kSmdiEsiDevice)
    return out;
  // Matched by the -1 call at the end. A cancel leaves the loop by break and not by return, so
  // that the status is taken back then too.
  ShowStatus(asker, 1, {}, true);
  for (int32_t s = node.FileType == ft::kSmdiEsiDevice ? 1 : 0; s <= 999; ++s) {
    const std::string text = "Checking " + node.Name + "; Sample #" + std::to_string(s);
    SetExplorerStatusText(asker, text);
    SetStatusText(asker, text);
    asker.status().PumpEvents();
    if (CancelFlag()) {
      // The flag outlives this walk; left set, it would stop a later one before its first request.
      SetCancelFlag(false);
      break;
    }
    SmdiSampleHeader h;
    // A number without a sample is skipped and does not end the search, so gaps in the numbering
    // hide nothing behind them.
    if (ask(devicePart, s, h) != 0 || !h.HeaderFound) continue;
    std::string name = h.NameText.substr(0, h.NameText.find('\0'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    // The path gets the bare name and only the shown name the number, so samples of the same name
    // share a path and are told apart by FileLoc.
    auto d = walk::Child(node, name, 0);
    d->Name = name + " (" + std::to_string(s) + ")";
    d->FileSize = h.LengthWords;
    d->FileLoc = s;
    out.push_back(d);
  }
  SetExplorerStatusText(asker, "");
  ShowStatus(asker, -1);
  return out;
}

}  // namespace velunor
