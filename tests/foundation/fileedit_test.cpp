// In-place edits of large files.
#include "foundation/fileedit.h"

#include <gtest/gtest.h>

#include "foundation/question.h"
#include <fcntl.h>
#include <sys/stat.h>

#include <random>

#include "foundation/log.h"
#include "foundation/prompts.h"
#include "support/test_support.h"

namespace velunor {
namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// The fixed offsets in the tests, such as 16,000,003 and 20,000,000, must stay below this size.
constexpr int64_t kBig = 40'000'000;

// One generator draw fills four bytes, lowest first, and the inner bound cuts the last draw short:
// n = 6 takes two draws and uses two bytes of the second. A given seed yields the same bytes on
// each run.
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
  // The -i option skips a separate number of bytes in each file. Without a count the comparison
  // runs to both ends, so a tail of the wrong length also fails.
  std::vector<std::string> argv = {"cmp", "-s", "-i", std::to_string(skipA) + ":" + std::to_string(skipB)};
  if (count >= 0) argv.insert(argv.end(), {"-n", std::to_string(count)});
  argv.insert(argv.end(), {a.string(), b.string()});
  return testsupport::Run(argv).exitCode;
}

// The tests share one original, written once for the suite, so they must edit a copy and leave the
// original alone.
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
  // Overwriting lets a loop reuse one name and still start from the full original each time.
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
  // No count is given, so this covers the whole shifted tail: original byte 0 must now sit at
  // offset 10.
  EXPECT_EQ(Cmp(Original(), 0, p, 10), 0);
  auto head = ReadBytes(p);
  EXPECT_TRUE(std::equal(ten.begin(), ten.end(), head.begin()));
}

TEST_F(BigFileEdit, InsertInTheMiddleAndAtTheEnd) {
  fs::path p = Copy("insert2.bin");
  const int64_t at = 16'000'000 + 3;
  // The count of 2 limits the insert, so the third buffer byte, 0xF0, must not reach the file.
  InsertIntoFile(p.string(), at, ByteBuffer{0xEE, 0xEF, 0xF0}, 2);
  EXPECT_EQ(Cmp(Original(), 0, p, 0, at), 0);
  EXPECT_EQ(Cmp(Original(), at, p, at + 2), 0);
  // After the first insert the file is kBig + 2 long, so this offset is exactly its end and the
  // insert appends.
  InsertIntoFile(p.string(), kBig + 2, ByteBuffer{0x5A}, 1);
  EXPECT_EQ(fs::file_size(p), static_cast<uintmax_t>(kBig + 3));
  // The count of 23,999,997 stops before the appended byte, which has no partner in the original.
  EXPECT_EQ(Cmp(Original(), at, p, at + 2, kBig - at), 0);
  // A count larger than the buffer is refused.
  EXPECT_THROW(InsertIntoFile(p.string(), 0, ByteBuffer{1}, 2), Error);
}

TEST_F(BigFileEdit, DeleteRanges) {
  struct Case {
    int64_t offset, count;
  };
  // The fourth case leaves one byte after the gap; the last asks for 1,000 bytes where 100 remain.
  const Case cases[] = {{20'000'000, 1'000}, {0, 5}, {16'000'000, 7}, {kBig - 11, 10}, {kBig - 100, 1'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.count));
    fs::path p = Copy("delete.bin");
    // A stale, longer work file of an older version must not leak into the result.
    WriteBytes(p.parent_path() / "~vexatemp.tmp", std::vector<uint8_t>(100, 0x11));
    DeleteFromFile(p.string(), c.offset, c.count);
    // A range past the end is clamped: for offset 39,999,900 the end becomes 40,000,000, so 100
    // bytes go.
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
  // Entry 0 is the access time, entry 1 the modification time. The 500 ns would expose a restore
  // that keeps whole seconds only.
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
  // Bytes come from the source, while modification time and mode 0640 must be those the target
  // had.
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
  PercentSink sink;
  BatchPrompter prompter;
  prompter.SetStatusSink(&sink);  // the status of the append goes to the asker's window
  PrompterAsker asker(prompter);
  // An empty source must report nothing either, since the exact lists checked below hold the
  // second append's reports alone.
  AppendFile(asker, target.string(), empty.string());
  EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{1, 2, 3}));

  WriteBytes(source, RandomBytes(51'000'000, 5));
  AppendFile(asker, target.string(), source.string());
  EXPECT_EQ(sink.seen, (std::vector<std::string>{"0%", "33%", "66%"}));
  EXPECT_EQ(sink.texts, std::vector<std::string>{"Writing to disk, please wait..."});
  EXPECT_EQ(fs::file_size(target), 51'000'003u);
  EXPECT_EQ(Cmp(source, 0, target, 3), 0);

  // The first call creates the file and the second extends it. A missing folder gives false,
  // whereas AppendFile throws for a missing source.
  EXPECT_TRUE(AppendBytesToFile(asker, (dir / "new.bin").string(), ByteBuffer{4, 5}));
  EXPECT_TRUE(AppendBytesToFile(asker, (dir / "new.bin").string(), ByteBuffer{6}));
  EXPECT_EQ(ReadBytes(dir / "new.bin"), (std::vector<uint8_t>{4, 5, 6}));
  EXPECT_FALSE(AppendBytesToFile(asker, (dir / "no" / "x.bin").string(), ByteBuffer{1}));
  EXPECT_THROW(AppendFile(asker, target.string(), (dir / "missing").string()), Error);
}

}  // namespace
}  // namespace velunor
