// The E3/ESi zone from the voices of tests/fixtures/make_emu.py's layered ESi bank ("Layers", preset 1),
// patched per case: pan, loop, filter, keys and the fixed modulation amounts.
#include <gtest/gtest.h>

#include <functional>

#include "formats/emu/e3_bank.h"
#include "model/modulation.h"
#include "samples/fileio.h"
#include "support/test_support.h"
#include "zones/zone_esi.h"

using namespace velunor;

namespace {

// Loads a generated bank, patches a voice of its layered preset and checks the zone read by
// GetKZFromESi. The layout has to be worked out from the image first, because both the preset and
// the sample headers are looked up through it. The reader takes the start of the voices and an
// index, while patches take the voice's own offset, so both must agree on a voice size of 48
// bytes.
struct Bank {
  ByteBuffer image;
  emu::EmuBankLayout layout;
  int64_t preset = 0, voices = 0;
  WaveMap waveMap{1, 4};
};

Bank Load() {
  testsupport::TempDir dir;
  const std::string path = (dir / "b.esi").string();
  EXPECT_EQ(
      testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "esilayers", path}).exitCode, 0);
  Bank b;
  b.image = ByteBuffer(512);
  b.image.append(sfio::LoadWhole(path));
  b.layout = emu::SetE3BankLayout(b.image);
  b.preset = emu::GetE3ObjectOffset(b.image, 1, 0, b.layout);
  // The voices start behind 142 fixed bytes and a list of 4-byte entries whose count is at +53;
  // with two entries they would start at 150.
  b.voices = b.preset + 142 + 4 * int64_t{b.image[b.preset + 53]};
  // These are the samples that the tested voices refer to. Column 2 holds the sample number itself
  // here, not one less as in the EOS test.
  for (int n : {5, 9}) {
    b.waveMap.Set(static_cast<size_t>(n), 0, "/x/" + std::to_string(n) + ".wav");
    b.waveMap.Set(static_cast<size_t>(n), 1, "S" + std::to_string(n));
    b.waveMap.Set(static_cast<size_t>(n), 2, std::to_string(n));
  }
  return b;
}

