// Translations into .gig (target 202) through the .gig output object: an SFZ instrument whose regions
// split, overlap and mix a stereo sample into its mono ones, read back by libgig; SoundFont presets
// gathered 128 instruments a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>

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

namespace {

// The bytes of a .gig with its random 16-byte IDs (the "dlid" chunks) zeroed.
std::vector<uint8_t> GigBytesWithoutIds(const fs::path& file) {
  std::vector<uint8_t> b = testsupport::ReadBytes(file);
  static const uint8_t kTag[8] = {'d', 'l', 'i', 'd', 0x10, 0, 0, 0};
  for (size_t i = 0; i + 8 + 16 <= b.size(); ++i)
    if (std::equal(kTag, kTag + 8, b.begin() + static_cast<long>(i)))
      std::fill(b.begin() + static_cast<long>(i + 8), b.begin() + static_cast<long>(i + 24), uint8_t{0});
  return b;
}

struct TracedGig {
  std::vector<uint8_t> bytes;
  std::set<std::string> wavesRead;  // the .wav files the run opened for reading
  std::string readback;             // libgig's view of the file
};

// The .gig road from a SoundFont through the probe under strace, with default settings or with every
// sample going through a temporary sample file.
TracedGig TranslateTraced(const fs::path& sf2, bool tempFiles) {
  TracedGig g;
  testsupport::ScopedHome home;
  if (tempFiles) velunor::SaveOption("GigaTempSampleFiles", "1");
  TempDir dest, work;
  const fs::path trace = work / "trace.txt";
  // The leak checker of a sanitizer build cannot run under ptrace: it is switched off for the traced probe.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanOptions = "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                  "detect_leaks=0";
  const auto r = testsupport::Run({"strace", "-f", "-qq", "-e", "trace=openat", "-o", trace.string(), "env",
                                   asanOptions, (testsupport::BinDir() / "velunor-probe").string(), "translate",
                                   sf2.string(), "--target", "202", "--dest", dest.path().string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto files = GigFiles(dest.path());
  EXPECT_EQ(files.size(), 1u);
  if (files.size() != 1) return g;
  if (testsupport::HaveTool("gigdump")) {
    const auto verify = testsupport::Run({"gigdump", "--verify", files[0]});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  }
  g.bytes = GigBytesWithoutIds(files[0]);
  g.readback = testsupport::Run({VELUNOR_GIG_READBACK, files[0]}).out;
  static const std::regex kOpen(R"re(openat\([^,]*, "([^"]*\.wav)", O_RDONLY)re");
  for (const std::string& line : Lines(testsupport::ReadText(trace))) {
    std::smatch m;
    if (std::regex_search(line, m, kOpen)) g.wavesRead.insert(m[1]);
  }
  return g;
}

// Why these tests cannot run here ("" when they can): they read the .gig back with libgig and trace the
// probe's file opens with strace, which may be refused where tracing is not allowed.
std::string WhyTheProbeCannotBeTraced() {
  if (std::string(VELUNOR_GIG_READBACK).empty() || !testsupport::HaveTool("strace")) return "libgig or strace missing";
  TempDir probeTrace;
  if (testsupport::Run({"strace", "-qq", "-o", (probeTrace / "t").string(), "true"}).exitCode != 0)
    return "strace cannot trace here";
  return "";
}

}  // namespace

// Mono 16-bit samples go from the SoundFont straight into the .gig's pool, without a temporary sample
// file, and the .gig is the one the temporary files give: the odd root keys, tunings and rates of the
// table below reach the waves as a sample file's header would carry them. A stereo pair (interleaved
// first) keeps its file; so does a pair named like a mono sample, whose file name stays taken (the probe
// answers No to the overwrite question, and the pair is left out on both roads).
TEST(GigaOutput, SoundFontMonoSamplesPoolStraightFromTheSoundFont) {
  if (const std::string why = WhyTheProbeCannotBeTraced(); !why.empty()) GTEST_SKIP() << why;
  testsupport::ScopedHome home;
  TempDir src;
  const fs::path sf2 = src / "odd.sf2";
  struct Mono {
    const char* name;
    int frames, rate, key, correction, loopStart, loopEnd;
  };
  const std::vector<Mono> monos = {
      {"Plain", 3000, 44100, 60, 0, 100, 2900},     {"KeyZero", 2500, 44100, 0, -1, 0, 2500},
      {"NoKey", 2500, 22050, 255, 0, 10, 20},       {"HighKey", 2500, 44100, 200, 30, 0, 2500},
      {"HalfUp", 2600, 48000, 64, 50, 5, 2000},     {"HalfDown", 2600, 44100, 64, -50, 5, 2000},
      {"NoRate", 2500, 0, 60, 0, 0, 2500},          {"NearRate", 2500, 44095, 72, -7, 0, 2500},
      {"OddRate", 2500, 12345, 48, 12, 0, 2500},    {"LoopOutside", 2500, 44100, 60, 0, 2400, 9000},
      {"Short", 100, 44100, 60, 0, 0, 100},         {"Lone-L", 2500, 44100, 61, 0, 0, 2500},
      {"Pair", 2500, 44100, 62, 0, 0, 2500},
  };
  // The samples in file order: the pair Duo, the table, then the pair Pair (after the mono Pair).
  std::string samples, zones;
  int count = 0, key = 0;
  auto add = [&](const std::string& sample, const std::string& gens) {
    samples += (count ? "," : "") + sample;
    zones += std::string(zones.empty() ? "" : ",") + "{\"gens\":[[43,[" + std::to_string(key) + "," +
             std::to_string(key + 5) + "]]" + gens + "],\"sample\":" + std::to_string(count) + "}";
    ++count;
    key += 6;
  };
  auto addPair = [&](const std::string& pair) {
    const int left = count;
    add("{\"name\":\"" + pair + "-L\",\"frames\":3000,\"type\":4,\"link\":" + std::to_string(left + 1) +
            ",\"seed\":40}", "");
    samples += ",{\"name\":\"" + pair + "-R\",\"frames\":3000,\"type\":2,\"link\":" + std::to_string(left) +
               ",\"seed\":41}";
    ++count;
  };
  addPair("Duo");
  for (const Mono& m : monos)
    add("{\"name\":\"" + std::string(m.name) + "\",\"frames\":" + std::to_string(m.frames) + ",\"rate\":" +
            std::to_string(m.rate) + ",\"key\":" + std::to_string(m.key) + ",\"correction\":" +
            std::to_string(m.correction) + ",\"loop\":[" + std::to_string(m.loopStart) + "," +
            std::to_string(m.loopEnd) + "],\"seed\":" + std::to_string(count + 1) + "}",
        ",[54,1]");
  addPair("Pair");
  testsupport::WriteText(src / "odd.json", "{\"name\":\"Odd\",\"samples\":[" + samples +
                                               "],\"instruments\":[{\"name\":\"Odd\",\"zones\":[" + zones +
                                               "]}],\"presets\":[{\"name\":\"Odd\",\"zones\":[{\"gens\":[],"
                                               "\"instrument\":0}]}]}");
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (src / "odd.json").string(), sf2.string()}).exitCode, 0);

  const TracedGig direct = TranslateTraced(sf2, false);
  const TracedGig temporary = TranslateTraced(sf2, true);
  ASSERT_FALSE(direct.bytes.empty());
  EXPECT_TRUE(direct.bytes == temporary.bytes) << "the .gig differs from the one made through sample files";
  // Only the stereo pair's file is read back on the direct road; the other road reads one file a sample.
  EXPECT_EQ(direct.wavesRead.size(), 1u);
  EXPECT_EQ(temporary.wavesRead.size(), monos.size() + 1);

  // The waves as libgig reads them: a sample file's header holds key 0 and 255 as unset (60), keys past
  // 127 as 127, the correction's half cents rounded up into the key, rate 0 as 44100 and rates within
  // 16 Hz of a standard one as that one.
  struct Wave {
    const char* name;
    int channels, rate, unity, frames;
  };
  const std::vector<Wave> expected = {
      {"Plain", 1, 44100, 60, 3000},    {"KeyZero", 1, 44100, 60, 2500}, {"NoKey", 1, 22050, 60, 2500},
      {"HighKey", 1, 44100, 127, 2500}, {"HalfUp", 1, 48000, 65, 2600},  {"HalfDown", 1, 44100, 64, 2600},
      {"NoRate", 1, 44100, 60, 2500},   {"NearRate", 1, 44100, 72, 2500}, {"OddRate", 1, 12345, 48, 2500},
      {"Short", 1, 44100, 60, 100},     {"Lone-L", 1, 44100, 61, 2500},  {"Pair", 1, 44100, 62, 2500},
      {"Duo", 2, 44100, 60, 3000},
  };
  const auto waves = LinesWith(direct.readback, "{\"sample\":");
  EXPECT_EQ(waves.size(), expected.size() + 1);  // LoopOutside too
  for (const Wave& w : expected) {
    const std::string fields = "\"name\": \"" + std::string(w.name) + "\", \"channels\": " +
                               std::to_string(w.channels) + ", \"rate\": " + std::to_string(w.rate) +
                               ", \"bits\": 16, \"frames\": " + std::to_string(w.frames) +
                               ", \"unity\": " + std::to_string(w.unity) + ",";
    EXPECT_EQ(LinesWith(direct.readback, fields).size(), 1u) << fields << "\n" << direct.readback;
  }
}

// Sample names that meet one taken before them: two mono samples of one name, a stereo pair named like a
// mono sample before it, a mono sample whose name is the numbered form of another. The samples the
// SoundFont keeps for the pool take their names as those written to sample files do, so the .gig is the
// one the sample files give, wave names included.
TEST(GigaOutput, SoundFontSampleNamesMeetingEarlierOnesAreSettledAsWithSampleFiles) {
  if (const std::string why = WhyTheProbeCannotBeTraced(); !why.empty()) GTEST_SKIP() << why;
  testsupport::ScopedHome home;
  TempDir src;
  const fs::path sf2 = src / "names.sf2";
  // name, link (-1: mono), type (1 mono, 2 right, 4 left)
  struct Sample {
    const char* name;
    int link, type;
  };
  const std::vector<Sample> samples = {{"Twin", -1, 1},   {"Echo", -1, 1}, {"Twin", -1, 1},   {"Echo 1", -1, 1},
                                       {"Twin 1", -1, 1}, {"Solo", -1, 1}, {"Echo-L", 7, 4}, {"Echo-R", 6, 2}};
  std::string list, zones;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    list += std::string(i ? "," : "") + "{\"name\":\"" + s.name + "\",\"frames\":" + std::to_string(2000 + 100 * i) +
            ",\"seed\":" + std::to_string(i + 1) + (s.link >= 0 ? ",\"link\":" + std::to_string(s.link) : "") +
            ",\"type\":" + std::to_string(s.type) + "}";
    if (s.type == 2) continue;  // the right half plays with its left one
    zones += std::string(zones.empty() ? "" : ",") + "{\"gens\":[[43,[" + std::to_string(10 * i) + "," +
             std::to_string(10 * i + 9) + "]]],\"sample\":" + std::to_string(i) + "}";
  }
  testsupport::WriteText(src / "names.json", "{\"name\":\"Names\",\"samples\":[" + list +
                                                 "],\"instruments\":[{\"name\":\"Names\",\"zones\":[" + zones +
                                                 "]}],\"presets\":[{\"name\":\"Names\",\"zones\":[{\"gens\":[],"
                                                 "\"instrument\":0}]}]}");
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (src / "names.json").string(), sf2.string()}).exitCode, 0);

  const TracedGig direct = TranslateTraced(sf2, false);
  const TracedGig temporary = TranslateTraced(sf2, true);
  ASSERT_FALSE(direct.bytes.empty());
  EXPECT_TRUE(direct.bytes == temporary.bytes) << direct.readback << "\n---\n" << temporary.readback;
  // The second Twin is numbered, and so is the sample named like that number; the pair named like the
  // mono Echo meets its file (the probe answers No to the overwrite question) and is left out.
  std::vector<std::string> names;
  static const std::regex kWave(R"re(\{"sample": \d+, "name": "([^"]*)", "channels": (\d))re");
  for (const std::string& line : Lines(direct.readback)) {
    std::smatch m;
    if (std::regex_search(line, m, kWave)) names.push_back(m[1].str() + "/" + m[2].str());
  }
  const std::vector<std::string> expected = {"Twin/1", "Echo/1", "Twin 1/1", "Echo 1/1", "Twin 1 1/1", "Solo/1"};
  EXPECT_EQ(names, expected) << direct.readback;
}
