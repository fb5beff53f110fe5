// Sources of the extract command that lie on sampler media: an item path on an image or device
// ("{IMAGE}\Partition A\VOLUME" and the like) is read into the image its family's reader assembles.
#pragma once

#include <cstdint>
#include <string>

#include "directory/item_paths.h"
#include "foundation/bytebuffer.h"

namespace velunor {
class Asker;
}

namespace probe {

// True when source is a path on media (a braced image or a device code); item is then the object it
// names, found as the tree finds it (a path that names nothing throws velunor::Error naming the part).
bool IsMediaPath(const std::string& source);
bool ResolveMediaPath(velunor::Asker& asker, const std::string& source, velunor::ResolvedItem& item);
// True when a component of the media path names a Kurzweil file (.krz, .k25, .k26, .mac).
bool NamesKurzweilFile(const std::string& path);
// The object's path inside its medium (the device part and its separator left out).
std::string MediaItemPath(const velunor::CDirectory& node);
// An E-mu bank or preset node read as the E-mu reader assembles it (with its name block); kind: the node's
// type. "" when read, else the reason.
std::string ReadEmuNode(velunor::Asker& asker, const velunor::ResolvedItem& item, velunor::ByteBuffer& image,
                        int32_t& kind);

// An Ensoniq instrument node read by its entry (its directory and first block) as an EFE image. Throws
// velunor::Error when it cannot be read.
void ReadEnsoniqNode(velunor::Asker& asker, const velunor::ResolvedItem& item, velunor::ByteBuffer& image);

// An image on an S-50/S-550 disk (a node of kind 265) read and converted into its object image. Throws
// velunor::Error when it cannot be read.
void ReadS50Node(velunor::Asker& asker, const velunor::ResolvedItem& item, velunor::ByteBuffer& image);

// True when source names an item on media; image then holds what the reader assembled and type the
// extractor's source type. A reader's failure throws velunor::Error with its reason.
bool ReadMediaSource(velunor::Asker& asker, const std::string& source, velunor::ByteBuffer& image, int32_t& type);

// An E-mu bank on a disk ("{IMAGE}\FOLDER\BANK"), or one preset of it ("...\BANK\PRESET"), found as list
// finds it and read as the E-mu reader assembles it (with its 512-byte name block); kind: the reader's kind
// of what was read. "" when read, else the reason.
std::string ReadEmuItem(velunor::Asker& asker, const std::string& path, velunor::ByteBuffer& image, int32_t& kind);

// A Kurzweil file on a disk ("{IMAGE}\SUB\PIANO.krz") read with its name block, or one program of it
// ("...\PIANO.krz\PROGRAM", by ID or name) as the one-program reader assembles it. False when the path names
// no Kurzweil file; a reader's failure throws velunor::Error. dir: the directory location the reader used.
bool ReadKurzweilItem(velunor::Asker& asker, const std::string& path, velunor::ByteBuffer& image, int32_t& dir);
// The program object named by text (its ID in decimal, else its name) in a file without name block; 0 when
// none.
int64_t FindKurzweilProgram(const velunor::ByteBuffer& file, const std::string& text);

// "{IMAGE}\\" and a path of an S-700 disk as the listing names it ("Patches\\NAME", "Performances\\NAME"):
// the object's kind and record location; false when the medium is no S-700 disk (a missing object throws).
bool FindRolandObject(velunor::Asker& asker, const std::string& source, std::string& image, int32_t& kind,
                      int64_t& location);

}  // namespace probe
