// S5000/S6000 programs and multis through their driver: one object per MIDI channel named after its last
// program, samples shared between programs, sided zones for the SoundFont target, missing samples and
// hostile part names; and an .akm through the probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "akp_builder.h"
#include "driver_recorder.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "support/test_support.h"
#include "translate/drivers.h"
#include "translation_probe.h"
#include "support/services_fixture.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

class AkpDriver : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;

  void Wav(const std::string& name, int channels) {
    translationprobe::Sox({"-r", "44100", "-n", "-c", std::to_string(channels), "-b", "16",
                           (dir_.path() / (name + ".wav")).string(), "synth", "500s", "sine", "440"});
  }
  fs::path Program(const std::string& name, const std::vector<std::vector<std::string>>& keygroups) {
    const fs::path p = dir_.path() / (name + ".akp");
    testsupport::WriteBytes(p, akptest::MakeAkp(keygroups).bytes.vec());
    return p;
  }
  // A multi of parts (program name, MIDI channel 0..15), the rest of its 32 parts empty.
  fs::path Multi(const std::string& name, const std::vector<std::pair<std::string, int>>& parts) {
    ByteBuffer b(12);
    for (int i = 0; i < 32; ++i) {
      ByteBuffer part(56);
      part[0] = 'p', part[1] = 'a', part[2] = 'r', part[3] = 't';
      PutLE(part, 4, 48);
      if (static_cast<size_t>(i) < parts.size()) {
        const std::string& n = parts[static_cast<size_t>(i)].first;
        part[9] = static_cast<uint8_t>(n.size());
        for (size_t c = 0; c < n.size(); ++c) part[10 + c] = static_cast<uint8_t>(n[c]);
        part[42] = static_cast<uint8_t>(parts[static_cast<size_t>(i)].second);
      }
      b.append(part);
    }
    const char head[] = "RIFF....AMLT";
    for (int i = 0; i < 12; ++i) b[i] = static_cast<uint8_t>(head[i]);
    PutLE(b, 4, static_cast<int64_t>(b.size()) - 8);
    const fs::path p = dir_.path() / (name + ".akm");
    testsupport::WriteBytes(p, b.vec());
    return p;
  }
  int32_t Drive(const fs::path& source, int32_t target = 305) {
    BatchPrompter batch;
    PrompterAsker asker(batch);
    std::unique_ptr<OutputObject> out;
    std::string dest = (dir_.path() / "out").string();
    fs::create_directories(dest);
    std::vector<std::string> selection{source.string()};
    return S5000ToEXS(testsupport::Drivers(asker), source.string(), dest, selection, -1, target, out, false);
  }
};

TEST_F(AkpDriver, MultiGivesOneObjectPerChannelAndSharedSamplesKeepTheirZones) {
  Wav("TONE", 1), Wav("BELL", 1);
  Program("PIANO", {{"TONE"}});
  Program("PAD", {{"BELL"}, {"TONE"}});
  Program("STRINGS", {{"TONE", "BELL"}});
  const fs::path akm = Multi("SET", {{"PIANO", 0}, {"PAD", 2}, {"STRINGS", 2}});
  drivertest::ScopedRecorder rec;
  ASSERT_EQ(Drive(akm), 2);
  EXPECT_EQ(rec.log.returned, (std::vector<std::string>{"PIANO", "STRINGS"}));
  // PIANO's zone, then PAD's two and STRINGS' two: TONE and BELL, prepared for PAD, serve STRINGS too.
  EXPECT_EQ(rec.log.zonesAtReturn, (std::vector<size_t>{1, 5}));
  ASSERT_EQ(rec.log.zones.size(), 5u);
  EXPECT_EQ(rec.log.zones[3].SampleFileName, rec.log.zones[2].SampleFileName);
}

TEST_F(AkpDriver, StereoSampleOnTheSoundFontTargetGivesBothSides) {
  const testsupport::ScopedTranslateServices programServices;  // the SoundFont bank the samples enter begins with the program's SoundFont head
  Wav("PAIR", 2), Wav("TONE", 1);
  const fs::path akp = Program("DUO", {{"PAIR"}, {"TONE"}});
  drivertest::ScopedTypedRecorder rec(206);
  ASSERT_EQ(Drive(akp, 206), 2);
  ASSERT_EQ(rec.log.zones.size(), 3u);
  EXPECT_EQ(rec.log.zones[0].Side, 1);
  EXPECT_EQ(rec.log.zones[1].Side, 2);
  EXPECT_EQ(rec.log.zones[2].Side, 1);
}

