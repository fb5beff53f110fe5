// The SoundFont code's entries: its sample extractor.
#include "formats/soundfont/sf2_extract.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/filetypes.h"

namespace velunor {
namespace giga {

void RegisterSoundFontExtractors() {
  RegisterExtractor(ft::kSoundFont, "SoundFont", [](Asker& asker, const ExtractSource& src, int32_t mode,
                                                    std::string& dest, SampleNameTable& table, int32_t& target,
                                                    const ExtractOptions& opts) {
    ByteBuffer image;
    return ExtractSoundFontSamples(asker, src.path, image, mode, dest, table, target, opts);
  });
}

}  // namespace giga

// The folder's registration, called from the generated list of registering folders.
void Register_soundfont() { giga::RegisterSoundFontExtractors(); }

}  // namespace velunor
