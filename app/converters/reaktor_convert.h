// Akai S1000/S3000 programs and Ensoniq EPS/ASR instruments written as Reaktor sample maps: one map per
// layer of the source, each key run that plays one sample an entry carrying the sample itself (keys without
// a sample get a short silent "blank.wav" entry).
//
// The byte order of every field and float of a map is the setting ReaktorType (section Settings): 0
// little-endian (head flag 0), anything else big-endian (flag 1).
//
// Akai: the program is the volume's first directory entry; each zone's sample goes into the first layer
// whose keys over the keygroup's range are all free. Maps: "<target>/<program> Layer N.map" for a folder
// target; a file target is used as it is for one layer, "<target less .map> Layer N .map" for several.
// Ensoniq: each layer of the first patch that maps a wavesample gives "<folder>/<name> Layer N.map"; its 88
// keys are written from key 21 up.
//
// Every map is built whole in memory before anything is written, then put in place through a temporary
// file: a damaged source leaves no map behind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::reaktor {

inline constexpr int32_t kMapDone = 2;
inline constexpr int32_t kMapFailed = 1;

struct ReaktorMapRun {
  int32_t result = kMapDone;
  std::vector<std::string> written;
  std::string error;  // the failure's description
};

// target: a folder, or the map file to write. image: an Akai volume image (directory first). 2 done (also
// when the user declined the overwrite of a later layer), 1 after an error (shown) or when nothing was
// written because the first map was refused.
int32_t AkaiToReaktorMap(Asker& asker, const std::string& target, const ByteBuffer& image, bool showFinished,
                         ReaktorMapRun* run = nullptr);
// image: an Ensoniq instrument as an EFE image. Results as AkaiToReaktorMap; 0 when the target gives no
// folder to write into.
int32_t EnsoniqToReaktorMap(Asker& asker, const std::string& target, const ByteBuffer& image, bool showFinished,
                            ReaktorMapRun* run = nullptr);

}  // namespace velunor::reaktor
