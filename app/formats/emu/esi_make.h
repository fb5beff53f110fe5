// Making ESi banks: the empty bank image, the shared assembly steps (preset table, sample table, header
// totals, output), the envelope time codes of ESi voices, and the EOS-bank translation.
//
// Envelope times: an ESi bank codes times on the scale 209, an Ensoniq instrument on 192 (model/timescales.h);
// conversions go through seconds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "foundation/filetypes.h"
#include "foundation/outcome.h"

namespace velunor::emu {

inline constexpr int32_t kESiTimeScale = ft::kEsiBank, kEnsoniqTimeScale = ft::kEnsoniqEfe;
inline constexpr int64_t kESiEmptyBankSize = 11634;  // also the preset data start
inline constexpr int64_t kESiPresetTable = 6606, kESiSampleTable = 7630, kESiSampleEndWord = 11630;
inline constexpr int32_t kESiMaxPresets = 256;
inline constexpr int64_t kESiSampleBias = 4194304;

// The code of the target scale for the summed seconds of codes on the source scale: the last code whose time
// is not above the sum (the scale's last code when every time is below it). Nothing for a pair of scales
// other than 192 -> 209 and 209 -> 192, or for a code outside the source scale.
std::optional<int32_t> ConvertEnvelopeTimeCodes(int32_t fromScale, int32_t toScale,
                                                const std::vector<int32_t>& codes);

// One envelope of an Ensoniq sample: levels L1-L6 and times T1-T6 (Ensoniq codes).
struct EnsoniqEnvelope {
  std::array<int32_t, 6> level{};
  std::array<int32_t, 6> time{};
};
// The five ESi envelope bytes: attack, first decay, second decay, sustain level, release.
std::array<uint8_t, 5> ConvertEnsoniqEnvelopeToESi(const EnsoniqEnvelope& env);

// The empty E3X bank image (11634 bytes, prefix included); kind 3 gives the ESi type text. Without a kind the
// setting EmuPreference (low 3 bits, default 12) chooses.
ByteBuffer BuildEmptyESiBank(std::optional<int32_t> kind = std::nullopt);

// After preset `preset` ends `presetBytes` bytes into the preset data: its table word and every later one.
void SetESiPresetEnd(ByteBuffer& image, int32_t preset, int64_t presetBytes);
// The header totals and the sample-end word of an image whose sample data begin at dataStart (image offset)
// and hold sampleBytes bytes: 560, 572 = ceil(560 / 512), 564, 576, 584, 11630.
void SetESiBankTotals(ByteBuffer& image, int64_t dataStart, int64_t sampleBytes);

// SoundFont banks are not translated into ESi banks: says so and returns 1; nothing is read or written.
int32_t SoundFontToESi(Asker& asker, std::string_view source, std::string_view destination);

// Puts an ESi image (prefix included) on an E-mu disk (destination = device path with its folder; the bank
// gets dirName) or into the PC folder destination as dirName.esi (legal name, temporary file and rename;
// a clash with an existing file is put to asker). 2 written, 1 refused or failed (error says why). fileOut
// receives the file written. The question about a wrong disk-header checksum goes to the asker too.
int32_t WriteESiImage(Asker& asker, std::string_view destination, ByteBuffer& image, const std::string& dirName,
                      std::string* error = nullptr, std::string* fileOut = nullptr);

// The ESi banks made from an EOS bank image (see EOSToESi), each with its name (trailing blanks dropped) and
// image (prefix included), into banks. Done, or Cancelled when the user pressed Cancel (the question put to
// asker; banks then holds the banks made before). Throws Error for a source that is no EOS bank or is damaged.
struct ESiBankImage {
  std::string name;
  ByteBuffer image;
};
Outcome BuildESiBanksFromEOS(Asker& asker, const ByteBuffer& eos, std::vector<ESiBankImage>& banks);

// Turns an EOS bank image (FORM at 512 behind a prefix whose first 16 bytes name the bank, or at 0) into one
// or more ESi banks and writes them to destination (an E-mu disk folder or a PC folder). A bank closes once
// it passes 220001 bytes or holds 256 presets; later banks end their names in "-" and the bank's number,
// number their presets from 0 and carry all samples too. 2 written, 1 refused, cancelled or failed. The
// overwrite questions go to asker.
int32_t EOSToESi(Asker& asker, std::string_view destination, const ByteBuffer& eos, std::string* error = nullptr,
                 std::vector<std::string>* written = nullptr);

// An EOS bank file (.eos/.e4b, or a bank image with its prefix) into ESi banks: a file without a prefix
// block is named after the file. The result of EOSToESi; 1 when the file cannot be read.
int32_t EOSFileToESi(Asker& asker, const std::string& source, std::string_view destination,
                     std::string* error = nullptr);

// A bank image (prefix block included) from the bytes of an .e3b/.e3x/.esi file or an image that has its
// prefix already; the prefix of a file gets the name (16 characters) at 0.
ByteBuffer WithESiPrefix(const ByteBuffer& bytes, const std::string& name);

}  // namespace velunor::emu
