// A whole E-mu disk, or one folder of it, bank by bank: every user bank copied to another E-mu disk or to
// bank files, translated (ESi from EOS in copy mode 3; Ensoniq and other targets through the routes the
// walk is handed by higher layers), or listed into a text file. Names read off the disk never leave the destination.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::emu {

inline constexpr int32_t kBulkList = 27, kBulkEnsoniq = 12, kBulkFolder = 43;

// Converters this layer does not hold: (target, destination folder, bank image with prefix, EOS?) ->
// 2 done, 1 failed. handles tells which targets they take.
struct EmuBulkHooks {
  std::function<bool(int32_t target)> handles;
  std::function<int32_t(Asker& asker, int32_t target, const std::string& dest, const ByteBuffer& bank, bool eos)>
      translate;
  // Why a refused target is refused, when the layer that writes the targets can say it better (empty: the
  // walk's own text).
  std::function<std::string(int32_t target)> notSupported;
};

// source: "{IMAGE}" (the whole disk) or "{IMAGE}\Folder" (that folder). destination: a PC folder, or an
// E-mu disk path ("{IMAGE}" makes a folder named after the source folder, or asked, on it). Targets: 27 a
// listing saved where the file question says; 40, 43, 44 and the E-mu bank file types copies by
// EmuPreference's copy mode; what the hooks handle. Any other target is refused before anything is made.
// 2 when the walk ended (also after a No), 3 when cancelled, 1 when refused.
// Questions go to asker.
int32_t BulkTranslateEmu(const EmuBulkHooks& routes, Asker& asker, const std::string& source,
                         const std::string& destination, int32_t target, std::string* listing = nullptr);

}  // namespace velunor::emu
