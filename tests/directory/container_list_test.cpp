// The items of container files as the listing shows them: a .gig's instruments with their region counts
// and sample sizes, an .sfz's region samples (each once, none outside its folder), an .exs's typed samples,
// and a truncated container's items up to the damage.
#include "directory/container_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"
#include "support/unity_bank.h"
#include "support/wav_fixture.h"

namespace {

using namespace velunor;
namespace ts = testsupport;
namespace fs = std::filesystem;

// The node is taken by reference because a listing may write to it, as it may to its total size. A
// fresh prompter on each call means no answer or status carries over when a test lists the same
// node twice.
DirectoryList ItemsOf(CDirectory& node) {
  BatchPrompter prompter;
  PrompterAsker asker(prompter);
  return ListContainerItems(asker, node);
}

// Runs the probe as a separate process, so these tests cover its printed table as well as the
// library call. The columns read below are 0 path, 1 type, 2 size, 3 name, 4 location and 7 detail
// text. A failed run is only recorded here, since a fatal assertion can't be used in a function
// that returns a value; callers therefore assert the row count before they index.
std::vector<std::vector<std::string>> ListDetail(const fs::path& file) {
  const auto r = ts::Probe({"list", file.string(), "--detail"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ts::TsvRows(r.out);
}

TEST(ContainerList, GigaInstrumentsWithRegionCounts) {
  const std::string maker = VELUNOR_MAKE_GIG;
  if (maker.empty()) GTEST_SKIP() << "no .gig fixture writer";
  ts::TempDir dir;
  const fs::path gig = dir / "three.gig";
  const auto made = ts::Run({maker, gig.string(), "3", "split"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto rows = ListDetail(gig);
  ASSERT_EQ(rows.size(), 3u);
  // Starting from 0 makes the first location have to be positive, and each later one has to lie
  // beyond the one before it.
  int64_t lastLoc = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    // Column 7 is read below, so a shorter row has to stop the test before it is indexed.
    ASSERT_GE(rows[i].size(), 8u);
    EXPECT_EQ(rows[i][1], std::to_string(kGigaInstrumentItem));
    // 441 frames of 16-bit mono are 441 x 2 = 882 bytes. The third instrument has three regions,
    // so adding the sample once per region would give 2646.
    EXPECT_EQ(rows[i][2], "882") << "the one 441-frame sample, counted once";
    EXPECT_EQ(rows[i][3], "Instrument " + std::to_string(i + 1));
    EXPECT_GT(std::stoll(rows[i][4]), lastLoc);
    lastLoc = std::stoll(rows[i][4]);
    EXPECT_EQ(rows[i][7], std::to_string(i + 1) + " Regions");
  }
  // An outside reader sees the same instruments and region counts.
  if (!ts::HaveTool("gigdump")) return;
  const auto dump = ts::Run({"gigdump", gig.string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  std::vector<std::pair<std::string, int>> seen;
  std::istringstream lines(dump.out);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 matches only at the start of the line, so the indent tells the levels
    // apart: four spaces for an instrument, eight for a region.
    if (line.rfind("    Instrument ", 0) == 0) {
      // The name is what stands between the first two quotes. With quotes at 17 and 30 the length
      // is 30 - 17 - 1 = 12, which fits "Instrument 1".
      const size_t q = line.find('"'), e = line.find('"', q + 1);
      seen.emplace_back(line.substr(q + 1, e - q - 1), 0);
    } else if (line.rfind("        Region ", 0) == 0 && !seen.empty()) {
      // A region line carries no instrument name here, so it counts towards the instrument read
      // last; the check for an empty list keeps back() valid.
      ++seen.back().second;
    }
  }
  // The loop indexes both lists with one counter, so their lengths must agree first.
  ASSERT_EQ(seen.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][3], seen[i].first);
    EXPECT_EQ(rows[i][7], std::to_string(seen[i].second) + " Regions");
  }
}

TEST(ContainerList, SfzRegionSamples) {
  ts::TempDir dir;
  fs::create_directories(dir / "samples");
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) wavfixture::WriteWav(dir / "samples" / name, 100);
  // This file really exists, so its absence from the list comes from the folder rule and not from
  // a missing sample.
  wavfixture::WriteWav(dir / "outside.wav", 100);
  const fs::path sfz = dir / "kit.sfz";
  // Six regions give three rows. The first three vary the spelling: a backslash path with more
  // opcodes after it, opcodes on lines of their own, and a line ending in CR LF that must not
  // become part of the name. The last region has no sample at all.
  ts::WriteText(sfz,
                "<group> volume=0\n"
                "<region> sample=samples\\a.wav lokey=36 hikey=36\n"
                "<region>\nlokey=37\nsample=samples/b.wav\n"
                "<region> sample=samples/c.wav\r\n"
                "<region> sample=samples/a.wav\n"   // a sample used again is listed once
                "<region> sample=../outside.wav\n"  // leaves the folder: names no sample
                "<region> lokey=40\n");
  const auto rows = ListDetail(sfz);
  ASSERT_EQ(rows.size(), 3u);
  const char* names[] = {"a.wav", "b.wav", "c.wav"};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_GE(rows[i].size(), 8u);
    EXPECT_EQ(fs::path(rows[i][0]), dir / "samples" / names[i]);
    EXPECT_EQ(rows[i][1], "198");
    // A 44-byte WAV header plus 100 frames of 2 bytes: the size of the whole file, not of its
    // audio data.
    EXPECT_EQ(rows[i][2], "244");
    EXPECT_EQ(rows[i][3], names[i]);
    EXPECT_EQ(rows[i][7], rows[i][0]);
  }
}

TEST(ContainerList, GigaSamplesShowInTheListPaneOnly) {
  const std::string maker = VELUNOR_MAKE_GIG;
  if (maker.empty()) GTEST_SKIP() << "no .gig fixture writer";
  ts::TempDir dir;
  const fs::path gig = dir / "two.gig";
  ASSERT_EQ(ts::Run({maker, gig.string(), "2", "split"}).exitCode, 0);
  const auto r = ts::Probe({"list", gig.string(), "--items", "--detail"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::vector<std::string>> samples;
  // With --items the output may hold other kinds of row too, so only those of type 198 are kept;
  // the length check comes first because columns up to 7 are read.
  for (const auto& row : ts::TsvRows(r.out))
    if (row.size() >= 8 && row[1] == "198") samples.push_back(row);
  ASSERT_EQ(samples.size(), 1u) << r.out;
  EXPECT_EQ(samples[0][2], "882");
  EXPECT_EQ(samples[0][3], "Tone");
  EXPECT_EQ(samples[0][7], "44.1kHz 16 bits Mono C4");
  EXPECT_GT(std::stoll(samples[0][4]), 0);
  for (const auto& row : ListDetail(gig)) EXPECT_EQ(row[1], std::to_string(kGigaInstrumentItem)) << "the tree shows instruments";
}

TEST(ContainerList, ExsSamplesAndATruncatedFile) {
  ts::TempDir dir;
  const fs::path exs = dir / "kit.exs";
  const auto made = ts::Run({"python3", (ts::FixturesDir() / "make_exs.py").string(), "kit", exs.string(),
                             dir.path().string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  CDirectory node;
  node.Path = exs.string();
  node.FileType = ft::kExs24;
  ASSERT_TRUE(IsListedContainer(node.FileType));
  const DirectoryList items = ItemsOf(node);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->Name, "Kick.wav");
  EXPECT_EQ(items[1]->Name, "Snare.wav");
  for (const auto& d : items) {
    EXPECT_EQ(d->FileType, 198);
    // The name shown must be the last part of the path, so the two can't drift apart.
    EXPECT_EQ(fs::path(d->Path).filename().string(), d->Name);
    EXPECT_GT(d->FileLoc, 0);
  }

  // Cut inside the second sample chunk's head: the first sample is still listed.
  std::vector<uint8_t> bytes = ts::ReadBytes(exs);
  // The cut point comes from the full listing, so that has to run before the file is shortened.
  // Forty bytes of the second chunk remain, enough to find it but not to read it.
  bytes.resize(static_cast<size_t>(items[1]->FileLoc) + 40);
  ts::WriteBytes(exs, bytes);
  const DirectoryList cut = ItemsOf(node);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0]->Name, "Kick.wav");
}

TEST(ContainerList, ReasonReferencedSamples) {
  ts::TempDir dir;
  fs::create_directories(dir / "Patches");
  fs::create_directories(dir / "Samples");
  wavfixture::WriteWav(dir / "Samples" / "Kick.wav", 100);
  const fs::path patch = dir / "Patches" / "kit.sxt";
  // The first two references go one folder up from the patch and then down into Samples, so they
  // resolve to the same file. The third has only a name and no path to follow.
  const auto made = ts::Run({"python3", (ts::FixturesDir() / "make_sxt.py").string(), "make", patch.string(),
                             R"J({"refs":[{"steps":1,"rel":["Samples","Kick.wav"],"name":"Kick.wav"},
                                          {"steps":1,"rel":["Samples","Kick.wav"],"name":"Kick.wav"},
                                          {"name":"Gone.wav"}],"items":[1,1,1]})J"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const auto rows = ListDetail(patch);
  ASSERT_EQ(rows.size(), 2u) << "a sample referenced twice is listed once";
  EXPECT_EQ(fs::path(rows[0][0]), dir / "Samples" / "Kick.wav");
  EXPECT_EQ(rows[0][2], "244");
  EXPECT_EQ(rows[0][3], "Kick.wav");
  EXPECT_EQ(rows[0][4], "24");
  EXPECT_EQ(fs::path(rows[1][0]), dir / "Patches" / "Gone.wav") << "a missing sample is looked for beside the patch";
  // Gone.wav is never written, so it is still listed but with size 0.
  EXPECT_EQ(rows[1][2], "0");
}

TEST(ContainerList, OtherKindsAndMissingFilesGiveNothing) {
  CDirectory node;
  node.Path = "/nonexistent/none.gig";
  node.FileType = ft::kGig;
  // The kind is one that can be listed, so the empty result comes from the file that can't be
  // opened.
  EXPECT_TRUE(ItemsOf(node).empty());
  node.FileType = ft::kPcFolder;
  EXPECT_FALSE(IsListedContainer(node.FileType));
  // Listing a kind that is not a container must itself give nothing, even when the caller skips
  // the IsListedContainer check.
  EXPECT_TRUE(ItemsOf(node).empty());
}

}  // namespace

