#include "dispatch/pcdevices.h"

#include <algorithm>
#include <filesystem>

#include "devices/smdi.h"
#include "directory/dispatchhooks.h"
#include "dispatch/bulk.h"
#include "dispatch/distributor.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "roland/cxv.h"
#include "roland/s700/s50.h"
#include "roland/s700/s700_write.h"
#include "translate/driver_singles.h"
#include "translate/drivers.h"

namespace velunor::dispatch {

namespace fs = std::filesystem;

namespace {

std::string LastFour(const std::string& file) {
  std::string name = fs::path(file).filename().string();
  std::string e4 = name.size() > 4 ? name.substr(name.size() - 4) : name;
  std::transform(e4.begin(), e4.end(), e4.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e4;
}

uint8_t NotSupportedHere() {
  Ask(kNotSupportedText, kOKOnly);
  return dr::kFailed;
}

// Each file onto an SMDI sampler: samples as they are, other objects by their samples.
uint8_t SendToSmdi(const std::vector<std::string>& files, const std::string& destPath, bool singleItem) {
  const std::string dev = destPath.empty() ? destPath : destPath.substr(0, destPath.size() - 1);
  int32_t number = -1;
  int32_t kind = 1;
  for (const std::string& file : files) {
    const std::string e4 = LastFour(file);
    const int32_t code = FileTypeFromExtension(e4);
    if (IsSampleFile(fs::path(file).filename().string())) {
      if (SendSmdiSample(dev, file, code, number, code, singleItem) != 2) return dr::kFailed;
      continue;
    }
    ByteBuffer image;
    if (e4 == ".gig" || e4 == ".bnk") {
      SendSamplesToSmdi(dev, image, e4 == ".gig" ? 202 : 204, singleItem, file);
      continue;
    }
    if (e4 == ".out" || e4 == ".sdk") {
      WriteLog("SMDI: no S-50 image conversion for " + file);
      continue;
    }
    if (LoadFile(file, image) != 0 || image.size() == 0) {
      // An unread object is never handed on.
      WriteLog("SMDI: cannot read " + file);
      return dr::kFailed;
    }
    kind = SmdiObjectKind(e4, kind);
    if (kind == 212) {
      ByteBuffer withHead(512);
      withHead.append(image);
      image = std::move(withHead);
    }
    SendSamplesToSmdi(dev, image, kind, singleItem, file);
  }
  return dr::kFinished;
}

// Files onto a Roland S-700 disk: object images as they are (S-50/S-550 images widened first), SFZ
// instruments, SoundFont banks and sample files through their drivers into S-700 objects, which the
// output object writes onto the disk. Any other file is left out, and as the last file it ends the drop
// with the not-supported message.
uint8_t WriteOntoRolandDisk(const std::vector<std::string>& files, const std::string& sourcePath,
                            const std::string& destPath, const CDirectory& destDir, bool singleItem) {
  ShowStatus(1, "Writing to Roland...");
  struct CloseStatus {
    ~CloseStatus() { ShowStatus(-1); }
  } closeStatus;
  std::string device = GetDevicePart(destPath);
  std::unique_ptr<OutputObject> out;
  int32_t result = dr::kFinished;
  bool samplesMapped = false;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const std::string e4 = LastFour(file);
    const std::string ext = GetExtension(file);
    int32_t loc = static_cast<int32_t>(destDir.FileLoc);
    int32_t r = dr::kFinished;
    if (e4 == ".rol" || e4 == ".out" || e4 == ".sdk") {
      ByteBuffer image, aux;
      if (e4 == ".rol") {
        if (LoadFile(file, image) != 0) image.clear();
      } else {
        std::string source = file;
        roland::ConvertS50Image(source, StripPath(sourcePath, 100000), aux, image);
      }
      r = !image.empty() && roland::WriteRoland(device, image) ? dr::kFinished : dr::kFailed;
    } else if (ext == ".sfz") {
      std::vector<std::string> selection{file};
      r = SFZToEXS(file, device, selection, loc, roland::kCxvS700, nullptr, out, singleItem);
    } else if (ext == ".sf2") {
      r = SoundFontToEXS(file, device, loc, 0, roland::kCxvS700, out, singleItem);
    } else if (IsSampleFile(ext)) {
      // The sample files of the drop (one file, or all of a folder's) map once, as one instrument.
      if (samplesMapped) continue;
      samplesMapped = true;
      std::vector<std::string> list;
      for (const std::string& f : files)
        if (IsSampleFile(GetExtension(f))) list.push_back(f);
      r = MapSingleSamples(device, list, StripExtension(StripPath(file, 100000)), roland::kCxvS700, out, singleItem);
    } else {
      if (i + 1 == files.size()) return NotSupportedHere();
      continue;
    }
    if (r == dr::kFailed) return dr::kFailed;
    result = r;
  }
  return static_cast<uint8_t>(result == dr::kFailed ? dr::kFailed : dr::kFinished);
}

}  // namespace

int32_t SmdiObjectKind(std::string_view e4, int32_t previous) {
  if (e4 == ".ak1" || e4 == ".ak3" || e4 == ".akp") return 208;
  if (e4 == ".efe" || e4 == ".efa") return 192;
  if (e4 == ".eos") return 210;
  if (e4 == ".esi") return 209;
  if (e4 == ".e4b") return 222;
  if (e4 == ".e3x") return 277;
  if (e4 == ".e3b") return 276;
  if (e4 == ".rol") return 211;
  if (e4 == ".krz" || e4 == ".k25" || e4 == ".k26") return 212;
  return previous;
}

uint8_t PcFileOntoDevice(const std::string& sourcePath, const std::string& destPath, const CDirectory& destDir,
                         int32_t destFamily, bool singleItem) {
  switch (destFamily) {
    case 17: case 19: case 20: {
      std::vector<std::string> files;
      std::error_code ec;
      if (fs::is_directory(RemoveBackslash(sourcePath), ec)) {
        bool unused = false;
        CollectBulkFiles(sourcePath, TranslatableExtensions(), files, unused);
        if (ConfirmBulkFileList(files) == 0) return dr::kFinished;
      } else {
        files.push_back(sourcePath);
      }
      return SendToSmdi(files, destPath, singleItem);
    }
    case 14: {
      std::vector<std::string> files;
      std::error_code ec;
      if (fs::is_directory(RemoveBackslash(sourcePath), ec)) {
        CollectTranslatableFiles(sourcePath, files);
        if (ConfirmBulkFileList(files) == 0) return dr::kFinished;
      } else {
        files.push_back(sourcePath);
      }
      return WriteOntoRolandDisk(files, sourcePath, destPath, destDir, singleItem);
    }
    // The Akai, E-mu and Ensoniq routes, and the other families, are not in this program.
    case 10: case 11: case 12:
    case 8: case 9: case 16: case 24: case 25: case 27: case 352:
      return NotSupportedHere();
    default:
      if (destDir.FileType == 304) {
        Ask("Please initiate any translations by dropping onto the Virtual Drive itself.", kOKOnly | kInformation);
        return dr::kFinished;
      }
      return NotSupportedHere();
  }
}

}  // namespace velunor::dispatch
