// SampleCell banks into .gig: one instrument per MIDI channel, the tuning of each key group from the
// instrument that placed it, unusable samples and broken images.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <tuple>

#include "formats/giga/gigartic.h"
#include "converters/togiga/samplecell_to_giga.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/chunks.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "giga_fixture.h"

namespace {

using namespace gigtest;

class SampleCellToGiga : public GigaConversionTest {
 protected:
  ByteBuffer Load(const fs::path& file) {
    ByteBuffer b;
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), file.string(), b), 0) << file;
    return b;
  }
  ByteBuffer Tone(const std::string& name, const std::string& rate = "22050") {
    const fs::path out = dir_ / (name + ".aif");
    const auto r = testsupport::Run({"sox", "-n", "-r", rate, "-c", "1", "-b", "16", out.string(), "synth", "0.1", "sine", "440"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Load(out);
  }
  // An instrument on sample (identifier id): one key group up to key 11, root 60, keys 0..127 in GenP,
  // transposed by octave, tuned by tune (GenP) against a KeyS tuning of 63, with an envelope chunk long
  // enough for both envelopes.
  ByteBuffer Instrument(const std::string& name, const std::string& sample, int id, int octave, int tune) {
    ByteBuffer b = Load(MakeWith("make_samplecell.py", {"instrument", "--samples", sample, "--ids", std::to_string(id)}, name));
    const int64_t genp = FindChunk(b, "GenP", 12, true), keys = FindChunk(b, "KeyS", 12, true);
    PutBE(b, genp + 12, 0, 2);
    PutBE(b, genp + 14, 127, 2);
    PutBE(b, genp + 16, octave, 2);
    PutBE(b, genp + 18, 0, 2);
    PutBE(b, genp + 20, tune, 2);
    PutBE(b, genp + 24, 1, 2);    // key tracking on
    PutBE(b, genp + 66, 240, 2);  // no filter
    PutBE(b, keys + 20 + 54, 63, 2);
    const int64_t env = FindChunk(b, "EnvP", 12, true);
    EXPECT_EQ(env, genp + 68);
    return b;
  }
  // The image of a bank naming instruments (name, channel, low key) followed by the objects.
  ByteBuffer Image(const std::vector<std::tuple<std::string, int, int>>& entries,
                   const std::vector<std::pair<std::string, ByteBuffer>>& instruments,
                   const std::vector<std::tuple<std::string, int, ByteBuffer>>& samples) {
    std::string names;
    for (const auto& [n, c, l] : entries) names += (names.empty() ? "" : ",") + n;
    ByteBuffer bank = Load(MakeWith("make_samplecell.py", {"bank", "--instruments", names}, "bank.ins"));
    const int64_t insp = FindChunk(bank, "InsP", 12, true);
    for (size_t u = 0; u < entries.size(); ++u) {
      PutBE(bank, insp + 16 + 64 * static_cast<int64_t>(u) + 8, std::get<1>(entries[u]), 2);
      PutBE(bank, insp + 16 + 64 * static_cast<int64_t>(u) + 10, std::get<2>(entries[u]), 2);
    }
    ByteBuffer image = ByteBuffer::FromString("Cells");
    image.resize(512);
    image.append(bank);
    for (size_t i = 0; i < instruments.size(); ++i)
      image.append(PrependSampleCellFileID("SCin", 200 + static_cast<int64_t>(i), instruments[i].first, instruments[i].second));
    for (const auto& [n, id, data] : samples) image.append(PrependSampleCellFileID("AIFF", id, n, data));
    return image;
  }
  GigaConversionRun Convert(Prompter& prompter, ByteBuffer image) {
    PrompterAsker asker(prompter);
    GigaConversionRun run(asker);
    SampleCellToGigasampler(dir_.path().string(), image, dest_.string() + "/", run, false);
    return run;
  }
  // Unity key and fine tune of the first sub-region of each region, by instrument and region low key.
  static std::map<std::pair<int, int>, std::pair<int, int>> Tunings(const std::string& gig) {
    ByteBuffer lins;
    int64_t at = 0;
    GetGigaInstBlock(gig, lins, at);
    std::map<std::pair<int, int>, std::pair<int, int>> out;
    std::vector<int64_t> seen;
    WalkGigaRegions(lins, [&](const GigaRegionView& v) {
      auto it = std::find(seen.begin(), seen.end(), v.instrumentOffset);
      if (it == seen.end()) it = seen.insert(seen.end(), v.instrumentOffset);
      int64_t key = -1;
      for (int64_t h = v.region; key < 0 && h + 10 < static_cast<int64_t>(lins.size()); ++h)
        if (lins.Slice(h, 4).ToString() == "rgnh") key = h + 8;
      if (v.subRegions.empty() || key < 0) return;
      const int64_t unity = GigaSubRegionField(lins, v.subRegions[0], 24, 2);
      const int64_t fine = GigaSubRegionField(lins, v.subRegions[0], 26, 2);
      out[{static_cast<int>(it - seen.begin()), lins[key]}] = {lins[unity], static_cast<int16_t>(lins[fine] | lins[fine + 1] << 8)};
    });
    return out;
  }
  std::vector<std::string> DestFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dest_)) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(SampleCellToGiga, AnInstrumentOnAllChannelsFillsSixteenInstrumentsTunedByItsShiftsAndCents) {
  BatchPrompter batch;
  // tune, unity key (root 60 - 12 x octave 1 -/+ 1), fine tune
  const std::tuple<int, int, int> cases[] = {{130, 47, 30}, {-130, 49, -30}, {0, 48, 0}};
  const ByteBuffer tone = Tone("tone");
  for (const auto& [tune, unity, fine] : cases) {
    SCOPED_TRACE(tune);
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    // GenP tune + KeyS 63 - 63 = tune.
    const GigaConversionRun run =
        Convert(batch,
                Image({{"Piano", 0, 21}}, {{"Piano", Instrument("Piano", "Tone", 5, 1, tune)}}, {{"Tone", 5, tone}}));
    ASSERT_EQ(run.result, kGigaDone) << run.error;
    ASSERT_EQ(run.written.size(), 1u);
    const std::string gig = (dest_ / "Cells.gig").string();
    EXPECT_EQ(run.written[0], gig);
    Verify(gig);
    EXPECT_EQ(Instruments(gig), std::vector<std::string>(16, "Cells"));
    const auto tunings = Tunings(gig);
    ASSERT_EQ(tunings.size(), 16u);
    // The group's top key 11 + 12 is its last key; the bank's low key 21 its first.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(tunings.at({i, 21}), std::make_pair(unity, fine)) << i;
  }
}

