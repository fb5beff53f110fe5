// Extracting and grouping .gig instruments, on libgig files (make_gig_dims --many, make_gig_waves --stereo)
// read back through libgig (gig_readback, gigdump), and the grouping rules on small sample sets.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "formats/giga/gig_instruments.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;

namespace {

// The parsed output of the libgig reader. Instruments and regionSamples run in parallel, so entry
// i of both belongs to the same instrument; text keeps the raw output for checks that the parser
// does not cover.
struct Readback {
  std::vector<int> sampleChannels;           // per pool sample
  std::vector<std::string> sampleNames;
  std::vector<std::string> instruments;      // names
  std::vector<std::vector<int>> regionSamples;  // per instrument: the pool index of each dimension region
  std::string text;
};

Readback Read(const fs::path& gig) {
  const auto r = testsupport::Run({VELUNOR_GIG_READBACK, gig.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Readback out;
  out.text = r.out;
  // The patterns contain a parenthesis followed by a quote, which would end a plain raw string,
  // hence the re delimiter.
  const std::regex sample(R"re(\{"sample": \d+, "name": "([^"]*)", "channels": (\d+))re");
  const std::regex ins(R"re(\{"instrument": \d+, "name": "([^"]*)")re");
  const std::regex dim(R"re(\{"instrument": (\d+), "region".*"sample": (-?\d+))re");
  std::stringstream lines(r.out);
  // Each output line describes one sample, one instrument or one dimension region. The instrument
  // pattern wants the name right after the number, so it does not match region lines, which have
  // "region" there.
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, sample)) {
      out.sampleNames.push_back(m[1]);
      out.sampleChannels.push_back(std::stoi(m[2]));
    } else if (std::regex_search(line, m, dim)) {
      // Indexes a list that the instrument line creates below, so the reader has to print an
      // instrument before its regions.
      out.regionSamples[static_cast<size_t>(std::stoi(m[1]))].push_back(std::stoi(m[2]));
    } else if (std::regex_search(line, m, ins)) {
      out.instruments.push_back(m[1]);
      out.regionSamples.emplace_back();
    }
  }
  return out;
}

// Each test starts with its own Many.gig, a file of six instruments and eight samples. Missing
// fixture programs are a failure here and not a skip.
class GigInstruments : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(VELUNOR_MAKE_GIG_DIMS).empty()) GTEST_FAIL() << "libgig fixture programs not built";
    gig_ = dir_ / "Many.gig";
    ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_DIMS, gig_.string(), "--many"}).exitCode, 0);
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path gig_;
  BatchPrompter batch_;
  PrompterAsker asker_{batch_};
};

