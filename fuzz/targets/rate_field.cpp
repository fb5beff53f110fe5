// The sample-rate field of WAV ("fmt ") and AIFF ("COMM") files that the sample editor command patches for
// the outside editor and restores afterwards: the field search, the stored rate, and the patch and restore
// on a file copy.
#include "directory/sample_commands.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const ByteBuffer image(data, size);
  try {
    const RateField field = FindRateField(image);
    if (field.pos < 0) return 0;
    StoredRate(image, field);
    const fuzz::InputFile file({data, size}, field.aiff ? "sample.aif" : "sample.wav");
    Asker& asker = fuzz::Questions();
    WriteRate(asker, file.path(), 22050);
    RestoreRateField(asker, file.path(), field);
  } catch (const Error&) {
  }
  return 0;
}
