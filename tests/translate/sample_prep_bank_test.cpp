// Samples prepared for the bank targets (SampleTank 256, SoundFont 206): each sample's data go into the
// object's bank file beside the destination, its headers into the prep's buffer, and the map gets its
// entries (a SoundFont's stereo sample two).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "foundation/question.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/driver_samples.h"
#include "support/services_fixture.h"

namespace fs = std::filesystem;
using namespace velunor;
namespace ts = testsupport;

namespace {

bool Holds(const ByteBuffer& b, const std::string& text) {
  const std::string s = b.ToString();
  return s.find(text) != std::string::npos;
}

TEST(BankTargetPrep, SampleTankEntryPadsTheBankAndSoundFontStereoGivesTwoEntries) {
  ts::ScopedHome home;
  const testsupport::ScopedTranslateServices programServices;
  ts::TempDir dir;
  wavfixture::WriteWav(dir / "Short.wav", 50);  // 100 bytes of data
  const fs::path stereo = dir / "Strings A3.wav";
  const auto made = ts::Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", stereo.string(), "synth", "0.01", "sine", "440"});
  ASSERT_EQ(made.exitCode, 0) << made.err;

  struct Case {
    int32_t target;
    fs::path source;
    const char* bank;
    size_t rows;
  } cases[] = {{256, dir / "Short.wav", "Tank.stw", 1}, {206, stereo, "Tank.sf2", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    WaveMap map(0, 4);
    int32_t counter = -1;
    UsedNames used;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    SamplePrep prep{map, counter, used, asker, nullptr, (dir / "samples").string(), dir.path().string(), "Tank",
                    c.target, 198, true, true, 0, {}};
    PrepareSampleForTarget(prep, "", c.source.string());
    ASSERT_EQ(map.FilledRows().size(), c.rows);
    EXPECT_EQ(map.Get(0, 0), c.source.string());
    EXPECT_EQ(map.Get(0, 2), "0");
    ASSERT_TRUE(fs::exists(dir / c.bank));
    EXPECT_FALSE(prep.bankHeaders.empty());
    if (c.target == 256) {
      EXPECT_EQ(fs::file_size(dir / c.bank), 4096u) << "a 100-byte mono sample occupies 4096 bytes of the bank";
      EXPECT_EQ(map.Get(0, 1), "Short");
    } else {
      // The right half's entry: the sample path, its file name and its own number.
      EXPECT_EQ(map.Get(1, 0), stereo.string());
      EXPECT_EQ(map.Get(1, 1), "Strings A3.wav");
      EXPECT_EQ(map.Get(1, 2), "1");
      // The bank's two names fit in 20 characters and end "-L" and "-R".
      EXPECT_TRUE(Holds(prep.bankHeaders, "Strings A3-L")) << prep.bankHeaders.ToString();
      EXPECT_TRUE(Holds(prep.bankHeaders, "Strings A3-R"));
    }
  }
}

}  // namespace
