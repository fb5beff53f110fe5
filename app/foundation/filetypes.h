// File-type codes: one signed 32-bit number names the kind of every object the program lists, reads, writes
// or targets. 0 is "not recognised". 192..376 are PC file types, code = 192 + index into the extension
// table; a table entry may be empty (the code exists for objects inside containers, folders and sampler
// objects, but no file name maps to it). Codes below 192 name objects that the listings create (device
// nodes carry their family code, Akai directory entries 34..39, ...); see typenames.h for their names.
//
// The extension table lives in filetype_table.inc, generated from tools/gen/filetypes/extensions.tsv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

inline constexpr int32_t kFirstPcFileType = 192;
inline constexpr int32_t kLastPcFileType = 376;
inline constexpr size_t kFileTypeTableSize = 185;

// The codes that code elsewhere refers to by meaning.
namespace ft {
inline constexpr int32_t kUnknown = 0;
// Drive kinds of the nodes under "My Computer".
inline constexpr int32_t kRemovableDrive = 2;
inline constexpr int32_t kFixedDrive = 3;
inline constexpr int32_t kNetworkDrive = 4;
inline constexpr int32_t kCdRomDrive = 5;
// The Fantom card's node kind (a folder on other media).
inline constexpr int32_t kFantomCardNode = 29;
// Family codes of ScaleType that some set tests and the name fitting also accept as file types.
inline constexpr int32_t kEnsoniqFamily = 1;
inline constexpr int32_t kAkaiFamily = 2;
inline constexpr int32_t kEmuFamily = 4;
inline constexpr int32_t kRolandFamily = 5;
// Akai S1000/S3000 directory entries.
inline constexpr int32_t kAkaiS3000Program = 34;
inline constexpr int32_t kAkaiS1000Program = 35;
inline constexpr int32_t kAkaiS3000Sample = 36;
inline constexpr int32_t kAkaiS1000Sample = 37;
inline constexpr int32_t kAkaiEntryED = 38;
inline constexpr int32_t kAkaiEntryF4 = 39;
// PC file types.
inline constexpr int32_t kEnsoniqEfe = 192;
inline constexpr int32_t kEnsoniqEfa = 193;
inline constexpr int32_t kEnsoniqEde = 194;
inline constexpr int32_t kEnsoniqIns = 196;
inline constexpr int32_t kWav = 198;
inline constexpr int32_t kAif = 199;
inline constexpr int32_t kPulsarSample = 200;
inline constexpr int32_t kPulsarProgram = 201;
inline constexpr int32_t kGig = 202;
inline constexpr int32_t kRealityBank = 203;
inline constexpr int32_t kSoundFont = 206;
inline constexpr int32_t kAkaiS3000Image = 207;
inline constexpr int32_t kAkaiS1000Image = 208;
inline constexpr int32_t kEsiBank = 209;
inline constexpr int32_t kEosFile = 210;
inline constexpr int32_t kRolandImage = 211;
inline constexpr int32_t kTritonInstrument = 215;
inline constexpr int32_t kTritonSample = 217;
inline constexpr int32_t kAsrxSound = 220;
inline constexpr int32_t kE4Bank = 222;
inline constexpr int32_t kExs24 = 225;
inline constexpr int32_t kReCycleSlice = 226;
inline constexpr int32_t kSampleCell = 227;
inline constexpr int32_t kAkaiS5000Program = 232;
inline constexpr int32_t kXv5080 = 237;
inline constexpr int32_t kHalionProgram = 251;
inline constexpr int32_t kSampleTankInstrument = 256;
inline constexpr int32_t kStsProgram = 259;
inline constexpr int32_t kBatteryKit = 263;
inline constexpr int32_t kRolandS50Image = 264;  // .out; also names the images an S-50/S-550 disk holds
inline constexpr int32_t kRolandS50Sdk = 265;    // .sdk; the kind of an image listed on an S-50/S-550 disk
inline constexpr int32_t kKontaktInstrument = 271;
inline constexpr int32_t kKontaktMulti = 272;
inline constexpr int32_t kE3Bank = 276;
inline constexpr int32_t kE3xBank = 277;
inline constexpr int32_t kReasonPatch = 278;
inline constexpr int32_t kPcFolder = 254;
inline constexpr int32_t kVstSamplesText = 281;
inline constexpr int32_t kUviPlugin = 291;
inline constexpr int32_t kGigaArticulation = 299;
inline constexpr int32_t kVirtualDriveGroup = 304;
inline constexpr int32_t kFantom = 305;
inline constexpr int32_t kEmaxBank = 306;
inline constexpr int32_t kFantomPerformancesFolder = 318;
inline constexpr int32_t kFantomPatchesFolder = 319;
inline constexpr int32_t kFantomRhythmKitsFolder = 320;
inline constexpr int32_t kFantomPerformance = 322;
inline constexpr int32_t kFantomPatch = 323;
inline constexpr int32_t kFantomRhythmKit = 324;
inline constexpr int32_t kFantomSample = 325;
inline constexpr int32_t kFantomArchiveRoot = 347;
inline constexpr int32_t kMp3 = 350;
inline constexpr int32_t kWaveFrame = 352;
inline constexpr int32_t kWusikBank = 355;
inline constexpr int32_t kAudioCdTrack = 359;
inline constexpr int32_t kAudioCd = 360;
inline constexpr int32_t kAiffLong = 366;
}  // namespace ft

// The 185 extensions, index 0..184 (code − 192). Built on first use, then shared read-only.
const std::vector<std::string>& GetFileTypeTable();

// The extension of a PC file type ("" outside 192..376 and for empty entries), as stored: entry 215 is
// ".ksQ". Writers give an output file the extension of its target type with it.
std::string FileTypeExtension(int32_t code);

// 192 + the index of the first table entry equal to the extension ("." included, compared without regard
// to case), else 0. The first of a duplicated extension wins (".fxp" 251, ".svd" 237, ".ins" 196, ".sd" 218).
int32_t FileTypeForExtension(std::string_view extension);

}  // namespace velunor
