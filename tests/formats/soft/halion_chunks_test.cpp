// HALion sample chunks: versions, parameter sections, the sample strings read and rewritten, and the
// modulation source slots.
#include <gtest/gtest.h>

#include "formats/soft/halion_chunks.h"
#include "foundation/bytebuffer.h"

namespace {

using namespace velunor;

// The 60-byte head, then one "HaSm" chunk with the path and name at +16 (or +86 behind the 255 marker).
ByteBuffer SampleFile(const std::string& path, const std::string& name, bool marker = false, int32_t code = 4112) {
  // The head stays zero here. Its one filled field, the total size at +4, can only be written at
  // the end, once the chunk is attached.
  ByteBuffer image(size_t{60});
  ByteBuffer c(size_t{16});
  c.Write(0, ByteBuffer::FromString("HaSm").span());
  PutBE(c, 8, code);
  if (marker) {
    // The 70 bytes have to be appended before the marker is set, since c[16] does not exist until
    // then. They push the path from +16 to +86.
    c.append(ByteBuffer(size_t{70}));
    c[16] = 255;
  }
  c.append(ByteBuffer::FromString(path));
  c.push_back(0);
  c.append(ByteBuffer::FromString(name));
  c.push_back(0);
  c.append(ByteBuffer(size_t{64}));
  // The size at +4 leaves out the 8 bytes of id and size field. For path "a" and name "b" the
  // chunk is 16 + 2 + 2 + 64 = 84 bytes, so 76 is stored.
  PutBE(c, 4, static_cast<int64_t>(c.size()) - 8);
  image.append(c);
  PutBE(image, 4, static_cast<int64_t>(image.size()));
  return image;
}

TEST(HalionChunks, VersionsAndSections) {
  struct Case { int32_t code, version; };
  // 4110 to 4112 map to versions 0 to 2, and a far higher code such as 9000 still gives 2.
  for (const Case& c : {Case{4110, 0}, Case{4111, 1}, Case{4112, 2}, Case{9000, 2}})
    EXPECT_EQ(GetHALionVersion(SampleFile("a", "b", false, c.code), 60), c.version) << c.code;
  ByteBuffer image = SampleFile("C:\\a.wav", "a", false, 4112);
  // The chunk ends at 151, but the count at s9 + 40 lies at 220, so the image must be longer for
  // that write to land inside it.
  image.append(ByteBuffer(size_t{2000}));
  // Codes below 256 give the chunk start itself. 266 gives the position behind both strings:
  // "C:\a.wav" with its NUL is 9 bytes and "a" with its NUL is 2, hence 11.
  for (int32_t code : {1, 2, 3, 5, 9, 266}) EXPECT_EQ(GetHALionFieldOffset(image, 60, 0, code), code >= 256 ? 60 + 16 + 11 : 60);
  // Two filter points and one amplifier point move the later sections by 24 bytes each.
  PutBE(image, 60 + 68, 2);
  const int64_t s9 = 60 + 72 + 48;
  PutBE(image, s9 + 40, 1);
  const int64_t s10 = s9 + 44 + 24;
  EXPECT_EQ(GetHALionFieldOffset(image, 60, 2, 9), s9);
  EXPECT_EQ(GetHALionFieldOffset(image, 60, 2, 10), s10);
  EXPECT_EQ(GetHALionFieldOffset(image, 60, 2, 4), s10 + 336);
  // Version 1 is expected 402 bytes on, where the version 2 sums below use 450, so the version
  // argument matters even with the same point counts.
  EXPECT_EQ(GetHALionFieldOffset(image, 60, 1, 5), s10 + 190 + 402);
  EXPECT_EQ(GetHALionFieldOffset(image, 60, 2, 6), s10 + 190 + 450 + 26);
  EXPECT_EQ(GetHALionFieldOffset(image, 60, 2, 8), s10 + 190 + 450 + 392);
}

TEST(HalionChunks, SampleStrings) {
  struct Case { std::string stored, read; bool marker; };
  // Backslashes become colons for the path without a drive letter, while the "C:" path keeps them.
  // The third case loses its outer blanks.
  for (const Case& c : {Case{"Macintosh HD\\Samples\\Piano.aif", "Macintosh HD:Samples:Piano.aif", false},
                        Case{"C:\\Samples\\Piano.wav", "C:\\Samples\\Piano.wav", true},
                        Case{"  /home/s/Piano.wav ", "/home/s/Piano.wav", false}}) {
    const ByteBuffer image = SampleFile(c.stored, "Piano ", c.marker);
    std::string path, name;
    const int64_t end = ReadHALionSampleStrings(image, 60, path, name);
    EXPECT_EQ(path, c.read);
    EXPECT_EQ(name, "Piano");
    // The end counts stored bytes, not trimmed ones: the third path takes 20 bytes though 17 are
    // read, giving 60 + 16 + 20 + 1 + 7 = 104.
    EXPECT_EQ(end, 60 + (c.marker ? 86 : 16) + static_cast<int64_t>(c.stored.size()) + 1 + 7);
    EXPECT_EQ(SkipHALionSampleStrings(image, 60), end);
  }
  EXPECT_EQ(GetHALionSamplePath(SampleFile(" C:\\x.wav ", "x"), 60), "C:\\x.wav");
}

TEST(HalionChunks, PathRewriteKeepsTheChunkWhole) {
  for (const size_t oldLength : {size_t{10}, size_t{600}}) {  // 600: past the old 257-byte search
    const std::string old = "C:\\" + std::string(oldLength - 7, 'p') + ".wav";
    // With old lengths 10 and 600 and new lengths 10 and 707, the change is 0, +697, -590 and
    // +107, so the chunk is kept, grown and shrunk.
    for (const std::string& next : {std::string("D:\\new.wav"), "E:\\" + std::string(700, 'q') + ".wav"}) {
      ByteBuffer image = SampleFile(old, "Name");
      const int64_t size = GetBE(image, 64);
      ASSERT_TRUE(SetHALionSamplePath(image, 60, next));
      // Both sizes are made signed first, as an unsigned difference would wrap when the path
      // shrinks.
      const int64_t grown = static_cast<int64_t>(next.size()) - static_cast<int64_t>(old.size());
      EXPECT_EQ(GetBE(image, 64), size + grown);
      EXPECT_EQ(GetBE(image, 4), static_cast<int64_t>(image.size()));
      std::string path, name;
      ReadHALionSampleStrings(image, 60, path, name);
      EXPECT_EQ(path, next);
      EXPECT_EQ(name, "Name");  // the name behind the path survived
    }
  }
  // Same length: in place, sizes unchanged.
  ByteBuffer same = SampleFile("C:\\a.wav", "a");
  const ByteBuffer before = same;
  ASSERT_TRUE(SetHALionSamplePath(same, 60, "C:\\b.wav"));
  EXPECT_EQ(same.size(), before.size());
  EXPECT_EQ(GetBE(same, 64), GetBE(before, 64));
  // No NUL within 1024 bytes: a damaged chunk, nothing rewritten.
  ByteBuffer damaged = SampleFile(std::string(1100, 'x'), "n");
  const ByteBuffer kept = damaged;
  EXPECT_FALSE(SetHALionSamplePath(damaged, 60, "C:\\b.wav"));
  EXPECT_EQ(damaged, kept);
}

TEST(HalionChunks, ModulationSlots) {
  // The position in this table is the expected slot, so source 7 is slot 0 and source 21 is slot
  // 11.
  const int32_t sources[12] = {7, 8, 9, 10, 14, 18, 3, 19, 4, 20, 5, 21};
  for (int32_t k = 0; k < 12; ++k) {
    EXPECT_EQ(GetHALionModIndex(sources[k]), k);
    // 14 and 18 have slots 4 and 5 by lookup, yet matching them against those same slots is
    // expected to fail. The two functions are therefore not interchangeable.
    EXPECT_EQ(MatchHALionModIndex(k, sources[k]), sources[k] != 14 && sources[k] != 18) << sources[k];
  }
  // A source outside the table gives -1, so a caller must check before using the result as an
  // index.
  EXPECT_EQ(GetHALionModIndex(1), -1);
  EXPECT_FALSE(MatchHALionModIndex(0, 8));
}

}  // namespace
