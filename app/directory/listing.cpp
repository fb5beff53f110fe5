// The listings of a node: tree children (roots, archive, family walks) and the list items of folders.
#include "directory/listing.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "devices/detect.h"
#include "devices/blocks.h"
#include "directory/container_list.h"
#include "directory/directory_options.h"
#include "directory/keymap.h"
#include "directory/media_walks.h"
#include "directory/samplegrid.h"
#include "devices/vdrives.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/folderpaths.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "model/textnum.h"
#include "roland/fantom/fantom_card.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

// Shared stop request: SubDirs clears it before and after a listing, and ArchiveEntries checks it
// between entries.
bool g_escStop = false;
// Tells code running below a listing which request it serves. It holds the list-items kind while
// ListItemsOf runs and the tree kind otherwise.
int32_t g_requestKind = kTreeNodeRequest;

// Holds the wait between two tries on a busy device. It is a replaceable function, so
// SetBusyRetryPause can swap out the half-second sleep.
struct Walks {
  std::function<void()> pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
};
Walks& TheWalks() {
  static Walks w;
  return w;
}

constexpr std::string_view kVirtualDrives = "Virtual Drives";
constexpr std::string_view kMyComputer = "My Computer";
constexpr std::string_view kFantomCard = "Fantom Card";

// These paths are fixed names of tree roots, not places on disk, so they are compared as whole
// texts.
bool IsRootPath(std::string_view p) {
  return p == "SCSI-ATAPI Drives" || p == "Desktop" || p == kMyComputer || p == kVirtualDrives || p == "SMDI Devices";
}

std::string DeviceMessage() {
  return "Device unavailable.\r\n\r\nIf by chance you are attempting to read a proprietary floppy disk, Morphane "
         "does not support foreign format floppy disks. However, we do supply four programs that can read Akai, "
         "Ensoniq, EMax, and Roland floppies, respectively. You can access these programs via the Toolbar above. "
         "Please check the Help File for more information, and please note that we do not offer support for "
         "these programs.";
}

// Runs one walk under the listing's error rules: a busy device (errors 1000..1009) is tried again after a
// pause, a bounded number of times; an unavailable device (68) is reported in a box; any other error is
// logged with the family being walked. A failed walk lists nothing.
DirectoryList RunWalk(Asker& asker, const FamilyWalk& walk, CDirectory& node, const std::string& devicePart, int32_t family) {
  // A family whose walk is not set lists nothing and reports no error.
  if (!walk) return {};
  for (int attempt = 0;; ++attempt) {
    try {
      return walk(asker, node, devicePart);
    } catch (const Error& e) {
      const int32_t n = e.number();
      // The attempt count starts at 0, so the walk runs at most kBusyRetries times; with a limit
      // of 3, the third busy error is no longer retried and falls through to the log lines below.
      if (n >= 1000 && n <= 1009 && attempt + 1 < kBusyRetries) {
        TheWalks().pause();
        continue;
      }
      if (n == kErrDeviceUnavailable) {
        asker.Message(DeviceMessage(), kOKOnly, "");
        return {};
      }
      WriteLog("Error in SubDir: " + std::to_string(n));
      WriteLog("DeviceCode: " + std::to_string(family), true);
      return {};
    }
  }
}

// The mount folder at the end of a drive node's text: "Data (/media/data)" gives "/media/data".
std::string MountFolderOfText(std::string_view text) {
  if (text.empty() || text.back() != ')') return {};
  // The last opening is used, so a label with parentheses of its own does no harm. In "Data
  // (/media/data)" it is at 5 of 18 characters, and 18 - 5 - 2 = 11 characters from 6 give the
  // folder.
  const size_t open = text.rfind("(/");
  if (open == std::string_view::npos) return {};
  return std::string(text.substr(open + 1, text.size() - open - 2));
}

