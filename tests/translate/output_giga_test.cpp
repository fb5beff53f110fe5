// Translations into .gig (target 202) through the .gig output object: an SFZ instrument whose regions
// split, overlap and mix a stereo sample into its mono ones, read back by libgig; SoundFont presets
// gathered 128 instruments a file.
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/settings.h"
#include "support/test_support.h"
#include "translation_probe.h"

using namespace translationprobe;
using testsupport::TempDir;

namespace {

std::vector<std::string> GigFiles(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().extension() == ".gig") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& fragment) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(text))
    if (l.find(fragment) != std::string::npos) out.push_back(l);
  return out;
}

TEST(GigaOutput, SfzRegionsBecomeRegionsWithLayersAndChannels) {
  if (std::string(VELUNOR_GIG_READBACK).empty() || !testsupport::HaveTool("sox")) GTEST_SKIP() << "libgig or sox missing";
  testsupport::ScopedHome home;
  TempDir src, dest;
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "soft.wav").string(), "synth", "0.2", "sine", "440"});
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "hard.wav").string(), "synth", "0.2", "square", "440"});
  Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", (src / "wide.wav").string(), "synth", "0.2", "sine", "300", "sine", "500"});
  testsupport::WriteText(src / "t.sfz",
                         "<region> sample=soft.wav lokey=60 hikey=72 lovel=0 hivel=63 pitch_keycenter=60 "
                         "loopmode=loop_continuous loopstart=100 loopend=3999\n"
                         "<region> sample=hard.wav lokey=60 hikey=72 lovel=64 hivel=127 pitch_keycenter=62\n"
                         "<region> sample=soft.wav lokey=70 hikey=72 pitch_keycenter=71\n"
                         "<region> sample=wide.wav lokey=80 hikey=90 pitch_keycenter=84\n");
  velunor::SaveOption("NonLoopedFadeOut", "0");
  const Translation t = Translate(src / "t.sfz", dest.path(), 202);
  EXPECT_EQ(t.result, 2);
  const auto files = GigFiles(dest.path());
  ASSERT_EQ(files.size(), 1u);
  // Without the fade-out every wave is its source's PCM (gigextract names them "<n>_<name>.wav").
  if (testsupport::HaveTool("gigextract")) {
    TempDir waves;
    ASSERT_EQ(testsupport::Run({"gigextract", files[0], waves.path().string()}).exitCode, 0);
    int compared = 0;
    for (const auto& e : fs::directory_iterator(waves.path())) {
      const std::string name = e.path().filename().string();
      const fs::path source = src / name.substr(name.find('_') + 1);
      if (!fs::exists(source)) continue;
      EXPECT_EQ(testsupport::WavDataWords(e.path()), testsupport::WavDataWords(source)) << name;
      ++compared;
    }
    EXPECT_EQ(compared, 3);
  }
  const auto verify = testsupport::Run({"gigdump", "--verify", files[0]});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  const std::string back = testsupport::Run({VELUNOR_GIG_READBACK, files[0]}).out;
  const auto regions = LinesWith(back, "\"dimregion\": 0,");
  // 60..69 split on velocity, 70..72 with the overlapping layer, 80..90 on the channel dimension.
  ASSERT_EQ(regions.size(), 3u) << back;
  EXPECT_NE(regions[0].find("\"lo\": 60, \"hi\": 69, \"dimensions\": [[130, 1, 2]]"), std::string::npos) << regions[0];
  EXPECT_NE(regions[0].find("\"unity\": 60"), std::string::npos) << regions[0];
  EXPECT_NE(regions[0].find("\"loops\": 1"), std::string::npos) << regions[0];
  EXPECT_NE(regions[0].find("\"velUpper\": 63"), std::string::npos) << regions[0];
  EXPECT_NE(regions[1].find("\"lo\": 70, \"hi\": 72, \"dimensions\": [[129, 1, 2], [130, 1, 2]]"), std::string::npos) << regions[1];
  EXPECT_NE(regions[2].find("\"lo\": 80, \"hi\": 90, \"dimensions\": [[128, 1, 2]]"), std::string::npos) << regions[2];
  EXPECT_NE(regions[2].find("\"unity\": 84"), std::string::npos) << regions[2];
  const auto hard = LinesWith(back, "\"lo\": 60, \"hi\": 69");
  ASSERT_EQ(hard.size(), 2u);
  EXPECT_NE(hard[1].find("\"unity\": 62"), std::string::npos) << hard[1];
  // The pool: the three files once each, the stereo one as one two-channel wave.
  const auto samples = LinesWith(back, "{\"sample\":");
  EXPECT_GE(samples.size(), 3u) << back;
  EXPECT_EQ(LinesWith(back, "\"channels\": 2").size(), 1u) << back;
}

