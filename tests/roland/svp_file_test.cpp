#include <array>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "roland/svd/svp_file.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::roland;
namespace fs = std::filesystem;

namespace {

uint32_t U32(const ByteBuffer& b, int64_t p) {
  return (uint32_t(b[p]) << 24) | (uint32_t(b[p + 1]) << 16) | (uint32_t(b[p + 2]) << 8) | b[p + 3];
}
uint32_t U16(const ByteBuffer& b, int64_t p) { return (uint32_t(b[p]) << 8) | b[p + 1]; }

uint32_t DirOffset(const ByteBuffer& b, int chunk) { return U32(b, 24 + 16 * chunk); }
uint32_t DirLength(const ByteBuffer& b, int chunk) { return U32(b, 28 + 16 * chunk); }
uint32_t HeadCount(const ByteBuffer& b, int chunk) { return U32(b, DirOffset(b, chunk)); }

ByteBuffer Named(size_t size, const std::string& name) {
  ByteBuffer r(size);
  for (size_t i = 0; i < 16; ++i) r[int64_t(i)] = i < name.size() ? uint8_t(name[i]) : ' ';
  return r;
}

ByteBuffer Partial(const std::string& name, int16_t a, int16_t b, int16_t c, int16_t d) {
  ByteBuffer r = Named(128, name);
  const int16_t refs[4] = {a, b, c, d};
  for (int s = 0; s < 4; ++s) {
    r[16 * (s + 1)] = uint8_t(refs[s] & 0xFF);
    r[16 * (s + 1) + 1] = uint8_t((refs[s] >> 8) & 0xFF);
  }
  return r;
}

// A WAV file: fmt, an odd-sized chunk with its pad byte, then data of the given bytes.
void WriteWav(const fs::path& p, uint32_t dataBytes) {
  std::vector<uint8_t> b;
  b.reserve(64 + dataBytes);
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i])); };
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
  tag("RIFF");
  u32(0);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  const uint8_t fmt[16] = {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
  b.insert(b.end(), fmt, fmt + 16);
  tag("junk");
  u32(3);
  b.insert(b.end(), {1, 2, 3, 0});
  tag("data");
  u32(dataBytes);
  b.insert(b.end(), dataBytes, 0);
  testsupport::WriteBytes(p, b);
}

}  // namespace

TEST(SvpFile, EmptyFile) {
  const ByteBuffer b = BuildEmptySvpImage();
  ASSERT_EQ(b.size(), 144u);
  EXPECT_EQ(U16(b, 0), 78u);
  EXPECT_EQ(std::memcmp(b.data() + 2, "SVD1", 4), 0);
  EXPECT_EQ(U32(b, 8), 3939948u);
  const char* tags[] = {"PTLaXV88", "SMLaXV88", "PTPaXV88", "SMPaXV88"};
  const uint32_t sizes[] = {32, 32, 128, 48};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(std::memcmp(b.data() + 16 + 16 * c, tags[c], 8), 0);
    EXPECT_EQ(DirOffset(b, c), 80u + 16 * c);
    EXPECT_EQ(DirLength(b, c), 16u);
    EXPECT_EQ(HeadCount(b, c), 0u);
    EXPECT_EQ(U32(b, DirOffset(b, c) + 4), sizes[c]);
    EXPECT_EQ(U32(b, DirOffset(b, c) + 8), 16u);
  }
}

TEST(SvpFile, AddingASampleEntry) {
  ByteBuffer b = BuildEmptySvpImage();
  EXPECT_EQ(AddSvpSample(b, Named(48, "KICK")), 1);
  EXPECT_EQ(b.size(), 224u);
  EXPECT_EQ(DirLength(b, 1), 48u);
  EXPECT_EQ(DirOffset(b, 2), 144u);
  EXPECT_EQ(DirOffset(b, 3), 160u);
  EXPECT_EQ(DirLength(b, 3), 64u);
  EXPECT_EQ(HeadCount(b, 1), 1u);
  EXPECT_EQ(HeadCount(b, 3), 1u);
  EXPECT_EQ(HeadCount(b, 0), 0u);
  // The list entry carries the name and the number; the record follows its head.
  EXPECT_EQ(std::memcmp(b.data() + 112, "KICK", 4), 0);
  EXPECT_EQ(U16(b, 112 + 16), 1u);
  EXPECT_EQ(std::memcmp(b.data() + 176, "KICK", 4), 0);
}

