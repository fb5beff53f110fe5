// The sample step of S-700 sources: the samples of one object image as sample files of a target, with the
// shared contract of the extractors (samples/extract.h). What the S-700 adds: names from the record (the
// 12 characters after the "ID0:"-style prefix unless Roland3Names is 0), "-L"/"-R" pairs joined into one
// stereo file (CombineStereo, CombineStereoUnconditional), de-emphasis of the stored data (not for the
// XV-5080 code 6, which keeps the data as stored), and samples that an earlier object of the same
// translation already extracted (their data carries the reader's already-read marker): their row names
// the earlier file, and with WriteShortCutsAliases a link named after the sample's file points at it.
//
// Fantom (code 10) reuse within one translation is keyed by the sample's identity (its record and its
// data), never by its name alone, so two different samples of one name in two objects stay two files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "samples/extract.h"

namespace velunor::roland {

// What one translation keeps across the images it extracts.
struct RolandExtractRun {
  std::vector<int32_t> alreadyRead;           // the reader's table (passed through)
  std::vector<std::string> writtenFiles;      // every file written, no duplicates
  std::map<std::string, std::string> samples;  // code 10: sample identity -> written path
};

// 2 when at least one sample reached the writing stage, 1 when none did or an error stopped it, 3 when the
// user stopped at the cancel prompt.
int32_t ExtractRolandSamples(Asker& asker, const ByteBuffer& image, int32_t mode, std::string& dest,
                             SampleNameTable& table,
                             int32_t& target, RolandExtractRun& run, const ExtractOptions& opts);

// The extraction table's entries: 211 (an object image given as ExtractSource::image or a .rol file).
void RegisterRolandExtractors();

}  // namespace velunor::roland