// The children the explorer's tree shows under the node, made into objects.
DirectoryList FromTreeChildren(const CDirectory& node, const std::vector<TreeChildNode>& children) {
  DirectoryList out;
  // Below the virtual drive root and its groups the tag is the complete path; elsewhere the path
  // is the tag followed by the text.
  const bool underGroups = node.Path == kVirtualDrives || node.FileType == ft::kVirtualDriveGroup;
  const bool underComputer = node.Path == kMyComputer;
  for (const TreeChildNode& c : children) {
    auto d = CDirectory::Create();
    d->Name = c.Text;
    d->Path = underGroups ? c.Tag : c.Tag + c.Text;
    // A drive's text ends with its mount folder: that folder is where its files are.
    if (underComputer && c.Tag.empty()) {
      // With an empty tag the path would be the visible label, which no file call could open. A
      // text without a mount folder keeps that label as its path.
      if (std::string folder = MountFolderOfText(c.Text); !folder.empty()) d->Path = folder;
    }
    // The parent is tested before the image number, so each child of the virtual drive root
    // becomes a group whatever its picture.
    if (node.Path == kVirtualDrives) {
      d->FileType = ft::kVirtualDriveGroup;
    } else if (c.Text == "Audio Cd") {
      d->FileType = ft::kAudioCd;
    } else if (c.Image == 17) {
      d->FileType = ft::kSmdiAsrxDevice;
    } else if (c.Image == 135) {
      d->FileType = ft::kAkaiMpcDevice;
    } else if (node.Name == kFantomCard) {
      d->FileType = ft::kFantomCardNode;
    } else if (underComputer && c.Image == 4) {
      // These image numbers mean drives only under the computer root. Elsewhere the same numbers
      // reach the last branch and are taken as type codes directly.
      d->FileType = ft::kFixedDrive;
    } else if (underComputer && c.Image == 6) {
      d->FileType = ft::kCdRomDrive;
    } else if (underComputer && (c.Image == 7 || c.Image == 5)) {
      d->FileType = ft::kRemovableDrive;
    } else if (underComputer && c.Image == 141) {
      d->FileType = ft::kNetworkDrive;
    } else {
      d->FileType = c.Image;
    }
    out.push_back(d);
  }
  return out;
}

DirectoryPtr MakeNode(std::string name, std::string path, int32_t fileType) {
  auto d = CDirectory::Create();
  d->Name = std::move(name);
  d->Path = std::move(path);
  d->FileType = fileType;
  return d;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  // An unset and an empty HOME both give an empty text, which ComputerChildren takes as no home
  // entry.
  return home && *home ? std::string(home) : std::string();
}

// Whether a mount point is a volume of its own: /mnt/X, /media/X or /media/USER/X (mounts nested deeper
// belong to the volume above them).
bool IsVolumeMountPoint(const std::string& mountPoint) {
  const auto depthBelow = [&](std::string_view base) {
    // Searching backwards from position 0 matches the base only at the start of the path. The base
    // itself is not a volume, so it gives -1 like a path outside it.
    if (mountPoint.rfind(base, 0) != 0 || mountPoint.size() == base.size()) return -1;
    // The depth is the number of slashes after the base plus one: /media/ann/usb leaves ann/usb
    // and gives 2, while /mnt/a/b also gives 2 and is refused below, because /mnt allows one
    // level.
    return int(std::count(mountPoint.begin() + std::ptrdiff_t(base.size()), mountPoint.end(), '/')) + 1;
  };
  const int media = depthBelow("/media/"), mnt = depthBelow("/mnt/");
  return media == 1 || media == 2 || mnt == 1;
}

// Mount points under /media and /mnt with their file-system types, from the kernel's mount table.
std::vector<std::pair<std::string, std::string>> MountedVolumes() {
  std::vector<std::pair<std::string, std::string>> out;
  // If the table can't be opened, the first read fails and no volumes are listed.
  std::ifstream in("/proc/self/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, mountPoint, type;
    // Only the first three fields of a row are needed; a row with fewer is skipped.
    if (!(fields >> device >> mountPoint >> type)) continue;
    // The table writes blanks in names as octal escapes.
    ReplaceInPlace(mountPoint, "\\040", " ");
    if (IsVolumeMountPoint(mountPoint)) out.emplace_back(mountPoint, type);
  }
  return out;
}