TEST_F(AkpDriver, MissingSamplesAndHostileNamesAddNoZone) {
  Wav("TONE", 1);
  // A zone naming a file outside the program's folder, one naming no file, one that exists.
  Program("EDGE", {{"../TONE", "GONE", "TONE"}});
  fs::create_directories(dir_.path() / "sub");
  const fs::path akm = Multi("HOSTILE", {{"EDGE", 0}, {"../EDGE", 1}, {"NOWHERE", 2}});
  drivertest::ScopedRecorder rec;
  ASSERT_EQ(Drive(akm), 2);
  EXPECT_EQ(rec.log.returned, (std::vector<std::string>{"EDGE"}));
  ASSERT_EQ(rec.log.zones.size(), 1u);
  EXPECT_EQ(rec.log.zones[0].wInfo.Name, "TONE");
}

TEST_F(AkpDriver, ProgramWithoutAnySampleGivesNoObject) {
  const fs::path akp = Program("EMPTY", {{"GONE"}});
  drivertest::ScopedRecorder rec;
  EXPECT_EQ(Drive(akp), 2);
  EXPECT_TRUE(rec.log.returned.empty());
}

TEST_F(AkpDriver, MultiThroughTheProbe) {
  Wav("TONE", 1);
  Program("LEFT", {{"TONE"}});
  Program("RIGHT", {{"TONE"}, {"TONE"}});
  const fs::path akm = Multi("BOTH", {{"LEFT", 0}, {"RIGHT", 2}});
  const fs::path out = dir_.path() / "fantom", trace = dir_.path() / "trace.jsonl";
  fs::create_directories(out);
  const translationprobe::Translation t = translationprobe::Translate(akm, out, 305, trace);
  ASSERT_EQ(t.result, 2);
  EXPECT_EQ(translationprobe::CountCalls(t, "ReturnObject"), 2u);
  EXPECT_EQ(translationprobe::CountCalls(t, "AddSample"), 3u);
  // A target that nothing writes: refused, nothing written.
  const fs::path none = dir_.path() / "none";
  fs::create_directories(none);
  EXPECT_EQ(translationprobe::Translate(akm, none, 225).result, 1);
  EXPECT_TRUE(fs::is_empty(none));
}

// A multi into .ak3 files: one volume per channel object, named after its last program, the user's WAVs
// left where they were and nothing else left beside the volumes.
TEST_F(AkpDriver, MultiIntoAkaiImageFiles) {
  Wav("TONE", 1);
  Wav("PAIR", 2);
  Program("LEFT", {{"TONE"}});
  Program("RIGHT", {{"TONE"}, {"PAIR"}});
  const fs::path akm = Multi("BOTH", {{"LEFT", 0}, {"RIGHT", 2}});
  const fs::path out = dir_.path() / "ak3";
  fs::create_directories(out);
  ASSERT_EQ(translationprobe::Translate(akm, out, ft::kAkaiS3000Image).result, 2);
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(out))
    if (e.is_regular_file()) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"LEFT.ak3", "RIGHT.ak3"}));
  EXPECT_TRUE(fs::exists(dir_.path() / "TONE.wav"));
  const testsupport::RunResult listing = testsupport::Run(
      {"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--list", (out / "RIGHT.ak3").string()});
  for (const char* sample : {"TONE", "PAIR", "-L\t", "-R\t"})
    EXPECT_NE(listing.out.find(sample), std::string::npos) << sample << listing.out;
}

// A source that is no program or multi is told, before any folder is made, and the run ends with 1.
TEST_F(AkpDriver, ASourceThatIsNoProgramIsToldAndMakesNothing) {
  Wav("TONE", 1);
  drivertest::ScopedRecorder rec;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::unique_ptr<OutputObject> out;
  std::string dest = (dir_.path() / "wrong").string();
  const std::string wav = (dir_.path() / "TONE.wav").string();
  std::vector<std::string> selection{wav};
  EXPECT_EQ(S5000ToEXS(testsupport::Drivers(asker), wav, dest, selection, -1, 305, out, false), 1);
  ASSERT_EQ(batch.asked().size(), 1u);
  EXPECT_NE(batch.asked()[0].find("\"TONE.wav\" is no S5000/S6000 program or multi."), std::string::npos)
      << batch.asked()[0];
  EXPECT_FALSE(fs::exists(dest));
  EXPECT_TRUE(rec.log.returned.empty());
}

}  // namespace
