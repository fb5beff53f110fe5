// The wave and instrument list walks of the .gig editing tools. The first input byte picks the input, the
// rest is it:
//
//   0  one wave list: stereo to mono (with a mix), cutting frames, decoding a compressed wave
//   1  one instrument list (lins): the mono conversion of its regions and the region walk over the result
//   2  a whole .gig file: the mono conversion of the file into a scratch folder
//   3+ a whole .gig file: the extraction of its first instrument and the grouping walk over its instruments
#include <string>

#include "formats/giga/gig_instruments.h"
#include "formats/giga/gigedit.h"
#include "formats/giga/gigmono.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  try {
    if (in.selector == 0) {
      ByteBuffer wave(in.rest);
      ByteBuffer mono = wave;
      giga::ConvertGigaWaveToMono(fuzz::Questions(), mono, 0.5, 0.5);
      ByteBuffer cut = wave;
      giga::CutGigaWaveFrames(cut, 9);
      giga::DecodeGigaWave(fuzz::Questions(), wave);
    } else if (in.selector == 1) {
      ByteBuffer lins(in.rest);
      for (int32_t offset : {52, 76}) {
        ByteBuffer copy = lins;
        giga::ConvertGigaInstrumentListToMono(copy, offset);
        giga::WalkGigaRegions(copy, [&](const giga::GigaRegionView& v) {
          for (int64_t sub : v.subRegions) (void)giga::GigaSubRegionField(copy, sub, 173, 1);
        });
      }
    } else if (in.selector == 2) {
      const fuzz::InputFile file(in.rest, "stereo.gig");
      const fuzz::ScratchFolder out;
      (void)giga::ConvertGigaFileToMono(fuzz::Questions(), file.path(), out.path() + "/mono.gig", 1, 0);
    } else {
      const fuzz::InputFile file(in.rest, "instruments.gig");
      const fuzz::ScratchFolder out;
      ByteBuffer lins;
      int64_t at = 0;
      giga::GetGigaInstBlock(file.path(), lins, at);
      std::string messages;
      for (int32_t mode : {0x101, 0x301})
        (void)giga::AssignGigaInstrumentGroups(fuzz::Questions(), giga::CollectGigaInstrumentSamples(lins, 52, mode),
                                               mode, giga::kGroupObjectLimit, messages);
      (void)giga::ExtractGigaInstrument(fuzz::Questions(), file.path(), "", {0}, out.path() + "/one.gig");
    }
  } catch (const Error&) {
  }
  return 0;
}