TEST(ESiZone, VoicesOfTheLayeredPreset) {
  struct Case {
    const char* what;
    int32_t voice;
    std::function<void(ByteBuffer&, int64_t voice)> patch;
    std::function<void(const CKontaktStruct&)> check;
  } cases[] = {
      {"mono sample, pan 0, keys at the map's ends", 0, nullptr,
       [](const CKontaktStruct& k) {
         EXPECT_EQ(k.Pan, -127);
         // The caller passes keys 0 and 87, which count from MIDI note 21, so the window becomes
         // 21..108.
         EXPECT_EQ(k.wInfo.LoKey, 21);
         EXPECT_EQ(k.wInfo.HiKey, 108);
         EXPECT_EQ(k.wInfo.RootKey, 60);
         EXPECT_EQ(k.wInfo.Channels, 1);
         EXPECT_EQ(k.wInfo.LoopType, 2);
         EXPECT_EQ(k.wInfo.LS, 10);
         EXPECT_EQ(k.wInfo.LE, 300);
         EXPECT_EQ(k.wInfo.SE, 399);
         EXPECT_EQ(k.wInfo.SampleNum, 5);
         EXPECT_EQ(k.SampleFileName, "/x/5.wav");
       }},
      {"stereo sample looped from frame 4, pan 64", 1, nullptr,
       [](const CKontaktStruct& k) {
         EXPECT_EQ(k.Pan, 0);
         EXPECT_EQ(k.wInfo.Channels, 2);
         EXPECT_EQ(k.wInfo.LoopEnable, 1);
         EXPECT_EQ(k.wInfo.LS, 4);
         EXPECT_EQ(k.wInfo.LE, 500);
         EXPECT_EQ(k.wInfo.SE, 599);
       }},
      {"pan 127, resonance 15, loop switched off in the voice", 2, nullptr,
       [](const CKontaktStruct& k) {
         // Pan is centred on 64 and stretched to 127: (127 - 64) x 127 / 64 is 125, and 0 gives
         // exactly -127.
         EXPECT_EQ(k.Pan, 125);
         EXPECT_EQ(k.Rez, 8);
         // Switching the loop off has to clear the enable flag, the type and the count together,
         // even if the sample has a loop.
         EXPECT_EQ(k.wInfo.LoopEnable, 0);
         EXPECT_EQ(k.wInfo.LoopType, 0);
         EXPECT_EQ(k.wInfo.numLoops, 0);
       }},
      {"cutoff 255 turns the filter off", 0, [](ByteBuffer& b, int64_t v) { b[v + 12] = 255, b[v + 13] = 7; },
       [](const CKontaktStruct& k) {
         EXPECT_EQ(k.FilterEnable, 0);
         // The resonance of 7 written beside the cutoff is dropped along with the filter.
         EXPECT_EQ(k.Rez, 0);
       }},
      {"ESi filter type 5", 0, [](ByteBuffer& b, int64_t v) { b[v + 45] = 5 << 3; },
       [](const CKontaktStruct& k) {
         // The type sits above the low three bits of its byte, hence the shift in the patch: type
         // 5 is stored as 40.
         EXPECT_EQ(k.FilterEnable, 1);
         EXPECT_EQ(k.FilterType, 2);
         EXPECT_EQ(k.Poles, 2);
       }},
      {"ESi filter type 1", 0, [](ByteBuffer& b, int64_t v) { b[v + 45] = 1 << 3; },
       [](const CKontaktStruct& k) {
         EXPECT_EQ(k.FilterType, 0);
         EXPECT_EQ(k.Poles, 4);
       }},
      {"fine tune, mono, no key tracking", 0, [](ByteBuffer& b, int64_t v) { b[v + 41] = 0xC0, b[v + 47] = 6; },
       [](const CKontaktStruct& k) {
         // The voice's -64/64 semitone and the sample's own -96/64 (the fixture's): -250 cents in all.
         EXPECT_EQ(k.wInfo.CoarseTune, -2);
         EXPECT_EQ(k.wInfo.FineTune, -50);
         // Mono mode and key tracking come from the same byte; the 6 in the patch sets two of its
         // bits.
         EXPECT_EQ(k.MonoMode, 1);
         EXPECT_EQ(k.KeyTrack, 0);
       }},
      {"fixed amounts: velocity to cutoff folds, LFO to pitch routes", 0,
       [](ByteBuffer& b, int64_t v) { b[v + 32] = 40, b[v + 36] = 0xF6; },
       [](const CKontaktStruct& k) {
         // Velocity to cutoff has a field of its own in the zone, while LFO to pitch becomes an
         // entry in the modulation list. 0xF6 is -10, so the sign has to survive.
         EXPECT_EQ(k.VelFilter, 40);
         bool lfo = false;
         for (const CMod& m : k.GetAllMods())
           lfo = lfo || (m.SrcType == modsrc::kLFO1 && m.DestType == moddest::kPitch && m.Amt == -10);
         EXPECT_TRUE(lfo);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bank b = Load();
    const int64_t voice = b.voices + 48 * int64_t{c.voice};
    // Cases without a patch hold an empty std::function, and calling that would throw.
    if (c.patch) c.patch(b.image, voice);
    c.check(GetKZFromESi(b.image, b.waveMap, b.preset, b.voices, c.voice, b.layout, 0, 87, 0, 127));
  }
}

TEST(ESiZone, SampleWithoutDataGivesNoZone) {
  Bank b = Load();
  // Sample 9's table entry below the data bias: the sample is absent.
  PutLE(b.image, b.layout.SampleTableOffset + 4 * 9, 0x3FFFFF, 4);
  // A header position of 0 stands for an absent sample, so it must be tested before it is used as
  // an offset.
  EXPECT_EQ(ESiSampleHeader(b.image, 9, b.layout), 0);
  // Voice 1 plays sample 9, which still has its row in waveMap. The refusal therefore comes from
  // the bank's table, not from a missing name.
  EXPECT_LT(GetKZFromESi(b.image, b.waveMap, b.preset, b.voices, 1, b.layout, 0, 87, 0, 127).wInfo.SampleNum, 0);
}

}  // namespace
