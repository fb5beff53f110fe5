// Item paths as the headless tools print them and take them back: every object the tree or the list pane
// shows has one printed path, and that text leads back to the very same object (its type and locators).
//
// The printed path of an object is its parent's printed path, "\" and the object's own component (the
// text its family's listing appended to the parent's Path). Inside a component a "\" is written "\\" and a
// tab, line feed or carriage return as \t, \n, \r, so that a name read from a medium that holds any of
// them can be given back. A child whose Path does not continue its parent's (a root's children, the
// images of a virtual-drive group, the files of a folder) prints its Path with only the control
// characters written that way. Of several siblings whose paths would read alike (a folder and an object
// of one name), the second and later ones print "#2", "#3", ... after it.
//
// A printed path is found by walking from its root (a root name, a braced disk image, a device code or a
// file or folder of this machine) through the same listings the tree uses, matching one child at each
// level; the tree's children first, then the list pane's items. These walks list without a tree (no
// listing context), as the headless tools do. A path that names nothing fails with one line naming the
// first component not found.
#pragma once

#include <string>
#include <vector>

#include "directory/cdirectory.h"

namespace velunor {

class Asker;

// One component written as printed paths hold it ("\" doubled, control characters escaped).
std::string EscapeItemComponent(const std::string& text);
// A whole path with only tab, line feed and carriage return escaped (the form of paths that do not
// continue their parent's).
std::string EscapeItemControls(const std::string& text);

// The printed path of child, listed under parent whose printed path is printedParent.
std::string PrintedChildPath(const std::string& printedParent, const CDirectory& parent, const CDirectory& child);

// The printed paths of children, all listed under parent in that order: as PrintedChildPath gives them,
// except that a child whose path an earlier sibling already has gets "#2" (then "#3", ...) appended, so that
// siblings of one name stay apart. items: children are the list pane's items of parent, which then print
// the paths the tree's listing gives the same objects. The listings' questions go to the asker.
std::vector<std::string> PrintedChildPaths(Asker& asker, const std::string& printedParent, CDirectory& parent,
                                           const DirectoryList& children, bool items);

struct ResolvedItem {
  DirectoryPtr node;     // the object, as its parent's listing made it
  DirectoryPtr parent;   // the node it was listed under (empty for a root)
  std::string printed;   // its printed path, made canonical (an image or file argument made absolute)
};

// The object that a printed path names. inner, when not empty, is a path inside the image or file that
// path names ("IMAGE INNER" stands for "{IMAGE}\INNER"). Throws Error (53) naming the first component
// that no listing holds, or the path when nothing of it exists. The listings' and the detection's questions
// go to the asker.
ResolvedItem ResolveItemPath(Asker& asker, const std::string& path, const std::string& inner = "");

// The node a printed root stands for, without walking (a root name, a virtual-drive group, a device or
// image, a folder or file of this machine); nullptr when the text is none of these. A device or a disk
// image that the detection recognises carries its family code as FileType, as the window's node does.
DirectoryPtr ItemRootNode(Asker& asker, const std::string& path);

}  // namespace velunor
