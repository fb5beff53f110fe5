// The partial loads of DLS and Giga files: the instrument list and the version layout.
#include "samples/riff_lists.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/error.h"
#include "foundation/log.h"
#include "support/test_support.h"

#ifndef VELUNOR_MAKE_GIG
// The build may define this as the program that writes the Giga fixture; the fallback keeps the
// file compiling without it.
#define VELUNOR_MAKE_GIG ""
#endif

namespace velunor {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;

// ---- RIFF builders -------------------------------------------------------------------------------------

void PutU32(std::string& s, uint32_t v) {
  // The lowest byte goes first, as RIFF stores its sizes: 0x7FFFFFF0 becomes F0 FF FF 7F whatever
  // the host's byte order.
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
// The size field counts the data alone, not the 8-byte header or the pad byte that makes odd data
// even: three bytes of data declare size 3 and take up 12 bytes.
std::string Chunk(const std::string& id, const std::string& data) {
  std::string s = id;
  PutU32(s, static_cast<uint32_t>(data.size()));
  s += data;
  if (data.size() % 2) s += '\0';
  return s;
}
// The four-letter type counts as data, so an "ins " list around the 20-byte insh chunk used below
// declares 24 and takes up 32 bytes.
std::string List(const std::string& type, const std::string& body) { return Chunk("LIST", type + body); }
std::string Riff(const std::string& type, const std::string& body) { return Chunk("RIFF", type + body); }
std::string U32(uint32_t v) {
  std::string s;
  PutU32(s, v);
  return s;
}
std::string Vers(uint16_t major) {
  // The explicit length keeps the zero byte, which would otherwise end the text. The major number
  // is the third of 8 data bytes, and only its low byte is written.
  std::string d("\x01\x00", 2);
  d += static_cast<char>(major);
  d += std::string(5, '\0');
  return Chunk("vers", d);
}

TEST(PartialLoads, GigaInstrumentListMatchesGigdump) {
  const std::string maker = VELUNOR_MAKE_GIG;
  ASSERT_FALSE(maker.empty()) << "the libgig fixture program was not built (libgig-dev missing)";
  ASSERT_TRUE(testsupport::HaveTool("gigdump"));
  TempDir dir;
  const std::string gig = (dir / "fixture.gig").string();
  ASSERT_EQ(testsupport::Run({maker, gig, "5"}).exitCode, 0);
  auto dump = testsupport::Run({"gigdump", gig});
  ASSERT_EQ(dump.exitCode, 0);
  auto at = dump.out.find("Total instruments: ");
  ASSERT_NE(at, std::string::npos);
  const int expected = std::stoi(dump.out.substr(at + 19));
  ByteBuffer list;
  int32_t count = -1, layout = 0;
  int64_t offset = 0;
  ReadDlsInstrumentList(gig, list, count, offset, layout);
  EXPECT_EQ(count, expected);
  // Pins the number asked of the fixture program, so gigdump and the loader cannot agree on a
  // wrong count.
  EXPECT_EQ(count, 5);
  EXPECT_EQ(layout, 76);  // libgig writes version 3
  // The list holds one "ins " list per instrument.
  const std::string text = list.ToString();
  size_t ins = 0;
  // Searches by id instead of stepping by chunk size, so nested lists are visited too; the type
  // stands 8 bytes after the id, behind the size.
  for (size_t p = text.find("LIST"); p != std::string::npos; p = text.find("LIST", p + 4))
    if (text.compare(p + 8, 4, "ins ") == 0) ++ins;
  EXPECT_EQ(ins, 5u);
  auto file = ReadBytes(gig);
  ASSERT_GE(file.size(), static_cast<size_t>(offset + 4));
  EXPECT_TRUE(std::equal(list.begin(), list.begin() + 16, file.begin() + offset));
}

TEST(PartialLoads, DlsListAndVersionLayoutFromBuiltFiles) {
  TempDir dir;
  const std::string ins = List("ins ", Chunk("insh", std::string(12, '\0')));
  const std::string body = Vers(2) + Chunk("colh", U32(2)) + List("lins", ins + ins);
  const fs::path p = dir / "a.dls";
  testsupport::WriteText(p, Riff("DLS ", body));
  ByteBuffer list;
  int32_t count = 0, layout = 0;
  int64_t offset = 0;
  ReadDlsInstrumentList(p.string(), list, count, offset, layout);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(layout, 52);
  EXPECT_EQ(list.ToString(), ins + ins);
  // The offset points past the lins header at the first "ins " list: 12 for the RIFF header, 16
  // for vers, 12 for colh and 12 for LIST, size and type make 52.
  EXPECT_EQ(offset, static_cast<int64_t>(12 + Vers(2).size() + 12 + 12));

  int32_t pool = 0, field = -1;
  testsupport::WriteText(dir / "v3.gig", Riff("DLS ", Vers(3)));
  EXPECT_EQ(GetGigaVersionLayout(0, (dir / "v3.gig").string(), pool, field), 76);
  EXPECT_EQ(pool, 8);
  EXPECT_EQ(field, 4);
  // The variables still hold 8 and 4 from the version 3 file, so this also shows that both are
  // written again for version 2.
  EXPECT_EQ(GetGigaVersionLayout(0, p.string(), pool, field), 52);
  EXPECT_EQ(pool, 4);
  EXPECT_EQ(field, 0);
}

// Bad files as rows: each gives a format error (or a logged clamp), never a read from position 0.
TEST(PartialLoads, BrokenDlsFiles) {
  testsupport::ScopedHome home;
  TempDir dir;
  const std::string ins = List("ins ", Chunk("insh", std::string(12, '\0')));
  struct Case {
    const char* name;
    std::string file;
    bool throws;
  };
  // Put together by hand because List would write the true size. The header claims 0x7FFFFFF0
  // bytes while only the 32 of one "ins " list follow, so the loader must cut the size to 32 and
  // log it.
  std::string hugeLins = Riff("DLS ", Chunk("colh", U32(1)) + "LIST" + U32(0x7FFFFFF0) + "lins" + ins);
  // In "endless size" the 8-byte header plus 0xFFFFFFF8 wraps to 0 in 32 bits, so a reader
  // stepping that way would stay on the same chunk. A lins size of 2 cannot even cover the list's
  // own type.
  const Case cases[] = {
      {"no colh", Riff("DLS ", List("lins", ins)), true},
      {"no lins", Riff("DLS ", Chunk("colh", U32(1)) + ins), true},
      {"colh cut short", Riff("DLS ", std::string("colh") + U32(4)), true},
      {"endless size", Riff("DLS ", std::string("junk") + U32(0xFFFFFFF8) + Chunk("colh", U32(1))), true},
      {"lins size below 4", Riff("DLS ", Chunk("colh", U32(1)) + "LIST" + U32(2) + "lins"), true},
      {"lins size past the end", hugeLins, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path p = dir / "bad.dls";
    testsupport::WriteText(p, c.file);
    ByteBuffer list;
    int32_t count = 0, layout = 0;
    int64_t offset = 0;
    if (c.throws) {
      EXPECT_THROW(ReadDlsInstrumentList(p.string(), list, count, offset, layout), Error);
    } else {
      ReadDlsInstrumentList(p.string(), list, count, offset, layout);
      EXPECT_EQ(list.ToString(), ins);
      EXPECT_NE(testsupport::ReadText(LogPath()).find("(should be <= " + std::to_string(ins.size()) + "): clamped"),
                std::string::npos);
    }
  }
}

}  // namespace
}  // namespace velunor
