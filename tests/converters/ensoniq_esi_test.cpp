// Ensoniq instruments into E3X banks and E3/E3X/ESi banks back into instruments: presets per layer pair,
// shared samples stored once, sample frames and loops, the round trip onto a volume, and the directory plan.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "formats/emu/e3_bank.h"
#include "converters/ensoniq_esi.h"
#include "formats/emu/esi_make.h"
#include "formats/ensoniq/ensoniq_builder.h"
#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/key_values.h"
#include "foundation/files.h"
#include "foundation/names.h"
#include "foundation/templates.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;

namespace {

namespace fs = std::filesystem;

// Builds small Ensoniq instruments in memory, converts them into ESi banks and back, and checks
// the results down to single bytes. The helpers feed one chain: Info and Data describe and fill a
// wavesample, ThreeLayers gathers three of them into an image, and Samples and Words turn a bank's
// little-endian frames and the big-endian source into vectors that compare directly. PresetBank
// instead assembles a bank by hand, for the test that spreads many presets over directories. SetUp
// has to set the template path first, because PresetBank reads templates while it builds.
class EnsoniqESi : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    SetEnsoniqReplaceAnswer("");
  }
  void TearDown() override { SetTemplateFilePath({}); }

  // Describes a mono 44.1 kHz wavesample over a key range and the full velocity range. The loop
  // scales with the length: 400 frames give a loop from 100 to 392, the values the bank tests look
  // for.
  static SampleInfo Info(const std::string& name, int lo, int hi, int32_t frames) {
    SampleInfo i;
    i.Name = name;
    i.InstName = "PIANO";
    i.Channels = 1;
    i.SampleRate = 44100;
    i.LoKey = static_cast<uint8_t>(lo);
    i.HiKey = static_cast<uint8_t>(hi);
    i.LoVel = 0;
    i.HiVel = 127;
    i.RootKey = 60;
    i.numLoops = 1;
    i.SS = 0;
    i.SE = frames;
    i.LS = frames / 4;
    i.LE = frames - 8;
    return i;
  }
  // 16-bit big-endian words that differ per sample.
  static ByteBuffer Data(int32_t frames, int seed) {
    ByteBuffer d(static_cast<size_t>(2 * frames));
    // The mask keeps each word in 0 to 32767, so the sign bit is never set. Seed 1 starts 1000,
    // 1037, 1074; different seeds keep two waves from passing for the same data.
    for (int32_t f = 0; f < frames; ++f) PutBE(d, 2 * f, (f * 37 + seed * 1000) & 0x7FFF, 2);
    return d;
  }
  // Three layers over keys 36-59 (wavesamples 1, 2, 3); layer 2 also plays wavesample 1 on keys 60-72.
  static ByteBuffer ThreeLayers() {
    ByteBuffer image(11);
    WavesampleOverrides o;
    for (int n = 0; n < 3; ++n) {
      o.Clear();
      // Lengths of 400, 480 and 560 frames tell the waves apart by size as well. The number
      // returned counts wavesamples from 1, while layers count from 0.
      EXPECT_EQ(AddEnsoniqWavesample(image, Data(400 + 80 * n, n), Info("WAVE" + std::to_string(n + 1), 36, 59, 400 + 80 * n), o),
                n + 1);
    }
    const int64_t l2 = LayerOffset(image, 2);
    // The layer's key table starts 6 bytes in, with two bytes per key, and is indexed by the MIDI
    // key itself: key 60 is at l2 + 126. Setting the byte to 1 points the key at wavesample 1
    // without adding any data.
    for (int k = 60; k <= 72; ++k) image[l2 + 6 + 2 * k] = 1;
    return image;
  }
  // The frames of every sample of a bank image by sample number, little-endian words from object offset 97.
  static std::map<int32_t, std::vector<int16_t>> Samples(const ByteBuffer& bank) {
    std::map<int32_t, std::vector<int16_t>> out;
    const emu::EmuBankLayout layout = emu::SetE3BankLayout(bank);
    for (int32_t n = 1; n < 1000; ++n) {
      const int64_t u = emu::GetE3ObjectOffset(bank, n, 1, layout);
      // A number with no sample is skipped and the search goes on, so a gap does not end it.
      if (u <= 0) continue;
      const emu::EmuSampleInfo s = emu::GetEmuSampleInfo(bank, u, false);
      std::vector<int16_t> words;
      for (int64_t f = 0; f < s.frames; ++f) words.push_back(static_cast<int16_t>(GetWordLE(bank, u + 97 + 2 * f)));
      out[n] = words;
    }
    return out;
  }
  static std::vector<int16_t> Words(const ByteBuffer& be) {
    std::vector<int16_t> w;
    // The bound drops an odd last byte instead of reading past the end. The cast to int16_t gives
    // the same element type as Samples, so the two can be compared as they are.
    for (int64_t i = 0; i + 1 < static_cast<int64_t>(be.size()); i += 2) w.push_back(static_cast<int16_t>(GetWordBE(be, i)));
    return w;
  }
};