DirectoryList ComputerChildren() {
  DirectoryList out;
  out.push_back(MakeNode("File System (/)", "/", ft::kFixedDrive));
  const std::string home = HomeFolder();
  // A home folder of "/" would repeat the entry above, so it is left out.
  if (!home.empty() && home != "/") out.push_back(MakeNode("Home (" + home + ")", home, ft::kFixedDrive));
  for (const auto& [mountPoint, type] : MountedVolumes()) {
    // The file system decides the kind: iso9660 and udf volumes are shown as CD-ROM drives, every
    // other type as a removable drive.
    const bool optical = type == "iso9660" || type == "udf";
    const std::string label = fs::path(mountPoint).filename().string();
    const int32_t kind = optical ? ft::kCdRomDrive : ft::kRemovableDrive;
    // The mount folder closes the text in parentheses, the form that MountFolderOfText takes apart
    // again.
    out.push_back(MakeNode(label + " (" + mountPoint + ")", mountPoint, kind));
  }
  return out;
}

DirectoryList DesktopChildren() {
  DirectoryList out = FolderTreeChildren(GetDesktopFolder());
  out.push_back(MakeNode("Giga Folder", GetGigaStudioFolder(), ft::kPcFolder));
  // The EXS entry appears only when a folder for it is known.
  if (std::string exs = GetEXSInstrumentsFolder(); !exs.empty())
    out.push_back(MakeNode("EXS Instruments", RemoveBackslash(exs), ft::kPcFolder));
  return out;
}

// The registered images with their families, in stored order.
std::vector<std::pair<std::string, int32_t>> RegisteredImages(Asker& asker) {
  std::vector<std::pair<std::string, int32_t>> out;
  for (const std::string& key : ListVirtualDrives()) {
    // Callers rely on the braces around each path, so a bare key is wrapped: /img/a.iso becomes
    // {/img/a.iso}, and a key that already starts with a brace stays as it is.
    const std::string path = key.size() > 1 && key.front() == '{' ? key : "{" + key + "}";
    out.emplace_back(path, GetDeviceType(asker, path));
  }
  return out;
}

DirectoryList VirtualDriveGroups(Asker& asker) {
  DirectoryList out;
  std::set<std::string> seen;
  for (const auto& [path, family] : RegisteredImages(asker)) {
    const std::string group = VirtualDriveGroupText(family);
    // insert reports whether the name was new, so each group is listed once, in the order its
    // first image is registered. Images whose family has no group text are not shown.
    if (group.empty() || !seen.insert(group).second) continue;
    out.push_back(MakeNode(group, std::string(kVirtualDrives) + "\\" + group, ft::kVirtualDriveGroup));
  }
  return out;
}

DirectoryList GroupImages(Asker& asker, const CDirectory& group) {
  DirectoryList out;
  for (const auto& [path, family] : RegisteredImages(asker)) {
    // Membership is worked out again from each image's family and compared with the group's name,
    // so that name must stay exactly what VirtualDriveGroupText returned.
    if (VirtualDriveGroupText(family) != group.Name) continue;
    // Drops the two braces that RegisteredImages guarantees: {/img/a.iso} has 12 characters, and
    // 10 from position 1 give the file path, whose last part becomes the name.
    const std::string inner = path.substr(1, path.size() - 2);
    out.push_back(MakeNode(fs::path(inner).filename().string(), path, family));
  }
  return out;
}

DirectoryList ArchiveEntries(Asker& asker, const CDirectory& node) {
  DirectoryList out;
  for (const roland::FantomArchive& a : roland::ListFantomArchives(asker, node.Path)) {
    // A stop request ends the loop but keeps the entries made so far.
    if (EscStopPressed()) break;
    auto d = MakeNode(a.name, a.svd.string(), ft::kFantom);
    d->FileLoc = a.number;
    out.push_back(d);
  }
  return out;
}

DirectoryList DeviceChildren(Asker& asker, CDirectory& node, const FamilyWalks& w) {
  const std::string devicePart = node.DevicePart();
  const int32_t family = node.Family(asker);
  int32_t walkFamily = family;
  // MPC partitions and programs use the MPC listing.
  if (family == ft::kAkaiMpcPartition || family == ft::kAkaiMpcProgram) walkFamily = family::kMPC;
  // These device families are walked from the device node alone. A node below one has the same
  // family but another type and lists nothing.
  if ((family == ft::kSmdiAsrxDevice || family == ft::kSmdiEmulatorIVDevice || family == ft::kSmdiEsiDevice) &&
      node.FileType != family)
    return {};
  const auto it = w.families.find(walkFamily);
  if (it == w.families.end()) return {};
  // The node's own family is passed on for the log, not the MPC family it may have been mapped to.
  return RunWalk(asker, it->second, node, devicePart, family);
}

}  // namespace

