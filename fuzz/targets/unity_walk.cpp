// Unity banks: the walk of the head, the programs (each program's parts and route lookups) and the
// file-level lists of sample maps and records.
#include "formats/soft/unitychunks.h"
#include "foundation/error.h"
#include "fuzz_support.h"
#include "samples/fileio.h"

using namespace velunor;
using namespace velunor::soft;

// Stores the input as a bank file that each reader gets by path. The offset `at` carries the walk:
// it comes back from the header read, and each pass moves it to the next program. An Error in any
// step abandons the rest of the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::InputFile bank(std::span<const uint8_t>(data, size), "bank.uds");
  try {
    const UnityFileLists lists = WalkUnityFileLists(bank.path());
    int64_t at = 0;
    int32_t type = 0;
    const int32_t programs = ReadUnityHeader(bank.path(), at, type);
    for (int32_t n = 0; n < programs && n < 8; ++n) {
      const int64_t next = GetUnityProgramOffset(bank.path(), n, at);
      std::string name;
      ReadUnityProgramNameAt(bank.path(), at, name);
      // A program's length is the distance to the next offset: 100 and 340 give 240 bytes.
      const ByteBuffer program = sfio::LoadRange(bank.path(), at, next - at);
      if (type == kUnityDS1) {
        GetUnityProgramBodyOffsetAt(bank.path(), at);
        for (int32_t s : {0, 1, 2, 3, 4, 5, 6, 16, 128, 129, 256, 257, 512, 1024}) FindUnityProgramPart(program, s, type);
        UnityRouteCache cache;
        int32_t amount = 0;
        for (int32_t source : {1, 9, 10, 11, 12}) FindUnityModRoute(program, type, source, 106, amount, 1, cache);
      }
      at = next;
    }
    // Needs the lists read before the program walk and the type set by the header read.
    for (size_t k = 0; k < lists.entries.size() && k < 8; ++k) GetUnitySampleEntrySize(bank.path(), type, lists.entries[k]);
  } catch (const Error&) {
  }
  return 0;
}
