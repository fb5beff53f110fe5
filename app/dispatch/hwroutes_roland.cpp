// Routes of objects on Roland S-700 and S-50 disks and on Kurzweil disks: an object read into an image
// goes to the sample extraction, the image-file writer and the instrument drivers of each target type, or
// onto an S-700 disk or an SMDI sampler; a whole disk or an objects folder goes to the disk walks, and an
// S-700 disk into Giga files group by group (the objects that share samples in one file, with a report).
#include <algorithm>
#include <ctime>
#include <set>

#include "devices/blocks.h"
#include "converters/togiga/convert.h"
#include "converters/togiga/roland_to_giga.h"
#include "devices/detect.h"
#include "dispatch/bulk.h"
#include "dispatch/dispatch_options.h"
#include "dispatch/distributor.h"
#include "dispatch/hwroutes.h"
#include "dispatch/route_outcome.h"
#include "formats/kurzweil/krz_bulk.h"
#include "formats/kurzweil/krz_extract.h"
#include "formats/kurzweil/krz_file.h"
#include "formats/kurzweil/krz_read.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/objectbuffers.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "foundation/textfields.h"
#include "roland/s700/s50.h"
#include "roland/s700/s700_disk.h"
#include "roland/s700/s700_extract.h"
#include "roland/s700/s700_image.h"
#include "roland/s700/s700_layout.h"
#include "roland/s700/s700_write.h"
#include "samples/extract.h"
#include "translate/bulk_routes.h"
#include "translate/drivers.h"
#include "translate/translate_services.h"

namespace velunor::dispatch {

namespace {

// Length in blocks of the area that the S-50 branch of readRoland fetches in one read and then
// hands to ConvertS50Image.
constexpr int32_t kS50Blocks = 1748;

// localtime_r fills the caller's own tm rather than a shared static one. The text takes eight
// characters and a terminator, which fit in the 16 bytes.
std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &tm);
  return text;
}

// True when nothing follows the device in the path: a trailing backslash is dropped first, so the
// device alone matches with or without one.
bool NamesWholeDisk(const HardwareRoute& r) { return RemoveBackslash(r.sourcePath) == GetDevicePart(r.sourcePath); }

// The destinations other than PC folders that an object of either family can go to: the routine it needs.
template <class Slot>
uint8_t OntoSamplerDisk(HardwareRoute& r, const Slot& slot, const std::function<int32_t(ByteBuffer&)>& read,
                        const std::function<int32_t(const ByteBuffer&)>& write) {
  // The slot is checked before the read, so the check comes before any disk access.
  Need(slot);
  ByteBuffer image;
  r.readStatus = read(image);
  // Status 2 is the one success value of a read. Any other ends the route with 1 and write is not
  // called; the status itself stays in r.readStatus for the caller.
  if (r.readStatus != 2) return 1;
  return RouteByte(CalleeOutcome(write(image)));
}

// ---- Roland ---------------------------------------------------------------------------------------------

enum class RolandStep { kGiga, kSamples, kImage, kInstrument };

// The tests run in order and the first match wins. A Giga target with gigaAdvanced set skips the
// direct converter and is judged by the later tests like any other type; a type that no test
// accepts throws.
RolandStep RolandStepFor(const HardwareRoute& r, int32_t t) {
  if (t == ft::kGig && !r.gigaAdvanced) return RolandStep::kGiga;
  if (IsSampleFile(t)) return RolandStep::kSamples;
  if (t == ft::kRolandImage) return RolandStep::kImage;
  if (IsInstrumentTargetType(t)) return RolandStep::kInstrument;
  throw RouteNotSupported{};
}

// Checks the one callee that the step will use. The switch has no default, so a new RolandStep
// value needs a case here and in RolandObjectOntoFolder.
void NeedRolandStep(const HardwareCallees& c, RolandStep s) {
  switch (s) {
    case RolandStep::kGiga: return Need(c.rolandToGiga);
    case RolandStep::kSamples: return Need(c.extractRolandSamples);
    case RolandStep::kImage: return Need(c.writeRolandImage);
    case RolandStep::kInstrument: return Need(c.rolandToInstrument);
  }
}