TEST_F(SampleCellToGiga, TwoInstrumentsOnOneChannelKeepTheirOwnTunings) {
  BatchPrompter batch;
  const GigaConversionRun run = Convert(batch, Image(
      {{"Low", 3, 21}, {"High", 3, 40}},
      {{"Low", Instrument("Low", "Tone", 5, 2, 130)}, {"High", Instrument("High", "Tone2", 6, 4, -130)}},
      {{"Tone", 5, Tone("tone")}, {"Tone2", 6, Tone("tone2", "32000")}}));
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  const std::string gig = (dest_ / "Cells.gig").string();
  Verify(gig);
  EXPECT_EQ(Instruments(gig).size(), 1u);  // only channel 3 listens
  const auto tunings = Tunings(gig);
  // Low: keys 21..35 (11 + 24), 60 - 24 - 1, +30; High: keys 40..59 (11 + 48), 60 - 48 + 1, -30.
  EXPECT_EQ(tunings.at({0, 21}), std::make_pair(35, 30));
  EXPECT_EQ(tunings.at({0, 40}), std::make_pair(13, -30));
  EXPECT_EQ(tunings.size(), 2u);
}

TEST_F(SampleCellToGiga, LayerLevelStartAndFilterGoIntoTheSubRegion) {
  BatchPrompter batch;
  struct Case {
    int level, start, filter;
    int depth, offset, cutoff;  // cutoff -1: the template's byte stays
  };
  const ByteBuffer tone = Tone("tone");
  const Case cases[] = {{99, 8, 100, RemapGigaVelocityDepth(0), 2000, 181},
                        {50, 7, 0, RemapGigaVelocityDepth(476), 1792, 128},
                        {0, 0, 240, RemapGigaVelocityDepth(960), 0, -1}};
  int template196 = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    ByteBuffer inst = Instrument("Piano", "Tone", 5, 1, 0);
    const int64_t layer = FindChunk(inst, "KeyP", 12, true) + 14 + 6;
    PutBE(inst, layer + 10, c.level, 2);
    PutBE(inst, layer + 14, c.start, 2);
    PutBE(inst, FindChunk(inst, "GenP", 12, true) + 66, c.filter, 2);
    const GigaConversionRun run = Convert(batch, Image({{"Piano", 1, 21}}, {{"Piano", inst}}, {{"Tone", 5, tone}}));
    ASSERT_EQ(run.result, kGigaDone) << run.error;
    const std::string gig = (dest_ / "Cells.gig").string();
    Verify(gig);
    ByteBuffer lins;
    int64_t at = 0;
    GetGigaInstBlock(gig, lins, at);
    int64_t sub = -1;
    WalkGigaRegions(lins, [&](const GigaRegionView& v) {
      if (sub < 0 && !v.subRegions.empty()) sub = v.subRegions[0];
    });
    ASSERT_GE(sub, 0);
    auto word = [&](int64_t field) {
      const int64_t f = GigaSubRegionField(lins, sub, field, 2);
      return static_cast<int>(lins[f] | lins[f + 1] << 8);
    };
    EXPECT_EQ(word(30), c.depth & 0xFFFF);
    EXPECT_EQ(word(168), c.offset);
    const int cutoff = lins[GigaSubRegionField(lins, sub, 196, 1)];
    if (c.cutoff >= 0) EXPECT_EQ(cutoff, c.cutoff);
    else template196 = cutoff;
  }
  // No filter (240 and above) leaves the template's cutoff byte, which none of the set values is.
  EXPECT_NE(template196, 181);
}

