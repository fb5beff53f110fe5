/*
 * Checks mapped files and the windowed reader of 16-bit samples. Two of the mapping tests write
 * through typed calls at byte offsets, let go of the map and read the file back from disk; the
 * third uses a map with no file behind it. The stream tests ask for samples by their index in a
 * region, across window reloads and up to the region's end, and compare a little-endian with a
 * big-endian recording of the same sound.
 */
#include "foundation/mapfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/chunks.h"
#include "support/test_support.h"

using namespace velunor;
namespace ts = testsupport;

namespace {

TEST(MapFile, ReadWriteAndReadOnly) {
  ts::TempDir dir;
  auto path = dir / "m.bin";
  ts::WriteBytes(path, {1, 0, 0, 0, 0xFE, 0xFF, 'A', 'B', 0, 'C'});
  {
    CMapFile m;
    EXPECT_EQ(m.GetLng(0), 0);  // nothing mapped
    // Without a mapping a write is dropped and UnMapFile returns false; neither throws.
    m.PutLng(5, 0);
    EXPECT_FALSE(m.UnMapFile());
    ASSERT_TRUE(m.MapFile(path));
    EXPECT_EQ(m.MappedSize(), 10);
    EXPECT_FALSE(m.Paged());
    EXPECT_EQ(m.GetLng(0), 1);
    EXPECT_EQ(m.GetInt(4), -2);
    EXPECT_EQ(m.GetByte(9), 'C');  // the last byte: one byte read
    // The four bytes are A, B, 0 and C; the text ends at the zero.
    EXPECT_EQ(m.GetString(6, 4), "AB");
    // Four bytes from 7 would reach offset 10, one past the end.
    EXPECT_THROW(m.GetLng(7), Error);
    // Stored low byte first: 0x43 is C at offset 6 and 0x44 is D at 7.
    m.PutInt(0x4443, 6);
    // No closing zero is written: the C at offset 9 is still there at the end.
    m.PutString(8, "E");
    m.PutString(8, "");
    EXPECT_THROW(m.PutLng(1, 8), Error);
  }  // unmapped when destroyed
  EXPECT_EQ(ts::ReadBytes(path), (std::vector<uint8_t>{1, 0, 0, 0, 0xFE, 0xFF, 'C', 'D', 'E', 'C'}));

  // A read-only file, mapped by a user (a child that drops root's rights).
  ::chmod(path.c_str(), 0444);
  ::chmod(dir.path().c_str(), 0777);
  EXPECT_TRUE(ts::RunUnprivileged([&] {
    CMapFile ro;
    ASSERT_TRUE(ro.MapFile(path));
    EXPECT_TRUE(ro.ReadOnly());
    // Writing to a read-only map is silently dropped, so the next read still gives 1.
    ro.PutLng(0x7F7F7F7F, 0);
    EXPECT_EQ(ro.GetLng(0), 1);
    EXPECT_FALSE(ro.MapFileNew(path, 4));
  }));
  EXPECT_EQ(ts::ReadBytes(path), (std::vector<uint8_t>{1, 0, 0, 0, 0xFE, 0xFF, 'C', 'D', 'E', 'C'}));
}

TEST(MapFile, NewFileAndRanges) {
  ts::TempDir dir;
  auto path = dir / "n.bin";
  CMapFile m;
  ASSERT_TRUE(m.MapFileNew(path, 16));
  EXPECT_EQ(m.MappedSize(), 16);
  m.PutDbl(2.5, 8);
  EXPECT_EQ(m.GetDbl(8), 2.5);
  uint8_t raw[2] = {9, 8};
  m.PutRng(raw, 0, 2);
  uint8_t back[2] = {};
  m.GetRng(back, 0, 2);
  EXPECT_EQ(back[1], 8);
  EXPECT_TRUE(m.UnMapFile());
  EXPECT_EQ(ts::ReadBytes(path).size(), 16u);
  EXPECT_EQ(m.MappedFile(), "");
}

TEST(MapFile, Paged) {
  CMapFile m;
  ASSERT_TRUE(m.MapFileTemp(1000000));
  EXPECT_EQ(m.MappedFile(), "[Paged]");
  EXPECT_TRUE(m.Paged());
  // 999996 is the last offset with room for four bytes.
  m.PutLng(-7, 999996);
  EXPECT_EQ(m.GetLng(999996), -7);
  EXPECT_TRUE(m.UnMapFile());
  EXPECT_EQ(m.MappedFile(), "");
  EXPECT_FALSE(m.Paged());
  EXPECT_EQ(m.MappedSize(), 0);
  EXPECT_EQ(m.BaseAddress(), nullptr);
}

TEST(BinaryStream, WindowSizesAndReload) {
  ts::TempDir dir;
  auto path = dir / "s.raw";
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 70000; ++i) {
    // Sample i holds i, low byte first, so a wrong position shows in the value.
    bytes.push_back(static_cast<uint8_t>(i));
    bytes.push_back(static_cast<uint8_t>(i >> 8));
  }
  ts::WriteBytes(path, bytes);
  CBinaryStream small;
  // Both ends count: bytes 0 to 9 are five samples.
  small.Init(path, 0, 9);
  EXPECT_EQ(small.WindowLength(), 5);
  EXPECT_EQ(small.Read(4), 4);
  EXPECT_THROW(small.Read(5), Error);

