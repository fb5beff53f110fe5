// The library's stream layer: memory and file streams, chunk headers in both byte orders with padding,
// formatted text, line counts, file copy and move, the drive query and the error text.
#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "stream/streams.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using durnix::ChunkReader;
using durnix::ChunkWriter;
using durnix::FileStream;
using durnix::MemoryStream;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(DurnixStreams, MemoryStreamGrowsInBlocksAndReadsBackAcrossThem) {
  MemoryStream m(7);
  std::mt19937 rng(3);
  Bytes all(1000);
  for (auto& b : all) b = static_cast<uint8_t>(rng());
  for (size_t at = 0; at < all.size(); at += 13) ASSERT_TRUE(m.Write(all.data() + at, std::min<size_t>(13, all.size() - at)));
  EXPECT_EQ(m.Size(), 1000u);
  EXPECT_EQ(m.BlockCount(), 143u);
  EXPECT_EQ(m.Bytes(), all);
  ASSERT_TRUE(m.Seek(995));
  uint8_t tail[10];
  EXPECT_EQ(m.Read(tail, 10), 5u);
  EXPECT_EQ(Bytes(tail, tail + 5), Bytes(all.end() - 5, all.end()));
  EXPECT_FALSE(m.Seek(1001));
}

TEST(DurnixStreams, ChunksCarryTheirSizeInEitherOrderAndPadToTheMultiple) {
  struct Case { bool bigEndian; uint32_t pad; Bytes want; };
  const Case cases[] = {
      // "LIST" holding "abc " (3 data bytes, padded to 2) and "de  " (2 bytes).
      {false, 2, B(std::string("LIST\x16\0\0\0abc \x03\0\0\0xyz\0de  \x02\0\0\0pq", 30))},
      {true, 2, B(std::string("LIST\0\0\0\x16" "abc \0\0\0\x03xyz\0de  \0\0\0\x02pq", 30))},
      {true, 1, B(std::string("LIST\0\0\0\x15" "abc \0\0\0\x03xyzde  \0\0\0\x02pq", 29))},
      {false, 4, B(std::string("LIST\x18\0\0\0abc \x03\0\0\0xyz\0de  \x02\0\0\0pq\0\0", 32))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bigEndian) + " pad " + std::to_string(c.pad));
    MemoryStream m(5);
    ChunkWriter w(m, c.bigEndian, c.pad);
    ASSERT_TRUE(w.Begin("LIST"));
    const Bytes xyz = B("xyz"), pq = B("pq");
    ASSERT_TRUE(w.Put("abc ", xyz.data(), xyz.size()));
    ASSERT_TRUE(w.Put("de  ", pq.data(), pq.size()));
    ASSERT_TRUE(w.End());
    EXPECT_FALSE(w.End());  // nothing open
    EXPECT_EQ(m.Bytes(), c.want);

    // Read back: the list, then into it.
    m.Seek(0);
    ChunkReader r(m, c.bigEndian, c.pad);
    std::string tag;
    uint32_t size = 0;
    ASSERT_TRUE(r.Next(tag, size));
    EXPECT_EQ(tag, "LIST");
    std::vector<std::string> inner;
    while (m.Tell() < c.want.size() && r.Next(tag, size)) {
      const Bytes d = r.Data();
      inner.push_back(tag + std::string(d.begin(), d.end()));
      if (!r.Skip()) break;
    }
    EXPECT_EQ(inner, (std::vector<std::string>{"abc xyz", "de  pq"}));
  }
  // A chunk whose size runs past the end: its data is what is there, and Skip says so.
  MemoryStream m;
  const Bytes cut = B(std::string("data\x10\0\0\0abc", 11));
  m.Write(cut.data(), cut.size());
  m.Seek(0);
  ChunkReader r(m, false, 2);
  std::string tag;
  uint32_t size = 0;
  ASSERT_TRUE(r.Next(tag, size));
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(r.Data(), B("abc"));
  EXPECT_FALSE(r.Skip());
  EXPECT_FALSE(r.Next(tag, size));
}

TEST(DurnixStreams, TextLinesFilesAndDrives) {
  testsupport::TempDir dir;
  const fs::path a = dir / "a.txt";
  {
    FileStream f;
    ASSERT_TRUE(f.Open(a.c_str(), FileStream::Mode::kCreate));
    ASSERT_TRUE(durnix::WriteText(f, "%s=%d\r\n%05.1f\n", "rate", 44100, 2.5));
    ASSERT_TRUE(durnix::WriteText(f, "mac\rlast"));
  }
  EXPECT_EQ(testsupport::ReadText(a), "rate=44100\r\n002.5\nmac\rlast");
  FileStream in;
  ASSERT_TRUE(in.Open(a.c_str(), FileStream::Mode::kRead));
  EXPECT_EQ(in.Size(), 26u);
  EXPECT_EQ(durnix::CountLines(in), 4u);
  MemoryStream empty;
  EXPECT_EQ(durnix::CountLines(empty), 0u);

  const fs::path b = dir / "b.txt", c = dir / "sub" / "c.txt";
  ASSERT_TRUE(durnix::CopyFile(a.c_str(), b.c_str()));
  EXPECT_EQ(testsupport::ReadText(b), testsupport::ReadText(a));
  EXPECT_FALSE(durnix::CopyFile(a.c_str(), c.c_str()));  // no such folder: nothing left behind
  EXPECT_FALSE(durnix::CopyFile((dir / "missing").c_str(), b.c_str()));
  fs::create_directories(dir / "sub");
  ASSERT_TRUE(durnix::MoveFile(b.c_str(), c.c_str()));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(c));
  EXPECT_TRUE(durnix::DeleteFile(c.c_str()));
  EXPECT_FALSE(durnix::DeleteFile(c.c_str()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(durnix::LastErrorText(), "No such file or directory");
  size_t entries = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1u);  // a.txt alone

  durnix::DriveInfo info;
  ASSERT_TRUE(durnix::QueryDrive(dir.path().c_str(), info));
  const auto space = fs::space(dir.path());
  EXPECT_EQ(info.totalBytes, space.capacity);
  EXPECT_GT(info.blockSize, 0u);
  EXPECT_FALSE(durnix::QueryDrive((dir / "missing").c_str(), info));
}

}  // namespace
