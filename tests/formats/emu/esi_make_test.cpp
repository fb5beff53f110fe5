// ESi banks built from nothing and from EOS banks, read back through the E3/ESi bank readers, plus the
// envelope time codes of ESi voices.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/emu/e3_bank.h"
#include "formats/emu/esi_make.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "model/timescales.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::emu;

namespace {

// Checks time code conversion and ESi bank building, from single header fields up to banks written
// onto a disk image. The EOS tests take a bank generated by a Python script, hand it to the
// translator and parse the resulting files with the E3 bank readers, so writer and reader must
// agree on the offsets. Written bank files lack the 512 bytes that the readers count in front, and
// Prefixed adds them before parsing. The translators return 2 when banks were written and 1 when
// the run failed. Checks for an empty folder rely on MakeEos having deleted its own source file.
TEST(ESiTimeCodes, SumsOfSecondsLandOnTheLastCodeNotAbove) {
  // Each table is indexed by the time code and holds that code's time, so a code can be turned
  // into time by a plain lookup.
  std::vector<float> esi, ens;
  GetTimeTable(kESiTimeScale, esi);
  GetTimeTable(kEnsoniqTimeScale, ens);
  // Every code sum lies between the result's time and the next code's.
  const std::vector<std::vector<int32_t>> cases = {{0}, {1}, {10}, {49, 49}, {99}, {50, 60, 70}, {5, 0, 3}};
  for (const auto& codes : cases) {
    double sum = 0;
    for (int32_t c : codes) sum += ens[static_cast<size_t>(c)];
    const auto r = ConvertEnvelopeTimeCodes(kEnsoniqTimeScale, kESiTimeScale, codes);
    ASSERT_TRUE(r.has_value());
    // The result rounds down. The small tolerance lets an exact hit pass although the tables hold
    // floats and the sum is a double.
    EXPECT_LE(esi[static_cast<size_t>(*r)], sum + 1e-6);
    // The last code has no neighbour above it, so a sum at or past the end of the scale is held to
    // the lower bound alone.
    if (*r + 1 < static_cast<int32_t>(esi.size())) {
      EXPECT_GT(esi[static_cast<size_t>(*r) + 1], sum);
    }
  }
  EXPECT_EQ(ConvertEnvelopeTimeCodes(kEnsoniqTimeScale, kESiTimeScale, {0}), 0);
  EXPECT_EQ(ConvertEnvelopeTimeCodes(kESiTimeScale, kEnsoniqTimeScale, {0}), 0);
  // Longer than the scale: its last code.
  EXPECT_EQ(ConvertEnvelopeTimeCodes(kESiTimeScale, kEnsoniqTimeScale, {127, 127}), static_cast<int32_t>(ens.size()) - 1);
  // Ten times the longest Ensoniq code has to stop at the last ESi code as well, so the limit
  // holds in both directions.
  EXPECT_EQ(ConvertEnvelopeTimeCodes(kEnsoniqTimeScale, kESiTimeScale, {99, 99, 99, 99, 99, 99, 99, 99, 99, 99}),
            static_cast<int32_t>(esi.size()) - 1);
  // Other scales and codes outside the scale give nothing.
  EXPECT_FALSE(ConvertEnvelopeTimeCodes(ft::kEosFile, kESiTimeScale, {1}).has_value());
  // Ensoniq codes run from 0 to 99: 99 is accepted above, 100 is the first one refused.
  EXPECT_FALSE(ConvertEnvelopeTimeCodes(kEnsoniqTimeScale, kESiTimeScale, {100}).has_value());
  EXPECT_FALSE(ConvertEnvelopeTimeCodes(kEnsoniqTimeScale, kESiTimeScale, {-1}).has_value());
}

TEST(ESiTimeCodes, EnsoniqEnvelopeRules) {
  // Dereferences the result unchecked, so the expected values below may use only codes from 0 to
  // 99.
  const auto C = [](std::vector<int32_t> c) {
    return static_cast<uint8_t>(*ConvertEnvelopeTimeCodes(kEnsoniqTimeScale, kESiTimeScale, c));
  };
  EnsoniqEnvelope env;
  env.level = {0, 127, 90, 80, 70, 0};
  env.time = {50, 30, 20, 25, 40, 0};
  auto out = ConvertEnsoniqEnvelopeToESi(env);  // a steep slow rise keeps its attack
  EXPECT_EQ(out[0], C({50}));
  EXPECT_EQ(out[1], C({30}));
  // Two Ensoniq stages share one ESi byte. Their times are added as time, not as codes, so 20 and
  // 25 need not give the same as code 45.
  EXPECT_EQ(out[2], C({20, 25}));
  // This byte is a level, not a time: level[4] passes through unconverted.
  EXPECT_EQ(out[3], 70);
  EXPECT_EQ(out[4], C({40}));
  env.time[0] = 10;  // a fast rise of 20 or more keeps it too
  EXPECT_EQ(ConvertEnsoniqEnvelopeToESi(env)[0], C({10}));
  // The first step rises only from 50 to 60, which is 10 and so below the limit of 20. The attack
  // becomes 0 and its time 10 is added to the following 30, so the total length is kept.
  env.level = {50, 60, 90, 80, 70, 200};  // a small step folds into the first decay
  env.time = {10, 30, 20, 25, 40, 60};
  out = ConvertEnsoniqEnvelopeToESi(env);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], C({10, 30}));
  // The division is in integers: 60 * 71 / 127 = 4260 / 127 = 33, so the release is the sum of
  // codes 40 and 33. In the first envelope the last time is 0 and adds nothing.
  EXPECT_EQ(out[4], C({40, 60 * 71 / 127}));  // a release level of 200 scales the last time by 71/127
}

