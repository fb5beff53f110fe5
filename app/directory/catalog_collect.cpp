// The catalogue references of chosen list items.
#include "directory/catalog_collect.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "directory/listing.h"
#include "directory/samplesearch.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "foundation/text.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

// The archive's node kind (the Fantom card's is ft::kFantomCardNode) and the list icons of their samples.
constexpr int32_t kArchiveNode = 31;
// An icon stands for a single sample only under its own node kind, 58 below the Fantom card node
// and 39 below the archive node; with another icon the item there is taken as a whole volume.
constexpr int32_t kCardSampleIcon = 58;
constexpr int32_t kArchiveSampleIcon = 39;

// The families whose devices and volumes are walked, by their list icons where a device shows one.
constexpr int32_t kMpcIcon = 135;
// The "SCSI-ATAPI Drives" root, whose items are devices like those of a node of kind 0.
constexpr int32_t kDeviceListRoot = ft::kScsiRoot;

std::string NoTrailingBackslash(std::string s) {
  while (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

// The folder part of a media path after its device part: "650\\A\\B\\OBJ" gives "A\\B".
std::string FolderAfterDevice(const std::string& path) {
  // "650\OBJ" gives "", because no folder is left once the device part and the object name are
  // gone; a path without a backslash comes back whole.
  const size_t first = path.find('\\');
  if (first == std::string::npos) return path;
  const std::string rest = path.substr(first + 1);
  const size_t last = rest.rfind('\\');
  return NoTrailingBackslash(last == std::string::npos ? std::string() : rest.substr(0, last));
}

// SubDirs is not const, so a copy is listed and field changes stay out of the caller's node. An
// Error is logged and becomes an empty list, which lets the callers go on with the other volumes
// instead of losing the entries gathered so far.
DirectoryList ChildrenOf(Asker& asker, const CDirectory& node, ListingContext* context) {
  CDirectory copy = node;
  try {
    return copy.SubDirs(asker, context, false, false);
  } catch (const Error& e) {
    WriteLog("Catalogue: " + node.Path + " could not be listed: " + e.what());
    return {};
  }
}

// The objects of one volume: Akai as "~" + prefix + volume + "*" + reference at the object's location plus
// its parent's, MPC at the object's plus the volume's, Roland as plain references.
// step(i, n) is told before object i of the volume's n.
void AddVolumeObjects(Asker& asker, int32_t family, const CDirectory& volume, ListingContext* context, const std::string& prefix,
                      bool withParent, std::vector<std::string>& entries,
                      const std::function<void(size_t, size_t)>& step = {}) {
  const DirectoryList objects = ChildrenOf(asker, volume, context);
  for (size_t i = 0; i < objects.size(); ++i) {
    const DirectoryPtr& o = objects[i];
    // Told before the null check, so i keeps counting list positions; n is at least 1 here, which
    // lets the callers divide by it.
    if (step) step(i, objects.size());
    if (!o) continue;
    // With FileLoc 40 and ParentLoc 1000 the Akai and plain forms refer to 1040 when withParent is
    // set and to 40 otherwise; the MPC form ignores withParent and adds the volume's FileLoc.
    if (family == family::kAkai)
      entries.push_back("~" + prefix + volume.Name + "*" +
                        MakeCatalogReference(o->Path, o->FileLoc + (withParent ? o->ParentLoc : 0)));
    else if (family == family::kMPC)
      entries.push_back("~" + prefix + volume.Name + "*" + MakeCatalogReference(o->Path, o->FileLoc + volume.FileLoc));
    else
      entries.push_back(MakeCatalogReference(o->Path, o->FileLoc + (withParent ? o->ParentLoc : 0)));
  }
}

bool WalkedByListing(int32_t family) {
  return family == family::kEnsoniq || family == family::kKurzweil || family == family::kMacHFS;
}

}  // namespace

// Listing order matters: an object of kind 8 takes the folder of the last instrument listed before
// it at the same level, so sorting the children first would put such objects under other folders.
void CatalogDirectorySamples(Asker& asker, CDirectory& node, ListingContext* context, std::vector<std::string>& entries) {
  std::string lastFolder;
  bool haveFolder = false;
  for (const DirectoryPtr& child : ChildrenOf(asker, node, context)) {
    if (!child) continue;
    const int32_t t = child->FileType;
    if (t == ft::kObjectFolder || t == ft::kEnsoniqDirectory) {
      // The nested call starts without a remembered folder and leaves this level's untouched, so
      // an instrument inside a subfolder does not name the folder of objects listed after that
      // subfolder.
      CatalogDirectorySamples(asker, *child, context, entries);
    } else if (t == ft::kEnsoniqInstrument || t == ft::kKurzweilKrz) {
      lastFolder = FolderAfterDevice(child->Path);
      haveFolder = true;
      entries.push_back("~" + lastFolder + "*" +
                        MakeCatalogReference(child->Path, t == ft::kEnsoniqInstrument ? child->FileLoc : child->ParentLoc));
    } else if (t == 8) {
      // Until an instrument has been met at this level, the child's whole path stands as the
      // folder. The separate flag is needed because an instrument directly below the device has ""
      // as its valid folder.
      const std::string folder = haveFolder ? lastFolder : child->Path;
      entries.push_back("~" + folder + "*" + MakeCatalogReference(child->Path, child->VolLoc + child->FileLoc));
    } else if (t == 15) {
      entries.push_back(MakeCatalogReference(child->Path, child->FileLoc + child->ParentLoc));
    } else if (t == 13) {
      entries.push_back(MakeCatalogReference(child->Path, child->FileLoc));
    }
  }
}

const std::vector<std::string>& CatalogTypeSet(int index) {
  // A row's position is its public index, so inserting a row would shift the sets after it. Row 0
  // is the union of the others and has to gain every extension added below it. Index 7 gives .krz,
  // .k25 and .k26.
  static const std::vector<std::vector<std::string>> kSets = {
      {".gig", ".sf2", ".exs", ".fxp", ".fxb", ".krz", ".k25", ".k26", ".p",   ".sts", ".prg", ".s3p", ".efe", ".efa",
       ".pgm", ".ins", ".akp", ".akm", ".rex", ".ak1", ".ak3", ".rol", ".e3",  ".e3x", ".esi", ".e4b", ".eos"},
      {".e4b", ".eos"},
      {".e3", ".esi", ".e3x"},
      {".gig"},
      {".sf2"},
      {".exs"},
      {".fxp", ".fxb"},
      {".krz", ".k25", ".k26"},
      {".efe", ".efa"},
      {".ins"},
      {".ak1", ".ak3"},
      {".akp", ".akm"},
      {".pgm"},
      {".p", ".sts"},
      {".prg", ".s3p"},
      {".rol"},
      {".rex"},
  };
  static const std::vector<std::string> kNone;
  return index >= 0 && size_t(index) < kSets.size() ? kSets[size_t(index)] : kNone;
}

std::string CatalogCollectResult::Text() const {
  std::string out;
  // Entries "A" and "B" give five characters: A, zero, B, zero, zero. No entries give a single
  // zero. The result must be passed on by its size, since a C string would end after the first
  // entry.
  for (const std::string& e : entries) {
    out += e;
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

namespace {

// The objects of one chosen volume under a media node, or of one chosen device under a device list (the
// node of kind 0). False when the user cancelled between two volumes.
bool CollectWholeItem(Asker& asker, const CDirectory& node, ListingContext* context, const CatalogItem& item,
                      int32_t nodeFamily, bool mediaNode, CatalogCollectResult& out, const CatalogPercent& percent) {
  const DirectoryList children = ChildrenOf(asker, node, context);
  // Items are matched by their shown name and the loops do not stop at the first match, so two
  // children of the same name are both collected.
  auto named = [&](const DirectoryPtr& c) { return c && c->Name == item.text; };
  auto tell = [&](double value, const std::string& line) {
    if (percent) percent(static_cast<int>(std::clamp(value, 0.0, 100.0)), line);
  };
  if (mediaNode) {
    const std::string line = "Retrieving items, please wait...";
    for (size_t ci = 0; ci < children.size(); ++ci) {
      const DirectoryPtr& child = children[ci];
      if (!named(child)) continue;
      const double share = 100.0 / static_cast<double>(children.size());
      const auto step = [&, ci](size_t gi, size_t n) {
        // Child index 1 of 4 at object index 5 of 10 gives 24.75 + 12.5, which tell passes on as
        // 37.
        tell(static_cast<double>(ci) / static_cast<double>(children.size()) * 99 + static_cast<double>(gi) / static_cast<double>(n) * share, line);
      };
      if (WalkedByListing(nodeFamily) || node.FileType == ft::kFantomCardNode || node.FileType == kArchiveNode) {
        CatalogDirectorySamples(asker, *child, context, out.entries);
      } else if (child->FileType == ft::kAkaiPartition) {  // an Akai partition: the objects of each of its volumes
        for (const DirectoryPtr& v : ChildrenOf(asker, *child, context))
          if (v) AddVolumeObjects(asker, nodeFamily, *v, context, "", true, out.entries, step);
      } else {
        AddVolumeObjects(asker, nodeFamily, *child, context, "", true, out.entries, step);
      }
    }
    return true;
  }
  // A device shown by its family's icon.
  const int32_t fam = item.icon == kMpcIcon ? family::kMPC : item.icon;
  // Except for the MPC, which has its own icon number, the icon is used directly as the family
  // code. An icon outside the range is noted in skipped and still returns true, because false
  // would make the caller report a cancel.
  if (fam != family::kMPC && (fam < family::kAkai || fam > family::kMacHFS)) {
    out.skipped.push_back(item.text);
    WriteLog("Catalogue: " + item.text + " is not a sampler device and was not collected");
    return true;
  }
  for (const DirectoryPtr& device : children) {
    if (!named(device)) continue;
    if (WalkedByListing(fam)) {
      CatalogDirectorySamples(asker, *device, context, out.entries);
      continue;
    }
    DirectoryList volumes = ChildrenOf(asker, *device, context);
    if (fam == family::kAkai) {  // an Akai disk lists its partitions, and they their volumes
      DirectoryList inPartitions;
      // A child that is not a partition is kept as a volume in its own right. Null volumes may
      // enter the flattened list here; the loop below drops them.
      for (const DirectoryPtr& p : volumes)
        if (p && p->FileType == ft::kAkaiPartition)
          for (const DirectoryPtr& v : ChildrenOf(asker, *p, context)) inPartitions.push_back(v);
        else if (p)
          inPartitions.push_back(p);
      volumes = std::move(inPartitions);
    }
    const auto nv = static_cast<double>(volumes.size());
    for (size_t vi = 0; vi < volumes.size(); ++vi) {
      const DirectoryPtr& v = volumes[vi];
      if (!v) continue;
      const std::string line = "Retrieving items in " + Quote(v->Name) + "; please wait...";
      const auto step = [&, vi](size_t oi, size_t n) {
        // Volume index 1 of 4 at object index 5 of 10 gives 12.5 + 6.25, told as 18.
        tell(static_cast<double>(vi) / nv * 50 + static_cast<double>(oi) / static_cast<double>(n) * 50 / nv, line);
      };
      if (fam == family::kEmu) {
        out.entries.push_back(MakeCatalogReference(v->Path, v->FileLoc));
        tell(static_cast<double>(vi + 1) / nv * 100, "Retrieving items, please wait...");
      } else if (fam == family::kRoland) {
        if (v->Name == "Patches") AddVolumeObjects(asker, fam, *v, context, "", true, out.entries, step);
      } else {
        AddVolumeObjects(asker, fam, *v, context, fam == family::kAkai ? "AKAIDISK\\" : "MPCDISK\\", false, out.entries, step);
      }
      if (CheckCancelPressed(asker)) return false;
    }
  }
  return true;
}

}  // namespace

// Each item takes the first case that fits: a host file or folder, a single card or archive
// sample, a whole volume or device, and last a single object inside a volume. Card and archive
// nodes also satisfy mediaNode, so their samples must be picked out before that test.
CatalogCollectResult CollectCatalogReferences(Asker& asker, const CDirectory& node, ListingContext* context,
                                              const std::vector<CatalogItem>& items, int typeSet, bool& cancelled,
                                              const CatalogProgress& progress, const CatalogPercent& percent) {
  CatalogCollectResult out;
  cancelled = false;
  const bool pcFolder = node.FileType == ft::kPcFolder || (node.FileType == ft::kUnknown && IsHostPath(node.Path));
  for (const CatalogItem& item : items) {
    if (pcFolder) {
      const std::string path = WithSlash(node.Path) + item.text;
      std::error_code ec;
      // The error_code form does not throw; a path that is missing or cannot be examined yields
      // false and is entered like a file.
      if (!fs::is_directory(path, ec)) {
        out.entries.push_back(MakeCatalogReference(path, 0));
        continue;
      }
      const std::string line = "Retrieving items from " + path + "; please wait...";
      if (progress) progress(true, line);
      std::vector<std::string> found;
      bool shown = false;
      FindFilesRecursive(asker, path, CatalogTypeSet(typeSet), found, 1, TickCountMs(), shown);
      if (shown) ShowStatus(asker, -1);
      for (const std::string& f : found) out.entries.push_back("~" + path + "*" + MakeCatalogReference(f, 0));
      if (progress) progress(false, line);
      if (CheckCancelPressed(asker)) {
        cancelled = true;
        return out;
      }
      continue;
    }
    if ((item.icon == kCardSampleIcon && node.FileType == ft::kFantomCardNode) ||
        (item.icon == kArchiveSampleIcon && node.FileType == kArchiveNode)) {
      out.entries.push_back(MakeCatalogReference(item.realPath, item.tag));
      continue;
    }
    // A whole volume or device: its objects through the media listings.
    const bool deviceNode = !node.Path.empty() && DevicePartOfPath(node.Path) + "\\" == node.Path;
    // A bare device path such as "650\" equals its device part plus a backslash; "650\VOL" does
    // not, so its family stays 0 and no detection is run for the node.
    const int32_t nodeFamily = deviceNode ? GetPathDeviceFamily(asker, node.Path) : 0;
    // E-mu is left out, so an item chosen under an E-mu device falls through to the single
    // reference at the end.
    const bool mediaNode = (deviceNode && (nodeFamily == family::kMPC || (nodeFamily >= family::kAkai && nodeFamily <= family::kMacHFS &&
                                                                          nodeFamily != family::kEmu))) ||
                           node.FileType == ft::kFantomCardNode || node.FileType == kArchiveNode;
    const bool deviceList = !deviceNode && (node.FileType == ft::kUnknown || node.FileType == ft::kVirtualDriveGroup ||
                                            node.FileType == kDeviceListRoot);
    if (mediaNode || deviceList) {
      const std::string line = "Retrieving items, please wait...";
      if (progress) progress(true, line);
      // The result is held until progress has been told false, so a display that was opened is
      // also closed before the early return on cancel.
      const bool stopped = !CollectWholeItem(asker, node, context, item, nodeFamily, mediaNode, out, percent);
      if (progress) progress(false, line);
      if (stopped) {
        cancelled = true;
        return out;
      }
      continue;
    }
    // With node.FileLoc 200, node.VolLoc 50 and tag 7 the location is 250 for MPC, 207 for Akai,
    // 200 for Kurzweil and 7 for the rest.
    int32_t location = item.tag;
    switch (GetPathDeviceFamily(asker, item.realPath)) {
      case family::kMPC: location = node.FileLoc + node.VolLoc; break;
      case family::kAkai: location = node.FileLoc + item.tag; break;
      case family::kKurzweil: location = node.FileLoc; break;
      default: break;
    }
    out.entries.push_back(MakeCatalogReference(item.realPath, location));
  }
  return out;
}

}  // namespace velunor