// A big-endian AIFF and a little-endian stereo WAV: each wave of the .gig is its source's PCM, in the
// file's own byte order (the AIFF's samples converted apart by sox).
TEST(GigaOutput, SixteenBitSourcesOfEitherByteOrderBecomeTheirOwnPcm) {
  if (!testsupport::HaveTool("sox") || !testsupport::HaveTool("gigextract")) GTEST_SKIP() << "sox or gigextract missing";
  testsupport::ScopedHome home;
  TempDir src, dest, waves, plain;
  Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (src / "be.aif").string(), "synth", "0.3", "sine", "220", "gain", "-3"});
  Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", (src / "le.wav").string(), "synth", "0.3", "square", "330", "sine", "550",
       "gain", "-6"});
  // The AIFF's samples as a little-endian WAV, converted apart.
  Sox({(src / "be.aif").string(), "-b", "16", (plain / "be.wav").string()});
  testsupport::WriteText(src / "t.sfz",
                         "<region> sample=be.aif lokey=40 hikey=59 pitch_keycenter=48\n"
                         "<region> sample=le.wav lokey=60 hikey=80 pitch_keycenter=70\n");
  velunor::SaveOption("NonLoopedFadeOut", "0");
  const Translation t = Translate(src / "t.sfz", dest.path(), 202);
  EXPECT_EQ(t.result, 2);
  const auto files = GigFiles(dest.path());
  ASSERT_EQ(files.size(), 1u);
  ASSERT_EQ(testsupport::Run({"gigextract", files[0], waves.path().string()}).exitCode, 0);
  int compared = 0;
  for (const auto& e : fs::directory_iterator(waves.path())) {
    const std::string name = e.path().filename().string();
    const std::string source = name.substr(name.find('_') + 1);
    const fs::path want = source.rfind("be", 0) == 0 ? plain / "be.wav" : src / "le.wav";
    if (source.rfind("be", 0) != 0 && source.rfind("le", 0) != 0) continue;
    const auto got = testsupport::WavDataWords(e.path());
    EXPECT_FALSE(got.empty()) << name;
    EXPECT_EQ(got, testsupport::WavDataWords(want)) << name;
    ++compared;
  }
  EXPECT_EQ(compared, 2);
  const auto verify = testsupport::Run({"gigdump", "--verify", files[0]});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
}

TEST(GigaOutput, SoundFontPresetsFillFilesOf128Instruments) {
  const fs::path sf2 = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  if (!fs::exists(sf2) || !testsupport::HaveTool("gigdump")) GTEST_SKIP() << "TimGM6mb.sf2 or gigdump missing";
  testsupport::ScopedHome home;
  TempDir dest;
  const Translation t = Translate(sf2, dest.path(), 202);
  EXPECT_EQ(t.result, 2);
  const auto files = GigFiles(dest.path());
  ASSERT_EQ(files.size(), 2u);
  int instruments = 0;
  for (const auto& f : files) {
    const auto verify = testsupport::Run({"gigdump", "--verify", f});
    EXPECT_EQ(verify.exitCode, 0) << f << verify.err;
    const std::string back = testsupport::Run({VELUNOR_GIG_READBACK, f}).out;
    instruments += static_cast<int>(LinesWith(back, "\"regions\":").size());
  }
  EXPECT_EQ(instruments, 136);
}

TEST(GigaOutput, AkaiProgramsBecomeInstrumentsOfTheVolumesFile) {
  if (std::string(VELUNOR_GIG_READBACK).empty()) GTEST_SKIP() << "libgig is not installed";
  testsupport::ScopedHome home;
  TempDir src, dest;
  const fs::path volume = src / "CHANNELS.ak3";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", "channels",
                              volume.string()}).exitCode, 0);
  const Translation t = Translate(volume, dest.path(), 202);
  EXPECT_EQ(t.result, 2);
  const auto files = GigFiles(dest.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(testsupport::Run({"gigdump", "--verify", files[0]}).exitCode, 0);
  const std::string back = testsupport::Run({VELUNOR_GIG_READBACK, files[0]}).out;
  const auto instruments = LinesWith(back, "\"regions\":");
  ASSERT_EQ(instruments.size(), 4u) << back;
  for (const char* name : {"ALPHA", "BETA", "OMNI", "SOLO"})
    EXPECT_NE(back.find("\"name\": \"" + std::string(name) + "\""), std::string::npos) << name;
  // The sample files the translation made for the pool are gone with it.
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dest.path()), fs::recursive_directory_iterator()), 1);
}

}  // namespace
