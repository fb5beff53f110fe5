// EXS24 instruments, HALion programs and Kontakt instruments into .gig files, one Giga instrument each.
//
// The three share one way of filling the file's wave pool: every sample the source names is looked for
// (the search the run opens, GigaConversionRun::openSampleSearch), converted on its own into a 16-bit pool wave
// and linked by the sub-regions of the zones that play it. A sample that cannot be found or read gets no
// wave: its zones are left out (no region plays a wrong wave) and the file's alerts say so. The finished
// file ends with the pool table, the wave pool and the checksum table, and is put in place only when it is
// complete; a failed conversion leaves nothing behind.
//
// Key map planes: 0 the pool wave, 1 the zone (its index among the source's zones), 2 the wave's channels
// less one, 3 a family reference, 4 as plane 2 (the right half of a stereo wave wants a layer of its own
// where a key mixes mono and stereo waves).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "converters/togiga/giga_frame.h"

namespace velunor::togiga {

// Answers of the question about a sample found elsewhere than its reference says (custom box kinds 1 and
// 2).
inline constexpr int32_t kRefYes = 6, kRefYesToAll = 8, kRefNo = 7, kRefSkip = 9, kRefSkipAll = 10;

// What a caller hands over with a source that it made itself (a copy read from another medium): the files
// it created for this conversion, removed when the conversion ends, whatever its outcome. Nothing else is
// ever removed, whatever the source file says of itself.
struct GigaTemporaryFiles {
  std::vector<std::string> files;
};

// The Cancel button while a conversion below pools its samples ends it with kGigaFailed and
// run.cancelPressed set; nothing is written.
//
// The EXS24 instrument at source into destFolder/<file name>.gig. Settings: EXSNames (1: the instrument
// takes the header's name), GigaFormat, ReplaceCharCaseSensitive and CatalogDisk (the search). Samples found
// elsewhere than their chunk says are offered for relinking (Yes, Yes to All, Skip, Skip All, Rename,
// Cancel); a relinked instrument is written back once at the end (temporary file and rename), as it was
// loaded but for the relinked sample chunks.
int32_t EXSToGigasampler(const std::string& source, const std::string& destFolder, GigaConversionRun& run,
                         bool showFinished = true, const GigaTemporaryFiles* temporary = nullptr);

// The HALion program at source (a ".fxp" file whose byte 64 or 67 is 248) into destFolder: one zone per
// sample chunk, one pool wave per distinct sample file, used where the program says (no search).
int32_t HALionToGigasampler(const std::string& source, const std::string& destFolder, GigaConversionRun& run,
                            bool showFinished = true);

// The Kontakt instrument (.nki) at source into destFolder: one zone and one pool wave per zone of the
// instrument whose sample is a WAV or AIFF file (other kinds are left out with an alert). A sample found
// elsewhere is offered for relinking (Yes, Yes to All, No, Cancel); Yes and Yes to All rewrite the
// reference in the instrument, which is saved once at the end.
int32_t KontaktToGigasampler(const std::string& source, const std::string& destFolder, GigaConversionRun& run,
                             bool showFinished = true);

}  // namespace velunor::togiga
