// Between Ensoniq instruments and E-mu E3X/ESi banks.
//
//   EnsoniqtoESi   one instrument (EFE image) into one E3X bank: patch 0's layers in pairs, each pair a
//                  preset of two layers; every wavesample's data stored once as a sample object
//   ESiToEnsoniq   every preset of an E3/E3X/ESi bank into one instrument, written as .efe files into a
//                  PC folder or as files onto an Ensoniq volume (numbered sub-directories past 38 presets)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "converters/ensoniq_made.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::ensoniq {

// The bank image (prefix included) made from an EFE image; nothing when the Cancel button was pressed (the
// question put to asker). Throws Error for a damaged instrument.
std::optional<ByteBuffer> BuildESiBankFromEnsoniq(Asker& asker, const ByteBuffer& efe, std::string* bankName = nullptr);

// destination: an E-mu disk path (the bank goes into its folder) or a PC folder (NAME.esi). 2 written,
// 1 failed or not written (error says why); nothing is left behind on failure.
int32_t EnsoniqtoESi(Asker& asker, const std::string& destination, const ByteBuffer& efe, bool showMessage = false,
                     std::string* error = nullptr, std::string* written = nullptr);

// The instruments made from a bank image, in preset order, with their 12-character names; nothing when the
// Cancel button was pressed.
std::optional<std::vector<MadeEnsoniqInstrument>> BuildEnsoniqFromESi(Asker& asker, const ByteBuffer& bank);

// destination: an Ensoniq volume path ("{IMAGE}\" or "{IMAGE}\DIR") or a PC folder; folderBlock the
// volume directory to write into (0 = the one the path names). 2 after the last instrument was written,
// 1 when the user cancelled or a write failed, 0 when the bank holds no preset. Instruments go into
// numbered sub-directories of that directory when more than 38 are made for a volume.
int32_t ESiToEnsoniq(Asker& asker, const std::string& destination, const ByteBuffer& bank, int32_t& folderBlock,
                     bool showMessage = false, std::vector<std::string>* written = nullptr);

}  // namespace velunor::ensoniq
