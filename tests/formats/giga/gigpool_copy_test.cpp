// The copy of a pool file into a .gig with ranges whose data still lies in source files: the bytes that
// arrive (swapped where asked, also where the copy's buffer ends inside a swapped range at an odd place;
// copied by the kernel or, from another file system, through the buffer; with the bytes around a range held in
// memory instead of the pool file), the checksums taken on the way, and the refusals of ranges out of place
// or sources cut short.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "formats/giga/gigpool.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;

namespace {

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 131 + seed * 17 + (i >> 9)) & 0xFF);
  return b;
}

uint32_t Crc(const std::vector<uint8_t>& b, size_t from, size_t n) {
  return static_cast<uint32_t>(crc32_z(crc32(0L, Z_NULL, 0), b.data() + from, n));
}

class GigaPoolCopy : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
};

TEST_F(GigaPoolCopy, DeferredRangesArriveInPlaceWithTheirChecksums) {
  struct Case {
    const char* name;
    int64_t before;  // pool bytes before the first range
    int64_t size;    // bytes of each range in its source
    bool swap16;
    bool otherFileSystem = false;  // sources the kernel cannot copy from file to file
    bool held = false;             // the entry's head and end come from memory; the pool file has zeros there
  };
  // 4 MB + a little: the buffer fills inside the first range, at an odd place when before is odd.
  const int64_t big = (int64_t{4} << 20) + 6;
  const Case cases[] = {
      {"even, as it stands", 128, big, false},
      {"even, swapped", 128, big, true},
      {"odd, swapped", 3, big, true},
      {"odd, as it stands", 3, 1000, false},
      {"as it stands, from another file system", 128, big, false, true},
      {"held, as it stands", 128, big, false, false, true},
      {"held, odd, swapped", 3, big, true, false, true},
      {"held, small, from another file system", 3, 1000, false, true, true},
  };
  // Memory-backed sources beside the disk-backed pool and output, where the machine has them.
  std::error_code ec;
  std::string shm = "/dev/shm/velunor-copy-XXXXXX";
  const bool haveShm = fs::is_directory("/dev/shm", ec) && mkdtemp(shm.data()) != nullptr;
  struct RemoveShm {
    bool on;
    std::string path;
    ~RemoveShm() {
      std::error_code e;
      if (on) fs::remove_all(path, e);
    }
  } removeShm{haveShm, shm};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pool: before bytes, hole 1, 80 bytes, hole 2, 51 bytes. Sources: 5 bytes of header, then the data.
    const int64_t gap = 80, after = 51;
    const int64_t length = c.before + c.size + gap + c.size + after;
    std::vector<uint8_t> want = Pattern(static_cast<size_t>(length), 1);
    std::vector<uint8_t> pool = want;
    const int64_t starts[2] = {c.before, c.before + c.size + gap};
    std::vector<UniqueFd> sources;
    std::vector<GigaDeferredData> deferred;
    for (int r = 0; r < 2; ++r) {
      std::vector<uint8_t> source = Pattern(5, 9);
      for (int64_t i = 0; i < c.size; ++i) {
        // Stored swapped when the copy is to swap it back.
        const int64_t j = c.swap16 ? (i ^ 1) : i;
        source.push_back(want[static_cast<size_t>(starts[r] + j)]);
        pool[static_cast<size_t>(starts[r] + i)] = 0;
      }
      const fs::path p = (c.otherFileSystem && haveShm ? fs::path(shm) : dir_.path()) / ("source" + std::to_string(r));
      testsupport::WriteBytes(p, source);
      sources.push_back(OpenOrThrow(p, O_RDONLY, "test"));
      GigaDeferredData d;
      d.index = r;
      d.fd = sources.back().get();
      d.fileOffset = 5;
      d.poolOffset = starts[r];
      d.size = c.size;
      d.swap16 = c.swap16;
      if (c.held) {
        // The head reaches back to the pool's start or the end of the range before; the end holds 30 bytes.
        const int64_t from = r == 0 ? std::max<int64_t>(0, starts[r] - 20) : starts[r] - 20;
        for (int64_t i = from; i < starts[r]; ++i) {
          d.head.push_back(want[static_cast<size_t>(i)]);
          pool[static_cast<size_t>(i)] = 0;
        }
        for (int64_t i = starts[r] + c.size; i < starts[r] + c.size + 30; ++i) {
          d.end.push_back(want[static_cast<size_t>(i)]);
          pool[static_cast<size_t>(i)] = 0;
        }
      }
      deferred.push_back(d);
    }
    const fs::path poolPath = dir_ / "pool";
    testsupport::WriteBytes(poolPath, pool);
    // Checksums over a range that spans a hole and its neighbours, one inside a hole, and an empty one.
    const std::vector<GigaCrcRange> ranges{{1, c.before + c.size + 10}, {starts[1] + 7, 100}, {length - 1, 0}};
    const fs::path outPath = dir_ / "out";
    testsupport::WriteBytes(outPath, {'R', 'I', 'F', 'F'});
    std::vector<uint32_t> crcs;
    {
      UniqueFd out = OpenOrThrow(outPath, O_WRONLY, "test");
      crcs = CopyGigaPool(poolPath.string(), deferred, out.get(), 4, ranges);
    }
    std::vector<uint8_t> got = testsupport::ReadBytes(outPath);
    ASSERT_EQ(got.size(), want.size() + 4);
    got.erase(got.begin(), got.begin() + 4);
    EXPECT_TRUE(got == want);
    ASSERT_EQ(crcs.size(), ranges.size());
    for (size_t r = 0; r < ranges.size(); ++r)
      EXPECT_EQ(crcs[r], Crc(want, static_cast<size_t>(ranges[r].first), static_cast<size_t>(ranges[r].second))) << r;
  }
}

