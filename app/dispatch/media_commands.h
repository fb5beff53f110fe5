// The explorer's commands on whole media and disk images: deleting and registering virtual drives,
// registering a Kurzweil CD by its signature, writing raw sectors from a file, erasing the stored
// references, and creating a folder, directory or volume inside a node. They ask through the asker their caller
// hands them and report what the tree must do afterwards; the window adds the nodes or refreshes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

class Asker;
class VirtualDriveTree;

// A whole number written in decimal digits alone, at most maxDigits of them; false for anything else (value
// is then left undefined).
bool ParseDecimalDigits(std::string_view text, size_t maxDigits, int64_t& value);

// The image file extensions that are searched for and offered.
const std::vector<std::string>& VirtualDriveExtensions();

// Delete Virtual Drive on a virtual-drive node path: Yes moves the image to the trash (and drops its
// registration), No drops only the registration, Cancel does nothing. True when the tree must be rebuilt.
bool DeleteVirtualDriveCommand(Asker& asker, std::string_view nodePath);

// The answer of a multiple-file open dialog: full paths one per line, or the folder followed by the names
// (NUL or line separated); empty entries are dropped.
std::vector<std::string> SplitChosenFiles(std::string_view answer);
// Registers each image whose family is known, adding its node at once to tree (the window's, when given)
// where it has a group for the family; an image the detection does not recognise is not registered, and one
// message names every such file (NotASamplerImageText). True when some image was registered without a node
// (the tree must be rebuilt).
bool RegisterVirtualDriveFiles(Asker& asker, const std::vector<std::string>& files, VirtualDriveTree* tree = nullptr);
std::string NotASamplerImageText(const std::string& file);
// The closing message of "Search and Register...": how many images were registered, how many skipped.
std::string SearchAndRegisterText(int registered, int skipped);
// "Single...": the open dialog, then the registration. True when the tree must be rebuilt.
bool RegisterSingleVirtualDrives(Asker& asker, VirtualDriveTree* tree = nullptr);
// "Search and Register...": a folder, searched with its subfolders for the image extensions.
bool SearchAndRegisterVirtualDrives(Asker& asker, std::string_view startFolder = "/", VirtualDriveTree* tree = nullptr);

// Records the first 16 bytes of block 0 of the device as a Kurzweil signature ("KDrive" n). True when a
// signature was recorded (the tree must be rebuilt). A block 0 that does not read records nothing.
bool RegisterKurzweilCd(Asker& asker, std::string_view devicePath);
// The signature text of a block: the first 16 bytes as upper-case hex pairs separated by blanks.
std::string KurzweilSignature(const std::vector<uint8_t>& block);

// Write Sectors: asks for a file, the count, the target and the source sector, confirms twice naming the
// device, and writes. The count is clamped to the whole sectors the file holds from the source sector and
// refused beyond the end of the device. 2 written, 1 failed (reported), 0 nothing done.
int WriteSectorsCommand(Asker& asker, std::string_view devicePath, std::string_view deviceCaption);

// Erase References: the registered virtual drives (true when erased: rebuild the tree), the Macintosh
// indexes.
bool EraseVirtualDriveReferences(Asker& asker);
void EraseMacintoshIndexes(Asker& asker);

// ---- Create directory ---------------------------------------------------------------------------------------
inline constexpr int32_t kEnsoniqDirectoryType = 31;
inline constexpr int32_t kAkaiVolumeType = 33;
inline constexpr int32_t kEmuFolderType = 43;

struct NewContainer {
  bool created = false;
  std::string name;
  std::string path;          // parent path, a separator, the name
  int32_t fileType = 0;
  int32_t fileLoc = 0;
  int32_t volLoc = 0;
  int32_t parentLoc = 0;
};
// What the command knows of the node it was opened on.
struct ContainerParent {
  std::string path;       // without a trailing separator
  int32_t fileLoc = 0;    // the parent node's FileLoc
};
// Asks for the name and makes the container in the medium's own way: a PC folder, an Akai volume, an E-mu
// folder entry, an Ensoniq directory. Other families say that the function is not available.
NewContainer CreateDirectoryCommand(Asker& asker, const ContainerParent& parent);
// The E-mu step on its own: adds the folder to the folder area of the device. 2 done, 1 refused or failed
// (message shown, nothing written).
int32_t AddEmuFolder(Asker& asker, std::string_view devicePath, std::string_view name, int32_t& entryOffset);

}  // namespace velunor
