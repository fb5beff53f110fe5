// The sample extractor of .gig sources, and the registration of the Giga format library in the extractor
// table (the SoundFont extractor is declared in formats/soundfont/sf2_extract.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/giga/gigread.h"
#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "samples/extract.h"
#include "samples/sampleinfo.h"

namespace velunor::giga {

// Writes the waves of a .gig's wave pool as sample files (table columns: path, name, number, channels) and
// fills one record per pool wave. groupNames are read from the file when empty; startTrims (option code 7)
// and selection (non-zero: record only) may be empty. Returns 1, 2 or 3.
int32_t ExtractGigaSamples(Asker& asker, const std::string& source, std::string& dest, int32_t mode,
                           SampleNameTable& table,
                           std::vector<SampleInfo>& records, int32_t& target, std::vector<std::string> groupNames,
                           const std::vector<int32_t>& startTrims, const std::vector<uint8_t>& selection,
                           int32_t driverTarget, const ExtractOptions& opts);

// The file-level INFO list of a .gig prepared for the sample files (the comment transfer of section
// "Comment Tags"): the top-level LIST "INFO" found by tag; each of the 17 INFO texts (GetRiffInfoTags) cut at
// NUL and trimmed, an empty one removed, the others resized to the text length rounded up to even; other
// chunks kept. Empty when the file has no such list or nothing is left in it. A list or chunk that runs
// past the file is cut to what is there, with a log line.
ByteBuffer ReadGigaCommentList(const GigFile& f);

}  // namespace velunor::giga
