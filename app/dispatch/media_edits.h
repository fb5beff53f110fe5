// New names and deletions of objects inside sampler media and instrument files, for the explorer's label
// edit and Delete key and for the probe.
//
// A rename takes the container (the tree node that lists the item) and the item as the container's listing
// gives it; a delete takes the tree node itself. Objects are found by their places on the medium (the start
// word of an Akai object or volume, the first cluster of an E-mu bank, the first block of an Ensoniq file),
// never by name. Every change is built in memory from reads made first and written as one BlockEdit (the
// allocation table last), so a refusal or a failed write leaves the medium as it was; a failure is thrown as
// an Error whose description is the one message to show.
#pragma once

#include <cstdint>
#include <string>

#include "directory/cdirectory.h"
#include "foundation/question.h"

namespace velunor {

struct MediaRename {
  std::string stored;        // the name as written
  std::string label;         // what the list item shows afterwards
  bool renameChild = false;  // the tree child of the container named oldName takes childName
  bool withPath = false;     // ... and the new name as the last part of its path
  std::string oldName, childName;
};

// True when the container's kind stores the names of its items (the kinds the label edit may start on).
bool ContainerStoresNames(const CDirectory& container);

// Stores newText as the item's name. Throws Error (nothing written) for a container whose names are not
// stored, a name that the medium cannot hold or that another object of the directory bears, an item that
// is not found where its locators say, a read-only medium and any failed read or write.
MediaRename RenameMediaItem(Asker& asker, const CDirectory& container, const CDirectory& item,
                            const std::string& newText);

enum class MediaDelete {
  kNotDeletable,  // no question asked, nothing done
  kDeclined,      // the user said No or Cancel
  kDeleted,       // remove the node and clear the list
  kDeletedAll,    // ... and rebuild the whole tree (an E-mu folder)
};
// True when the node's kind can be deleted (Akai volume, program or sample, S-700 performance, patch or
// sample of a hard disk, E-mu bank or folder, Ensoniq instrument or directory). Items inside instrument
// files are not deleted here.
bool NodeIsDeletable(const CDirectory& node);
// Asks the question of the node's kind through the asker and deletes the object. Throws Error when the
// delete was refused or failed (nothing written).
MediaDelete DeleteMediaNode(Asker& asker, const CDirectory& node);

}  // namespace velunor
