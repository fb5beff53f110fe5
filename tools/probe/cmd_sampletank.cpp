// sampletank-dump: a SampleTank header or information file's version and tables as JSON.
#include <iostream>
#include <sstream>

#include "formats/soft/sampletank.h"
#include "formats/soft/sampletank_params.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "probe.h"

using namespace velunor;

namespace {

// Prints a SampleTank file's version and, unless the file begins with STH, its table offsets,
// entry sizes and sample headers as JSON. Dump loads the image, checks the entry and sample counts
// against the bytes left in the file, and only then walks the tables, with List writing the plain
// number arrays. The text is collected in a string stream and printed at the end, so an Error
// thrown midway leaves no partial JSON.
template <typename F>
void List(std::ostringstream& o, const char* key, int64_t n, F value) {
  o << ",\"" << key << "\":[";
  for (int64_t i = 0; i < n; ++i) o << (i ? "," : "") << value(i);
  o << "]";
}

int Dump(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: sampletank-dump FILE");
  ByteBuffer image;
  if (LoadFile(probe::LoadsAsker(), probe::PcPath(args[0]), image) != 0 || image.empty()) return probe::Fail("cannot read " + args[0]);
  const int32_t version = GetSampleTankVersion(image);
  if (version == 0) return probe::Fail(args[0] + ": not a SampleTank header or information file");
  std::ostringstream o;
  o << "{\"version\":" << version;
  // Such a file gets the version alone. Index 0 exists because an empty image was refused above;
  // Contains(2, 1) must come before the reads at 1 and 2.
  if (image[0] == 'S' && image.Contains(2, 1) && image[1] == 'T' && image[2] == 'H') {
    std::cout << o.str() << "}\n";
    return 0;
  }
  try {
    const int64_t samples = GetDWordLE(image, 136), entries = GetDWordLE(image, 140), regions = GetDWordLE(image, 144);
    const int64_t stride = version == 2 ? 40 : 32;
    const int64_t regionEnd = GetSampleTankTableOffset(image, 0, 3);  // checked to lie inside the file
    const int64_t head = version == 2 ? 176 : 128;
    // Dividing the space left avoids multiplying a count taken from the file. Version 2 needs 176
    // + 24 = 200 bytes an entry, so 1000 bytes after regionEnd admit at most 5 entries.
    if (entries > (static_cast<int64_t>(image.size()) - regionEnd) / (head + 24))
      return probe::Fail(args[0] + ": " + std::to_string(entries) + " entries do not fit the file");
    const int64_t headers = GetSampleTankTableOffset(image, 0, 2);
    if (samples > (static_cast<int64_t>(image.size()) - headers) / stride)
      return probe::Fail(args[0] + ": " + std::to_string(samples) + " sample headers do not fit the file");
    o << ",\"samples\":" << samples << ",\"entries\":" << entries << ",\"regions\":" << regions;
    List(o, "regionOffsets", regions, [&](int64_t i) { return GetSampleTankTableOffset(image, i, 0); });
    std::vector<int64_t> offsets, sizes;
    // Entries lie back to back, so offsets are running sums: a table at 1000 with sizes 300 and
    // 200 gives offsets 1000 and 1300.
    for (int64_t i = 0, at = GetSampleTankTableOffset(image, 0, 1); i < entries; ++i) {
      offsets.push_back(at);
      sizes.push_back(GetSampleTankEntrySize(image, i));
      at += sizes.back();
    }
    List(o, "entryOffsets", entries, [&](int64_t i) { return offsets[size_t(i)]; });
    List(o, "entrySizes", entries, [&](int64_t i) { return sizes[size_t(i)]; });
    o << ",\"sampleHeaders\":[";
    // position is a running sum too: it starts at the value SumSampleTankSampleSizes gives for
    // sample 0 and grows by the length stored 12 bytes into each header.
    for (int64_t k = 0, position = SumSampleTankSampleSizes(image, 0); k < samples; ++k) {
      const int64_t at = headers + stride * k, length = GetDWordLE(image, at + 12);
      o << (k ? "," : "") << "{\"offset\":" << at << ",\"length\":" << length << ",\"position\":" << position << "}";
      position += length;
    }
    o << "]}\n";
    std::cout << o.str();
    return 0;
  } catch (const Error& e) {
    return probe::Fail(args[0] + ": damaged SampleTank file (" + e.description() + ")");
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("sampletank-dump", "FILE -- a SampleTank header or information file's version and tables as JSON",
                      Dump);
