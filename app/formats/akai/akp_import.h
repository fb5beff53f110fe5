// An S5000/S6000 program (.akp) as an S3000 program: the header and one keygroup block per "kgrp" chunk,
// built on the "AS3P" and "AS3K" records, the inverse of the .akp export field by field. Zones name their
// samples by the 12-character Akai form of the .akp zone name; the samples themselves are not touched.
#pragma once

#include "formats/akai/akp.h"
#include "foundation/bytebuffer.h"

namespace velunor::akai {

// program: 192-byte header followed by layout.keygroups.size() 192-byte keygroup blocks. More keygroups than
// an S3000 program holds (99) are a format error.
ByteBuffer BuildS3000ProgramFromAkp(const ByteBuffer& akp, const AkpLayout& layout);

}  // namespace velunor::akai
