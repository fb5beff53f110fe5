// E-mu EOS and E3/ESi banks into .gig: files of 128 instruments, the Mod passes, links, the sub-region
// values, the pooled waves against the bank's own extraction, cancel and broken banks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>

#include "formats/giga/gigread.h"
#include "converters/togiga/eos_to_giga.h"
#include "converters/togiga/esi_to_giga.h"
#include "formats/giga/gigwalk.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/run_flags.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "giga_fixture.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;
using namespace velunor::togiga;

namespace {

// Conversion tests for E-mu banks, each built by a generator script, converted in this process and
// read back from the written .gig files. Make chooses the bank's extension and Convert picks the
// converter by it, so the file name given to Make decides which path a test covers. Tests whose
// presets link to themselves or each other go through ConvertEnding, which puts a time limit on
// Convert. The broken-bank test runs the command in a separate process instead, to see its exit
// code and output.
class EmuToGiga : public gigtest::GigaConversionTest {
 protected:
  fs::path Make(const std::vector<std::string>& args, const std::string& file = "out.eos") {
    return MakeWith("make_emu.py", args, file);
  }
  GigaConversionRun Convert(Prompter& prompter, const fs::path& bank) {
    ByteBuffer image;
    // EXPECT, not ASSERT: a fatal assertion returns void and can't be used in a function that
    // returns a value. A failed load is therefore recorded and the conversion still runs.
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), bank.string(), image), 0);
    PrompterAsker asker(prompter);
    GigaConversionRun run(asker);
    // The converters' own return values are dropped here; callers judge the outcome by run.result.
    // Any extension other than .eos goes to the ESi converter.
    if (bank.extension() == ".eos") EOSToGigasampler(bank.string(), image, dest_.string() + "/", run, false);
    else ESiToGigasampler(bank.string(), image, dest_.string() + "/", run, false);
    return run;
  }
  // A conversion that must end (links that lead back): a hang fails instead of blocking the suite.
  GigaConversionRun ConvertEnding(Prompter& prompter, const fs::path& bank) {
    // launch::async forces a thread of its own; a deferred task would not start until get(), and
    // the time limit would measure nothing.
    auto done = std::async(std::launch::async, [&] { return Convert(prompter, bank); });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << bank << ": the conversion did not end";
      // Returning or throwing would not help: the destructor of a future from std::async waits for
      // its task, so a hung conversion would block here forever. Only ending the process gets out.
      std::abort();
    }
    return done.get();
  }
};

TEST_F(EmuToGiga, ManyPresetsSplitIntoFilesOf128) {
  BatchPrompter batch;
  const fs::path bank = Make({"many", "300"});
  // Occupies a name in the destination beforehand; the conversion must pick others for its later
  // files and leave this text as it is.
  testsupport::WriteText(dest_ / "out 1.gig", "not ours");
  const GigaConversionRun run = Convert(batch, bank);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  ASSERT_EQ(run.written.size(), 3u);
  EXPECT_EQ(run.written[0], (dest_ / "out.gig").string());
  // 300 presets: 300 - 128 - 128 leaves 44 for the last file.
  const size_t counts[3] = {128, 128, 44};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Instruments(run.written[i]).size(), counts[i]) << run.written[i];
    Verify(run.written[i]);
  }
  // Presets are numbered from 0, so the first file ends with 127 and the second opens with 128.
  EXPECT_EQ(Instruments(run.written[1]).front(), "Preset 128");
  EXPECT_EQ(testsupport::ReadText(dest_ / "out 1.gig"), "not ours");
  for (const std::string& w : run.written) EXPECT_NE(w, (dest_ / "out 1.gig").string());
}