// Works in two passes over the targets: the first settles that each target has a step and a
// callee, the second carries the steps out on an image that is read once. An unsupported later
// target therefore throws before the disk is read or a file is written.
uint8_t RolandObjectOntoFolder(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  for (int32_t t : targets) {
    const RolandStep s = RolandStepFor(r, t);
    NeedRolandStep(c, s);
    // The second pass returns at the Giga step, so targets after it are not reached and need no
    // check. With a sample type, Giga and a third type, the samples are extracted, the Giga file
    // is made, and the third type is not looked at.
    if (s == RolandStep::kGiga) break;
  }
  Need(c.readRoland);
  ByteBuffer image;
  r.readStatus = c.readRoland(r, image, nullptr);
  if (r.readStatus != 2) return 1;
  for (int32_t t : targets) {
    // Starts as success, so a target that the user chooses to skip at the overwrite question
    // counts as done and the loop goes on.
    int32_t code = 2;
    switch (RolandStepFor(r, t)) {
      case RolandStep::kGiga:
        return RouteByte(CalleeOutcome(c.rolandToGiga(*r.asker, r.destPath, image, r.singleItem)));
      case RolandStep::kSamples: code = c.extractRolandSamples(*r.asker, image, r.destPath, t); break;
      case RolandStep::kImage: {
        // The file is named after the first 16 bytes of the image, made legal for a file name and
        // stripped of spaces.
        std::string file = r.destPath + StripSpaces(MakeLegalName(image.Contains(0, 16) ? BytesToText(image, 0, 16) : "")) + ".rol";
        // Three outcomes: cancel ends the whole route with 1, a write answer saves the image, and
        // any other answer leaves code at 2 and moves on to the next target.
        const int32_t answer = CheckTargetFile(*r.asker, file, ".rol", 3);
        if (answer == tfc::kCancel) return 1;
        if (answer == tfc::kWrite || answer == tfc::kYesToAll) code = c.writeRolandImage(file, image);
        break;
      }
      case RolandStep::kInstrument: code = c.rolandToInstrument(*r.asker, r.destPath, image, t, r.singleItem); break;
    }
    // Codes 1 and 3 end the route at once and are passed on unchanged, so later targets are not
    // tried; files already written for earlier targets stay.
    if (code == 1 || code == 3) return static_cast<uint8_t>(code);
  }
  return 2;
}

// Sorts a dropped item into a disk walk, a volume translation or a single object. The walks take
// just the first target, while a single object is made in each of the targets. An empty list gives
// 0, with nothing read.
uint8_t RolandOntoFolder(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  if (targets.empty()) return 0;
  const int32_t t0 = targets.front();
  // These tests apply to S-700 sources; an item of another family, such as the S-50, goes straight
  // to RolandObjectOntoFolder.
  if (r.sourceFamily == family::kRoland) {
    if (!IsInstrumentTargetType(t0) && !IsSampleFile(t0)) throw RouteNotSupported{};
    const std::string device = GetDevicePart(r.sourcePath);
    if (NamesWholeDisk(r) || r.itemKind == ft::kRolandS700Performances || r.itemKind == ft::kRolandS700Patches) {
      uint8_t result = 0;
      // Grouping needs both a Giga target and the option set to "1"; in the other cases
      // rolandReCur walks the disk object by object.
      if (t0 == ft::kGig && CurrentOptions<DispatchOptions>().rolandDiskBulkGroups == "1") {
        // Performances are grouped when the conversion option is "0" or the performances folder
        // itself was dropped. So a patches folder with option "0" is still grouped by performance,
        // and with another option value by patch.
        const int32_t kind =
            CurrentOptions<DispatchOptions>().rolandConversion == "0" || r.itemKind == ft::kRolandS700Performances
                ? ft::kRolandS700Performance
                : ft::kRolandS700Patch;
        result = TranslateRolandGroups(r, kind);
      } else {
        Need(c.rolandReCur);
        // rolandReCur takes the folder as a changeable string, so it works on a copy and
        // r.destPath keeps its value.
        std::string dest = r.destPath;
        result = RouteByte(CalleeOutcome(c.rolandReCur(*r.asker, device, dest, r.itemKind, t0)));
      }
      // Logged whatever the result, so a cancelled or failed walk also leaves its end time; an
      // exception skips it.
      WriteLog("Finished at " + TimeOfDay());
      return result;
    }
    if (r.itemKind == ft::kRolandS700Volumes || r.itemKind == ft::kRolandS700Volume) {
      Need(c.translateRolandDisk);
      std::string dest = r.destPath;
      return RouteByte(CalleeOutcome(c.translateRolandDisk(*r.asker, device, dest, r.itemTag, r.itemKind, t0)));
    }
    // Partials and samples are refused here, before RolandObjectOntoFolder could start reading
    // them.
    if (r.itemKind == ft::kRolandS700Partials || r.itemKind == ft::kRolandS700Samples ||
        r.itemKind == ft::kRolandS700Partial || r.itemKind == ft::kRolandS700Sample)
      throw RouteNotSupported{};
  }
  return RolandObjectOntoFolder(r, targets, c);
}