namespace {

using namespace unitybank;

// A Unity DS-1 bank: its programs by name at their offsets, then its sample records as the sample
// extraction lists them; a bank cut inside its programs gives the programs before the cut.
TEST(ContainerList, UnityProgramsAndSamples) {
  ts::TempDir dir;
  UnityProgram keys, pad;
  keys.name = "Keys";
  keys.osc[0].map = 1;
  pad.name = "Soft Pad";
  UnityBankBuilder b;
  b.Program(keys).Program(pad).Map({"Map1", {{"Bass", 1}, {"Lead", 2}}});
  b.Sample(Smp("Bass", 's').Frames(400)).Sample(Smp("Lead", 'a').Frames(300));
  const fs::path bank = dir / "Bank.uds";
  // Build writes the bank and returns the sample records to expect, and the layout read below
  // gives the program offsets, so no position is fixed in the test.
  const std::vector<soft::ContainerItem> samples = b.Build(bank);
  CDirectory node;
  node.Path = bank.string();
  node.FileType = ft::kUnityDs1Bank;
  ASSERT_TRUE(IsListedContainer(node.FileType));
  const DirectoryList items = ItemsOf(node);
  // Programs come first and samples after them, which is why the sample loop below starts at index
  // 2.
  ASSERT_EQ(items.size(), 2 + samples.size());
  EXPECT_EQ(items[0]->Name, "Keys");
  EXPECT_EQ(items[1]->Name, "Soft Pad");
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(items[k]->FileType, 351);
    EXPECT_EQ(items[k]->FileLoc, b.layout().programs[k]);
  }
  ASSERT_EQ(samples.size(), 2u);
  for (size_t k = 0; k < samples.size(); ++k) {
    EXPECT_EQ(items[2 + k]->FileType, 198);
    EXPECT_EQ(items[2 + k]->Name, samples[k].name);
    EXPECT_EQ(items[2 + k]->FileLoc, samples[k].fileLoc);
  }
  // The loop compares the listing with the builder's own records; this checks one name against
  // plain text as well.
  EXPECT_EQ(items[2]->Name, "Bass");

  std::vector<uint8_t> bytes = ts::ReadBytes(bank);
  // Ten bytes of "Soft Pad" are left. Neither that partial program nor any sample may appear, so
  // "Keys" is the only item.
  bytes.resize(static_cast<size_t>(b.layout().programs[1]) + 10);
  ts::WriteBytes(bank, bytes);
  const DirectoryList cut = ItemsOf(node);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_EQ(cut[0]->Name, "Keys");
}

}  // namespace
