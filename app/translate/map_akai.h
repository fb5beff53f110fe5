// Loose sample files mapped into one Akai program with its samples, as a volume image: one keygroup per
// sample (or per stereo pair: its left and right halves in two zones panned -50 / +50), spread over the
// keyboard by the single-sample mapping settings:
//   RootKeyPlace (1)           1: each sample on its root key (its sampler chunk, else a note in its name,
//                              else 60); otherwise on the lowest key of its range
//   SSM_KeysPerSample (0)      0: ranges spread between the roots; n: n keys per sample from key 0 up
//   SSM_SpanPercentage (50)    where between two roots one range ends and the next begins
//   SSM_StereoCombine (1)      files named as left and right halves ("-L"/"-R", " L"/" R", "_L"/"_R") share
//                              a keygroup; SSM_StereoCombinePrompt (0) asks first
//   SSM_WriteNoKeyTrack (0)    1: the zones do not follow the keyboard
// The objects are S1000 or S3000 by AkaiPreference ("35" S1000).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor {

// table: one tab-separated line per sample (name, root key, fine tune, sample rate, loops, loop start, loop
// end) for the window to copy. 2 done, 1 when no file gave a sample (reported). The questions (a stereo
// pair to combine, those of the sample conversions) go to asker.
int32_t MapSingleSamplesToAkai(Asker& asker, const std::vector<std::string>& files, const std::string& programName,
                               ByteBuffer& image, std::string& table);

}  // namespace velunor
