// Bulk translation of a Kurzweil disk or folder, and the listing of a .mac reference file.
//
// BulkTranslateKurzweil walks a folder of the disk and its sub-folders (every directory through its whole
// cluster chain, up to its end mark) and hands each Kurzweil file to ReadKurzweil and then to the target:
// Kurzweil targets (212-214) get a plain copy of the file into a mirrored folder tree; other targets go to
// the translator of the walk's routes. A target without a translator is refused before any folder is made.
//
// .mac reference records, from the body of the file's first object: 14 leading bytes, a 16-character name at
// +14, a NUL-ended folder path at +30 (at most 256 characters, with its NUL padded to an even length) and 4
// trailing bytes; a record whose first 16-bit value is 0 ends the list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "samples/extract.h"

namespace velunor::kurzweil {

inline constexpr int32_t kSourceDisk = 13;    // a whole Kurzweil disk
inline constexpr int32_t kSourceFolder = 29;  // a folder on one

// Translates one file image (with its name block) into a non-Kurzweil target; 2 when done.
using KurzweilTranslator =
    std::function<int32_t(Asker& asker, ByteBuffer& image, int32_t target, const std::string& destFolder,
                          const std::string& sampleFolder, SampleNameTable& names, std::string& machFiveBank)>;
struct KurzweilBulkHooks {
  KurzweilTranslator translate;                      // empty: only Kurzweil targets are written
  std::function<bool(int32_t)> handles;              // the targets translate takes (empty: every one)
  std::function<std::string(int32_t)> notSupported;  // the refusal's text for a target
};

// The walk's state across nested calls: rootBlock 0 on the first call (the volume is then located).
struct KurzweilBulkState {
  int32_t rootBlock = 0;
  int32_t clusterBlocks = 0;
  std::string machFiveBank;
};

// Returns 2 when the walk finished, 1 when the user stopped it, the target was refused or the source folder
// was not found, 3 when a cancel check ended it after a file. destFolder is a host folder.
// Questions go to asker.
int32_t BulkTranslateKurzweil(const KurzweilBulkHooks& routes, Asker& asker, std::string_view devicePath,
                              const std::string& sourceName, std::string sampleFolder, std::string destFolder,
                              int32_t dirBlock, int32_t targetType, KurzweilBulkState& state, int32_t sourceKind,
                              bool nested = false);

// Lists the references of a .mac file image (with its name block) into listing, one message per record and
// "DONE" at the end; returns 1 (nothing is translated).
int32_t DumpKurzweilDisk(Asker& asker, std::string_view devicePath, const ByteBuffer& image, std::string& listing);

}  // namespace velunor::kurzweil
