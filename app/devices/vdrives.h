// Virtual drives: disk images registered in the settings section "Images" (one value per image, named
// "{" + image path + "}", value "0"), shown by the explorer under "Virtual Drives" in one group per family.
// Ensoniq images (.ede, .eda) are checked against their own block map before they are registered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

class Asker;

// What the explorer needs to show a new virtual drive.
struct VirtualDriveNode {
  std::string Path;      // "{" + image path + "}"
  std::string Name;      // the image's file name
  int32_t FileType = 0;  // the family code
};

// The explorer tree as this layer sees it (the window implements it).
class VirtualDriveTree {
 public:
  virtual ~VirtualDriveTree() = default;
  // Finds the first node titled "Virtual Drives", then the first node after it titled groupText, selects
  // that group and adds the node under it. False when either node is missing.
  virtual bool AddUnderGroup(std::string_view groupText, const VirtualDriveNode& node) = 0;
};

// The group node text of a family ("Akai", "Mac", "Roland S-550", ...); "" for families without a group.
std::string VirtualDriveGroupText(int32_t familyCode);

// Registers the image; with addNode 1, a family and a tree (the window's), adds its node to the tree. True
// only when a node was added.
// A corrupted Ensoniq image is refused with "<name> is a corrupted Disk Image." (to the asker) and not
// registered.
bool AddVirtualDrive(Asker& asker, std::string_view imagePath, uint8_t addNode, int32_t familyCode = 0,
                     VirtualDriveTree* tree = nullptr);
// Deletes the registration (the tree is the caller's to refresh).
void RemoveVirtualDriveSetting(std::string_view imagePath);
// The registered image paths, in stored order.
std::vector<std::string> ListVirtualDrives();

}  // namespace velunor
