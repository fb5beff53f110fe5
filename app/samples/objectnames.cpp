/*
 * Picks the text that names a source object, from its image or from its path, by object code. Most
 * codes read a fixed text field through one helper, two of the formats go through helpers of their
 * own, and some use the host file name. The branches meet in one last call that makes the result
 * legal, so none of them has to care about characters a path can't hold.
 */
#include "samples/objectnames.h"

#include <algorithm>

#include "foundation/chunks.h"
#include "foundation/filetypes.h"
#include "foundation/names.h"
#include "foundation/paths.h"
#include "foundation/settings.h"
#include "samples/sample_options.h"
#include "foundation/textfields.h"

namespace velunor {

namespace {
std::string FileNameOf(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Drops leading blanks; a field of blanks alone becomes an empty string, since substr with npos
// would throw.
std::string Field(const ByteBuffer& image, int64_t pos, int64_t length, int64_t step = 1) {
  std::string s = BytesToText(image, pos, length, step);
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

std::string SoundFontBankName(const ByteBuffer& image) {
  const int64_t at = FindChunk(image, "INAM", 12);
  if (at <= 0 || !image.Contains(at, 8)) return {};
  const int64_t size = static_cast<uint32_t>(GetLE(image, at + 4, 4));
  // The chunk's stated size is cut to the bytes left after its 8-byte head: with 20 bytes left, a
  // stated 256 reads 20.
  return Field(image, at + 8, std::min<int64_t>(size, static_cast<int64_t>(image.size()) - at - 8));
}

std::string AkaiName(const ByteBuffer& image, int64_t pos) {
  return image.Contains(pos, 12) ? AkaiCodesToText(image, pos, 12) : std::string();
}
}  // namespace

std::string GetSourceObjectName(const ByteBuffer& image, std::string_view sourcePath, int32_t code) {
  std::string name;
  switch (code) {
    case 1: case 12: case ft::kEnsoniqEfe: name = Field(image, 522, 12, 2); break;
    case ft::kEsiBank: name = Field(image, 528, 16); break;
    case 11: case ft::kEosFile: name = Field(image, 0, 16); break;
    case 2: case 10: name = AkaiName(image, 0); break;
    case 3: name = AkaiName(image, 3); break;
    case ft::kWav: name = FileNameOf(sourcePath); break;
    case ft::kSoundFont: name = SoundFontBankName(image); break;
    case 14: case ft::kRolandImage:
      name = CurrentOptions<SampleOptions>().roland3Names ? Field(image, 4, 12) : Field(image, 0, 16);
      break;
    case 13: case ft::kKurzweilKrz: case ft::kKurzweilK25: case ft::kKurzweilK26: name = Field(image, 0, 8); break;
    case 15: case ft::kSampleCell: name = Field(image, 0, 512); break;
    default: {
      const std::string file = FileNameOf(sourcePath);
      // "kick.wav" gives "kick"; a name of four characters or fewer stays whole, so it isn't cut
      // to nothing.
      name = file.size() > 4 ? file.substr(0, file.size() - 4) : file;
    }
  }
  return MakeLegalName(name);
}

}  // namespace velunor
