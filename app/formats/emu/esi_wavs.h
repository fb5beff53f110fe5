// WAV files as samples of an ESi bank on an E-mu disk, edited in place: a new bank made on request, each
// file turned into a sample object (or the ready object of its "EMU1" chunk), a same-named sample replaced
// when the user says so, else the object appended after the last sample.
//
// Sample object (97-byte header from the template record "ESP2", then 16-bit little-endian data): name 1-16,
// positions from the start 92 (21 start, 25 right start, 29/33 ends, 37/41 loop starts, 45/49 loop ends),
// rate 53, word 57 = 1, channel byte 59 (64 x channels - 8 + loops); a loop starting before frame 4 gets
// zero frames in front of each channel; the object ends in three zero bytes after the data.
//
// Writes go in this order, each stopping the call with 1 when it fails: the sample data, the FAT (when the
// bank grew by clusters), the directory block, then the bank's header blocks; until the last step the bank
// reads as it did before.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::emu {

// The object of a WAV file's bytes; throws Error (its description the message) for a file that is no
// 16-bit PCM WAV or whose rate is above 65,535 Hz.
ByteBuffer BuildESiWavObject(const ByteBuffer& wav, const std::string& fileName);

// Target kinds: 0 or 11 the disk (its first folder), 43 a new bank in the destination folder, 40 the bank
// whose directory entry lies at bankEntry (block x 512 + offset; -1: the bank the destination
// "device\folder\bank" names); kind and bankEntry come back as 40 and the bank used.
inline constexpr int32_t kWavTargetDisk = 0, kWavTargetNewBank = 43, kWavTargetBank = 40;

// (device path, start block, count, data) -> 2 done; WriteSCSIBlocks through the asker unless given (tests
// record or fail).
using EmuBlockWriter = std::function<int32_t(std::string_view, int32_t, int32_t, const ByteBuffer&)>;

// 2 when every file was handled, 1 when stopped (no bank name, a failed write, no room) or when a file was
// refused (its message shown). Cancel at a same-name question skips that file. The questions and messages
// go to the asker.
int32_t WriteWavsToESiBank(Asker& asker, const std::string& destination, const std::vector<std::string>& files,
                           int64_t& bankEntry, int32_t& kind, bool showFinalMessage = true,
                           const std::string& newBankName = {}, const EmuBlockWriter& writer = {});

}  // namespace velunor::emu