TEST(SvpFile, AddingAPartialEntry) {
  ByteBuffer b = BuildEmptySvpImage();
  EXPECT_EQ(AddSvpSample(b, Partial("P1", -1, -1, -1, -1)), 1);
  EXPECT_EQ(b.size(), 304u);
  EXPECT_EQ(DirLength(b, 0), 48u);
  EXPECT_EQ(DirOffset(b, 1), 128u);
  EXPECT_EQ(DirOffset(b, 2), 144u);
  EXPECT_EQ(DirLength(b, 2), 144u);
  EXPECT_EQ(DirOffset(b, 3), 288u);
  EXPECT_EQ(HeadCount(b, 0), 1u);
  EXPECT_EQ(HeadCount(b, 2), 1u);
}

TEST(SvpFile, NumbersCountPerKind) {
  ByteBuffer b = BuildEmptySvpImage();
  EXPECT_EQ(AddSvpSample(b, Named(48, "S1")), 1);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(AddSvpSample(b, Partial("P", 0, -1, -1, -1)), i);
  EXPECT_EQ(AddSvpSample(b, Named(48, "S2")), 2);
  EXPECT_EQ(b.size(), 144u + 2 * (32 + 48) + 3 * (32 + 128));
  // The chunks still follow one another without gaps.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(DirOffset(b, c) + DirLength(b, c), DirOffset(b, c + 1));
  EXPECT_EQ(DirOffset(b, 3) + DirLength(b, 3), b.size());
}

// Adding several records in one pass leaves the same image as adding them one at a time, between entries
// of both kinds already there.
TEST(SvpFile, AddingManyAtOnceEqualsOneAtATime) {
  ByteBuffer start = BuildEmptySvpImage();
  AddSvpSample(start, Named(48, "S1"));
  AddSvpSample(start, Partial("P0", 0, -1, -1, -1));
  AddSvpSample(start, Named(48, "S2"));
  for (int64_t size : {int64_t{48}, int64_t{128}}) {
    std::vector<ByteBuffer> records;
    for (int i = 0; i < 5; ++i)
      records.push_back(size == 48 ? Named(48, "N" + std::to_string(i)) : Partial("Q" + std::to_string(i), i, -1, 0, -1));
    ByteBuffer single = start, batch = start;
    int32_t last = 0;
    for (const ByteBuffer& r : records) last = AddSvpSample(single, r);
    EXPECT_EQ(AddSvpSamples(batch, records), last) << size;
    EXPECT_EQ(batch, single) << size;
  }
  ByteBuffer unchanged = start;
  EXPECT_EQ(AddSvpSamples(unchanged, {}), 0);
  const std::vector<ByteBuffer> mixed{Named(48, "A"), Partial("B", 0, -1, -1, -1)};
  EXPECT_THROW(AddSvpSamples(unchanged, mixed), Error);
  EXPECT_EQ(unchanged, start);
}

