// The catalogue references of chosen list items.
#include "directory/catalog_collect.h"

#include <filesystem>
#include <system_error>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "directory/samplesearch.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/status.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

// The archive's node kind (the Fantom card's is ft::kFantomCardNode) and the list icons of their samples.
constexpr int32_t kArchiveNode = 31;
constexpr int32_t kCardSampleIcon = 58;
constexpr int32_t kArchiveSampleIcon = 39;

}  // namespace

const std::vector<std::string>& CatalogTypeSet(int index) {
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
  for (const std::string& e : entries) {
    out += e;
    out.push_back('\0');
  }
  out.push_back('\0');
  return out;
}

CatalogCollectResult CollectCatalogReferences(const CDirectory& node, const std::vector<CatalogItem>& items,
                                              int typeSet, bool& cancelled, const CatalogProgress& progress) {
  CatalogCollectResult out;
  cancelled = false;
  const bool pcFolder = node.FileType == ft::kPcFolder || (node.FileType == ft::kUnknown && IsHostPath(node.Path));
  for (const CatalogItem& item : items) {
    if (pcFolder) {
      const std::string path = WithSlash(node.Path) + item.text;
      std::error_code ec;
      if (!fs::is_directory(path, ec)) {
        out.entries.push_back(MakeCatalogReference(path, 0));
        continue;
      }
      const std::string line = "Retrieving items from " + path + "; please wait...";
      if (progress) progress(true, line);
      std::vector<std::string> found;
      bool shown = false;
      FindFilesRecursive(path, CatalogTypeSet(typeSet), found, 1, TickCountMs(), shown);
      if (shown) ShowStatus(-1);
      for (const std::string& f : found) out.entries.push_back("~" + path + "*" + MakeCatalogReference(f, 0));
      if (progress) progress(false, line);
      if (CheckCancelPressed()) {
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
    const bool deviceNode = !node.Path.empty() && DevicePartOfPath(node.Path) + "\\" == node.Path;
    if (node.FileType == ft::kFantomCardNode || node.FileType == kArchiveNode || deviceNode ||
        node.FileType == ft::kUnknown) {
      // Whole devices and volumes are walked by the sampler families' catalogue walks, which this
      // program does not have.
      out.skipped.push_back(item.text);
      WriteLog("Catalogue: " + item.text + " is a whole device or volume and was not collected");
      continue;
    }
    int32_t location = item.tag;
    switch (GetPathDeviceFamily(item.realPath)) {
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
