// exs-dump: an EXS24 instrument's chunks, zones, sample references and parameters as JSON.
#include <algorithm>
#include <iostream>
#include <sstream>

#include "formats/soft/exs_chunks.h"
#include "formats/soft/exs_params.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "probe.h"

using namespace velunor;

namespace {

int Dump(const probe::Args& args) {
  if (args.size() != 1) return probe::Fail("usage: exs-dump FILE");
  ByteBuffer image;
  if (LoadFile(probe::LoadsAsker(), probe::PcPath(args[0]), image) != 0 || image.empty()) return probe::Fail("cannot read " + args[0]);
  const int32_t order = ExsByteOrder(image);
  // A negative order means the byte order was not recognised. The length test has to precede the
  // read at offset 100 below.
  if (order < 0 || image.size() < 104) return probe::Fail(args[0] + " is not an EXS24 instrument");
  try {
    // Taken before the image is handed to the calls below, so "stored" describes the file as
    // loaded.
    const bool hadParams = ExsGet(image, 100) != 0;
    const auto rows = ListEXSOrHALionSamples(image, ft::kExs24);
    const ExsChunkTable t = ReadEXSChunkTable(image);
    std::ostringstream o;
    o << "{\"byteOrder\":\"" << (order == 0 ? "little" : "big") << "\",\"zones\":" << t.zones
      << ",\"groups\":" << t.groups << ",\"samples\":" << t.samples << ",\"zoneList\":[";
    for (size_t i = 0; i < rows.size(); ++i) {
      // In each row, column 1 is the zone's offset in the image, column 2 its group and column 3
      // its sample.
      const int64_t z = rows[i][1];
      // The full range is the starting value, and stands wherever the call leaves low and high
      // alone.
      int32_t low = 0, high = 127;
      GetEXSVelocityRange(image, z, rows[i][2], 0, low, high);
      o << (i ? "," : "") << "{\"offset\":" << z << ",\"root\":" << int(image[z + 85]) << ",\"lowKey\":"
        << int(image[z + 90]) << ",\"highKey\":" << int(image[z + 91]) << ",\"lowVelocity\":" << low
        << ",\"highVelocity\":" << high << ",\"group\":" << rows[i][2] << ",\"sample\":" << rows[i][3] << "}";
    }
    o << "],\"sampleList\":[";
    // The count comes from the file, so the loop is also capped at 100000 rounds.
    for (int32_t i = 0; i < t.samples && i < 100000; ++i) {
      const int64_t s = FindEXSChunk(image, i, 3);
      // The bounds are tested before the type byte at s + 3 is read. The first chunk that fails
      // ends the list, which can therefore be shorter than the "samples" count.
      if (s <= 0 || !image.Contains(s, kExsFolderField + kExsFolderSize) || image[s + 3] != 3) break;
      std::string name;
      const std::string path = GetEXSSamplePath(image, s, name);
      o << (i ? "," : "") << "{\"offset\":" << s << ",\"path\":" << probe::JsonString(path)
        << ",\"name\":" << probe::JsonString(name) << "}";
    }
    CEXSParams params;
    // The slice is cut to what the file still holds: with 1000 bytes and the parameters at 900, at
    // most 100 are taken.
    params.WriteChunk(image.Slice(t.params, std::min<int64_t>(kExsParamsSize, image.size() - t.params)));
    o << "],\"parameters\":{\"stored\":" << (hadParams ? "true" : "false") << ",\"markII\":"
      << (params.MarkII ? "true" : "false") << ",\"values\":{";
    const ByteBuffer chunk = params.ReadChunk(false);
    // Each key is the id byte found in the chunk, and its value is looked up by that byte's
    // offset, not by the id.
    for (int32_t k = 0; k < params.Count(); ++k) {
      o << (k ? "," : "") << "\"" << int(chunk[kExsParamIds + k]) << "\":" << params.ReadParamFromOffset(kExsParamIds + k);
    }
    o << "}}}\n";
    std::cout << o.str();
    return 0;
  } catch (const Error& e) {
    // Since the JSON is printed only at the end of the try block, a damaged file yields this
    // message alone.
    return probe::Fail(args[0] + ": damaged EXS24 instrument (" + e.description() + ")");
  }
}

}  // namespace

VELUNOR_PROBE_COMMAND("exs-dump", "FILE -- an EXS24 instrument's zones, samples and parameters as JSON", Dump);
