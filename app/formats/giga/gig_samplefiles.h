// One .gig per pool wave and back: splitting the waves of a .gig into one-sample .gig files (folder X beside
// X.gig, files 0.gig, 1.gig, ...) so that each can be edited by itself, and importing the first wave of each
// of those files back into X.gig's pool, in pool order, each keeping its sample group.
#pragma once

#include <cstdint>
#include <string>

#include "formats/giga/gigedit.h"

namespace velunor::giga {

// The folder of the one-sample files of path: beside it, named like it without its extension.
std::string GigaSampleFilesFolder(const std::string& path);

// Writes pool wave i of path into <folder>/i.gig (replacing a file of that name through a temporary file;
// nothing else in the folder is touched): one instrument "Inst i" with one full-range region (two
// sub-regions for a stereo wave), the wave copied as it is but for its sample group (0, the file's only
// group). Cancel stops after the current file. Returns the number of files written.
int32_t SplitGigaSamplesIntoFiles(Asker& asker, const std::string& path, const GigaWaveHook& afterWave = {});

// Rewrites path with pool wave i taken from the first wave of <folder>/i.gig (block align set to channels x
// bytes per sample, the source's sample group kept); the pool table, pool size, checksums and RIFF size
// follow, instruments are untouched. Every file is checked to hold a wave before anything is written: a
// missing or broken one leaves path unchanged with a message. Cancel between waves leaves it unchanged.
GigaEditResult ImportSamplesIntoGiga(Asker& asker, const std::string& path, const GigaWaveHook& afterWave = {});

}  // namespace velunor::giga
