// Kurzweil files and FAT16 disks. The first input byte picks the variant:
//   bit 0 clear: the rest is a Kurzweil file: the object walk, programs (layers, assembly into a small grid,
//                zone tuning), keymaps (passes, entry IDs), samples (rates, channel counts, data starts), the
//                one-program read from the file, the split-set join and the .mac listing;
//   bit 0 set:   the rest is a disk image: the volume, the root directory's entries, each Kurzweil file read
//                whole and, for its first program, alone; bit 1 set: also a bulk copy of the disk.
#include <string>
#include <vector>

#include "devices/fat16.h"
#include "formats/kurzweil/krz_assembly.h"
#include "formats/kurzweil/krz_bulk.h"
#include "formats/kurzweil/krz_file.h"
#include "formats/kurzweil/krz_read.h"
#include "foundation/error.h"
#include "foundation/objectbuffers.h"
#include "fuzz_support.h"
#include "translate/bulk_routes.h"
#include "translate/output_akai.h"

using namespace velunor;
using namespace velunor::kurzweil;

namespace {

// Gives the offset of the first program object, or 0 when the walk meets none, so callers treat 0
// as "no program". The callback returns true to go on past other types and false to end the walk
// at the first match.
int64_t FirstProgram(const ByteBuffer& f) {
  int64_t found = 0;
  ForEachKurzweilObject(f, [&](int64_t at) {
    if (ObjectType(f, at) != kProgram) return true;
    found = at;
    return false;
  });
  return found;
}

// Each object has its own try block inside the callback, so an Error from one damaged object
// doesn't keep the objects after it from being read.
void Objects(const ByteBuffer& f) {
  int visited = 0;
  ForEachKurzweilObject(f, [&](int64_t at) {
    // The counter rises before the test, so 256 objects are handled and the 257th ends the walk.
    if (++visited > 256) return false;
    try {
      const int32_t type = ObjectType(f, at);
      ObjectName(f, at);
      const int64_t body = ObjectBody(f, at);
      if (type == kProgram) {
        ZoneGrid grid(4);
        // The assembly works on its own copy of the offset; body stays unchanged for the layer
        // read below.
        int64_t b = body;
        bool assigned = false, seen = false;
        AssembleKurzweilProgram(fuzz::Questions(), f, at, b, grid, AssemblyInputs{}, assigned, seen);
        for (const KurzweilLayer& l : ReadKurzweilLayers(f, body)) {
          // A zero t64 gives no offset to read from, so the layer is skipped before the calls that
          // need one.
          if (l.t64 == 0) continue;
          IsKurzweilLayerTransposed(f, l.t64);
          const int64_t r83 = FindKurzweilSegment(f, l.t64, 83);
          if (r83 != 0) GetKurzweilFineTune(f, 1, l.t64, r83);
        }
      } else if (type == kKeymap) {
        KurzweilKeymap m;
        // The passes are walked only if the keymap was read and is usable; the order of the two
        // tests matters, as m is filled by the first.
        if (ReadKurzweilKeymap(f, ObjectId(f, at), m) && !m.Unusable())
          for (const KurzweilKeymap::Pass& p : m.Passes(f, 0, 127))
            GetKurzweilEntrySampleID(f, m.method, 60, p.table, m.entries);
      } else if (type == kSample) {
        GetKurzweilSampleRate(f, body);
        const int32_t channels = KurzweilChannelCount(f, at);
        if (channels > 0) GetKurzweilSampleStart(f, GetDWordBE(f, body + 20), 5);
        int32_t root = 0, rate = 0, fixed = 0;
        GetKurzweilZoneTuning(f, body, 3, body, body, root, rate, fixed, 0);
      }
    } catch (const Error&) {
    }
    return true;
  });
}

// The same bytes serve as a buffer in memory and as a file on disk. The three stages have separate
// try blocks, so a failure in one still lets the next run.
void FileImage(std::span<const uint8_t> bytes) {
  const ByteBuffer f(bytes);
  try {
    Objects(f);
  } catch (const Error&) {
  }
  const fuzz::InputFile file(bytes, "BANK1.krz");
  try {
    int64_t offset = FirstProgram(f);
    if (offset != 0) {
      ByteBuffer image;
      int32_t dir = 0;
      ReadKurzweilObject(fuzz::Questions(), "", file.path(), image, file.path(), dir, offset);
    }
  } catch (const Error&) {
  }
  try {
    // The join and the name block each get a fresh copy, so neither sees the other's changes.
    ByteBuffer image = f;
    JoinKurzweilSplitFiles(fuzz::Questions(), file.path(), image);
    ByteBuffer named = f;
    InsertNameBlock(named, "REFS.mac");
    std::string listing;
    DumpKurzweilDisk(fuzz::Questions(), "", named, listing);
  } catch (const Error&) {
  }
}

// A result of 2 counts as success for the calls tested here; without a volume and a root directory
// nothing else runs, the bulk copy included.
void Disk(std::span<const uint8_t> bytes, bool bulk) {
  const fuzz::InputFile file(bytes, "disk.img");
  const std::string device = "{" + file.path() + "}";
  Fat16Volume v;
  int32_t root = 0, s = 0, fat = 0;
  if (LocateFATRootDir(fuzz::Questions(), device, root, s, fat, &v) != 2) return;
  ByteBuffer dir;
  if (ReadFATDirectory(fuzz::Questions(), device, v, v.rootBlock, dir) != 2) return;
  int reads = 0;
  // Entries are 32 bytes and only whole ones are read: a 100-byte directory gives offsets 0, 32
  // and 64.
  for (int64_t e = 0; e + 32 <= static_cast<int64_t>(dir.size()) && reads < 4; e += 32) {
    try {
      // In a FAT directory a first byte of 0 marks the end of the entries.
      if (dir[e] == 0) break;
      if (!IsKurzweilDirEntry(dir, e)) continue;
      IsKurzweilFileEntry(dir, e);
      const std::string name = GetKurzweilEntryName(dir, e);
      int64_t size = 0;
      int32_t block = 0;
      FindKurzweilPath(fuzz::Questions(), device + "\\" + name, size, block);
      // Empty files are passed over before the count, so they don't use up one of the four reads;
      // a read that fails does.
      if (GetLE(dir, e + 28) <= 0) continue;
      ++reads;
      ByteBuffer image;
      int32_t location = 0;
      if (ReadKurzweil(fuzz::Questions(), device, "", image, name, location) != 2) continue;
      // Removed before the walk, so that the offset found below refers to the image without the
      // name block.
      RemoveNameBlock(image);
      Objects(image);
      int64_t offset = FirstProgram(image);
      if (offset == 0) continue;
      ByteBuffer one;
      ReadKurzweilObject(fuzz::Questions(), device, "", one, name, location, offset);
    } catch (const Error&) {
    }
  }
  if (!bulk) return;
  try {
    const fuzz::ScratchFolder out;
    KurzweilBulkState state;
    BulkTranslateKurzweil(BuildBulkRoutes(DriverServices{DefaultOutputWriter(), {}}).kurzweil, fuzz::Questions(),
                          device, device, "", out.path(), 0, 212, state, kSourceDisk);
  } catch (const Error&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InitOnce();
  const fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  // Selector 3 reads the disk and bulk copies it, 1 only reads it; with 2 the input is a file and
  // bit 1 has no effect.
  if (in.selector & 1) Disk(in.rest, (in.selector & 2) != 0);
  else FileImage(in.rest);
  return 0;
}
