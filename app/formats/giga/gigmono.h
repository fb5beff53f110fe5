// Stereo .gig files into mono ones: every stereo pool wave mixed down to one channel and every region that
// splits on the sample channel keeping only its left-channel sub-regions. The wave and instrument steps are
// also what the instrument extraction uses.
//
// Regions, sub-regions and the chunks after a wave's data are found by their tags and each list is rebuilt
// with its own size, so that files of other writers convert alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/giga/gigedit.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::giga {

inline constexpr int32_t kGigaToMono = 2076, kGigaToStereo = 2077;

// A stereo wave list (from its "LIST" tag) becomes mono: compressed data is decoded first, each frame is
// (left x wl + right x wr) / (wl + wr) (1/0 and 0/1 take one channel as it is), the ewav chunk goes, every
// other chunk stays. A wave that is not stereo is left alone; a stereo wave that is not 16-bit is a format
// error. The weights must not sum to 0.
void ConvertGigaWaveToMono(Asker& asker, ByteBuffer& wave, double wl, double wr);

// One instrument list (from its "LIST" tag): each region with a sample-channel dimension loses it and keeps
// the sub-regions of the left channel (pan centred), their pool indices closing up; the other dimensions keep
// their order with first bits and masks recomputed. poolIndexOffset: the pool indices' offset from the 3lnk
// tag (52, or 76 in version 3). Other regions stay as they are.
void ConvertGigaInstrumentToMono(ByteBuffer& instrument, int32_t poolIndexOffset);
// The same for every instrument of a whole lins list.
void ConvertGigaInstrumentListToMono(ByteBuffer& lins, int32_t poolIndexOffset);

// Writes the mono version of the .gig at path to out (a temporary file renamed into place). A file without
// stereo waves writes nothing (message set); Cancel between waves leaves no file.
GigaEditResult ConvertGigaFileToMono(Asker& asker, const std::string& path, const std::string& out, double wl,
                                     double wr, const GigaWaveHook& afterWave = {});

// Where the mono file of path goes: beside it without a target flag, else in targetFolder, in the subfolder
// of path relative to sourceRoot when it lies deeper; the name is path's without extension + " MONO.gig".
std::string GigaMonoTarget(const std::string& path, const std::string& targetFlag, const std::string& targetFolder,
                           const std::string& sourceRoot);

// The tool behind "To Mono" (2076): converts each file with the weights of the settings StereoToMonoLeft and
// StereoToMonoRight (percent; 100/0 when they sum to 0), with progress and Cancel, and ends with one message.
// "To Stereo" (2077) is not supported and says so. Returns 2 and clears the list.
int32_t ConvertGigaFilesMonoStereo(Asker& asker, std::vector<std::string>& files, int32_t code,
                                   const std::string& targetFlag, const std::string& targetFolder,
                                   const std::string& sourceRoot);

}  // namespace velunor::giga
