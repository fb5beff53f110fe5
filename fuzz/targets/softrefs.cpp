// The instrument reference walks of the reference fixer and the NN-XT remapper. The first input byte picks
// the reader, the rest is its input:
//
//   0  EXS24 chunks: the sample count, FindEXSChunk for every chunk type, GetEXSSamplePath of each sample
//   1  HALion chunks from offset 60: ReadHALionSampleStrings of each "HaSm", SetHALionSamplePath on a copy,
//      and the sample-row walk CollectHalionSampleNames
//   2  a Battery kit text (.kit) through FixReferences: the <Sample file="..."> scan
//   3  a Kontakt instrument text, written as an .nki (closed by "</NiSS_Program>") and read back through
//      FixReferences: the <Sample> scan and DecodeKontaktPath
//   4  DecodeKontaktPath of the text
//   5  a Reason patch: ReadReasonPatchBody, then RemapSamples over it as an .sxt with one rule
//   6+ ParseRemapRules of the text
#include <string>
#include <vector>

#include "directory/fixrefs.h"
#include "directory/remap.h"
#include "formats/soft/exs_chunks.h"
#include "formats/soft/halion_chunks.h"
#include "formats/soft/kontakt_xml.h"
#include "formats/soft/reason_body.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/text.h"
#include "samples/waveutil.h"
#include "fuzz_support.h"

using namespace velunor;

namespace {

// A bound on the walks, so one input stays quick whatever its counts claim.
constexpr int32_t kMaxChunks = 512;

void WalkExs(const ByteBuffer& image) {
  const int32_t count = ExsSampleCount(image);
  for (int32_t type = 0; type < 4; ++type) FindEXSChunk(image, 0, type);
  for (int32_t i = 0; i < count && i < kMaxChunks; ++i) {
    const int64_t chunk = FindEXSChunk(image, i, 3);
    if (chunk <= 0 || !image.Contains(chunk, kExsFolderField + kExsFolderSize)) break;
    std::string name;
    GetEXSSamplePath(image, chunk, name);
  }
}

void WalkHalion(const ByteBuffer& image) {
  int64_t pos = kHalionFirstChunk;
  for (int32_t n = 0; n < kMaxChunks && image.Contains(pos, 8) && image[pos] == 'H'; ++n) {
    if (image[pos + 1] == 'a' && image[pos + 2] == 'S' && image[pos + 3] == 'm' && image.Contains(pos, 17)) {
      std::string path, name;
      ReadHALionSampleStrings(image, pos, path, name);
      ByteBuffer copy = image;
      SetHALionSamplePath(copy, pos, path + "/moved.wav");
    }
    pos += static_cast<uint32_t>(GetBE(image, pos + 4)) + int64_t{8};
  }
  SampleNameTable rows;
  CollectHalionSampleNames(image, rows, "fuzz");
}

void FixFile(std::span<const uint8_t> bytes, const std::string& name) {
  const fuzz::InputFile file(bytes, name);
  std::vector<std::string> files{file.path()}, catalog;
  ByteBuffer image;
  std::string rules;
  FixReferences(files, image, catalog, rules);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const auto [selector, rest] = fuzz::TakeSelector(data, size);
  const ByteBuffer image(rest);
  const std::string text(reinterpret_cast<const char*>(rest.data()), rest.size());
  try {
    switch (selector) {
      case 0: WalkExs(image); break;
      case 1: WalkHalion(image); break;
      case 2: FixFile(rest, "kit.kit"); break;
      case 3: {
        const fuzz::ScratchFolder folder;
        const std::string nki = folder.path() + "inst.nki";
        if (SaveKontaktXML(nki, text + "</NiSS_Program>") != 0) break;
        std::vector<std::string> files{nki}, catalog;
        ByteBuffer none;
        std::string rules;
        FixReferences(files, none, catalog, rules);
        break;
      }
      case 4: DecodeKontaktPath(text); break;
      case 5: {
        ReasonPatchBody body;
        if (!ReadReasonPatchBody(image, body)) break;
        const fuzz::InputFile file(rest, "patch.sxt");
        std::vector<std::string> files{file.path()};
        std::string rules("60\0" "72\0x", 7);
        RemapSamples(files, rules);
        break;
      }
      default: ParseRemapRules(text); break;
    }
  } catch (const Error&) {
  }
  return 0;
}
