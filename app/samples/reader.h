// Reading the header of a sample file (or of a file image in memory) into a SampleInfo: RIFF/WAVE with its
// "fmt ", "data", "smpl" (generic, Akai S5000, MachFive) and Roland "RLND" chunks; FORM/AIFF with COMM,
// SSND, INST, MARK and the MachFive APPL chunk; and the fixed headers of Pulsar .s, MPC .snd, Korg .ksf,
// Emulator X .ebl, Alesis Fusion .afs and the Sound Designer resource fork.
//
// Chunk walks step over RIFF/IFF pad bytes (see riffwalk.h). The "smpl" pitch is read with the standard
// meaning: pitch = unity note + fraction / 2^32 semitones; a fraction of half a semitone or more is reported
// as the next key and a negative fine tune, so FineTune lies in -50..50.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/sampleinfo.h"

namespace velunor {

// Fills record from the file at name, or, when name is empty, from the image in buffer. fileType is in/out:
// -1 asks the routine to find it (GetFileType of foundation/identify.h; a type that nothing here reads gets
// the defaults). chunkPos is in/out: for a buffer the offset at which the chunk walk starts (0 means 12); a
// file read sets it to 12.
// Returns true when the header was read; on an error in a file read the log gets "Error in GetWAVInfo;
// Error Description " + the description, the record keeps what was filled so far and false is returned.
// Errors while parsing a buffer are thrown (velunor::Error).
bool GetWAVInfo(const std::string& name, const ByteBuffer& buffer, SampleInfo& record, int32_t& fileType,
                int32_t& chunkPos);
inline bool GetWAVInfo(const std::string& name, SampleInfo& record) {
  int32_t type = -1, pos = 0;
  return GetWAVInfo(name, ByteBuffer{}, record, type, pos);
}

// True for the file types whose header a file read understands (others get the defaults). A file of one
// of these types without sample data is a failure.
bool IsReadableSampleType(int32_t fileType);

// The buffer form (throws velunor::Error on a truncated or malformed image).
void ParseSampleHeader(const ByteBuffer& buffer, SampleInfo& record, int32_t fileType, int32_t chunkPos);

// Root key and fine tune from the "smpl" chunk at chunkOffset.
void ReadSmplPitch(const ByteBuffer& bytes, int64_t chunkOffset, SampleInfo& record);

// Offset of the id field of the marker with that id in the MARK chunk at markOffset; 0 when absent.
int64_t FindAiffMarker(const ByteBuffer& bytes, int64_t markOffset, int32_t markerId);

// Standalone AIFF loop reader (chunk offsets of INST, COMM, MARK and SSND; 0 for a missing chunk).
// state: 1 looped, 0 not, 2 a sustain play mode of 0 was seen.
void GetAiffLoopPoints(const ByteBuffer& bytes, int64_t inst, int64_t comm, int64_t mark, int64_t ssnd,
                       int32_t& loopStart, int32_t& loopEnd, int32_t& state);

}  // namespace velunor
