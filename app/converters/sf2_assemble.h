// A SoundFont bank assembled from sampler objects: one preset per Ensoniq instrument (.efe/.efa), per
// program of an Akai S1000/S3000 volume image (.ak1/.ak3/.img) or per preset of an EOS bank (.e4b/.eos) or
// E3/E3X/ESi bank (.e3b/.e3x/.esi; a stereo sample gives its first channel), one SoundFont instrument behind
// it with one zone per wavesample, keygroup zone or voice zone, every sample's data stored once.
//
// File: the head of WriteSoundFontHeader, the sample data (16-bit little-endian, each sample followed by
// 46 zero points), then the pdta list (phdr pbag pmod pgen inst ibag imod igen shdr); written to a
// temporary file beside the target and renamed when complete.
#pragma once

#include <cstdint>
#include <string>

namespace velunor {
class Asker;
}

namespace velunor::giga {

// The number of presets written. Throws Error for a source it cannot read or one that holds nothing. A long
// load of the source shows in the asker's status window.
int32_t AssembleSoundFont(Asker& asker, const std::string& sourcePath, const std::string& outPath);

}  // namespace velunor::giga
