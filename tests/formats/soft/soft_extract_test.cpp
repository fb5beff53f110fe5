// Unity DS-1 and WaveFrame sample extraction, on banks and instrument texts built here and with a container
// lister installed by the test in place of the directory model's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "formats/soft/soft_extract.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "support/test_support.h"
#include "support/unity_bank.h"

namespace fs = std::filesystem;
using namespace velunor;
using soft::ContainerItem;
using testsupport::ReadBytes;
using testsupport::TempDir;
using namespace unitybank;

namespace {

// The listings the directory model gives, replaced here by a table of listings per path; its lister
// records every call.
class FakeListings {
 public:
  soft::ContainerLister Lister() {
    return [this](const std::string& path, int32_t type) {
      calls.emplace_back(path, type);
      return listings[path];
    };
  }
  // The listing of path as the caller's items; null when there is none.
  const std::vector<ContainerItem>* Of(const std::string& path) const {
    const auto it = listings.find(path);
    return it == listings.end() ? nullptr : &it->second;
  }
  std::map<std::string, std::vector<ContainerItem>> listings;
  std::vector<std::pair<std::string, int32_t>> calls;
};

Bytes DataChunk(const fs::path& wav) {
  Bytes b = ReadBytes(wav);
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    uint32_t size = b[pos + 4] | b[pos + 5] << 8 | b[pos + 6] << 16 | static_cast<uint32_t>(b[pos + 7]) << 24;
    const std::string id(b.begin() + static_cast<long>(pos), b.begin() + static_cast<long>(pos + 4));
    if (id == "data" || id == "SSND") {
      const size_t skip = id == "SSND" ? 8 : 0;
      if (id == "SSND") size = static_cast<uint32_t>(b[pos + 4]) << 24 | b[pos + 5] << 16 | b[pos + 6] << 8 | b[pos + 7];
      return Bytes(b.begin() + static_cast<long>(pos + 8 + skip), b.begin() + static_cast<long>(pos + 8 + size));
    }
    if (b[0] == 'F') size = static_cast<uint32_t>(b[pos + 4]) << 24 | b[pos + 5] << 16 | b[pos + 6] << 8 | b[pos + 7];
    pos += 8 + size + (size & 1);
  }
  return {};
}

std::vector<fs::path> FilesUnder(const fs::path& dir) {
  std::vector<fs::path> v;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) v.push_back(e.path());
  std::sort(v.begin(), v.end());
  return v;
}