void SetEscStop(bool on) { g_escStop = on; }
int32_t ListingRequestKind() { return g_requestKind; }
bool EscStopPressed() { return g_escStop; }

const FamilyWalks& ListingContext::Walks() const { return MediaWalks(); }

void SetBusyRetryPause(std::function<void()> pause) {
  // An empty function brings back the half-second wait, so the pause can be called without a
  // check.
  TheWalks().pause = pause ? std::move(pause) : [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
}

DirectoryList MachineRootChildren(Asker& asker, const CDirectory& node) {
  // Groups are recognised by type and must be handled here, because their path has the group name
  // after the root's and equals no root path.
  if (node.FileType == ft::kVirtualDriveGroup) return GroupImages(asker, node);
  if (node.Path == kMyComputer) return ComputerChildren();
  if (node.Path == "Desktop") return DesktopChildren();
  if (node.Path == kVirtualDrives) return VirtualDriveGroups(asker);
  // The remaining roots have no children of their own to offer here; what they show comes from the
  // window.
  return {};
}

DirectoryList FolderTreeChildren(const std::string& folder) {
  DirectoryList out;
  std::error_code ec;
  // With the error code form a missing or unreadable folder throws nothing and gives an empty
  // list.
  fs::directory_iterator it(folder, ec), end;
  // An error while stepping ends the loop and keeps what was found. Checks on single entries use
  // their own code, sec, so one bad entry doesn't end the listing.
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code sec;
    const std::string path = it->path().string();
    if (it->is_directory(sec)) {
      out.push_back(MakeNode(name, path, ft::kPcFolder));
    } else if (it->is_regular_file(sec) && FilterFiles(path, 1)) {
      int32_t type = 0;
      try {
        // A file whose type can't be read is logged and still listed, with type 0.
        type = GetFileType(path);
      } catch (const Error& e) {
        LogErrorReport(e.number(), e.systemError(), e.description(), "FolderTreeChildren");
      }
      auto d = MakeNode(name, path, type);
      // The size field is 32 bits wide, so larger files are capped: 3 GB is stored as 2147483647.
      d->FileSize = static_cast<int32_t>(std::min<uintmax_t>(it->file_size(sec), INT32_MAX));
      out.push_back(d);
    }
  }
  return out;
}

// Chooses one way of listing from the node's type, path and name; the first match wins and a node
// that matches none has no children. The views are hidden before any walk starts, and both flags
// are ignored.
DirectoryList CDirectory::SubDirs(Asker& asker, ListingContext* context, bool, bool) {
  if (context) context->HideListingViews();
  if (TheSampleGrid().visible) HideSampleGrid();
  if (TheKeyMap().Visible()) TheKeyMap().DeInit();
  // A stop left over from before must not cut this listing short.
  SetEscStop(false);
  DirectoryList out;
  const FamilyWalks& w = context ? context->Walks() : MediaWalks();
  // Tested ahead of the path, so a bank whose path lies on a device still gets its own walk and
  // not the one of the device family.
  if (FileType == ft::kEmaxBank) {
    out = RunWalk(asker, w.emax, *this, Path, 11);
  } else if (!Path.empty() && ((Path[0] >= '0' && Path[0] <= '9') || Path[0] == '{')) {
    out = DeviceChildren(asker, *this, w);
  } else if (IsRootPath(Path) || FileType == ft::kVirtualDriveGroup || Name == kFantomCard) {
    std::optional<std::vector<TreeChildNode>> shown;
    // Without a context nothing is shown yet, and the machine's own children are used.
    if (context) shown = context->TreeChildrenOf(*this);
    // The window adds the roots and leaves their children to the model: a root that shows none yet
    // lists the machine's.
    out = shown && !shown->empty() ? FromTreeChildren(*this, *shown) : MachineRootChildren(asker, *this);
  } else if (FileType == ft::kFantom || (FileType >= ft::kFantomPerformancesFolder && FileType <= ft::kFantomSample)) {
    out = RunWalk(asker, w.fantomFile, *this, Path, 1);
  } else if (FileType == ft::kAudioCd) {
    out = ListAudioCDTracks(*this);
  } else if (IsListedContainer(FileType)) {
    out = ListContainerItems(asker, *this);
  } else if (FileType == ft::kFantomArchiveRoot) {
    try {
      // Archives don't go through RunWalk, so their errors are caught here: the failure is logged
      // and the list stays empty.
      out = ArchiveEntries(asker, *this);
    } catch (const Error& e) {
      WriteLog("Error in SubDir: " + std::to_string(e.number()));
      WriteLog("DeviceCode: 0", true);
    }
  }
  // A stop that ended this walk must not carry over into the next one.
  SetEscStop(false);
  return out;
}

