/*
 * Converts between PC files that hold one Akai object each and a volume image in memory. On the
 * way in, ReadPulsar picks a reader by the path's ending; for a program, ReadPulsarProgram lays
 * down a directory area and the program, collects sample data in a separate buffer while it walks
 * the zones, and numbers the clusters once the program has its final length. The image may then be
 * adjusted to the preference, saved beside the source or written to a device. On the way out,
 * WritePulsarFiles settles the names of all objects before it writes the first file, so that zones
 * can follow renamed samples.
 */
#include "formats/akai/pulsar.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_templates.h"
#include "formats/akai/akai_volume.h"
#include "formats/akai/akai_wav.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/extract.h"

namespace fs = std::filesystem;

namespace velunor::akai {

namespace {

// Two clusters of 8192 bytes, so the program starts at cluster 2. The directory fills the space
// before it, which makes this the upper bound for entries as well.
constexpr int64_t kProgramAt = 0x4000;

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, so a char with its high bit set has
  // to pass through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string FolderOf(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// folder/name when name is a plain file name and that file exists; "" otherwise.
std::string FileIn(const std::string& folder, const std::string& name) {
  // A name with a slash or a dot name could lead out of folder, so it counts as not found.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return {};
  const std::string p = (fs::path(folder) / name).string();
  return fs::is_regular_file(p) ? p : std::string();
}

void LinkKeygroups(ByteBuffer& image, int64_t program, int block, int count, uint8_t type) {
  // The bound is inclusive because block 0 is the program header: with 3 keygroups, blocks 0 to 3
  // get their links.
  for (int o = 0; o <= count; ++o) SetAkaiKeygroupLink(image, program + static_cast<int64_t>(o) * block, o, type);
}

bool KeygroupEmpty(const ByteBuffer& image, int64_t kg) {
  for (int z = 0; z < 4; ++z)
    if (!GetAkaiName(image, kg + kKeygroupZone + kZoneSize * z).empty()) return false;
  return true;
}

// Bound to a scope so that the status display closes on each early return and also when an
// exception leaves the function.
struct StatusScope {
  StatusScope(Asker& a, std::string_view text) : asker(a) { ShowStatus(asker, 1, text, true); }
  ~StatusScope() { ShowStatus(asker, -1); }
  Asker& asker;
};

Outcome ReadPulsarProgram(Asker& asker, const std::string& path, ByteBuffer& image, bool sts) {
  ByteBuffer file;
  if (LoadFile(asker, path, file) != 0 || file.size() < static_cast<size_t>(kS1000Block)) {
    asker.Message("Could not read the Akai program " + path + ".", kOKOnly | kCritical);
    return Outcome::Failed;
  }
  const uint8_t type = GetAkaiProgramType(asker, file, 0);  // shows the message when neither layout fits
  if (type == 0) return Outcome::Failed;
  const int block = GetAkaiBlockSize(type);
  int count = file[kProgramKeygroupCount];
  // The header fills one block, just as a keygroup does, so 3 keygroups make 4 blocks. Whatever
  // follows this length in an .sts file is taken as the trailer with the sample file names.
  const int64_t programLength = static_cast<int64_t>(block) * (count + 1);
  ByteBuffer trailer;
  if (sts && static_cast<int64_t>(file.size()) > programLength)
    trailer = file.Slice(programLength, static_cast<int64_t>(file.size()) - programLength);

  image = ByteBuffer(static_cast<size_t>(kProgramAt));
  image.append(file.View(0, programLength));
  if (sts && block == kS3000Block)
    for (int64_t i = 160; i < 192; ++i) image[kProgramAt + i] = 0;
  // Entry 0: the program's own name codes, then four bytes 32, type, length, first cluster, 2321.
  image.Write(0, image.View(kProgramAt + 3, kAkaiNameLength));
  for (int i = 12; i < 16; ++i) image[i] = 32;
  image[16] = type;
  // The cluster numbering at the end reads this length back, so it has to match the program's real
  // size whenever keygroups are dropped.
  PutLE(image, 17, programLength, 3);
  PutLE(image, 20, kProgramAt / kClusterBytes, 2);
  PutLE(image, 22, 2321, 2);
  PadToMultiple(image, kClusterBytes);
  LinkKeygroups(image, kProgramAt, block, count, type);

  const std::string folder = FolderOf(path);
  StatusScope status(asker, "Assembling Program \"" + GetAkaiName(image, 0) + "\"...");
  // Sample data waits here because image may still be cut down and padded again when keygroups are
  // dropped; it is appended only after that.
  ByteBuffer spill;
  int64_t nextEntry = kEntrySize;
  std::set<std::string> seen, added, missing;
  const int64_t entryLimit = kProgramAt;  // the directory area before the program
  for (int k = 1; k <= count; ++k) {
    const int64_t kg = kProgramAt + static_cast<int64_t>(k) * block;
    for (int z = 0; z < 4; ++z) {
      ShowProgressPercent(asker, (k - 1) * 4 + z, count * 4);
      const int64_t zone = kg + kKeygroupZone + kZoneSize * z;
      std::string name = GetAkaiName(image, zone);
      if (name.empty()) continue;
      // An entry reaching past this limit would overwrite the start of the program.
      if (nextEntry + kEntrySize > entryLimit) ThrowFormat("too many samples for one program", path);
      if (!sts) {
        // Both spellings of a handled sample are recorded, since a later zone may hold the name as
        // first read or the padded stereo form.
        if (seen.count(name)) continue;
        std::string padded = name;
        if (padded.size() <= 11 && HasAkaiStereoSuffix(padded)) {
          PadAkaiStereoName(padded);
          RenameAkaiZoneSample(image, name, padded, type);
        }
        seen.insert(name);
        seen.insert(padded);
        // The file is looked up under the name as the program gave it, while the padded name goes
        // into the image. A .s file wins over a .wav file.
        std::string file = FileIn(folder, name + ".s");
        if (file.empty()) file = FileIn(folder, name + ".wav");
        if (!file.empty() && AddAkaiSampleFile(asker, image, nextEntry, zone, file, padded, type, &spill)) continue;
        WriteLog("PULSAR MISSING SAMPLE: " + name);
        missing.insert(padded);
        // The name is blanked in all keygroups, not just this one, so that the walk skips those
        // zones as empty and KeygroupEmpty can later tell which keygroups have nothing left.
        for (int kk = 1; kk <= count; ++kk)
          for (int zz = 0; zz < 4; ++zz) {
            const int64_t zo = kProgramAt + static_cast<int64_t>(kk) * block + kKeygroupZone + kZoneSize * zz;
            if (GetAkaiName(image, zo) == padded) PutAkaiName(image, zo, "");
          }
        continue;
      }
      // STS: the trailer's path; only its file name is looked for, in the program's folder.
      std::string given = GetPulsarZoneSampleName(trailer, k, z);
      if (given.empty()) {
        asker.Message("WARNING: Couldn't find STS Name...", kOKOnly | kExclamation);
        return Outcome::Failed;
      }
      // With one kind of separator a single search finds the file name: C:\SMP/KICK.WAV gives
      // KICK.WAV.
      std::replace(given.begin(), given.end(), '/', '\\');
      const size_t cut = given.find_last_of('\\');
      const std::string fileName = cut == std::string::npos ? given : given.substr(cut + 1);
      const std::string file = FileIn(folder, fileName);
      if (file.empty()) {
        const int answer = asker.Message("WARNING: Couldn't find STS Sample \"" + name + "\", represented by file name " +
                                   fileName + "...\n\nDo you want to continue?",
                               kOKCancel | kExclamation);
        // Going on leaves the zone's name as it is and adds nothing to missing, so the keygroups
        // of an .sts program are never compacted below.
        if (answer == kCancel) return Outcome::Failed;
        continue;
      }
      // A file named by several zones enters the image once.
      if (added.insert(fs::path(file).filename().string()).second)
        AddAkaiSampleFile(asker, image, nextEntry, zone, file, name, type, &spill);
    }
  }

  if (!missing.empty()) {
    const int answer = asker.Message(
        "Velunor has detected " + std::to_string(missing.size()) +
            " sample file(s) associated with this Pulsar Program file that do not exist in the directory indicated "
            "by the file. Please make sure they are in the sample directory as the Program file; or the directory "
            "referenced by it.\n\nFor the purposes of the translation, Velunor is erasing the references to these "
            "files in the Program file.\n\nDo want to write this file anyway?",
        kYesNo | kExclamation);
    if (answer != kYes) return Outcome::Failed;
    // Closes the gaps left by keygroups without a sample. With 4 keygroups of which the second is
    // empty, 3 moves to place 2 and 4 to place 3, and the count becomes 3. Going upward is
    // essential: the target is never behind a keygroup still to be read.
    int kept = 0;
    for (int k = 1; k <= count; ++k) {
      const int64_t from = kProgramAt + static_cast<int64_t>(k) * block;
      if (KeygroupEmpty(image, from)) continue;
      ++kept;
      const int64_t to = kProgramAt + static_cast<int64_t>(kept) * block;
      if (to != from) image.Write(to, image.View(from, block));
    }
    count = kept;
    image[kProgramAt + kProgramKeygroupCount] = static_cast<uint8_t>(count);
    // The links were set for the old positions, so they are made again for the new count; the
    // stored length and the image size then follow, which drops the leftover blocks at the end.
    LinkKeygroups(image, kProgramAt, block, count, type);
    PutLE(image, 17, static_cast<int64_t>(block) * (count + 1), 3);
    image.resize(static_cast<size_t>(kProgramAt + static_cast<int64_t>(block) * (count + 1)));
    PadToMultiple(image, kClusterBytes);
  }
  image.append(spill);

  // First clusters in directory order from the program on.
  int64_t position = kProgramAt;
  // Each object takes whole clusters, in directory order. A program of 1000 bytes sits at cluster
  // 2, the first sample at 3; if that sample has 10000 bytes it takes two clusters and the next
  // one starts at 5. This holds only while the data behind the program lies in the same order as
  // the entries.
  for (int64_t e = 0; e + kEntrySize <= kProgramAt && image[e + 16] != 0; e += kEntrySize) {
    PutLE(image, e + 20, position / kClusterBytes, 2);
    const int64_t length = GetLE(image, e + 17, 3);
    position += (length + kClusterBytes - 1) / kClusterBytes * kClusterBytes;
  }
  return Outcome::Done;
}

}  // namespace

Outcome ReadPulsar(Asker& asker, const std::string& path, ByteBuffer& image, int32_t mode,
                   const std::string& devicePath, int64_t location) {
  const std::string lower = Lower(path);
  const bool sts = EndsWith(lower, ".sts");
  if (!sts && !EndsWith(lower, ".p")) {
    image = ByteBuffer();
    if (EndsWith(lower, "s")) {
      if (LoadFile(asker, path, image) != 0 || image.empty()) {
        asker.Message("Could not read the Akai sample " + path + ".", kOKOnly | kCritical);
        return Outcome::Failed;
      }
      PadToMultiple(image, kClusterBytes);
      return Outcome::Done;
    }
  } else {
    const Outcome r = ReadPulsarProgram(asker, path, image, sts);
    if (r != Outcome::Done) return r;
  }
  // The preference bit lies above the low byte, so it combines with either action: 0x101 applies
  // the preference first and then saves the adjusted image.
  if ((mode & kPulsarPreference) && image.size() > 16 && ApplyAkaiPreference(asker, image) != Outcome::Done)
    return Outcome::Failed;
  const int low = mode & 0xFF;
  if (low == kPulsarSaveImage) {
    std::string out = SafeChildPath(FolderOf(path), MakeLegalName(GetAkaiName(image, 0)) +
                                                        (image[16] < 129 ? ".ak1" : ".ak3"));
    if (CheckTargetFile(asker, out, image[16] < 129 ? ".ak1" : ".ak3", kYesNoCancel) != tfc::kWrite)
      return Outcome::Failed;
    if (!SaveWholeAkaiFile(asker, out, image)) return Outcome::Failed;
  } else if (low == kPulsarWriteDevice) {
    return WriteAkai(asker, devicePath, {}, image, devicePath, location);
  }
  return Outcome::Done;
}

int32_t WritePulsarFiles(Asker& asker, const std::string& folder, const ByteBuffer& image) {
  StatusScope status(asker, "Saving Pulsar files...");
  const int32_t dirSize = GetAkaiDirSize(image);
  const std::vector<AkaiImageEntry> entries = ListAkaiImageEntries(image, dirSize);
  // Programs and samples have separate name pools, so a program and a sample may share a name;
  // their extensions keep the files apart.
  UsedNames programNames, sampleNames;
  std::vector<std::pair<std::string, std::string>> renamed;  // old sample name -> new
  std::vector<std::string> names;
  for (const AkaiImageEntry& e : entries) {
    std::string name = e.name;
    ResolveAkaiTempName(asker, name);
    const bool sample = IsAkaiSampleType(e.type);
    // A stereo half under a long-name placeholder keeps its side.
    const bool half = sample && name != e.name && !e.name.empty() && (e.name[0] == '+' || e.name[0] == '#') &&
                      HasAkaiStereoSuffix(e.name);
    // The resolved long name has lost the side, so the last two characters of the stored name are
    // put back before the name is cut to Akai form.
    if (half) name += e.name.substr(e.name.size() - 2);
    name = MakeAkaiName(name);
    if (half) PadAkaiStereoName(name);
    ShortenUniqueName(name, sample ? sampleNames : programNames, kAkaiNameLength);
    if (sample) renamed.emplace_back(e.name, name);
    // One name is added per entry, so names[i] belongs to entries[i] in the loop below.
    names.push_back(name);
  }
  int32_t lastAnswer = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const AkaiImageEntry& e = entries[i];
    ByteBuffer object = image.Slice(e.objectOffset(), e.length);
    // The name occupies bytes 3 to 14, so an object under 15 bytes has no room for it and is
    // skipped.
    if (object.size() < 15) continue;
    PutAkaiName(object, 3, names[i]);
    if (IsAkaiProgramType(e.type)) {
      const int block = GetAkaiBlockSize(e.type);
      const int count = object[kProgramKeygroupCount];
      for (int k = 1; k <= count; ++k)
        for (int z = 0; z < 4; ++z) {
          const int64_t zone = static_cast<int64_t>(k) * block + kKeygroupZone + kZoneSize * z;
          if (!object.Contains(zone, kAkaiNameLength)) break;
          const std::string zoneName = GetAkaiName(object, zone);
          // Zones still carry the old names. If two samples shared one, the zone follows the first
          // of them.
          const auto hit = std::find_if(renamed.begin(), renamed.end(),
                                        [&](const auto& r) { return r.first == zoneName; });
          if (hit != renamed.end()) PutAkaiName(object, zone, hit->second);
        }
    }
    // Dropping the high bit gives both type families the same letter: 240 and 112 each become 112,
    // which is "p".
    const std::string ext = std::string(".") + static_cast<char>(e.type & 0x7F);
    std::string path = SafeChildPath(folder, MakeLegalName(names[i]) + ext);
    SetStatusText(asker, "Writing Akai object \"" + names[i] + "\"\n to Pulsar file " + path + "...");
    ShowProgressPercent(asker, static_cast<double>(i), static_cast<double>(entries.size()));
    const int32_t answer = ClaimTargetFile(asker, path, ext, kYesNoCancel, lastAnswer);
    if (answer == tfc::kCancel) return kAkaiFailed;
    // Any other answer skips this object only; the loop goes on with the next.
    if (answer != tfc::kWrite && answer != tfc::kYesToAll) continue;
    if (!SaveWholeAkaiFile(asker, path, object)) return kAkaiFailed;
    if (CheckCancelPressed(asker)) return kAkaiFailed;
  }
  return kAkaiDone;
}

}  // namespace velunor::akai