// Puts 512 zero bytes in front of a bank file, so that offsets counted from the start of that
// block fit. A bank read back through emu-read has the block already and must not pass through
// here.
ByteBuffer Prefixed(const std::vector<uint8_t>& bank) {
  std::vector<uint8_t> image(512);
  image.insert(image.end(), bank.begin(), bank.end());
  return ByteBuffer(std::move(image));
}

TEST(ESiBuilder, EmptyBankAndAssembly) {
  testsupport::ScopedHome home;
  // The value -1 stands for the call without an argument, which has to give the same bank type as
  // 0 and 2.
  for (int kind : {-1, 0, 2, 3}) {
    SCOPED_TRACE(kind);
    const ByteBuffer b = kind < 0 ? BuildEmptyESiBank() : BuildEmptyESiBank(kind);
    ASSERT_EQ(b.size(), 11634u);
    const EmuBankLayout l = SetE3BankLayout(b);
    EXPECT_EQ(l.BankType, kind == 3 ? 3 : 2);
    // With neither presets nor samples the sample data would start right at the end of the buffer.
    EXPECT_EQ(l.SampleDataStart, 11634);
    for (int p = 0; p < 256; ++p) EXPECT_EQ(GetE3PresetLength(b, p, l), 0);
    // The fourth-from-last argument pattern is object number, then 1 for samples or 0 for presets.
    // Offset 0 means that there is no such object.
    for (int n = 1; n < 1000; ++n) ASSERT_EQ(GetE3ObjectOffset(b, n, 1, l), 0);
    EXPECT_EQ(GetLE(b, 4246, 2), 84 + 77 * 256);
    EXPECT_EQ(b[4286], 1);
  }
  ByteBuffer b = BuildEmptyESiBank(3);
  // Makes room for 160 preset bytes behind the header, so that the two ends set next lie inside
  // the buffer.
  b.resize(11634 + 160);
  SetESiPresetEnd(b, 0, 100);
  SetESiPresetEnd(b, 1, 160);
  EXPECT_EQ(GetLE(b, 6606), 100);
  // Entry p of the end table is at 6606 + 4 * p, so 7626 belongs to preset 255. The entries after
  // the last preset repeat its end. A length is the difference from the entry before: 160 - 100 =
  // 60 for preset 1 and 0 for those that follow.
  for (int64_t at = 6610; at <= 7626; at += 4) ASSERT_EQ(GetLE(b, at), 160) << at;
  const EmuBankLayout l = SetE3BankLayout(b);
  EXPECT_EQ(GetE3PresetLength(b, 0, l), 100);
  EXPECT_EQ(GetE3PresetLength(b, 1, l), 60);
  EXPECT_EQ(GetE3PresetLength(b, 2, l), 0);
  SetESiBankTotals(b, 11794, 3000);
  // The size at 560 is counted from byte 587: 11794 - 587 = 11207. In blocks of 512, rounded up,
  // that is 22, and the 3000 sample bytes take 6, so the total at 584 is 28.
  EXPECT_EQ(GetLE(b, 560), 11794 - 587);
  EXPECT_EQ(GetLE(b, 572), (11794 - 587 + 511) / 512);
  EXPECT_EQ(GetLE(b, 564), 3000);
  EXPECT_EQ(GetLE(b, 576), 6);
  EXPECT_EQ(GetLE(b, 584), GetLE(b, 572) + 6);
  EXPECT_EQ(GetLE(b, 11630), 4194304 + 3000);
}

