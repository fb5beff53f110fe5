// The directory model's media walks: the input after the selector byte is a disk image that one walk lists
// (selector mod 17: 0 Ensoniq, 1 Ensoniq .gkh, 2 Kurzweil, 3 MPC, 4 Synclavier, 5 S-50/S-550, 6 Emulator II,
// 7 Macintosh HFS, 8 S-700, 9 Akai S1000/S3000, 10 E-mu, 11 Yamaha, 12 Fairlight, 13 Peavey, 14 an Emax bank
// file, 15 WaveFrame, 16 a Fantom .svd file), from its top node and then through a bounded number of the nodes
// below.
#include <string>

#include "directory/media_walks.h"
#include "directory/walk_media.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

namespace {

using Walk = DirectoryList (*)(Asker&, CDirectory&, const std::string&);

void WalkDown(Asker& asker, Walk walk, CDirectory& node, const std::string& image, int depth, int& budget) {
  DirectoryList children;
  try {
    children = walk(asker, node, image);
  } catch (const Error&) {
    return;
  }
  if (depth >= 3) return;
  for (const DirectoryPtr& c : children) {
    if (--budget < 0) return;
    WalkDown(asker, walk, *c, image, depth + 1, budget);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  struct Kind {
    Walk walk;
    int32_t family;
    const char* file;
  };
  static const Kind kKinds[] = {
      {WalkEnsoniqDisk, 12, "disk.img"},  {WalkEnsoniqDisk, 12, "disk.gkh"},    {WalkKurzweilDisk, 13, "disk.img"},
      {WalkMpcDisk, 8, "disk.img"},       {WalkSynclavierDisk, 9, "disk.img"},  {WalkS50Disk, 26, "disk.img"},
      {WalkEmulatorIIDisk, 27, "disk.img"}, {WalkMacDisk, 15, "disk.img"},      {WalkS700Disk, 14, "disk.img"},
      {[](Asker& a, CDirectory& n, const std::string& d) { return WalkAkai(a, n, d, true); }, 10, "disk.img"},
      {WalkEmu, 11, "disk.img"},          {WalkYamaha, 16, "disk.img"},         {WalkFairlight, 24, "disk.img"},
      {WalkPeavey, 25, "disk.img"},
      {[](Asker& asker, CDirectory& n, const std::string&) { return WalkEmaxBankFile(asker, n); }, 306, "bank.em1"},
      {WalkWaveFrameDisk, 352, "disk.img"},
      {[](Asker& asker, CDirectory& n, const std::string& d) { return WalkSvdContents(asker, n, d); }, 305, "fans0001.svd"},
  };
  const Kind& k = kKinds[in.selector % (sizeof kKinds / sizeof kKinds[0])];
  const fuzz::InputFile disk(in.rest, k.file);
  auto top = CDirectory::Create();
  top->Path = k.family == 306 || k.family == 305 ? disk.path() : "{" + disk.path() + "}";
  top->FileType = k.family;
  int budget = 64;
  Asker& asker = fuzz::Questions();
  WalkDown(asker, k.walk, *top, disk.path(), 0, budget);
  return 0;
}
