/*
 * Brings Kurzweil files into memory, whole or cut down to one program, from a FAT16 disk or a PC
 * path. Disk reads go through FindDiskFile, which turns a path and directory block into a size and
 * cluster list. AssembleOneProgram sees its source only as a FileRange callback, so disk and PC
 * files share the same assembly. The reading functions answer 2 for success and 1 for failure,
 * while the path walk and the split-set join answer true or false. Joining works on an image
 * already loaded and appends the sample data of the later parts.
 */
#include "formats/kurzweil/krz_read.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "devices/blocklist.h"
#include "devices/blocks.h"
#include "devices/detect.h"
#include "formats/kurzweil/krz_assembly.h"
#include "formats/kurzweil/krz_file.h"
#include "foundation/foundation_options.h"
#include "foundation/casepath.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/textfields.h"

namespace velunor::kurzweil {

namespace fs = std::filesystem;

namespace {

// Returns 1, the failure code, so a caller can log, hand back the reason and leave in one
// statement. reason may be null.
int32_t Failed(std::string* reason, const std::string& why) {
  WriteLog("ReadKurzweil: " + why);
  if (reason) *reason = why;
  return 1;
}

// The path after its device part, split at "\".
std::vector<std::string> InnerParts(std::string_view path) {
  // The min keeps substr within the path even if the device part came out longer than the path
  // itself.
  std::string_view rest = path.substr(std::min(path.size(), GetDevicePart(path).size()));
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= rest.size()) {
    // With no further "\" next becomes the size, and at = size + 1 then ends the loop. Empty parts
    // are dropped, so "\SUB\\PIANO.krz" gives "SUB" and "PIANO.krz".
    const size_t next = std::min(rest.find('\\', at), rest.size());
    if (next > at) parts.emplace_back(rest.substr(at, next - at));
    at = next + 1;
  }
  return parts;
}

// A path with nothing after its device part falls back to StripPath on the whole path.
std::string LastPart(const std::string& path) {
  const std::vector<std::string> parts = InnerParts(path);
  return parts.empty() ? StripPath(path, 100000) : parts.back();
}

// A file found in a directory of the disk, with its cluster list.
struct DiskFile {
  Fat16Volume volume;
  ByteBuffer entry;  // the 32-byte directory entry
  std::string name;
  int64_t size = 0;
  std::vector<int32_t> clusters;
  bool contiguous = true;
};

// Fills f with all that is needed to read the file and returns 2, or returns 1 through Failed. A
// dirLocation of 3 or less is replaced by the root block, which the caller gets back even when a
// later step fails.
int32_t FindDiskFile(Asker& asker, std::string_view devicePath, const std::string& objectPath, int32_t& dirLocation,
                     DiskFile& f, std::string* reason) {
  int32_t root = 0, s = 0, fat = 0;
  if (LocateFATRootDir(asker, devicePath, root, s, fat, &f.volume) != kDone)
    return Failed(reason, "no FAT16 volume found on " + std::string(devicePath));
  if (dirLocation <= 3) dirLocation = f.volume.rootBlock;
  ByteBuffer dir;
  if (ReadFATDirectory(asker, devicePath, f.volume, dirLocation, dir) != kDone)
    return Failed(reason, "cannot read the directory at block " + std::to_string(dirLocation));
  const std::string want = LastPart(objectPath);
  const int64_t at = FindKurzweilEntry(dir, want);
  // A size of 0 or less is a folder or an empty file. Refusing both here means at least one
  // cluster is asked for below, which ReadKurzweil relies on when it takes clusters[0].
  if (at < 0 || GetLE(dir, at + 28) <= 0) return Failed(reason, "\"" + want + "\" not found");
  f.entry = dir.Slice(at, 32);
  f.name = GetKurzweilEntryName(dir, at);
  f.size = GetLE(dir, at + 28);
  const int64_t cb = f.volume.ClusterBytes();
  // Rounded up to whole clusters: 5000 bytes in clusters of 2048 need 3.
  const int64_t count = (f.size + cb - 1) / cb;
  const FatChainResult chain =
      GetFATClusterChain(asker, devicePath, f.volume, GetWordLE(dir, at + 26), static_cast<int32_t>(count),
                         f.clusters, f.contiguous);
  if (chain == FatChainResult::kReadFailed) return Failed(reason, "cannot read the FAT of " + f.name);
  // A chain shorter than the size calls for would leave the end of the file without clusters, so
  // it fails here, before any file data are read.
  if (chain != FatChainResult::kComplete)
    return Failed(reason, f.name + ": the cluster chain ends after " + std::to_string(f.clusters.size()) + " of " +
                              std::to_string(count) + " clusters");
  return 2;
}

void LogEntry(const std::string& objectPath, int32_t dirLocation) {
  WriteLog("Entering ReadKurzweil");
  WriteLog("  Path: " + objectPath, true);
  WriteLog("  DirLoc: " + std::to_string(dirLocation), true);
}

// Overwrites the first 512 bytes, so the image must already have room for them in front of the
// file. A non-empty entry must hold at least 32 bytes; an empty one leaves the block all zeros.
void PutNameBlock(ByteBuffer& image, const ByteBuffer& entry) {
  for (int64_t i = 0; i < kNameBlock; ++i) image[i] = 0;
  if (!entry.empty()) image.Write(0, entry.View(0, 32));
}

// Closes the status window on every way out.
struct StatusScope {
  StatusScope(Asker& a, const std::string& text) : asker(a) {
    ShowStatus(asker, 1, text, true);
    SetStatusPercent(asker, 0);
  }
  ~StatusScope() { ShowStatus(asker, -1); }
  Asker& asker;
};

}  // namespace

