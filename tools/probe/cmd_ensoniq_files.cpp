// ensoniq-read, ensoniq-write, ensoniq-mkdir, ensoniq-wavesample: whole files between Ensoniq volume images
// and EFE files. A refused or failed operation prints the message it showed as one line on stderr.
#include <iostream>

#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_volume.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "directory/walk_media.h"
#include "item_args.h"
#include "probe.h"

namespace {

using namespace velunor;
using namespace velunor::ensoniq;

std::string DevicePath(const std::string& image) { return "{" + probe::PcPath(image) + "}\\"; }

int Refused(const BatchPrompter& p, const std::string& fallback) {
  return probe::Fail(p.asked().empty() ? fallback : p.asked().back());
}

void Save(const std::string& path, const ByteBuffer& image) {
  WriteFileReplacing(probe::PcPath(path), [&](int fd) { WriteAt(fd, image.data(), image.size(), 0, "ensoniq"); });
}

int EnsoniqRead(const probe::Args& a) {
  if (a.size() != 3 && !(a.size() == 5 && a[3] == "--loops" && (a[4] == "keep" || a[4] == "convert")))
    return probe::Fail("usage: ensoniq-read IMAGE PATH OUT [--loops keep|convert]");
  BatchPrompter p;
  PrompterAsker asker(p);
  const ResolvedItem item = probe::ResolveEnsoniqItem(asker, a[0], a[1]);
  EnsoniqVolume volume(asker, DevicePath(a[0]));
  EnsoniqEntry e;
  int32_t dir = 0;
  if (!probe::EnsoniqEntryOf(volume, item, e, dir) || e.type == kTypeDirectory)
    return probe::Fail(item.printed + " is a directory");
  ByteBuffer image;
  // The file by its entry, as the listing placed it.
  int32_t block = e.first, size = e.size, contiguous = e.multiIndex != 0 ? -2 : e.contiguous;
  const int loops = a.size() == 5 && a[4] == "convert" ? kLoopsConvert : kLoopsKeep;
  const int r = ReadEnsoniq(asker, DevicePath(a[0]), "", image, "", block, e.type, loops, size, contiguous, e.name);
  if (r != 2) return Refused(p, "cannot read " + item.printed);
  Save(a[2], image);
  std::cout << "{\"size\": " << size << ", \"contiguous\": " << contiguous << ", \"first\": " << block
            << ", \"bytes\": " << image.size() << "}\n";
  return 0;
}

// The directory block of a folder named as list prints it ("" or "\\" for the volume's root); -1 when no
// such folder exists yet.
int32_t FolderBlock(Asker& asker, const std::string& image, const std::string& folder) {
  if (folder.empty() || folder == "\\" || folder == "/") return 0;
  ResolvedItem item;
  try {
    item = probe::ResolveEnsoniqItem(asker, image, folder);
  } catch (const Error&) {
    return -1;
  }
  EnsoniqVolume volume(asker, DevicePath(image));
  EnsoniqEntry e;
  int32_t dir = 0;
  if (!probe::EnsoniqEntryOf(volume, item, e, dir)) return 0;
  if (e.type != kTypeDirectory) throw Error(err::kInvalidCall, item.printed + " is not a directory", "ensoniq-write");
  return e.first;
}

int EnsoniqWrite(const probe::Args& a) {
  if (a.size() != 3 && !(a.size() == 4 && a[3] == "--replace"))
    return probe::Fail("usage: ensoniq-write IMAGE FOLDER FILE [--replace]");
  BatchPrompter p;
  PrompterAsker asker(p);
  ByteBuffer image;
  if (LoadFile(probe::LoadsAsker(), probe::PcPath(a[2]), image) != 0 || image.size() < 573) return probe::Fail("cannot read " + a[2]);
  if (a.size() == 4) SetEnsoniqReplaceAnswer(GetEnsoniqFileName(image));
  // A folder that exists is the one list names; one that does not is made with the file, as the writer
  // makes the missing directories of its path.
  const int32_t block = FolderBlock(asker, a[0], a[1]);
  int32_t dir = block > 0 ? block : 0, first = 0;
  const std::string folder = block >= 0 ? std::string() : a[1];
  if (WriteEnsoniqFile(asker, DevicePath(a[0]), "", image, folder, 0, dir, first) != 2)
    return Refused(p, "the file was not written");
  std::cout << "{\"directory\": " << dir << ", \"first\": " << first << "}\n";
  return 0;
}

int EnsoniqMkdir(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: ensoniq-mkdir IMAGE PATH");
  BatchPrompter p;
  PrompterAsker asker(p);
  std::string name = a[1];
  int32_t parent = kRootBlock;
  // The parent as list names it; the last element is the new directory's name.
  const size_t cut = a[1].rfind('\\');
  if (cut != std::string::npos) {
    name = a[1].substr(cut + 1);
    const ResolvedItem item = probe::ResolveEnsoniqItem(asker, a[0], a[1].substr(0, cut));
    EnsoniqVolume volume(asker, DevicePath(a[0]));
    EnsoniqEntry e;
    int32_t dir = 0;
    if (probe::EnsoniqEntryOf(volume, item, e, dir)) {
      if (e.type != kTypeDirectory) return probe::Fail(item.printed + " is not a directory");
      parent = e.first;
    }
  }
  int32_t first = 0;
  if (MakeEnsoniqSubDirectory(asker, DevicePath(a[0]), parent, name, first) != 2)
    return Refused(p, first > 0 ? a[1] + " exists already" : "the directory was not made");
  std::cout << "{\"first\": " << first << "}\n";
  return 0;
}

int EnsoniqWavesample(const probe::Args& a) {
  if (a.size() != 3) return probe::Fail("usage: ensoniq-wavesample IMAGE PATH OUT");
  // The wavesample as list names it, of the instrument it is listed under, read as stored.
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const ResolvedItem item = probe::ResolveEnsoniqItem(asker, a[0], a[1]);
  if (item.node->FileType != walk::kEnsoniqWavesample || !item.parent)
    return probe::Fail(item.printed + " is not a wavesample");
  const ResolvedItem instrument{item.parent, nullptr, item.printed};
  EnsoniqVolume volume(asker, DevicePath(a[0]));
  EnsoniqEntry e;
  int32_t dir = 0;
  if (!probe::EnsoniqEntryOf(volume, instrument, e, dir) || e.type != kTypeInstrument)
    return probe::Fail(item.printed + " lies in no instrument");
  const ByteBuffer out = EnsoniqWavesampleOfInstrument(asker, volume.ReadFileData(e), item.node->Name);
  Save(a[2], out);
  std::cout << "{\"bytes\": " << out.size() << "}\n";
  return 0;
}

}  // namespace

VELUNOR_PROBE_COMMAND("ensoniq-read", "IMAGE PATH OUT [--loops keep|convert] -- a file of a volume as an EFE file",
                      EnsoniqRead);
VELUNOR_PROBE_COMMAND("ensoniq-write", "IMAGE FOLDER FILE [--replace] -- an EFE file into a volume directory",
                      EnsoniqWrite);
VELUNOR_PROBE_COMMAND("ensoniq-mkdir", "IMAGE PATH -- a new directory on a volume", EnsoniqMkdir);
VELUNOR_PROBE_COMMAND("ensoniq-wavesample", "IMAGE PATH OUT -- one wavesample of an instrument on a volume",
                      EnsoniqWavesample);
