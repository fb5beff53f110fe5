// SampleCell files and images. The first input byte picks the reader of the rest:
//   0  a PC instrument or bank file (ReadSampleCell), with its samples looked for beside it
//   1  a version-1 instrument (ConvertSampleCell1To2)
//   2  a RIFF (PC) instrument file (ConvertRiffSampleCell)
//   3  a SampleCell image: the object walk and the writer of .ins and .aif files (WriteSampleCellFiles)
#include "formats/samplecell/samplecell.h"
#include "foundation/error.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InitOnce();
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  try {
    switch (in.selector % 4) {
      case 0: {
        const fuzz::InputFile file(in.rest, "Instrument.ins");
        SampleCellSource s;
        s.pcPath = file.path();
        ByteBuffer image;
        std::string name;
        ReadSampleCell(fuzz::Questions(), s, image, name);
        break;
      }
      case 1:
        ConvertSampleCell1To2(ByteBuffer(in.rest));
        break;
      case 2: {
        const fuzz::InputFile file(in.rest, "Riff.ins");
        ConvertRiffSampleCell(fuzz::Questions(), file.path());
        break;
      }
      default: {
        ByteBuffer image(in.rest);
        FindSampleCellSampleData(image, "AIFF", 1, "Tone");
        const fuzz::ScratchFolder out;
        WriteSampleCellFiles(fuzz::Questions(), out.path(), image);
        break;
      }
    }
  } catch (const Error&) {
  }
  return 0;
}
