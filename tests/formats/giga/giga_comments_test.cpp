// The .gig comment transfer: the file's INFO list prepared for the sample files and appended to each RIFF
// file the Giga extraction writes. Checked on libgig's file (make_gig_waves --comments), on small RIFF
// forms built here, and with sndfile-info reading the written files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/giga/extractors.h"
#include "formats/giga/gigread.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

using Bytes = std::vector<uint8_t>;

// RIFF pieces: a chunk is tag, 32-bit LE size, data and a pad byte for odd sizes; a list is "LIST", size,
// type and its chunks. sizeOverride replaces the stored size (to make a chunk claim more than it holds).
Bytes Chunk(const std::string& tag, const std::string& data, int64_t sizeOverride = -1) {
  Bytes b(tag.begin(), tag.end());
  const uint32_t n = static_cast<uint32_t>(sizeOverride >= 0 ? sizeOverride : static_cast<int64_t>(data.size()));
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
  b.insert(b.end(), data.begin(), data.end());
  if (sizeOverride < 0 && (data.size() & 1)) b.push_back(0);
  return b;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const auto& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}
Bytes List(const std::string& type, const Bytes& body, int64_t sizeOverride = -1) {
  return Chunk("LIST", type + std::string(body.begin(), body.end()), sizeOverride);
}
Bytes Riff(const Bytes& body) { return Chunk("RIFF", "DLS " + std::string(body.begin(), body.end())); }

struct InfoEntry {
  std::string tag;
  std::string data;  // the chunk's whole data, pad excluded
};

// The chunks of a prepared list; checks its frame ("LIST", size = length - 8, "INFO") and even sizes.
std::vector<InfoEntry> ParseList(const ByteBuffer& list) {
  std::vector<InfoEntry> out;
  EXPECT_GE(list.size(), 12u);
  if (list.size() < 12) return out;
  EXPECT_EQ(std::string(list.View(0, 4).begin(), list.View(0, 4).end()), "LIST");
  EXPECT_EQ(GetDWordLE(list, 4), static_cast<int64_t>(list.size()) - 8);
  EXPECT_EQ(std::string(list.View(8, 4).begin(), list.View(8, 4).end()), "INFO");
  int64_t pos = 12;
  while (pos + 8 <= static_cast<int64_t>(list.size())) {
    auto t = list.View(pos, 4);
    const int64_t n = GetDWordLE(list, pos + 4);
    auto d = list.View(pos + 8, n);
    out.push_back({std::string(t.begin(), t.end()), std::string(d.begin(), d.end())});
    pos += 8 + n + (n & 1);
  }
  EXPECT_EQ(pos, static_cast<int64_t>(list.size()));
  return out;
}

ByteBuffer ListOf(const fs::path& file) {
  giga::GigFile f(file.string());
  return giga::ReadGigaCommentList(f);
}

TEST(GigaComments, LibgigInfoListIsTrimmedAndShrunk) {
  if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_FAIL() << "libgig fixture program not built";
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path gig = dir / "c.gig";
  auto r = testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig.string(), "--comments"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<InfoEntry> e = ParseList(ListOf(gig));
  // libgig writes all 17 tags at fixed sizes; the empty ones (and IARL's blanks) go, the rest shrink.
  std::vector<std::string> tags;
  for (const auto& x : e) tags.push_back(x.tag);
  EXPECT_EQ(tags, (std::vector<std::string>{"IART", "ICMT", "ICOP", "ICRD", "INAM", "ISFT"}));
  auto text = [&](const std::string& tag) {
    for (const auto& x : e)
      if (x.tag == tag) return x.data;
    return std::string("<none>");
  };
  EXPECT_EQ(text("IART"), "Ann Artist");
  EXPECT_EQ(text("ICMT"), "padded comment");
  EXPECT_EQ(text("ICOP"), std::string("(c) 2024 Nobody") + '\0');
  EXPECT_EQ(text("INAM"), std::string("Waves") + '\0');
  for (const auto& x : e) EXPECT_EQ(x.data.size() % 2, 0u) << x.tag;
}

struct HandMadeCase {
  const char* name;
  Bytes file;
  std::vector<std::pair<std::string, std::string>> expected;  // empty: no list
};

class GigaCommentsHandMade : public ::testing::TestWithParam<HandMadeCase> {};

TEST_P(GigaCommentsHandMade, GivesTheExpectedList) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path p = dir / "h.gig";
  testsupport::WriteBytes(p, GetParam().file);
  ByteBuffer list = ListOf(p);
  if (GetParam().expected.empty()) {
    EXPECT_TRUE(list.empty()) << list.size();
    return;
  }
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& x : ParseList(list)) got.emplace_back(x.tag, x.data);
  EXPECT_EQ(got, GetParam().expected);
}

const Bytes kVers = Chunk("vers", std::string(8, '\0'));
const std::string kZ(1, '\0');

