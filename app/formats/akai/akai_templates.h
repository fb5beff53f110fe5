// The Akai default records of the template file and what is built on them:
//   "AS3P" S3000 program header (192)   "AS3K" S3000 keygroup (192)
//   "AS1S" S1000 sample header (150)    "AS3S" S3000 sample header (192)   "APAR" compared from byte 4 on
// A record missing from the template file is an error naming its tag: nothing is built on zeros.
#pragma once

#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor::akai {

// The first length bytes of the record tag (0: all of it); a missing or shorter record throws a format error.
ByteBuffer ReadAkaiTemplate(std::string_view tag, int64_t length);

// Every S1000 program of a volume image rebuilt in S3000 form on "AS3P" / "AS3K" (header and keygroup
// fields carried over, S3000 links), every S1000 sample entry marked S3000. A program that needs more
// clusters than before pushes the objects behind it back by whole clusters (their first clusters rise
// with them); sample data is never touched.
void ConvertAkaiImageToS3000(ByteBuffer& image);

// True when every byte of "APAR" from its byte 4 on equals the buffer's byte at the same index.
bool MatchesAPARTemplate(const ByteBuffer& buffer);

}  // namespace velunor::akai
