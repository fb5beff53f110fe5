// Akai S1000/S3000 samples from sample files: a ".s" object or a WAV file added to a volume image (a stereo
// WAV as its "-L"/"-R" halves), the renaming of the zones that name a sample, and the zone sample names of
// an STS program's trailer.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/outcome.h"
#include "foundation/question.h"

namespace velunor::akai {

// The image offset of the first program of a volume image (entry 0's first cluster * 8192); -1 when the
// first entry is not a program or its object lies outside the image.
int64_t FirstAkaiProgramOffset(const ByteBuffer& image);

// Every zone of the image's first program whose name equals oldName (case-insensitive) gets newName,
// upper-cased. The keygroups read are bounded by the image.
void RenameAkaiZoneSample(ByteBuffer& image, const std::string& oldName, const std::string& newName,
                          uint8_t programType);

// Adds the sample file at path (".s": the object as it is; ".wav": converted to a 16-bit Akai sample, a
// stereo file giving the halves newName padded to 10 + "-L" / "-R") to the image: a directory entry at
// nextEntry (advanced by 24 per object) of type programType + 3, and the object appended to spill (padded
// to 8192; the entry's first cluster is then set by the caller) or, without spill, to the image. A stereo
// file renames the zones naming the sample of the zone at zoneOffset (left) and zoneOffset + 24 (right).
// Files of another extension are taken when their content is RIFF or FORM sound. False when the file is of
// no other kind or unreadable; a damaged file throws a format error.
bool AddAkaiSampleFile(Asker& asker, ByteBuffer& image, int64_t& nextEntry, int64_t zoneOffset, const std::string& path,
                       const std::string& newName, uint8_t programType, ByteBuffer* spill);

// The single-sample conversion of a sound file into 16-bit S3000 sample objects (192-byte header, then the
// words); a stereo file gives both halves, a mono one leaves right empty. False when nothing came out; a
// damaged file throws a format error.
bool ConvertToAkaiSample(Asker& asker, const std::string& path, ByteBuffer& left, ByteBuffer& right);

// Zero words put in front of one sample object's data (header 150 bytes for target 0x70, else 192), the word
// count, play start, play end and loop point moved on by the words added so that the same sound plays.
// PadAkaiSampleFront, for a sample whose loop count (byte 16) is 1: the word count becomes a multiple of 64
// (target 0x70), 8 (S5000, 232) or 16. AlignAkaiLoopStart: the loop point becomes a multiple of 64 (0x70) or
// 16. Both return the words added.
int64_t PadAkaiSampleFront(ByteBuffer& sample, int32_t target);
int64_t AlignAkaiLoopStart(ByteBuffer& sample, int32_t target);

// Replaces the whole file at path: the buffer goes to a temporary file beside it, renamed over it when
// complete. False when the save failed (reported); nothing is left behind.
bool SaveWholeAkaiFile(Asker& asker, const std::string& path, const ByteBuffer& buf);

// The AkaiPreference step of the single-program readers ("35" S1000, anything else S3000): an S1000 image
// becomes S3000 at once; an S3000 image under the S1000 preference asks the asker whether to convert (Cancel:
// failed).
Outcome ApplyAkaiPreference(Asker& asker, ByteBuffer& image);

// The sample path of keygroup (1-based) and zone (0..3) in an STS trailer; "" when the trailer gives none
// or ends first. Every length is bounded by the trailer.
std::string GetPulsarZoneSampleName(const ByteBuffer& trailer, int32_t keygroup, int32_t zone);

}  // namespace velunor::akai
