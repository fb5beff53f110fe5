// The readers of the batch jobs over file lists. The first input byte picks the reader, the rest is its
// input:
//
//   0  a .gig file: the instrument list walk and region halving of DecreaseGigaRegionsInFile
//   1  a Kontakt XML text: the group, modulator and envelope scans of AddKontaktEnvelopeModsToText
//   2+ an XML text: GetXMLValueList and SetXMLValueList of the element at the first "<"
#include <string>
#include <vector>

#include "dispatch/custom_functions.h"
#include "formats/giga/giga_regions.h"
#include "formats/soft/kontakt_text.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const std::string text(reinterpret_cast<const char*>(in.rest.data()), in.rest.size());
  if (in.selector == 0) {
    const fuzz::InputFile file(in.rest, "instrument.gig");
    const fuzz::ScratchFolder out;
    try {
      giga::DecreaseGigaRegionsInFile(fuzz::Questions(), file.path(), out.path());
    } catch (const Error&) {
    }
  } else if (in.selector == 1) {
    std::string copy = text;
    dispatch::AddKontaktEnvelopeModsToText(copy);
  } else {
    std::string copy = text;
    const size_t at = copy.find('<');
    if (at != std::string::npos) {
      std::vector<std::string> names, values;
      GetXMLValueList(copy, at, names, values);
      SetXMLValueList(copy, at, names, values);
    }
  }
  return 0;
}