// Each part is looked up in the directory reached by the part before it. A path with only a device
// part gives the root block and size 0. Both results are set only after the whole walk succeeds.
bool FindKurzweilPath(Asker& asker, std::string_view path, int64_t& fileSize, int32_t& block) {
  const std::string device = GetDevicePart(path);
  Fat16Volume v;
  int32_t root = 0, s = 0, fat = 0;
  if (LocateFATRootDir(asker, device, root, s, fat, &v) != kDone) return false;
  int64_t current = v.rootBlock, size = 0;
  for (const std::string& part : InnerParts(path)) {
    ByteBuffer dir;
    if (ReadFATDirectory(asker, device, v, current, dir) != kDone) return false;
    const int64_t at = FindKurzweilEntry(dir, part);
    if (at < 0) return false;
    const int32_t first = GetWordLE(dir, at + 26);
    // FAT data clusters are numbered from 2, so 0 and 1 have no block. An empty file, whose first
    // cluster is 0, is therefore reported as not found.
    if (first < 2 || first > v.lastCluster) return false;
    current = v.BlockOfCluster(first);
    size = GetLE(dir, at + 28);
  }
  block = static_cast<int32_t>(current);
  fileSize = size;
  return true;
}

// With a PC path the disk arguments are not used and dirLocation stays as it was. On the disk path
// image is replaced only at the very end, so a failed read leaves the caller's image alone.
int32_t ReadKurzweil(Asker& asker, std::string_view devicePath, const std::string& pcPath, ByteBuffer& image,
                     const std::string& objectPath, int32_t& dirLocation, std::string* reason) {
  if (!pcPath.empty()) {
    if (LoadFile(asker, pcPath, image) != 0) return Failed(reason, "cannot load " + pcPath);
    return 2;
  }
  LogEntry(objectPath, dirLocation);
  DiskFile f;
  if (FindDiskFile(asker, devicePath, objectPath, dirLocation, f, reason) != 2) return 1;
  StatusScope status(asker, "Reading Kurzweil File \"" + f.name + "\"");
  int32_t rc;
  ByteBuffer data;
  // Rounded up to whole 512-byte blocks: 1000 bytes take 2.
  const int64_t blocks = (f.size + 511) / 512;
  if (f.contiguous) {
    rc = ReadSCSIBlocks(asker, devicePath, static_cast<int32_t>(f.volume.BlockOfCluster(f.clusters[0])),
                        static_cast<int32_t>(blocks), data, kNoStatusDisplay, 1);
  } else {
    // The list holds cluster numbers as the FAT counts them, so the base handed over is where
    // cluster 0 would lie, although data clusters start at 2.
    int32_t first = static_cast<int32_t>(f.volume.BlockOfCluster(0));
    int32_t clusterSize = f.volume.ClusterBytes();
    rc = ReadDeviceBlockList(asker, devicePath, data, f.clusters, 4, first, clusterSize);
  }
  if (rc != 2) return Failed(reason, "reading " + f.name + " failed or was cancelled");
  // Both ways of reading must leave 512 bytes in front of the file for the name block, hence the
  // sum. Once this holds, the resize below can only cut.
  if (static_cast<int64_t>(data.size()) < kNameBlock + f.size) return Failed(reason, f.name + " was read short");
  // The image holds the file as stored: the rest of its last block or cluster is not part of it.
  data.resize(static_cast<size_t>(kNameBlock + f.size));
  PutNameBlock(data, f.entry);
  image = std::move(data);
  return 2;
}

