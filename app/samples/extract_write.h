// Steps that the media extractors share around the two writing calls: the target remapping of the after-
// steps, the pitch of a rate moved into root key and fine tune, and writing one sample into a bank file or
// as its own file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"
#include "samples/sampleinfo.h"

namespace velunor {

// What a remapped target asks after writing: 229 (ACID) writes WAV then adds its chunk, 228 (ReCycle) AIFF,
// 350 (MP3) WAV then converts.
struct SampleTargetRemap {
  int32_t post = 0;  // the after-step marker handed to WriteSampleData
  bool mp3 = false;
};
SampleTargetRemap RemapSampleTarget(int32_t& target);

// The record's rate becomes 44,100 Hz and its pitch offset against 44,100 moves into the root key (whole
// semitones, held to 0..127) and the fine tune (the rest in cents).
void MoveRateIntoPitch(SampleInfo& record);

// The path of a sample whose name the target does not take from the sample: the bank file, a temporary file
// (temps), the XV-5080's next number (code 6), the Fantom's next "smpl" number (code 10; fantom then counts
// the channels), the Emulator X's source & "SL" & running number + 1 (303) or the Fusion's first 32
// characters of the legal name (374). "" for every other target: the extractor names the file itself.
std::string NumberedSamplePath(const BankTarget& bank, bool temps, int32_t code, int32_t target,
                               const std::string& folder, const std::string& sourceName, const std::string& name,
                               int32_t running, int32_t channels, int32_t& fantom, const std::string& ext);

// The bank of an extraction: its file, the headers gathered so far and the position of the next data.
struct BankWrite {
  BankTarget& target;
  ByteBuffer& headers;
  int32_t& position;
};

// Writes one sample (header from the record, then the data) with the disk-full retry (asked through
// asker): into the bank when it is active, else as its own file at path through a temporary file, renamed
// over path unless keep (given the temporary file's path) says the file at path is to stay. Returns false
// when keep kept the old file.
bool WriteExtractedSample(Asker& asker, const BankWrite& bank, const std::string& dest, const std::string& path,
                          const ByteBuffer& data, const SampleInfo& record, int32_t mode, int32_t fileType,
                          int32_t flavour, int32_t post, int32_t option,
                          const std::function<bool(const std::string& tempPath)>& keep = {});

}  // namespace velunor