// Records whose every byte differs from its neighbours' land in their chunks as the published layout
// places them, and every byte already in the image keeps its value in its (moved) chunk: a list entry is
// the record's name, its number (big-endian 16 bits) and zeros; the record follows the chunk's last one.
TEST(SvpFile, AddedRecordsLandWhereTheLayoutPlacesThem) {
  auto patterned = [](size_t size, int seed) {
    ByteBuffer r(size);
    for (size_t i = 0; i < size; ++i) r[int64_t(i)] = uint8_t(seed * 31 + int(i) * 7 + 1);
    return r;
  };
  ByteBuffer start = BuildEmptySvpImage();
  AddSvpSample(start, patterned(48, 1));
  AddSvpSample(start, patterned(128, 2));
  AddSvpSample(start, patterned(128, 3));
  AddSvpSample(start, patterned(48, 4));
  struct Case { size_t size; int count; int listChunk; };
  for (const Case c : {Case{48, 1, 1}, Case{48, 6, 1}, Case{128, 1, 0}, Case{128, 88, 0}}) {
    SCOPED_TRACE(testing::Message() << c.size << " x" << c.count);
    std::vector<ByteBuffer> records;
    for (int i = 0; i < c.count; ++i) records.push_back(patterned(c.size, 10 + i));
    ByteBuffer b = start;
    const uint32_t before = HeadCount(start, c.listChunk);
    EXPECT_EQ(AddSvpSamples(b, records), int32_t(before) + c.count);
    // Expected image, built chunk by chunk from the old chunks' bytes.
    std::vector<uint8_t> want(start.data(), start.data() + 80);
    for (int chunk = 0; chunk < 4; ++chunk) {
      const uint32_t at = DirOffset(start, chunk), len = DirLength(start, chunk);
      want.insert(want.end(), start.data() + at, start.data() + at + len);
      if (chunk == c.listChunk)
        for (int i = 0; i < c.count; ++i) {
          want.insert(want.end(), records[size_t(i)].data(), records[size_t(i)].data() + 16);
          const uint32_t n = before + uint32_t(i) + 1;
          want.push_back(uint8_t(n >> 8));
          want.push_back(uint8_t(n));
          want.insert(want.end(), 14, 0);
        }
      if (chunk == c.listChunk + 2)
        for (const ByteBuffer& r : records) want.insert(want.end(), r.data(), r.data() + r.size());
    }
    ASSERT_EQ(b.size(), want.size());
    // The directory and the two heads are checked on their own; the rest must match byte for byte.
    for (int chunk = 0; chunk < 4; ++chunk) {
      const uint32_t extra = chunk == c.listChunk ? 32u * uint32_t(c.count)
                             : chunk == c.listChunk + 2 ? uint32_t(c.size) * uint32_t(c.count) : 0u;
      EXPECT_EQ(DirLength(b, chunk), DirLength(start, chunk) + extra) << chunk;
      if (chunk < 3) {
        EXPECT_EQ(DirOffset(b, chunk) + DirLength(b, chunk), DirOffset(b, chunk + 1)) << chunk;
      }
      EXPECT_EQ(HeadCount(b, chunk), HeadCount(start, chunk) + (extra ? uint32_t(c.count) : 0u)) << chunk;
      for (int k = 0; k < 4; ++k) want[DirOffset(b, chunk) + k] = b[DirOffset(b, chunk) + k];
      for (int k = 24 + 16 * chunk; k < 32 + 16 * chunk; ++k) want[size_t(k)] = b[k];
    }
    EXPECT_TRUE(std::equal(want.begin(), want.end(), b.data()));
  }
}

// An image given room holds, chunk by chunk, the same bytes as one built without it, and the records it
// has room for are written without moving the chunks after theirs; the directory and the chunk heads say
// the same counts and lengths. Rebuilt compact from its directory, it is the image built without room.
TEST(SvpFile, RoomKeptAfterAChunkHoldsTheSameChunks) {
  auto compact = [](const ByteBuffer& b) {
    std::vector<uint8_t> out(b.data(), b.data() + 80);
    for (int chunk = 0; chunk < 4; ++chunk) {
      const uint32_t at = DirOffset(b, chunk), len = DirLength(b, chunk);
      const uint32_t newAt = static_cast<uint32_t>(out.size());
      for (int k = 0; k < 4; ++k) out[24 + 16 * chunk + k] = uint8_t(newAt >> (24 - 8 * k));
      out.insert(out.end(), b.data() + at, b.data() + at + len);
    }
    return out;
  };
  struct Step { size_t size; int count; int64_t room; };
  // Partials with room for two patches' worth, samples one at a time with room for three, more partials
  // than the room left (the chunks after move again), and a batch of samples that fits.
  const Step steps[] = {{128, 4, 8}, {48, 1, 3}, {48, 1, 3}, {128, 4, 8}, {48, 1, 3},  {48, 1, 3},
                        {48, 1, 3},  {128, 9, 2}, {128, 1, 0}, {48, 2, 0}, {128, 2, 0}};
  ByteBuffer plain = BuildEmptySvpImage(), roomy = BuildEmptySvpImage();
  int n = 0, fitted = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "step " << n++ << ": " << s.count << " x " << s.size);
    std::vector<ByteBuffer> records;
    for (int i = 0; i < s.count; ++i)
      records.push_back(s.size == 48 ? Named(48, "S" + std::to_string(n) + "." + std::to_string(i))
                                     : Partial("P" + std::to_string(n) + "." + std::to_string(i), int16_t(i), -1, 0, -1));
    const int listChunk = s.size == 48 ? 1 : 0, recordChunk = s.size == 48 ? 3 : 2;
    std::array<uint32_t, 4> at{};
    for (int c = 0; c < 4; ++c) at[size_t(c)] = DirOffset(roomy, c);
    const bool fits = (listChunk == 3 ? roomy.size() : DirOffset(roomy, listChunk + 1)) -
                              (DirOffset(roomy, listChunk) + DirLength(roomy, listChunk)) >=
                          32u * s.count &&
                      (recordChunk == 3 ? roomy.size() : DirOffset(roomy, recordChunk + 1)) -
                              (DirOffset(roomy, recordChunk) + DirLength(roomy, recordChunk)) >=
                          s.size * s.count;
    const int32_t want = AddSvpSamples(plain, records);
    ASSERT_EQ(AddSvpSamples(roomy, records, s.room), want);
    EXPECT_EQ(compact(roomy), std::vector<uint8_t>(plain.data(), plain.data() + plain.size()));
    if (fits) {
      ++fitted;
      for (int c = 0; c < 4; ++c) EXPECT_EQ(DirOffset(roomy, c), at[size_t(c)]) << "chunk " << c << " moved";
    }
    for (int c = 0; c < 4; ++c) EXPECT_EQ(HeadCount(roomy, c), HeadCount(plain, c)) << "chunk " << c;
  }
  EXPECT_GE(fitted, 5);
  EXPECT_GT(roomy.size(), plain.size());
  EXPECT_NO_THROW(ReadSvpDirectory(roomy));
}