INSTANTIATE_TEST_SUITE_P(
    Cases, GigaCommentsHandMade,
    ::testing::Values(
        // Found by tag behind another chunk; odd text padded; unknown chunk kept with its pad; NUL cut;
        // an all-NUL text removed.
        HandMadeCase{"FoundByTagBehindVers",
                     Riff(Cat({kVers, List("INFO", Cat({Chunk("IART", "abc"), Chunk("IXYZ", "xyz"),
                                                         Chunk("ISBJ", std::string(6, '\0')),
                                                         Chunk("ICMT", "hi" + kZ + "junk")}))})),
                     {{"IART", "abc" + kZ}, {"IXYZ", "xyz"}, {"ICMT", "hi"}}},
        HandMadeCase{"OnlyEmptyTextsGiveNoList",
                     Riff(List("INFO", Cat({Chunk("IARL", std::string(256, ' ')), Chunk("INAM", "  ")}))), {}},
        HandMadeCase{"EmptyListGivesNoList", Riff(List("INFO", {})), {}},
        HandMadeCase{"NoInfoList", Riff(Cat({kVers, Chunk("colh", std::string(4, '\0'))})), {}},
        // An instrument's own INFO list inside "lins" is not the file's.
        HandMadeCase{"InstrumentInfoIsNotTheFiles",
                     Riff(List("lins", List("ins ", List("INFO", Chunk("INAM", "Inst"))))), {}},
        // A chunk claiming more than the list holds is dropped with what follows; earlier ones stay.
        HandMadeCase{"ChunkPastTheListEnd",
                     Riff(Cat({List("INFO", Cat({Chunk("IART", "ok"), Chunk("ICMT", "short", 5000)})), kVers})),
                     {{"IART", "ok"}}},
        // A list claiming more than the file holds is cut to the file.
        HandMadeCase{"ListPastTheFileEnd",
                     Cat({Chunk("RIFF", "DLS ", 4 + 12 + 10 + 8), List("INFO", Chunk("IENG", "Eve1"), 100000)}),
                     {{"IENG", "Eve1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Extraction with the transfer switched on and off.
class GigaCommentTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_FAIL() << "libgig fixture program not built";
    gig_ = dir_ / "waves.gig";
    auto r = testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig_.string(), "--comments"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  void Extract(Prompter& prompter, const fs::path& dest, int32_t target, int32_t option = 3) {
    std::string d = dest.string() + "/";
    int32_t t = target;
    SampleNameTable table(1, 4);
    std::vector<SampleInfo> records;
    PrompterAsker asker(prompter);
    ASSERT_EQ(giga::ExtractGigaSamples(asker, gig_.string(), d, 2, table, records, t, {}, {}, {}, target,
                                       ExtractOptions::Number(option)),
              kExtractWritten);
  }
  static std::vector<fs::path> Files(const fs::path& dir) {
    std::vector<fs::path> v;
    for (auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
  }
  static bool Contains(const Bytes& hay, const std::string& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
  }
  testsupport::ScopedHome home_;
  TempDir dir_;
  fs::path gig_;
};

TEST_F(GigaCommentTransfer, EveryWavFileEndsWithTheListAndKeepsItsPcm) {
  BatchPrompter batch;
  SaveOption("TransferGigaComments", "1", "Comment Tags");
  ASSERT_EQ(GetOption("TransferGigaComments", "0", "Comment Tags"), "1");
  const ByteBuffer list = ListOf(gig_);
  ASSERT_FALSE(list.empty());
  TempDir out;
  Extract(batch, out.path(), 198, 0x1000 | 3);  // split stereo: three files, each gets the list
  const std::vector<fs::path> files = Files(out.path());
  ASSERT_EQ(files.size(), 3u);
  for (const auto& f : files) {
    Bytes b = ReadBytes(f);
    ASSERT_GT(b.size(), list.size());
    EXPECT_EQ(b.size() % 2, 0u) << f;
    EXPECT_TRUE(std::equal(list.span().begin(), list.span().end(), b.end() - static_cast<long>(list.size()))) << f;
    EXPECT_EQ(GetDWordLE(ByteBuffer(b), 4), static_cast<int64_t>(b.size()) - 8) << f;
    SampleInfo r;
    ASSERT_TRUE(GetWAVInfo(f.string(), r)) << f;
    auto s = testsupport::Run({"sndfile-info", f.string()});
    EXPECT_EQ(s.exitCode, 0) << s.err;
    EXPECT_NE(s.out.find("Ann Artist"), std::string::npos) << s.out;
    EXPECT_EQ(s.out.find("Error"), std::string::npos) << s.out;
  }
  // The looped mono wave keeps its samples and loop with the list behind them.
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo((out / "Leads" / "LoopTone.wav").string(), r));
  EXPECT_EQ(r.LS, 100);
  EXPECT_EQ(r.DataSize, 1554);
}

TEST_F(GigaCommentTransfer, OffByDefaultAndNeverOnNonRiffFiles) {
  BatchPrompter batch;
  TempDir plain;
  Extract(batch, plain.path(), ft::kWav);
  for (const auto& f : Files(plain.path())) EXPECT_FALSE(Contains(ReadBytes(f), "Ann Artist")) << f;

  SaveOption("TransferGigaComments", "1", "Comment Tags");
  TempDir aiff;
  Extract(batch, aiff.path(), ft::kAif);
  const std::vector<fs::path> files = Files(aiff.path());
  ASSERT_EQ(files.size(), 2u);
  for (const auto& f : files) {
    Bytes b = ReadBytes(f);
    EXPECT_FALSE(Contains(b, "Ann Artist")) << f;
    // The FORM size still counts the whole file.
    const int64_t form = int64_t{b[4]} << 24 | int64_t{b[5]} << 16 | int64_t{b[6]} << 8 | b[7];
    EXPECT_EQ(form, static_cast<int64_t>(b.size()) - 8) << f;
  }
}

}  // namespace
