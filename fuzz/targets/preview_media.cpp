// The preview loaders of sampler media and bank files, and the looks into media directories before the
// tree offers an expand button. The first input byte picks the kind, the next four (little-endian) are the
// location and the next two the header offset; the rest is the image or file:
//
//   0 E3 sample (40)   1 EOS sample (44)   2 Ensoniq (30)   3 Kurzweil (212)   4 Kurzweil with a right
//   sample   5 S-7x (64)   6 MPC (8)   7 Emax (306)   8 EmaxII (47)   9 Emulator X (303)   10 UVI (291)
//   11 Motif (279)   12 Unity DS-1 (275)   13 Unity Session (270)   14 Synclavier (9)   15 kind 16
//   16 MV-8000 (346)   17 A-Series (362)   18 Kompakt (334)   19 .efe file (192)
//   20 Akai partition and volume peeks   21 Ensoniq directory peek   22 Kurzweil folder peek
//   23 a file on foreign media (15)
#include <string>

#include "directory/preview.h"
#include "directory/tree_peeks.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InitOnce();
  if (size < 7) return 0;
  const fuzz::InputScope scope;
  static const int32_t kTypes[] = {ft::kEmuE3Bank, ft::kEmuEosBank, ft::kEnsoniqInstrument, ft::kKurzweilKrz,
      ft::kKurzweilKrz, ft::kRolandS700Sample, ft::kAkaiMpcDevice, ft::kEmaxBank, ft::kEmaxIIBank, ft::kEmulatorXBank,
      ft::kUviPlugin, ft::kMotifAllVoices, ft::kUnityDs1Bank, ft::kUnitySessionBank, ft::kSynclavierDevice,
      ft::kYamahaDevice, ft::kRolandMv8000, ft::kYamahaASeriesVolume, ft::kKompaktCategory, ft::kEnsoniqEfe};
  const int kind = data[0] % 24;
  const uint32_t raw = data[1] | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24;
  const int offset = (data[5] | data[6] << 8) % 2048;
  const fuzz::InputFile file({data + 7, size - 7}, "media.img");
  const std::string image = "{" + file.path() + "}";
  const uint32_t blocks = static_cast<uint32_t>(size / 512 + 2);
  Asker& asker = fuzz::Questions();
  try {
    if (kind >= 20 && kind <= 22) {
      const int64_t block = raw % blocks;
      if (kind == 20) {
        PeekAkaiPartition(asker, image, block);
        PeekAkaiVolume(asker, image, block, offset % 64);
      } else if (kind == 21) {
        PeekEnsoniqDirectory(asker, image, block);
      } else {
        PeekKurzweilFolder(asker, image, block, offset * 8);
      }
      return 0;
    }
    const int32_t type = kind == 23 ? ft::kMacHfsDevice : kTypes[kind];
    const bool byteLocated = type == ft::kEmaxBank || type == ft::kEmulatorXBank || type == ft::kUviPlugin || type == ft::kMotifAllVoices || type == ft::kUnityDs1Bank || type == ft::kUnitySessionBank ||
                             type == ft::kRolandMv8000 || type == ft::kYamahaASeriesVolume || type == ft::kKompaktCategory;
    const uint32_t location = byteLocated ? raw % (size + 1) : raw % blocks;
    // The MPC loader reads disks: its source is the image as a virtual drive.
    std::string request = (type == ft::kAkaiMpcDevice ? image : file.path()) + "|" + std::to_string(type) + "|" + std::to_string(location) +
                          "|" + std::to_string(offset);
    if (kind == 4) request += "|" + std::to_string((location + 1) % blocks) + "|" + std::to_string(offset / 2);
    const PreviewSound s = LoadPreview(asker, ParsePreviewRequest(request));
    ReadPreviewImage(BuildPreviewImage(s));
  } catch (const Error&) {
  }
  return 0;
}
