// EFE images: one Ensoniq file as a 512-byte text header followed by the file exactly as on the volume.
//
//   0 CR LF | 2 sampler text (16) | 18 name (12) | 30 blanks | 34 kind text (13) | 47 CR LF | 49 26 |
//   50 file type | 52 size in blocks (BE16) | 54 contiguous blocks (BE16) | 59 multi-file index
//
// The object's own name lies in the file proper, 12 characters in every second byte: at 856 for types 6,
// 26 and 29, at 520 for types 4, 23 and 30, at 522 for all others.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::ensoniq {

inline constexpr int64_t kEfeHeader = 512;

// Writes offsets 0 to 71 of the header for the file type from the image's own fields: "ASR-10 File:" when
// byte 572 is 254, else "Eps File:"; the name from 522 (type 3) or 520; the size from the packed length at
// 512 (its four low bits left out) in blocks, rounded up, at 52 and 54. Offsets 72 to 511 are kept. An image
// shorter than 573 bytes throws the range error.
void BuildEnsoniqFileHeader(ByteBuffer& image, int32_t fileType);

// The object's name from the file proper, right-trimmed ("" where the image is too short for it).
std::string GetEnsoniqFileName(const ByteBuffer& image);

// The header and the instrument's internal consistency: sampler and kind texts, end-of-text mark,
// multi-file index, the four sizes, layer and wavesample number words and the effect block's self-pointer.
// "" when everything agrees, else one group of CR LF-ended lines per failed check; a check whose bytes lie
// outside the image reports that instead of failing the whole check.
std::string CheckEnsoniqFileImage(const ByteBuffer& image);

// A "TDDF" container becomes a plain headed disk image (the 512-byte text header, then the disk data of its
// entry of kind 11); anything else, and a container whose data do not lie wholly inside it, is left as is.
void UnwrapEnsoniqDiskImage(ByteBuffer& image);

// Asks for an operating-system file (.efe or .efa whose type byte at 50 is 1, 27 or 32) until the user
// chooses one or gives up (""); "Not an Ensoniq OS File; try again?" after any other file.
std::string ChooseEnsoniqOSFile(Asker& asker);

}  // namespace velunor::ensoniq
