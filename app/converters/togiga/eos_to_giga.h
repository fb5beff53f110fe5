// E-mu banks into .gig: the EOS converter and the sample pooling the E3/ESi converter shares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "converters/togiga/giga_frame.h"
#include "foundation/bytebuffer.h"
#include "foundation/names.h"

namespace velunor::togiga {

inline constexpr int32_t kGigaNoSamples = 0;
inline constexpr int32_t kGigaCancelled = DriverResultNumber(Outcome::Cancelled);
inline constexpr int32_t kEmuSampleNumbers = 1000;

// The E-mu samples in the pool: per E-mu sample number its pool wave (-1 none) and channels (0 none).
struct EmuGigaSamples {
  std::vector<int32_t> pool = std::vector<int32_t>(kEmuSampleNumbers, -1);
  std::vector<int32_t> channels = std::vector<int32_t>(kEmuSampleNumbers, 0);
  std::vector<int32_t> poolChannels;  // per pool wave
  UsedNames names;
};

// Puts the E-mu sample header at header into the pool as E-mu sample number. An EOS header starts at its
// "E3S1" tag; an untagged (E3/ESi) header counts its fields from 9 bytes before. A header of no channels,
// of rate 0 or whose data lie outside the image is skipped with an alert line; false then.
bool AddEmuSampleToGigaPool(GigaPool& pool, const ByteBuffer& image, int64_t header, int32_t number,
                            EmuGigaSamples& samples, std::string& alerts);

// Converts the EOS bank image (FORM at 0 as saved, or behind its 512-byte name block) into destFolder:
// one instrument per preset that places a zone, 128 per file. Results: 2 done (run.written empty when no
// preset placed a zone), 1 failed or refused, 3 cancelled (the presets so far are written), 0 the bank
// holds no sample. The image is emptied.
int32_t EOSToGigasampler(const std::string& source, ByteBuffer& image, const std::string& destFolder,
                         GigaConversionRun& run, bool showFinished = false);

}  // namespace velunor::togiga
