#include "directory/item_paths.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "devices/detect.h"
#include "directory/listing.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "roland/fantom/fantom_card.h"

namespace velunor {

namespace {

namespace fs = std::filesystem;

bool IsRootName(const std::string& p) {
  return p == "Desktop" || p == "My Computer" || p == "Virtual Drives" || p == "SMDI Devices" ||
         p == "SCSI-ATAPI Drives" || p == "Fantom Card";
}

std::string Absolute(const std::string& p) {
  std::error_code ec;
  const fs::path a = fs::absolute(p, ec);
  return ec ? p : a.string();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A disk image's node carries its family code, as the window's node of a registered image does (the
// listings of some families start there: an MPC disk lists its partitions).
int32_t ImageFamily(Asker& asker, const std::string& braced) {
  const int32_t family = GetDeviceType(asker, braced);
  return family > 1 ? family : 0;
}

// The text an object's listing appended to its parent's Path; false when the child's Path does not
// continue the parent's.
bool OwnComponent(const CDirectory& parent, const CDirectory& child, std::string& component) {
  const std::string& base = parent.Path;
  const std::string& path = child.Path;
  if (base.empty() || path.size() <= base.size() || path.compare(0, base.size(), base) != 0) return false;
  size_t at = base.size();
  if (base.back() != '\\') {
    if (path[at] != '\\') return false;
    ++at;
  }
  if (at >= path.size()) return false;
  component = path.substr(at);
  return true;
}

// The children a printed path may continue into: the tree's, then the list pane's items.
DirectoryList TreeChildren(Asker& asker, CDirectory& node) {
  if (node.FileType == ft::kPcFolder) return FolderTreeChildren(node.Path);
  return node.SubDirs(asker, nullptr, false, true);
}

// The first component of rest (up to a single "\"; a doubled one belongs to the component), for the
// message of a path that names nothing.
std::string FirstComponent(const std::string& rest) {
  std::string out;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '\\') {
      if (i + 1 < rest.size() && rest[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
      break;
    }
    out += rest[i];
  }
  return out;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The child of list whose printed path is the longest one that target starts with (followed by the end
// or a separator). When none matches exactly, one that matches but for case (names on FAT media, an
// extension the listing shows in lower case) is taken, if it is the only one.
DirectoryPtr Match(Asker& asker, const DirectoryList& list, CDirectory& node, const std::string& printedNode,
                   const std::string& target, std::string& printedChild, bool items) {
  DirectoryPtr best, folded;
  std::string foldedPath;
  int foldedCount = 0;
  const std::vector<std::string> printed = PrintedChildPaths(asker, printedNode, node, list, items);
  for (size_t i = 0; i < list.size(); ++i) {
    const DirectoryPtr& c = list[i];
    if (!c) continue;
    const std::string& p = printed[i];
    if (p.size() > target.size()) continue;
    if (p.size() < target.size() && target[p.size()] != '\\') continue;
    if (target.compare(0, p.size(), p) == 0) {
      if (!best || p.size() > printedChild.size()) best = c, printedChild = p;
    } else if (SameNoCase(std::string_view(target).substr(0, p.size()), p)) {
      if (!folded || p != foldedPath) ++foldedCount;
      folded = c, foldedPath = p;
    }
  }
  if (!best && folded && foldedCount == 1) best = folded, printedChild = foldedPath;
  return best;
}

// The items that a child of node lists beside itself, under node's own path (an MPC program's samples
// stand in its partition's folder), as the candidates for a path that node's own listings do not hold.
// Folders of this machine are not searched so: they may hold any number of files.
DirectoryPtr MatchPlacedBeside(Asker& asker, CDirectory& node, const std::string& printedNode, const std::string& target,
                               std::string& printedChild, DirectoryPtr& lister) {
  if (node.FileType == ft::kPcFolder || node.Path.empty() || (node.Path[0] != '{' && !IsDigit(node.Path[0])))
    return nullptr;
  std::string component;
  for (const DirectoryPtr& c : TreeChildren(asker, node)) {
    if (!c) continue;
    DirectoryList beside;
    for (DirectoryList list : {TreeChildren(asker, *c), ListItemsOf(asker, *c, nullptr)})
      for (const DirectoryPtr& g : list)
        if (g && !OwnComponent(*c, *g, component) && OwnComponent(node, *g, component)) beside.push_back(g);
    if (DirectoryPtr found = Match(asker, beside, node, printedNode, target, printedChild, false)) {
      lister = c;
      return found;
    }
  }
  return nullptr;
}

// Tabs and line breaks as \t, \n and \r; with separator also the separator itself as \\.
std::string EscapeItemText(const std::string& text, bool separator) {
  std::string out;
  for (char c : text) {
    if (c == '\\' && separator) out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}
}  // namespace

std::string EscapeItemControls(const std::string& text) { return EscapeItemText(text, false); }

std::string EscapeItemComponent(const std::string& text) { return EscapeItemText(text, true); }

std::string PrintedChildPath(const std::string& printedParent, const CDirectory& parent, const CDirectory& child) {
  std::string component;
  if (printedParent.empty() || !OwnComponent(parent, child, component)) return EscapeItemControls(child.Path);
  std::string out = printedParent;
  if (out.back() != '\\' || parent.Path.back() != '\\') out += '\\';
  return out + EscapeItemComponent(component);
}

namespace {

bool SameObject(const CDirectory& a, const CDirectory& b) {
  return a.Path == b.Path && a.FileType == b.FileType && a.FileLoc == b.FileLoc && a.ParentLoc == b.ParentLoc &&
         a.Name == b.Name;
}

// A later sibling whose path an earlier one already prints (a folder and an object of one name) gets "#2",
// "#3", ... after its last component; a name that happens to end so moves on to the next free one.
std::string Unique(const std::string& plain, std::set<std::string>& taken) {
  std::string p = plain;
  for (int n = 2; taken.count(p); ++n) p = plain + "#" + std::to_string(n);
  taken.insert(p);
  return p;
}

}  // namespace

std::vector<std::string> PrintedChildPaths(Asker& asker, const std::string& printedParent, CDirectory& parent,
                                           const DirectoryList& children, bool items) {
  std::vector<std::string> plain;
  plain.reserve(children.size());
  for (const DirectoryPtr& c : children) plain.push_back(c ? PrintedChildPath(printedParent, parent, *c) : std::string());
  // A sibling that repeats an earlier one's path, type and location is the same object listed again (a
  // sample two slots of a program play) and keeps that path.
  std::vector<std::string> out(children.size());
  std::vector<bool> done(children.size(), false);
  std::vector<size_t> repeatOf(children.size(), SIZE_MAX);
  bool shared = false;
  // The earlier siblings of each printed path (a large folder is listed in one pass, not pair by pair).
  std::unordered_map<std::string, std::vector<size_t>> earlier;
  for (size_t i = 0; i < children.size(); ++i) {
    if (!children[i]) continue;
    std::vector<size_t>& same = earlier[plain[i]];
    for (size_t j : same) {
      if (children[j]->FileType != children[i]->FileType || children[j]->FileLoc != children[i]->FileLoc) continue;
      repeatOf[i] = repeatOf[j] == SIZE_MAX ? j : repeatOf[j];
      done[i] = true;
      break;
    }
    if (!done[i] && !same.empty()) shared = true;
    same.push_back(i);
  }
  if (!shared) return plain;
  std::set<std::string> taken;
  if (items) {
    // The list pane orders its items otherwise than the tree: an object the tree shows keeps the path the
    // tree gives it, so that both listings print one path for it.
    const DirectoryList tree = TreeChildren(asker, parent);
    const std::vector<std::string> treePaths = PrintedChildPaths(asker, printedParent, parent, tree, false);
    for (size_t t = 0; t < tree.size(); ++t) {
      if (!tree[t]) continue;
      for (size_t i = 0; i < children.size(); ++i) {
        if (done[i] || !children[i] || !SameObject(*children[i], *tree[t])) continue;
        out[i] = treePaths[t];
        taken.insert(out[i]);
        done[i] = true;
        break;
      }
    }
  }
  for (size_t i = 0; i < children.size(); ++i) {
    if (!children[i]) continue;
    if (repeatOf[i] != SIZE_MAX) out[i] = out[repeatOf[i]];
    else if (!done[i]) out[i] = Unique(plain[i], taken);
  }
  return out;
}

DirectoryPtr ItemRootNode(Asker& asker, const std::string& arg) {
  auto d = CDirectory::Create();
  std::error_code ec;
  if (IsRootName(arg)) {
    d->Path = d->Name = arg;
    return d;
  }
  if (arg.rfind("Virtual Drives\\", 0) == 0) {
    d->Path = arg;
    d->Name = arg.substr(15);
    d->FileType = ft::kVirtualDriveGroup;
    return d;
  }
  if (arg.empty()) return nullptr;
  if (arg[0] == '{') {
    const size_t close = arg.find('}');
    if (close == std::string::npos || close < 2) return nullptr;
    d->Path = d->Name = "{" + Absolute(arg.substr(1, close - 1)) + "}";
    d->FileType = ImageFamily(asker, d->Path);
    return d;
  }
  if (IsDigit(arg[0]) && !fs::exists(arg, ec)) {
    // A device code: its node's path is the code and one "\".
    size_t end = 0;
    while (end < arg.size() && IsDigit(arg[end])) ++end;
    if (end < arg.size() && arg[end] != '\\') return nullptr;
    d->Path = arg.substr(0, end) + "\\";
    d->Name = arg.substr(0, end);
    d->FileType = FamilyOfTreePath(asker, d->Path);
    return d;
  }
  const std::string pc = Absolute(arg);
  if (fs::is_regular_file(pc, ec)) {
    if (const int32_t family = GetDeviceType(asker, "{" + pc + "}"); family > 1) {
      d->Path = "{" + pc + "}";
      d->FileType = family;
    } else {
      d->Path = pc;
      d->FileType = GetFileType(pc);
    }
  } else if (fs::is_directory(pc, ec)) {
    d->Path = pc;
    const bool archive = fs::equivalent(pc, roland::FantomArchiveRoot(), ec) || !roland::ListFantomArchives(asker, pc).empty();
    d->FileType = archive ? ft::kFantomArchiveRoot : ft::kPcFolder;
  } else {
    return nullptr;
  }
  d->Name = fs::path(d->Path).filename().string();
  return d;
}

ResolvedItem ResolveItemPath(Asker& asker, const std::string& path, const std::string& inner) {
  std::string target = path;
  std::error_code ec;
  // "IMAGE INNER" is "{IMAGE}\INNER"; a file of this machine followed by "\" and items ("/x/a.gig\NAME")
  // starts at that file.
  if (!inner.empty() && !target.empty() && target[0] != '{' && fs::is_regular_file(Absolute(target), ec))
    target = "{" + target + "}\\" + inner;
  else if (!inner.empty())
    target += (target.empty() || target.back() == '\\' ? "" : "\\") + inner;
  DirectoryPtr root;
  std::string rest;
  if (!target.empty() && target[0] == '{') {
    root = ItemRootNode(asker, target);
    if (root) rest = target.substr(target.find('}') + 1);
  } else if (!target.empty() && IsDigit(target[0]) && !fs::exists(target, ec)) {
    root = ItemRootNode(asker, target);
    if (root) rest = target.substr(std::min(target.size(), target.find('\\') == std::string::npos
                                                               ? target.size()
                                                               : target.find('\\') + 1));
  } else {
    root = ItemRootNode(asker, target);
    // The longest leading part that is a file of this machine; the rest names items inside it.
    for (size_t cut = target.rfind('\\'); !root && cut != std::string::npos && cut > 0;
         cut = target.rfind('\\', cut - 1)) {
      if (fs::is_regular_file(Absolute(target.substr(0, cut)), ec)) {
        root = ItemRootNode(asker, target.substr(0, cut));
        rest = target.substr(cut);
      }
    }
  }
  if (!root) throw Error(err::kFileNotFound, path + " does not exist", "ResolveItemPath");
  if (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
  const std::string printed = EscapeItemControls(root->Path);
  ResolvedItem out{root, nullptr, printed};
  if (rest.empty()) return out;
  if (root->Path[0] == '{' && root->FileType == 0)
    throw Error(err::kBadFormat, root->Path.substr(1, root->Path.size() - 2) + " is not a sampler disk image this program reads",
                "ResolveItemPath");
  std::string want = printed;
  if (want.back() != '\\') want += '\\';
  want += rest;
  while (out.printed.size() < want.size()) {
    CDirectory& node = *out.node;
    std::string printedChild;
    DirectoryPtr child = Match(asker, TreeChildren(asker, node), node, out.printed, want, printedChild, false);
    if (!child) child = Match(asker, ListItemsOf(asker, node, nullptr), node, out.printed, want, printedChild, true);
    DirectoryPtr lister = out.node;
    if (!child) child = MatchPlacedBeside(asker, node, out.printed, want, printedChild, lister);
    if (!child || printedChild.size() <= out.printed.size()) {
      std::string remaining = want.substr(std::min(want.size(), out.printed.size()));
      if (!remaining.empty() && remaining.front() == '\\') remaining.erase(0, 1);
      throw Error(err::kFileNotFound, "\"" + FirstComponent(remaining) + "\" not found in " + out.printed,
                  "ResolveItemPath");
    }
    out.parent = lister;
    out.node = child;
    out.printed = printedChild;
  }
  return out;
}

}  // namespace velunor