TEST_F(GigInstruments, AnInstrumentGetsExactlyItsWavesInFirstUseOrder) {
  const fs::path out = dir_ / "pick.gig";
  EXPECT_EQ(ExtractGigaInstrument(asker_, gig_.string(), "Pick", {}, out.string()), out.string());
  const Readback r = Read(out);
  ASSERT_EQ(r.instruments, std::vector<std::string>{"Pick"});  // the first of that name
  // The waves were numbers 7 and 3 in the source. They are renumbered 0 and 1 in the order the
  // regions first use them, and the third region goes back to wave 0 without a second copy.
  EXPECT_EQ(r.sampleNames, (std::vector<std::string>{"Key Switch Sample Number 03.", "Release"}));  // 7, 3
  EXPECT_EQ(r.regionSamples[0], (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(r.sampleChannels, (std::vector<int>{1, 1}));
  // The head's other INFO texts stay; its name is the instrument's.
  const std::string dump = testsupport::Run({"gigdump", out.string()}).out;
  EXPECT_NE(dump.find("Pick"), std::string::npos);
}

TEST_F(GigInstruments, IndexesKeepSourceOrderAndCountInTheHead) {
  const fs::path out = dir_ / "two.gig";
  // Indexes count from 0 and are given out of order on purpose: Pair (2) must still come before
  // Twin (5).
  ExtractGigaInstrument(asker_, gig_.string(), "", {5, 2}, out.string());
  const Readback r = Read(out);
  EXPECT_EQ(r.instruments, (std::vector<std::string>{"Pair", "Twin"}));
  EXPECT_EQ(r.sampleNames, std::vector<std::string>{"PadL"});  // shared by both: once
  EXPECT_EQ(r.regionSamples[0], std::vector<int>{0});
  EXPECT_EQ(r.regionSamples[1], std::vector<int>{0});
  // colh, found by its tag, says 2.
  const auto b = testsupport::ReadBytes(out);
  const std::string s(b.begin(), b.end());
  const size_t colh = s.find("colh");
  ASSERT_NE(colh, std::string::npos);
  // The tag and the chunk size take 4 bytes each, so the count starts 8 bytes after the tag; it is
  // little-endian, so its low byte comes first.
  EXPECT_EQ(b[colh + 8], 2);
}

TEST_F(GigInstruments, UnknownNamesAndIndexesFailBeforeWriting) {
  // In the second case index 1 exists but 9 does not, as the file has six instruments. One bad
  // index must fail the whole request and leave no output file.
  for (const auto& [name, indices] : {std::pair<std::string, std::vector<int32_t>>{"Nobody", {}}, {"", {1, 9}}}) {
    const fs::path out = dir_ / "none.gig";
    EXPECT_THROW(ExtractGigaInstrument(asker_, gig_.string(), name, indices, out.string()), Error) << name;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST(GigExtractStereo, ASharedStereoWaveBecomesOneMonoWave) {
  if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_FAIL() << "libgig fixture programs not built";
  testsupport::TempDir dir;
  const fs::path gig = dir / "Stereo.gig";
  ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig.string(), "--stereo"}).exitCode, 0);
  const fs::path out = dir / "one.gig";
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ExtractGigaInstrument(asker, gig.string(), "", {0}, out.string());
  const Readback r = Read(out);
  EXPECT_EQ(r.sampleChannels, (std::vector<int>{1, 1}));
  ASSERT_EQ(r.regionSamples.size(), 1u);
  // LoopTone is used first (wave 0 now), the pad by both left sub-regions.
  EXPECT_EQ(r.regionSamples[0], (std::vector<int>{0, 1, 1}));
  // Type 128 is the dimension that separates left and right. With mono waves it has to be gone, or
  // the regions would still be split by channel.
  EXPECT_EQ(r.text.find("[128,"), std::string::npos) << r.text;
}

// The multiplier is the number of objects each sample counts for against the group limit;
// keySwitch marks an instrument that uses key switching.
GigaInstrumentSamples Set(std::vector<int32_t> samples, int32_t multiplier = 1, bool keySwitch = false) {
  return {std::move(samples), multiplier, keySwitch};
}

TEST(GigGrouping, SharedSetsGroupAndASupersetLeads) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::string messages;
  const std::vector<GigaInstrumentSamples> sets = {Set({1, 2}), Set({1, 2}), Set({1, 2, 3}), Set({7}),
                                                   Set({4, 5}, 1, true), Set({1})};
  // Mode 1 lets the key-switching set at index 4 take part, so it becomes the third group, number
  // 2, after the sets around {1, 2, 3} and {7}.
  EXPECT_EQ(AssignGigaInstrumentGroups(asker, sets, 1, kGroupObjectLimit, messages).group[4], 2)
      << "key switching allowed";
  // Cleared so that the comparison below sees the second call's messages alone.
  messages.clear();
  const GigaGroupTable t = AssignGigaInstrumentGroups(asker, sets, 0x101, kGroupObjectLimit, messages);
  // 0x100 on top of mode 1 refuses key switching, so index 4 gets -1, no group. The four sets
  // drawn from 1, 2 and 3 share group 0, led by the superset at index 2, while {7} leads its own
  // group. The message counts instruments from 1, so index 4 is called Instrument 5.
  EXPECT_EQ(t.group, (std::vector<int32_t>{0, 0, 0, 1, -1, 0}));
  EXPECT_EQ(t.leader, (std::vector<uint8_t>{0, 0, 1, 1, 0, 0}));
  EXPECT_EQ(messages, "Instrument 5 invokes Key_Switching...\r\n");
  EXPECT_EQ(CountSharedSamples({1, 2, 9}, {2, 1}), 2);
}

TEST(GigGrouping, ObjectLimitsAndManyGroups) {
  std::vector<int32_t> many;
  for (int32_t i = 0; i < 300; ++i) many.push_back(i);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::string messages;
  // 300 samples at 2 objects each make 600, above the limit of 509, so the instrument gets no
  // group even on its own.
  GigaGroupTable t = AssignGigaInstrumentGroups(asker, {Set(many, 2)}, 1, kGroupObjectLimit, messages);
  EXPECT_EQ(t.group[0], -1);
  EXPECT_EQ(messages, "Instrument 1 has too many objects (600) for Akai...\r\n");
  // Stereo counted once fits.
  messages.clear();
  t = AssignGigaInstrumentGroups(asker, {Set(many, 1)}, 1 | kGroupStereoAsOne, kGroupObjectLimit, messages);
  EXPECT_EQ(t.group[0], 0);
  // A superset joins while the group fits (300 samples and 2 instruments), not past the limit.
  std::vector<int32_t> a(many.begin(), many.begin() + 260);
  t = AssignGigaInstrumentGroups(asker, {Set(a), Set(many)}, 1, kGroupObjectLimit, messages);
  EXPECT_EQ(t.group, (std::vector<int32_t>{0, 0}));
  std::vector<int32_t> wide = many;
  for (int32_t i = 300; i < 508; ++i) wide.push_back(i);  // 508 samples + 2 instruments > 509
  // Together they need 508 + 2 = 510 objects, one too many. Alone, the wide set needs 508 + 1 =
  // 509 and just fits, so it becomes group 1 instead of being refused.
  t = AssignGigaInstrumentGroups(asker, {Set(a), Set(wide)}, 1, kGroupObjectLimit, messages);
  EXPECT_EQ(t.group, (std::vector<int32_t>{0, 1}));
  // 130 unrelated instruments give 130 groups, every one of them numbered.
  std::vector<GigaInstrumentSamples> apart;
  for (int32_t i = 0; i < 130; ++i) apart.push_back(Set({i}));
  t = AssignGigaInstrumentGroups(asker, apart, 1, kGroupObjectLimit, messages);
  EXPECT_EQ(t.group.back(), 129);
}

