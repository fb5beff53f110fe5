// File-level utilities for WAV and AIFF files: where the sample data starts, writing a loop ("smpl" chunk)
// into a finished WAV, splitting a stereo file into two mono files, small header-field readers, and the
// list of wave-output devices.
//
// Positions handed between these routines are 1-based file positions (the first byte is position 1); the
// data position of a chunk is its tag position + 8.
//
// "smpl" chunk as WriteWavLoop writes it (68 bytes, little-endian): "smpl", 60, manufacturer 0, product 0,
// period ns, unity note = root key, fraction 0, SMPTE 0, 0, 1 loop, sampler data 0, cue 0, type 0,
// loop start, loop end (inclusive), fraction 0, play count 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor {

class Asker;

// Data position of "data" (a name ending in "wav") or "SSND" ("aif"); 0 with the message
// "Illegal .WAV or .AIF file - can't find 'data' chunk." (put to asker) when not found.
int64_t FindSampleDataPosition(Asker& asker, const std::string& path);
// Writes the loop into a WAV file: an existing "smpl" chunk is replaced, otherwise one is appended at
// the end of the file; the RIFF size follows. Other files are left unchanged. True when written. A WAV
// file without its data chunk is told through asker.
bool WriteWavLoop(Asker& asker, const std::string& path, uint8_t rootKey, int32_t loopStart, int32_t loopEnd,
                  int32_t sampleRate);
// Writes the two channels of a stereo WAV, AIFF or Emulator X sample as two mono files.
void SplitStereoSampleFile(const std::string& source, const std::string& leftPath, const std::string& rightPath);

int64_t FindFormatPosition(Asker& asker, const std::string& path);
int32_t GetWavFormatTag(const std::string& path, int64_t formatPos);
int32_t GetWavChannels(const std::string& path, int64_t formatPos);
int32_t GetWavBits(const std::string& path, int64_t formatPos);
int32_t GetWavSampleRate(const std::string& path, int64_t formatPos);
bool HasSmplChunk(const std::string& path);
bool GetWavLoop(const std::string& path, int32_t& loopStart, int32_t& loopEnd);
// The data size; 0 (with the message "Error in reading .WAV or .AIF file." / "Error: No Wave Size") when
// there is none.
int64_t CheckWaveSize(Asker& asker, const std::string& path);
void GetLoopFromImage(const ByteBuffer& image, int32_t& rootKey, int32_t& loopStart, int32_t& loopEnd);
void SetLoopInImage(ByteBuffer& image, uint8_t rootKey, int32_t loopStart, int32_t loopEnd, int32_t sampleRate);

// One entry per wave-output device (product name, trimmed); empty when there is none.
void ListWaveOutDevices(std::vector<std::string>& names);
void ListWaveOutDevices(std::vector<std::string>& names, const std::vector<std::string>& devices);

// Walks the chunks of a HALion program image from byte offset 60 (big-endian sizes) while they are "HaSm"
// or "HaPa"; for each "HaSm" the asker's status text reads "Translating HALion Program: "<name>"" and
// "Converting Sample ", and a row of empty texts is added to the table. The walk ends at a chunk that leaves
// the image.
void CollectHalionSampleNames(Asker& asker, const ByteBuffer& program, SampleNameTable& table,
                              const std::string& programName = "");

}  // namespace velunor
