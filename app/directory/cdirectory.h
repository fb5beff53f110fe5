// CDirectory: one tree node or list item of the explorer, for every medium: tree roots, drives, devices,
// disk images, the Fantom card and archive, and every partition, volume, folder, bank, program, preset,
// sample, instrument and container file on them.
//
// A node's Path says where the object lives (tree paths below), the locators (FileLoc, ParentLoc, VolLoc,
// FileLocDOUBLE) where its bytes are on the medium in units of its family, FileType what it is. A new
// object has every text empty, every number 0, every flag false and no sample description; its creator
// fills what it knows. Objects are shared (DirectoryPtr) by the explorer and the dispatcher.
//
// Tree paths:
//   root name          "Desktop", "My Computer", "SCSI-ATAPI Drives", "Virtual Drives", "SMDI Devices"
//   device path        "650\Partition A\VOL": the decimal device code (family x 64 + host adapter x 8 +
//                      SCSI ID), then the object names from the device's top level; a device node is "650\"
//   virtual drive      "{/images/disk.img}\VOL": the braced image file, then the object names
//   PC path            anything else: an absolute POSIX path ("/home/u/1take.wav", "/x/a:b" stay PC paths)
// A child's path is its parent's path, one "\" unless there is one, and the child's name. Names read from
// media may hold "\" themselves; NameR recovers such a name by the object's depth.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/wavfileinfo.h"

namespace velunor {

class CDirectory;
class ListingContext;
class Asker;
using DirectoryPtr = std::shared_ptr<CDirectory>;
using DirectoryList = std::vector<DirectoryPtr>;

class CDirectory {
 public:
  static DirectoryPtr Create() { return std::make_shared<CDirectory>(); }

  std::string Path;
  std::string Name;
  std::string ParentName;      // set only by the Synclavier listing on the node it lists
  int32_t FileLoc = 0;         // primary locator: block, byte offset, index or number by kind; -1 Fantom card
  double FileLocDOUBLE = 0;    // byte offset inside a large container, beyond the 32-bit range
  int32_t ParentLoc = 0;       // locator of the containing object
  int32_t VolLoc = 0;          // locator of the containing volume or directory entry
  int32_t FileType = 0;        // file-type code; a device node's is its family code
  int32_t FileSize = 0;        // bytes, or a count, by kind
  DirectoryList Contents;      // the children, once the window has asked for them
  bool NonAlphabetize = false; // children are shown in the order they were listed
  std::shared_ptr<CWAVFileInfo> wInfo;  // sample description of a sample item, when a listing read one
  bool PartialRead = false;
  std::string UserString;      // the list's information column
  std::string DateModified;    // the list's date of an object whose medium keeps one (HFS folders and files),
                               // "YYYY-MM-DD hh:mm:ss"; "" where it keeps none
  int32_t TotalFileSize = 0;   // size with all parts; 0 when not given

  // The child nodes for the tree, and the list items; always a new collection, empty when there is nothing
  // to list. context is the caller's explorer (directory/listing.h; null: no tree). justOneIsOK has no
  // effect (children are always listed in full); additionalInfo asks for the sizes and counts that cost
  // extra reads.
  DirectoryList SubDirs(Asker& asker, ListingContext* context, bool justOneIsOK = false, bool additionalInfo = false);
  DirectoryList Files(Asker& asker);

  // Recomputes Name from Path and returns 0: the text after the k-th "\" of Path, where k is the object's
  // depth in an E-mu device path (FileType - 42 above 42, else FileType - 38: folder 1, bank 2, preset 3,
  // sample 4), so that a "\" inside the name at that depth is kept. When k is not positive or Path has
  // fewer "\", after the last one; the whole Path when it has none or ends with the chosen "\".
  int32_t NameR();

  // The 1-based position of the first chunk tagged tag in the Unity DS-1 bank file at path, walking from the
  // 1-based position loc (groups of a tag, a 32-bit big-endian chunk count and the chunks, each stepped over
  // by its table size, "msam" also by its even-rounded length + 4). 0 when the tag is not found or the walk
  // meets a chunk it cannot step over. byteM and fileSize take no part.
  int64_t FindTagUnity(std::string_view path, std::string_view tag, int64_t byteM, int64_t fileSize, int64_t loc);

  // What the path says about the medium (the rules of the file comment).
  std::string DevicePart() const;  // device code text, the image file of a braced path, "" for others
  int32_t Family(Asker& asker) const;  // family code; 1 (PC) for a PC path; by detection for an image
};

// The device part of a tree path: for a path that starts with a digit the text before the first "\" (the
// whole path without one); for a braced path the image file between "{" and the first "}"; "" otherwise.
std::string DevicePartOfPath(std::string_view path);
// The family of a tree path: (device code And 0xFFC0) / 64 for a device path, the family that device
// detection finds for a braced path (its questions put to the asker), 1 (PC) for anything else.
int32_t FamilyOfTreePath(Asker& asker, std::string_view path);

}  // namespace velunor
