// The Giga format library's entries in the extractor table.
#include "formats/giga/extractors.h"
#include "formats/giga/soundfont.h"
#include "samples/filetypes.h"

namespace velunor::giga {

void RegisterGigaExtractors() {
  RegisterExtractor(sft::kGiga, "Giga", [](const ExtractSource& src, int32_t mode, std::string& dest,
                                           SampleNameTable& table, int32_t& target, const ExtractOptions& opts) {
    std::vector<SampleInfo> records;
    return ExtractGigaSamples(src.path, dest, mode, table, records, target, {}, {}, {}, target, opts);
  });
  RegisterExtractor(sft::kSoundFont, "SoundFont", [](const ExtractSource& src, int32_t mode, std::string& dest,
                                                     SampleNameTable& table, int32_t& target,
                                                     const ExtractOptions& opts) {
    ByteBuffer image;
    return ExtractSoundFontSamples(src.path, image, mode, dest, table, target, opts);
  });
  Hooks().WriteSoundFontHeader = [](int file, const std::string& name) { return WriteSoundFontHeader(file, name); };
}

}  // namespace velunor::giga
