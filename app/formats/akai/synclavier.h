// Synclavier disks: the disk name, the sound-file directory with its categories, and the translation of
// sound files into sample files.
//
// Block 0: 2 disk name (8 characters, word-swapped) | 38 first directory block (16-bit BE) | 46 the block
// after the directory. Directory: 1024-byte records, one per sound file (a first byte "c" is not one):
// 2 name (word-swapped, up to 256 characters) | 38 first block, low word | 40 high word | 42 length in
// blocks; the category names are packed at the record's end (each a length byte 1..31, then its
// word-swapped characters, padded to even), read backwards from the last byte up to two zero bytes.
// Sound file: three header blocks (6 data blocks, 8 further data bytes, 82 channels (signed 16-bit; below
// 1 mono), 84 rate in 100 Hz; all BE), then the 16-bit big-endian samples.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::akai {

// Adds the category names of the record at pos that the list does not hold yet; each shows in the asker's
// status window.
void GetSynclavierCategories(Asker& asker, const ByteBuffer& dir, int64_t pos, std::vector<std::string>& list);

struct SynclavierSound {
  std::string name;
  int64_t block = 0;   // where its header begins
  int64_t blocks = 0;  // its length in blocks
  int64_t record = 0;  // its record's index in the directory
  std::vector<std::string> categories;
};

struct SynclavierDisk {
  std::string name;
  std::vector<SynclavierSound> sounds;
  std::vector<std::string> categories;  // in order of discovery
  int64_t directoryBlock = 0;           // the directory's first block
};

// Reads block 0 and the directory; a directory that runs past the medium or a record whose sound file lies
// outside it is reported as a format error. A device's read and count questions go to the asker.
SynclavierDisk ReadSynclavierDisk(Asker& asker, std::string_view device);

struct SynclavierResult {
  int32_t code = 2;  // 2 all written; 1 some sound files failed; 0 nothing could be read
  int32_t written = 0;
  std::vector<std::string> files;    // written, in order
  std::vector<std::string> aborted;  // sound files whose header gives no data
  std::vector<std::string> kept;     // files already in the destination that the user chose to keep
  std::vector<std::string> failures; // one line per failed sound file or step
  bool cancelled = false;            // the user answered Cancel to an overwrite question: the rest was not written
};

// Writes the sound files of every category (an item path whose last part is empty) or of the category the
// item path names into dest / disk name / category / NAME.ext as sample files of the target type. A file
// already there is replaced only when the user answers Yes to "... exists. Overwrite?" (No keeps it and goes
// on, Cancel stops). The questions go to the asker.
SynclavierResult TranslateSynclavierDisk(Asker& asker, std::string_view device, const std::string& dest,
                                         const std::string& itemPath, int32_t target);

// Writes the one sound file of that name whose header starts at firstBlock into dest as NAME.ext (code 0
// with the reason when there is none or it cannot be read).
SynclavierResult ExtractSynclavierSound(Asker& asker, std::string_view device, const std::string& dest,
                                        const std::string& name, int64_t firstBlock, int32_t target);

}  // namespace velunor::akai
