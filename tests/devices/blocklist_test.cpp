// Cluster lists read into one buffer: runs become single requests, cancels and failed reads end the walk.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/blocklist.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "support/test_support.h"

using namespace velunor;

namespace {
// One call of the reader, with start and count in 512-byte blocks rather than clusters.
struct Request {
  int32_t start, count;
};

// A medium whose block b holds bytes (b * 3 + i) & 0xFF, recording each request; blocks from failAt fail.
struct FakeMedium {
  std::vector<Request> requests;
  int32_t failAt = 1 << 30;
  // The returned function keeps a pointer to this medium, so the medium must outlive it. The path
  // is ignored. It answers 2 for a good read and 1 for a failed one, the same codes the tests
  // expect from ReadDeviceBlockList.
  BlockRangeReader Reader() {
    return [this](std::string_view, int32_t start, int32_t count, ByteBuffer& buf) -> uint8_t {
      // Recorded before the failure check, so a failed read is counted too.
      requests.push_back({start, count});
      // One block at or past failAt fails the whole request, and buf is left alone.
      if (start + count > failAt) return 1;
      buf = ByteBuffer(static_cast<size_t>(count) * 512);
      for (int64_t i = 0; i < static_cast<int64_t>(buf.size()); ++i)
        buf.data()[i] = static_cast<uint8_t>(((start + i / 512) * 3 + i % 512) & 0xFF);
      return 2;
    };
  }
};

// Has to stay the same formula as in FakeMedium::Reader. inBlock is the offset within the 512-byte
// block, so callers first subtract whole blocks.
uint8_t Expected(int64_t block, int64_t inBlock) { return static_cast<uint8_t>((block * 3 + inBlock) & 0xFF); }
}  // namespace

TEST(BlockList, RunsOfConsecutiveClustersAreOneRequest) {
  BatchPrompter batch;
  FakeMedium medium;
  ByteBuffer out;
  int32_t first = 100, cluster = 1024;
  PrompterAsker asker(batch);
  // A cluster is 2 blocks here. Clusters 7 to 9 join into one read of 6 blocks from 114, and
  // cluster 20 is a read of its own, 2 blocks from 140.
  ASSERT_EQ(ReadDeviceBlockList(asker, "650\\", out, {7, 8, 9, 20}, 4, first, cluster, medium.Reader()), 2);
  ASSERT_EQ(medium.requests.size(), 2u);
  EXPECT_EQ(medium.requests[0].start, 100 + 7 * 2);
  EXPECT_EQ(medium.requests[0].count, 6);
  EXPECT_EQ(medium.requests[1].start, 100 + 20 * 2);
  EXPECT_EQ(medium.requests[1].count, 2);
  ASSERT_EQ(out.size(), 512u + 4 * 1024);  // format 4 leaves a header block
  for (int i = 0; i < 512; ++i) ASSERT_EQ(out[i], 0);
  // Cluster 20 is fourth in the list, so it lies 3 * 1024 bytes after the header block. Byte 600
  // of it is byte 88 of block 141.
  EXPECT_EQ(out[512 + 3 * 1024 + 600], Expected(100 + 40 + 1, 600 - 512));  // cluster 20, second block
}

