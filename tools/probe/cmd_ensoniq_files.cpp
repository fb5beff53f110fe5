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
  ScopedPrompter scope(p);
  EnsoniqVolume volume(DevicePath(a[0]));
  const EnsoniqEntry e = volume.Resolve(a[1]);
  if (e.type == kTypeDirectory) return probe::Fail(a[1] + " is a directory");
  ByteBuffer image;
  int32_t block = 0, size = 0, contiguous = 0;
  const int loops = a.size() == 5 && a[4] == "convert" ? kLoopsConvert : kLoopsKeep;
  const int r = ReadEnsoniq(DevicePath(a[0]), "", image, a[1], block, e.type, loops, size, contiguous, e.name);
  if (r != 2) return Refused(p, "cannot read " + a[1]);
  Save(a[2], image);
  std::cout << "{\"size\": " << size << ", \"contiguous\": " << contiguous << ", \"first\": " << block
            << ", \"bytes\": " << image.size() << "}\n";
  return 0;
}

int EnsoniqWrite(const probe::Args& a) {
  if (a.size() != 3 && !(a.size() == 4 && a[3] == "--replace"))
    return probe::Fail("usage: ensoniq-write IMAGE FOLDER FILE [--replace]");
  BatchPrompter p;
  ScopedPrompter scope(p);
  ByteBuffer image;
  if (LoadFile(probe::PcPath(a[2]), image) != 0 || image.size() < 573) return probe::Fail("cannot read " + a[2]);
  if (a.size() == 4) SetEnsoniqReplaceAnswer(GetEnsoniqFileName(image));
  int32_t dir = 0, first = 0;
  const std::string folder = a[1] == "\\" || a[1] == "/" ? std::string() : a[1];
  if (WriteEnsoniqFile(DevicePath(a[0]), "", image, folder, 0, dir, first) != 2)
    return Refused(p, "the file was not written");
  std::cout << "{\"directory\": " << dir << ", \"first\": " << first << "}\n";
  return 0;
}

int EnsoniqMkdir(const probe::Args& a) {
  if (a.size() != 2) return probe::Fail("usage: ensoniq-mkdir IMAGE PATH");
  BatchPrompter p;
  ScopedPrompter scope(p);
  std::string parentPath = a[1], name = a[1];
  const size_t cut = a[1].find_last_of("\\/");
  int32_t parent = kRootBlock;
  if (cut != std::string::npos) {
    parentPath = a[1].substr(0, cut);
    name = a[1].substr(cut + 1);
    EnsoniqVolume volume(DevicePath(a[0]));
    const EnsoniqEntry e = volume.Resolve(parentPath);
    if (e.type != kTypeDirectory) return probe::Fail(parentPath + " is not a directory");
    parent = e.first;
  }
  int32_t first = 0;
  if (MakeEnsoniqSubDirectory(DevicePath(a[0]), parent, name, first) != 2)
    return Refused(p, first > 0 ? a[1] + " exists already" : "the directory was not made");
  std::cout << "{\"first\": " << first << "}\n";
  return 0;
}

int EnsoniqWavesample(const probe::Args& a) {
  if (a.size() != 3) return probe::Fail("usage: ensoniq-wavesample IMAGE PATH OUT");
  const ByteBuffer out = ExtractEnsoniqWavesample(DevicePath(a[0]), "", a[1]);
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