TEST_F(EnsoniqESi, LayerPairsBecomePresetsAndSharedDataIsStoredOnce) {
  const ByteBuffer efe = ThreeLayers();
  std::string name;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const ByteBuffer bank = BuildESiBankFromEnsoniq(asker, efe, &name).value();
  EXPECT_EQ(name, "PIANO");
  const emu::EmuBankLayout layout = emu::SetE3BankLayout(bank);
  EXPECT_EQ(layout.BankType, 2);  // the E3X type text stays
  EXPECT_EQ(bank.Slice(528, 16).ToString(), "PIANO           ");

  // The third argument picks the kind of object: 0 for presets, which count from 0, and 1 for
  // samples, which count from 1. An absent object has offset 0, as the check for preset 2 expects.
  const int64_t p0 = emu::GetE3ObjectOffset(bank, 0, 0, layout), p1 = emu::GetE3ObjectOffset(bank, 1, 0, layout);
  ASSERT_GT(p0, 0);
  ASSERT_GT(p1, 0);
  EXPECT_EQ(emu::GetE3ObjectOffset(bank, 2, 0, layout), 0);
  EXPECT_EQ(bank.Slice(p0, 16).ToString(), "PIANO           ");
  EXPECT_EQ(bank.Slice(p1, 16).ToString(), "!piano 1        ");

  // Preset 0: one voice over 36-59 with both layers; preset 1: two runs, 36-59 and 60-72.
  EXPECT_EQ(bank[p0 + 53], 1);
  EXPECT_EQ(bank[p1 + 53], 2);
  // Byte 53 counts the voices; the 88 bytes from 54 give each key from MIDI 21 upwards its voice
  // index, with 255 for a key that plays nothing. MIDI 60 is k = 39: voice 1 in preset 1, none in
  // preset 0.
  for (int k = 0; k < 88; ++k) {
    const int midi = k + 21;
    EXPECT_EQ(bank[p0 + 54 + k], midi >= 36 && midi <= 59 ? 0 : 255) << midi;
    EXPECT_EQ(bank[p1 + 54 + k], midi >= 36 && midi <= 59 ? 0 : (midi >= 60 && midi <= 72) ? 1 : 255) << midi;
  }
  // Voice entries of 4 bytes follow the key table, at 54 + 88 = 142. Their bytes 2 and 3 are the
  // zone indexes of the first and second layer; 255 marks a missing second layer, as in preset 1.
  EXPECT_EQ(bank[p0 + 142 + 2], 0);
  EXPECT_EQ(bank[p0 + 142 + 3], 1);
  EXPECT_EQ(bank[p1 + 142 + 3], 255);
  // Zones of 48 bytes lie behind the voice entries, so where they start depends on the voice
  // count: 142 + 4 = 146 in preset 0, 142 + 8 = 150 in preset 1.
  const auto zoneSample = [&](int64_t preset, int zone) {
    return emu::GetE3SampleNumber(bank, preset + 142 + 4 * int64_t{bank[preset + 53]} + 48 * zone, layout.BankType);
  };
  EXPECT_EQ(zoneSample(p0, 0), 1);
  EXPECT_EQ(zoneSample(p0, 1), 2);
  EXPECT_EQ(zoneSample(p1, 0), 3);
  EXPECT_EQ(zoneSample(p1, 1), 1);  // the shared wavesample's data, stored once

  const auto samples = Samples(bank);
  ASSERT_EQ(samples.size(), 3u);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(samples.at(n + 1), Words(Data(400 + 80 * n, n))) << n;
  // Loop points come back as the wavesample had them; objects end in three zero bytes after the data.
  const int64_t u1 = emu::GetE3ObjectOffset(bank, 1, 1, layout);
  const emu::EmuSampleInfo s1 = emu::GetEmuSampleInfo(bank, u1, false);
  EXPECT_EQ(s1.loopStart, 100);
  EXPECT_EQ(s1.loopEnd, 392);
  EXPECT_EQ(s1.rate, 44100);
  // Sample 1 takes a 97-byte head, 400 frames of 2 bytes and 3 closing zeros, 900 bytes in all,
  // and sample 2 must follow without a gap.
  EXPECT_EQ(emu::GetE3ObjectOffset(bank, 2, 1, layout), u1 + 97 + 800 + 3);
  // Header totals and the sample-end word agree with the data.
  const int64_t total = static_cast<int64_t>(bank.size()) - layout.SampleDataStart;
  // Both words must cover everything from SampleDataStart to the end of the bank; the second one
  // is stored with the bias added.
  EXPECT_EQ(GetDWordLE(bank, 564), total);
  EXPECT_EQ(GetDWordLE(bank, 11630), emu::kESiSampleBias + total);
}