TEST_F(GigaPoolCopy, RangesOutOfPlaceAndShortSourcesAreRefused) {
  const fs::path poolPath = dir_ / "pool";
  testsupport::WriteBytes(poolPath, std::vector<uint8_t>(100));
  const fs::path sourcePath = dir_ / "source";
  testsupport::WriteBytes(sourcePath, std::vector<uint8_t>(20));
  UniqueFd source = OpenOrThrow(sourcePath, O_RDONLY, "test");
  UniqueFd out = OpenOrThrow(dir_ / "out", O_WRONLY | O_CREAT, "test");
  GigaDeferredData d;
  d.fd = source.get();
  d.poolOffset = 10;
  d.size = 20;
  const GigaDeferredData fits = d;
  GigaDeferredData past = d, overlapping = d, shortSource = d;
  past.poolOffset = 90;
  overlapping.poolOffset = 25;
  shortSource.size = 40;
  // Held bytes that reach before the pool's start or past its end.
  GigaDeferredData headBefore = d, endPast = d;
  headBefore.head = ByteBuffer(11);
  headBefore.end = ByteBuffer(1);
  endPast.head = ByteBuffer(1);
  endPast.end = ByteBuffer(71);
  const std::vector<std::vector<GigaDeferredData>> bad{{past}, {fits, overlapping}, {shortSource}, {headBefore}, {endPast}};
  for (const auto& deferred : bad) EXPECT_THROW(CopyGigaPool(poolPath.string(), deferred, out.get(), 0), Error);
  const std::vector<GigaDeferredData> good{fits};
  EXPECT_NO_THROW(CopyGigaPool(poolPath.string(), good, out.get(), 0));
  const std::vector<std::vector<GigaCrcRange>> badRanges{{{95, 10}}, {{10, 20}, {20, 5}}, {{-1, 4}}};
  for (const auto& ranges : badRanges) EXPECT_THROW(CopyGigaPool(poolPath.string(), good, out.get(), 0, ranges), Error);
}

}  // namespace
