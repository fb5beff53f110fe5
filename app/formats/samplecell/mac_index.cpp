/*
 * Finds the samples of SampleCell and EXS-24 instruments on HFS disks through an index kept in the
 * settings. One of two passes fills the index, either by parent folder id or by folder path, and
 * maps a name built from type, folder, id and file name to the catalogue block that holds the
 * file's record. The lookup builds the same name, reads that block again from the disk and returns
 * the first block of the data fork. Both passes share one key and one Initialize mark per disk, so
 * a disk must be marked "-1" before it can be indexed again.
 */
#include "formats/samplecell/mac_index.h"

#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "devices/blocks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "formats/samplecell/samplecell_options.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"

namespace velunor {

namespace {

constexpr uint32_t kRootFolder = 2;
// Passed as the item limit of the root folder; each sub-folder is limited by the item count of its
// own record.
constexpr int64_t kWholeVolume = 65535;
// The types the lookup tries in turn when the referenced type is not indexed.
constexpr std::array<std::string_view, 7> kOtherTypes = {"AIFF", "Sd2f", "WAVE", "SCin", "SCsi", "SCsd", "SCss"};

bool IsSampleType(std::string_view t) {
  return t == "Sd2a" || t == "AIFF" || t == "AIFC" || t == "Sd2f" || t == "SFIL" || t == "WAVE";
}
bool IsInstrumentType(std::string_view t) { return t == "SCin" || t == "SCsi" || t == "SCsd" || t == "SCss"; }
// Narrower than the two tests above, which serve the pass by folder id: "Sd2a", "SCsd" and "SCss"
// files are not indexed by the folder walk.
bool IsFolderPassType(std::string_view t) {
  return t == "AIFF" || t == "AIFC" || t == "Sd2f" || t == "SFIL" || t == "WAVE" || t == "SCin" || t == "SCsi";
}

// Opens the volume: false (after the message) without a master directory block.
bool OpenDisk(Asker& asker, std::string_view device, MacDisk& disk) {
  const int64_t mdb = FindHFSMasterDirectoryBlock(asker, device);
  if (mdb == 0) return false;
  disk.device = std::string(device);
  disk.volume = ReadHfsVolume(asker, device, mdb);
  // The key is made from the volume's name and creation value, so the volume must be read first.
  disk.indexKey = MacDiskIndexKey(disk.volume);
  return true;
}

bool IsIndexed(const MacDisk& disk) {
  // The mark does not tell which pass wrote it: once either has run, the other returns without a
  // scan.
  return mac_index_store::Initialized(disk.indexKey) != "-1";
}

std::string NamePassValue(const HfsRecord& r) {
  // Gives for example "AIFF|\|17|Kick". FindIndexedMacSample builds the same text from an empty
  // folder and identifier 17, so the two formats must change together.
  return r.type + "|\\|" + std::to_string(r.parent) + "|" + r.name;
}

struct FolderWalk {
  Asker& asker;  // whose status window shows the samples found
  const HfsCatalogue& cat;
  const MacDisk& disk;
  std::vector<SettingsRow>& rows;

