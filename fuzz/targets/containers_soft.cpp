// The container listers of the software samplers' files: the selector picks the kind (and a node inside the
// file for the kinds whose items list again), the rest is the file.
#include <iterator>
#include <string>

#include "directory/container_list.h"
#include "directory/container_list_soft.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "fuzz_support.h"

using namespace velunor;

namespace {

struct Kind {
  int32_t type;
  const char* file;
};

constexpr Kind kKinds[] = {
    {ft::kKontaktInstrument, "in.nki"}, {ft::kKontaktMulti, "in.nkm"},    {kKontaktGroupItem, "in.nki"},
    {ft::kBatteryKit, "in.kit"},        {ft::kVstSamplesText, "in.txt"},  {kReCycleFile, "in.rex"},
    {ft::kReCycleSlice, "in.rex"},      {kEmulatorXBank, "in.exb"},       {ft::kHalionProgram, "in.fxp"},
    {kHalionProgramItem, "in.fxp"},     {kHalionSampleItem, "in.fxp"},    {kMachFivePreset, "in.m5p"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InitOnce();
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const Kind& kind = kKinds[in.selector % std::size(kKinds)];
  const fuzz::InputFile file(in.rest, kind.file);
  CDirectory node;
  node.Path = file.path();
  node.FileType = kind.type;
  // Item nodes name a place in the file: the first listing's items give them.
  const DirectoryList items = ListContainerItems(scope.asker(), node);
  for (size_t i = 0; i < items.size() && i < 4; ++i) {
    CDirectory child = *items[i];
    (void)ListContainerItems(scope.asker(), child);
  }
  if (in.selector >= 128) {
    node.FileLoc = static_cast<int32_t>(in.rest.size() / 2);
    node.FileSize = static_cast<int32_t>(in.rest.size());
    (void)ListContainerItems(scope.asker(), node);
  }
  return 0;
}