// Each supported family pairs the same read with its own writer through OntoSamplerDisk. The null
// object list asks readRoland for the single object that the route names, not for a group.
uint8_t RolandOntoDisk(HardwareRoute& r, const HardwareCallees& c) {
  auto read = [&](ByteBuffer& image) { return c.readRoland(r, image, nullptr); };
  switch (r.destFamily) {
    case family::kAkai:
      // An Akai destination takes a performance or a patch; other kinds are refused before the
      // read.
      if (r.itemKind != ft::kRolandS700Performance && r.itemKind != ft::kRolandS700Patch) throw RouteNotSupported{};
      return OntoSamplerDisk(r, c.rolandToAkai, read,
                             [&](const ByteBuffer& image) { return c.rolandToAkai(*r.asker, r.destPath, image); });
    case family::kEmu:
      // Just the low three bits of the preference count, and they must equal 4: 12 passes, since
      // 12 & 7 is 4, while 5 does not.
      if ((r.emuPreference & 7) != 4) throw RouteNotSupported{};
      return OntoSamplerDisk(r, c.rolandToEos, read,
                             [&](const ByteBuffer& image) { return c.rolandToEos(*r.asker, r.destPath, image); });
    case family::kRoland:
      // The writer gets the device part alone, so a folder below the device in the destination
      // path has no effect.
      return OntoSamplerDisk(r, c.writeRoland, read, [&](const ByteBuffer& image) {
        return c.writeRoland(*r.asker, GetDevicePart(r.destPath), image);
      });
    default:
      // Families from kFirstSmdiFamily upwards are taken as SMDI samplers, so the numbering of the
      // families matters here.
      if (r.destFamily < kFirstSmdiFamily) throw RouteNotSupported{};
      return OntoSamplerDisk(r, c.sendSmdi, read, [&](const ByteBuffer& image) {
        // The image arrives as const, so sendSmdi is given a copy of its own. Its answer is
        // narrowed to two codes: 1 stays 1 and everything else, 3 included, becomes 2.
        ByteBuffer copy = image;
        return c.sendSmdi(*r.asker, r.destPath, copy, r.sourceFamily, r.smdiCaption) == 1 ? 1 : 2;
      });
  }
}

// ---- Kurzweil -------------------------------------------------------------------------------------------

enum class KrzStep { kGiga, kSamples, kFile, kInstrument };

// The first matching test decides, as in RolandStepFor. The types refused by name are tested
// before the sample and instrument sets, so they throw even if one of those sets holds them.
KrzStep KrzStepFor(const HardwareRoute& r, int32_t t) {
  if (t == ft::kGig && !r.gigaAdvanced) return KrzStep::kGiga;
  if (t == ft::kRealityPatch || t == ft::kReaktorMap) throw RouteNotSupported{};
  if (IsSampleFile(t)) return KrzStep::kSamples;
  if (InSet(t, TypeSet::kKurzweil)) return KrzStep::kFile;
  if (IsInstrumentTargetType(t)) return KrzStep::kInstrument;
  throw RouteNotSupported{};
}

void NeedKrzStep(const HardwareCallees& c, KrzStep s) {
  switch (s) {
    case KrzStep::kGiga: return Need(c.kurzweilToGiga);
    case KrzStep::kSamples: return Need(c.extractKurzweilSamples);
    case KrzStep::kFile: return Need(c.saveFile);
    case KrzStep::kInstrument: return Need(c.kurzweilToInstrument);
  }
}

