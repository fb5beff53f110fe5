// E3, E3X and ESi banks (little-endian), handled as an image whose first 512 bytes are a prefix block.
//
// Header: type text at 512, name at 528 and 588, sample-data start less 587 at 560, sample bytes at 564.
// Presets: pointer table of end offsets (relative to PresetDataStart), preset k from word k - 1 to word k.
// Samples: table word n > 0x3FFFFF puts sample n at SampleDataStart + word - 0x400000.
// Preset record: name 0-15, layer velocities 45-48, link 49, switch point 50, voice count 53, key map 54
// (88 keys, MIDI = index + 21, 255 none), voices of 4 bytes at 142, zone records of 48 bytes behind them.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"

namespace velunor::emu {

struct EmuBankLayout {
  int32_t BankType = 12;
  int32_t PresetDataStart = 11634;
  int32_t PresetTableOffset = 6606;
  int32_t PresetPointerBias = 0;
  int32_t SampleTableOffset = 7630;
  int64_t SampleDataStart = 0;
  int32_t MaxPresets = 256;
  int32_t MaxSamples = 1000;
};

// 1 E3, 2 E3X, 3 ESi, 4 EOS, 0 Emax II, 12 none.
int32_t GetEmuBankType(const ByteBuffer& image);
EmuBankLayout SetE3BankLayout(const ByteBuffer& image);

// Image offset of preset number (kind 0) or sample number (kind 1); 0 when empty, absent or outside the image.
// A sample's object offset is checked to lie inside the image; a preset's start and end likewise.
int64_t GetE3ObjectOffset(const ByteBuffer& image, int32_t number, int32_t kind, const EmuBankLayout& layout);
// Length of preset number in bytes (0 when empty).
int64_t GetE3PresetLength(const ByteBuffer& image, int32_t number, const EmuBankLayout& layout);

// Zone-record sample number: byte 1 plus bits 8-9 from bits 6-7 of byte 45 (E3X) or byte 2 (ESi); the E3
// keeps bit 6 only. 0 reads as -1 (no sample).
int32_t GetE3SampleNumber(const ByteBuffer& image, int64_t zone, int32_t bankType);
void SetE3SampleNumber(ByteBuffer& image, int64_t zone, int32_t number, int32_t bankType);

// Bytes of the sample object at obj as a preset copy takes them: the end position of its left data (+29,
// channel class 1), its right data (+33, class 2) or the larger of the two (class 3), plus 2.
int64_t E3ObjectLength(const ByteBuffer& image, int64_t obj);

// Velocity window of a voice's layer (0 or 1).
void GetE3VoiceVelRange(const ByteBuffer& image, int64_t preset, int32_t voice, int32_t layer, int32_t bankType,
                        int32_t& low, int32_t& high);

// The bytes of preset data of a bank, from its first 512 bytes as they lie on the disk (no prefix): the
// word at 48 less 11047. The lister reads only that much of a bank to name its presets.
int64_t GetE3BankHeaderSize(const ByteBuffer& firstBlock);

// True for the E-mu bank file types: .esi, .e3b, .e3x, .eos, .e4b, the Emax bank (.em1) and 4.
bool IsEmuBankFileType(int32_t fileType);

// Prepares an Emax II bank image for saving as a PC file: an image already labelled ("emaxutil" at 0) stays
// as it is; one that still carries its 512-byte prefix (byte 48 is 0 and byte 512 is 160 or more) loses it;
// then "emaxutil v1.1 " + the date + a line feed goes in front. date empty: today's, in the long form.
void AddEmaxutilLabel(ByteBuffer& image, const std::string& date = {});

// True for a real user bank directory entry (flag above 128, or 128 with a tag) that is no system bank.
bool IsUserEmuBankEntry(const ByteBuffer& dir, int64_t entry);

// Sample frames of the object at obj: F from end - start (header + 4 after the data), loops as the EOS
// points give them. Shared by the EOS and E3 readers: header is the chunk (EOS) or the object (E3/ESi).
struct EmuSampleInfo {
  int64_t frames = 0, end = 0, loopStart = 0, loopEnd = 0;
  int32_t channels = 1, channelClass = 1, rate = 0;
  bool loop = false;
};
EmuSampleInfo GetEmuSampleInfo(const ByteBuffer& image, int64_t header, bool eos);

}  // namespace velunor::emu