namespace {

// Reads bytes of the file being assembled from, from a disk through its clusters or from memory.
using FileRange = std::function<bool(int64_t offset, int64_t length, ByteBuffer& out)>;

// Builds the one-program image in two passes: the first walks the program's layers to collect the
// keymaps and samples they use, the second copies those objects and moves the sample data. Object
// offsets here count from "PRAM" without a name block. image and objectOffset change only on
// success.
int32_t AssembleOneProgram(Asker& asker, const FileRange& read, int64_t fileSize, const ByteBuffer& entry,
                           const std::string& fileName, int64_t& objectOffset, ByteBuffer& image, std::string* reason) {
  ByteBuffer header;
  if (fileSize < kFirstObject || !read(0, kFirstObject, header)) return Failed(reason, fileName + " has no header");
  const int64_t d = ObjectEnd(header);
  if (d < kFirstObject || d > fileSize) return Failed(reason, fileName + ": the object area ends outside the file");
  ByteBuffer area;  // the object area, objects from 32
  if (!read(0, d, area)) return Failed(reason, "cannot read the objects of " + fileName);
  const int64_t p = objectOffset;
  // The 10 bytes asked for cover the length, the type and the body distance, which are read next.
  if (p < kFirstObject || p + 10 > d) return Failed(reason, "no object at offset " + std::to_string(p));
  const int64_t length = ObjectLength(area, p);
  if (length < 10 || p + length > d || ObjectType(area, p) != kProgram)
    return Failed(reason, "no program object at offset " + std::to_string(p));
  SetStatusText(asker, "Reading Kurzweil File \"" + fileName + "\"\nAssembling objects...");
  const int64_t distance = GetIntBE(area, p + 8);
  // An odd distance is rounded up to an even one: with p = 32 and a distance of 7 the body is at
  // 32 + 8 + 7 + 1 = 48.
  const int64_t body = p + 8 + distance + (distance & 1);
  // The keymaps and samples the program's layers use, in the order first met, with exactly the layers,
  // levels and transposed entries the assembly reads.
  std::vector<int64_t> keymaps, samples;
  std::vector<int32_t> sampleIds;
  // Ids below 200 are passed over and each sample is taken once. samples and sampleIds grow
  // together, so one index serves both.
  auto addSample = [&](int32_t id) {
    if (id < 200 || std::find(sampleIds.begin(), sampleIds.end(), id) != sampleIds.end()) return;
    const int64_t s = FindKurzweilSample(area, id);
    // Objects start at 32, which leaves 0 free to mean "not found".
    if (s == 0) return;  // a sample the file lacks (in the instrument's ROM)
    sampleIds.push_back(id);
    samples.push_back(s);
  };
  for (const KurzweilLayer& l : ReadKurzweilLayers(area, body)) {
    for (const KurzweilLayer::Keymap& km : l.keymaps) {
      KurzweilKeymap map;
      if (!ReadKurzweilKeymap(area, km.id, map)) continue;
      // Only the copying of a keymap is done once. Its entries are still walked for every layer
      // that names it, because another key range, velocity range or transposition can reach other
      // samples.
      if (std::find(keymaps.begin(), keymaps.end(), map.object) == keymaps.end()) keymaps.push_back(map.object);
      // A keymap that uses its base sample needs just that one, so its entry tables are not
      // walked.
      if (map.UsesBase()) {
        addSample(map.base);
      } else if (!map.Unusable() && l.keyLow <= l.keyHigh && l.velLow <= l.velHigh) {
        // Each key of the layer is looked up in each table its velocity range touches, with the
        // layer's transposition applied to the key. Samples that only other keys or velocities
        // reach are left out.
        for (const KurzweilKeymap::Pass& pass : map.Passes(area, l.velLow, l.velHigh))
          for (int32_t m = l.keyLow; m <= l.keyHigh; ++m)
            addSample(GetKurzweilEntrySampleID(area, map.method, KeymapEntryIndex(m, l.transpose), pass.table,
                                               map.entries));
      }
    }
  }
  // The objects follow the 32-byte header without gaps and the program comes first, which is why
  // objectOffset ends up as 32.
  ByteBuffer out(static_cast<size_t>(kNameBlock));
  out.append(header.View(0, kFirstObject));
  out.append(area.View(p, length));
  for (int64_t k : keymaps) out.append(area.View(k, ObjectLength(area, k)));
  // Sample data gather in a buffer of their own, because all the objects must stand before the
  // first data.
  ByteBuffer data;
  for (size_t i = 0; i < samples.size(); ++i) {
    const int64_t s = samples[i];
    const int64_t slen = ObjectLength(area, s);
    if (slen < 10 || s + slen > d) return Failed(reason, "sample " + std::to_string(sampleIds[i]) + " is damaged");
    SetStatusText(asker, "Reading Kurzweil File \"" + fileName + "\"\nExtracting Sample \"" + ObjectName(area, s) +
                  "\"...");
    // With a single sample the total is 1, not 0, so the percentage never divides by zero.
    ShowProgressPercent(asker, static_cast<double>(i), samples.size() > 1 ? static_cast<double>(samples.size() - 1) : 1.0);
    const int64_t at = static_cast<int64_t>(out.size());
    out.append(area.View(s, slen));
    // The body keeps its distance from the object's start: an object moved from 1000 to 2000 with
    // its body at 1020 has it at 2020 in out.
    const int64_t body2 = at - s + ObjectBody(area, s);
    for (int32_t c = 0; c < KurzweilChannelCount(area, s); ++c) {
      const int64_t h = body2 + 12 + 32 * c;
      const int64_t pos[4] = {GetDWordBE(out, h + 8), GetDWordBE(out, h + 12), GetDWordBE(out, h + 16),
                              GetDWordBE(out, h + 20)};
      // The four positions need not be in order, so the block runs from the lowest to the highest,
      // both included. With d = 4096 and positions 100, 100, 150 and 299, it starts at 4096 + 200
      // = 4296 and is 2 * 200 = 400 bytes long.
      const int64_t lo = *std::min_element(pos, pos + 4), hi = *std::max_element(pos, pos + 4);
      const int64_t from = d + 2 * lo, bytes = 2 * (hi - lo + 1);
      if (from + bytes > fileSize)
        return Failed(reason, "the data of sample \"" + ObjectName(area, s) + "\" lie outside the file");
      ByteBuffer chunk;
      if (!read(from, bytes, chunk)) return Failed(reason, "cannot read the data of " + ObjectName(area, s));
      // Counted in 16-bit words, like the positions. Each chunk has an even number of bytes, so
      // the halving is exact. Channels that share data in the file get a copy each.
      const int64_t base = static_cast<int64_t>(data.size()) / 2;
      data.append(chunk);
      // Moves the positions to the new block: a loop start of 150 with lo = 100 and base = 1000
      // becomes 1050.
      for (int k = 0; k < 4; ++k) PutBE(out, h + 8 + 4 * k, pos[k] - lo + base);
    }
  }
  // Must come before the data are appended, while the size of out is still the end of the objects.
  // The name block is taken off because the field counts from "PRAM": 1512 bytes in out give 1000.
  PutBE(out, kNameBlock + 4, static_cast<int64_t>(out.size()) - kNameBlock);
  out.append(data);
  // The order matters: PutNameBlock clears the whole block and would wipe out a name written
  // before it.
  PutNameBlock(out, entry);
  SetKurzweilHeadName(out, 0, ObjectName(area, p));
  image = std::move(out);
  objectOffset = kFirstObject;
  return 2;
}

}  // namespace

