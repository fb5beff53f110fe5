// E-mu, Kurzweil and Ensoniq images straight into .gig. The first input byte picks the kind, the rest is
// the image:
//
//   0  an EOS bank (EOSToGigasampler)
//   1  an E3, E3X or ESi bank (ESiToGigasampler), also every selector past 3
//   2  a Kurzweil file, with or without its name block (KurzweilToGigasampler)
//   3  an Ensoniq instrument (EnsoniqToGigasampler)
#include <string>

#include "converters/togiga/convert.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::ScratchFolder out;
  static const char* const kKinds[] = {".eos", ".esi", ".krz", ".efe"};
  const std::string kind = kKinds[in.selector < 4 ? in.selector : 1];
  ByteBuffer image(in.rest.data(), in.rest.size());
  Asker& asker = fuzz::Questions();
  togiga::ConvertImageToGiga(asker, kind, "image" + kind, image, out.path(), false);
  return 0;
}
