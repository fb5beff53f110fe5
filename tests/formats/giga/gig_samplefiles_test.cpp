// Splitting the waves of a .gig into one-sample files and importing them back, on libgig files read back
// through libgig (gig_readback, gigdump).
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "formats/giga/gig_samplefiles.h"
#include "formats/giga/gigread.h"
#include "foundation/bytebuffer.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;

namespace {

// The bytes of a file from its "wvpl" list on.
std::vector<uint8_t> FromPool(const fs::path& p) {
  // The result starts at the list type itself, so the LIST size field in front of it and
  // everything earlier in the file stay out of a comparison, while whatever follows the pool is
  // included.
  const auto b = testsupport::ReadBytes(p);
  const std::string s(b.begin(), b.end());
  const size_t at = s.find("wvpl");
  EXPECT_NE(at, std::string::npos);
  return std::vector<uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(at), b.end());
}

// Collects lines, not occurrences: a line holding the fragment twice is returned once, so the size
// of the result counts printed records only as long as each has a line of its own.
std::vector<std::string> Lines(const std::string& text, const std::string& fragment) {
  std::vector<std::string> out;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(fragment) != std::string::npos) out.push_back(line);
  return out;
}

class GigSampleFiles : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can take Pads.gig as present
  // without checking for it again.
  void SetUp() override {
    if (std::string(VELUNOR_MAKE_GIG_DIMS).empty()) GTEST_FAIL() << "libgig fixture programs not built";
    // Pads.gig: three waves, the first stereo, in two groups.
    gig_ = dir_ / "Pads.gig";
    ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig_.string(), "--stereo"}).exitCode, 0);
    ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, (dir_ / "w.gig").string(), "--regions"}).exitCode, 0);
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path gig_;
};

// The hash shows that the split leaves its source untouched. Importing the unedited pieces must
// then be an identity for the pool, so the bytes taken before the split serve as the reference.
TEST_F(GigSampleFiles, SplitGivesOneInstrumentPerWaveAndImportGivesTheSameBytesBack) {
  const auto before = FromPool(gig_);
  const std::string sha = testsupport::Sha256(gig_);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(SplitGigaSamplesIntoFiles(asker, gig_.string()), 2);
  EXPECT_EQ(testsupport::Sha256(gig_), sha);
  for (int i = 0; i < 2; ++i) {
    // The pieces lie in a folder named after the .gig without its extension and are numbered from
    // 0: Pads/0.gig and Pads/1.gig.
    const fs::path one = dir_ / "Pads" / (std::to_string(i) + ".gig");
    ASSERT_TRUE(fs::exists(one)) << one;
    const auto r = testsupport::Run({VELUNOR_GIG_READBACK, one.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"name\": \"Inst " + std::to_string(i) + "\""), std::string::npos) << r.out;
    // The stereo wave plays through two sub-regions.
    EXPECT_EQ(Lines(r.out, "\"dimregion\"").size(), i == 0 ? 2u : 1u) << r.out;
  }
  const GigaEditResult r = ImportSamplesIntoGiga(asker, gig_.string());
  // The flag does not mean that the wave bytes differ: it is expected true here although the pool
  // comes out identical.
  EXPECT_TRUE(r.changed) << r.message;
  EXPECT_EQ(FromPool(gig_), before);
}

TEST_F(GigSampleFiles, ImportKeepsGroupsMovesLaterWavesAndChecksFirst) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(SplitGigaSamplesIntoFiles(asker, gig_.string()), 2);
  // A missing one-sample file: a message, nothing changed.
  const fs::path second = dir_ / "Pads" / "1.gig";
  fs::rename(second, dir_ / "away.gig");
  const std::string sha = testsupport::Sha256(gig_);
  GigaEditResult r = ImportSamplesIntoGiga(asker, gig_.string());
  EXPECT_FALSE(r.changed);
  EXPECT_NE(r.message.find("1.gig"), std::string::npos) << r.message;
  EXPECT_EQ(testsupport::Sha256(gig_), sha);
  fs::rename(dir_ / "away.gig", second);
  // In an eight-wave file the first wave edited longer (the stereo pad): the later ones move on and keep
  // their groups and data.
  const fs::path dims = dir_ / "dims.gig";
  ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_DIMS, dims.string()}).exitCode, 0);
  ASSERT_EQ(SplitGigaSamplesIntoFiles(asker, dims.string()), 8);
  // The split has already written dims/0.gig, so without overwrite_existing the copy would throw.
  // The other seven pieces stay as split, which makes any change to a later wave an effect of
  // moving it.
  fs::copy_file(dir_ / "Pads" / "0.gig", dir_ / "dims" / "0.gig", fs::copy_options::overwrite_existing);
  // Has to be read before the import, since the file holds only the new offsets afterwards.
  const GigaPoolTables old = ReadGigaPoolTables(dims.string());
  r = ImportSamplesIntoGiga(asker, dims.string());
  EXPECT_TRUE(r.changed) << r.message;
  const auto dump = testsupport::Run({"gigdump", dims.string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("StereoPad"), std::string::npos);
  const GigaPoolTables t = ReadGigaPoolTables(dims.string());
  GigFile f(dims.string());
  const GigaWave w0 = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, 0));
  const GigaWave w1 = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, 1));
  EXPECT_EQ(w0.name, "StereoPad");
  EXPECT_EQ(w0.channels, 2);
  EXPECT_EQ(w1.name, "PadR");
  EXPECT_GT(GetGigaPoolOffset(t, 1), GetGigaPoolOffset(old, 1));
  EXPECT_EQ(ReadGigaWaveData(f, w1).size(), 800u);
  const auto bytes = testsupport::ReadBytes(dims);
  // The RIFF size is little-endian and leaves out the 8 bytes of tag and size: a 1000-byte file
  // stores 992, as E0 03 00 00. The top byte is widened first because shifting it as an int could
  // reach the sign bit.
  EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<size_t>(bytes[7]) << 24, bytes.size() - 8);
}
TEST_F(GigSampleFiles, CancelLeavesTheFileAsItWas) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(SplitGigaSamplesIntoFiles(asker, gig_.string()), 2);
  const std::string sha = testsupport::Sha256(gig_);
  ScriptedPrompter script;
  script.ExpectMessage("continue", kNo);
  PrompterAsker scripted(script);
  // Raises the flag once progress reaches 1 of the two waves, so the cancel arrives in the middle
  // of the work. The scripted kNo then declines to continue, and the unchanged hash shows that no
  // half-imported state reaches the file.
  const GigaEditResult r = ImportSamplesIntoGiga(scripted, gig_.string(), [](int32_t done) {
    if (done == 1) SetCancelFlag(true);
  });
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(testsupport::Sha256(gig_), sha);
}

}  // namespace
