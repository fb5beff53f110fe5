/*
 * Builds small RIFF and AIFF images in memory and checks where the chunk searches report a tag in
 * a buffer, a file and a mapped file. ChunkBuilder appends tags, sizes and data to its out buffer,
 * which the tests search directly or first write to a temporary directory. FindChunk counts
 * offsets from 0 and the file and map searches count from 1, so the same chunk is at 36 in one and
 * 37 in the others; 0 means not found. The remaining checks need the sox and soxi programs, or
 * cover chain tables and chunk appending.
 */
#include "foundation/chunks.h"

#include <gtest/gtest.h>

#include "foundation/filefacts.h"
#include "foundation/mapfile.h"
#include "foundation/textfields.h"
#include "support/test_support.h"

using namespace velunor;
namespace ts = testsupport;

namespace {

// A chunk image: tag, size (little- or big-endian), data, RIFF pad byte when asked.
struct ChunkBuilder {
  // Selects the byte order of size fields only; tags and data go in as given.
  bool big = false;
  bool padOdd = true;
  ByteBuffer out;
  ChunkBuilder& raw(std::string_view s) {
    out.append(ByteBuffer::FromString(s));
    return *this;
  }
  ChunkBuilder& size(uint32_t n) {
    ByteBuffer b(4);
    if (big) PutBE(b, 0, n);
    else PutLE(b, 0, n);
    out.append(b);
    return *this;
  }
  // The size field holds n without the pad byte: a padded chunk of 7 takes 8 + 7 + 1 = 16 bytes
  // but says 7, so a walk must add the pad itself.
  ChunkBuilder& chunk(std::string_view tag, size_t n, uint8_t fill = 0x11) {
    raw(tag).size(static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) out.push_back(fill);
    if (padOdd && n % 2) out.push_back(0);
    return *this;
  }
  // The size covers the four-byte type as well as the body, so nested chunks start 12 bytes after
  // the LIST tag.
  ChunkBuilder& list(std::string_view type, const ByteBuffer& body) {
    raw("LIST").size(static_cast<uint32_t>(4 + body.size())).raw(type);
    out.append(body);
    return *this;
  }
};

ByteBuffer RiffHeader() { return ChunkBuilder().raw("RIFF").size(0).raw("WAVE").out; }

TEST(Chunks, FindChunkInBuffer) {
  ChunkBuilder b;
  b.out = RiffHeader();
  b.chunk("fmt ", 16).chunk("data", 8);
  // The fmt chunk sits at 12 and takes 8 + 16 bytes, so data follows at 36. The three-letter tag
  // below also matches the stored one with its trailing space.
  EXPECT_EQ(FindChunk(b.out, "data", 12), 36);
  EXPECT_EQ(FindChunk(b.out, "fmt", 12), 12);
  EXPECT_EQ(FindChunk(b.out, "fmt ", 12), 12);
  EXPECT_EQ(FindChunk(b.out, "smpl", 12), 0);

  // Odd size 7 at 12: the next header is at 28 (RIFF pad), or 27 / 28 big-endian.
  ChunkBuilder odd;
  odd.out = RiffHeader();
  odd.chunk("abcd", 7).chunk("next", 2);
  EXPECT_EQ(FindChunk(odd.out, "next", 12), 28);
  ChunkBuilder be{true, false, {}};
  be.raw("FORM").size(0).raw("AIFF").chunk("abcd", 7).chunk("next", 2);
  EXPECT_EQ(FindChunk(be.out, "next", 12, true), 27);
  ChunkBuilder bePad{true, true, {}};
  bePad.raw("FORM").size(0).raw("AIFF").chunk("abcd", 7).chunk("next", 2);
  EXPECT_EQ(FindChunk(bePad.out, "next", 12, true), 28);
}

TEST(Chunks, ListsAreEnteredOrSkipped) {
  ByteBuffer inner = ChunkBuilder().chunk("labl", 4).chunk("note", 3).out;
  ChunkBuilder b;
  b.out = RiffHeader();
  b.chunk("fmt ", 16).list("adtl", inner).chunk("data", 4);
  EXPECT_EQ(FindChunk(b.out, "adtl", 12), 36);
  // adtl is reported at its LIST tag, 36. The 12-byte list header puts labl at 48 and, 12 bytes
  // later, note at 60; note's 3 bytes plus pad make data start at 72.
  EXPECT_EQ(FindChunk(b.out, "note", 12), 36 + 12 + 12);
  EXPECT_EQ(FindChunk(b.out, "data", 12), 36 + 12 + 12 + 12);

  ts::TempDir dir;
  ts::WriteBytes(dir / "l.wav", b.out.vec());
  const int64_t limit = static_cast<int64_t>(b.out.size()) + 1;
  EXPECT_EQ(FindChunkInFile(dir / "l.wav", "note", false, limit), 37 + 24);
  // The start 13 is offset 12 counted from 1. With the last argument true a list is stepped over
  // as a whole, so note is not found while data still is.
  EXPECT_EQ(FindChunkInFile(dir / "l.wav", "note", false, limit, 13, true), 0);
  EXPECT_EQ(FindChunkInFile(dir / "l.wav", "data", false, limit, 13, true), 37 + 36);
  EXPECT_EQ(FindChunkInFile(dir / "l.wav", "adtl", false, limit), 37);
  EXPECT_EQ(FindChunkInFile(dir / "l.wav", "data", false, 37), 0);  // limit reached first
  EXPECT_EQ(FindChunkInFile(dir / "missing.wav", "data", false, limit), 0);
}

TEST(Chunks, HostileSizesEndTheWalk) {
  // Read as signed 32-bit numbers these are -8, -1, the minimum and -16. Adding 8 + (-8) would
  // keep a walk on the same header forever, and -16 would send it backwards. The data chunk at 84
  // lies inside the claimed size, so it must not be reported.
  for (uint32_t size : {0xFFFFFFF8u, 0xFFFFFFFFu, 0x80000000u, 0xFFFFFFF0u}) {
    for (bool big : {false, true}) {
      ChunkBuilder b{big, true, {}};
      b.raw(big ? "FORM" : "RIFF").size(0).raw("WAVE").raw("junk").size(size);
      for (int i = 0; i < 64; ++i) b.out.push_back(0x20);
      b.chunk("data", 4);
      EXPECT_EQ(FindChunk(b.out, "data", 12, big), 0) << std::hex << size;
      ts::TempDir dir;
      ts::WriteBytes(dir / "h.bin", b.out.vec());
      EXPECT_EQ(FindChunkInFile(dir / "h.bin", "data", big, 1 << 30), 0) << std::hex << size;
    }
  }
  // A truncated header never reads past the buffer.
  ByteBuffer cut = RiffHeader();
  cut.append(ByteBuffer::FromString("fmt \x10"));
  EXPECT_EQ(FindChunk(cut, "data", 12), 0);
  EXPECT_EQ(FindChunk(ByteBuffer{}, "data", 12), 0);
}

TEST(Chunks, FileNumberStaysOpen) {
  ChunkBuilder b;
  b.out = RiffHeader();
  b.chunk("fmt ", 16).chunk("data", 8);
  ts::TempDir dir;
  ts::WriteBytes(dir / "a.wav", b.out.vec());
  int n = GetFreeFileNumber();
  OpenFileNumber(n, dir / "a.wav", FileMode::Read);
  EXPECT_EQ(FindChunkInFile(n, "data", false, 1000), 37);
  // The overload for a file number leaves the file open, so closing it remains the caller's job.
  EXPECT_GE(FileDescriptor(n), 0);
  CloseFileNumber(n);
}

// A RIFF walker written independently of FindChunk: header, then chunks with pad bytes.
int64_t WalkRiff(const std::vector<uint8_t>& f, const std::string& tag, uint32_t* size) {
  size_t pos = 12;
  while (pos + 8 <= f.size()) {
    std::string id(f.begin() + pos, f.begin() + pos + 4);
    uint32_t n = f[pos + 4] | f[pos + 5] << 8 | f[pos + 6] << 16 | static_cast<uint32_t>(f[pos + 7]) << 24;
    if (id == tag) {
      *size = n;
      return static_cast<int64_t>(pos);
    }
    pos += 8 + n + (n & 1);
  }
  return -1;
}

TEST(Chunks, SoxWaveFile) {
  ts::TempDir dir;
  auto wav = dir / "t.wav";
  ASSERT_EQ(ts::Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth", "2", "sine", "440"})
                .exitCode,
            0);
  auto bytes = ts::ReadBytes(wav);
  uint32_t walkedSize = 0;
  int64_t walked = WalkRiff(bytes, "data", &walkedSize);
  ASSERT_GT(walked, 0);
  ByteBuffer buf;
  int64_t found = FindChunk(wav, buf, "data", 12);
  EXPECT_EQ(found, walked);
  EXPECT_EQ(buf.size(), bytes.size());
  auto soxi = ts::Run({"soxi", "-s", wav.string()});
  ASSERT_EQ(soxi.exitCode, 0);
  // soxi -s gives samples per channel, and two channels of 16 bits make 4 bytes for each: 2
  // seconds at 44100 Hz are 88200 samples and 352800 bytes.
  EXPECT_EQ(int64_t{GetDWordLE(buf, found + 4)}, std::stoll(soxi.out) * 4);
  EXPECT_EQ(FindChunkInFile(wav, "data", false, static_cast<int64_t>(bytes.size()) + 1), walked + 1);
}

TEST(Chunks, FindChainBreak) {
  struct Case {
    const char* name;
    ByteBuffer bytes;
    int64_t expected;
  };
  // Entries are 16-bit little-endian from offset 4 on, and a run continues while the next entry is
  // one higher. The result is the offset of the entry before the jump: 0x06 at 10 followed by 0x09
  // gives 10. No break, or too little data, gives 0.
  const Case cases[] = {
      {"run to an end marker", {0, 0, 0, 0, 0x0A, 0, 0x0B, 0, 0xF8, 0xFF}, 0},
      {"break at 4", {0, 0, 0, 0, 0x0A, 0, 0x0C, 0}, 4},
      {"break in a later run", {0, 0, 0, 0, 0x01, 0, 0xF8, 0xFF, 0x05, 0, 0x06, 0, 0x09, 0}, 10},
      {"reserved entries passed over", {0, 0, 0, 0, 0xFA, 0xFF, 0xFF, 0xFF, 0x02, 0, 0xF8, 0xFF}, 0},
      {"run without end marker stops at the end", {0, 0, 0, 0, 0x01, 0, 0x02, 0, 0x03, 0}, 0},
      {"odd trailing byte", {0, 0, 0, 0, 0x01, 0, 0x02}, 0},
      {"too short", {0, 0, 0}, 0},
      {"empty", {}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FindChainBreak(c.bytes), c.expected) << c.name;
}

}  // namespace

// The walk over a mapped file finds what the file walk finds, steps over "dnl" lists by 16 and stops at the
// end of the mapping.
TEST(Chunks, MappedFileWalkAndChunkAppend) {
  ByteBuffer inner = ChunkBuilder().chunk("labl", 4).chunk("note", 3).out;
  ChunkBuilder b;
  b.out = RiffHeader();
  // The dnl list claims 100 bytes, but only four follow its 12-byte header before data. Stepping
  // by 16 lands on data at 37 + 36 + 16 = 89; going by the size would pass the end.
  b.chunk("fmt ", 16).list("adtl", inner).raw("LIST").size(100).raw("dnl ").raw("abcd").chunk("data", 4);
  ts::TempDir dir;
  ts::WriteBytes(dir / "m.wav", b.out.vec());
  CMapFile map;
  EXPECT_EQ(FindChunkInMapFile(map, "data", 1 << 20), 0);  // nothing mapped
  ASSERT_TRUE(map.MapFile(dir / "m.wav"));
  const int64_t limit = static_cast<int64_t>(b.out.size()) + 1;
  for (const char* tag : {"fmt", "adtl", "note", "data", "labl", "none"}) {
    EXPECT_EQ(FindChunkInMapFile(map, tag, limit), FindChunkInFile(dir / "m.wav", tag, false, limit)) << tag;
    EXPECT_EQ(FindChunkInMapFile(map, tag, limit, 13, true),
              FindChunkInFile(dir / "m.wav", tag, false, limit, 13, true)) << tag;
  }
  EXPECT_EQ(FindChunkInMapFile(map, "data", limit), 37 + 36 + 16);
  EXPECT_EQ(FindChunkInMapFile(map, "note", limit, 13, true), 0);
  // A limit beyond the file: the walk ends at the mapping's end, without reading past it.
  EXPECT_EQ(FindChunkInMapFile(map, "none", int64_t{1} << 40), 0);
  map.UnMapFile();

  ByteBuffer out = ByteBuffer::FromString("FORM");
  AppendChunk(out, "NAME", ByteBuffer::FromString("abc"));
  AppendChunk(out, "ID", ByteBuffer{});
  // Sizes are big-endian, the short tag ID is filled up with spaces, and the 3-byte chunk gets no
  // pad byte. The length 23 is spelled out because the literal contains zero bytes, at which
  // std::string would otherwise stop.
  EXPECT_EQ(out.ToString(), std::string("FORMNAME\0\0\0\x03" "abcID  \0\0\0\0", 23));
}
