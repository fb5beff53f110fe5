// ensoniq-cat, ensoniq-delete, ensoniq-check, ensoniq-dump, ensoniq-bidi: Ensoniq volumes on disk images and
// EFE files.
#include <iostream>
#include <sstream>

#include "converters/ensoniq_bulk.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_loops.h"
#include "formats/ensoniq/ensoniq_rates.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/names.h"
#include "foundation/textfields.h"
#include "item_args.h"
#include "probe.h"

namespace {

using namespace velunor;
using namespace velunor::ensoniq;

// Gives the "{IMAGE}\" form under which the volume is opened, with the image path passed through
// PcPath first.
std::string DevicePath(const std::string& image) { return "{" + probe::PcPath(image) + "}\\"; }

// An empty file counts as unreadable just like a failed load, so callers get at least one byte or
// an Error, and need no result code to check.
ByteBuffer LoadWhole(const std::string& path) {
  ByteBuffer image;
  if (LoadFile(probe::LoadsAsker(), path, image) != 0 || image.empty()) throw Error(err::kFileNotFound, "cannot read " + path);
  return image;
}

// Writes the buffer as the whole content of the file, from offset 0, through the descriptor that
// the replacing writer hands to the callback.
void Save(const std::string& path, const ByteBuffer& image) {
  WriteFileReplacing(probe::PcPath(path), [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "ensoniq"); });
}

// The file at PATH as an EFE image: its header built from the file's own fields, then the file as stored.
int EnsoniqCat(const probe::Args& a) {
  if (a.size() != 3) return probe::Fail("usage: ensoniq-cat IMAGE PATH OUT");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const ResolvedItem item = probe::ResolveEnsoniqItem(asker, a[0], a[1]);
  EnsoniqVolume volume(asker, DevicePath(a[0]));
  EnsoniqEntry e;
  int32_t dir = 0;
  // The lookup comes first because e is filled by it; when it finds no entry, the type is not
  // looked at. Both cases end in the same message, since neither the volume nor a directory can be
  // written as one EFE file.
  if (!probe::EnsoniqEntryOf(volume, item, e, dir) || e.type == kTypeDirectory)
    return probe::Fail(item.printed + " is a directory");
  // The file is read completely before Save starts, so a read that throws leaves an existing OUT
  // as it was.
  Save(a[2], ReadEnsoniqFileAsStored(volume, e));
  return 0;
}

int EnsoniqDelete(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: ensoniq-delete IMAGE PATH");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const ResolvedItem item = probe::ResolveEnsoniqItem(asker, a[0], a[1]);
  EnsoniqVolume volume(asker, DevicePath(a[0]));
  EnsoniqEntry e;
  int32_t dir = 0;
  // A path that names the volume has no directory entry and so no slot to remove. For other items
  // the lookup supplies both halves of the address used below: the directory in dir and the
  // position in e.slot.
  if (!probe::EnsoniqEntryOf(volume, item, e, dir)) return probe::Fail("the volume itself cannot be deleted");
  volume.DeleteSlot(dir, e.slot);
  return 0;
}

// The report of the image check; silent and exit 0 when the file is consistent, else the report and exit 1.
int EnsoniqCheck(const probe::Args& a) {
  if (a.size() != 1) return probe::Fail("usage: ensoniq-check FILE");
  const std::string report = CheckEnsoniqFileImage(LoadWhole(probe::PcPath(a[0])));
  std::cout << report;
  return report.empty() ? 0 : 1;
}