// A folder or whole disk goes to the bulk walk with the first target alone. A single object is
// checked against the targets first, then read once and converted for each of them in turn.
uint8_t KurzweilOntoFolder(HardwareRoute& r, const std::vector<int32_t>& targets, const HardwareCallees& c) {
  if (targets.empty()) return 0;
  if (r.itemKind == ft::kKurzweilFolder || r.itemKind == ft::kKurzweilDevice) {
    Need(c.bulkKurzweil);
    const int32_t code = c.bulkKurzweil(r, targets.front());
    return RouteByteKeepingCancel(CalleeOutcome(code));
  }
  for (int32_t t : targets) {
    const KrzStep s = KrzStepFor(r, t);
    NeedKrzStep(c, s);
    // As on the Roland side, the Giga step ends the second pass, so what follows it in the list is
    // left unchecked.
    if (s == KrzStep::kGiga) break;
  }
  Need(c.readKurzweil);
  ByteBuffer image;
  // Stays 0 unless the read sets it, which the reader does for a program dropped by itself; the
  // converters below receive the value either way.
  int64_t program = 0;
  r.readStatus = c.readKurzweil(r, image, program);
  if (r.readStatus != 2) return 1;
  for (int32_t t : targets) {
    int32_t code = 2;
    switch (KrzStepFor(r, t)) {
      case KrzStep::kGiga:
        return RouteByte(CalleeOutcome(c.kurzweilToGiga(*r.asker, r.destPath, image, program, r.singleItem)));
      case KrzStep::kSamples: code = c.extractKurzweilSamples(*r.asker, image, r.destPath, t); break;
      case KrzStep::kFile: {
        // The file under its directory-entry name, without the name block.
        std::string name = image.Contains(0, 32) ? kurzweil::GetKurzweilEntryName(image, 0) : std::string();
        // The directory name keeps its own extension. The target type's extension is used just in
        // the fallback below, when no name is left after the cleaning.
        name = StripSpaces(MakeLegalName(name));
        if (name.empty()) name = "Kurzweil" + FileTypeExtension(t);
        std::string file = r.destPath + name;
        const int32_t answer = CheckTargetFile(*r.asker, file, GetExtension(file), 3);
        if (answer == tfc::kCancel) return 1;
        if (answer == tfc::kWrite || answer == tfc::kYesToAll) {
          // The name block is removed from a copy, because later targets in the loop still need
          // the image with the block in place.
          ByteBuffer bytes = image;
          RemoveNameBlock(bytes);
          // saveFile answers true or false; false becomes code 1, which ends the route below.
          code = c.saveFile(*r.asker, file, bytes) ? 2 : 1;
        }
        break;
      }
      case KrzStep::kInstrument:
        code = c.kurzweilToInstrument(*r.asker, r.destPath, image, program, t, r.singleItem);
        break;
    }
    if (code == 1 || code == 3) return static_cast<uint8_t>(code);
  }
  return 2;
}

uint8_t KurzweilOntoDisk(HardwareRoute& r, const HardwareCallees& c) {
  // A folder or the whole disk is translated only into PC folders.
  if (r.itemKind == ft::kKurzweilFolder || r.itemKind == ft::kKurzweilDevice) throw RouteNotSupported{};
  // Shared by reference between the read and the write lambdas: OntoSamplerDisk calls read first,
  // which may set it, and the writer then sees that value.
  int64_t program = 0;
  auto read = [&](ByteBuffer& image) { return c.readKurzweil(r, image, program); };
  switch (r.destFamily) {
    case family::kAkai:
      return OntoSamplerDisk(r, c.kurzweilToAkai, read, [&](const ByteBuffer& image) {
        return c.kurzweilToAkai(*r.asker, r.destPath, image, program);
      });
    case family::kEmu:
      // The same rule as for Roland objects: the low three bits must be 4, otherwise nothing is
      // read.
      if ((r.emuPreference & 7) != 4) throw RouteNotSupported{};
      return OntoSamplerDisk(r, c.kurzweilToEos, read, [&](const ByteBuffer& image) {
        return c.kurzweilToEos(*r.asker, r.destPath, image, program);
      });
    default:
      if (r.destFamily < kFirstSmdiFamily) throw RouteNotSupported{};
      return OntoSamplerDisk(r, c.sendSmdi, read, [&](const ByteBuffer& image) {
        ByteBuffer copy = image;
        return c.sendSmdi(*r.asker, r.destPath, copy, ft::kKurzweilDevice, r.smdiCaption) == 1 ? 1 : 2;
      });
  }
}

