// Mapping loose samples: root keys from the file or the name, and key ranges that cover every key once.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"
#include "translate/driver_singles.h"
#include "translate/translate_services.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;

void Sox(const fs::path& p) {
  const auto r = testsupport::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", p.string(), "synth", "0.05",
                                   "sine", "440"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

void ExpectCoverEveryKeyOnce(const std::vector<MappedSample>& m) {
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.front().lo, 0);
  EXPECT_EQ(m.back().hi, 127);
  for (size_t i = 0; i < m.size(); ++i) {
    EXPECT_LE(m[i].lo, m[i].hi) << i;
    if (i > 0) {
      EXPECT_EQ(m[i].lo, m[i - 1].hi + 1) << i;
    }
  }
}

TEST(SingleSampleMapping, FolderOfWavFilesCoversEveryKeyOnce) {
  testsupport::TempDir d;
  for (const char* n : {"Piano_C4.wav", "Piano_E2.wav", "Piano 72.wav", "Piano G#5.wav", "Pad.wav"}) Sox(d / n);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::vector<MappedSample> samples;
  for (auto& e : fs::directory_iterator(d.path()))
    samples.push_back({e.path().string(), SampleRootKey(asker, e.path().string())});
  const std::vector<MappedSample> m = SpreadKeyRanges(samples);
  ASSERT_EQ(m.size(), 5u);
  ExpectCoverEveryKeyOnce(m);
  // E2 40, Pad and C4 both 60, 72, G#5 80; halfway splits between neighbours.
  std::vector<int32_t> roots;
  for (const auto& s : m) roots.push_back(s.root);
  EXPECT_EQ(roots, (std::vector<int32_t>{40, 60, 60, 72, 80}));
  EXPECT_EQ(m[0].hi, 50);
  EXPECT_EQ(m[3].lo, 67);
  EXPECT_EQ(m[3].hi, 76);
}

TEST(SingleSampleMapping, EdgeCases) {
  // One sample takes the whole keyboard; equal roots share their neighbourhood without overlapping.
  ExpectCoverEveryKeyOnce(SpreadKeyRanges({{"a", 10}}));
  std::vector<MappedSample> same(4, MappedSample{"x", 127});
  const auto m = SpreadKeyRanges(same);
  ExpectCoverEveryKeyOnce(m);
  EXPECT_EQ(m.size(), 4u);
  // More samples than keys: the rest get no range.
  std::vector<MappedSample> many(130, MappedSample{"x", 0});
  const auto all = SpreadKeyRanges(many);
  EXPECT_EQ(all.size(), 128u);
  ExpectCoverEveryKeyOnce(all);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(SampleRootKey(asker, "/none/Bass 45.wav"), 45);
  EXPECT_EQ(SampleRootKey(asker, "/none/Kick.wav"), 60);
}

}  // namespace
