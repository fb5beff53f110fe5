// The PlugSound container index: the entry walk of a lookup and of a store.
#include "formats/machfive/machfive_bank.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const ByteBuffer index(std::span<const uint8_t>(data, size));
  machfive::FindPlugSoundIndexEntry(index, "bank.dat");
  const ByteBuffer stored = machfive::StorePlugSoundIndexEntry(index, "BANK.DAT", "a.wav|0|10");
  machfive::FindPlugSoundIndexEntry(stored, "bank.dat");
  return 0;
}
