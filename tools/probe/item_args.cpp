/*
 * Turns path arguments into nodes of the media tree and into the form each family's routines
 * expect. ResolveFamilyItem is the common step: it resolves the path and checks the family of what
 * it found. The Ensoniq, E-mu and Kurzweil resolvers call it first and act only when it throws:
 * they accept the path on other evidence, throw a more telling error, or rethrow. AkaiObjectPath
 * and EnsoniqEntryOf start from an item already resolved.
 */
#include "item_args.h"

#include "devices/blocks.h"
#include "devices/detect.h"
#include "directory/cdirectory.h"
#include "directory/walk_media.h"
#include "formats/emu/emu_disk.h"
#include "formats/emu/emu_files.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"
#include "probe.h"

namespace probe {

velunor::ResolvedItem ResolveFamilyItem(velunor::Asker& asker, const std::string& path, int32_t family,
                                        const std::string& what, const std::string& inner) {
  using namespace velunor;
  ResolvedItem item;
  try {
    item = ResolveItemPath(asker, BracedPath(path), inner);
  } catch (const Error& e) {
    // The resolver's line as list gives it, whatever command was given the path.
    throw Error(e.number(), e.description(), "");
  }
  // The family is judged from the resolved node's path, so this check has to follow the
  // resolution. Family 0 skips it, and then what is not used.
  if (family != 0 && FamilyOfTreePath(asker, item.node->Path) != family)
    throw Error(err::kInvalidCall, item.printed + " is on no " + what + " medium", "probe");
  return item;
}

std::string AkaiObjectPath(const velunor::ResolvedItem& item) {
  using namespace velunor;
  const CDirectory& node = *item.node;
  const CDirectory* parent = item.parent.get();
  // The parent's name is cut off by length, which relies on its Path ending in its Name:
  // "...\VOL\PROG" less 4 characters is "...\VOL\", and node.Name "KICK" makes "...\VOL\KICK". The
  // size test keeps the subtraction from wrapping below zero.
  if (parent && (parent->FileType == ft::kAkaiS1000Program || parent->FileType == ft::kAkaiS3000Program) &&
      parent->Path.size() > parent->Name.size() + 1)
    return parent->Path.substr(0, parent->Path.size() - parent->Name.size()) + node.Name;
  return node.Path;
}

velunor::ResolvedItem ResolveEnsoniqItem(velunor::Asker& asker, const std::string& image, const std::string& path) {
  // Leading separators are dropped, so "\" and "" both leave an empty inner path, the volume
  // itself.
  std::string inner = path;
  while (!inner.empty() && inner.front() == '\\') inner.erase(0, 1);
  const std::string braced = !image.empty() && image.front() == '{' ? BracedPath(image) : "{" + PcPath(image) + "}";
  try {
    return ResolveFamilyItem(asker, braced, velunor::family::kEnsoniq, "Ensoniq", inner);
  } catch (const velunor::Error& e) {
    // A damaged volume that the listing stops short on: the volume's own reason is the one to give. A path
    // that names nothing fails with the resolver's line.
    if (e.number() == velunor::err::kFileNotFound && !inner.empty()) {
      // The volume is opened directly only to learn why the item was missing. An error other than
      // a not-found one leaves from the inner handler; otherwise control falls through to the last
      // throw, which rethrows the resolver's error.
      try {
        velunor::ensoniq::EnsoniqVolume(asker, braced.substr(0, braced.find('}') + 1) + "\\").Resolve(inner);
      } catch (const velunor::Error& damage) {
        if (damage.number() != velunor::err::kPathNotFound && damage.number() != velunor::err::kFileNotFound) throw;
      }
    }
    throw;
  }
}

bool EnsoniqEntryOf(velunor::ensoniq::EnsoniqVolume& volume, const velunor::ResolvedItem& item,
                    velunor::ensoniq::EnsoniqEntry& entry, int32_t& dir) {
  using namespace velunor;
  const CDirectory& node = *item.node;
  // Every file and directory has its directory's block as ParentLoc; the volume itself has none.
  if (node.ParentLoc <= 0) return false;
  if (node.FileType == walk::kEnsoniqWavesample)
    throw Error(err::kInvalidCall, item.printed + " is a wavesample, not a file of the volume", "probe");
  const int32_t directory = node.ParentLoc;
  // The first entry with the node's first block is kept, and a later one replaces it only if its
  // name matches too. With A and B both at block 40 and a node named B, B wins. named points into
  // entries, so the entry is copied out before returning.
  const ensoniq::EnsoniqEntry* named = nullptr;
  std::vector<ensoniq::EnsoniqEntry> entries = volume.Entries(directory);
  for (const ensoniq::EnsoniqEntry& e : entries) {
    if (e.first != node.FileLoc) continue;
    if (!named || e.name == node.Name) named = &e;
  }
  if (!named) throw Error(err::kFileNotFound, "no entry of " + item.printed + " in its directory", "probe");
  entry = *named;
  dir = directory;
  return true;
}

std::string ResolveEmuPath(velunor::Asker& asker, const std::string& path) {
  using namespace velunor;
  const std::string braced = BracedPath(path);
  try {
    return ResolveFamilyItem(asker, braced, family::kEmu, "E-mu").node->Path;
  } catch (const Error&) {
    // The device part and its separators are removed, so that folder is the first component:
    // FOLDER for "{IMAGE}\FOLDER\BANK". The min keeps substr within the string.
    const std::string device = emu::EmuDevicePart(braced);
    std::string rest = braced.substr(std::min(braced.size(), device.size()));
    while (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
    const std::string folder = rest.substr(0, rest.find('\\'));
    emu::EmuDisk disk;
    if (!folder.empty() && emu::ReadEmuDisk(asker, device, disk).empty()) {
      // Only on a disk of one folder (the folder area's entries run to an empty one or the last mark, 64),
      // and only through that folder's name.
      int folders = 0;
      for (int64_t e = 0; e + emu::kEntryBytes <= static_cast<int64_t>(disk.folder.size()); e += emu::kEntryBytes) {
        // An entry flagged 64 is still a folder and is counted before the loop stops, while one
        // flagged 0 is not counted.
        const uint8_t flag = disk.folder[e + 17];
        if (flag == 0) break;
        ++folders;
        if (flag == 64) break;
      }
      // Only the folder name is checked here; a bank name after it goes back to the caller
      // unverified.
      if (folders == 1 && emu::FindEmuFolder(disk.folder, folder) >= 0) return braced;
    }
    throw;
  }
}

std::string ResolveKurzweilPath(velunor::Asker& asker, const std::string& path) {
  using namespace velunor;
  const std::string braced = BracedPath(path);
  try {
    return ResolveFamilyItem(asker, braced, 0, "Kurzweil").printed;
  } catch (const Error&) {
    const size_t close = braced.find('}');
    // The closing brace must be found before substr uses its position. The device type alone
    // decides, so the returned path may name a file that does not exist.
    if (!braced.empty() && braced[0] == '{' && close != std::string::npos &&
        GetDeviceType(asker, braced.substr(0, close + 1)) <= family::kPC)
      return braced;
    throw;
  }
}

}  // namespace probe
