// The explorer's icon tables.
#include "directory/explorericons.h"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>

#include "directory/container_list_soft.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/filetype_sets.h"
#include "foundation/filetypes.h"

namespace velunor {

namespace {

struct IconCodes {
  int32_t icon;
  std::initializer_list<int32_t> codes;
};

// The list's table: icon, then the codes that show it. Ranges are spelled out.
const std::map<int32_t, int32_t>& ListTable() {
  static const std::map<int32_t, int32_t> table = [] {
    const IconCodes rows[] = {
        {1, {ft::kObjectFolder, ft::kPcFolder, ft::kHalionFolder, 310, 311, 312, 313, ft::kFantomPerformancesFolder,
             ft::kFantomPatchesFolder, ft::kFantomRhythmKitsFolder, 321, ft::kSynclavierCategory}},
        {4, {ft::kFixedDrive}}, {6, {ft::kCdRomDrive}}, {7, {ft::kRemovableDrive}}, {10, {ft::kAkaiDevice}},
        {11, {ft::kEmuDevice}}, {12, {ft::kEnsoniqDevice}}, {13, {ft::kKurzweilDevice}}, {14, {ft::kRolandS700Device}},
        {15, {ft::kMacHfsDevice}}, {16, {ft::kScsiRoot}}, {17, {ft::kSmdiRoot}},
        {18, {ft::kGig, ft::kGigaArticulation}}, {19, {ft::kWav, ft::kAif, ft::kKompaktSample, ft::kMp3, 354}},
        {20, {ft::kRealityBank, ft::kRealityPatch}}, {21, {ft::kEnsoniqEfe, ft::kEnsoniqEde}},
        {22, {ft::kEnsoniqEfa, ft::kEnsoniqEda}}, {23, {ft::kTritonInstrument, ft::kTritonPcg}},
        {25, {ft::kAkaiPartition, ft::kVirtualDriveFile, ft::kAkaiMpcPartition}}, {28, {ft::kAkaiVolume}},
        {29, {ft::kEmuE3Preset, ft::kEmuEosPreset, ft::kEmaxIIPreset, kEmulatorXPreset, 55}},
        {30, {ft::kAkaiS3000Program, ft::kAkaiS1000Program}},
        {31, {ft::kAkaiS3000Sample, ft::kAkaiS1000Sample, ft::kPulsarSample}}, {32, {ft::kEnsoniqDirectory}},
        {34, {ft::kEmuEosBank, ft::kEosFile, ft::kE4Bank}},
        {35, {ft::kEmuE3Bank, ft::kEsiBank, ft::kE3Bank, ft::kE3xBank, ft::kEmaxBank}}, {36, {307}},
        {37, {ft::kEnsoniqWavesample}},
        {38, {ft::kEmuE3Sample, ft::kEmuEosSample, ft::kEmaxIISample, kEmulatorXSample, 56}},
        {39, {ft::kEnsoniqInstrument}}, {40, {ft::kRolandS700Volume}}, {41, {ft::kRolandS700Performance}},
        {42, {ft::kRolandS700Patch, ft::kRolandS50Image}}, {43, {ft::kRolandS700Partial}},
        {44, {ft::kRolandS700Sample}}, {45, {ft::kSoundFont}}, {46, {ft::kReaktorMap}},
        {47, {ft::kAkaiS3000Image, ft::kAkaiS1000Image}}, {50, {ft::kEmuFolder}},
        {55, {ft::kSmdiAsrxDevice, ft::kAsrxSound}},
        {56, {ft::kRolandS700Volumes, ft::kRolandS700Performances, ft::kRolandS700Patches, ft::kRolandS700Partials,
              ft::kRolandS700Samples}},
        {58, {ft::kKurzweilKrz, ft::kKurzweilK25, ft::kKurzweilK26}}, {61, {ft::kAkaiEntryED, ft::kMulti}},
        {62, {ft::kEnsoniqIns, ft::kSampleCell}}, {63, {ft::kReCycle, ft::kReCycle2}}, {64, {ft::kExs24}}, {65, {23}},
        {66, {18, 22, ft::kAkaiS5000Program, ft::kAkaiS5000Multi}},
        {67, {ft::kSmdiEmulatorIVDevice, ft::kSmdiEsiDevice}}, {68, {ft::kXv5080, ft::kXv5080Partials}},
        {69, {21, ft::kYamahaA3000Bank, ft::kYamahaASeriesProgram}}, {70, {ft::kAkaiMpcProgram}},
        {71, {ft::kKurzweilProgram}}, {72, {ft::kGigaInstrument}}, {73, {ft::kSoundFontPreset}},
        {74, {ft::kSoundFontInstrument}}, {75, {ft::kKurzweilSample}}, {76, {ft::kGigaRegion, kHalionSampleItem}},
        {77, {ft::kSoundFontSample}}, {78, {248}}, {79, {249}}, {80, {ft::kHalionBank}}, {81, {ft::kHalionProgram}},
        {82, {ft::kSampleTankRegion}}, {83, {ft::kSampleTankInstrument, ft::kSampleTankVelocityLayer}},
        {84, {ft::kSampleTankSample}}, {85, {ft::kGigaPerformance, ft::kGigasamplerPerformance}},
        {86, {ft::kTritonKeyMap}}, {87, {ft::kTritonSample}}, {88, {ft::kYamahaDevice}},
        {89, {ft::kFairlightDevice, ft::kFairlightDrive}}, {90, {ft::kPeaveyDevice, ft::kPeaveyDrive}},
        {91, {ft::kFairlightFolder}}, {92, {ft::kFairlightObject}}, {93, {ft::kRolandS50Device, ft::kRolandS50Drive}},
        {94, {ft::kRolandS50Sdk}}, {95, {338}}, {98, {ft::kVSamplerBank}}, {99, {ft::kVSampBank}},
        {100, {ft::kVbpFile}}, {101, {ft::kUnityDs1Bank, ft::kUnityProgram}}, {104, {ft::kSamplerChanInstrument}},
        {105, {ft::kUnitySessionBank}}, {106, {ft::kMesaS3p, ft::kMesaPrg, ft::kMesaSp}},
        {107, {ft::kPulsarProgram, ft::kStsProgram}}, {109, {ft::kBatteryKit}}, {110, {ft::kReasonPatch}},
        {111, {ft::kEmaxIIBank}}, {112, {ft::kEnsoniqEpsFile}}, {114, {ft::kEx5Program}}, {115, {ft::kVstSamplesText}},
        {116, {ft::kDream94bProgram}}, {117, {ft::kDs404Program}}, {118, {ft::kDr008Program}},
        {119, {ft::kTerratecInstrument}}, {120, {ft::kVSampler3Program}}, {121, {ft::kSynclavierInstrument}},
        {122, {ft::kUviPlugin}}, {123, {ft::kMachFive}}, {124, {ft::kUviSample}}, {125, {ft::kMachFiveSample}},
        {127, {ft::kMachFivePreset}}, {128, {ft::kUviCategory}}, {129, {ft::kMachFiveCategory}},
        {130, {ft::kKontaktGroup}},
        {132, {ft::kKontaktInstrument, ft::kKontaktMulti, ft::kKompaktInstruments, ft::kKompaktCategory,
               ft::kKontaktBank}},
        {135, {ft::kAkaiMpcDevice}},
        {138, {ft::kMotifAllVoices, 314, 315, 316, ft::kMotifVoiceEntry, ft::kMotifEsAllVoices}},
        {140, {ft::kSynclavierDevice, ft::kSynclavierDrive}}, {141, {ft::kNetworkDrive}},
        {142, {ft::kFantom, ft::kFantomPerformance, ft::kFantomPatch, ft::kFantomRhythmKit}},
        {143, {ft::kProject5Program, ft::kProject5Bank, ft::kProject5VelocityBank}}, {144, {ft::kFantomSample}},
        {145, {ft::kShortCircuitGroup, ft::kShortCircuitMulti}}, {147, {ft::kSfz}}, {148, {ft::kRolandMv8000}},
        {149, {353}}, {150, {ft::kWaveFrameInstrument}}, {151, {ft::kWaveFrameSignal}}, {152, {ft::kWusikBank}},
        {153, {ft::kWusikSoundSet}}, {154, {ft::kWaveFrameDrive, ft::kWaveFrame}}, {155, {ft::kEmulatorXBank}},
        {157, {ft::kAudioCd}}, {158, {ft::kPaaxBank}}, {159, {ft::kYamahaASeriesFolder}},
        {161, {ft::kYamahaASeriesSample}}, {162, {ft::kYamahaASeriesVolume}},
        {163, {ft::kEmulatorIIDevice, ft::kEmulatorIIDrive}}, {164, {ft::kEmulatorIIBank}}, {165, {ft::kUviPreset}}};
    std::map<int32_t, int32_t> t;
    for (const IconCodes& r : rows)
      for (int32_t c : r.codes) t.emplace(c, r.icon);
    return t;
  }();
  return table;
}

bool IsFolder(std::string_view path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(std::filesystem::path(std::string(path)), ec);
}

// A Roland image names its own icon: byte 16 of the file less 24 (0 when the byte cannot be read).
int32_t RolandImageIcon(std::string_view path) {
  ByteBuffer head;
  if (LoadFile(path, head, 0, 32) != 0 || head.size() < 17) return 0;
  return int32_t(head[16]) - 24;
}

int32_t FolderOrDefault(int32_t fileType, std::string_view fullPath) {
  return fileType == ft::kObjectFolder || IsFolder(fullPath) ? kClosedFolderIcon : kDefaultItemIcon;
}

}  // namespace

int32_t ListItemIcon(int32_t fileType, std::string_view text, std::string_view fullPath) {
  if (fileType == ft::kRolandImage) return RolandImageIcon(fullPath);
  if (fileType == ft::kRemovableDrive && text == kFloppyText) return 5;
  const auto& t = ListTable();
  if (const auto it = t.find(fileType); it != t.end()) return it->second;
  return IsFolder(fullPath) ? kClosedFolderIcon : kDefaultItemIcon;
}

int32_t FileTypeIcon(int32_t fileType, std::string_view fullPath, int iconType) {
  int32_t icon = 0;
  if (InSet(fileType, TypeSet::kTreeFolderIcon)) {
    icon = kClosedFolderIcon;
  } else if (InSet(fileType, TypeSet::kTreeSampleIcon)) {
    icon = 15;
  } else if (InSet(fileType, TypeSet::kTreeOwnIconless)) {
    icon = FolderOrDefault(fileType, fullPath);
  } else if (fileType == ft::kAkaiVolume) {
    icon = iconType == 1 ? 28 : 26;
  } else if (fileType == ft::kAkaiS3000Program || fileType == ft::kAkaiS1000Program) {
    icon = iconType == 1 ? 29 : iconType == 2 ? 27 : 30;
  } else if (fileType == ft::kRolandImage) {
    icon = RolandImageIcon(fullPath);
  } else {
    const auto& t = ListTable();
    const auto it = t.find(fileType);
    icon = it != t.end() ? it->second : FolderOrDefault(fileType, fullPath);
  }
  return icon == 0 ? kDefaultItemIcon : icon;
}

int32_t IconToFileType(int32_t icon, int32_t selectedNodeImage, std::string_view selectedItemText) {
  switch (icon) {
    case 1: return ft::kObjectFolder;
    case 13: return ft::kKurzweilDevice;
    case 18: return ft::kGig;
    case 22: return ft::kEnsoniqEfe;
    case 28: return ft::kAkaiVolume;
    case 29: return selectedNodeImage == 34 ? ft::kEmuEosPreset : ft::kEmuE3Preset;
    case 30: return ft::kAkaiS1000Program;
    case 31: return ft::kAkaiS1000Sample;
    case 32: return ft::kEnsoniqDirectory;
    case 34: return ft::kEmuEosBank;
    case 35: return ft::kEmuE3Bank;
    case 37: return ft::kEnsoniqWavesample;
    case 38: return ft::kEmuE3Sample;
    case 39: return ft::kEnsoniqInstrumentEntry;
    case 40: case 41: case 42: case 43: case 44: return ft::kRolandS700Volume + (icon - 40);
    case 50: return ft::kEmuFolder;
    case 56:
    case 57:
      if (selectedItemText == "Volumes") return ft::kRolandS700Volumes;
      if (selectedItemText == "Performances") return ft::kRolandS700Performances;
      if (selectedItemText == "Patches") return ft::kRolandS700Patches;
      if (selectedItemText == "Partials") return ft::kRolandS700Partials;
      return 0;
    case 58: return ft::kKurzweilKrz;
    case 62: return ft::kSampleCell;
    case 63: return ft::kReCycle;
    case 64: return ft::kExs24;
    case 68: return ft::kXv5080;
    case 70: return ft::kAkaiMpcProgram;
    case 71: return ft::kKurzweilProgram;
    case 101: return ft::kUnityDs1Bank;
    case 106: return ft::kMesaSp;
    default: return 0;
  }
}

}  // namespace velunor
