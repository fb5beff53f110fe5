// The translation drivers of this folder. Each returns 2 when it has ended and the drop goes on, 1 when
// the caller should stop the rest of the drop (cancelled, refused target, no output object).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "translate/driver_output.h"

namespace velunor {

// An SFZ instrument (source type 345): its regions become zones over its prepared samples.
int32_t SFZToEXS(const std::string& sourcePath, std::string& destPath, std::vector<std::string>& selection,
                 int32_t& fileLocation, int32_t targetType, void* extra, std::unique_ptr<OutputObject>& out,
                 bool& showFinished);

// A SoundFont 2 file (206): one object per preset (SFPreference 0) or per instrument; presetPosition > 0
// translates the preset whose header lies at that file position alone.
int32_t SoundFontToEXS(const std::string& sourcePath, std::string& destPath, int32_t fileLocation,
                       int32_t presetPosition, int32_t targetType, std::unique_ptr<OutputObject>& out,
                       bool showFinished = true);

// An E-mu EOS bank (210): one object per preset, links followed once per top-level preset. image holds the
// bank (with or without its 512-byte name block) or is empty: then it is loaded from sourcePath.
int32_t EOStoEXS(const std::string& sourcePath, std::string& destPath, ByteBuffer& image, int32_t fileLocation,
                 int32_t targetType, std::unique_ptr<OutputObject>& out, bool showFinished = true);

// A Kurzweil file (212-214): one object per program. sourcePath is a PC file (loaded into image, which
// then holds it behind a name block) or a device path whose file the caller read into image (with or
// without its name block); programPosition > 0 translates the program object at that position of the
// file alone. A corrupt object walk ends with the error box.
int32_t KurzweilToEXS(const std::string& sourcePath, std::string& destPath, ByteBuffer& image, int64_t programPosition,
                      int32_t fileLocation, int32_t targetType, std::unique_ptr<OutputObject>& out,
                      bool showFinished = true);

}  // namespace velunor