TEST_F(EmuToGiga, ModPassesAndLinks) {
  BatchPrompter batch;
  const fs::path bank = Make({"giga"});
  {
    // The self-linked preset ends and enters itself once: its one zone.
    const GigaConversionRun run = ConvertEnding(batch, bank);
    ASSERT_EQ(run.result, kGigaDone) << run.error;
    const std::vector<std::string> names = Instruments(run.written.at(0));
    EXPECT_EQ(names, (std::vector<std::string>{"Pan Left", "Pan Mid", "Pan Right", "Vln\\Sus", "Self", "Stereo"}));
    Verify(run.written[0]);
  }
  fs::remove(dest_ / "out.gig");
  // With this flag the single "Vln\Sus" of the run above becomes two instruments, Mod A and Mod B,
  // at places 3 and 4, and the six names become seven.
  GetRunFlags().PreferTolvane = true;
  const GigaConversionRun run = Convert(batch, bank);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  const std::vector<std::string> names = Instruments(run.written.at(0));
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names[3], "Vln\\Sus (Mod A)");
  EXPECT_EQ(names[4], "Vln\\Sus (Mod B)");
}

TEST_F(EmuToGiga, MutuallyLinkedPresetsEnterEachOnce) {
  BatchPrompter batch;
  const fs::path bank = Make({"links"});
  const GigaConversionRun run = ConvertEnding(batch, bank);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  EXPECT_EQ(Instruments(run.written.at(0)), (std::vector<std::string>{"Alpha", "Beta"}));
  Verify(run.written[0]);
}

TEST_F(EmuToGiga, PansAndWaves) {
  BatchPrompter batch;
  const fs::path bank = Make({"giga"});
  const GigaConversionRun run = Convert(batch, bank);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  const std::string gig = run.written.at(0);
  // One value per instrument, in instrument order, so the first three belong to Pan Left, Pan Mid
  // and Pan Right.
  const std::vector<int64_t> pans = FirstSubField(gig, 173);
  ASSERT_GE(pans.size(), 3u);
  EXPECT_EQ(pans[0], 127);  // -40
  EXPECT_EQ(pans[1], 40);   // 20
  EXPECT_EQ(pans[2], 63);   // 40

  GigFile f(gig);
  const GigaPoolTables t = ReadGigaPoolTables(f);
  ASSERT_EQ(t.count, 3);
  const GigaWave unlooped = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, 1));
  EXPECT_EQ(unlooped.loopCount, 0);
  // 2000 bytes of 16-bit mono are 1000 frames; half is 500, and as the loop end is inclusive the
  // record below holds 499.
  EXPECT_EQ(unlooped.dataSize, 2000);
  // The record of an unlooped wave ends at half its frames.
  ASSERT_GE(unlooped.smplChunk, 0);
  // Offset 56 is the 8-byte chunk header, the 36 bytes of fixed smpl fields and 12 bytes into the
  // first loop record, where its end lies.
  EXPECT_EQ(f.U32(unlooped.smplChunk + 56), 499u);
  const GigaWave stereo = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, 2));
  EXPECT_EQ(stereo.channels, 2);
  // Two channels of two bytes each.
  EXPECT_EQ(stereo.blockAlign, 4);

  // Every wave nulls against the bank's own extraction.
  ExpectWavesNull(gig, bank, {"Mono Loop", "Unlooped", "Right First"});
}

// Sets the cancel flag once the region status names the third preset.
class CancelAtPreset : public StatusSink {
 public:
  void Show() override {}
  void Hide() override {}
  void SetText(std::string_view text) override {
    // Numbering from 0 makes #2 the third preset. Setting the flag is only a request; the
    // conversion acts on it when it next polls.
    if (text.find("Preset #2:") != std::string_view::npos) SetCancelFlag(true);
  }
  void SetPercent(std::string_view) override {}
  void SetCancelVisible(bool) override {}
  void SetLayout(int) override {}
  void PumpEvents() override {}
};

TEST_F(EmuToGiga, CancelKeepsThePresetsSoFar) {
  const fs::path bank = Make({"many", "10"});
  CancelAtPreset sink;
  ScriptedPrompter prompts;
  prompts.SetStatusSink(&sink);
  // The No answers the question raised by the cancel flag and makes the conversion stop.
  prompts.ExpectMessage("", kNo);
 
  const GigaConversionRun run = Convert(prompts, bank);
 
  // The flag outlives the conversion, so it is cleared before the first ASSERT; a failure there
  // would otherwise leave it set for later tests.
  SetCancelFlag(false);
  ASSERT_EQ(run.result, kGigaCancelled) << run.error;
  ASSERT_EQ(run.written.size(), 1u);
  // Presets 0, 1 and 2 of the ten: the one being worked on when Cancel came is kept too, and the
  // file must still verify.
  EXPECT_EQ(Instruments(run.written[0]).size(), 3u);
  Verify(run.written[0]);
}

