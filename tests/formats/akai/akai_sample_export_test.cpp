// Which sample file a keygroup zone plays: a stereo file split when a keygroup plays one side of it (the
// split checked sample for sample against sox's own channel split), played whole under the pan rule, and
// the left/right pair sharing one stereo file.
#include "formats/akai/akai_sample_export.h"

#include <gtest/gtest.h>

#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

class AkaiSampleExport : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  BatchPrompter prompter;
  PrompterAsker asker{prompter};
  SampleNameTable table{20, 3};
  std::string stereo;
  void SetUp() override {
    stereo = (dir / "PAD.wav").string();
    const auto r = testsupport::Run({"sox", "-n", "-r", "22050", "-c", "2", "-b", "16", stereo, "synth", "500s",
                                     "sine", "300", "square", "700"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    table.Set(0, 0, stereo);
    table.Set(0, 1, "PAD");
    table.Set(0, 2, "0");
    table.Set(1, 0, (dir / "KICK.wav").string());
    table.Set(1, 1, "KICK");
    table.Set(1, 2, "1");
  }
  // One keygroup block whose zones name the given samples (pan of zone 0 given).
  static ByteBuffer Keygroup(const std::vector<std::string>& zones, int pan0 = 0) {
    ByteBuffer kg(192);
    for (int z = 0; z < 4; ++z) PutAkaiName(kg, kKeygroupZone + kZoneSize * z, z < int(zones.size()) ? zones[z] : "");
    kg[kKeygroupZone + 18] = static_cast<uint8_t>(ToUnsigned(pan0));
    return kg;
  }
};

}  // namespace

TEST_F(AkaiSampleExport, OneSideOfAStereoFileBecomesAFileOfItsOwn) {
  const ByteBuffer kg = Keygroup({"PAD       -L", "KICK"});
  bool stereoFile = true;
  int32_t split = 0;
  const int32_t row = ExportAkaiSample(asker, table, "PAD       -L", stereoFile, false, kg, 0, 0, split);
  ASSERT_EQ(row, 2);
  EXPECT_FALSE(stereoFile);
  EXPECT_EQ(table.Get(2, 1), "PAD       -L");
  const std::string side = table.Get(2, 0);
  EXPECT_EQ(testsupport::Run({"soxi", "-c", side}).out, "1\n");
  // Sample for sample sox's left channel; the stereo file stays as it was.
  const std::string oracle = (dir / "oracle.wav").string();
  ASSERT_EQ(testsupport::Run({"sox", stereo, oracle, "remix", "1"}).exitCode, 0);
  EXPECT_EQ(testsupport::WavDataWords(side), testsupport::WavDataWords(oracle));
  EXPECT_EQ(testsupport::Run({"soxi", "-c", stereo}).out, "2\n");
  // Asked again, the zone finds its new row.
  EXPECT_EQ(ExportAkaiSample(asker, table, "PAD       -L", stereoFile, false, kg, 0, 0, split), 2);
  // A plain name finds its row; an unknown one none.
  EXPECT_EQ(ExportAkaiSample(asker, table, "KICK", stereoFile, false, kg, 1, 0, split), 1);
  EXPECT_EQ(ExportAkaiSample(asker, table, "NOTHING", stereoFile, false, kg, 1, 0, split), -1);
}

TEST_F(AkaiSampleExport, PanAndPairsPlayTheStereoFileItself) {
  bool stereoFile = false;
  int32_t split = 0;
  // Hard left with the pan rule: the stereo file, no new file.
  EXPECT_EQ(ExportAkaiSample(asker, table, "PAD       -L", stereoFile, true, Keygroup({"PAD       -L"}, -50), 0, 0,
                             split),
            0);
  EXPECT_EQ(table.Get(2, 1), "");
  // Both sides in one keygroup: the left zone plays the stereo file, the right zone is left out.
  const ByteBuffer pair = Keygroup({"PAD       -L", "PAD       -R"});
  EXPECT_EQ(ExportAkaiSample(asker, table, "PAD       -L", stereoFile, false, pair, 0, 0, split), 0);
  EXPECT_TRUE(stereoFile);
  EXPECT_EQ(ExportAkaiSample(asker, table, "PAD       -R", stereoFile, false, pair, 1, 0, split), -1);
  EXPECT_FALSE(stereoFile);
  // Under the 12-character rule a short "PAD-L" is no stereo name.
  EXPECT_EQ(ExportAkaiSample(asker, table, "PAD-L", stereoFile, false, Keygroup({"PAD-L"}), 0, 0, split), -1);
  SaveOption("Akai12Char", "0");
  EXPECT_EQ(ExportAkaiSample(asker, table, "PAD-L", stereoFile, false, Keygroup({"PAD-L"}), 0, 0, split), 2);
}

