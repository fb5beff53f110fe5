/*
 * Lays out the bank head in memory and writes it at offset 0 of an open file. The head ends right
 * after the "smpl" tag and size, so its length is where sample data start.
 */
#include "samples/soundfont_head.h"

#include "foundation/dialogs.h"
#include "samples/fileio.h"
#include "samples/soundfont_options.h"

namespace velunor {

ByteBuffer BuildSoundFontHeader(const std::string& bankName, const std::string& userName) {
  ByteBuffer h(36);
  auto put = [&](int64_t at, const char* t) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(t[i]);
  };
  put(0, "RIFF");
  put(8, "sfbk");
  put(12, "LIST");
  // Provisional; the real size is set once the texts are in.
  PutLE(h, 16, 138);
  put(20, "INFO");
  put(24, "ifil");
  PutLE(h, 28, 4);
  PutLE(h, 32, 2, 2);
  PutLE(h, 34, 0, 2);
  auto text = [&](const char* tag, const std::string& s) {
    // Counts a terminating zero, then rounds up to even: "EMU8000" takes 8, a four-letter name 6.
    const int64_t size = (static_cast<int64_t>(s.size()) + 1 + 1) / 2 * 2;
    const int64_t at = ExtendBytes(h, 8 + size);
    put(at, tag);
    PutLE(h, at + 4, size);
    for (size_t i = 0; i < s.size(); ++i) h[at + 8 + static_cast<int64_t>(i)] = static_cast<uint8_t>(s[i]);
  };
  text("INAM", bankName);
  text("isng", "EMU8000");
  text("IENG", userName);
  text("ISFT", "Morphane");
  // The 20 bytes before "INFO" are not part of the list's size.
  PutLE(h, 16, static_cast<int64_t>(h.size()) - 20);
  const int64_t at = ExtendBytes(h, 20);
  put(at, "LIST");
  put(at + 8, "sdta");
  put(at + 12, "smpl");
  return h;
}

int64_t WriteSoundFontHeader(int file, const std::string& bankName) {
  // The engineer text names the logged-on user unless IncludeUserName is 0 (as in the .gig head).
  const std::string user = SoundFontOptions::Current().includeUserName ? GetWindowsUserName() : std::string();
  ByteBuffer h = BuildSoundFontHeader(bankName, user);
  sfio::WriteAt(file, 0, h.span());
  return static_cast<int64_t>(h.size());
}

}  // namespace velunor