namespace {

// The recognition modes of the setting GetNonExts.
bool IsFileCandidate(const std::string& path, const std::string& name, int mode, int32_t& type) {
  // Content that can't be read counts as type 0, so one bad file doesn't end the listing of its
  // folder.
  const auto content = [&] {
    try {
      return FileTypeFromContent(path);
    } catch (const Error&) {
      return int32_t{0};
    }
  };
  const bool passes = mode >= 0 && mode <= 2 && FilterFiles(path, 2);
  switch (mode) {
    case 0:
      type = FileTypeFromExtension(name);
      // The filter alone decides in mode 0; the type is filled in from the name even for a refused
      // file.
      return passes;
    case 1:
    case 2:
      if (passes) {
        type = FileTypeFromExtension(name);
        // The file is opened only when its name gives no type. A file that passed the filter is
        // accepted here even if the content gives none, and the caller's IsSampleFile test then
        // settles it.
        if (type == 0) type = content();
        return true;
      }
      if (mode == 1 && path.find('.') != std::string::npos) return false;
      type = content();
      return type != 0;
    case 3:
      // Mode 3 pays no heed to names: the content of each file is looked at and must give a type.
      type = content();
      return type != 0;
    default:
      return false;
  }
}

}  // namespace

DirectoryList CDirectory::Files(Asker& asker) {
  DirectoryList out;
  if (!IsHostPath(Path)) return out;
  std::error_code ec;
  if (!fs::is_directory(RemoveBackslash(Path), ec)) return out;
  const std::string folder = WithSlash(Path);
  int mode = 0;
  // A value that is not a whole number counts as mode 0.
  const std::optional<double> m = model::ParseNumber(CurrentOptions<DirectoryOptions>().getNonExtsText);
  // The bound keeps the cast within the range of int. "2" gives mode 2 and "1.5" stays at 0, while
  // a whole number outside 0 to 3 is kept and makes IsFileCandidate refuse every file.
  if (m && *m == std::floor(*m) && std::abs(*m) < 1e9) mode = int(*m);
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.' || !it->is_regular_file(sec)) continue;
    const std::string path = folder + name;
    int32_t type = 0;
    if (!IsFileCandidate(path, name, mode, type) || !IsSampleFile(type)) continue;
    auto d = CDirectory::Create();
    d->Path = path;
    ByteBuffer head;
    // The name takes 16 bytes from 56, so at least 72 must have been read. A shorter or unreadable
    // file is still listed, with an empty name.
    if (LoadFile(asker, path, head, 0, 1024) == 0 && head.size() >= 72) {
      std::string name16 = BytesToText(head, 56, 16);
      while (!name16.empty() && name16.back() == ' ') name16.pop_back();
      d->Name = name16;
    }
    // The four characters before the extension hold a card's sample number: smpl0012.wav gives 12.
    if (path.size() >= 8) d->FileLoc = ToInt32(model::LeadingNumber(std::string_view(path).substr(path.size() - 8, 4)));
    const std::string ext = GetExtension(name);
    // The type found above serves only as a filter; the stored code depends on the extension and
    // is 0 for anything but .wav and .aif.
    d->FileType = ext == ".wav" ? ft::kWav : ext == ".aif" ? ft::kAif : 0;
    d->FileSize = static_cast<int32_t>(std::min<uintmax_t>(it->file_size(sec), INT32_MAX));
    out.push_back(d);
  }
  return out;
}

