// File-type identification by content: the file named with one of the extensions whose files are looked
// into (the first byte picks it), then the content tests and the filter that uses them.
#include <array>
#include <string_view>

#include "foundation/error.h"
#include "foundation/identify.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  static constexpr std::array<std::string_view, 40> kExtensions = {
      ".wav", ".aif", ".aiff", ".snd", ".akp", ".akm", ".pgm", ".sf2", ".gig", ".dls", ".nki", ".nkm",
      ".exs", ".fxp", ".fxb", ".bnk", ".prg", ".ins", ".kmp", ".ksf", ".krz", ".s",   ".p",   ".sd",
      ".ebl", ".efe", ".e4b", ".eos", ".afs", ".sfz", ".txt", ".svd", ".svp", ".rex", ".rx2", ".dat",
      ".uds", ".wfi", ".seermusic", ""};
  const std::string_view ext = kExtensions[in.selector % kExtensions.size()];
  const fuzz::InputFile file(in.rest, "input" + std::string(ext));
  try {
    GetFileType(file.path());
    FileTypeFromContent(file.path());
    int32_t code = 0;
    FilterFileByContent(file.path(), ext, code);
  } catch (const Error&) {
  }
  return 0;
}