// A SoundFont source ends with 1 and leaves the target folder untouched.
TEST(ESiBuilder, SoundFontIsNotTranslated) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(SoundFontToESi(asker, "/usr/share/sounds/sf2/TimGM6mb.sf2", dir.path().string()), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

class EOSToESiTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;

  // Runs the generator script and returns its bank with the 512 bytes in front. The wide argument
  // is the number of additional presets: 0 leaves just the three-voice one.
  ByteBuffer MakeEos(int wide) {
    const std::string out = (dir / "src.eos").string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "eos3", out,
                                     std::to_string(wide)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ByteBuffer image = Prefixed(testsupport::ReadBytes(out));
    const std::string name = "Source Bank     ";
    // The bank name is taken from the first 16 bytes of the block in front, padded with spaces.
    // The translator builds both its file name and the name inside the ESi bank from it.
    for (int i = 0; i < 16; ++i) image[i] = static_cast<uint8_t>(name[static_cast<size_t>(i)]);
    // The source has to go, because the tests count what the translator leaves in this same
    // folder.
    std::filesystem::remove(out);
    return image;
  }
};

// An ESi voice has two layers here, so a preset with three EOS voices needs a second preset,
// reached through the link byte at 49.
TEST_F(EOSToESiTest, ThreeVoicesBecomeTwoLinkedPresets) {
  const ByteBuffer eos = MakeEos(0);
  std::vector<std::string> written;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(EOSToESi(asker, dir.path().string(), eos, nullptr, &written), 2);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(std::filesystem::path(written[0]).filename(), "Source Bank.esi");
  const ByteBuffer b = Prefixed(testsupport::ReadBytes(written[0]));
  const EmuBankLayout l = SetE3BankLayout(b);
  ASSERT_EQ(l.BankType, 3);
  EXPECT_EQ(b.Slice(528, 16).ToString(), "Source Bank     ");
  const int64_t p0 = GetE3ObjectOffset(b, 0, 0, l), p1 = GetE3ObjectOffset(b, 1, 0, l);
  ASSERT_GT(p0, 0);
  ASSERT_GT(p1, 0);
  EXPECT_EQ(GetE3PresetLength(b, 2, l), 0);
  EXPECT_EQ(b.Slice(p0, 12).ToString(), "Three Voices");
  EXPECT_EQ(b.Slice(p1, 16).ToString(), "Link To Pst 1-1 ");
  EXPECT_EQ(b[p0 + 49], 1);  // continues in preset 1
  EXPECT_EQ(b[p1 + 49], 0);
  EXPECT_EQ(b[p0 + 45], 10);
  EXPECT_EQ(b[p0 + 48], 120);
  // Key index = MIDI - 21. Layer 0: zones 0-40 and 41-80; layer 1 (one zone): its voice's 30-90.
  struct Run { int lo, hi; int layer0Sample, layer1Sample; };
  // A new voice starts wherever the pair of zones changes. The zone edges at 30, 41, 81 and 91 cut
  // the keys from 21 up into these four runs. Sample 0 means that the layer has no zone there.
  const Run runs[] = {{21, 29, 1, 0}, {30, 40, 1, 5}, {41, 80, 2, 5}, {81, 90, 0, 5}};
  ASSERT_EQ(b[p0 + 53], 4);
  // The key map at 54 has one byte for each of the 88 keys from 21 to 108 and ends at 142. There
  // the voice records follow, 4 bytes each, and then the zone records of 48 bytes.
  const int64_t zones = p0 + 142 + 4 * 4;
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    for (int k = runs[v].lo; k <= runs[v].hi; ++k) ASSERT_EQ(b[p0 + 54 + k - 21], v) << k;
    const int64_t voice = p0 + 142 + 4 * v;
    EXPECT_EQ(b[voice], 134);
    EXPECT_EQ(b[voice + 1], 18);
    for (int layer = 0; layer < 2; ++layer) {
      const int want = layer == 0 ? runs[v].layer0Sample : runs[v].layer1Sample;
      // A voice names its zones by index, one byte for each layer, with 255 for none. The index
      // must be tested before it is used to reach a record.
      const uint8_t z = b[voice + 2 + layer];
      if (want == 0) {
        EXPECT_EQ(z, 255);
        continue;
      }
      ASSERT_NE(z, 255);
      const int64_t zr = zones + 48 * z;
      EXPECT_EQ(GetE3SampleNumber(b, zr, 3), want);
      EXPECT_EQ(b[zr], 60 - 21);
      EXPECT_EQ(b[zr + 44], 64 + 10);
      // -6 is shifted by 96 and scaled: 90 * 0.94393 = 84.95. The cast cuts this to 84, so
      // rounding to 85 would fail.
      EXPECT_EQ(b[zr + 40], static_cast<int>((-6 + 96) * 0.9439252336448598));
    }
  }
  // Keys above the highest zone have no voice at all, which the map marks with 255 and not with 0,
  // since 0 is a valid voice.
  for (int k = 91; k <= 108; ++k) ASSERT_EQ(b[p0 + 54 + k - 21], 255) << k;
  // The third voice alone: one voice over the whole keyboard.
  EXPECT_EQ(b[p1 + 53], 1);
  for (int k = 21; k <= 108; ++k) ASSERT_EQ(b[p1 + 54 + k - 21], 0);
  // Samples 1-5 with their frames; 5 is stereo.
  for (int n = 1; n <= 5; ++n) {
    const int64_t s = GetE3ObjectOffset(b, n, 1, l);
    ASSERT_GT(s, 0) << n;
    const EmuSampleInfo info = GetEmuSampleInfo(b, s, false);
    // Both tables are indexed by sample number minus one. Lengths and loops are in frames, so
    // stereo sample 5 has 240 of them and not 480.
    const int frames[] = {300, 200, 120, 100, 240}, loops[][2] = {{20, 250}, {10, 150}, {5, 100}, {0, 90}, {30, 200}};
    EXPECT_EQ(info.frames, frames[n - 1]) << n;
    EXPECT_EQ(info.loopStart, loops[n - 1][0]) << n;
    EXPECT_EQ(info.loopEnd, loops[n - 1][1]) << n;
    EXPECT_EQ(info.channels, n == 5 ? 2 : 1) << n;
  }
  EXPECT_EQ(GetLE(b, 11630) - 4194304, GetLE(b, 564));
  // The samples end exactly at the end of the file, with no padding and no bytes missing.
  EXPECT_EQ(l.SampleDataStart + GetLE(b, 564), static_cast<int64_t>(b.size()));
  EXPECT_EQ(GetLE(b, 572), (GetLE(b, 560) + 511) / 512);
}

