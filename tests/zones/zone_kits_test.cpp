// The drum-kit zone readers: a Battery cell's layers (keys from the cell, velocities from each layer, the
// single-precision tune and pitch-envelope products, the status bits, the search position the pan lookup
// moves) and LM4 kit lines (line ends, field counts, the low-velocity floor, the wave-map entry found by
// the file name of its source sample).
#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/zone_lm4.h"
#include "zones/zone_battery.h"

namespace {

using namespace velunor;
namespace ts = testsupport;
using wavfixture::WriteWav;

struct Layer {
  size_t cell, layer;
};
std::vector<Layer> Layers(const std::string& kit) {
  std::vector<Layer> out;
  ForEachBatteryLayer(kit, [&](size_t c, size_t l) { out.push_back({c, l}); });
  return out;
}

TEST(BatteryZone, ThreeLayersOfACellTakeItsKeysAndTheirOwnVelocities) {
  const ts::TempDir dir;
  WriteWav(dir / "kick.wav", 400, true);
  const std::string sample = (dir / "kick.wav").string();
  const std::string kit =
      "<BatteryKit>\n<SampleSlot index=\"0\" status=\"258\" lowKey=\"36\" highKey=\"38\" rootKey=\"37\" "
      "pitch=\"8\" volume=\"0.5\" layerVolume=\"1\" pan=\"0.25\" vattack=\"10\" vdecay=\"20\" vsustain=\"100\" "
      "vrelease=\"30\" pamount=\"8\">\n"
      "<Layer><Sample file=\"kick.wav\" lowVelo=\"0\" highVelo=\"40\"/></Layer>\n"
      "<Layer><Sample file=\"kick.wav\" lowVelo=\"41\" highVelo=\"90\"/></Layer>\n"
      "<Layer><Sample file=\"kick.wav\" lowVelo=\"91\" highVelo=\"127\"/></Layer>\n</SampleSlot>\n"
      "<SampleSlot index=\"1\" status=\"0\" lowKey=\"40\" highKey=\"40\" pitch=\"1\">\n"
      "<Layer><Sample file=\"kick.wav\" lowVelo=\"0\" highVelo=\"127\"/></Layer>\n</SampleSlot>\n</BatteryKit>\n";
  const auto layers = Layers(kit);
  ASSERT_EQ(layers.size(), 4u);
  EXPECT_EQ(BatteryLayerFile(kit, layers[0].layer), "kick.wav");
  const int vel[3][2] = {{0, 40}, {41, 90}, {91, 127}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const CKontaktStruct z = GetKZFromBattery(kit, 5, sample, layers[static_cast<size_t>(i)].cell,
                                              layers[static_cast<size_t>(i)].layer);
    EXPECT_EQ(z.wInfo.LoKey, 36);
    EXPECT_EQ(z.wInfo.HiKey, 38);
    EXPECT_EQ(z.wInfo.LoVel, vel[i][0]);
    EXPECT_EQ(z.wInfo.HiVel, vel[i][1]);
    EXPECT_EQ(z.wInfo.RootKey, 37);
    EXPECT_EQ(z.wInfo.SampleNum, 5);
    EXPECT_EQ(z.wInfo.CoarseTune, 36);
    EXPECT_EQ(z.wInfo.FineTune, 0);
    EXPECT_EQ(z.wInfo.LoopType, 2);
    EXPECT_EQ(z.Volume, 2);  // 3 x 0.5 x 1, halves to even
    EXPECT_EQ(z.Pan, 63);
    EXPECT_EQ(z.AmpEnv_Sustain, 100);
    EXPECT_EQ(z.PitchEnv_Enable, 1);
    EXPECT_EQ(z.PitchEnv_Amt, 127);
    EXPECT_EQ(z.KeyTrack, 0);
  }
  // Status 0: no envelopes of its own, key tracking off, no tune.
  const CKontaktStruct plain = GetKZFromBattery(kit, 0, sample, layers[3].cell, layers[3].layer);
  const CKontaktStruct fresh;
  EXPECT_EQ(plain.KeyTrack, 0);
  EXPECT_EQ(plain.KeyTrackAmt, 0);
  EXPECT_EQ(plain.AmpEnv_Attack, fresh.AmpEnv_Attack);
  EXPECT_EQ(plain.AmpEnv_Decay, fresh.AmpEnv_Decay);
  EXPECT_EQ(plain.AmpEnv_Release, fresh.AmpEnv_Release);
  EXPECT_EQ(plain.PitchEnv_Enable, 0);
  EXPECT_EQ(plain.wInfo.CoarseTune, 0);
  EXPECT_EQ(plain.wInfo.LoKey, 40);
}

TEST(BatteryZone, TuneAndPitchEnvelopeProducts) {
  struct Row {
    double v;
    int32_t cents, amount;
  };
  for (const Row& r : {Row{1, 0, 0}, Row{8, 3600, 127}, Row{2, 514, 18}, Row{0.5, -1542, -54}, Row{0.125, 0, 0}}) {
    EXPECT_EQ(BatteryPitchToCents(r.v), r.cents) << r.v;
    EXPECT_EQ(BatteryPitchEnvelopeAmount(r.v), r.amount) << r.v;
  }
}

TEST(BatteryZone, ACellWithoutPanSearchesTheEnvelopeFromTheStart) {
  const ts::TempDir dir;
  WriteWav(dir / "s.wav", 100);
  // The only envelope keys lie before the cell: without "pan=" in the cell the search starts again at the
  // beginning of the text and finds them.
  const std::string kit = "<Globals vattack=\"0\" vsustain=\"77\"/>\n<SampleSlot index=\"0\" status=\"2\">"
                          "<Layer><Sample file=\"s.wav\"/></Layer></SampleSlot>";
  const auto layers = Layers(kit);
  ASSERT_EQ(layers.size(), 1u);
  const CKontaktStruct z = GetKZFromBattery(kit, 0, (dir / "s.wav").string(), layers[0].cell, layers[0].layer);
  EXPECT_EQ(z.AmpEnv_Sustain, 77);
  EXPECT_EQ(z.Pan, 0);
}

TEST(LM4Zone, LinesSplitAtEveryLineEndAndOnlyFifteenFieldsCount) {
  const auto lines = SplitLM4Kit("a,b\r\nc,d,e\nf\rg,h");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], (std::vector<std::string>{"c", "d", "e"}));
  EXPECT_EQ(lines[2], (std::vector<std::string>{"f"}));
  EXPECT_EQ(SplitLM4Kit("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\r\n")[0].size(), kLM4Fields);
}