// The sample numbers each performance or patch of an S-700 hard disk plays, filed into the grouping.
int32_t GroupRolandObjects(Asker& asker, const std::string& device, CGrouping& grouping, int32_t kind) {
  using namespace roland;
  // All disk access below goes through this reader, which takes a first block and a block count;
  // the lambdas turn byte positions into such calls.
  const BlockReader read = DeviceBlockReader(asker, device);
  CRolandDiskLocations loc;
  loc.Init(read);
  // The layout used below is applied to disk type 1 alone. For another type the reason is logged
  // and 1 is returned, which makes TranslateRolandGroups stop before it reads a group.
  if (loc.DiskType != 1) {
    WriteLog("Roland groups: " + device + " is not a hard disk; the objects are not grouped");
    return 1;
  }
  // Reads a byte range as whole 512-byte blocks and cuts the range out. For position 1000 and
  // length 80, first is 1 and last is (1080 + 511) / 512 = 3, so two blocks are read and the slice
  // starts at 488. Rounding last up is what brings in the second block.
  auto bytes = [&](int64_t at, int64_t length) {
    const int64_t first = at / 512, last = (at + length + 511) / 512;
    ByteBuffer blocks = read(first, last - first);
    return blocks.Slice(at - first * 512, length);
  };
  // The byte at offset 16 of a directory entry. It equals the kind's own value when the entry
  // holds such an object, and the loops below skip entries where it does not.
  auto letter = [&](uint8_t k, int64_t n) { return bytes(loc.EntryLocation(k, n) + 16, 1)[0]; };
  // Low byte first, without a sign: bytes 0x34 0x12 give 0x1234, and two 0xFF bytes give 65535,
  // which matches the 0xFFFF test for an empty slot.
  auto word = [](const ByteBuffer& b, int64_t at) { return static_cast<int32_t>(b[at] | (b[at + 1] << 8)); };
  ShowStatus(asker, 1, "Reading Roland disk; compiling optimum object/sample groups...\r\nLoading objects...");
  // Lives until the function returns, so it covers the cancel exits as well as the normal end.
  const StatusCloser close{asker};
  // The samples of one patch, added to set in the order first seen.
  auto patchSamples = [&](int32_t patch, std::vector<int32_t>& set) {
    const ByteBuffer rec = bytes(loc.RecordLocation(kKindPatch, patch), 432);
    std::set<int32_t> partials;
    // Covers 88 words, at offsets 256 to 430; the last one ends at byte 431, which is why 432
    // bytes are read.
    for (int64_t at = 256; at <= 430; at += 2) {
      const int32_t p = word(rec, at);
      // The insert stands last, so just numbers in range enter the set. A partial that fills many
      // slots is read from the disk once.
      if (p == 0xFFFF || p >= loc.PAR_AMT || !partials.insert(p).second) continue;
      const ByteBuffer part = bytes(loc.RecordLocation(kKindPartial, p), 80);
      // Four sample numbers per partial, at offsets 16, 32, 48 and 64.
      for (int64_t s = 16; s <= 64; s += 16) {
        const int32_t sample = word(part, s);
        // The list itself is searched, not a set, to keep the first-seen order. It also drops
        // samples that an earlier patch of the same performance has already added.
        if (sample != 0xFFFF && std::find(set.begin(), set.end(), sample) == set.end()) set.push_back(sample);
      }
    }
  };
  if (kind == ft::kRolandS700Patch) {
    for (int32_t j = 0; j < loc.PAT_AMT; ++j) {
      if (CheckCancelPressed(asker)) return 1;
      if (letter(kKindPatch, j) != kKindPatch) continue;
      SetStatusText(asker, "Reading Roland disk; compiling optimum object/sample groups...\r\nReading Patch #" +
                    std::to_string(j + 1));
      std::vector<int32_t> set;
      patchSamples(j, set);
      // The patch is filed under its own disk number j, which later serves as the object ID for
      // readRoland. A patch without samples is not filed and so belongs to no group.
      if (!set.empty()) grouping.ItemGrouping(set, j);
    }
    return 2;
  }
  for (int32_t k = 0; k < loc.PRF_AMT; ++k) {
    if (CheckCancelPressed(asker)) return 1;
    if (letter(kKindPerformance, k) != kKindPerformance) continue;
    SetStatusText(asker, "Reading Roland disk; compiling optimum object/sample groups...\r\nReading Performance #" +
                  std::to_string(k + 1) + " of " + std::to_string(loc.PRF_AMT) + "...");
    const ByteBuffer rec = bytes(loc.RecordLocation(kKindPerformance, k), 320);
    std::set<int32_t> patches;
    std::vector<int32_t> set;
    // 32 patch numbers, at offsets 256 to 318, the last ending at byte 319 of the 320 read.
    for (int64_t at = 256; at <= 318; at += 2) {
      const int32_t p = word(rec, at);
      if (p == 0xFFFF || p >= loc.PAT_AMT || !patches.insert(p).second) continue;
      // A performance can still name a patch whose entry is no longer marked as one; its samples
      // are left out.
      if (letter(kKindPatch, p) == kKindPatch) patchSamples(p, set);
    }
    if (!set.empty()) grouping.ItemGrouping(set, k);
  }
  return 2;
}

}  // namespace

