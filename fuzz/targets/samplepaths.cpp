// The preview's sample-path resolution over an item's container file. The first input byte picks the kind
// of node that lists the item, the next two bytes (big-endian) are the item's tag, the rest is the file:
//
//   0  an Ensoniq instrument file: the wavesample header, its pointer table and the "copy of" chain
//   1  the same file as a disk image (a device path), the chain read block by block
//   2  an EXS24 instrument: the sample chunk at the tag, its name and folder, the search for the sample
//   3  a type-292 file: the sample name behind the big-endian length at 860
//   4  an Emax bank file: the first line feed
//   5  a Battery kit text: the <Sample file="..."> value from the tag
//   6+ a HALion program: the sample path of the chunk at the tag
#include <string>

#include "directory/samplepaths.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InitOnce();
  if (size < 3) return 0;
  const fuzz::InputScope scope;
  const int kind = data[0];
  const std::string tag = std::to_string(int(data[1]) * 256 + data[2]);
  static const char* const kNames[] = {"inst.efe", "disk.img", "kit.exs", "file.bin", "bank.emx", "kit.kit", "p.fxp"};
  const int pick = kind < 6 ? kind : 6;
  const fuzz::InputFile file({data + 3, size - 3}, kNames[pick]);
  CDirectory node;
  node.Path = file.path();
  SampleQuery q;
  q.node = &node;
  q.item = {19, "s.wav", tag};
  switch (pick) {
    case 0: node.FileType = ft::kEnsoniqFamily; q.item.icon = 37; break;
    case 1: node.Path = "{" + file.path() + "}\\VOL\\INST"; node.FileType = ft::kEnsoniqFamily; q.item.icon = 37; break;
    case 2: node.FileType = ft::kExs24; break;
    case 3: node.FileType = ft::kMachFive; break;
    case 4: node.FileType = ft::kEmaxBank; q.item.icon = 38; break;
    case 5: node.FileType = ft::kBatteryKit; break;
    default: node.FileType = ft::kHalionProgram; break;
  }
  q.listed = {q.item};
  SampleLocation out;
  try {
    Asker& asker = fuzz::Questions();
    ResolveSamplePath(asker, q, out);
  } catch (const Error&) {
  }
  return 0;
}
