// Renames and deletes on sampler media: the input after the selector byte is a disk image (selector mod 4:
// 0 Akai S1000/S3000, 1 E-mu, 2 Ensoniq, 3 S-700), listed from its top through a bounded number of nodes;
// each listed item is renamed inside the node that lists it, and each node is deleted (the questions
// answered by the batch prompter).
#include <string>

#include "directory/media_walks.h"
#include "directory/walk_media.h"
#include "dispatch/media_edits.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

namespace {

using Walk = DirectoryList (*)(Asker&, CDirectory&, const std::string&);

void EditDown(Asker& asker, Walk walk, CDirectory& node, const std::string& image, int depth, int& budget) {
  DirectoryList children;
  try {
    children = walk(asker, node, image);
  } catch (const Error&) {
    return;
  }
  for (const DirectoryPtr& c : children) {
    if (--budget < 0) return;
    try {
      if (ContainerStoresNames(node)) RenameMediaItem(asker, node, *c, budget % 2 ? "new name" : "PNO:x");
    } catch (const Error&) {
    }
    if (depth < 2) EditDown(asker, walk, *c, image, depth + 1, budget);
    try {
      DeleteMediaNode(asker, *c);
    } catch (const Error&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  struct Kind {
    Walk walk;
    int32_t family;
  };
  static const Kind kKinds[] = {
      {[](Asker& a, CDirectory& n, const std::string& d) { return WalkAkai(a, n, d, false); }, 10},
      {WalkEmu, 11},
      {WalkEnsoniqDisk, 12},
      {WalkS700Disk, 14},
  };
  const Kind& k = kKinds[in.selector % 4];
  const fuzz::InputFile disk(in.rest, "disk.img");
  auto top = CDirectory::Create();
  top->Path = "{" + disk.path() + "}";
  top->FileType = k.family;
  int budget = 24;
  Asker& asker = fuzz::Questions();
  EditDown(asker, k.walk, *top, disk.path(), 0, budget);
  return 0;
}