DirectoryList ListItemsOf(Asker& asker, CDirectory& node, ListingContext* context) {
  struct Kind {
    // The guard's destructor puts the tree kind back on every way out, also when a walk throws.
    Kind() { g_requestKind = kListItemsRequest; }
    ~Kind() { g_requestKind = kTreeNodeRequest; }
  } kind;
  DirectoryList items = node.SubDirs(asker, context, false, true);
  // A node marked NonAlphabetize keeps the order of its walk and gets no host files added.
  if (!node.NonAlphabetize) {
    DirectoryList files = node.Files(asker);
    items.insert(items.end(), files.begin(), files.end());
    items = SortObjects(items);
  }
  node.Contents = items;
  return items;
}

bool IsFileSystemFolder(const CDirectory& node) {
  // An archive root is refused even when its path is a folder, so that it goes on to SubDirs and
  // shows its archives, not its files.
  if (!IsHostPath(node.Path) || node.FileType == ft::kFantomArchiveRoot) return false;
  std::error_code ec;
  return fs::is_directory(RemoveBackslash(node.Path), ec);
}

DirectoryList TreeChildrenOfNode(Asker& asker, CDirectory& node, ListingContext* context) {
  // Plain folders bypass SubDirs, so the sample views stay open and the stop flag is left alone.
  if (IsFileSystemFolder(node)) return FolderTreeChildren(RemoveBackslash(node.Path));
  return node.SubDirs(asker, context, false, true);
}

DirectoryList ListPaneItems(Asker& asker, CDirectory& node, ListingContext* context) {
  if (!IsFileSystemFolder(node)) return ListItemsOf(asker, node, context);
  DirectoryList items = FolderTreeChildren(RemoveBackslash(node.Path));
  for (const DirectoryPtr& f : node.Files(asker)) {
    // Both listings can find the same file. The entry from the folder listing wins, which keeps
    // its file name and detected type over the name read from the header.
    const bool known = std::any_of(items.begin(), items.end(), [&](const DirectoryPtr& d) { return d->Path == f->Path; });
    if (known) continue;
    // Files leaves the name empty when the header was too short or held only blanks, so the file
    // name stands in.
    if (f->Name.empty()) f->Name = fs::path(f->Path).filename().string();
    items.push_back(f);
  }
  if (!node.NonAlphabetize) items = SortObjects(items);
  node.Contents = items;
  return items;
}

DirectoryList SortObjects(const DirectoryList& objects) {
  // Lists of 1000 items or more are returned in their listed order.
  if (objects.empty() || objects.size() >= 1000) return objects;
  // The rank of a code in the display order; codes outside it come last.
  static const std::vector<int32_t> rank = [] {
    // The order is folders first, then the codes in rising order, then the members of kSortLast in
    // the order of that set. It is built once and reused.
    const auto last = SetMembers(TypeSet::kSortLast);
    std::vector<int32_t> order{ft::kPcFolder};
    for (int32_t c = 0; c <= 375; ++c)
      if (c != ft::kPcFolder && c != ft::kSoundFontSample && std::find(last.begin(), last.end(), c) == last.end())
        order.push_back(c);
    order.insert(order.end(), last.begin(), last.end());
    // Turns the order round, so that a code gives its position. Each code is used as an index, so
    // the members of kSortLast must lie within 0 to 375.
    std::vector<int32_t> r(376);
    for (size_t i = 0; i < order.size(); ++i) r[size_t(order[i])] = int32_t(i);
    return r;
  }();
  const auto rankOf = [&](const DirectoryPtr& d) {
    // A null entry or a code out of range gets 376, one more than the highest position, and so
    // sorts to the end.
    return d && d->FileType >= 0 && d->FileType <= 375 ? rank[size_t(d->FileType)] : int32_t(rank.size());
  };
  const auto upper = [](const DirectoryPtr& d) {
    std::string s = d ? d->Name : std::string();
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
  };
  DirectoryList out = objects;
  // Names are compared without regard to case within a rank. Stable sorting keeps "Bass" and
  // "BASS" of the same type in the order they were listed.
  std::stable_sort(out.begin(), out.end(), [&](const DirectoryPtr& a, const DirectoryPtr& b) {
    const int32_t ra = rankOf(a), rb = rankOf(b);
    if (ra != rb) return ra < rb;
    if (ra == int32_t(rank.size())) return false;  // leftovers keep their listed order
    return upper(a) < upper(b);
  });
  return out;
}

}  // namespace velunor