// Only the source of the bytes differs between the two branches: each wraps its file in a
// FileRange and leaves the rest to AssembleOneProgram.
int32_t ReadKurzweilObject(Asker& asker, std::string_view devicePath, const std::string& pcPath, ByteBuffer& image,
                           const std::string& objectPath, int32_t& dirLocation, int64_t& objectOffset,
                           std::string* reason) {
  SetCancelFlag(false);
  if (!pcPath.empty()) {
    ByteBuffer file;
    if (LoadFile(asker, pcPath, file) != 0 || file.empty()) return Failed(reason, "cannot load " + pcPath);
    // Holds file by reference, which works because the assembly is finished before file goes out
    // of scope. A range outside the file gives false, so the assembly can name what it was
    // reading.
    const FileRange fromMemory = [&](int64_t off, int64_t len, ByteBuffer& out) {
      if (!file.Contains(off, len)) return false;
      out = file.Slice(off, len);
      return true;
    };
    // A PC file has no directory entry, so one of the 32 bytes PutNameBlock copies is made up
    // here. The program's name is written over its name field at the end of the assembly.
    ByteBuffer entry(32);
    TextToBytes(entry, 0, 11, 1, "");
    StatusScope status(asker, "Reading Kurzweil File \"" + StripPath(pcPath, 100000) + "\"");
    return AssembleOneProgram(asker, fromMemory, static_cast<int64_t>(file.size()), entry, StripPath(pcPath, 100000),
                              objectOffset, image, reason);
  }
  LogEntry(objectPath, dirLocation);
  DiskFile f;
  if (FindDiskFile(asker, devicePath, objectPath, dirLocation, f, reason) != 2) return 1;
  StatusScope status(asker, "Reading Kurzweil File \"" + f.name + "\"");
  const FileRange fromDisk = [&](int64_t off, int64_t len, ByteBuffer& out) {
    // Checked against the file's size and not its clusters, since the last cluster usually reaches
    // past the end of the file.
    if (off < 0 || len < 0 || off + len > f.size) return false;
    return ReadFATFileRange(asker, devicePath, f.volume, f.clusters, off, len, out) == kDone;
  };
  return AssembleOneProgram(asker, fromDisk, f.size, f.entry, f.name, objectOffset, image, reason);
}