TEST_F(EmuToGiga, BrokenBanksFailAndLeaveNothing) {
  const fs::path bank = Make({"giga"});
  const auto bytes = testsupport::ReadBytes(bank);
  // The first half keeps a genuine beginning, so the failure comes from data that ends early; the
  // text file has only the opening FORM right.
  testsupport::WriteBytes(dir_ / "cut.eos", std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));
  testsupport::WriteText(dir_ / "text.eos", "FORM but not a bank at all");
  for (const char* name : {"cut.eos", "text.eos"}) {
    const auto r = testsupport::Probe({"giga-convert", (dir_ / name).string(), "--dest", dest_.string()});
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
    // Counting newlines holds the error to exactly one line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_TRUE(fs::is_empty(dest_));
}

TEST_F(EmuToGiga, ESiLinksPansAndFineTune) {
  BatchPrompter batch;
  {
    // Linker plays Layers' voices under its own name; the two presets that link to each other place nothing.
    const fs::path bank = Make({"esilayers"}, "layers.esi");
    const GigaConversionRun run = ConvertEnding(batch, bank);
    ASSERT_EQ(run.result, kGigaDone) << run.error;
    ASSERT_EQ(run.written.size(), 1u);
    // Unlike the EOS presets Alpha and Beta, which link to each other and are both listed, the
    // mutually linked pair here yields no instruments.
    EXPECT_EQ(Instruments(run.written[0]), (std::vector<std::string>{"Linker", "Layers"}));
    Verify(run.written[0]);
  }
  const fs::path bank = Make({"esifine"}, "fine.esi");
  const GigaConversionRun run = Convert(batch, bank);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  const std::string gig = run.written.at(0);
  Verify(gig);
  EXPECT_EQ(Instruments(gig), (std::vector<std::string>{"Fine 32", "Fine 33", "Pan 63", "Stereo First"}));
  const std::vector<int64_t> tracking = FirstSubField(gig, 172), pans = FirstSubField(gig, 173);
  ASSERT_EQ(tracking.size(), 4u);
  EXPECT_EQ(tracking[0], 1);  // 50 cents: the region keeps its key tracking (written as 1)
  // Byte 63 gives 64 while byte 64 gives 0, so the written value jumps at the middle instead of
  // rising steadily.
  EXPECT_EQ(pans[2], 64);     // pan byte 63
  // 51 cents: one region per key of the 88.
  const std::vector<int> regions = RegionCounts(gig);
  EXPECT_EQ(regions[0], 1);
  // The limit lies between 50 and 51 cents: one cent more turns a single region into 88.
  EXPECT_EQ(regions[1], 88);

  // The waves null against the bank's own extraction, the stereo one whose right data lie first included.
  ExpectWavesNull(gig, bank, {"Low Tone", "Right First"});
}

TEST_F(EmuToGiga, ESiPansTable) {
  BatchPrompter batch;
  // Pan bytes 0, 64 and 127 of the layered bank's voices.
  const GigaConversionRun run = Convert(batch, Make({"esilayers"}, "layers.esi"));
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  ByteBuffer lins;
  int64_t at = 0;
  GetGigaInstBlock(run.written.at(0), lins, at);
  std::vector<int64_t> pans;
  WalkGigaRegions(lins, [&](const GigaRegionView& v) {
    for (int64_t sub : v.subRegions) {
      // A negative position means the sub-region has no such field; it is skipped, as it can't
      // index the block.
      const int64_t f = GigaSubRegionField(lins, sub, 173, 1);
      if (f >= 0) pans.push_back(lins[f]);
    }
  });
  // Looks for each value anywhere among the sub-regions, so the order of the voices doesn't
  // matter, nor do further values.
  for (int64_t want : {127, 0, 63}) EXPECT_NE(std::find(pans.begin(), pans.end(), want), pans.end()) << want;
}

}  // namespace
