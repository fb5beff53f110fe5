// The read helpers of the media walks, and their entries in the walk table.
#include "directory/walk_media.h"

#include <algorithm>
#include <cmath>

#include "devices/blocks.h"
#include "directory/listing.h"
#include "foundation/log.h"
#include "platform/sgio.h"

namespace velunor {
namespace walk {

namespace {
// No structure a walk reads is larger than this many blocks (the Fairlight WORM table is the largest).
constexpr int64_t kMaxReadBlocks = 4096;
}  // namespace

std::string BlockDevice(std::string_view devicePart) {
  if (devicePart.empty() || devicePart[0] == '{' || (devicePart[0] >= '0' && devicePart[0] <= '9'))
    return std::string(devicePart);
  return "{" + std::string(devicePart) + "}";
}

bool Read(Asker& asker, std::string_view device, int64_t start, int64_t count, ByteBuffer& buf) {
  // The buffer is emptied first and filled only by a complete read, so a caller that reuses one
  // buffer does not find an earlier read's blocks in it after a failure.
  buf = ByteBuffer();
  // Subtracting count from INT32_MAX keeps the test itself from overflowing, and start + count
  // within the 32-bit numbers that ReadSCSIBlocks is given.
  if (start < 0 || count < 1 || count > kMaxReadBlocks || start > INT32_MAX - count) return false;
  const double blocks = GetBlockCount(asker, device);
  // A medium that cannot say its size (1) is read as asked; others not past their end.
  if (blocks > 1 && double(start + count) > blocks) {
    WriteLog("Read past the end of " + std::string(device) + ": block " + std::to_string(start) + " + " +
             std::to_string(count));
    return false;
  }
  ByteBuffer got;
  // A read reported as done but shorter than asked counts as failed, so after true a caller may
  // index all count * 512 bytes.
  if (ReadSCSIBlocks(asker, device, int32_t(start), int32_t(count), got, kNoStatusDisplay) != kDone ||
      got.size() < size_t(count) * 512) {
    WriteLog("Read failed on " + std::string(device) + ": block " + std::to_string(start));
    return false;
  }
  buf = std::move(got);
  return true;
}

// Compares n with what is left behind pos, since pos + n could overflow: in 512 bytes, 4 at 510
// fail because only 2 are left. Zero bytes at the very end pass.
bool Has(const ByteBuffer& b, int64_t pos, int64_t n) {
  return pos >= 0 && n >= 0 && uint64_t(pos) <= b.size() && uint64_t(n) <= b.size() - uint64_t(pos);
}

// Goes from the last byte down, so the bytes 34 12 (hex) give 1234 (hex). A range partly outside
// gives 0 as a whole, which a caller cannot tell from a stored 0.
int64_t LE(const ByteBuffer& b, int64_t pos, int n) {
  if (!Has(b, pos, n)) return 0;
  int64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[pos + i];
  return v;
}

int64_t BE(const ByteBuffer& b, int64_t pos, int n) {
  if (!Has(b, pos, n)) return 0;
  int64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[pos + i];
  return v;
}

// A length past the buffer's end yields the bytes that are there. Without the cut, a NUL inside
// the text stays and only those at its end go, together with the blanks.
std::string Text(const ByteBuffer& b, int64_t pos, int64_t length, bool cutAtNul) {
  std::string s;
  for (int64_t i = 0; i < length && Has(b, pos + i, 1); ++i) {
    const char c = char(b[pos + i]);
    if (cutAtNul && c == '\0') break;
    s += c;
  }
  while (!s.empty() && (s.back() == ' ' || (!cutAtNul && s.back() == '\0'))) s.pop_back();
  return s;
}

DirectoryPtr Child(const CDirectory& parent, std::string name, int32_t fileType) {
  auto d = CDirectory::Create();
  d->Path = parent.Path;
  if (d->Path.empty() || d->Path.back() != '\\') d->Path += '\\';
  d->Path += name;
  d->Name = std::move(name);
  d->FileType = fileType;
  return d;
}

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace walk

namespace {

// A node known by its path alone (FileType 0 below the device's top, as the probe gives it) is found by
// listing from the top along the path's names; other nodes are listed as they are.
FamilyWalk ByPath(FamilyWalk walk) {
  return [walk](Asker& asker, CDirectory& node, const std::string& devicePart) -> DirectoryList {
    const std::string& p = node.Path;
    // For "{a.img}\X\Y" the closing brace at 6 ends the top and the inner path starts at 8, behind
    // the backslash; for "5\X\Y" the backslash at 1 ends it and the inner path starts at 2.
    const size_t topEnd = p.empty() ? 0 : p[0] == '{' ? p.find('}') : p.find('\\');
    if (node.FileType != 0 || topEnd == std::string::npos) return walk(asker, node, devicePart);
    const size_t innerStart = p[0] == '{' ? topEnd + 2 : topEnd + 1;
    if (innerStart >= p.size()) return walk(asker, node, devicePart);
    CDirectory top;
    top.Path = p.substr(0, p[0] == '{' ? topEnd + 1 : topEnd);
    top.Name = top.Path;
    DirectoryList items = walk(asker, top, devicePart);
    std::string rest = p.substr(innerStart);
    while (!rest.empty()) {
      DirectoryPtr found;
      // Whole item paths are compared, and a match must end at a backslash or at the path's end,
      // so an item "A" is not taken for "AB". The longest match wins, which also finds a name that
      // itself holds a backslash.
      for (const DirectoryPtr& d : items)
        if (d && d->Path.size() >= top.Path.size() && p.compare(0, d->Path.size(), d->Path) == 0 &&
            (p.size() == d->Path.size() || p[d->Path.size()] == '\\') && (!found || d->Path.size() > found->Path.size()))
          found = d;
      if (!found) return {};
      if (found->Path.size() >= p.size()) {
        DirectoryList out = walk(asker, *found, devicePart);
        // Copied after the walk, so that a size the walk writes into the found item reaches the
        // caller's node too.
        node.FileSize = found->FileSize;
        return out;
      }
      rest = p.substr(found->Path.size() + 1);
      items = walk(asker, *found, devicePart);
    }
    // Reached only by a path that ends in a backslash: its last name has been walked and no name
    // is left to look for.
    return items;
  };
}

}  // namespace

void AddAkaiEmuAndSmallWalks(FamilyWalks& walks) {
  walks.families[family::kAkai] = ByPath([](Asker& a, CDirectory& n, const std::string& d) { return WalkAkai(a, n, d, true); });
  walks.families[family::kEmu] = ByPath(WalkEmu);
  walks.emax = [](Asker& asker, CDirectory& n, const std::string&) { return WalkEmaxBankFile(asker, n); };
  // Yamaha, like Peavey below, goes without ByPath: these walks list only the disk itself and
  // return nothing for a node below it.
  walks.families[family::kYamaha] = WalkYamaha;
  walks.families[family::kFairlight] = ByPath(WalkFairlight);
  walks.families[family::kPeavey] = WalkPeavey;
  for (int32_t family : {17, 19, 20})
    walks.families[family] = [](Asker& asker, CDirectory& n, const std::string& d) {
      return WalkSmdi(asker, n, d, [&asker](std::string_view dev, int32_t s, SmdiSampleHeader& h) {
        return SmdiSampleHeaderRequest(asker, SystemScsi(), dev, s, h);
      });
    };
}

}  // namespace velunor