TEST_F(EOSToESiTest, ALargeSourceGoesIntoSeveralBanksWithAllSamples) {
  const ByteBuffer eos = MakeEos(30);
  std::vector<std::string> written;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(EOSToESi(asker, dir.path().string(), eos, nullptr, &written), 2);
  ASSERT_EQ(written.size(), 2u);
  // The number takes the last two of the 16 name columns: 11 letters, 3 spaces and "-2". The first
  // bank keeps its plain name with the trailing spaces dropped.
  EXPECT_EQ(std::filesystem::path(written[1]).filename(), "Source Bank   -2.esi");
  int presets = 0;
  for (const std::string& f : written) {
    const ByteBuffer b = Prefixed(testsupport::ReadBytes(f));
    const EmuBankLayout l = SetE3BankLayout(b);
    EXPECT_GT(GetE3PresetLength(b, 0, l), 0) << f;  // every bank numbers its presets from 0
    // Adds 1 for each preset that has a length. The sum runs over both files, so a preset lost or
    // doubled at the split changes it.
    for (int p = 0; p < 256; ++p) presets += GetE3PresetLength(b, p, l) > 0;
    // A bank cannot reach into another file, so each one carries its own copy of the five samples.
    for (int n = 1; n <= 5; ++n) EXPECT_GT(GetE3ObjectOffset(b, n, 1, l), 0) << f << " sample " << n;
  }
  EXPECT_EQ(presets, 2 + 30);
  const ByteBuffer first = Prefixed(testsupport::ReadBytes(written[0]));
  // The sample data follow the presets, so their start shows how far the first bank was filled
  // before the second was begun.
  EXPECT_GT(SetE3BankLayout(first).SampleDataStart, 220001);
}