TEST_F(EnsoniqESi, UnnamedWavesamplesTakeTheInstrumentName) {
  ByteBuffer image(11);
  WavesampleOverrides o;
  // The name is empty but InstName is still PIANO, so the sample's name has to be made from the
  // instrument name and the wavesample number, padded to 16 characters.
  SampleInfo info = Info("", 21, 108, 100);
  ASSERT_EQ(AddEnsoniqWavesample(image, Data(100, 1), info, o), 1);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const ByteBuffer bank = BuildESiBankFromEnsoniq(asker, image).value();
  const emu::EmuBankLayout layout = emu::SetE3BankLayout(bank);
  const int64_t u = emu::GetE3ObjectOffset(bank, 1, 1, layout);
  ASSERT_GT(u, 0);
  EXPECT_EQ(bank.Slice(u + 1, 16).ToString(), "PIANO 1         ");
}

TEST_F(EnsoniqESi, WritesAnEsiFileAndRefusesADamagedInstrument) {
  std::string written;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // A return of 2 means the bank was written, 1 that the instrument was refused. The caller passes
  // only a folder; the file name comes from the instrument.
  ASSERT_EQ(EnsoniqtoESi(asker, dir.path().string(), ThreeLayers(), false, nullptr, &written), 2);
  EXPECT_EQ(fs::path(written).filename(), "PIANO.esi");
  ByteBuffer file;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), written, file), 0);
  EXPECT_EQ(file.Slice(0, 11).ToString(), "EMULATOR 3X");
  // The reader written from the layout alone sees the two presets, their key runs and the three samples.
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "read_esi.py").string(), written});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"name\": \"PIANO           \", \"runs\": [[36, 59, 0]]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"name\": \"!piano 1        \", \"runs\": [[36, 59, 0], [60, 72, 1]]"), std::string::npos);
  for (const char* frames : {"\"frames\": 400, \"loop_start\": 100, \"loop_end\": 392", "\"frames\": 480", "\"frames\": 560"})
    EXPECT_NE(r.out.find(frames), std::string::npos) << frames;
  // Four zones share three samples, so a number 4 would mean that wavesample 1 had been stored
  // twice.
  EXPECT_EQ(r.out.find("\"number\": 4,"), std::string::npos);

  ByteBuffer broken = ThreeLayers();
  broken.resize(1400);  // the layers and wavesamples are gone
  std::string error;
  // A folder of its own keeps the PIANO.esi written above out of the last check.
  EXPECT_EQ(EnsoniqtoESi(asker, (dir / "out").string(), broken, false, &error), 1);
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(dir / "out" / "PIANO.esi"));
}

