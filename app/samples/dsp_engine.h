// The sample-processing engine: one in-place edit of 16-bit sample data, either inside a sample file (the
// file is loaded, its data edited in the image and the image written back, the previous file kept as
// path + ".bak") or on raw interleaved data that the caller holds (edited in the buffer, nothing written).
//
// Where the data lies in a file, by its extension (lower case, exactly one of these):
//   .wav  "fmt " channels (chunk offset 10), bytes per sample = block align / channels; data chunk + 8,
//         length from the data chunk; little-endian
//   .aif  COMM channels (chunk offset 8) and sample size; SSND chunk + 16 + its offset field; big-endian
//   .rex  as .aif
//   .s    1 channel; count = 32-bit LE at offset 26; data = the last 2 x count bytes; little-endian
// Raw data: 1 or 2 channels, the whole buffer, in the program-wide byte order (ByteOrderMode).
// The engine edits 16-bit data only; a file of another sample width, or a data area that does not fit the
// file, is refused with an Error and nothing is written. A file with another extension is refused too.
//
// Writing back: the new image goes into a temporary file in the file's folder that is renamed over it; the
// previous file becomes path + ".bak" (an older backup of that name is replaced). When the write fails the
// file is as it was.
//
// Operation codes (the program's tool codes), with a1..a4 of ProcessArgs:
//   2054 normalize            one peak for all channels, every sample x 32767 / peak, truncated
//   2055 / 2056 Roland emphasis / de-emphasis (dsp_emphasis.h)
//   2057 invert               every sample: -32768 -> 32767, v -> -v
//   2059 crossfade loop       a1 loop start, a2 loop end, a3 channels, a4 length (frames); little-endian
//   2060 clip silence         a1 / a2 leading / trailing threshold in percent of full scale (below 0: that
//                             side is left alone); out a3 / a4 the frames removed at the start / end
//   2063 fade in              a1 length (frames), a2 > 0 looped, a3 loop start: the fade ends before it
//   2064 fade out             a1 length, a2 > 0 looped (a looped sample is not faded out)
//   2093 / 2094 truncate      WAV only: remove the first a1 frames / keep the first a1 frames
//   2097 bidirectional loop   WAV only: the loop is mirrored after a zero crossing at its end
// Any other code changes nothing and writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

namespace dspop {
inline constexpr int32_t kNormalize = 2054;
inline constexpr int32_t kEmphasis = 2055;
inline constexpr int32_t kDeEmphasis = 2056;
inline constexpr int32_t kInvert = 2057;
inline constexpr int32_t kCrossfadeLoop = 2059;
inline constexpr int32_t kClipSilence = 2060;
inline constexpr int32_t kFadeIn = 2063;
inline constexpr int32_t kFadeOut = 2064;
inline constexpr int32_t kPitchAdjust = 2071;       // sample file tool (samplefiletools.h)
inline constexpr int32_t kPadLoopEnds = 2075;       // sample file tool (samplefiletools.h)
inline constexpr int32_t kTruncateStart = 2093;
inline constexpr int32_t kTruncateEnd = 2094;
inline constexpr int32_t kBiDirectionalLoop = 2097;
}  // namespace dspop

// Bit 0 of the flags: no progress texts and no "already normalized" notice.
inline constexpr int32_t kProcessQuiet = 1;

struct ProcessArgs {
  int32_t a1 = 0, a2 = 0, a3 = 0, a4 = 0;
  bool written = false;  // out: the file was written back (file input only)
};

// The progress of both shows in the asker's status window.
// File input: loads path into buffer, edits and writes it back. Returns 2 when the operation ran, 0 when a
// fade had nothing to do. Throws velunor::Error for a file it cannot edit (nothing is written then).
int32_t ProcessSampleFile(Asker& asker, const std::string& path, ByteBuffer& buffer, int32_t operation,
                          int32_t flags, ProcessArgs& args);
inline int32_t ProcessSampleFile(Asker& asker, const std::string& path, ByteBuffer& buffer, int32_t operation,
                                 int32_t flags = 0) {
  ProcessArgs a;
  return ProcessSampleFile(asker, path, buffer, operation, flags, a);
}
// Raw input: channels (1 or 2; any other number gives an empty data area) of interleaved data.
int32_t ProcessSampleData(Asker& asker, int32_t channels, ByteBuffer& data, int32_t operation, int32_t flags,
                          ProcessArgs& args);

// Runs one operation on each file of the list (status window with the file and the percentage; a file
// that fails is reported through the non-fatal error box, whose Cancel stops the run, as does the status
// window's Cancel between files), shows "Finished processing sample files." and clears the list. Returns 2;
// 3 when the user chose Cancel at the error box: the status is closed, nothing more is shown and the list
// is kept.
int32_t ProcessSampleFiles(Asker& asker, std::vector<std::string>& paths, int32_t operation);

// Grows 16-bit data into a bidirectional loop: the loop end moves back to the nearest frame (after the loop
// start) where the first channel's sign changes, and the loop's frames follow it in reverse order with
// inverted sign. loopStart and loopEnd are frames (loopEnd the last frame played); on return loopEnd is the
// new last frame and sampleEnd the new frame count; the data after the old loop end is not kept. Throws
// velunor::Error when the loop does not lie inside the data.
void CreateBiDirectionalLoop(ByteBuffer& data, int32_t& loopStart, int32_t& loopEnd, int32_t& sampleEnd,
                             int32_t channels, bool bigEndian);

// Writes image over path through a temporary file and rename, keeping the previous file as path + ".bak"
// (an older backup is replaced). Shared by every tool that rewrites a sample file in place.
void ReplaceKeepingBackup(const std::string& path, const ByteBuffer& image);

}  // namespace velunor
