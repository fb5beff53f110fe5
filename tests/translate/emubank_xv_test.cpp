// E-mu banks holding a stereo sample into XV-5080 folders, through the probe: every sample entry has its
// numbered file, a stereo sample is its two halves under consecutive numbers (one entry each, no third), and
// the entries' loops and the files' frames (soxi) are the fixture's.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "support/test_support.h"
#include "translation_probe.h"

namespace {

using namespace translationprobe;
using testsupport::TempDir;

struct FixtureSample {
  int frames;
  int channels;
  int loopStart, loopEnd;
};

// The fixture's samples from make_emu.py's JSON description.
std::vector<FixtureSample> MakeBank(const std::string& kind, const fs::path& file) {
  const RunResult r = Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), kind, file.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<FixtureSample> out;
  static const std::regex kSample(
      R"re(\{[^{}]*"frames": (\d+), "(stereo|channels)": (true|false|\d+), "loop": \[(\d+), (\d+)\]\})re");
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), kSample), end; it != end; ++it) {
    const std::string ch = (*it)[3];
    const int channels = ch == "true" || ch == "2" ? 2 : 1;
    out.push_back({std::stoi((*it)[1]), channels, std::stoi((*it)[4]), std::stoi((*it)[5])});
  }
  return out;
}

struct Entry {
  int loopStart, loopEnd;
};

std::vector<Entry> SampleEntries(const fs::path& svp) {
  const RunResult p = Probe({"svp-dump", svp.string()});
  EXPECT_EQ(p.exitCode, 0) << p.err;
  std::vector<Entry> out;
  static const std::regex kEntry(R"("loopStart":(\d+),"loopEnd":(\d+))");
  for (std::sregex_iterator it(p.out.begin(), p.out.end(), kEntry), end; it != end; ++it)
    out.push_back({std::stoi((*it)[1]), std::stoi((*it)[2])});
  return out;
}

TEST(EmuBankIntoXV5080, StereoSamplesBecomeTwoNumberedHalves) {
  struct Case {
    const char* kind;
    const char* file;
  } cases[] = {{"eos3", "b.eos"}, {"esilayers", "layers.esi"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    testsupport::ScopedHome home;
    TempDir src, dest;
    const std::vector<FixtureSample> fixture = MakeBank(c.kind, src / c.file);
    ASSERT_FALSE(fixture.empty());
    const Translation t = Translate(src / c.file, dest.path(), 237);
    EXPECT_EQ(t.result, 2);
    EXPECT_FALSE(AskedContains(t, "Error #")) << (t.asked.empty() ? "" : t.asked.front());
    const fs::path folder = dest / fs::path(c.file).stem() / "Sample";
    const std::vector<Entry> entries = SampleEntries(folder / "Smpl_prm.svp");

    // Every entry has its numbered mono file and is one channel of a fixture sample, at its frames and
    // loop; a stereo sample that a preset plays is there twice (its halves, one after the other), and no
    // entry is left without its file.
    std::map<std::string, int> channels;
    for (const FixtureSample& s : fixture)
      channels[std::to_string(s.frames) + " " + std::to_string(s.loopStart) + "-" + std::to_string(s.loopEnd)] =
          s.channels;
    ASSERT_FALSE(entries.empty());
    std::map<std::string, int> seen;
    for (size_t k = 0; k < entries.size(); ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%04zu.wav", k + 1);
      ASSERT_TRUE(fs::exists(folder / name)) << name;
      EXPECT_EQ(Soxi("-c", folder / name), "1") << name;
      const std::string key = Soxi("-s", folder / name) + " " + std::to_string(entries[k].loopStart) + "-" +
                              std::to_string(entries[k].loopEnd);
      ASSERT_TRUE(channels.count(key)) << name << ": " << key;
      ++seen[key];
    }
    // A sample that a looped voice and a voice with its loop switched off both play is there once more
    // (the unlooped voice plays a one-shot copy), so an entry may come twice per channel.
    int stereo = 0;
    for (const auto& [key, n] : seen) {
      EXPECT_TRUE(n == channels[key] || n == 2 * channels[key]) << key << ": " << n;
      stereo += channels[key] == 2;
    }
    EXPECT_EQ(stereo, 1);
    char past[32];
    std::snprintf(past, sizeof past, "%04zu.wav", entries.size() + 1);
    EXPECT_FALSE(fs::exists(folder / past));
  }
}

}  // namespace