// Turns each group into one Giga file: groupRoland fills the grouping, readRoland gathers a
// group's objects into one image, and rolandToGiga converts it. The report grows along the way and
// is written at the end. The result is 2 unless a step fails or the user stops.
uint8_t TranslateRolandGroups(HardwareRoute& r, int32_t kind) {
  const HardwareCallees& c = Callees();
  Need(c.groupRoland);
  Need(c.readRoland);
  Need(c.rolandToGiga);
  Need(c.saveFile);
  const std::string device = GetDevicePart(r.sourcePath);
  ShowStatus(*r.asker, 1, "Reading Roland groups...");
  const StatusCloser close{*r.asker};
  CGrouping grouping;
  // Covers a disk that is not a hard disk as well as a cancel; in both cases no report is written.
  if (c.groupRoland(*r.asker, device, grouping, kind) != 2) return 1;
  const std::string disk = c.rolandDiskName ? c.rolandDiskName(*r.asker, device) : std::string();
  std::string report = "**** GROUP REPORT FOR " + Quote(disk) + " ****\r\n" +
                       (kind == ft::kRolandS700Performance ? "Objects translated: Performances"
                                                           : "Objects translated: Patches") +
                       "\r\n" + std::string(53, '*') + "\r\n";
  // The loop works on a copy of the route, so the changed kind and the status of each group's read
  // do not reach the caller's r.
  HardwareRoute group = r;
  group.itemKind = kind;
  uint8_t result = 2;
  for (int32_t g = 0; g < grouping.Count(); ++g) {
    std::vector<int32_t> ids;
    grouping.GetObjectIDs(ids, g);
    // Group numbers count from 1 in the name. Disk "STRINGS" with g = 0 gives "STRINGS 1" and
    // seven spaces; resize makes exactly the 16 characters that putName copies, and cuts a longer
    // name.
    std::string name = disk + " " + std::to_string(g + 1);
    name.resize(16, ' ');
    auto putName = [&name](ByteBuffer& image) {
      for (int64_t i = 0; i < 16; ++i) image[i] = static_cast<uint8_t>(name[static_cast<size_t>(i)]);
    };
    ByteBuffer image(512);
    putName(image);
    group.readStatus = c.readRoland(group, image, &ids);
    if (group.readStatus == 2 && image.Contains(0, 16)) {
      // The name is written again after the read, so the group's name stands whatever the read
      // left in the first 16 bytes. The report and the converter both get the image after this.
      putName(image);
      if (c.appendGroupReport) c.appendGroupReport(image, disk, report, g);
      const int32_t code = c.rolandToGiga(*r.asker, r.destPath, image, false);
      if (code != 2) {
        // One failed group fixes the result at 1, even if the groups after it succeed.
        result = 1;
        // Yes stops the loop here, whereas in the question after a failed read Yes carries on.
        if (r.asker->Message("Abort translating in groups?", kYesNo | kQuestion) == kYes) break;
      }
    } else if (r.asker->Message("Continue translating?", kYesNo | kQuestion) != kYes) {
      result = 1;
      break;
    }
  }
  // Reached after a break too, so a stopped run still leaves a report on the groups handled so
  // far. If saving it fails, the answer is 1 even when each group succeeded.
  const std::string file = r.destPath + StripSpaces(MakeLegalName(disk.empty() ? "Roland" : disk)) + " Group Report.txt";
  if (!c.saveFile(*r.asker, file, ByteBuffer::FromString(report))) return 1;
  return result;
}

