// Item-path arguments of the family subcommands: every command that names an object on a medium finds it
// as list finds it, through the one resolver, so that any path list prints names the same object (type
// and location) here, and a made-up one fails with the resolver's one line.
#pragma once

#include <cstdint>
#include <string>

#include "directory/item_paths.h"

namespace velunor {
class Asker;
}

namespace probe {

// The object path names (with inner appended as "IMAGE INNER" means "{IMAGE}\INNER"), which must lie on a
// medium of the given family (family::k..., 0 for any). Throws velunor::Error: the resolver's line for a path
// that names nothing, "... is on no <what> medium" for an object of another family.
velunor::ResolvedItem ResolveFamilyItem(velunor::Asker& asker, const std::string& path, int32_t family,
                                        const std::string& what, const std::string& inner = "");

// The path of an Akai object as the Akai routines address it ("{IMAGE}\Partition L\VOLUME[\OBJECT]"): a
// sample listed under its program stands for the volume's sample of that name.
std::string AkaiObjectPath(const velunor::ResolvedItem& item);

}  // namespace probe

namespace velunor::ensoniq {
struct EnsoniqEntry;
class EnsoniqVolume;
}  // namespace velunor::ensoniq

namespace probe {

// IMAGE and a PATH inside its Ensoniq volume as list prints it below "{IMAGE}" ("" or "\" for the volume
// itself), found through the resolver.
velunor::ResolvedItem ResolveEnsoniqItem(velunor::Asker& asker, const std::string& image, const std::string& path);
// The directory entry of a resolved file or directory, found by its directory and first block as the
// listing placed it (a name on the medium may hold any character); dir receives its directory's block.
// False for the volume itself; throws velunor::Error for an object that has no entry (a wavesample).
bool EnsoniqEntryOf(velunor::ensoniq::EnsoniqVolume& volume, const velunor::ResolvedItem& item,
                    velunor::ensoniq::EnsoniqEntry& entry, int32_t& dir);

}  // namespace probe

namespace probe {

// An E-mu disk, folder or bank path found through the resolver: the node's path. The one folder of a
// one-folder disk is no path list prints (its banks stand at the disk's top), yet a path through its name
// still names its banks: such a path comes back as given (its image made absolute). Any other path that
// names nothing throws the resolver's error.
std::string ResolveEmuPath(velunor::Asker& asker, const std::string& path);

}  // namespace probe

namespace probe {

// A Kurzweil file, folder or program path found through the resolver (its printed path). Kurzweil files on
// a FAT disk that the detection does not tell from any other are read by their names: on such a disk the
// path comes back as given (its image made absolute).
std::string ResolveKurzweilPath(velunor::Asker& asker, const std::string& path);

}  // namespace probe
