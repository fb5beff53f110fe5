// ASR-X "1-SOUND" files from Ensoniq instruments (EFE images): one .sou file in a folder "sounds" and one
// AIFF file per wavesample with data in the folder "WAVES" beside it, which the .sou names as
// "..\WAVES\NAME.AIF". All numbers big-endian; n waves (the present wavesamples 1 to 127 in order), r
// offset-table entries (present slots 0 to 127, at least 16), L present layers, w AIFF files:
//
//   0 offset S of SOU1 | 4 "PRG1" 24 "OFST" 0 32 68 M 36 | 36 "PGP1" name (12) ... | 68 8 + 4r "OFST"
//   76 r LYR1 offsets | 76 + 4r  n LYR1 chunks (180) | M  MAP1: size, "MAP1", L layer maps (194), 64 zeros
//   S  SOU1 (20) | S + 20  n SMP1 records (52) | then w wave-file references (54)
//
// LYR1 chunk: the wavesample's parameters (filters, level, pan, LFO, modulation sources, three envelopes
// reshaped into the ASR-X form) with velocity range, delay and mono mode from its layer. AIFF: COMM (mono,
// 16 bits, the rate from the pitch word), INST (sustain loop), MARK (loop start, end), SSND (the data as
// stored, already 16-bit big-endian) and an APPL "ENSQ" chunk with the pitch word and loop mode.
//
// Everything is built in memory first; a corrupt instrument leaves no file and no new folder behind, and the
// files are written through temporary files.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::ensoniq {

// One LYR1 chunk (180 bytes) from a 288-byte wavesample header; 2 built, 1 when a field is out of range
// (a modulation source above 15, an LFO rate above 99).
int BuildASRXLayer(const ByteBuffer& wavesample, ByteBuffer& lyr1, int waveIndex);
int MapEnsoniqModSource(int code);  // -1 above 15
int MapEnsoniqLFORate(int rate);    // -1 above 99
// (262 - root key) x 256 + the correction for the rate code, in 1/256 semitone; -1 for a code above 98.
int32_t GetASRXPitchWord(int rootKey, int rateCode);
// The AIFF path of wave file count (0 based) of the .sou at souPath, in the WAVES folder beside "sounds".
std::string MakeASRXWaveFileName(const std::string& souPath, int count);

// The sound built in memory: the .sou bytes and each wave file's path (from MakeASRXWaveFileName, taken
// names skipped) and bytes. A corrupt instrument throws err::kBadFormat with the message to show.
struct ASRXSound {
  ByteBuffer sou;
  std::vector<std::pair<std::string, ByteBuffer>> waves;
};
ASRXSound BuildASRXSound(const ByteBuffer& image, const std::string& souPath);

// Every path may take an ASR-X sound (the target test of the translations).
inline bool IsASRXSoundFile(const std::string&) { return true; }

// Writes the sound of image into chosenFolder (its "sounds" and "WAVES" folders are made; a folder that is
// itself named sounds takes the .sou and gets WAVES beside it). souPath receives the .sou path. 2 written,
// 1 not (the reason shown). showMessage: the closing message.
// The closing message and the reason go to the asker.
int WriteASRXSound(Asker& asker, const std::string& sourcePath, const ByteBuffer& image, bool showMessage,
                   const std::string& chosenFolder, std::string* souPath = nullptr);

}  // namespace velunor::ensoniq