TEST_F(EnsoniqESi, BankBackToInstrumentsKeepsKeysAndData) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const ByteBuffer bank = BuildESiBankFromEnsoniq(asker, ThreeLayers()).value();
  // One instrument comes back for each preset, so the two presets give two separate images.
  const std::vector<MadeEnsoniqInstrument> back = BuildEnsoniqFromESi(asker, bank).value();
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].name, "PIANO");
  for (const MadeEnsoniqInstrument& inst : back) EXPECT_EQ(CheckEnsoniqFileImage(inst.image), "") << inst.name;

  // Instrument 0: wavesamples 1 and 2 over 36-59 with the data of samples 1 and 2.
  const ByteBuffer& a = back[0].image;
  std::map<int, std::pair<int, int>> keys;
  for (int n = 1; n <= 127; ++n) {
    if (!Present(WavesampleOffset(a, n))) continue;
    EnsoniqWavesampleInfo wi;
    ReadEnsoniqWavesampleInfo(a, n, wi);
    keys[n] = {wi.LowKey, wi.HighKey};
  }
  // The count is checked first because keys[1] would insert an empty pair if the wavesample were
  // missing.
  ASSERT_EQ(keys.size(), 2u);
  // Key indexes count from MIDI 21.
  EXPECT_EQ(keys[1], std::make_pair(36 - 21, 59 - 21));
  EXPECT_EQ(keys[2], std::make_pair(36 - 21, 59 - 21));
  const auto dataOf = [](const ByteBuffer& img, int n) {
    const int64_t w = WavesampleOffset(img, n);
    // The stored length includes the 288-byte header, which is taken off to leave the frames
    // alone.
    const int64_t size = GetEnsoniqLength(img, w);
    return Words(img.Slice(w + 288, size - 288));
  };
  // Data are padded to 16 bytes by the builder: compare the frames that were there.
  for (int n = 1; n <= 2; ++n) {
    const auto expect = Words(Data(400 + 80 * (n - 1), n - 1));
    auto got = dataOf(a, n);
    // Checked before the resize, which would otherwise fill up a result that is too short with
    // zeros.
    ASSERT_GE(got.size(), expect.size());
    got.resize(expect.size());
    EXPECT_EQ(got, expect) << n;
  }
  // Instrument 1: sample 3 on 36-59 and sample 1 on 60-72.
  const ByteBuffer& b = back[1].image;
  EnsoniqWavesampleInfo w1, w2;
  ReadEnsoniqWavesampleInfo(b, 1, w1);
  ReadEnsoniqWavesampleInfo(b, 2, w2);
  EXPECT_EQ(std::make_pair(w1.LowKey, w1.HighKey), std::make_pair(36 - 21, 59 - 21));
  EXPECT_EQ(std::make_pair(w2.LowKey, w2.HighKey), std::make_pair(60 - 21, 72 - 21));
  // Sample 1 is shared in the bank, but each image carries its own copy: wavesample 2 here must
  // hold the same frames as wavesample 1 of the first instrument.
  auto got = dataOf(b, 2);
  const auto expect = Words(Data(400, 0));
  ASSERT_GE(got.size(), expect.size());
  got.resize(expect.size());
  EXPECT_EQ(got, expect);
}

