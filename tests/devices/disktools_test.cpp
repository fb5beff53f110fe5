// Akai FAT checks and the .w2v flag repair.
#include <gtest/gtest.h>

#include <cstring>

#include "devices/akaifat.h"
#include "devices/disktools.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;

// A partition image: header (blocks 0-3) with one S1000 volume at cluster 5 (blocks 80..), directory with
// files whose chains the tests lay out in the FAT.
struct AkaiPartition {
  ByteBuffer image{ByteBuffer(200 * 512)};
  ByteBuffer fat{ByteBuffer(2 * 40)};
  AkaiPartition() {
    // Entries of 0x4000 count as taken but belong to no file, and the check reports no orphan for
    // them, unlike the 0xC000 of the orphan row.
    for (int c = 0; c < 3; ++c) PutIntLE(fat, c * 2, 0x4000);
    image[214] = 1;            // volume 0: S1000, 3000-byte directory
    PutIntLE(image, 216, 5);   // at cluster 5 = block 80
    PutIntLE(fat, 10, 0x4000); // one cluster of 1 block x 512? (set per test)
  }
  // Writes a directory entry of 24 bytes, so index 1 starts 24 bytes after block 80. The name is
  // cut or filled with blanks to 12 bytes; the length takes three bytes at offset 17 and the first
  // cluster follows at 20.
  void File(int index, const char* name, int32_t length, int32_t cluster) {
    const int64_t e = 80 * 512 + index * 24;
    const size_t n = std::strlen(name);
    for (size_t i = 0; i < 12; ++i) image[e + static_cast<int64_t>(i)] = static_cast<uint8_t>(i < n ? name[i] : ' ');
    image[e + 16] = 0xF3;
    PutLE(image, e + 17, length, 3);
    PutIntLE(image, e + 20, cluster);
  }
  // Links each cluster to the next and gives the last one the end value: {6, 7} with 0xC000 puts 7
  // at byte 12 and 0xC000 at byte 14. The list must not be empty, since the loop looks one element
  // ahead.
  void Chain(std::initializer_list<int> clusters, int end) {
    auto it = clusters.begin();
    for (; it + 1 != clusters.end(); ++it) PutIntLE(fat, *it * 2, *(it + 1));
    PutIntLE(fat, *it * 2, end);
  }
};

class AkaiFat : public ::testing::Test {
 protected:
  // The FAT is passed on its own and is not part of the image file, so a test can change p.fat
  // without touching p.image.
  bool Check(AkaiPartition& p, Prompter& prompter) {
    testsupport::WriteBytes(dir_ / "part.img", p.image.vec());
    ByteBuffer header;
    PrompterAsker asker(prompter);
    // 16 blocks per cluster: the 3000-byte directory fills one cluster.
    return CheckAkaiPartitionFat(asker, "{" + (dir_ / "part.img").string() + "}", p.fat, header, 0, 16);
  }
  TempDir dir_;
  testsupport::ScopedHome home_;
};

TEST_F(AkaiFat, SoundChainsPass) {
  AkaiPartition p;
  // 16384 bytes, exactly two clusters of 16 * 512 = 8192, to match the chain of 6 and 7.
  p.File(0, "KICK", 16 * 512 * 2, 6);
  p.Chain({6, 7}, 0xC000);
  p.File(1, "EMPTY", 0, 0);  // no clusters
  ScriptedPrompter s;
  EXPECT_TRUE(Check(p, s));
}

