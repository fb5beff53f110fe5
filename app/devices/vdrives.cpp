// Virtual drives in the settings store and the Ensoniq image check.
//
// Ensoniq check: N = 32-bit big-endian block count at byte 14 of volume block 1 (read through the map); the file holds
// (length / 512) - 1 blocks after its first; disks of fewer than 5000 blocks also count the set bits of the
// first N bits of the block map (from byte 96 for .eda, 160 for .ede, most significant bit first). The
// image is sound when the two agree.
#include "devices/vdrives.h"

#include <filesystem>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/device_options.h"
#include "devices/ensoniq_blocks.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"

namespace velunor {

namespace {

constexpr std::string_view kImages = "Images";

std::string Braced(std::string_view imagePath) { return "{" + std::string(imagePath) + "}"; }

bool EnsoniqImageIsSound(Asker& asker, std::string_view imagePath, const std::string& ext) {
  // The block count of volume block 1, wherever the map puts that block.
  int64_t claimed = 0;
  ByteBuffer b;
  try {
    const EnsoniqBlockReader reader(asker, Braced(imagePath) + "\\");
    claimed = GetBE(reader.Read(1, 1), 14, 4);
    ReadSCSIBlocks(asker, Braced(imagePath) + "\\", 0, 1, b, kNoStatusDisplay);
  } catch (const Error&) {
    return false;
  }
  std::error_code ec;
  const auto length = std::filesystem::file_size(std::string(imagePath), ec);
  int64_t stored = (ec ? 0 : static_cast<int64_t>(length / kBlockSize)) - 1;
  if (claimed < 5000) {
    const int64_t map = ext == ".eda" ? 96 : 160;
    for (int64_t bit = 0; bit < claimed; ++bit) {
      const int64_t pos = map + bit / 8;
      if (!b.Contains(pos, 1)) break;
      if (b[pos] & (0x80 >> (bit % 8))) ++stored;
    }
  }
  return claimed == stored;
}

}  // namespace

std::string VirtualDriveGroupText(int32_t code) {
  switch (code) {
    case family::kMPC: return "Akai MPC";
    case family::kSynclavier: return "Synclavier";
    case family::kAkai: return "Akai";
    case family::kEmu: return "Emu";
    case family::kEnsoniq: return "Ensoniq";
    case family::kKurzweil: return "Kurzweil";
    case family::kRoland: return "Roland";
    case family::kMacHFS: return "Mac";
    case family::kYamaha: return "Yamaha";
    case family::kFairlight: return "Fairlight";
    case family::kPeavey: return "Peavey";
    case family::kRolandS50: return "Roland S-550";
    case family::kEmulator2: return "Emulator 2";
    case family::kWaveFrame: return "WaveFrame";
    default: return "";
  }
}

bool AddVirtualDrive(Asker& asker, std::string_view imagePath, uint8_t addNode, int32_t familyCode,
                     VirtualDriveTree* tree) {
  const std::string ext = GetExtension(imagePath);
  if ((ext == ".ede" || ext == ".eda") && !EnsoniqImageIsSound(asker, imagePath, ext)) {
    asker.Message(StripPath(imagePath) + " is a corrupted Disk Image.", kOKOnly);
    return false;
  }
  try {
    SaveOption(Braced(imagePath), "0", kImages);
  } catch (const std::exception& ex) {
    WriteLog("Could not register " + std::string(imagePath) + ": " + ex.what());
  }
  if (addNode != 1 || familyCode == 0 || !tree) return false;
  const std::string group = VirtualDriveGroupText(familyCode);
  if (group.empty()) return false;
  VirtualDriveNode node{Braced(imagePath), StripPath(imagePath), familyCode};
  try {
    return tree->AddUnderGroup(group, node);
  } catch (const std::exception& ex) {
    WriteLog("Could not add the tree node of " + std::string(imagePath) + ": " + ex.what());
    return false;
  }
}

void RemoveVirtualDriveSetting(std::string_view imagePath) {
  try {
    DeleteSettingValue(SettingsRoot(), kImages, Braced(imagePath));
  } catch (const std::exception& ex) {
    WriteLog("Could not remove " + std::string(imagePath) + ": " + ex.what());
  }
}

std::vector<std::string> ListVirtualDrives() {
  std::vector<std::string> out;
  for (const auto& [name, value] : VirtualDriveRows()) {
    if (name == kSettingsEndRow) break;
    if (name.size() >= 2 && name.front() == '{' && name.back() == '}') out.push_back(name.substr(1, name.size() - 2));
  }
  return out;
}

}  // namespace velunor