// ---- Split sets ---------------------------------------------------------------------------------------------

namespace {

// Finds "PRAM" at the start or behind a name block. Without either the answer is also 0, so it
// does not prove that a header is there.
int64_t HeaderAt(const ByteBuffer& image) {
  if (image.Contains(0, 4) && image.Slice(0, 4).ToString() == "PRAM") return 0;
  if (image.Contains(512, 4) && image.Slice(512, 4).ToString() == "PRAM") return 512;
  return 0;
}

int32_t PartNumber(const ByteBuffer& image) {
  const int64_t h = HeaderAt(image);
  return image.Contains(h + 12, 4) ? GetBE(image, h + 12) : 0;
}

}  // namespace

// Keeps the objects of the first part and appends only sample data from the others, in part order.
// Any way of giving up empties the image, so a half-joined set is not handed back.
bool JoinKurzweilSplitFiles(Asker& asker, const std::string& path, ByteBuffer& image) {
  if (CurrentOptions<FoundationOptions>().kurzweilIgnoreSplitFileCheck) return true;
  const int32_t part = PartNumber(image);
  // Part numbers from 30 up count as not split, in line with the loop below, which looks for parts
  // 2 to 29.
  if (part == 0 || part >= 30) return true;
  if (part != 1) {
    asker.Message("This file is part of a split file set, and it is not the first file. Please select the first "
                  "file in this set.",
                  kOKOnly);
    image.clear();
    return false;
  }
  // The name block is set aside during the join and put back in front once the last part is in.
  ByteBuffer nameBlock;
  if (HeaderAt(image) == 512) {
    nameBlock = image.Slice(0, 512);
    RemoveBytes(image, 0, 512);
  }
  const fs::path folder = fs::path(path).parent_path();
  const std::string stem = fs::path(path).stem().string();
  const std::string ext = LowerAscii(fs::path(path).extension().string());
  auto giveUp = [&]() {
    image.clear();
    return false;
  };
  for (int32_t i = 2; i < 30; ++i) {
    // The number takes the place of the stem's last character: "PIANO1.KRZ" leads to "PIANO2.krz"
    // and, for part 10, "PIANO10.krz". The extension's lower case does no harm, as the match
    // ignores case.
    const std::string candidate = (stem.empty() ? stem : stem.substr(0, stem.size() - 1)) + std::to_string(i) + ext;
    std::string chosen;
    const std::string match = MatchEntryIgnoringCase(folder, candidate);
    if (!match.empty()) chosen = (folder / match).string();
    // Repeats until part i is accepted or the user gives up. The first round tries the file found
    // beside the first part, if there is one; later rounds try what the user picked.
    while (true) {
      ByteBuffer next;
      if (!chosen.empty() && LoadFile(asker, chosen, next) == 0 && next.size() >= 32 && PartNumber(next) == i) {
        const int64_t h = HeaderAt(next);
        // The byte-4 field marks where a part's sample data begin, counted from its "PRAM". With a
        // name block and a field of 1000 the cut is at 1512.
        const int64_t cut = h + GetBE(next, h + 4);
        if (cut < h + kFirstObject || cut > static_cast<int64_t>(next.size())) return giveUp();
        const bool more = GetBE(next, h + 8) != 0;
        image.append(next.View(cut, static_cast<int64_t>(next.size()) - cut));
        // Leaves only the inner loop, and the search goes on with part i + 1.
        if (more) break;
        if (!nameBlock.empty()) SpliceBytes(image, nameBlock, 0);
        return true;
      }
      // Asks only about a file the user picked. When the file found by name is the wrong part, the
      // picker opens without a message.
      if (!chosen.empty() && !next.empty() && next.size() >= 32 && chosen != (folder / match).string()) {
        const std::string text = StripPath(chosen, 100000) +
                                 " does not appear to be the next part in this series (it is part " +
                                 std::to_string(PartNumber(next)) + ", not part " + std::to_string(i) + ". Try Again?";
        if (asker.Message(text, kOKCancel | kInformation) == kCancel) return giveUp();
      }
      Question pick;
      pick.kind = QuestionKind::ChooseFile;
      pick.file.title = "Select the next disk in the series (" + std::to_string(i) + ")";
      pick.file.filter = "Kurzweil Files (*.krz;*.k25;*.k26)|*.krz;*.k25;*.k26";
      pick.file.folder = folder.string();
      chosen = asker.Put(pick).text.value_or("");
      if (chosen.empty()) return giveUp();
    }
  }
  // Reached when part 29 still announces more parts.
  return giveUp();
}

}  // namespace velunor::kurzweil
