// A SoundFont without its sample data; see sf2_load.h.
#include "formats/soundfont/sf2_load.h"

#include "foundation/error.h"
#include "foundation/files.h"
#include "samples/riff_lists.h"

namespace velunor {

// The lookups and checks come before the buffer is filled, so a format error leaves the caller's
// buffer and both offsets as they were.
void LoadSoundFontHeaders(std::string_view path, ByteBuffer& buffer, int64_t& sampleDataOffset, int64_t& pdtaOffset) {
  constexpr std::string_view kSource = "LoadSoundFontHeaders";
  RiffFile f = OpenRiffFile(0, path, kSource);
  const int64_t sdta = FindRiffChunk(f, "sdta", 13);
  if (sdta == 0) ThrowFormat(std::string(path) + " has no \"sdta\" list", std::string(kSource));
  // The 20 bytes are the list header with its type (12) and the header of the chunk inside it (8).
  if (sdta - 1 + 20 > f.length) ThrowFormat("\"sdta\" list cut short", std::string(kSource));
  const int64_t pdta = FindRiffChunk(f, "pdta", 13);
  if (pdta == 0) ThrowFormat(std::string(path) + " has no \"pdta\" list", std::string(kSource));
  if (pdta < sdta) ThrowFormat("\"pdta\" list before the \"sdta\" list", std::string(kSource));
  // Found positions count from 1, with 0 for missing. With sdta at 101, head is 100 bytes and the
  // sample data starts at file offset 120.
  const int64_t head = sdta - 1;
  const int64_t tail = f.length - (pdta - 1);
  ByteBuffer bytes(static_cast<size_t>(head + tail));
  ReadAt(f.fd, bytes.data(), static_cast<size_t>(head), 0, false, kSource);
  ReadAt(f.fd, bytes.data() + head, static_cast<size_t>(tail), pdta - 1, false, kSource);
  buffer = std::move(bytes);
  sampleDataOffset = sdta + 19;
  pdtaOffset = pdta - 1;
}

}  // namespace velunor