// A side of a stereo sample in a bank file (.stw) goes to the bank's end: the rows' numbers are the
// positions the samples start at, the next row's (or the file's end) where this one stops. Positions that
// are out of order, outside the file or no number at all are a format error, and the bank is left as it was.
TEST_F(AkaiSampleExport, ASideInABankFileIsAppendedFromThePositionsInTheTable) {
  // Eight stereo frames of 16-bit words: left 0x1100 + k, right 0x2200 + k.
  const std::filesystem::path bank = dir / "BANK.stw";
  std::vector<uint8_t> bytes;
  for (int k = 0; k < 8; ++k)
    for (int word : {0x1100 + k, 0x2200 + k}) {
      bytes.push_back(static_cast<uint8_t>(word & 0xFF));
      bytes.push_back(static_cast<uint8_t>(word >> 8));
    }
  auto leftWords = [&](size_t from, size_t to) {
    std::vector<uint8_t> out;
    for (size_t f = from; f + 4 <= to; f += 4) out.insert(out.end(), bytes.begin() + f, bytes.begin() + f + 2);
    return out;
  };
  struct Case {
    const char* padAt;
    const char* nextAt;  // nullptr: PAD is the table's last row
    size_t from, to;     // the stereo bytes split; to == 0: an error
  };
  const Case cases[] = {
      {"8", "24", 8, 24},    // up to the next row's position
      {"8", nullptr, 8, 32},  // the last row runs to the file's end
      {"8", "", 8, 32},      // so does a row whose next row has no number
      {"", "8", 0, 8},       // no number: from the start
      {"+4", "12", 4, 12},
      {"24", "8", 0, 0},     // out of order
      {"-4", "8", 0, 0},
      {"8", "40", 0, 0},     // past the end
      {"x8", "24", 0, 0},    // no number
      {"8", "24 ", 0, 0},
  };
  const ByteBuffer kg = Keygroup({"PAD       -L"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.padAt) + " / " + (c.nextAt ? c.nextAt : "(none)"));
    testsupport::WriteBytes(bank, bytes);
    SampleNameTable t(c.nextAt ? 2 : 1, 3);
    t.Set(0, 0, bank.string());
    t.Set(0, 1, "PAD");
    t.Set(0, 2, c.padAt);
    if (c.nextAt) {
      t.Set(1, 0, bank.string());
      t.Set(1, 1, "KICK");
      t.Set(1, 2, c.nextAt);
    }
    bool stereoFile = true;
    int32_t split = 0;
    if (c.to == 0) {
      EXPECT_THROW(ExportAkaiSample(asker, t, "PAD       -L", stereoFile, false, kg, 0, 0, split), Error);
      EXPECT_EQ(testsupport::ReadBytes(bank), bytes);
      continue;
    }
    const size_t row = c.nextAt ? 2 : 1;
    ASSERT_EQ(ExportAkaiSample(asker, t, "PAD       -L", stereoFile, false, kg, 0, 0, split),
              static_cast<int32_t>(row));
    EXPECT_EQ(split, 1);
    EXPECT_EQ(t.Get(row, 0), bank.string());
    EXPECT_EQ(t.Get(row, 1), "PAD       -L");
    EXPECT_EQ(t.Get(row, 2), "32");  // the side starts where the bank ended
    std::vector<uint8_t> expected = bytes;
    const std::vector<uint8_t> side = leftWords(c.from, c.to);
    expected.insert(expected.end(), side.begin(), side.end());
    EXPECT_EQ(testsupport::ReadBytes(bank), expected);
  }
}
