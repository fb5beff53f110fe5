// The sample extractor of SoundFont sources: every sample of a bank into sample files, written at once or
// named now and written later (deferred), or, for a .gig's sample step, left where it lies in the bank.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "foundation/bytebuffer.h"
#include "model/zone.h"
#include "samples/extract.h"

namespace velunor::giga {

// Sample files that an extraction named (their table rows are filled, their paths and numbers taken) but
// did not write yet: table row -> the write, true when it wrote the file. A caller writes only those it
// needs, while the table is still there. lastFantomNumber: the last Fantom sample number taken (0: none).
// stereo: the rows whose file will hold both halves of a stereo pair (two channels).
struct DeferredSampleWrites {
  std::map<size_t, std::function<bool()>> writes;
  std::set<size_t> stereo;
  int32_t lastFantomNumber = 0;
};

// Table row -> where the sample's data stays in the source file.
using SampleDataRefs = std::map<size_t, SampleDataRef>;

// Writes the samples of a SoundFont (image receives the file without its sample data). Returns 1, 2 or 3.
// With deferred given (not for bank targets) the files are only named: their writes go into deferred, and
// 2 means every file was named. With direct given, a mono sample of a .gig sample step (option code 5)
// whose file would hold its 16-bit data as the SoundFont does is not copied: its file is made empty (the
// name stays taken) and direct gets where its data lies.
int32_t ExtractSoundFontSamples(Asker& asker, const std::string& path, ByteBuffer& image, int32_t mode,
                                std::string& dest, SampleNameTable& table, int32_t& target, const ExtractOptions& opts,
                                DeferredSampleWrites* deferred = nullptr, SampleDataRefs* direct = nullptr);

}  // namespace velunor::giga