TEST(SvpFile, BadRecordsAndDirectories) {
  ByteBuffer b = BuildEmptySvpImage();
  EXPECT_THROW(AddSvpSample(b, ByteBuffer(64)), Error);
  ByteBuffer broken = b;
  PutBE(broken, 28, 5000);  // PTL length past the end
  const ByteBuffer before = broken;
  EXPECT_THROW(AddSvpSample(broken, Named(48, "X")), Error);
  EXPECT_EQ(broken, before);
  ByteBuffer cut = b.Slice(0, 100);
  EXPECT_THROW(AddSvpSample(cut, Named(48, "X")), Error);
}

TEST(SvpFile, FinishingPassFillsLengthsAndNumbers) {
  testsupport::TempDir dir;
  fs::create_directories(dir.path() / "Sample");
  WriteWav(dir.path() / "Sample" / "0001.wav", 200);
  WriteWav(dir.path() / "Sample" / "0002.wav", 1000);
  ByteBuffer b = BuildEmptySvpImage();
  AddSvpSample(b, Named(48, "A"));
  AddSvpSample(b, Named(48, "B"));
  AddSvpSample(b, Partial("P1", 0, 1, -1, -1));
  AddSvpSample(b, Partial("P2", -1, -1, -1, -1));
  AddSvpSample(b, Partial("P3", 1, 1, 7, -1));  // 7 names no sample entry: not counted
  // Scramble the derived fields; the pass writes them all.
  PutBE(b, DirOffset(b, 0), 99);
  PutBE(b, DirOffset(b, 1) + 16 + 16, 77, 2);
  FinishSvpImage(b, dir.path());
  EXPECT_EQ(U32(b, 8), 600u);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(HeadCount(b, c), c % 2 == 0 ? 3u : 2u);
  const uint32_t sml = DirOffset(b, 1) + 16, ptl = DirOffset(b, 0) + 16;
  EXPECT_EQ(U16(b, sml + 16), 1u);
  EXPECT_EQ(U32(b, sml + 20), 100u);
  EXPECT_EQ(U16(b, sml + 32 + 16), 2u);
  EXPECT_EQ(U32(b, sml + 32 + 20), 500u);
  EXPECT_EQ(U32(b, ptl + 20), 600u);
  EXPECT_EQ(U16(b, ptl + 32 + 16), 2u);
  EXPECT_EQ(U32(b, ptl + 32 + 20), 0u);
  EXPECT_EQ(U32(b, ptl + 64 + 20), 1000u);
}

TEST(SvpFile, FinishingPassAgreesWithSox) {
  if (!testsupport::HaveTool("sox")) GTEST_FAIL() << "sox is needed";
  testsupport::TempDir dir;
  fs::create_directories(dir.path() / "Sample");
  const std::string wav = (dir.path() / "Sample" / "0001.wav").string();
  ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.05", "sine", "440"})
                .exitCode,
            0);
  const auto soxi = testsupport::Run({"soxi", "-s", wav});
  ASSERT_EQ(soxi.exitCode, 0);
  ByteBuffer b = BuildEmptySvpImage();
  AddSvpSample(b, Named(48, "TONE"));
  FinishSvpImage(b, dir.path());
  EXPECT_EQ(U32(b, 8), std::stoul(soxi.out));
}

TEST(SvpFile, MissingSampleFileLeavesTheImage) {
  testsupport::TempDir dir;
  ByteBuffer b = BuildEmptySvpImage();
  AddSvpSample(b, Named(48, "A"));
  const ByteBuffer before = b;
  EXPECT_THROW(FinishSvpImage(b, dir.path()), Error);
  EXPECT_EQ(b, before);
}
