// The single-sample layer's readers of outside bytes. The first input byte picks the reader, the rest is its
// input:
//
//   0  a SampleCell instrument image: its "dfID" entries and AIFF images (ConvertSampleCellSamples, to WAV)
//   1  a .zgr slice file: GetZgrWavPath, GetZgrPositionCount, GetZgrGrid
//   2  a WAV file with a "strc" table, cut by SplitAtStoredSlices
//   3  an AIFF file with a "trns" table, cut by SplitAtStoredSlices
//   4  a ReCycle AIFF image: its "APPL" table (ExtractRecycleSlices)
//   5  a SampleCell sample file in memory ("SFIL") converted to a WAV image
//   6  a Sound Designer II sample in memory ("Sd2f"): a 16-bit little-endian length of the resource fork, the
//      resource fork, then the data fork
//   7  an AIFF image in memory; 8 a WAVE image in memory; 9 an SND image in memory
//   10+ the splitter: 32-bit LE position and size of a block, then an object image that also serves as the
//      library's checksum file and its first entry (AddSplitterParams, CollapseFile)
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "fuzz_support.h"
#include "samples/extract.h"
#include "samples/samplecell.h"
#include "samples/single.h"
#include "samples/slices.h"
#include "samples/splitter.h"

using namespace velunor;

namespace {

uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return at + 4 <= b.size() ? b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24 : 0;
}

void Split(std::span<const uint8_t> bytes, const char* name, int32_t type) {
  const fuzz::InputFile file(bytes, name);
  std::vector<std::string> written;
  int32_t sourceType = type;
  try {
    SplitAtStoredSlices(fuzz::Questions(), file.path(), written, sourceType, 198);
  } catch (const Error&) {
  }
  std::error_code ec;
  for (const std::string& w : written)
    if (w != file.path()) std::filesystem::remove(w, ec);
}

void InMemory(const char* source, const char* second, ByteBuffer buffer, ByteBuffer buffer2 = {}) {
  std::string src = source;
  int32_t target = 198;
  SingleSampleConvertOrThrow(fuzz::Questions(), src, second, 1, target, buffer, buffer2);
}

void Splitter(std::span<const uint8_t> rest) {
  const int64_t position = Le32(rest, 0), size = Le32(rest, 4);
  const std::span<const uint8_t> object = rest.size() > 8 ? rest.subspan(8) : std::span<const uint8_t>();
  const fuzz::ScratchFolder folder;
  for (const char* name : {"datafiledata.dat", "1.data"}) {
    std::ofstream out(folder.path() + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(object.data()), static_cast<std::streamsize>(object.size()));
  }
  CSplitterData splitter(folder.path());
  const ByteBuffer image(object);
  splitter.AddSplitterParams(image, position, size);
  splitter.CollapseFile(image, "object");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const auto [selector, rest] = fuzz::TakeSelector(data, size);
  const ByteBuffer image(rest);
  try {
    switch (selector) {
      case 0: case 4: {
        const fuzz::ScratchFolder out;
        std::string dest = out.path();
        SampleNameTable table(8, 3);
        int32_t target = 198;
        if (selector == 0)
          ConvertSampleCellSamples(fuzz::Questions(), image, 1, dest, table, target, ExtractOptions::Number(0));
        else {
          Asker& targets = fuzz::Questions();
          ExtractRecycleSlices(targets, image, 1, dest, table, target, "beat", ExtractOptions::Number(0));
        }
        break;
      }
      case 1: {
        ByteBuffer bytes = image;
        if (bytes.empty()) break;
        GetZgrWavPath("", bytes);
        GetZgrPositionCount("", bytes);
        GetZgrGrid("", bytes);
        break;
      }
      case 2: Split(rest, "sliced.wav", 198); break;
      case 3: Split(rest, "sliced.aif", 199); break;
      case 5: InMemory("AIFF", "SFIL", image); break;
      case 6: {
        const size_t n = std::min<size_t>(rest.size(), rest.size() >= 2 ? rest[0] | rest[1] << 8 : 0);
        const size_t from = std::min<size_t>(rest.size(), 2 + n);
        const size_t head = std::min<size_t>(rest.size(), 2);
        InMemory("Sd2f", "Sd2f", ByteBuffer(rest.subspan(from)), ByteBuffer(rest.subspan(head, from - head)));
        break;
      }
      case 7: InMemory("AIFF", "", image); break;
      case 8: InMemory("WAVE", "", image); break;
      case 9: InMemory("SND", "", image); break;
      default: Splitter(rest); break;
    }
  } catch (const Error&) {
  }
  return 0;
}
