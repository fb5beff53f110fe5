// The directory model's walk of S-700 disks (family 14) for the probe's listing: the Roland layer's listing
// turned into directory items. A node given by its path alone (an image and an inner path such as
// "Patches\ID0:PATCH ONE") is found by walking the path's names from the disk's top.
#include <sstream>

#include "devices/blocks.h"
#include "directory/cdirectory.h"
#include "directory/listing.h"
#include "roland/s700/s700_listing.h"

namespace {

velunor::DirectoryList ToItems(const std::vector<velunor::roland::RolandListItem>& items) {
  velunor::DirectoryList out;
  for (const auto& i : items) {
    auto d = velunor::CDirectory::Create();
    d->Name = i.Name;
    d->Path = i.Path;
    d->FileLoc = i.FileLoc;
    d->ParentLoc = i.ParentLoc;
    d->FileSize = i.FileSize;
    d->FileType = i.FileType;
    d->UserString = i.UserString;
    out.push_back(d);
  }
  return out;
}

velunor::DirectoryList WalkS700(velunor::CDirectory& node, const std::string& devicePart) {
  using namespace velunor::roland;
  const std::string dev = devicePart.empty() || devicePart[0] == '{' || (devicePart[0] >= '0' && devicePart[0] <= '9')
                              ? devicePart
                              : "{" + devicePart + "}";
  const BlockReader read = DeviceBlockReader(dev);
  if (node.FileType != 0 && node.FileType != 14) return ToItems(ListRolandDiskObjects(read, node.FileType, node.FileLoc, node.Path));
  // From the top along the inner path's names.
  const std::string top = node.Path.substr(0, node.Path.find('}') + 1);
  std::string inner = node.Path.size() > top.size() + 1 ? node.Path.substr(top.size() + 1) : "";
  std::vector<RolandListItem> items = ListRolandDiskObjects(read, 0, 0, top);
  std::stringstream parts(inner);
  std::string name;
  while (!inner.empty() && std::getline(parts, name, '\\')) {
    const RolandListItem* found = nullptr;
    for (const auto& i : items)
      if (i.Name == name) found = &i;
    if (!found) return {};
    const RolandListItem here = *found;
    items = ListRolandDiskObjects(read, here.FileType, here.FileLoc, here.Path);
  }
  return ToItems(items);
}

}  // namespace

void InstallS700Walk() { velunor::SetFamilyWalk(14, WalkS700); }