TEST_F(GigInstruments, GroupingMovesTheFileAndWritesEveryGroup) {
  const std::string sha = testsupport::Sha256(gig_);
  std::string path = gig_.string();
  BatchPrompter batch;
  PrompterAsker targets(batch);
  // Moves the source into a folder named after it and updates path to the new place, so path must
  // not be compared with the old location after this call.
  const std::vector<std::string> files = GroupGigaInstruments(targets, path, kGroupSimilar);
  EXPECT_EQ(path, (dir_ / "Many" / "Many.gig").string());
  EXPECT_FALSE(fs::exists(gig_));
  EXPECT_EQ(testsupport::Sha256(path), sha);
  // Dims (all eight waves) takes in every other instrument: one group.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], (dir_ / "Many" / "group1.gig").string());
  EXPECT_EQ(Read(files[0]).instruments.size(), 6u);
  const std::string log = testsupport::ReadText(DataFolder() / "grouplog.txt");
  EXPECT_NE(log.find("Group 1("), std::string::npos) << log;
  EXPECT_NE(log.find("\tInstrument 5\r\n"), std::string::npos) << log;

  // With key switching refused, Dims stays out and the rest group by their samples.
  fs::copy_file(path, gig_);
  fs::remove_all(dir_ / "Many");
  // The previous call changed path, so it has to be pointed at the restored copy before grouping
  // again.
  path = gig_.string();
  const std::vector<std::string> refused = GroupGigaInstruments(targets, path, kGroupSimilar | kGroupRefuseKeySwitch);
  EXPECT_GE(refused.size(), 2u);
  const std::string log2 = testsupport::ReadText(DataFolder() / "grouplog.txt");
  // rfind with position 0 tests whether the log starts with this text. Dims is the first
  // instrument, so its refusal is the first message.
  EXPECT_EQ(log2.rfind("Instrument 1 invokes Key_Switching...", 0), 0u) << log2;
  for (const std::string& f : refused)
    for (const std::string& name : Read(f).instruments) EXPECT_NE(name, "Dims");

  // An existing Many/Many.gig is never replaced.
  fs::copy_file(path, gig_);
  // The assignment resets path and passes it on by reference in one step. Many/Many.gig is still
  // there from the call before, so the move has to fail and leave the source where it was.
  EXPECT_THROW(GroupGigaInstruments(targets, path = gig_.string(), kGroupPerInstrument), Error);
  EXPECT_TRUE(fs::exists(gig_));
}

TEST_F(GigInstruments, OneFilePerInstrumentAndAllInOne) {
  std::string path = gig_.string();
  ScriptedPrompter script;  // a second "Pick" meets the first one's file
  // Two instruments are called Pick, so the second would write over the first one's file. Cancel
  // ends the whole run there: Twin, the last instrument, gets no file, and the three files already
  // written are kept.
  script.ExpectVexaBox("Pick.gig", kCancel);
  PrompterAsker targets(script);
  const std::vector<std::string> files = GroupGigaInstruments(targets, path, kGroupPerInstrument);
  ASSERT_EQ(files.size(), 3u);  // Dims, Pick, Pair; Cancel at the second Pick
  EXPECT_EQ(files[2], (dir_ / "Many" / "Pair.gig").string());
  // The first Pick uses two waves, so the count also shows that its file was not replaced.
  EXPECT_EQ(Read(files[1]).sampleNames.size(), 2u);

  fs::remove_all(dir_ / "All");
  // The source now lies under Many, since the call above moved it; path already says so. The copy
  // gets another name and so another folder.
  fs::copy_file(path, dir_ / "All.gig");
  std::string all = (dir_ / "All.gig").string();
  const std::vector<std::string> one = GroupGigaInstruments(targets, all, kGroupAllInOne);
  ASSERT_EQ(one.size(), 1u);
  const Readback r = Read(one[0]);
  EXPECT_EQ(r.instruments.size(), 6u);
  EXPECT_EQ(r.sampleNames.size(), 8u);
}

}  // namespace
