// Single-sample conversion: one sound file (or a sample already read into memory from a Macintosh disk)
// becomes a sound file of another sample format.
//
//   targets   198 .wav, 199 .aif, 200 .s, 210 .eos, 217 .ksf, 240 .snd, 309 .ebl, 374 .afs, 350 .mp3;
//             flavour 237 (XV-5080: numbered files, emphasis), 305 (Fantom: smplNNNN.wav), 232 (S5000)
//   sources   a PC path (absolute POSIX path): .wav .aif .s .ksf .snd .afs .ebl, anything else typed by its
//             content; in memory: Source "AIFF" / "WAVE" / "SND" with the image in Buffer, Second "Sd2f"
//             (Buffer the data fork, Buffer2 the resource fork) or "SFIL" (a SampleCell sample file)
//   options   & 0x1FF the header flavour; 0x200 write into the temporary folder; 0x2000 overwrite without
//             asking; the whole value 1 skips the right half of an Akai pair whose left half exists
//
// The data reaches the DSP steps in host (little-endian) order whatever the source's order; 8-bit data
// changes sign between the WAV (unsigned) and AIFF (signed) families and is never byte-swapped. Sources of
// 24 or 32 bits keep their width into WAV and AIFF targets and become 16 bits for the others; floating-
// point data always becomes 16 bits. Every file appears complete or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/fantom_index.h"
#include "samples/sampleinfo.h"

namespace velunor {

class Asker;

enum class SingleResultKind {
  kWritten,     // path: the file written (for MP3 the temporary WAV's path; the MP3 beside it)
  kInBuffers,   // the image stays in the buffers, or the right half of an Akai pair was skipped
  kNoData,      // a SampleCell sample file without sample data (Buffer cut to 8 bytes)
  kNotWritten,  // the target-file check refused the file; path: the planned path
  kFailed,      // an error (the error box has been shown)
  kCancelled,   // the user stopped the MP3 encoder: neither the MP3 nor its temporary WAV is left; path: the WAV's
};

struct SingleResult {
  SingleResultKind kind = SingleResultKind::kFailed;
  std::string path;
  bool written() const { return kind == SingleResultKind::kWritten; }
};

// Source and TargetType are in/out (a .ksf that refers to another file sets Source to it; 350 becomes
// 198). An empty second for a PC path asks for the result in the buffers.
SingleResult SingleSampleConvert(Asker& asker, std::string& source, const std::string& second, int32_t mode,
                                 int32_t& targetType, ByteBuffer& buffer, ByteBuffer& buffer2,
                                 int32_t options = 0);

// The same, with every error thrown (velunor::Error) instead of shown; used where the caller has its own
// error handling (the translation drivers, the probe).
SingleResult SingleSampleConvertOrThrow(Asker& asker, std::string& source, const std::string& second,
                                        int32_t mode, int32_t& targetType, ByteBuffer& buffer, ByteBuffer& buffer2,
                                        int32_t options = 0);

// Converts the PC file at path into folder (its own folder when empty) with the options; returns the file
// the user gets (for 350 the MP3). Throws velunor::Error on failure and when the file was not written, and
// Cancelled when the user stopped the MP3 encoder.
// A Fantom file (flavour 305) takes the next number above those the folder holds and fantom names.
std::string ConvertSingleFile(Asker& asker, const std::string& path, int32_t targetType,
                              const std::string& folder = {}, int32_t options = 0, const FantomIndex& fantom = {});

// Writes header, data and trailer into path through a temporary file in its folder (WriteSampleData with the
// option), so that the file appears complete or not at all.
void WriteWholeSampleFile(Asker& asker, const std::string& path, SampleInfo& record, ByteBuffer& header,
                          ByteBuffer& data, ByteBuffer& chunk, int32_t fileType, int32_t option = 0);

// The key range and base name of a program built from single sample files. 1 when the list holds no
// sample file, else 2.
int32_t GetSingleSampleProgramOptions(const std::vector<std::string>& files, int32_t loKeyIn, int32_t hiKeyIn,
                                      int32_t& count, int32_t& mapping, int32_t& loKey, int32_t& hiKey,
                                      int32_t& loKeyMinus1, std::string& baseName);

// With the setting SSC_Split 1, every sample file of the list that the splitter cuts is replaced by its
// pieces, which follow the other files at the end of the list (no duplicates); pieces lists them.
void SplitSingleSampleFiles(std::vector<std::string>& files, std::vector<std::string>& pieces, bool flag);

}  // namespace velunor