void FillRolandCallees(HardwareCallees& c) {
  // With a list in objects, ReadRoland is asked for those objects together; null means the one
  // named by the item's tag and kind. The S-50 branch does not use the list.
  c.readRoland = [](const HardwareRoute& r, ByteBuffer& image, const std::vector<int32_t>* objects) -> int32_t {
    const std::string device = GetDevicePart(r.sourcePath);
    if (r.sourceFamily == family::kRolandS50) {
      ByteBuffer area;
      // The item's tag is an offset from the directory's own location, so the two are added to get
      // the first block.
      const auto block = static_cast<int32_t>(r.itemTag + r.sourceDir.FileLoc);
      if (ReadSCSIBlocks(*r.asker, device, block, kS50Blocks, area) != 2) return 1;
      std::string path;
      image = ByteBuffer();
      return roland::ConvertS50Image(path, StripPath(RemoveBackslash(r.sourcePath)), area, image);
    }
    std::vector<int32_t> alreadyRead;
    int64_t record = r.itemTag;
    Asker& asker = *r.asker;
    return roland::ReadRoland(device, image, RemoveBackslash(r.sourcePath), record, r.itemKind, alreadyRead, objects,
                              roland::RolandOptions::Current(), asker);
  };
  c.rolandReCur = [](Asker& asker, const std::string& device, std::string& dest, int32_t kind, int32_t target) {
    return roland::RolandReCur(device, dest, kind, target, roland::RolandOptions::Current(), asker,
                               RolandImageTranslation(ProgramDriverServices(asker)));
  };
  c.translateRolandDisk = [](Asker& asker, const std::string& device, std::string& dest, int64_t record, int32_t kind,
                             int32_t target) {
    return roland::TranslateRolandDisk(device, dest, record, kind, target, roland::RolandOptions::Current(), asker,
                                       RolandImageTranslation(ProgramDriverServices(asker)));
  };
  c.groupRoland = GroupRolandObjects;
  c.rolandDiskName = [](Asker& asker, const std::string& device) {
    // The disk's name is taken from block 0, 12 characters at byte 260, with spaces stripped.
    const ByteBuffer block0 = roland::DeviceBlockReader(asker, device)(0, 1);
    return StripSpaces(BytesToText(block0, 260, 12));
  };
  c.appendGroupReport = [](const ByteBuffer& image, const std::string& groupName, std::string& report, int32_t g) {
    roland::AppendRolandGroupReport(image, groupName, report, g);
  };
  c.extractRolandSamples = [](Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target) {
    // Name table and run are new for each call, so nothing is remembered from one extracted object
    // to the next. The folder and target are copied into variables that the extraction can change.
    SampleNameTable names(3, 1000);
    std::string dest = folder;
    int32_t t = target;
    roland::RolandExtractRun run;
    return roland::ExtractRolandSamples(asker, image, 1, dest, names, t, run, ExtractOptions::Number(0));
  };
  c.writeRolandImage = [](const std::string& file, const ByteBuffer& image) {
    return WriteBufferWithSampleTempFile(file, image);
  };
  c.rolandToInstrument = [](Asker& asker, const std::string& folder, const ByteBuffer& image, int32_t target,
                            bool singleItem) {
    std::string dest = folder;
    roland::RolandExtractRun run;
    std::unique_ptr<OutputObject> out;
    return RolandToEXS(ProgramDriverServices(asker), RemoveBackslash(folder), image, dest, 0, target, run, out,
                       singleItem);
  };
  c.rolandToGiga = [](Asker& asker, const std::string& folder, const ByteBuffer& image, bool singleItem) {
    togiga::GigaConversionRun run(asker);
    return togiga::RolandToGigsampler(image, WithSlash(RemoveBackslash(folder)), run, singleItem);
  };
  // Onto an Akai partition or volume, or into an E-mu folder: the driver's output object writes there.
  auto onto = [](int32_t target) {
    // The target is captured by value because the inner lambda outlives the call of onto. A target
    // of 0 stands for the Akai program type, which AkaiProgramTarget gives at each call and not
    // once when the table is filled.
    return [target](Asker& asker, const std::string& dest, const ByteBuffer& image) {
      std::string d = RemoveBackslash(dest);
      roland::RolandExtractRun run;
      std::unique_ptr<OutputObject> out;
      return RolandToEXS(ProgramDriverServices(asker), d, image, d, -1, target ? target : AkaiProgramTarget(), run, out,
                         false);
    };
  };
  c.rolandToAkai = onto(0);
  c.rolandToEos = onto(ft::kEosFile);
  c.writeRoland = [](Asker& asker, const std::string& device, const ByteBuffer& image) {
    // The writer answers true when it stopped.
    return roland::WriteRoland(device, image, asker) ? 1 : 2;
  };
}

