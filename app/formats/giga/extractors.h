// The sample extractors of .gig and SoundFont sources, and the registration of the Giga format library
// in the extractor table.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/giga/gigread.h"
#include "foundation/bytebuffer.h"
#include "samples/extract.h"
#include "samples/sampleinfo.h"

namespace velunor::giga {

// Writes the waves of a .gig's wave pool as sample files (table columns: path, name, number, channels) and
// fills one record per pool wave. groupNames are read from the file when empty; startTrims (option code 7)
// and selection (non-zero: record only) may be empty. Returns 1, 2 or 3.
int32_t ExtractGigaSamples(const std::string& source, std::string& dest, int32_t mode, SampleNameTable& table,
                           std::vector<SampleInfo>& records, int32_t& target, std::vector<std::string> groupNames,
                           const std::vector<int32_t>& startTrims, const std::vector<uint8_t>& selection,
                           int32_t driverTarget, const ExtractOptions& opts);

// The file-level INFO list of a .gig prepared for the sample files (the comment transfer of section
// "Comment Tags"): the top-level LIST "INFO" found by tag; each of the 17 INFO texts (GetRiffInfoTags) cut at
// NUL and trimmed, an empty one removed, the others resized to the text length rounded up to even; other
// chunks kept. Empty when the file has no such list or nothing is left in it. A list or chunk that runs
// past the file is cut to what is there, with a log line.
ByteBuffer ReadGigaCommentList(const GigFile& f);

// Sample files that an extraction named (their table rows are filled, their paths and numbers taken) but
// did not write yet: table row -> the write, true when it wrote the file. A caller writes only those it
// needs, while the table is still there. lastFantomNumber: the last Fantom sample number taken (0: none).
// stereo: the rows whose file will hold both halves of a stereo pair (two channels).
struct DeferredSampleWrites {
  std::map<size_t, std::function<bool()>> writes;
  std::set<size_t> stereo;
  int32_t lastFantomNumber = 0;
};

// Writes the samples of a SoundFont (image receives the file without its sample data). Returns 1, 2 or 3.
// With deferred given (not for bank targets) the files are only named: their writes go into deferred, and
// 2 means every file was named.
int32_t ExtractSoundFontSamples(const std::string& path, ByteBuffer& image, int32_t mode, std::string& dest,
                                SampleNameTable& table, int32_t& target, const ExtractOptions& opts,
                                DeferredSampleWrites* deferred = nullptr);

}  // namespace velunor::giga
