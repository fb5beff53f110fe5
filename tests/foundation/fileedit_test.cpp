// In-place edits of large files and the partial loads of DLS/Giga and SoundFont files.
#include "foundation/fileedit.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <random>
#include <sstream>

#include "foundation/log.h"
#include "foundation/prompts.h"
#include "support/test_support.h"

#ifndef VELUNOR_MAKE_GIG
#define VELUNOR_MAKE_GIG ""
#endif

namespace velunor {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

constexpr int64_t kBig = 40'000'000;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  std::mt19937 gen(seed);
  for (size_t i = 0; i < n; i += 4) {
    uint32_t r = gen();
    for (size_t k = 0; k < 4 && i + k < n; ++k) v[i + k] = static_cast<uint8_t>(r >> (8 * k));
  }
  return v;
}

// cmp with skips and a count: 0 when the ranges are equal.
int Cmp(const fs::path& a, int64_t skipA, const fs::path& b, int64_t skipB, int64_t count = -1) {
  std::vector<std::string> argv = {"cmp", "-s", "-i", std::to_string(skipA) + ":" + std::to_string(skipB)};
  if (count >= 0) argv.insert(argv.end(), {"-n", std::to_string(count)});
  argv.insert(argv.end(), {a.string(), b.string()});
  return testsupport::Run(argv).exitCode;
}

class BigFileEdit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    WriteBytes(Original(), RandomBytes(kBig, 42));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path Original() { return dir_->path() / "original.bin"; }
  fs::path Copy(const std::string& name) {
    fs::path p = dir_->path() / name;
    fs::copy_file(Original(), p, fs::copy_options::overwrite_existing);
    return p;
  }
  static TempDir* dir_;
};
TempDir* BigFileEdit::dir_ = nullptr;

TEST_F(BigFileEdit, InsertAtTheStartMovesEveryByte) {
  fs::path p = Copy("insert.bin");
  ByteBuffer ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  InsertIntoFile(p.string(), 0, ten, 10);
  EXPECT_EQ(fs::file_size(p), static_cast<uintmax_t>(kBig + 10));
  EXPECT_EQ(Cmp(Original(), 0, p, 10), 0);
  auto head = ReadBytes(p);
  EXPECT_TRUE(std::equal(ten.begin(), ten.end(), head.begin()));
}

TEST_F(BigFileEdit, InsertInTheMiddleAndAtTheEnd) {
  fs::path p = Copy("insert2.bin");
  const int64_t at = 16'000'000 + 3;
  InsertIntoFile(p.string(), at, ByteBuffer{0xEE, 0xEF, 0xF0}, 2);
  EXPECT_EQ(Cmp(Original(), 0, p, 0, at), 0);
  EXPECT_EQ(Cmp(Original(), at, p, at + 2), 0);
  InsertIntoFile(p.string(), kBig + 2, ByteBuffer{0x5A}, 1);
  EXPECT_EQ(fs::file_size(p), static_cast<uintmax_t>(kBig + 3));
  EXPECT_EQ(Cmp(Original(), at, p, at + 2, kBig - at), 0);
  EXPECT_THROW(InsertIntoFile(p.string(), 0, ByteBuffer{1}, 2), Error);
}

TEST_F(BigFileEdit, DeleteRanges) {
  struct Case {
    int64_t offset, count;
  };
  const Case cases[] = {{20'000'000, 1'000}, {0, 5}, {16'000'000, 7}, {kBig - 11, 10}, {kBig - 100, 1'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.count));
    fs::path p = Copy("delete.bin");
    // A stale, longer work file of an older version must not leak into the result.
    WriteBytes(p.parent_path() / "~vexatemp.tmp", std::vector<uint8_t>(100, 0x11));
    DeleteFromFile(p.string(), c.offset, c.count);
    const int64_t end = std::min(kBig, c.offset + c.count);
    EXPECT_EQ(fs::file_size(p), static_cast<uintmax_t>(kBig - (end - c.offset)));
    if (c.offset > 0) {
      EXPECT_EQ(Cmp(Original(), 0, p, 0, c.offset), 0);
    }
    EXPECT_EQ(Cmp(Original(), end, p, c.offset), 0);
  }
  // No work file is left behind, and the stale one is not touched.
  for (auto& e : fs::directory_iterator(dir_->path())) EXPECT_FALSE(e.path().filename().string().starts_with(".~"));
  EXPECT_EQ(fs::file_size(dir_->path() / "~vexatemp.tmp"), 100u);
  EXPECT_THROW(DeleteFromFile((dir_->path() / "delete.bin").string(), kBig + 1, 1), Error);
}

