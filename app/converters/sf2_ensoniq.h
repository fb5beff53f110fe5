// SoundFont presets into Ensoniq instruments: every preset becomes one instrument, written as .efa/.efe
// files into a PC folder or as files onto an Ensoniq volume.
//
// Each preset's zones are laid out on a grid of keys x velocities x 8 layers (ConfirmGigaLayerLimit); each
// rectangle of cells showing the same instrument zone becomes one wavesample. A SoundFont sample used by
// several rectangles of one preset is stored once; the later wavesamples play its data (copy-of byte 34,
// its layer in byte 36).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/soundfont/soundfont.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "foundation/names.h"

namespace velunor::giga {

// What the rectangle builder needs of the SoundFont: its pdta image (as LoadSoundFontHeaders gives it),
// the file for the sample data, and the per-preset state.
struct SoundFontEnsoniqSource {
  ByteBuffer image;
  std::string path;
  int64_t sampleData = 0;   // file offset of the first sample point
  int64_t sampleFrames = 0;  // points in "smpl"
  SoundFontChunks chunks;
  UsedNames wavesampleNames;     // over the whole file
  std::vector<int32_t> sampleMap;  // per preset: sample -> wavesample holding its data, -1 none
  std::string presetName;
};

// Loads the SoundFont's headers and pdta from path; throws Error for a damaged file.
SoundFontEnsoniqSource OpenSoundFontForEnsoniq(const std::string& path);

// One wavesample for the rectangle of grid cells at slot (keys lk..hk, velocities lv..hv). Skipped with a
// log line when the builder refuses it or the sample lies outside "smpl". Returns the wavesample number,
// 0 when none was added.
int32_t SoundFontZoneToEnsoniq(ByteBuffer& instrument, SoundFontEnsoniqSource& source, int32_t slot, int32_t lk,
                               int32_t hk, int32_t lv, int32_t hv, const SoundFontZoneGrid& grid);
// Every rectangle of equal zones of the grid into the instrument (target 192 only); the wavesamples added.
int32_t MapSoundFontZonesToEnsoniq(ByteBuffer& instrument, SoundFontEnsoniqSource& source, int32_t targetType,
                                   const SoundFontZoneGrid& grid);

// destination: a PC folder ("" = the SoundFont's own folder; a SoundFont on a CD-ROM asks for one) or an
// Ensoniq volume path ("{IMAGE}\" or "{IMAGE}\DIR"); folderBlock >= 1 names the volume directory to
// write into. 2 done; 1 cancelled (folder question, overwrite question), failed, or SFPreference not 0
// (not supported; nothing written); for a volume, the result of a failed WriteEnsoniqFile. onCdRom tells
// whether a path lies on a CD-ROM (the program's callers hand IsOnCdRom); the questions go to asker.
using CdRomCheck = std::function<bool(std::string_view)>;
int32_t SoundFontToEnsoniq(Asker& asker, const CdRomCheck& onCdRom, const std::string& destination,
                           const std::string& soundFontPath, int32_t& folderBlock,
                           bool showFinalMessage = true, std::vector<std::string>* written = nullptr);

}  // namespace velunor::giga
