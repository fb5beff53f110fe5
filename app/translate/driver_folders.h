// Destination and sample folders of a translation. GetEXSDir settles the folder into which the output
// object writes (and, by source type, the object's name); GetTargetSampleFolder the folder into which the
// sample step writes. Both create the folders they name.
//
// Fantom targets: a card root (the card rule of roland::IsFantomCardRoot: a mount point, or a folder that
// already holds the card's "Roland" and "Tmp" folders) is set up as a card and gives <root>/Roland/Snd/ with
// samples in <root>/Roland/Smpl/; any other folder is an archive folder: <folder>/Snd/ with the next free
// fansNNNN.svd and samples in <folder>/smplNNNN/; a folder named *.svd is that archive file. Paths are host
// paths; folders end in '/'.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "translate/translate_options.h"

namespace velunor {

// With the run's folder options; the forms without them read the settings at the call. The questions (a
// Fantom card to format, a folder that exists) go to the caller's asker.
std::string GetEXSDir(Asker& asker, const std::string& objectPath, const ByteBuffer& sourceBuffer,
                      std::string& objectName, int32_t sourceType, int32_t targetType, int32_t uniqueMode,
                      const std::string& baseFolder, const FolderOptions& options);
std::string GetEXSDir(Asker& asker, const std::string& objectPath, const ByteBuffer& sourceBuffer,
                      std::string& objectName, int32_t sourceType, int32_t targetType, int32_t uniqueMode,
                      const std::string& baseFolder);

std::string GetTargetSampleFolder(const std::string& destFolder, int32_t targetType, const std::string& objectName,
                                  const std::string& baseFolder, const FolderOptions& options);
std::string GetTargetSampleFolder(const std::string& destFolder, int32_t targetType, const std::string& objectName,
                                  const std::string& baseFolder);

// What a destination held before a translation made its folders: the folders listed and their entries
// (paths normalized, without a trailing '/').
struct FolderSnapshot {
  std::set<std::string> listed, entries;
  void Take(const std::string& folder);
};

// Undoing a failed translation: the files given (those this run wrote) are removed, then each folder given
// (deepest first) that the snapshot shows as new (its parent was listed without it) and that is then empty.
// Nothing else is touched.
void RemoveFoldersMade(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                       const FolderSnapshot& before);

}  // namespace velunor