TEST(FileEdit, TruncateKeepsTheTimesAndReplaceKeepsThemToo) {
  TempDir dir;
  const fs::path p = dir / "t.bin";
  auto bytes = RandomBytes(1000, 3);
  WriteBytes(p, bytes);
  struct timespec old[2] = {{1'000'000'000, 0}, {1'100'000'000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0);
  TruncateFile(p.string(), 600);
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 600);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'100'000'000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 500);
  EXPECT_EQ(ReadBytes(p), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 600));

  const fs::path src = dir / "src.bin";
  WriteBytes(src, {9, 8, 7});
  ::chmod(p.c_str(), 0640);
  ReplaceFileKeepingTimes(p.string(), src.string());
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(ReadBytes(p), (std::vector<uint8_t>{9, 8, 7}));
  EXPECT_EQ(st.st_mtim.tv_sec, 1'100'000'000);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_THROW(TruncateFile((dir / "missing").string(), 1), Error);
}

TEST(FileEdit, AppendFileShowsProgressAndAppendBytes) {
  struct PercentSink : SilentStatusSink {
    void SetPercent(std::string_view t) override { seen.emplace_back(t); }
    std::vector<std::string> seen;
  };
  TempDir dir;
  const fs::path target = dir / "target.bin", source = dir / "source.bin", empty = dir / "empty.bin";
  WriteBytes(target, {1, 2, 3});
  WriteBytes(empty, {});
  AppendFile(target.string(), empty.string());
  EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{1, 2, 3}));

  WriteBytes(source, RandomBytes(51'000'000, 5));
  PercentSink sink;
  BatchPrompter batch;
  {
    ScopedPrompter scoped(batch, &sink);
    AppendFile(target.string(), source.string());
  }
  EXPECT_EQ(sink.seen, (std::vector<std::string>{"0%", "33%", "66%"}));
  EXPECT_EQ(sink.texts, std::vector<std::string>{"Writing to disk, please wait..."});
  EXPECT_EQ(fs::file_size(target), 51'000'003u);
  EXPECT_EQ(Cmp(source, 0, target, 3), 0);

  EXPECT_TRUE(AppendBytesToFile((dir / "new.bin").string(), ByteBuffer{4, 5}));
  EXPECT_TRUE(AppendBytesToFile((dir / "new.bin").string(), ByteBuffer{6}));
  EXPECT_EQ(ReadBytes(dir / "new.bin"), (std::vector<uint8_t>{4, 5, 6}));
  EXPECT_FALSE(AppendBytesToFile((dir / "no" / "x.bin").string(), ByteBuffer{1}));
  EXPECT_THROW(AppendFile(target.string(), (dir / "missing").string()), Error);
}

// ---- RIFF builders -------------------------------------------------------------------------------------

void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}
std::string Chunk(const std::string& id, const std::string& data) {
  std::string s = id;
  PutU32(s, static_cast<uint32_t>(data.size()));
  s += data;
  if (data.size() % 2) s += '\0';
  return s;
}
std::string List(const std::string& type, const std::string& body) { return Chunk("LIST", type + body); }
std::string Riff(const std::string& type, const std::string& body) { return Chunk("RIFF", type + body); }
std::string U32(uint32_t v) {
  std::string s;
  PutU32(s, v);
  return s;
}
std::string Vers(uint16_t major) {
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
  EXPECT_EQ(count, 5);
  EXPECT_EQ(layout, 76);  // libgig writes version 3
  // The list holds one "ins " list per instrument.
  const std::string text = list.ToString();
  size_t ins = 0;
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
  EXPECT_EQ(offset, static_cast<int64_t>(12 + Vers(2).size() + 12 + 12));

  int32_t pool = 0, field = -1;
  testsupport::WriteText(dir / "v3.gig", Riff("DLS ", Vers(3)));
  EXPECT_EQ(GetGigaVersionLayout(0, (dir / "v3.gig").string(), pool, field), 76);
  EXPECT_EQ(pool, 8);
  EXPECT_EQ(field, 4);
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
  std::string hugeLins = Riff("DLS ", Chunk("colh", U32(1)) + "LIST" + U32(0x7FFFFFF0) + "lins" + ins);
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
  ASSERT_GT(pdtaAt, 0);

  ByteBuffer buf;
  int64_t sampleData = 0, pdta = 0;
  LoadSoundFontHeaders(sf2, buf, sampleData, pdta);
  EXPECT_EQ(sampleData, smplData);
  EXPECT_EQ(pdta, pdtaAt);
  auto file = ReadBytes(sf2);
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
  EXPECT_EQ(sampleData, static_cast<int64_t>(12 + info.size() + 20));
  EXPECT_EQ(pdtaOffset, static_cast<int64_t>(12 + info.size() + sdta.size()));
  EXPECT_EQ(buf.ToString(), good.substr(0, 12 + info.size()) + pdta);
}

}  // namespace
}  // namespace velunor