TEST(LM4Zone, ALineBecomesAZoneOverTheEntryOfItsFile) {
  const ts::TempDir dir;
  ts::fs::create_directories(dir / "Drums");
  WriteWav(dir / "Drums" / "Snare.wav", 300);
  WaveMap map(0, 4);
  // A converting target: column 0 holds the source, column 3 the converted file.
  map.Set(0, 0, (dir / "Drums" / "Kick.wav").string());
  map.Set(0, 3, "/card/smpl0001.wav");
  map.Set(1, 0, (dir / "Drums" / "Snare.wav").string());
  map.Set(1, 3, "/card/smpl0002.wav");
  struct Row {
    std::string low;
    int32_t expected;
  };
  for (const Row& r : {Row{"1", 0}, Row{"3", 0}, Row{"4", 4}, Row{"20x", 20}, Row{"x", 0}}) {
    const auto fields = SplitLM4Kit("n,0,0,38.6,0,Drums\\snare.WAV," + r.low + ",100,36,40,0,0,0,0,0")[0];
    const CKontaktStruct z = GetKZFromLM4(fields, map, dir.path().string(), 0);
    EXPECT_EQ(z.wInfo.SampleNum, 1) << r.low;
    EXPECT_EQ(z.wInfo.LoVel, r.expected) << r.low;
    EXPECT_EQ(z.wInfo.HiVel, 100);
    EXPECT_EQ(z.wInfo.LoKey, 36);
    EXPECT_EQ(z.wInfo.HiKey, 40);
    EXPECT_EQ(z.wInfo.RootKey, 39);
    EXPECT_EQ(z.wInfo.Name, "Snare");
    EXPECT_EQ(z.SampleFileName, (dir / "Drums" / "Snare.wav").string());
  }
  // A file no entry has: no sample.
  const auto missing = SplitLM4Kit("n,0,0,60,0,Drums\\Tom.wav,0,127,0,127,0,0,0,0,0")[0];
  EXPECT_LT(GetKZFromLM4(missing, map, dir.path().string(), 0).wInfo.SampleNum, 0);
}

}  // namespace