// A bank of n presets, each one voice over keys 21-108 playing sample 1.
ByteBuffer PresetBank(int presets) {
  ByteBuffer image = emu::BuildEmptyESiBank(3);
  for (size_t i = 0; i < 16; ++i) image[static_cast<int64_t>(i)] = static_cast<uint8_t>("MANY            "[i]);
  ByteBuffer zone;
  EXPECT_GE(GetTemplate(zone, "ESIZ"), 0);
  zone.resize(48);
  zone[0] = 39;
  emu::SetE3SampleNumber(zone, 0, 1, 3);
  int64_t bytes = 0;
  for (int p = 0; p < presets; ++p) {
    // 194 bytes: the fixed part up to 142, one 4-byte voice entry, and one 48-byte zone at 146.
    ByteBuffer pr(142 + 4 + 48);
    const std::string name = "Preset " + std::to_string(p);
    for (size_t i = 0; i < 16; ++i) pr[static_cast<int64_t>(i)] = static_cast<uint8_t>(i < name.size() ? name[i] : ' ');
    pr[53] = 1;
    for (int k = 0; k < 88; ++k) pr[54 + k] = 0;
    // The voice plays zone 0 on its first layer and has no second layer.
    pr[142] = 0, pr[143] = 0, pr[144] = 0, pr[145] = 255;
    pr.Write(146, zone.View(0, 48));
    image.append(pr);
    bytes += static_cast<int64_t>(pr.size());
    // The table takes the running end of the presets, so the size must be added before the call:
    // 194 for preset 0, 388 for preset 1.
    emu::SetESiPresetEnd(image, p, bytes);
  }
  // Taken before the sample object is appended, so that it marks where the sample data begins.
  const int64_t dataStart = static_cast<int64_t>(image.size());
  ByteBuffer obj;
  EXPECT_GE(GetTemplate(obj, "ESP2"), 0);
  obj.resize(97);
  PutLE(obj, 29, 96 + 200);
  PutLE(obj, 37, 96);
  PutLE(obj, 45, 96 + 180);
  PutLE(obj, 53, 44100);
  obj.resize(97 + 200 + 3);
  // Sample 1 lies at the very front of the sample data, so its table word is the bias with nothing
  // added.
  PutLE(image, emu::kESiSampleTable + 4, emu::kESiSampleBias);
  image.append(obj);
  emu::SetESiBankTotals(image, dataStart, static_cast<int64_t>(obj.size()));
  return image;
}

TEST_F(EnsoniqESi, ManyPresetsOnAVolumeGoIntoNumberedDirectories) {
  BatchPrompter batch;
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "build",
                                   dir.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  struct Case {
    int presets;
    bool spread;
  };
  // The two counts sit on either side of the limit: 38 instruments still fit into one directory,
  // 39 do not.
  for (const Case& c : {Case{38, false}, Case{39, true}}) {
    SCOPED_TRACE(c.presets);
    // Each case starts from a fresh copy of the volume; otherwise the second would find the 38
    // instruments of the first in NEW.
    fs::copy_file(dir / "vol.img", dir / "work.img", fs::copy_options::overwrite_existing);
    const std::string work = "{" + (dir / "work.img").string() + "}\\NEW";
    int32_t folder = 0;
    std::vector<std::string> written;
    PrompterAsker asker(batch);
    ASSERT_EQ(ESiToEnsoniq(asker, work, PresetBank(c.presets), folder, false, &written), 2);
    ASSERT_EQ(written.size(), static_cast<size_t>(c.presets));
    const auto check = testsupport::Run(
        {"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "checkflat", (dir / "work.img").string()});
    ASSERT_EQ(check.exitCode, 0) << check.err;
    const auto kv = ensoniq_test::KeyValues(check.out);
    if (!c.spread) {
      EXPECT_EQ(written.front().find("EMU ESI"), std::string::npos);
    } else {
      // The base is ten characters ("MAN" and the kind word); the directories hold 38 and 1 instruments.
      EXPECT_NE(written[37].find(" 1\\"), std::string::npos) << written[37];
      // Index 38 is the 39th instrument, the first one that no longer fits into directory 1.
      EXPECT_NE(written[38].find(" 2\\"), std::string::npos) << written[38];
    }
    std::vector<std::string> counts;
    for (const auto& [k, v] : kv) {
      if (k.rfind("dir:", 0) == 0 && k.find("EMU ESI") != std::string::npos) counts.push_back(k + "=" + v);
      // NEW itself holds the two numbered directories when the instruments are spread, and the 38
      // instruments when they are not.
      if (k == "dir:NEW:count") {
        EXPECT_EQ(v, c.spread ? "2" : "38");
      }
    }
    if (c.spread) {
      EXPECT_EQ(kv.at("dir:NEW\\MANEMU ESI 1:count"), "38") << check.out;
      EXPECT_EQ(kv.at("dir:NEW\\MANEMU ESI 2:count"), "1") << check.out;
      EXPECT_EQ(kv.count("dir:NEW\\MANEMU ESI 3:count"), 0u);
    } else {
      EXPECT_TRUE(counts.empty()) << check.out;
    }
  }
}

}  // namespace
