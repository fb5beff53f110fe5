// The listing command of the directory model: the children of any tree path, as the tree or the list pane
// shows them.
#include <filesystem>
#include <iostream>
#include <string>

#include "devices/detect.h"
#include "directory/cdirectory.h"
#include "directory/listing.h"
#include "directory/walk_media.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/prompts.h"
#include "probe.h"
#include "roland/fantom/fantom_card.h"

namespace {

namespace fs = std::filesystem;

bool IsRootName(const std::string& p) {
  return p == "Desktop" || p == "My Computer" || p == "Virtual Drives" || p == "SMDI Devices" ||
         p == "SCSI-ATAPI Drives" || p == "Fantom Card";
}

// The node that a PATH argument (and an optional INNER path of an image) stands for.
velunor::DirectoryPtr NodeOf(const std::string& arg, const std::string* inner) {
  auto d = velunor::CDirectory::Create();
  std::error_code ec;
  if (IsRootName(arg)) {
    d->Path = d->Name = arg;
    return d;
  }
  if (arg.rfind("Virtual Drives\\", 0) == 0) {
    d->Path = arg;
    d->Name = arg.substr(15);
    d->FileType = velunor::ft::kVirtualDriveGroup;
    return d;
  }
  const bool local = !arg.empty() && arg[0] != '{' && !(arg[0] >= '0' && arg[0] <= '9' && !fs::exists(arg, ec));
  const std::string pc = local ? probe::PcPath(arg) : arg;
  if (local && fs::is_regular_file(pc, ec)) {
    const std::string image = "{" + pc + "}";
    if (inner || velunor::GetDeviceType(image) > 1) {
      d->Path = inner && !inner->empty() ? image + "\\" + *inner : image;
    } else {
      d->Path = pc;
      d->FileType = velunor::GetFileType(pc);
    }
  } else if (local && fs::is_directory(pc, ec)) {
    d->Path = pc;
    const bool archive = fs::equivalent(pc, velunor::roland::FantomArchiveRoot(), ec) ||
                         !velunor::roland::ListFantomArchives(pc).empty();
    d->FileType = archive ? velunor::ft::kFantomArchiveRoot : velunor::ft::kPcFolder;
  } else if (local) {
    throw velunor::Error(53, arg + " does not exist", "list");
  } else {
    d->Path = inner && !inner->empty() ? arg + "\\" + *inner : arg;
  }
  d->Name = fs::path(d->Path).filename().string();
  return d;
}

// A field of one TSV row: tabs and line breaks written as \t, \n, \r.
std::string Field(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

int List(const probe::Args& a) {
  bool items = false, detail = false;
  std::vector<std::string> positional;
  for (const std::string& s : a) {
    if (s == "--items") items = true;
    else if (s == "--detail") detail = true;
    else positional.push_back(s);
  }
  if (positional.empty() || positional.size() > 2) return probe::Fail("usage: list PATH [INNER] [--items] [--detail]");
  velunor::BatchPrompter batch;
  velunor::ScopedPrompter scope(batch);
  try {
    const velunor::DirectoryPtr node = NodeOf(positional[0], positional.size() == 2 ? &positional[1] : nullptr);
    velunor::DirectoryList children;
    // The window's tree and list pane read the same two listings.
    children = items ? velunor::ListPaneItems(*node) : velunor::TreeChildrenOfNode(*node);
    for (const velunor::DirectoryPtr& c : children) {
      std::cout << Field(c->Path) << '\t' << c->FileType << '\t' << c->FileSize << '\t' << Field(c->Name);
      if (detail)
        std::cout << '\t' << c->FileLoc << '\t' << c->ParentLoc << '\t' << c->VolLoc << '\t' << Field(c->UserString);
      std::cout << '\n';
    }
    return 0;
  } catch (const velunor::Error& e) {
    return probe::Fail(e.description());
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("list",
                      "PATH [INNER] [--items] [--detail] -- children of a tree path (a folder, a root such as "
                      "\"My Computer\", a device or image path {IMAGE}\\INNER; IMAGE INNER means the same) as "
                      "TSV: path, type code, size, name; --items as the list pane shows them; --detail adds "
                      "FileLoc, ParentLoc, VolLoc and the user string. Tabs and line breaks in a field read "
                      "\\t, \\n, \\r",
                      List);
