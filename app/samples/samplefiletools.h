// Tools that rewrite or cut whole sample files (WAV and AIFF with 16-bit data): pitch adjustment by
// resampling, making up the data after a loop end, replacing a file's sample data, and splitting a file into
// slices at its silences. Every rewritten file goes through a temporary file in its folder that is renamed
// over it when complete, so a failed write leaves the file as it was.
//
// Settings (section "Setup"): LoopEndBuffSize (16) frames wanted after the loop end; SSC_SplitTime (100)
// milliseconds of silence that end a slice; SSC_SplitThreshold (0) the highest absolute sample value that
// counts as silence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/sampleinfo.h"

namespace velunor {

class Asker;

// Resamples each listed file's data from its rate to targetRate (each channel on its own) and writes it back
// with the header's rate unchanged, so the sample plays at another pitch; the loop points follow the data.
// Status window per file; a failing file goes to the non-fatal error box (Cancel stops), as does the status
// window's Cancel between files. Ends with "Finished pitch adjusting sample files."; the list is kept.
// Returns 2; 3 when the user chose Cancel at the error box (the status is closed, nothing more is shown).
int32_t PitchAdjustSampleFiles(Asker& asker, const std::vector<std::string>& paths, int32_t targetRate);
// The sample-tool menu's slicing, stereo-splitting and mono-combining entries: each reads every listed
// file's sample header (a header that cannot be read is logged and the file passed over), writes nothing,
// empties the list and returns 2.
int32_t SliceSampleFilesTool(std::vector<std::string>& paths);
int32_t SplitStereoFilesTool(std::vector<std::string>& paths);
int32_t CombineMonoFilesTool(std::vector<std::string>& paths);
// One file of the list (errors are thrown: velunor::Error, the file untouched).
void PitchAdjustSampleFile(const std::string& path, int32_t targetRate);
// The rate to resample to so that the sample sounds cents higher at its own rate.
int32_t PitchTargetRate(int32_t rate, int32_t cents);

// Replaces the sample data of a WAV or AIFF image (loaded from path when path is not empty, and then written
// back there) by data, and brings the header sizes in line. record receives the image's description.
void ReplaceSampleData(const std::string& path, ByteBuffer& image, SampleInfo& record, const ByteBuffer& data);

// Makes the data after each listed looped file's loop end exactly as long as the loop (at most
// LoopEndBuffSize frames), cutting what is longer and filling from the loop start what is shorter. Ends
// with "Finished insuring data after Loop End." and clears the list. Returns 2; 3 when the user chose
// Cancel at the non-fatal error box of a failing file (the status is closed, nothing more is shown and the
// list is kept).
int32_t PadLoopEnds(Asker& asker, std::vector<std::string>& paths);
// One file with frames of data wanted after the loop end; true when the file was rewritten (errors thrown).
bool PadLoopEnd(const std::string& path, int64_t frames);

// Writes the slices of a sample file between its silences as files named after it with " Index " + k
// before the extension (in the temporary folder when toTemp is set, else beside the file), and lists them in
// slices. A file in which no silence is long enough gives no slices.
void SplitSampleIntoSlices(const std::string& path, std::vector<std::string>& slices, bool toTemp);

}  // namespace velunor
