// EOS banks turned into ESi banks: the input is an EOS bank file (with its 512-byte prefix, or as saved when
// it starts with "FORM"); its presets, voices, zones and sample chunks become ESi banks in memory. The same
// bytes are also read as an E3/E3X/ESi bank whose presets become Ensoniq instruments, and as a WAV file
// that becomes an ESi sample object, and as an Akai volume image that becomes an ESi bank and Ensoniq
// instruments.
#include "converters/akai_esi.h"
#include "converters/akai_ensoniq.h"
#include "converters/ensoniq_esi.h"
#include "formats/emu/esi_make.h"
#include "formats/emu/esi_wavs.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  try {
    std::vector<emu::ESiBankImage> banks;
    Asker& asker = fuzz::Questions();
    emu::BuildESiBanksFromEOS(asker, ByteBuffer(data, size), banks);
  } catch (const Error&) {
  } catch (const Cancelled&) {
  }
  try {
    Asker& asker = fuzz::Questions();
    ensoniq::BuildEnsoniqFromESi(asker, emu::WithESiPrefix(ByteBuffer(data, size), "FUZZ"));
  } catch (const Error&) {
  } catch (const Cancelled&) {
  }
  try {
    emu::BuildESiWavObject(ByteBuffer(data, size), "fuzz.wav");
  } catch (const Error&) {
  }
  try {
    Asker& asker = fuzz::Questions();
    emu::BuildESiBankFromAkai(asker, ByteBuffer(data, size), 3, "FUZZ");
  } catch (const Error&) {
  } catch (const Cancelled&) {
  }
  try {
    Asker& asker = fuzz::Questions();
    ensoniq::BuildEnsoniqFromAkai(asker, ByteBuffer(data, size));
  } catch (const Error&) {
  } catch (const Cancelled&) {
  }
  return 0;
}