TEST(BlockList, FormatsFixTheirLayout) {
  BatchPrompter batch;
  struct Case {
    int32_t format, first, cluster;
    size_t size;
  };
  for (const Case& c : {Case{5, 5548, 9216, 9216}, Case{341, 10156, 9216, 9216}, Case{1, 0, 512, 1024},
                        Case{2, 0, 8192, 8192}}) {
    FakeMedium medium;
    ByteBuffer out;
    // Both start at zero and are passed by reference, so the values checked below were set by the
    // call for that format.
    int32_t first = 0, cluster = 0;
    PrompterAsker asker(batch);
    ASSERT_EQ(ReadDeviceBlockList(asker, "650\\", out, {3}, c.format, first, cluster, medium.Reader()), 2) << c.format;
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(cluster, c.cluster);
    EXPECT_EQ(out.size(), c.size);
    // The start is a block number: for format 5 it is 5548 + 3 * 9216 / 512 = 5602.
    EXPECT_EQ(medium.requests.at(0).start, c.first + 3 * c.cluster / 512);
  }
  // An image of the ".gkh" kind: one block more per read, its data from byte 58.
  FakeMedium medium;
  ByteBuffer out;
  int32_t first = 0, cluster = 0;
  PrompterAsker asker(batch);
  // The upper-case extension must match as well. With data starting at byte 58, a 512-byte cluster
  // ends at byte 570, inside the next block, hence the extra block.
  ASSERT_EQ(ReadDeviceBlockList(asker, "{/img/disk.GKH}\\", out, {4}, 1, first, cluster, medium.Reader()), 2);
  EXPECT_EQ(medium.requests.at(0).count, 2);
  EXPECT_EQ(out[512], Expected(4, 58));
}

TEST(BlockList, FailedReadsAndBadLayoutsReturnOne) {
  BatchPrompter batch;
  FakeMedium medium;
  medium.failAt = 30;
  ByteBuffer out;
  int32_t first = 0, cluster = 512;
  PrompterAsker asker(batch);
  // Clusters 1 and 2 are one run below block 30 and succeed; 40 and 41 are a second run and fail.
  EXPECT_EQ(ReadDeviceBlockList(asker, "650\\", out, {1, 2, 40, 41}, 0, first, cluster, medium.Reader()), 1);
  EXPECT_EQ(medium.requests.size(), 2u) << "the walk ends at the failed run";
  EXPECT_EQ(out[600], Expected(2, 600 - 512)) << "the run before it was read";
  EXPECT_EQ(out[2 * 512 + 10], 0) << "clusters not read stay zero";

  cluster = 1000;  // not whole blocks
  EXPECT_EQ(ReadDeviceBlockList(asker, "650\\", out, {1}, 0, first, cluster, medium.Reader()), 1);
  cluster = 512;
  EXPECT_EQ(ReadDeviceBlockList(asker, "650\\", out, {-5}, 0, first, cluster, medium.Reader()), 1);
  // Adding 100 clusters of one block to this start passes the largest int32_t, so the sum must not
  // be allowed to wrap.
  first = 0x7FFFFFF0;
  EXPECT_EQ(ReadDeviceBlockList(asker, "650\\", out, {100}, 0, first, cluster, medium.Reader()), 1);
}

TEST(BlockList, CancelAsksBeforeTheNextRun) {
  SilentStatusSink sink;
  ScriptedPrompter script;
  // The answers are used in order: No after the first read, Yes after the second.
  script.ExpectMessage("Do you want to cancel this operation?", kNo)
      .ExpectMessage("Do you want to cancel this operation?", kYes);
  script.SetStatusSink(&sink);
  FakeMedium medium;
  BlockRangeReader reader = medium.Reader();
  int reads = 0;
  // Cancel is pressed during each read.
  BlockRangeReader pressing = [&](std::string_view p, int32_t s, int32_t c, ByteBuffer& b) {
    ++reads;
    SetCancelFlag(true);
    return reader(p, s, c, b);
  };
  ByteBuffer out;
  int32_t first = 0, cluster = 512;
  PrompterAsker asker(script);
  // The three clusters are not neighbours, so each is a run of its own and there is a point
  // between them at which to ask.
  EXPECT_EQ(ReadDeviceBlockList(asker, "650\\", out, {1, 5, 9}, 0, first, cluster, pressing), 1);
  EXPECT_EQ(reads, 2) << "No read on with the next run, Yes stopped before the third";
  EXPECT_EQ(script.remaining(), 0u);
  // The flag is shared by the whole process, so it must not stay set for later tests.
  SetCancelFlag(false);
}