void FillKurzweilCallees(HardwareCallees& c) {
  c.kurzweilToGiga = [](Asker& asker, const std::string& folder, const ByteBuffer& image, int64_t program,
                        bool singleItem) {
    ByteBuffer file = image;
    return togiga::ConvertImageToGiga(asker, ".krz", "Kurzweil file", file, WithSlash(RemoveBackslash(folder)),
                                      singleItem, program);
  };
  c.readKurzweil = [](const HardwareRoute& r, ByteBuffer& image, int64_t& program) -> int32_t {
    const std::string device = GetDevicePart(r.sourcePath);
    std::string reason;
    // For a program, the directory is the parent location of the source entry; for other items it
    // is replaced below by the entry's own location.
    int32_t dir = static_cast<int32_t>(r.sourceDir.ParentLoc);
    int32_t code = 1;
    if (r.itemKind == ft::kKurzweilProgram) {
      // The program's file is the path's folder part.
      int64_t offset = r.itemTag;
      // The offset is passed as a separate variable and program is set from the tag itself, so the
      // number reported does not depend on what the read does with offset.
      code = kurzweil::ReadKurzweilObject(*r.asker, device, "", image, RemoveBackslash(GetFolder(r.sourcePath)), dir,
                                          offset, &reason);
      program = r.itemTag;
    } else {
      dir = static_cast<int32_t>(r.sourceDir.FileLoc);
      Asker& asker = *r.asker;
      code = kurzweil::ReadKurzweil(asker, device, "", image, RemoveBackslash(r.sourcePath), dir, &reason);
    }
    // The reason is logged just for a failed read that gave one; the code goes back unchanged.
    if (code != 2 && !reason.empty()) WriteLog("Kurzweil read: " + reason);
    return code;
  };
  c.bulkKurzweil = [](const HardwareRoute& r, int32_t target) {
    kurzweil::KurzweilBulkState state;
    const std::string device = GetDevicePart(r.sourcePath);
    Asker& asker = *r.asker;
    // A folder is walked from its own tag under its path; a whole disk starts at the directory's
    // location, under the item's text made legal as a name.
    if (r.itemKind == ft::kKurzweilFolder)
      return kurzweil::BulkTranslateKurzweil(BuildBulkRoutes(ProgramDriverServices(asker)).kurzweil, asker, device,
                                             RemoveBackslash(r.sourcePath), r.destPath, r.destPath,
                                             static_cast<int32_t>(r.itemTag), target, state, ft::kKurzweilFolder);
    return kurzweil::BulkTranslateKurzweil(
        BuildBulkRoutes(ProgramDriverServices(asker)).kurzweil, asker, device, MakeLegalName(r.itemText), r.destPath,
        r.destPath, static_cast<int32_t>(r.sourceDir.FileLoc), target, state, ft::kKurzweilDevice);
  };
  c.extractKurzweilSamples = [](Asker& asker, const ByteBuffer& image, const std::string& folder, int32_t target) {
    return ExtractImageSamples(asker, kurzweil::ExtractKurzweilSamples, image, folder, target);
  };
  auto onto = [](int32_t target) {
    return [target](Asker& asker, const std::string& dest, const ByteBuffer& image, int64_t program) {
      std::string d = RemoveBackslash(dest);
      // The driver gets a copy, since the image comes in as const here; kurzweilToInstrument below
      // receives a changeable image and passes it on directly.
      ByteBuffer file = image;
      std::unique_ptr<OutputObject> out;
      return KurzweilToEXS(ProgramDriverServices(asker), d, d, file, program, -1, target ? target : AkaiProgramTarget(),
                           out, false);
    };
  };
  c.kurzweilToAkai = onto(0);
  c.kurzweilToEos = onto(ft::kEosFile);
  c.kurzweilToInstrument = [](Asker& asker, const std::string& folder, ByteBuffer& image, int64_t program,
                              int32_t target, bool singleItem) {
    std::string dest = folder;
    std::unique_ptr<OutputObject> out;
    return KurzweilToEXS(ProgramDriverServices(asker), RemoveBackslash(folder), dest, image, program, 0, target, out,
                         singleItem);
  };
}

// The target list matters for PC folders alone; on a sampler disk the destination family decides
// the format.
uint8_t RolandSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets) {
  const HardwareCallees& c = Callees();
  if (r.destFamily == family::kPC) return RolandOntoFolder(r, targets, c);
  return RolandOntoDisk(r, c);
}

// Splits like the Roland route: a PC folder uses the targets, any other destination goes by its
// family.
uint8_t KurzweilSourceRoute(HardwareRoute& r, const std::vector<int32_t>& targets) {
  const HardwareCallees& c = Callees();
  if (r.destFamily == family::kPC) return KurzweilOntoFolder(r, targets, c);
  return KurzweilOntoDisk(r, c);
}

}  // namespace velunor::dispatch