TEST_F(SampleCellToGiga, ASampleWithoutRateIsRejectedWithItsReason) {
  BatchPrompter batch;
  ByteBuffer silent = Tone("zero");
  const int64_t comm = FindChunk(silent, "COMM", 12, true);
  ASSERT_GT(comm, 0);
  for (int i = 0; i < 10; ++i) silent[comm + 16 + i] = 0;  // the 80-bit rate
  // Alone it leaves nothing to write: the conversion fails with the reason and writes nothing.
  GigaConversionRun run =
      Convert(batch,
              Image({{"Piano", 0, 21}}, {{"Piano", Instrument("Piano", "Tone", 5, 1, 63)}}, {{"Tone", 5, silent}}));
  EXPECT_EQ(run.result, kGigaFailed);
  EXPECT_NE(run.error.find("no sample rate"), std::string::npos) << run.error;
  EXPECT_TRUE(DestFiles().empty());
}

TEST_F(SampleCellToGiga, ACutOrCorruptImageFailsCleanly) {
  BatchPrompter batch;
  const ByteBuffer whole =
      Image({{"Piano", 0, 21}}, {{"Piano", Instrument("Piano", "Tone", 5, 1, 63)}}, {{"Tone", 5, Tone("tone")}});
  const int64_t object = FindSampleCellSampleData(whole, "SCin", 200, "Piano");
  ASSERT_GT(object, 0);
  // Cut inside the bank, inside the instrument and inside the sample; then a key group naming KeyS entry
  // 1000, and a KeyP group count far past its chunk.
  std::vector<ByteBuffer> images;
  for (int64_t cut : {int64_t{530}, object + 100, static_cast<int64_t>(whole.size()) - 50}) images.push_back(whole.Slice(0, cut));
  ByteBuffer badKey = whole;
  PutBE(badKey, FindChunk(badKey, "KeyP", object + 12, true) + 14 + 6, 1000, 4);
  images.push_back(badKey);
  ByteBuffer badGroups = whole;
  PutBE(badGroups, FindChunk(badGroups, "KeyP", object + 12, true) + 8, 9999, 2);
  images.push_back(badGroups);
  for (size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(i);
    const GigaConversionRun run = Convert(batch, images[i]);
    if (run.result == kGigaDone) {
      // A sample cut short is left out: nothing else may be in the folder.
      for (const std::string& f : DestFiles()) EXPECT_EQ(f, "Cells.gig");
    } else {
      EXPECT_FALSE(run.error.empty());
      EXPECT_TRUE(DestFiles().empty());
    }
    fs::remove_all(dest_);
    fs::create_directories(dest_);
  }
}

TEST_F(SampleCellToGiga, TheProbeConvertsAnInstrumentFileWithItsSampleBeside) {
  const fs::path src = dir_ / "src";
  fs::create_directories(src);
  Tone("Tone");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  fs::rename(dir_ / "Tone.aif", src / "Tone");  // an AIFF-typed name without extension is taken as it stands
  const ByteBuffer inst = Instrument("Piano", "Tone", 5, 2, 0);  // keys 21..35 in the bank of one
  ASSERT_TRUE(SaveFile(asker, std::string_view((src / "Piano.ins").string()), inst));
  const auto r = testsupport::Probe({"giga-convert", (src / "Piano.ins").string(), "--dest", dest_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ASSERT_EQ(DestFiles(), std::vector<std::string>{"Piano.gig"}) << r.out;
  Verify((dest_ / "Piano.gig").string());
  EXPECT_EQ(Instruments((dest_ / "Piano.gig").string()).size(), 1u);  // the bank of one listens on channel 1
}

}  // namespace

// Sets the cancel flag once the status names the first region being assembled.
class CancelAtFirstRegion : public StatusSink {
 public:
  void Show() override {}
  void Hide() override {}
  void SetText(std::string_view text) override {
    if (text.find("Assembling Region") != std::string_view::npos) SetCancelFlag(true);
  }
  void SetPercent(std::string_view) override {}
  void SetCancelVisible(bool) override {}
  void SetLayout(int) override {}
  void PumpEvents() override {}
};

// Cancel after the first channel's instrument, and No at the pause question: the conversion stops as
// cancelled and leaves neither the .gig nor a temporary file.
TEST_F(SampleCellToGiga, CancelStopsAndLeavesNothing) {
  CancelAtFirstRegion sink;
  ScriptedPrompter prompts;
  prompts.SetStatusSink(&sink);
  prompts.ExpectMessage("Bulk translation paused", kNo);
 
  const GigaConversionRun run =
      Convert(prompts, Image({{"Piano", 0, 21}}, {{"Piano", Instrument("Piano", "Tone", 5, 1, 0)}},
                             {{"Tone", 5, Tone("tone")}}));
 
  SetCancelFlag(false);
  EXPECT_EQ(prompts.remaining(), 0u);
  EXPECT_EQ(run.result, kGigaFailed);
  EXPECT_EQ(run.error, dir_.path().string() + ": cancelled");
  EXPECT_TRUE(run.written.empty());
  EXPECT_TRUE(DestFiles().empty()) << testing::PrintToString(DestFiles());
}