  // Every record of the folder, and its sub-folders in turn; stops once max items are handled.
  void Walk(uint32_t folder, const std::string& pcFolder, int64_t max, int depth) {
    if (depth > 64) return;  // a catalogue whose folders loop
    int64_t handled = 0;
    // Each folder scans the catalogue's leaf nodes for records whose parent it is, and a
    // sub-folder starts a scan of its own from inside this one. Returning false ends the scan of
    // the current folder alone.
    ForEachHfsLeafNode(cat, [&](int64_t n) {
      for (const HfsRecord& r : HfsLeafRecords(cat.nodes, n)) {
        if (r.parent != folder || IsPassedOverMacName(r.name)) continue;
        if (r.kind == 1 ? r.nameLead <= 31 : !IsFolderPassType(r.type)) continue;
        WriteLog(r.name, false);
        WriteLog(std::to_string(cat.volume.CatalogueBlock(n)), true);
        if (r.kind == 1) {
          // A folder that names itself as parent is not entered; longer loops end at the depth
          // limit. Folder names are made legal for the path, while file names go into the index
          // unchanged.
          if (r.folderId != folder) Walk(r.folderId, pcFolder + MakeLegalName(r.name) + "\\", r.items, depth + 1);
        } else {
          SetStatusText(asker, "Indexing " + Quote(disk.volume.name) + "...\r\nSearching in " + pcFolder +
                        "...\r\nFound Sample " + Quote(r.name));
          // The path already ends in a backslash and the id is written as 0, so a lookup matches
          // these rows with identifier 0 and a folder given without its last backslash.
          rows.emplace_back(r.type + "|" + pcFolder + "|0|" + r.name, std::to_string(cat.volume.CatalogueBlock(n)));
        }
        if (++handled >= max) return false;
      }
      return true;
    });
  }
};

void SetInitialize(const MacDisk& disk, std::string_view v) { SaveSetting(SettingsRoot(), disk.indexKey, "Initialize", v); }

// The records of the catalogue leaf node at block; none when it lies off the disk.
std::vector<HfsRecord> RecordsAt(Asker& asker, const MacDisk& disk, int64_t block) {
  // Block 0 is what ParseBlock returns for a value without digits, so a damaged index entry ends
  // here as an empty list and no read is tried.
  if (block <= 0 || block >= int64_t(GetBlockCount(asker, disk.device))) return {};
  ByteBuffer node;
  if (ReadSCSIBlocks(asker, disk.device, int32_t(block), 1, node, kNoStatusDisplay) != kDone || node.size() < 512)
    return {};
  return HfsLeafRecords(node, 0);
}

// The record of the sample in the catalogue node at block: the first file record of its name (any case).
bool ReadIndexedRecord(Asker& asker, const MacDisk& disk, int64_t block, const std::string& name, HfsRecord& out) {
  for (HfsRecord& r : RecordsAt(asker, disk, block)) {
    // The type is not compared, and out stays untouched when no name matches.
    if (r.kind == 2 && EqualNoCase(r.name, name)) {
      out = std::move(r);
      return true;
    }
  }
  return false;
}

int64_t ParseBlock(const std::string& v) {
  char* end = nullptr;
  const long long n = std::strtoll(v.c_str(), &end, 10);
  // "1234" gives 1234 and "abc" gives 0; strtoll leaves end at the start when it finds no digits.
  return end != v.c_str() ? int64_t(n) : 0;
}

}  // namespace

std::string MacDiskIndexKey(const HfsVolume& volume) {
  std::string name = volume.name;
  for (char& c : name)
    if (c == '\\') c = '/';  // a backslash would open a sub-key
  char date[16];
  std::snprintf(date, sizeof date, "%08X", volume.created);
  // The creation value keeps two disks of the same name apart: a volume "A\B" created at 0x1A2B
  // gets a key ending in "A/B 00001A2B".
  return std::string(kMacDiskIndexes) + "\\" + name + " " + date;
}

bool FindHfsFileAtBlock(const HfsCatalogue& cat, int64_t block, HfsRecord& record, HfsFork& fork) {
  bool found = false;
  ForEachHfsLeafNode(cat, [&](int64_t n) {
    for (HfsRecord& r : HfsLeafRecords(cat.nodes, n)) {
      if (r.kind != 2) continue;
      // An empty fork is passed over, so its start block cannot match by chance. The fork is
      // copied before the record is moved from, and both outputs keep their old values when
      // nothing matches.
      if (r.data.length > 0 && r.data.FirstBlock(cat.volume) == block) fork = r.data;
      else if (r.resource.length > 0 && r.resource.FirstBlock(cat.volume) == block) fork = r.resource;
      else continue;
      record = std::move(r);
      found = true;
      return false;
    }
    return true;
  });
  return found;
}

int32_t InitialMacSampleChoice(const SampleCellOptions& options) {
  return options.ignoreMissingSamples ? kMacChoiceIgnoreAll : 0;
}

int32_t InitialMacSampleChoice() { return InitialMacSampleChoice(SampleCellOptions::Current()); }

std::string IndexSampleCellDisk(Asker& asker, std::string_view device, MacDisk& disk) {
  if (!OpenDisk(asker, device, disk)) return {};
  if (IsIndexed(disk)) return disk.volume.name;
  ShowStatus(asker, 1, "Indexing ...");
  // The mark is saved together with the rows after the scan, so a scan that throws or is cancelled
  // does not mark the disk as indexed.
  std::vector<SettingsRow> rows{{"Initialize", "1"}};
  try {
    const HfsCatalogue cat = OpenHfsCatalogue(asker, device, disk.volume.mdbBlock);
    int64_t visited = 0;
    ForEachHfsLeafNode(cat, [&](int64_t n) {
      ShowProgressPercent(asker, double(++visited), double(cat.nodeCount));
      for (const HfsRecord& r : HfsLeafRecords(cat.nodes, n)) {
        if (r.kind != 2 || IsPassedOverMacName(r.name)) continue;
        const bool sample = IsSampleType(r.type);
        if (!sample && !IsInstrumentType(r.type)) continue;
        SetStatusText(asker, "Indexing " + Quote(disk.volume.name) + "...\r\n" +
                      (sample ? "Found Sample " : "Found Instrument ") + Quote(r.name));
        // The stored value is the block of the catalogue node, not of the sample data; files whose
        // records share a node get the same value.
        rows.emplace_back(NamePassValue(r), std::to_string(cat.volume.CatalogueBlock(n)));
      }
      return true;
    });
    SaveSettings(SettingsRoot(), disk.indexKey, rows);
  } catch (...) {
    ShowStatus(asker, -1);
    throw;
  }
  ShowStatus(asker, -1);
  return disk.volume.name;
}

bool IndexSampleCellDisk2(Asker& asker, std::string_view device, MacDisk& disk) {
  if (!OpenDisk(asker, device, disk)) return false;
  if (IsIndexed(disk)) return true;
  std::vector<SettingsRow> rows{{"Initialize", "1"}};
  try {
    const HfsCatalogue cat = OpenHfsCatalogue(asker, device, disk.volume.mdbBlock);
    FolderWalk walk{asker, cat, disk, rows};
    walk.Walk(kRootFolder, std::string(device) + "\\", kWholeVolume, 0);
    SaveSettings(SettingsRoot(), disk.indexKey, rows);
  } catch (const Error& e) {
    WriteLog(std::string("IndexSampleCellDisk2 Error; Last Error: 0  Description: ") + e.what());
    asker.Message("There was an error Indexing Mac files.\r\n\r\nError: " + std::string(e.what()),
                  kOKOnly | kCritical, "Translation Error");
    return false;
  }
  return true;
}

// Returns the first block of the data fork, 1 when the sample is to be ignored, or 0 when the
// search ends without a result, so callers must test for 0 and 1 first. choice carries over: once
// it is kMacChoiceIgnoreAll, later calls with the same variable no longer show the missing-sample
// question.
int64_t FindIndexedMacSample(Asker& asker, const MacDisk& disk, MacSampleQuery& q, int32_t& choice) {
  const std::string id = std::to_string(q.identifier);
  const auto valueName = [&](std::string_view type, const std::string& folder) {
    return std::string(type) + "|" + folder + "\\|" + id + "|" + q.sample;
  };
  const auto read = [&](const std::string& name) { return mac_index_store::Value(disk.indexKey, name); };
  // The exact value in folder, then the other types (each asked), as the lookup's first step.
  const auto inFolder = [&](const std::string& folder) -> std::string {
    std::string v = read(valueName(q.type, folder));
    if (!v.empty()) return v;
    for (std::string_view other : kOtherTypes) {
      if (other == q.type) continue;
      v = read(valueName(other, folder));
      if (v.empty()) continue;
      const int answer = asker.Message(Quote(q.sample) + " was found on this disk, but with a different File Type (" +
                                           std::string(other) + " instead of " + q.type + "). Choose this one?",
                                       kYesNo | kQuestion);
      if (answer == kYes) {
        // The accepted type replaces the one in the query and stays there for the caller; after
        // any other answer the next type is tried.
        q.type = std::string(other);
        return v;
      }
    }
    return {};
  };
  bool reindexed = false;
  for (;;) {
    std::string block = inFolder(q.folderA);
    if (block.empty()) block = inFolder(q.folderB);
    if (!block.empty()) {
      // An index entry whose node no longer holds the name ends the search with 0, without a
      // question.
      if (!ReadIndexedRecord(asker, disk, ParseBlock(block), q.sample, q.found)) return 0;
      return q.found.data.FirstBlock(disk.volume);
    }
    // Any folder: the one file of this type and name. Both passes may have indexed a file, so the values
    // found are told apart by the files their nodes hold.
    std::set<int64_t> blocks;
    for (const auto& [name, value] : mac_index_store::Rows(disk.indexKey)) {
      if (name.size() < 4 || !EqualNoCase(name.substr(0, 4), q.type)) continue;
      const size_t bar = name.rfind('|');
      if (bar != std::string::npos && EqualNoCase(name.substr(bar + 1), q.sample)) blocks.insert(ParseBlock(value));
    }
    std::map<uint32_t, HfsRecord> files;
    for (const int64_t b : blocks)
      for (HfsRecord& r : RecordsAt(asker, disk, b))
        if (r.kind == 2 && EqualNoCase(r.name, q.sample) && EqualNoCase(r.type, q.type)) files.emplace(r.fileId, r);
    if (files.size() == 1) {
      q.found = files.begin()->second;
      return q.found.data.FirstBlock(disk.volume);
    }
    if (files.size() > 1) {
      if (q.folderA.empty()) return 0;
      block = read(valueName(q.type, q.folderA));
      if (!block.empty() && ReadIndexedRecord(asker, disk, ParseBlock(block), q.sample, q.found))
        return q.found.data.FirstBlock(disk.volume);
    }
    if (choice == kMacChoiceIgnoreAll) return 1;
    choice = asker.Vexa(
        "Object " + Quote(q.sample) + ", included in " + (q.kind == ft::kExs24 ? "EXS-24" : "SampleCell") +
            " Instrument " + Quote(q.instrument) + "; was not found in disk " + Quote(disk.volume.name) +
            ". Please choose one of the following options below.\r\n\r\nYou can automatically choose to " +
            Quote("Ignore Missing Samples") + " by check the appropriate box in the Format Options-Mac tab.",
        6, false);
    if (choice == 1 && !reindexed) {
      // Reindex Mac Disk, once per sample: a second answer of the same skips it.
      reindexed = true;
      // Without this IndexSampleCellDisk2 would find the disk indexed and return at once. After
      // the new scan the loop starts again with the folder lookups.
      SetInitialize(disk, "-1");
      MacDisk again;
      if (!IndexSampleCellDisk2(asker, disk.device, again)) return 0;
      continue;
    }
    // A 1 arrives here only when the disk was already indexed again for this sample; it then
    // counts as ignoring the sample.
    if (choice == 1 || choice == 6 || choice == kMacChoiceIgnoreAll) return 1;
    return 0;  // Cancel, or the box closed
  }
}

}  // namespace velunor