std::string Soxi(const std::string& flag, const fs::path& f) {
  auto r = testsupport::Run({"soxi", flag, f.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string s = r.out;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class UnityExtract : public ::testing::Test {
 protected:
  void SetUp() override {
    bank_ = src_ / "Strings.uni";
    out_ = parent_ / "dest";
    fs::create_directory(out_);
    prompter_.emplace();
  }
  void TearDown() override { EXPECT_EQ(prompter_->remaining(), 0u) << "a queued question was not asked"; }
  int32_t Run(UnityBankBuilder& b, int32_t target = ft::kWav, int32_t option = 0) {
    lister_.listings[bank_.string()] = b.Build(bank_);
    return RunBuilt(target, option);
  }
  int32_t RunBuilt(int32_t target = ft::kWav, int32_t option = 0) {
    std::string dest = out_.string();
    target_ = target;
    PrompterAsker asker(*prompter_);
    return soft::ExtractUnitySamples(asker, bank_.string(), 2, dest, table_, target_, ExtractOptions::Number(option),
                                     lister_.Of(bank_.string()));
  }
  testsupport::ScopedHome home_;
  TempDir src_, parent_;
  fs::path out_;  // the destination, inside parent_ so that an escape would show
  fs::path bank_;
  FakeListings lister_;
  std::optional<ScriptedPrompter> prompter_;
  SampleNameTable table_{1, 3};
  int32_t target_ = ft::kWav;
};

TEST_F(UnityExtract, SamplesBecomeWavFilesWithTheRecordsFormatLoopAndRootKey) {
  if (!testsupport::HaveTool("soxi")) GTEST_FAIL() << "soxi missing";
  UnityBankBuilder b;
  b.OtherItem(275)
      .Sample(Smp("Bass", 's').Loop(40, 250).Rate(22050.4).Frames(300))
      .Sample(Smp("Keys", 'y').Rate(31999.6).Channels(2).Frames(201));
  ASSERT_EQ(Run(b), kExtractWritten);

  const fs::path bass = out_ / "Bass.wav", keys = out_ / "Keys.wav";
  EXPECT_EQ(FilesUnder(out_), (std::vector<fs::path>{bass, keys}));
  EXPECT_EQ(table_.Get(0, 0), bass.string());
  EXPECT_EQ(table_.Get(0, 1), "Bass");
  EXPECT_EQ(table_.Get(0, 2), "0");
  EXPECT_EQ(table_.Get(1, 0), keys.string());
  EXPECT_EQ(table_.Get(1, 1), "Keys");
  EXPECT_EQ(table_.Get(1, 2), "1");

  // The big-endian data arrives little-endian, sample for sample.
  EXPECT_EQ(DataChunk(bass), SwapWidth(PatternBE(300, 16), 16));
  EXPECT_EQ(DataChunk(keys), SwapWidth(PatternBE(402, 16), 16));
  // sox reads what the record says: rate rounded, channels, frames.
  EXPECT_EQ(Soxi("-r", bass), "22050");
  EXPECT_EQ(Soxi("-c", bass), "1");
  EXPECT_EQ(Soxi("-s", bass), "300");
  EXPECT_EQ(Soxi("-r", keys), "32000");
  EXPECT_EQ(Soxi("-c", keys), "2");
  EXPECT_EQ(Soxi("-s", keys), "201");

  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo(bass.string(), r));
  EXPECT_EQ(r.RootKey, 's');
  EXPECT_TRUE(HasLoop(r));
  EXPECT_EQ(r.LS, 40);
  EXPECT_EQ(r.LE, 250);
  // Loop end 0: written without a loop.
  SampleInfo k;
  ASSERT_TRUE(GetWAVInfo(keys.string(), k));
  EXPECT_FALSE(HasLoop(k));
  EXPECT_EQ(k.RootKey, 'y');
}

TEST_F(UnityExtract, WidthsAndByteOrderPerTarget) {
  // 24-bit data is swapped as 24-bit words for WAV; AIFF keeps the big-endian bytes; 8-bit stays as it is.
  UnityBankBuilder b;
  b.Sample(Smp("Deep", 'e').Channels(2).Bits(24).Frames(51))
      .Sample(Smp("Byte", 't').Bits(8).Frames(33));
  ASSERT_EQ(Run(b), kExtractWritten);
  EXPECT_EQ(DataChunk(out_ / "Deep.wav"), SwapWidth(PatternBE(102, 24), 24));
  EXPECT_EQ(DataChunk(out_ / "Byte.wav"), PatternBE(33, 8));
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo((out_ / "Deep.wav").string(), r));
  EXPECT_EQ(r.Bits, 24);
  EXPECT_EQ(r.Channels, 2);

  TempDir aiff;
  std::string dest = aiff.path().string();
  int32_t target = ft::kAif;
  SampleNameTable t(1, 3);
  PrompterAsker asker(*prompter_);
  ASSERT_EQ(soft::ExtractUnitySamples(asker, bank_.string(), 2, dest, t, target, ExtractOptions::Number(0),
                                      lister_.Of(bank_.string())),
            kExtractWritten);
  const std::vector<fs::path> files = FilesUnder(aiff.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(DataChunk(t.Get(0, 0)), PatternBE(102, 24));
  EXPECT_EQ(Soxi("-b", t.Get(0, 0)), "24");
  EXPECT_EQ(Soxi("-s", t.Get(0, 0)), "51");
}

TEST_F(UnityExtract, ABankWithoutSampleItemsWritesNothingAndSaysSo) {
  UnityBankBuilder b;
  b.OtherItem(275).OtherItem(0);
  EXPECT_EQ(Run(b), kExtractNothing);
  EXPECT_TRUE(fs::is_empty(out_));
  EXPECT_EQ(table_.Get(0, 0), "");
}

TEST_F(UnityExtract, NamesFromTheBankStayInsideTheDestination) {
  UnityBankBuilder b;
  b.Sample(Smp("../Up", '/'))
      .Sample(Smp("a/b/c", 'b'))
      .Sample(Smp("Same", 'm'))
      .Sample(Smp("Same", 'm'))
      .Sample(Smp("..", 0));
  ASSERT_EQ(Run(b), kExtractWritten);
  const std::vector<fs::path> files = FilesUnder(parent_.path());
  ASSERT_EQ(files.size(), 5u);
  for (const auto& f : files) {
    EXPECT_EQ(f.parent_path(), out_) << f;
    EXPECT_EQ(f.filename().string().find('/'), std::string::npos);
  }
  // The two "Same" samples get two names and two files.
  EXPECT_NE(table_.Get(2, 1), table_.Get(3, 1));
  EXPECT_NE(table_.Get(2, 0), table_.Get(3, 0));
  EXPECT_TRUE(fs::exists(src_ / "Strings.uni"));
  EXPECT_EQ(FilesUnder(src_.path()).size(), 1u);  // nothing written beside the bank either
}

TEST_F(UnityExtract, AnExistingFileIsLeftAloneAfterSkip) {
  UnityBankBuilder b;
  b.Sample(Smp("Bass", 's'));
  lister_.listings[bank_.string()] = b.Build(bank_);
  testsupport::WriteBytes(out_ / "Bass.wav", Bytes{'m', 'i', 'n', 'e'});
  prompter_->ExpectVexaBox("exists. Overwrite?", tfc::kSkip);
  EXPECT_EQ(RunBuilt(), kExtractNothing);
  EXPECT_EQ(ReadBytes(out_ / "Bass.wav"), (Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(FilesUnder(out_).size(), 1u);
  // With the software-sampler option code the name is numbered instead, without a question.
  ASSERT_EQ(RunBuilt(ft::kWav, 3), kExtractWritten);
  EXPECT_EQ(ReadBytes(out_ / "Bass.wav"), (Bytes{'m', 'i', 'n', 'e'}));
  EXPECT_EQ(FilesUnder(out_).size(), 2u);
}

// ---- Broken banks -----------------------------------------------------------------------------------
struct BrokenCase {
  const char* name;
  UnitySample sample;
  bool errorBox;  // true: the conversion error box; false: the sample is logged and skipped
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class UnityBroken : public UnityExtract, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(UnityBroken, GivesAClearErrorOrSkipsAndWritesNothing) {
  UnityBankBuilder b;
  b.Sample(GetParam().sample);
  if (GetParam().errorBox) prompter_->ExpectMessage("There was an error converting", kOK);
  EXPECT_EQ(Run(b), kExtractNothing);
  EXPECT_TRUE(FilesUnder(parent_.path()).empty());
}

UnitySample Broken(std::function<void(UnitySample&)> f) {
  UnitySample s = Smp("Bad1", 'd').Frames(64);
  f(s);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnityBroken,
    ::testing::Values(
        BrokenCase{"NameLengthPastTheRecordHead", Broken([](UnitySample& s) { s.nameLength = 0xFFFFFFF0u; }), true},
        // n = 466 puts h + 40 at 514, beyond the 512 bytes read at once.
        BrokenCase{"NameLengthJustPastTheHead", Broken([](UnitySample& s) { s.nameLength = 466; }), true},
        BrokenCase{"ChannelsZero", Broken([](UnitySample& s) { s.channels = 0; }), true},
        BrokenCase{"ChannelsWiderThanAByte", Broken([](UnitySample& s) { s.channels = 0x101; }), true},
        BrokenCase{"BitsNotWholeBytes", Broken([](UnitySample& s) { s.bits = 12; }), true},
        BrokenCase{"BitsWiderThanAByte", Broken([](UnitySample& s) { s.bits = 0x110; }), true},
        BrokenCase{"DataOneByteShort", Broken([](UnitySample& s) { s.cutData = 1; }), false},
        BrokenCase{"FrameCountPastTheFile", Broken([](UnitySample& s) { s.frames = 0x7FFFFFFF; s.data = Bytes(128); }),
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UnityExtract, TruncatedDataSkipsOnlyThatSample) {
  UnityBankBuilder b;
  b.Sample(Smp("Good", 'o').Frames(80)).Sample(Smp("Cut1", 't').CutData(2));
  ASSERT_EQ(Run(b), kExtractWritten);
  EXPECT_EQ(FilesUnder(out_), (std::vector<fs::path>{out_ / "Good.wav"}));
  EXPECT_EQ(table_.Get(1, 0), "");
}

TEST_F(UnityExtract, BadListingsAndFiles) {
  // A record head cut short by the end of the file.
  {
    UnityBankBuilder b;
    b.Sample(Smp("Bass", 's'));
    lister_.listings[bank_.string()] = b.Build(bank_);
    Bytes whole = ReadBytes(bank_);
    whole.resize(32 + 20);
    testsupport::WriteBytes(bank_, whole);
    prompter_->ExpectMessage("There was an error converting", kOK);
    EXPECT_EQ(RunBuilt(), kExtractNothing);
  }
  // An item position outside the file, and one of 0 (positions count from 1).
  for (int64_t loc : {int64_t{1} << 40, int64_t{0}, int64_t{-5}}) {
    lister_.listings[bank_.string()] = {{ft::kWav, loc, 0, "x"}};
    prompter_->ExpectMessage("There was an error converting", kOK);
    EXPECT_EQ(RunBuilt(), kExtractNothing) << loc;
  }
  // A bank file that is not there.
  lister_.listings[(src_ / "gone.uni").string()] = {{ft::kWav, 33, 0, "x"}};
  bank_ = src_ / "gone.uni";
  prompter_->ExpectMessage("There was an error converting", kOK);
  EXPECT_EQ(RunBuilt(), kExtractNothing);
  EXPECT_TRUE(FilesUnder(parent_.path()).empty());
}

TEST_F(UnityExtract, ABankTargetOrABankItsWalkCannotListIsAnError) {
  UnityBankBuilder b;
  b.Sample(Smp("Bass", 's'));
  lister_.listings[bank_.string()] = b.Build(bank_);
  // Bank targets are not served by this extractor: refused before anything is written.
  testsupport::ScopedWorkingDir here(src_.path());
  prompter_->ExpectMessage("There was an error converting", kOK);
  EXPECT_EQ(RunBuilt(ft::kSampleTankSample), kExtractNothing);
  EXPECT_TRUE(FilesUnder(parent_.path()).empty());
  EXPECT_EQ(FilesUnder(src_.path()).size(), 1u);
  // No items given: the bank's own walk lists them, and this bank holds no program it can measure.
  lister_.listings.clear();
  prompter_->ExpectMessage("There was an error converting", kOK);
  EXPECT_EQ(RunBuilt(), kExtractNothing);
  EXPECT_TRUE(FilesUnder(parent_.path()).empty());
}

// ---- WaveFrame ------------------------------------------------------------------------------------------
// An instrument text: CR LF lines; each signal section runs from a line "SPS" to a line "EndSPS" and names
// its signal in a line "SigUFn" whose last 12 characters are the signal's unique file number in hex.
std::string InstrumentText(const std::vector<std::vector<std::string>>& sections) {
  std::string t = "Instrument\r\nName Choir\r\n";
  for (const auto& lines : sections) {
    t += "SPS\r\n";
    for (const auto& l : lines) t += l + "\r\n";
    t += "EndSPS\r\n";
  }
  return t + "EndInstrument\r\n";
}

class WaveFrameExtract : public ::testing::Test {
 protected:
  int32_t Run(const std::string& text, int32_t target = ft::kWav) {
    std::string dest = out_.path().string();
    target_ = target;
    found_.clear();
    soft::WaveFrameMedium medium;
    if (withLister_) medium.listItems = lister_.Lister();
    PrompterAsker asker(prompter_);
    return soft::ExtractWaveFrameSamples(asker, instrument_, text, dest, table_, target_, ExtractOptions::Number(0),
                                         medium, nullptr, &found_);
  }
  testsupport::ScopedHome home_;
  TempDir out_;
  std::string instrument_ = "{7}Choir";
  FakeListings lister_;
  bool withLister_ = true;
  ScriptedPrompter prompter_;
  SampleNameTable table_{2, 3};
  int32_t target_ = ft::kWav;
  std::vector<ContainerItem> found_;
};

TEST_F(WaveFrameExtract, FindsTheListedSignalOfEachReferenceAndWritesNothing) {
  lister_.listings[instrument_] = {{358, 101, 0xA1B2, "Other"},
                                   {358, 201, 0x00FF, "Alto"},
                                   {358, 301, 0xA1B2C3D4E5F6, "Soprano"},
                                   {358, 401, 0x0BAD, "Unused"}};
  table_.Set(0, 0, "left over");
  table_.Set(1, 1, "left over");
  const std::string text = InstrumentText({{"Level 100", "SigUFn 0000000000ff"},
                                           {"SigUFn a1b2c3d4e5f6", "SigUFn 00000000DEAD", "Pan 0"},
                                           {"SigUFnXY", "SigUFn 00000000zz12", "NotSigUFn 000000000BAD"}});
  EXPECT_EQ(Run(text), kExtractNothing);
  ASSERT_EQ(lister_.calls.size(), 1u);
  EXPECT_EQ(lister_.calls[0], (std::pair<std::string, int32_t>{instrument_, 352}));
  std::vector<std::string> names;
  for (const auto& f : found_) names.push_back(f.name);
  // Hex in either case; a reference with no listed signal, a short line, non-hex digits and lines that do
  // not begin with "SigUFn" find nothing.
  EXPECT_EQ(names, (std::vector<std::string>{"Alto", "Soprano"}));
  EXPECT_EQ(table_.Get(0, 0), "");
  EXPECT_EQ(table_.Get(1, 1), "");
  EXPECT_EQ(table_.Get(0, 2), "-1");
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

TEST_F(WaveFrameExtract, TextsWithoutSignalSections) {
  lister_.listings[instrument_] = {{358, 101, 0xFF, "Alto"}};
  for (const std::string& text :
       {std::string(), std::string("SigUFn 0000000000FF\r\n"), std::string("Instrument\r\nSPS\r\nSigUFn 0000000000FF\r\n"),
        std::string("EndSPS\r\nSPS\r\nSigUFn 0000000000FF"), std::string(5000, '\r')}) {
    EXPECT_EQ(Run(text), kExtractNothing);
    EXPECT_TRUE(found_.empty());
  }
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

TEST_F(WaveFrameExtract, NoListerIsAnErrorAndABankTargetLeavesNoBankFile) {
  withLister_ = false;
  prompter_.ExpectMessage("There was an error converting", kOK);
  EXPECT_EQ(Run(InstrumentText({{"SigUFn 0000000000FF"}})), kExtractNothing);
  EXPECT_EQ(prompter_.remaining(), 0u);

  withLister_ = true;
  lister_.listings[instrument_] = {{358, 101, 0xFF, "Alto"}};
  table_.Set(0, 0, "Bank");
  EXPECT_EQ(Run(InstrumentText({{"SigUFn 0000000000FF"}}), ft::kSampleTankSample), kExtractNothing);
  ASSERT_EQ(found_.size(), 1u);
  EXPECT_TRUE(fs::is_empty(out_.path()));
}

}  // namespace