TEST_F(AkaiFat, BrokenChainsAndCrossLinks) {
  struct Row {
    const char* name;
    std::function<void(AkaiPartition&)> layout;
    std::vector<std::string> messages;
    // A bad chain makes the check fail, while shared and orphan clusters are reported and still
    // give true.
    bool result;
  };
  const std::vector<Row> rows = {
      {"end one cluster early", [](AkaiPartition& p) { p.File(0, "A", 3 * 8192, 6); p.Chain({6, 7}, 0xC000); },
       {"BAD FAT CHAIN"}, false},
      {"normal cluster after the last", [](AkaiPartition& p) { p.File(0, "A", 8192, 6); p.Chain({6, 7}, 0xC000); },
       {"BAD FAT CHAIN"}, false},
      {"chain out of the FAT", [](AkaiPartition& p) { p.File(0, "A", 2 * 8192, 6); PutIntLE(p.fat, 12, 0x3FFF); },
       {"BAD FAT CHAIN"}, false},
      {"shared cluster", [](AkaiPartition& p) {
         // A runs 6, 8 and B runs 7, 8. Each chain has the right length for its file, so the
         // shared cluster 8 is the only thing to report.
         p.File(0, "A", 2 * 8192, 6); p.Chain({6, 8}, 0xC000);
         p.File(1, "B", 2 * 8192, 7); p.Chain({7, 8}, 0xC000);
       }, {"crosslinked files"}, true},
      {"orphan and claim", [](AkaiPartition& p) { PutIntLE(p.fat, 20, 0xC000); },
       {"Cluster 10 is an orphan."}, true},
  };
  for (const auto& r : rows) {
    AkaiPartition p;
    r.layout(p);
    ScriptedPrompter s;
    for (const auto& m : r.messages) s.ExpectMessage(m, kOK);
    EXPECT_EQ(Check(p, s), r.result) << r.name;
    EXPECT_EQ(s.remaining(), 0u) << r.name;
  }
}

TEST(AkaiFatSearch, FreeClusters) {
  ByteBuffer fat(20);
  for (int i = 0; i < 10; ++i) PutIntLE(fat, i * 2, 0x4000);
  ScriptedPrompter s;
  s.ExpectMessage("No available Clusters", kOK).ExpectMessage("No available Clusters", kOK);
  PrompterAsker asker(s);
  EXPECT_EQ(FindLastFreeCluster(asker, fat, 2), 0);
  EXPECT_EQ(FindFreeClusterFrom(asker, fat, 2, 3), 0);
  // Two bytes per entry: byte 8 frees cluster 4 and byte 14 cluster 7. A search from 3 therefore
  // stops at 4 and one from 5 at 7. While the table was full, both searches gave 0 and a message.
  PutIntLE(fat, 8, 0);
  PutIntLE(fat, 14, 0);
  EXPECT_EQ(FindLastFreeCluster(asker, fat, 2), 7);
  EXPECT_EQ(FindFreeClusterFrom(asker, fat, 2, 3), 4);
  EXPECT_EQ(FindFreeClusterFrom(asker, fat, 2, 5), 7);
  EXPECT_EQ(s.remaining(), 0u);
}

TEST(W2v, FlagsFollowTheListsAndStayInsideTheFile) {
  TempDir dir;
  ByteBuffer f(512 + 4096 + 1000);
  const int64_t base = 4608;
  // A row is 16 bytes long and starts with the position of its records and their count, both
  // big-endian.
  PutBE(f, 512, base, 4);       // row 0: three records
  PutBE(f, 516, 3, 4);
  PutBE(f, base, 100, 4);       // next record 192 bytes later
  PutBE(f, base + 192, 0, 4);   // next 80 later
  PutBE(f, 528, base + 400, 4); // row 1: one record
  PutBE(f, 532, 1, 4);
  PutBE(f, 544, base + 900, 4); // row 2: runs past the end of the file
  PutBE(f, 548, 5, 4);
  // The flag is byte 50 of a record, and row 0 has records at base, base + 192 and base + 272. The
  // starting 7 is neither result, so a flag left alone would show. The last record of a list gets
  // 1 and those before it 0, so the single record of row 1 gets 1.
  for (int64_t at : {base + 50, base + 242, base + 322, base + 450}) f[at] = 7;
  testsupport::WriteBytes(dir / "v.w2v", f.vec());
  FixW2vVoiceFlags((dir / "v.w2v").string());
  const auto g = testsupport::ReadBytes(dir / "v.w2v");
  EXPECT_EQ(g.size(), f.size());
  EXPECT_EQ(g[base + 50], 0);
  EXPECT_EQ(g[base + 242], 0);
  EXPECT_EQ(g[base + 322], 1);
  EXPECT_EQ(g[base + 450], 1);
}

}  // namespace
