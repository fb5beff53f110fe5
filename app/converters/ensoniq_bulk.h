// A directory of an Ensoniq volume and everything below it translated at once: onto a PC folder (one folder
// per directory, each instrument handed to every target) or onto an Ensoniq volume (one sub-directory per
// directory, every file copied). Names read off the volume never leave the destination folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::ensoniq {

inline constexpr int32_t kFamilyPC = 1, kFamilyAkai = 10, kFamilyEnsoniq = 12;

// The converters of targets this layer does not hold (instrument formats of higher layers), handed to the
// walk as its routes: (target type, destination folder, root destination, instrument image) -> 2 done, 1
// failed.
struct EnsoniqBulkHooks {
  std::function<bool(int32_t target)> handles;
  std::function<int32_t(Asker& asker, int32_t target, const std::string& dest, const std::string& root,
                        const ByteBuffer& image)>
      translate;
  // An instrument translated into the Akai volume "DEVICE\Partition L\VOLUME": 2 done, 1 failed.
  std::function<int32_t(const std::string& volumePath, const ByteBuffer& image)> ontoAkai;
  // Why a refused target is refused, when the layer that writes the targets can say it better (empty: the
  // walk's own text).
  std::function<std::string(int32_t target)> notSupported;
};

class EnsoniqVolume;
struct EnsoniqEntry;
// A file of a volume as an EFE image, byte for byte as stored (no repair), its header built from it.
ByteBuffer ReadEnsoniqFileAsStored(EnsoniqVolume& volume, const EnsoniqEntry& entry);

// devicePath: the source volume; sourcePath its directory ("{IMAGE}\DIR\SUB", or the volume itself);
// directoryBlock 0 finds the directory from the path. family: kFamilyPC (destPath a PC folder),
// kFamilyEnsoniq (destPath "{IMAGE}\DIR") or kFamilyAkai (destPath in an Akai partition: every directory
// becomes the volume of its name on that partition, made when missing, and its instruments are translated
// into it through the ontoAkai hook); a target with no converter is refused before anything is made. PC
// targets: 192 .efe, 193 .efa, sample-file types, 220 ASR-X, and what the hooks handle. 2 when every entry was
// visited, 1 when stopped (refused, a failure answered No, or cancelled).
// Questions go to asker.
int32_t TranslateEnsoniqDirectory(const EnsoniqBulkHooks& routes, Asker& asker, const std::string& devicePath,
                                  const std::string& sourcePath, int32_t directoryBlock, int32_t family,
                                  const std::string& destPath, const std::vector<int32_t>& targets,
                                  std::vector<std::string>* written = nullptr);

}  // namespace velunor::ensoniq