// Cancel pressed while the presets are made (and the pause answered No) ends the run: nothing is written,
// the failure says why.
TEST_F(EOSToESiTest, ACancelWhileThePresetsAreMadeWritesNothing) {
  const ByteBuffer eos = MakeEos(0);
  ScriptedPrompter script;
  script.ExpectMessage("Bulk translation paused. Do you want to continue translating?", kNo);
  // The user presses Cancel once the samples are copied.
  struct PressCancel final : StatusSink {
    void Show() override {}
    void Hide() override {}
    void SetText(std::string_view text) override {
      // Raises the flag from inside the running translation, keyed to the wording of its status
      // text. If that text changes, the cancel no longer happens and the test fails.
      if (text.find("Copying Sample") != std::string_view::npos) SetCancelFlag(true);
    }
    void SetPercent(std::string_view) override {}
    void SetCancelVisible(bool) override {}
    void SetLayout(int) override {}
    void PumpEvents() override {}
  } sink;
  script.SetStatusSink(&sink);
  std::string error;
  std::vector<std::string> written;
  PrompterAsker asker(script);
  EXPECT_EQ(EOSToESi(asker, dir.path().string(), eos, &error, &written), 1);
  EXPECT_EQ(error, "cancelled");
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  // Detached before the second build, which uses the same prompter: a sink still attached could
  // raise the cancel flag again. The sink is also a local that is destroyed before the prompter.
  script.SetStatusSink(nullptr);
  EXPECT_EQ(script.remaining(), 0u);
  std::vector<ESiBankImage> banks;
  // The same source now goes through, so the cancel of the earlier run does not carry over.
  EXPECT_EQ(BuildESiBanksFromEOS(asker, eos, banks), Outcome::Done);
  EXPECT_EQ(banks.size(), 1u);
}

TEST_F(EOSToESiTest, BadSourcesWriteNothing) {
  ByteBuffer eos = MakeEos(0);
  // Keeps the 512 bytes in front and only 188 bytes of the bank itself.
  ByteBuffer cut = eos.Slice(0, 700);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(EOSToESi(asker, dir.path().string(), cut), 1);
  EXPECT_EQ(EOSToESi(asker, dir.path().string(), ByteBuffer(2000)), 1);
  // A hostile bank name stays inside the folder.
  const std::string evil = "../../evil      ";
  for (int i = 0; i < 16; ++i) eos[i] = static_cast<uint8_t>(evil[static_cast<size_t>(i)]);
  std::vector<std::string> written;
  // The path characters are no reason to refuse the bank: it is written, under a name that stays
  // in the folder.
  ASSERT_EQ(EOSToESi(asker, dir.path().string(), eos, nullptr, &written), 2);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(std::filesystem::path(written[0]).parent_path(), dir.path());
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  // Exactly one file also proves that the two refused sources above left nothing behind.
  EXPECT_EQ(files, 1u);
}

}  // namespace

namespace {

// Through the probe: an EOS bank file onto a freshly formatted E-mu disk image, checked by the layout-only
// disk checker and read back off the disk.
TEST(EOSToESiProbe, BanksLandInTheDefaultFolder) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // The bank names expected on the disk come from the source's file name without its extension,
  // here 10 letters.
  const std::string eos = (dir / "Big Source.eos").string(), img = (dir / "disk.img").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "eos3", eos, "30"})
                .exitCode,
            0);
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "64M", img}).exitCode, 0);
  ASSERT_EQ(testsupport::Probe({"format", img, "emu"}).exitCode, 0);
  // The checker's findings on the empty disk (the formatter's own) are all it may find afterwards.
  const std::string checker = (testsupport::FixturesDir() / "check_emu.py").string();
  const std::string emptyFindings = testsupport::Run({"python3", checker, img}).err;
  const auto t = testsupport::Probe({"translate", eos, "--target", "209", "--dest", "{" + img + "}"});
  ASSERT_EQ(t.exitCode, 0) << t.err;
  const auto check = testsupport::Run({"python3", checker, img});
  // Comparing the full text makes any additional finding fail, while those of the empty disk
  // cancel out.
  ASSERT_EQ(check.err, emptyFindings);
  EXPECT_NE(check.out.find("\"Default Folder\""), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("\"Big Source\""), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("\"Big Source    -2\""), std::string::npos) << check.out;
  for (const std::string bank : {"Big Source", "Big Source    -2"}) {
    SCOPED_TRACE(bank);
    const std::string out = (dir / "bank.img").string();
    const auto r = testsupport::Probe({"emu-read", "{" + img + "}\\Default Folder\\" + bank, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No Prefixed here, since the bank read off the disk already includes the leading 512 bytes.
    const ByteBuffer b(testsupport::ReadBytes(out));
    const EmuBankLayout l = SetE3BankLayout(b);
    EXPECT_EQ(l.BankType, 3);
    EXPECT_GT(GetE3PresetLength(b, 0, l), 0);
    for (int n = 1; n <= 5; ++n) EXPECT_GT(GetE3ObjectOffset(b, n, 1, l), 0) << n;
    const auto d = testsupport::Probe({"emu-dump", out});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    // 240 frames is the length of sample 5, the last one, so the dump has reached the end of the
    // sample list.
    EXPECT_NE(d.out.find("\"frames\": 240"), std::string::npos) << d.out.substr(0, 2000);
  }
}

}  // namespace
