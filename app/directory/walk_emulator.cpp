// The walk of Emulator II disks (family 27): the device node lists the disk's banks; nothing below it.
//
// Directory: 64-byte entries from byte 144 of the first 63 blocks; an entry is in use when its byte 35 is
// "X"; its name is two 16-character texts, at 0 and at 16.
#include <algorithm>

#include "devices/blocks.h"
#include "directory/media_walks.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/textfields.h"
#include "roland/s700/s700_layout.h"

namespace velunor {

namespace {
constexpr int32_t kEmulatorIIBank = ft::kEmulatorIIBank;
constexpr int64_t kDirectoryBlocks = 63;
}  // namespace

DirectoryList WalkEmulatorIIDisk(Asker& asker, CDirectory& node, const std::string& devicePart) {
  if (node.FileType != 0 && node.FileType != family::kEmulator2) return {};
  const std::string dev = BracedDevicePart(devicePart);
  // A medium shorter than the directory area lists what it holds.
  const int64_t blocks = std::min<int64_t>(kDirectoryBlocks, int64_t(GetBlockCount(asker, dev)));
  if (blocks < 1) return {};
  const ByteBuffer dir = roland::DeviceBlockReader(asker, dev)(0, blocks);
  DirectoryList out;
  for (int64_t e = 144; e + 64 <= int64_t(dir.size()); e += 64) {
    if (dir[e + 35] != 'X') continue;
    auto d = CDirectory::Create();
    d->Name = BytesToText(dir, e, 16) + " " + BytesToText(dir, e + 16, 16);
    while (!d->Name.empty() && d->Name.back() == ' ') d->Name.pop_back();
    d->Path = node.Path + "\\" + d->Name;
    d->FileType = kEmulatorIIBank;
    out.push_back(d);
  }
  return out;
}

}  // namespace velunor
