// What kind of file a path holds, and whether the explorer lists it.
//
// GetFileType types a PC file by its extension and, where an extension is shared or missing, by its first
// bytes (at most 512 are read, 32 for the Kurzweil test; only the ".txt" test reads a whole file). The
// content tests, with "tag" meaning a text of n bytes read up to the first zero byte with control bytes as
// spaces, byte 127 as "-", and trailing spaces dropped:
//
//   RIFF ...  WAVE 198, sfbk 206, DLS 202, ART 299          at 8
//   FORM ...  AIFF 199, SCsi/SCin 227                       at 8
//   SMP1 217   PluG 291   CcnK + VsSS/VsSr at 16 251        at 0
//   01 01 + LE32 40 at 4, or 00 01 + BE32 40 at 4: 225
//   0D 0A + "file:" (192) or "disk:" (194) in the lower-cased 14-byte tag at 2
//
// Extensions are compared without regard to case. FilterFiles decides whether a file is shown: mode 1
// (tree expansion, files added after a write), mode 2 (the sample files of a folder's list), mode 3
// (searches).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velunor {

// The file-type code of a PC file; 0 when nothing matches or the path is empty. A read error is thrown.
int32_t GetFileType(std::string_view path);

// 192 + the index of the first extension-table entry equal to the name's extension, else 0. No content is
// read and ".aiff" gives 366 (GetFileType gives 199).
int32_t FileTypeFromExtension(std::string_view name);

// The content test of an extension: returns keep (true) or reject; sets code when the content decides
// it, and leaves it alone otherwise. An empty or missing file is kept without a code.
bool FilterFileByContent(std::string_view path, std::string_view extension, int32_t& code);

// The code that the first bytes give; 0 when none (and for files shorter than 22 bytes).
int32_t FileTypeFromContent(std::string_view path);

// Whether a file is shown. useFilterSetting makes modes 1 and 3 list only the extensions of the setting
// FilterFileExts ("All" or extensions separated by ";"). Never throws: errors are logged and reject.
bool FilterFiles(std::string_view path, int mode, bool useFilterSetting = false);

// The code of an Akai S1000/S3000 directory entry by its type byte; 0 unless flag is 1.
int32_t AkaiEntryFileType(uint8_t typeByte, int32_t flag);

// ---- Set tests --------------------------------------------------------------------------------------
// Each takes a code or a file name; a name is typed with GetFileType (its file is read).
#define VELUNOR_FILE_SET_TEST(Name)                                          \
  bool Name(int32_t code);                                                   \
  inline bool Name(std::string_view name) { return Name(GetFileType(name)); }

VELUNOR_FILE_SET_TEST(IsShortCircuitGroup)  // 348
VELUNOR_FILE_SET_TEST(IsMachFiveFile)       // 292, 297
VELUNOR_FILE_SET_TEST(IsPulsarOrStsFile)    // 201, 259
VELUNOR_FILE_SET_TEST(IsProject5File)       // 300, 343
VELUNOR_FILE_SET_TEST(IsUnityFile)          // 270, 275
VELUNOR_FILE_SET_TEST(IsMotifFile)          // 279, 376
VELUNOR_FILE_SET_TEST(IsRecycleFile)        // 228, 234
VELUNOR_FILE_SET_TEST(IsKurzweilFile)       // 212, 213, 214
VELUNOR_FILE_SET_TEST(IsMesaFile)           // 223, 224, 274
VELUNOR_FILE_SET_TEST(IsRolandFile)         // 211, 237, 305
VELUNOR_FILE_SET_TEST(IsAkaiFile)           // 34, 35, 207, 208
VELUNOR_FILE_SET_TEST(IsKontaktFile)        // 271, 272, 333, 375
VELUNOR_FILE_SET_TEST(IsEnsoniqFile)        // 192, 193, 196, 197
VELUNOR_FILE_SET_TEST(IsAuditionFile)       // 225, 251, 271, 278
VELUNOR_FILE_SET_TEST(IsFantomFile)         // 305, 347, 318..325
VELUNOR_FILE_SET_TEST(IsAkaiFamilyFile)     // 2, 201, 207, 208, 223, 224, 259, 274
VELUNOR_FILE_SET_TEST(IsEmuFile)            // 4, 209, 210, 222, 276, 277, 303, 306
VELUNOR_FILE_SET_TEST(IsCommonExchangeFile) // 192, 200, 206, 207, 208, 211, 215, 217, 237

#undef VELUNOR_FILE_SET_TEST

// Set tests on codes alone.
bool IsSoftwareInstrumentFile(int32_t code);  // 215, 225, 227, 237, 251, 263, 271, 272, 278
bool IsAkaiCompatibleFile(int32_t code);      // 232 and the Akai, Pulsar/STS and MESA sets

// The empty value of the file-type routines: "".
std::string EmptyFileTypeValue();

// Sample files: codes 198, 199, 200, 217, 240, 258, 309, 350, 366, 374; for a name, its extension alone
// (".wav", ".aif", ".aiff", ".s", ".ksf", ".snd", ".stw", ".afs", ".mp3", ".ebl"; the file is not read).
bool IsSampleFile(int32_t code);
bool IsSampleFile(std::string_view name);

// ---- Target tests: how a translation's output object is fed for a target type ----------------------
bool IsSampleContainerTarget(int32_t code);
bool AddsZonesAsObjects(int32_t code);
bool WritesEmbeddedSamples(int32_t code, bool kontaktFlag, bool motifFlag);
bool WritesSeparateSamples(int32_t code, bool kontaktFlag, bool motifFlag);
bool IsWaveListTarget(int32_t code);
bool IsInstrumentTargetType(int32_t code);

}  // namespace velunor
