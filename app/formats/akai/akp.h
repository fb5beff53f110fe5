// S5000/S6000 program files (.akp): a RIFF form "APRG" holding the program chunks ("prg ", "out ", "tune",
// two "lfo ", "mods") and one "kgrp" container per keygroup ("kloc", three "env ", "filt", four "zone").
// Samples are .wav files beside the program, named by each zone.
//
// Written files have their chunks at fixed offsets (below); readers find chunks by tag (FindChunk, trailing
// blanks dropped) so that files with other chunk orders or a leading "z48" chunk still read. ReadAkpLayout
// checks every chunk it returns against the buffer: a chunk that is missing, cut short or too small for the
// fields this system reads is reported as corruption, never read past.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"

namespace velunor::akai {

inline constexpr int kAkpHeadSize = 162;
inline constexpr int kAkpKeygroupSize = 344;  // "kgrp" tag, size and 336 data bytes
inline constexpr int kAkpKgrpDataSize = 336;
inline constexpr int kAkpMaxKeygroups = 255;  // "prg " byte 2 is one byte
inline constexpr int kAkpZoneNameMax = 32;

// File offsets of the chunk tags in a written file.
inline constexpr int64_t kAkpPrgAt = 12, kAkpOutAt = 26, kAkpTuneAt = 42, kAkpLfo1At = 72, kAkpLfo2At = 94,
                         kAkpModsAt = 116, kAkpFirstKgrpAt = 162;
// Offsets of the sub-chunk tags from a "kgrp" tag.
inline constexpr int64_t kKgrpKlocAt = 8, kKgrpEnvAt[3] = {32, 58, 84}, kKgrpFiltAt = 110,
                         kKgrpZoneAt[4] = {128, 182, 236, 290};

// Data sizes of the chunks.
inline constexpr int kAkpPrgSize = 6, kAkpOutSize = 8, kAkpTuneSize = 22, kAkpLfoSize = 14, kAkpModsSize = 38,
                     kAkpKlocSize = 16, kAkpEnvSize = 18, kAkpFiltSize = 10, kAkpZoneSize = 46;

// Zone data bytes.
inline constexpr int kZoneVersion = 0, kZoneNameLength = 1, kZoneName = 2, kZoneLowVel = 34, kZoneHighVel = 35,
                     kZoneFine = 36, kZoneSemi = 37, kZoneCutoff = 38, kZonePan = 39, kZonePlayback = 40,
                     kZoneExtra = 41, kZoneLevel = 42, kZoneKeyTrack = 43, kZoneVelStart = 44;

// The program head of a one-keygroup file (RIFF size 498) and the default keygroup.
extern const std::array<uint8_t, kAkpHeadSize> kAkpDefaultHead;
extern const std::array<uint8_t, kAkpKeygroupSize> kAkpDefaultKeygroup;
ByteBuffer MakeAkpHead();
ByteBuffer MakeAkpKeygroup();

// The "prg " tag offset: behind a "z48" chunk at offset 12, else searched from 12. 0 when not found.
int64_t FindAkpProgram(const ByteBuffer& buf);

// Data offsets (tag offset + 8) of one keygroup's chunks.
struct AkpKeygroupLayout {
  int64_t kgrp = 0;  // tag offset
  int64_t kloc = 0;
  std::array<int64_t, 3> env{};  // amplitude, filter, auxiliary
  int64_t filt = 0;
  std::array<int64_t, 4> zone{};
  int64_t end = 0;  // where the next "kgrp" search starts
};

struct AkpLayout {
  int64_t prg = 0;  // tag offset of "prg "
  // Data offsets.
  int64_t prgData = 0, out = 0, tune = 0, lfo1 = 0, lfo2 = 0, mods = 0;
  int32_t tuneVersion = 1;  // 2 only when the chunk holds the glide bytes (data bytes 19-22)
  int declaredKeygroups = 0;  // "prg " byte 2
  std::vector<AkpKeygroupLayout> keygroups;
};

// Bytes that are not an .akp (no RIFF/APRG head) or whose chunks are missing or cut short throw a format
// error naming what is wrong. The keygroups are the "kgrp" chunks the file holds, at most "prg " byte 2.
bool IsAkpData(const ByteBuffer& buf);
AkpLayout ReadAkpLayout(const ByteBuffer& buf);

// A zone's sample name (data byte 1 characters from byte 2, at most 32); empty for an empty zone.
std::string GetAkpZoneName(const ByteBuffer& buf, int64_t zoneData);
// Stores name (cut to 32 characters) and its length.
void PutAkpZoneName(ByteBuffer& buf, int64_t zoneData, std::string_view name);

// Splits a 1/256-semitone tuning into semitones and cents with |cents| <= 50.
void SplitAkaiTuning(int32_t value, int32_t& semitones, int32_t& cents);

// Keygroup routines over S1000/S3000 programs (program and keygroup block offsets) and .akp data ("prg " and
// "kgrp" tag offsets). True when another keygroup's key range strictly holds this one's low or high key; the
// overlaps count keys.
bool GetAkaiKeygroupKeyOverlap(const ByteBuffer& buf, int64_t program, int64_t keygroup, int32_t& lowOverlap,
                               int32_t& highOverlap);
// The same for the velocity ranges of the other named zones of one keygroup. zone is the zone record offset
// (S1000/S3000) or its "zone" tag offset (.akp).
bool GetAkaiZoneVelOverlap(const ByteBuffer& buf, int64_t keygroup, int64_t zone, int zoneIndex,
                           int32_t& lowOverlap, int32_t& highOverlap);
// Sum of the filter-modulation amounts of one keygroup that come from source (S3000 source numbering).
// blockSize 150 (S1000), 192 (S3000), anything else .akp (program = "prg " tag, keygroup = "kgrp" tag).
int32_t GetAkaiFilterModAmount(const ByteBuffer& buf, int64_t program, int64_t keygroup, int32_t blockSize,
                               int32_t source);

}  // namespace velunor::akai
