// Loose samples mapped into one Akai program: keygroups over every key, files named as halves and stereo
// files as panned pairs, the settings that place the keys, and the image as the fixture's reader (written
// from the layout alone) sees it in S1000 form.
#include "translate/map_akai.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;
namespace fs = std::filesystem;

namespace {

class MapAkai : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  BatchPrompter prompter;
  PrompterAsker batchAsker{prompter};
  void SetUp() override {
    SaveOption("AkaiPreference", "34");
  }
  std::string Wav(const std::string& name, int channels) {
    const std::string p = (dir / name).string();
    const auto r = testsupport::Run({"sox", "-n", "-r", "22050", "-c", std::to_string(channels), "-b", "16", p,
                                     "synth", "400s", "sine", "440"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return p;
  }
  static int Keygroups(const ByteBuffer& image) { return image[0x4000 + kProgramKeygroupCount]; }
  static int64_t Kg(int k) { return 0x4000 + 192 * k; }
};

}  // namespace

TEST_F(MapAkai, OneKeygroupPerSampleOrPairCoveringEveryKey) {
  const std::vector<std::string> files = {Wav("Bass C2.wav", 1), Wav("Pad-L.wav", 1), Wav("Pad-R.wav", 1),
                                          Wav("Strings C5.wav", 2)};
  ByteBuffer image;
  std::string table;
  ASSERT_EQ(MapSingleSamplesToAkai(batchAsker, files, "My Map", image, table), 2);
  const auto entries = ListAkaiImageEntries(image, GetAkaiDirSize(image));
  ASSERT_EQ(entries.size(), 6u);  // the program, BASS C2, PAD -L/-R, STRINGS C5 -L/-R
  EXPECT_EQ(entries[0].name, "MY MAP");
  ASSERT_EQ(Keygroups(image), 3);
  // Every key once, in root order.
  int next = 0;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(image[Kg(k) + 3], next) << k;
    next = image[Kg(k) + 4] + 1;
  }
  EXPECT_EQ(next, 128);
  // Pairs panned apart in two zones; a mono sample alone in the middle.
  for (int k = 1; k <= 3; ++k) {
    const std::string left = GetAkaiName(image, Kg(k) + kKeygroupZone), right = GetAkaiName(image, Kg(k) + kKeygroupZone + 24);
    if (left == "BASS C2") {
      EXPECT_EQ(right, "");
      EXPECT_EQ(ToSignedByte(image[Kg(k) + kKeygroupZone + 18]), 0);
      continue;
    }
    EXPECT_TRUE(left.ends_with("-L") && right.ends_with("-R")) << left << "/" << right;
    EXPECT_EQ(left.substr(0, 10), right.substr(0, 10));
    EXPECT_EQ(ToSignedByte(image[Kg(k) + kKeygroupZone + 18]), -50);
    EXPECT_EQ(ToSignedByte(image[Kg(k) + kKeygroupZone + 24 + 18]), 50);
  }
  // The table: one line per sample object, its rate from the header.
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 5);
  EXPECT_NE(table.find("BASS C2\t"), std::string::npos) << table;
  EXPECT_NE(table.find("\t22050\t0\t0\t0\n"), std::string::npos) << table;
}

TEST_F(MapAkai, SettingsPlaceKeysAndRefuseNothingMappable) {
  const std::vector<std::string> files = {Wav("A.wav", 1), Wav("B.wav", 1), Wav("Pad-L.wav", 1), Wav("Pad-R.wav", 1)};
  SaveOption("SSM_KeysPerSample", "12");
  SaveOption("SSM_StereoCombine", "0");
  SaveOption("RootKeyPlace", "0");
  SaveOption("SSM_WriteNoKeyTrack", "1");
  ByteBuffer image;
  std::string table;
  ASSERT_EQ(MapSingleSamplesToAkai(batchAsker, files, "KEYS", image, table), 2);
  ASSERT_EQ(Keygroups(image), 4);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(image[Kg(k) + 3], 12 * (k - 1)) << k;
    EXPECT_EQ(image[Kg(k) + 4], 12 * (k - 1) + 11) << k;
    EXPECT_EQ(image[Kg(k) + 132], 1) << k;
  }
  // The sample's root is its range's lowest key.
  EXPECT_NE(table.find("\t12\t"), std::string::npos) << table;

  const std::string junk = (dir / "junk.wav").string();
  testsupport::WriteText(junk, "not a sound");
  EXPECT_EQ(MapSingleSamplesToAkai(batchAsker, {junk}, "NONE", image, table), 1);
  EXPECT_TRUE(image.empty());
}

TEST_F(MapAkai, S1000PreferenceGivesAnImageTheFixtureReaderLists) {
  SaveOption("AkaiPreference", "35");
  ByteBuffer image;
  std::string table;
  ASSERT_EQ(MapSingleSamplesToAkai(batchAsker, {Wav("Kick.wav", 1), Wav("Snare E3.wav", 1)}, "DRUMS", image, table),
            2);
  const std::string path = (dir / "drums.ak1").string();
  PrompterAsker asker(prompter);
  ASSERT_TRUE(SaveFile(asker, std::string_view(path), image, 0, true));
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--dump", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* want : {"\"name\": \"DRUMS\",\\s+\"type\": 112", "\"name\": \"KICK\",\\s+\"type\": 115",
                           "\"name\": \"SNARE E3\",\\s+\"type\": 115"})
    EXPECT_TRUE(std::regex_search(r.out, std::regex(want))) << want << r.out;
}

// The questions go to the asker handed in: a No keeps the halves apart, and a set that maps nothing says so
// there too.
TEST_F(MapAkai, QuestionsGoToTheAskerHandedIn) {
  SaveOption("SSM_StereoCombinePrompt", "1");
  ScriptedPrompter handed;
  handed.ExpectMessage("Combine samples Pad-L.wav and Pad-R.wav?", kNo)
      .ExpectMessage("None of the files could be mapped", kOK);
  PrompterAsker asker(handed);
  ByteBuffer image;
  std::string table;
  ASSERT_EQ(MapSingleSamplesToAkai(asker, {Wav("Pad-L.wav", 1), Wav("Pad-R.wav", 1)}, "PADS", image, table), 2);
  EXPECT_EQ(Keygroups(image), 2);  // one keygroup per half
  const std::string junk = (dir / "junk.wav").string();
  testsupport::WriteText(junk, "not a sound");
  EXPECT_EQ(MapSingleSamplesToAkai(asker, {junk}, "NONE", image, table), 1);
  EXPECT_EQ(handed.remaining(), 0u);
}
