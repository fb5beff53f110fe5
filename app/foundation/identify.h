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
// Each takes a code or a file name; a name is typed with GetFileType (its file is read). The members are
// the sets of tools/gen/filetypes/sets/identify.tsv (IsMachFiveFile: machfive, IsSampleFile: sample, ...).
#define VELUNOR_FILE_SET_TEST(Name)                                          \
  bool Name(int32_t code);                                                   \
  inline bool Name(std::string_view name) { return Name(GetFileType(name)); }

VELUNOR_FILE_SET_TEST(IsShortCircuitGroup)
VELUNOR_FILE_SET_TEST(IsMachFiveFile)
VELUNOR_FILE_SET_TEST(IsPulsarOrStsFile)
VELUNOR_FILE_SET_TEST(IsProject5File)
VELUNOR_FILE_SET_TEST(IsUnityFile)
VELUNOR_FILE_SET_TEST(IsMotifFile)
VELUNOR_FILE_SET_TEST(IsRecycleFile)
VELUNOR_FILE_SET_TEST(IsKurzweilFile)
VELUNOR_FILE_SET_TEST(IsMesaFile)
VELUNOR_FILE_SET_TEST(IsRolandFile)
VELUNOR_FILE_SET_TEST(IsAkaiFile)
VELUNOR_FILE_SET_TEST(IsKontaktFile)
VELUNOR_FILE_SET_TEST(IsEnsoniqFile)
VELUNOR_FILE_SET_TEST(IsAuditionFile)
VELUNOR_FILE_SET_TEST(IsFantomFile)
VELUNOR_FILE_SET_TEST(IsAkaiFamilyFile)
VELUNOR_FILE_SET_TEST(IsEmuFile)
VELUNOR_FILE_SET_TEST(IsCommonExchangeFile)

#undef VELUNOR_FILE_SET_TEST

// Set tests on codes alone.
bool IsSoftwareInstrumentFile(int32_t code);
bool IsAkaiCompatibleFile(int32_t code);  // 232 and the Akai, Pulsar/STS and MESA sets

// The empty value of the file-type routines: "".
std::string EmptyFileTypeValue();

// Sample files: the codes of the sample set; for a name, its extension alone, among the set's extensions
// (".wav", ".aif", ".aifc", ".mp3", ...; the file is not read).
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
