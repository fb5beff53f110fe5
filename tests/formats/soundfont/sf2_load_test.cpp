// A SoundFont loaded without its sample data.
#include "formats/soundfont/sf2_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "foundation/error.h"
#include "support/test_support.h"

namespace velunor {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;

// ---- RIFF builders -------------------------------------------------------------------------------------

void PutU32(std::string& s, uint32_t v) {
  // RIFF numbers are little-endian, so the low byte goes first: 0x00010002 becomes 02 00 01 00.
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
std::string Chunk(const std::string& id, const std::string& data) {
  std::string s = id;
  PutU32(s, static_cast<uint32_t>(data.size()));
  s += data;
  // The pad byte keeps the next chunk on an even offset but is not counted in the size written
  // above.
  if (data.size() % 2) s += '\0';
  return s;
}
// The four-letter type is part of the chunk's data, so it counts in the size and the body starts
// 12 bytes after the list's own offset.
std::string List(const std::string& type, const std::string& body) { return Chunk("LIST", type + body); }
std::string Riff(const std::string& type, const std::string& body) { return Chunk("RIFF", type + body); }
std::string U32(uint32_t v) {
  std::string s;
  PutU32(s, v);
  return s;
}

// Expected offsets come from a separate Python walk, not from the loader's own chunk code, so an
// error in the loader cannot confirm itself.
TEST(PartialLoads, SoundFontHeadersMatchARiffWalker) {
  const std::string sf2 = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(fs::exists(sf2)) << "timgm6mb-soundfont is not installed";
  // An independent walk over the top-level lists: the offset of the first "smpl" data byte and of the
  // "pdta" LIST header.
  const char* walker = R"PY(
import struct, sys
d = open(sys.argv[1], 'rb').read()
pos = 12
while pos + 12 <= len(d):
    cid, size = struct.unpack('<4sI', d[pos:pos+8])
    if cid == b'LIST':
        kind = d[pos+8:pos+12]
        if kind == b'sdta':
            sub = pos + 12
            while d[sub:sub+4] != b'smpl':
                sub += 8 + struct.unpack('<I', d[sub+4:sub+8])[0]
            print('sdta', pos, sub + 8)
        if kind == b'pdta':
            print('pdta', pos)
    pos += 8 + size + (size & 1)
)PY";
  auto walk = testsupport::Run({"python3", "-c", walker, sf2});
  ASSERT_EQ(walk.exitCode, 0) << walk.err;
  std::istringstream in(walk.out);
  std::string word;
  int64_t sdtaAt = 0, smplData = 0, pdtaAt = 0;
  in >> word >> sdtaAt >> smplData >> word >> pdtaAt;
  // The offsets start at 0, so a walk that did not print both lines fails here. The words are read
  // and dropped, which relies on sdta being printed before pdta.
  ASSERT_GT(pdtaAt, 0);

  ByteBuffer buf;
  int64_t sampleData = 0, pdta = 0;
  LoadSoundFontHeaders(sf2, buf, sampleData, pdta);
  EXPECT_EQ(sampleData, smplData);
  EXPECT_EQ(pdta, pdtaAt);
  auto file = ReadBytes(sf2);
  // The whole sdta list is left out, its header included: the buffer is the file up to sdtaAt
  // joined to the file from pdtaAt on.
  ASSERT_EQ(buf.size(), static_cast<size_t>(sdtaAt) + (file.size() - static_cast<size_t>(pdtaAt)));
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + sdtaAt, buf.begin()));
  EXPECT_TRUE(std::equal(file.begin() + pdtaAt, file.end(), buf.begin() + sdtaAt));
}

TEST(PartialLoads, SoundFontWithoutItsListsFails) {
  TempDir dir;
  const std::string info = List("INFO", Chunk("ifil", U32(0x00010002)));
  const std::string sdta = List("sdta", Chunk("smpl", std::string(40, '\x01')));
  const std::string pdta = List("pdta", Chunk("phdr", std::string(38, '\0')));
  struct Case {
    const char* name;
    std::string file;
  };
  // Having both lists is not enough: sdta has to come before pdta. The last case declares 100
  // bytes but the file ends right after the list type.
  const Case cases[] = {
      {"no pdta", Riff("sfbk", info + sdta)},
      {"no sdta", Riff("sfbk", info + pdta)},
      {"pdta before sdta", Riff("sfbk", info + pdta + sdta)},
      {"sdta cut short", Riff("sfbk", info) + "LIST" + U32(100) + "sdta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir / "bad.sf2";
    testsupport::WriteText(p, c.file);
    // The buffer starts with known content to show that a failed load leaves the caller's bytes
    // untouched.
    ByteBuffer buf{1, 2};
    int64_t a = -1, b = -1;
    EXPECT_THROW(LoadSoundFontHeaders(p.string(), buf, a, b), Error);
    EXPECT_EQ(buf, (ByteBuffer{1, 2}));
  }
  // The whole file minus the sample data: 12 + INFO bytes before "sdta", then "pdta" to the end.
  const std::string good = Riff("sfbk", info + sdta + pdta);
  testsupport::WriteText(dir / "good.sf2", good);
  ByteBuffer buf;
  int64_t sampleData = 0, pdtaOffset = 0;
  LoadSoundFontHeaders((dir / "good.sf2").string(), buf, sampleData, pdtaOffset);
  // The 20 bytes are the list header with its type (12) and the smpl header (8). With an INFO list
  // of 24 bytes the data start at 12 + 24 + 20 = 56.
  EXPECT_EQ(sampleData, static_cast<int64_t>(12 + info.size() + 20));
  // The sdta list takes 12 + 8 + 40 = 60 bytes, so pdta starts at 12 + 24 + 60 = 96.
  EXPECT_EQ(pdtaOffset, static_cast<int64_t>(12 + info.size() + sdta.size()));
  // The first 12 bytes are compared as they stand in the file, so the RIFF size in the buffer
  // still counts the sample data that was left out; it must not be taken for the buffer's length.
  EXPECT_EQ(buf.ToString(), good.substr(0, 12 + info.size()) + pdta);
}

}  // namespace
}  // namespace velunor
