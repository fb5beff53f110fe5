// The Akai default records of the template file and what is built on them:
//   "AS3P" S3000 program header (192)   "AS3K" S3000 keygroup (192)
//   "AS1S" S1000 sample header (150)    "AS3S" S3000 sample header (192)   "APAR" compared from byte 4 on
// A record missing from the template file is an error naming its tag: nothing is built on zeros.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "foundation/names.h"

namespace velunor::akai {

// The first length bytes of the record tag (0: all of it); a missing or shorter record throws a format error.
ByteBuffer ReadAkaiTemplate(std::string_view tag, int64_t length);

// Every S1000 program of a volume image rebuilt in S3000 form on "AS3P" / "AS3K" (header and keygroup
// fields carried over, S3000 links), every S1000 sample entry marked S3000. A program that needs more
// clusters than before pushes the objects behind it back by whole clusters (their first clusters rise
// with them); sample data is never touched.
void ConvertAkaiImageToS3000(ByteBuffer& image);

// One Akai sample (two for a stereo one) from the E-mu EOS sample header at objectOffset + innerOffset:
//   +1 name (16)   +29 / +33 left / right data length + 88 (32-bit)   +53 rate (32-bit)
//   +59 channel byte (bit 0 loop; GetCharClass 3 = two channels)   +97 data (16-bit, the right after the left)
// Each sample is "AS1S" (programType 0x70) or "AS3S" (0xF0) with the name (made by MakeAkaiTempName for
// targetType, "-L"/"-R" for two channels), rate, tuning against 22050 / 44100 Hz and loop; a looped sample
// gets silence in front so that its loop end falls on a multiple of 64 words (S1000), 8 (target 232) or 16
// (S3000). Each sample is appended to file at the 1-based filePosition (padded to 8192 bytes; the position
// advances) and gets a directory entry in directory at dirPosition (advancing by 24). The names are made
// unique in names and added to it. Damaged lengths or points are a format error. Returns 0.
int32_t ConvertEOSSampleToAkai(const ByteBuffer& emu, ByteBuffer& directory, int64_t objectOffset, UsedNames& names,
                               int64_t innerOffset, int32_t targetType, uint8_t programType, int64_t& dirPosition,
                               ByteBuffer& file, int64_t& filePosition);

// True when every byte of "APAR" from its byte 4 on equals the buffer's byte at the same index.
bool MatchesAPARTemplate(const ByteBuffer& buffer);

// Finishes the program at 0x4000 of a volume image whose directory entry is at 0 (sampleType 0x73: S1000
// records of 150 bytes, else 192): its length becomes block x (keygroups + 1), it is cleaned up, and report
// gets "Writing to Program File - N KeyGroups...", a tab-separated header line ("KG Number", "Lo Key",
// "Hi Key", "Root", "Z1 Sample", "Z2 Sample") and a line per keygroup (keys and the root of zone 1's sample
// as note names, the two zones' sample names; a root whose sample is not in the image stays empty). A
// device or image path in target gets the image through WriteAkai at location; else the image is saved as
// target folder / program name + extension (the new program name when given, else the program's own), after
// the target-file question. With a new program name the image then starts afresh for the next program: 32768
// bytes, "AS3P" at 0x4000 named so, and its directory entry at 0. 2 written, 1 not. The clean-up's and the
// volume's messages go to the asker.
int32_t WriteAkaiProgramWithReport(Asker& asker, const std::string& target, ByteBuffer& image, int64_t& location,
                                   uint8_t sampleType, std::string& report, const std::string& newProgramName,
                                   const std::string& extension);

}  // namespace velunor::akai
