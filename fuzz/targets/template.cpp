// The template file: records of tag, length and data read from a file the user may have replaced.
#include <array>
#include <string_view>

#include "foundation/error.h"
#include "foundation/templates.h"
#include "fuzz_support.h"

using namespace velunor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputScope scope;
  const fuzz::Selected in = fuzz::TakeSelector(data, size);
  const fuzz::InputFile file(in.rest, "sampler.dat");
  static constexpr std::array<std::string_view, 6> kTags = {"AS1K", "AS3S", "RIFF", "SVD1", "FTMP", "ZZZZ"};
  SetTemplateFilePath(file.path());
  try {
    ByteBuffer buffer;
    const std::string_view tag = kTags[in.selector % kTags.size()];
    const int64_t at = GetTemplate(buffer, tag);
    ByteBuffer placed(16);
    GetTemplate(placed, tag, int64_t{in.selector & 0x0F}, at > 0 ? at : 1);
  } catch (const Error&) {
  }
  SetTemplateFilePath(fuzz::BuildTemplateFile());
  return 0;
}
