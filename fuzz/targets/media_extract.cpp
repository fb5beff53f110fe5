// The sample extractors of sampler media, writing into a scratch folder. The first input byte picks the
// source:
//   0 an Akai S1000/S3000 volume image (stereo pairs joined), 1 the same with stereo kept split; with bit 4
//     set only the first 16384 bytes are the image and the rest is its detached data file;
//   2 an E-mu EOS bank behind its 512-byte prefix, 3 an E3/E3X/ESi bank behind its prefix (XV-5080 halves
//     with bit 3 set);
//   4 an Ensoniq EFE instrument, 5 a single Ensoniq wavesample file;
//   6 a Kurzweil file (with or without its name block), 7 the same for the XV-5080 (stereo as two files).
#include "formats/akai/akai_extract.h"
#include "formats/emu/emu_extract.h"
#include "formats/ensoniq/ensoniq_extract.h"
#include "formats/kurzweil/krz_extract.h"
#include "foundation/error.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const ByteBuffer image(in.rest);
  const fuzz::ScratchFolder out;
  std::string dest = out.path();
  SampleNameTable table(1, 4);
  int32_t target = 198;
  const int32_t option = (in.selector & 8) ? 6 : 3;
  try {
    switch (in.selector & 7) {
      case 0:
      case 1: {
        const ExtractOptions o = ExtractOptions::Number((in.selector & 1) ? xopt::kSeparateStereo | 3 : 3);
        if ((in.selector & 16) && image.size() > 16384) {
          const fuzz::InputFile file(in.rest.subspan(16384), "detached.bin");
          akai::ExtractAkaiSamples(fuzz::Questions(), image.Slice(0, 16384), 2, dest, table, target, o, {file.path()});
        } else {
          akai::ExtractAkaiSamples(fuzz::Questions(), image, 2, dest, table, target, o);
        }
        break;
      }
      case 2:
        emu::ExtractEOSSamples(fuzz::Questions(), image, 2, dest, table, target, ExtractOptions::Number(option));
        break;
      case 3:
        emu::ExtractESiSamples(fuzz::Questions(), image, 2, dest, table, target, ExtractOptions::Number(option));
        break;
      case 4:
        ensoniq::ExtractEnsoniqSamples(fuzz::Questions(), image, 2, dest, table, target, ExtractOptions::Number(3));
        break;
      case 5: {
        Asker& asker = fuzz::Questions();
        ensoniq::ConvertEnsoniqWavesampleToWAV(asker, dest, image);
        break;
      }
      default:
        kurzweil::ExtractKurzweilSamples(fuzz::Questions(), image, 2, dest, table, target,
                                         ExtractOptions::Number((in.selector & 1) ? 6 : 3));
        break;
    }
  } catch (const Error&) {
  }
  return 0;
}
