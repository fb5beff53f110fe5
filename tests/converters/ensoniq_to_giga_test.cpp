// Ensoniq instruments into .gig: one instrument per patch, the zones' tuning and pan, the upper layers,
// the pooled waves against the instrument's own extraction, broken instruments.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "converters/togiga/ensoniq_to_giga.h"
#include "foundation/files.h"
#include "giga_fixture.h"

namespace {

using namespace gigtest;

class EnsoniqToGiga : public GigaConversionTest {
 protected:
  fs::path Make(const std::string& kind) {
    const fs::path out = dir_ / (kind + ".efe");
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "inst", out.string(), kind});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  GigaConversionRun Convert(Prompter& prompter, const fs::path& file) {
    ByteBuffer image;
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), file.string(), image), 0);
    PrompterAsker asker(prompter);
    GigaConversionRun run(asker);
    EnsoniqToGigasampler(file.string(), image, dest_.string() + "/", run, false);
    return run;
  }
  // The first instrument's first sub-region of each region, by the region's low key: unity key, fine tune
  // and pan.
  struct Sub {
    int unity = -1, fine = 0, pan = -1;
  };
  static std::map<int, Sub> FirstInstrumentSubs(const std::string& gig) {
    ByteBuffer lins;
    int64_t at = 0;
    GetGigaInstBlock(gig, lins, at);
    std::map<int, Sub> subs;
    int64_t first = -1;
    WalkGigaRegions(lins, [&](const GigaRegionView& v) {
      if (first < 0) first = v.instrumentOffset;
      if (v.instrumentOffset != first || v.subRegions.empty()) return;
      // The region's low key: the first word of its "rgnh" chunk.
      int64_t key = -1;
      for (int64_t h = v.region; key < 0 && h + 10 < static_cast<int64_t>(lins.size()); ++h)
        if (lins.Slice(h, 4).ToString() == "rgnh") key = h + 8;
      const int64_t unity = GigaSubRegionField(lins, v.subRegions[0], 24, 2);
      const int64_t fine = GigaSubRegionField(lins, v.subRegions[0], 26, 2);
      const int64_t pan = GigaSubRegionField(lins, v.subRegions[0], 173, 1);
      if (key < 0 || unity < 0 || fine < 0 || pan < 0) return;
      subs[lins[key]] = Sub{lins[unity], static_cast<int16_t>(lins[fine] | lins[fine + 1] << 8), lins[pan]};
    });
    return subs;
  }
};

TEST_F(EnsoniqToGiga, PatchesTunesAndPans) {
  BatchPrompter batch;
  // GigaFormat 0: four layers to a file, yet the patch on layers 5-7 converts.
  SaveOption("GigaFormat", "0");
  const fs::path efe = Make("giga");
  const GigaConversionRun run = Convert(batch, efe);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  ASSERT_EQ(run.written.size(), 1u);
  const std::string gig = run.written[0];
  Verify(gig);
  EXPECT_EQ(Instruments(gig), (std::vector<std::string>{"PADS", "PADS OX", "PADS XO", "PADS XX"}));
  EXPECT_GE(RegionCounts(gig).at(3), 1);

  // Wavesamples on keys 21-42, 43-64, 65-86, 87-108 (key index + 21).
  const std::map<int, Sub> subs = FirstInstrumentSubs(gig);
  struct Case {
    int key, unity, fine, pan;
  };
  for (const Case c : {Case{21, 61, 30, 91}, Case{43, 60, 20, 64}, Case{65, 60, 0, 127}, Case{87, 60, 0, 20}}) {
    ASSERT_TRUE(subs.count(c.key)) << c.key;
    const Sub& s = subs.at(c.key);
    EXPECT_EQ(s.unity, c.unity) << c.key;
    EXPECT_EQ(s.fine, c.fine) << c.key;
    EXPECT_EQ(s.pan, c.pan) << c.key;
  }
  ExpectWavesNull(gig, efe, {"W1", "W2", "W3", "W4", "L5"});
}

TEST_F(EnsoniqToGiga, APatchThatPlacesNothingAddsNoInstrument) {
  BatchPrompter batch;
  // The plain instrument plays layer 0 in patch 0 only.
  const GigaConversionRun run = Convert(batch, Make("plain"));
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  EXPECT_EQ(Instruments(run.written.at(0)), std::vector<std::string>{"PLAIN"});
  Verify(run.written[0]);
}

TEST_F(EnsoniqToGiga, BrokenInstrumentsFailAndLeaveNothing) {
  const fs::path efe = Make("giga");
  const auto bytes = testsupport::ReadBytes(efe);
  testsupport::WriteBytes(dir_ / "cut.efe", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1400));
  testsupport::WriteText(dir_ / "text.efe", "not an instrument");
  for (const char* name : {"cut.efe", "text.efe"}) {
    const auto r = testsupport::Probe({"giga-convert", (dir_ / name).string(), "--dest", dest_.string()});
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_TRUE(fs::is_empty(dest_));
}

}  // namespace