  CBinaryStream s;
  // Starting at byte 2 skips one sample, so Read(n) gives n + 1, cut to 16 bits.
  s.Init(path, 2, static_cast<int64_t>(bytes.size()) - 1);
  EXPECT_EQ(s.WindowLength(), 65536);
  EXPECT_EQ(s.Read(0), 1);
  EXPECT_EQ(s.Read(65535), static_cast<int16_t>(65536));
  EXPECT_EQ(s.WindowStart(), 2);
  EXPECT_EQ(s.Read(65536), static_cast<int16_t>(65537));  // the sample after the window reloads it there
  EXPECT_EQ(s.WindowStart(), 2 + 2 * 65536);
  EXPECT_EQ(s.Read(10), 11);  // before the window: reloaded again
  // The window now begins at the sample asked for: 2 + 2 * 10.
  EXPECT_EQ(s.WindowStart(), 22);

  ByteBuffer buf;
  int64_t index = 69997;
  s.ReadBuffer(index, 100, buf);
  // The index goes in as a sample number and comes back as a byte position in the file.
  EXPECT_EQ(index, 2 + 2 * 69997);
  EXPECT_EQ(buf.size(), 4u);  // never past the region end
  EXPECT_EQ(GetIntLE(buf, 0), static_cast<int16_t>(69998));
  // The region holds 69999 samples, so this index is one past the last.
  index = 69999;
  s.ReadBuffer(index, 10, buf);
  EXPECT_TRUE(buf.empty());
  s.Destroy();
  EXPECT_THROW(s.Read(0), Error);
}

TEST(BinaryStream, AiffGivesTheWaveSamples) {
  ts::TempDir dir;
  auto wav = dir / "t.wav", aiff = dir / "t.aiff";
  ASSERT_EQ(ts::Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth", "2", "sine", "440"})
                .exitCode,
            0);
  ASSERT_EQ(ts::Run({"sox", wav.string(), aiff.string()}).exitCode, 0);
  ByteBuffer w, a;
  int64_t data = FindChunk(wav, w, "data", 12);
  int64_t ssnd = FindChunk(aiff, a, "SSND", 12, true);
  ASSERT_GT(data, 0);
  ASSERT_GT(ssnd, 0);
  int64_t wavStart = data + 8, wavBytes = GetDWordLE(w, data + 4);
  // SSND has 8 bytes of header, then two 4-byte fields, offset and block size, before the samples.
  // Its length counts those fields, hence the 8 taken off.
  int64_t aiffStart = ssnd + 16 + GetDWordBE(a, ssnd + 8), aiffBytes = int64_t{GetDWordBE(a, ssnd + 4)} - 8;
  ASSERT_EQ(wavBytes, aiffBytes);
  CBinaryStream sw, sa;
  sw.Init(wav, wavStart, wavStart + wavBytes - 1);
  sa.Init(aiff, aiffStart, aiffStart + aiffBytes - 1);
  // Init was told nothing of the byte order; the stream found it itself.
  EXPECT_TRUE(sa.BigEndian());
  EXPECT_FALSE(sw.BigEndian());
  int64_t values = wavBytes / 2;
  ASSERT_GT(values, 2 * CBinaryStream::kWindowValues);  // several window reloads
  int mismatches = 0;
  // Mismatches are counted so that a failure prints one line, not one per sample.
  for (int64_t i = 0; i < values; ++i) mismatches += sw.Read(i) != sa.Read(i);
  EXPECT_EQ(mismatches, 0);
  // Rules out two silent streams that would agree on zeros.
  EXPECT_NE(sw.Read(100), 0);
  ByteBuffer bw, ba;
  int64_t iw = 1000, ia = 1000;
  sw.ReadBuffer(iw, 64, bw);
  sa.ReadBuffer(ia, 64, ba);
  // Equal bytes mean ReadBuffer also swaps the AIFF samples.
  EXPECT_EQ(bw, ba);
}

}  // namespace
