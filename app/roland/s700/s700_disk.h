// Whole S-700 disks (or a volume, or the disk's "Volumes", "Performances" or "Patches" folder) translated
// object by object: each object read into an object image and handed to the target's translation. Sample
// file targets go through the S-700 sample step (s700_extract.h); instrument targets through the
// translator the caller passes (the translation layer's), without which they are refused.
// Also the reduction of a performance to the patches a driver builds, the group report lines and the name
// filter.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "roland/roland_options.h"
#include "roland/s700/s700_extract.h"

namespace velunor::roland {

// Kind codes of the disk's folders.
inline constexpr int32_t kS700VolumesFolder = 65, kS700PerformancesFolder = 66, kS700PatchesFolder = 67;

// (the walk's asker, image, destination folder, target type, the run's tables) -> 2 done, 1 failed.
using RolandImageTranslator = std::function<int32_t(Asker& asker, ByteBuffer& image, std::string& dest,
                                                    int32_t target, RolandExtractRun& run)>;

// 2 done, 1 stopped by the user or a failure. Instrument targets go through translate (refused when empty).
// The run's options and the asker of their questions come from the caller.
int32_t TranslateRolandDisk(const std::string& devicePath, std::string& dest, int64_t recordLocation,
                            int32_t sourceKind, int32_t target, const RolandOptions& options, Asker& asker,
                            const RolandImageTranslator& translate);
int32_t RolandReCur(const std::string& devicePath, std::string& dest, int32_t sourceKind, int32_t target,
                    const RolandOptions& options, Asker& asker, const RolandImageTranslator& translate);

// False for names beginning "---:", "   :", "___:", "===:" or "***:" unless the setting DisAllow---: is 0.
bool AllowRolandObjectName(const std::string& name, const RolandOptions& options);
bool AllowRolandObjectName(const std::string& name);  // with the store's setting as it is now

// Three rows of 48: row 0 the patch of a part, rows 1 and 2 its bytes 96 + k and 128 + k.
using RolandPartTable = std::array<std::array<int32_t, 48>, 3>;
// True when some MIDI channel of the performance has two or more parts on; the patches a driver builds
// one by one go into patchOrder (each once).
bool CompressRolandPerformance(const ByteBuffer& image, RolandPartTable& parts, std::vector<int32_t>& patchOrder,
                               int32_t performance, int32_t target, const RolandOptions& options);
// With the store's PreventPerfCompress as it is now.
bool CompressRolandPerformance(const ByteBuffer& image, RolandPartTable& parts, std::vector<int32_t>& patchOrder,
                               int32_t performance, int32_t target);

// Adds one group's block to a report text.
void AppendRolandGroupReport(const ByteBuffer& image, const std::string& groupName, std::string& report,
                             int32_t groupIndex);

}  // namespace velunor::roland
