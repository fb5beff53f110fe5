// The sampler chunks that go into WAV and AIFF files, and three edits of sample files on disk.
//
// "smpl" chunk as built (offsets from the tag, little-endian):
//   0 "smpl"  4 size (36 no loop, 60 one loop, 78 Akai S5000)  8 manufacturer  12 product
//   16 sample period ns  20 unity note  24 pitch fraction  28 SMPTE format  32 SMPTE offset
//   36 loop count  40 sampler-data size  44 cue id  48 loop type  52 loop start  56 loop end (inclusive)
//   60 fraction  64 play count  [68.. Akai S5000 sampler data / Giga "3gix" chunk]
// The pitch uses the standard encoding: pitch = unity + fraction / 2^32 semitones, 0 <= fraction < 1.
//
// AIFF marker (16 bytes, big-endian): id, position, name length 8, "beg_loop"/"end_loop"/"smpstart", pad.
// "acid" chunk (32 bytes): "acid", 24, flags, root note, 0x00 0x80, 4 zero bytes, beats, 4, 4, tempo float.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/sampleinfo.h"

namespace velunor {

class Asker;

struct SmplPitch {
  uint32_t unity;
  uint32_t fraction;
};
// The unity note and pitch fraction of (root key, fine tune in cents): pitch p = root + fine / 100,
// unity = floor(p), fraction = (p - unity) * 2^32 rounded. Limited to notes 0..127.
SmplPitch EncodeSmplPitch(int32_t rootKey, int32_t fineTune);

// Builds the trailing chunks of a WAV: the "smpl" chunk for the flavour and, when mode is 1 and the
// comment-tag settings ask for it, a LIST/INFO chunk.
void BuildSmplAndInfoChunks(ByteBuffer& chunk, int32_t mode, const SampleInfo& record, int32_t flavour);
// Appends one INFO entry (id, size, text, pad to even) and grows the LIST size at listOffset + 4.
void AddInfoSubchunk(ByteBuffer& chunk, int64_t listOffset, const std::string& id, const std::string& text);
// Appends loop markers (beg_loop at position, end_loop at endPosition) to the MARK chunk that starts at
// markOffset, creating it when the header still ends there; endPosition -1 adds the "smpstart" marker (id 2).
void AddAiffMarker(ByteBuffer& header, int64_t markOffset, int32_t position, int32_t endPosition);
// Gives a WAV file the "acid" chunk of the ACID settings (replacing an existing one). Returns 2.
int32_t AddACIDChunk(Asker& asker, const std::string& path, int32_t fileType);
// Writes the record's pitch and loop into the file's "smpl" chunk (adding one when missing). Files that
// do not read as WAV are left alone. The file is replaced safely, never deleted first.
void UpdateWAVSmplChunk(const std::string& path, const SampleInfo& record, int32_t fileType);
// Joins "<stem>-L.<ext>" and its right partner into the stereo file "<stem>.<ext>" and returns its path;
// "" when the user declines to overwrite an existing file, nothing when the user cancels there. Throws
// velunor::Error when the pair cannot be merged (no "-L" stem, different formats, not mono).
std::optional<std::string> MergeStereoPair(Asker& asker, const std::string& leftPath, const std::string& rightPath);

}  // namespace velunor