// The instrument as JSON: its layers with their key zones, and its wavesamples.
int EnsoniqDump(const probe::Args& a) {
  if (a.size() != 1) return probe::Fail("usage: ensoniq-dump FILE");
  const ByteBuffer image = LoadWhole(probe::PcPath(a[0]));
  // Must stay ahead of the fixed reads that follow, such as the name at 522 to 533 and the byte at
  // 573, which would otherwise run past the end of a short file.
  if (image.size() < 1164) ThrowFormat(a[0] + ": too short for an Ensoniq instrument");
  std::ostringstream o;
  // The int{} around image bytes here and below makes the stream print numbers; a bare byte would
  // come out as a character.
  o << "{\n \"name\": " << probe::JsonString(BytesToText(image, 522, 12, 2)) << ",\n \"model\": " << int{image[573]}
    << ",\n \"layers\": [";
  // A flag rather than the index decides the comma, because absent layers are skipped and layer 0
  // may be one of them.
  bool firstLayer = true;
  for (int l = 0; l < kLayers; ++l) {
    const int64_t y = LayerOffset(image, l);
    if (!Present(y)) continue;
    o << (firstLayer ? "\n  " : ",\n  ") << "{\"layer\": " << l << ", \"offset\": " << y
      << ", \"velocity\": [" << int{image[y + 40]} << ", " << int{image[y + 42]} << "], \"zones\": [";
    firstLayer = false;
    int32_t k = 0, high = 0, root = 0, fine = 0;
    bool firstZone = true;
    // Walks the keyboard zone by zone: k is where the search starts and is printed as the low key
    // after the call, high comes back from it. A zone ending at 59 makes the next search start at
    // 60. The wavesample number is read from a table with two bytes per key, so key 60 is found at
    // y + 168.
    while (k < kKeys && GetNextEnsoniqKeyZone(image, y, k, high, root, fine)) {
      o << (firstZone ? "" : ", ") << "{\"low\": " << k << ", \"high\": " << high << ", \"root\": " << root
        << ", \"fine\": " << fine << ", \"wavesample\": " << int{image[y + 48 + 2 * k]} << "}";
      firstZone = false;
      k = high + 1;
    }
    o << "]}";
  }
  o << "\n ],\n \"wavesamples\": [";
  bool firstWave = true;
  // Wavesamples are numbered from 1, unlike the layers, which count from 0.
  for (int n = 1; n <= kWavesamples; ++n) {
    const int64_t w = WavesampleOffset(image, n);
    if (!Present(w)) continue;
    // The rate lookup takes 100 minus this code, so code 30 asks for entry 70. A code above 100
    // would give a negative entry and is printed as 0.0 instead.
    const int code = image[w + 272];
    o << (firstWave ? "\n  " : ",\n  ") << "{\"number\": " << n << ", \"offset\": " << w
      << ", \"name\": " << probe::JsonString(BytesToText(image, w + 10, 12, 2))
      << ", \"size\": " << GetEnsoniqLength(image, w) << ", \"layer\": " << GetEnsoniqWavesampleLayer(image, n)
      << ", \"copyOf\": " << int{image[w + 34]} << ", \"loopMode\": " << int{image[w + 238]}
      << ", \"start\": " << GetEnsoniqSampleAddress(image, w + 240)
      << ", \"end\": " << GetEnsoniqSampleAddress(image, w + 248)
      << ", \"loopStart\": " << GetEnsoniqSampleAddress(image, w + 256)
      << ", \"loopEnd\": " << GetEnsoniqSampleAddress(image, w + 264) << ", \"rateCode\": " << code
      << ", \"rateKHz\": " << (code <= 100 ? GetEnsoniqSampleRate(100 - code) : 0.0)
      << ", \"keys\": [" << int{image[w + 274]} << ", " << int{image[w + 276]} << "]}";
    firstWave = false;
  }
  o << "\n ]\n}\n";
  // Printed only once the text is complete, so an error thrown on the way leaves no half JSON on
  // stdout.
  std::cout << o.str();
  return 0;
}

// Back-and-forth loops of an instrument file rewritten as forward loops.
int EnsoniqBidi(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: ensoniq-bidi IN OUT");
  ByteBuffer image = LoadWhole(probe::PcPath(a[0]));
  // Changes the buffer in place; the input file is affected only if OUT names it too.
  CompensateEnsoniqBidirectionalLoops(image);
  Save(a[1], image);
  return 0;
}

}  // namespace

// The command name is repeated in the handler's usage message, so a renaming has to touch both.
VELUNOR_PROBE_COMMAND("ensoniq-cat", "IMAGE PATH OUT -- a file of an Ensoniq volume image as an EFE file", EnsoniqCat);
VELUNOR_PROBE_COMMAND("ensoniq-delete", "IMAGE PATH -- removes a file or a directory with its contents",
                      EnsoniqDelete);
VELUNOR_PROBE_COMMAND("ensoniq-check", "FILE -- the consistency report of an EFE file (silent when sound)",
                      EnsoniqCheck);
VELUNOR_PROBE_COMMAND("ensoniq-dump", "FILE -- an Ensoniq instrument as JSON (layers, zones, wavesamples)",
                      EnsoniqDump);
VELUNOR_PROBE_COMMAND("ensoniq-bidi", "IN OUT -- back-and-forth loops of an instrument made forward loops",
                      EnsoniqBidi);
