// The instrument reference walks of the reference fixer and the NN-XT remapper. The first input byte picks
// the reader, the rest is its input:
//
//   0  EXS24 chunks: the sample count, FindEXSChunk for every chunk type, GetEXSSamplePath of each sample,
//      the zone table with each zone's velocity range, and the parameter chunk (appended when missing)
//   1  HALion chunks from offset 60: ReadHALionSampleStrings of each "HaSm", SetHALionSamplePath on a copy,
//      the sample-row walk CollectHalionSampleNames and the "HaSm" table
//   2  a Battery kit text (.kit) through FixReferences: the <Sample file="..."> scan
//   3  a Kontakt instrument text, written as an .nki (closed by "</NiSS_Program>") and read back through
//      FixReferences: the <Sample> scan and DecodeKontaktPath
//   4  DecodeKontaktPath of the text, and the Kontakt text operations on it: the group and zone lists, the
//      value list of each item read and rebuilt, value reads and element blocks, the sample-map references
//   5  a Reason patch: ReadReasonPatchBody, then RemapSamples over it as an .sxt with one rule
//   6+ ParseRemapRules of the text
#include <algorithm>
#include <string>
#include <vector>

#include "directory/fixrefs.h"
#include "directory/remap.h"
#include "formats/soft/exs_chunks.h"
#include "formats/soft/exs_params.h"
#include "formats/soft/halion_chunks.h"
#include "formats/soft/kontakt_text.h"
#include "formats/soft/kontakt_tools.h"
#include "formats/soft/kontakt_xml.h"
#include "formats/reason/reason.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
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
  if (ExsByteOrder(image) < 0) return;
  ByteBuffer copy = image;
  const auto rows = ListEXSOrHALionSamples(copy, ft::kExs24);
  for (size_t i = 0; i < rows.size() && i < kMaxChunks; ++i) {
    int32_t low = 0, high = 0;
    GetEXSVelocityRange(copy, rows[i][1], rows[i][2], 10, low, high);
  }
  const int64_t at = FindEXSParamsChunk(copy);
  CEXSParams params;
  params.WriteChunk(copy.Slice(at, std::min<int64_t>(kExsParamsSize, static_cast<int64_t>(copy.size()) - at)));
  std::vector<int32_t> nums, vals;
  params.GetModVals(2, 1, nums, vals);
  int32_t src = 0, amt = 0, inv = 0;
  params.ReadMod(src, 2, amt, inv, 0);
  params.ReadParam(28);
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
  CollectHalionSampleNames(fuzz::Questions(), image, rows, "fuzz");
  ByteBuffer copy = image;
  ListEXSOrHALionSamples(copy, ft::kHalionProgram);
}

void KontaktText(const std::string& text) {
  DecodeKontaktPath(text);
  ResolveNISamplePath(text, "C:\\Kits\\Rock.kit");
  std::vector<std::string> items;
  size_t start = 0, length = 0;
  GetXMLElementList(text, "Zones", "NiSS_Zone", items, start, length);
  for (size_t i = 0; i < items.size() && i < kMaxChunks; ++i) {
    std::vector<std::string> names, values;
    GetXMLValueList(items[i], 0, names, values);
    std::string copy = items[i];
    SetXMLValueList(copy, 0, names, values);
    GetXMLValue(copy, 0, "sampleName", true);
  }
  const size_t at = text.find('<');
  if (at != std::string::npos) {
    std::string copy = text;
    GetXMLElementBlock(copy, at, "NiSS_Zone");
    ReplaceXMLElement(copy, at, "NiSS_Zone", "<x/>");
  }
  UnescapeXMLText(text);
}

void FixFile(std::span<const uint8_t> bytes, const std::string& name) {
  const fuzz::InputFile file(bytes, name);
  std::vector<std::string> files{file.path()}, catalog;
  ByteBuffer image;
  std::string rules;
  Asker& asker = fuzz::Questions();
  FixReferences(asker, files, image, catalog, rules);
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
        Asker& asker = fuzz::Questions();
        FixReferences(asker, files, none, catalog, rules);
        break;
      }
      case 4: KontaktText(text); break;
      case 5: {
        ReasonPatchBody body;
        if (!ReadReasonPatchBody(image, body)) break;
        const fuzz::InputFile file(rest, "patch.sxt");
        std::vector<std::string> files{file.path()};
        std::string rules("60\0" "72\0x", 7);
        RemapSamples(fuzz::Questions(), files, rules);
        break;
      }
      default: ParseRemapRules(text); break;
    }
  } catch (const Error&) {
  }
  return 0;
}
