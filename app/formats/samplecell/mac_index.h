// The per-volume index of a Macintosh HFS disk and the lookup of a sample that an instrument references by
// name. The index lives in the settings store, section "Macintosh Disk Indexes", one key per volume named by
// its name and its creation date (two disks of one name keep two indexes):
//
//   Initialize                       "1" once indexed; absent or "-1": not indexed (the next pass runs)
//   TYPE|\|PARENT|NAME               the name pass: Mac type, parent folder id, name (trailing blanks cut)
//   TYPE|FOLDER\|0|NAME              the folder pass: FOLDER the PC-style path of the folder ("\"-joined legal
//                                    names from the device path down)
//   value                            the block of the catalogue leaf node holding the file's record
//
// The store escapes names that hold "=", "[" or line breaks; each pass writes the store once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "devices/hfs.h"
#include "formats/samplecell/samplecell_options.h"
#include "foundation/filetypes.h"
#include "foundation/question.h"

namespace velunor {

inline constexpr std::string_view kMacDiskIndexes = "Macintosh Disk Indexes";

// A volume as the index passes and the lookup share it.
struct MacDisk {
  std::string device;
  HfsVolume volume;
  std::string indexKey;  // the volume's section in the store
};

// The store section of a volume's index.
std::string MacDiskIndexKey(const HfsVolume& volume);

// The name pass: makes sure the volume has an index (nothing is read beyond the master directory block
// when it has one). Fills disk and returns the volume name; "" when no master directory block was found (told
// through the asker).
std::string IndexSampleCellDisk(Asker& asker, std::string_view device, MacDisk& disk);

// The folder pass over the whole volume from its root; false when no master directory block was found. A
// volume indexed by either pass is not indexed again. A failure is told through the asker.
bool IndexSampleCellDisk2(Asker& asker, std::string_view device, MacDisk& disk);

// What the caller looks for and, once found, where its forks lie.
struct MacSampleQuery {
  int32_t kind = ft::kSampleCell;  // the caller's file type: 225 "EXS-24", 227 "SampleCell" in the question
  std::string folderA, folderB;
  std::string instrument;   // named in the question
  std::string sample;
  std::string type;         // in/out: another type the user accepted comes back here
  int64_t identifier = 0;
  HfsRecord found;          // the file's record when found
};

// The file record whose data fork (else whose resource fork) begins at block, and that fork; false when no
// file of the catalogue begins there.
bool FindHfsFileAtBlock(const HfsCatalogue& cat, int64_t block, HfsRecord& record, HfsFork& fork);

// The missing-sample choices the caller keeps across one run: start at kMacChoiceIgnoreAll when the setting
// SampleCellMissingSamples is 1, else 0.
inline constexpr int32_t kMacChoiceIgnoreAll = 7;
int32_t InitialMacSampleChoice(const SampleCellOptions& options);
int32_t InitialMacSampleChoice();  // from the current options

// Finds the sample through the volume's index, asking about other types and, when it is missing, with the
// program's missing-sample box. Returns the first block of the data fork; 0 when not found or the user
// cancelled (the caller stops); 1 to skip this sample. The questions go to the asker.
int64_t FindIndexedMacSample(Asker& asker, const MacDisk& disk, MacSampleQuery& query, int32_t& choice);

}  // namespace velunor
