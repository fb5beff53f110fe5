// Layers and velocity zones of .gig regions: the fitting table, the zone hand-out with halving, the flat
// and plane twins, and the region record steps (blank links, sizes, per-key records).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "formats/giga/gigkeymap.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/notes.h"
#include "foundation/question.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;

namespace {

class GigaKeyMaps : public ::testing::Test {
 protected:
  void SetUp() override { SetTemplateFilePath(testsupport::BinDir() / "sampler.dat"); }
  void TearDown() override { SetTemplateFilePath({}); }

  ByteBuffer Region(int lo = 60, int hi = 64) {
    ByteBuffer r, s, t;
    LoadGigaRegionTemplates(r, s, t);
    r[20] = static_cast<uint8_t>(lo);
    r[22] = static_cast<uint8_t>(hi);
    return r;
  }
  static std::vector<std::array<int, 4>> Definitions(const ByteBuffer& r) {
    std::vector<std::array<int, 4>> out;
    for (int k = 0; k < 5; ++k)
      if (r[108 + 8 * k]) out.push_back({r[108 + 8 * k], r[109 + 8 * k], r[110 + 8 * k], r[111 + 8 * k]});
    return out;
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  // The asker the pool entries and region records are written for (their status goes nowhere).
  BatchPrompter askerPrompter_;
  PrompterAsker asker_{askerPrompter_};
};

int Lines(const std::string& alerts) {
  int n = 0;
  for (size_t p = alerts.find("\r\n"); p != std::string::npos; p = alerts.find("\r\n", p + 2)) ++n;
  return n;
}

TEST_F(GigaKeyMaps, FittingRoundsCountsAndWritesDefinitions) {
  struct Row {
    int layers, zones, mode;
    int wantLayers, wantZones, subRegions, alerts;
    std::vector<std::array<int, 4>> definitions;
  };
  const std::vector<Row> rows = {
      {3, 3, kAllMono, 4, 4, 16, 0, {{129, 2, 0, 3}, {130, 2, 2, 12}}},
      {1, 20, kAllStereo, 1, 16, 32, 2, {{128, 1, 0, 1}, {130, 4, 1, 30}}},
      {8, 5, kAllMono, 8, 4, 32, 1, {{129, 3, 0, 7}, {130, 2, 3, 24}}},
      {1, 1, kAllMono, 1, 1, 1, 0, {}},
      {1, 6, kMixedChannels, 1, 8, 8, 0, {{130, 3, 0, 7}}},
      {2, 2, kAllStereo, 2, 2, 8, 0, {{128, 1, 0, 1}, {129, 1, 1, 2}, {130, 1, 2, 4}}},
      {10, 1, kAllMono, 8, 1, 8, 1, {{129, 3, 0, 7}}},
      {1, 40, kAllMono, 1, 32, 32, 1, {{130, 5, 0, 31}}},
      {4, 12, kAllStereo, 4, 4, 32, 2, {{128, 1, 0, 1}, {129, 2, 1, 6}, {130, 2, 3, 24}}},
  };
  for (const Row& r : rows) {
    ByteBuffer region = Region();
    int32_t layers = r.layers, zones = r.zones;
    std::string alerts;
    FitGigaDimensionCounts(region, layers, zones, r.mode, alerts);
    const std::string name = std::to_string(r.layers) + "x" + std::to_string(r.zones) + " mode " + std::to_string(r.mode);
    EXPECT_EQ(layers, r.wantLayers) << name;
    EXPECT_EQ(zones, r.wantZones) << name;
    EXPECT_EQ(region[104], r.subRegions) << name;
    EXPECT_EQ(Lines(alerts), r.alerts) << name << ": " << alerts;
    EXPECT_EQ(Definitions(region), r.definitions) << name;
  }
  // The alerts name the region's keys.
  ByteBuffer region = Region(60, 71);
  int32_t layers = 9, zones = 1;
  std::string alerts;
  FitGigaDimensionCounts(region, layers, zones, kAllMono, alerts);
  EXPECT_EQ(alerts.rfind("Too many Layers: 9 at ", 0), 0u) << alerts;
  EXPECT_NE(alerts.find(" at " + NoteName(60) + "-" + NoteName(71) + "\r\n"), std::string::npos) << alerts;
}

TEST_F(GigaKeyMaps, ZonesAreHandedOutWithHalving) {
  GigaKeyMap map(3, 4);
  for (int v = 0; v < 128; ++v) map.at(0, v, 60, 0) = v < 64 ? 5 : 6;
  // Fitted to four zones: the first run is halved twice, the last never.
  GigaSplitState state(4);
  CountGigaVelocityRuns(state, map, 4, 60);
  EXPECT_EQ(state.SplitsAvailable[0], 2);
  ByteBuffer sub;
  std::vector<int32_t> tops;
  for (int z = 0; z < 4; ++z) {
    int32_t layer = -1;
    tops.push_back(GetNextGigaVelocityRange(state, map, 60, 0, layer, sub));
    EXPECT_EQ(layer, 0);
  }
  EXPECT_EQ(tops, (std::vector<int32_t>{31, 47, 63, 127}));
  EXPECT_EQ(sub.size(), 204u);

  // One run: every zone ends at 127; a layer number past those with samples lands on an empty layer.
  for (int v = 0; v < 128; ++v) map.at(0, v, 61, 2) = 7;
  GigaSplitState one(4);
  CountGigaVelocityRuns(one, map, 4, 61);
  int32_t layer = -1;
  for (int z = 0; z < 4; ++z) EXPECT_EQ(GetNextGigaVelocityRange(one, map, 61, 0, layer, sub), 127);
  EXPECT_EQ(layer, 2);
  EXPECT_EQ(GetNextGigaVelocityRange(one, map, 61, 1, layer, sub), 127);
  EXPECT_EQ(layer, 0);

  // Counting: layers with a sample, the first cell of the last such layer, the most runs.
  map.at(0, 100, 61, 3) = 9;
  ByteBuffer region = Region();
  int32_t first = -1, layers = 0, zones = 0;
  std::string alerts;
  CountGigaLayersAndVelocities(map, 61, region, first, layers, zones, kAllMono, alerts);
  EXPECT_EQ(layers, 2);
  EXPECT_EQ(first, 9);
  EXPECT_EQ(zones, 4);  // 3 runs on layer 3, fitted to 4

  // The plane twin counts cells above 0; the flat twin mirrors the plane-0 walk.
  for (int v = 0; v < 128; ++v) map.at(2, v, 62, 1) = v >= 100 ? 1 : 0;
  GigaSplitState plane(4);
  CountGigaVelocityRunsInPlane(plane, map, 2, 62, 2);
  EXPECT_EQ(plane.SplitsAvailable[1], 0);
  EXPECT_EQ(GetNextGigaVelocitySplit(plane, map, 62, 0, layer, sub, 2), 99);
  EXPECT_EQ(layer, 1);
  GigaFlatMap flat(4);
  for (int v = 0; v < 128; ++v) flat.at(0, 60, v) = v < 64 ? 5 : 6;
  GigaSplitState fs(4);
  CountGigaVelocityRunsFlat(fs, flat, 4, 60);
  int64_t templatePosition = 0;
  tops.clear();
  for (int z = 0; z < 4; ++z) tops.push_back(GetNextGigaVelocityRangeFlat(fs, flat, 60, 0, layer, sub, templatePosition));
  EXPECT_EQ(tops, (std::vector<int32_t>{31, 47, 63, 127}));
  EXPECT_EQ(templatePosition, 1);
  EXPECT_THROW(map.at(0, 128, 0, 0), Error);
}

TEST_F(GigaKeyMaps, StereoModeOfTheSamplesAtAKey) {
  GigaKeyMap map(3, 4);
  GigaLayerSamples src;
  EXPECT_EQ(GetGigaLayerStereoMode(map, 60, src), kNoSamples);
  // Named samples: a "-L" name whose "-R" partner is listed is stereo; " L" counts too.
  const std::vector<std::string> names = {"Pno", "Str-L", "Str-R", "Vox L"};
  src.kind = 5;
  src.names = names;
  src.nameOf = [&](int32_t cell) { return names.at(static_cast<size_t>(cell)); };
  for (int v = 0; v < 128; ++v) map.at(0, v, 60, 0) = 0;
  EXPECT_EQ(GetGigaLayerStereoMode(map, 60, src), kAllMono);
  for (int v = 64; v < 128; ++v) map.at(0, v, 60, 1) = 1;
  EXPECT_EQ(GetGigaLayerStereoMode(map, 60, src), kMixedChannels);
  for (int v = 0; v < 128; ++v) map.at(0, v, 61, 2) = v < 64 ? 1 : 3;  // "Vox L" has no "Vox R"
  EXPECT_EQ(GetGigaLayerStereoMode(map, 61, src), kMixedChannels);
  for (int v = 0; v < 128; ++v) map.at(0, v, 62, 2) = 1;
  EXPECT_EQ(GetGigaLayerStereoMode(map, 62, src), kAllStereo);
  // Marked samples: plane 2 says stereo.
  src = GigaLayerSamples{};
  src.kind = ft::kExs24;
  for (int v = 0; v < 128; ++v) map.at(2, v, 62, 2) = 1;
  EXPECT_EQ(GetGigaLayerStereoMode(map, 62, src), kAllStereo);
  EXPECT_EQ(GetGigaLayerStereoMode(map, 60, src), kAllMono);
}

TEST_F(GigaKeyMaps, RegionRecordSteps) {
  ByteBuffer region, sub, tail;
  LoadGigaRegionTemplates(region, sub, tail);
  ASSERT_EQ(tail.size(), 30u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tail.data()) + 8, 8), "3dnl3ddp");
  // Blank links: the high half for stereo, the low half for mono; silent and unlooped.
  sub[36] = 1;
  SetGigaRegionSampleNumber(region, sub, 2, (5u << 16) | 3u, 1);
  EXPECT_EQ(GetLE(region, 148 + 8), 5);
  EXPECT_EQ(GetLE(sub, 30, 2), 960);
  EXPECT_EQ(sub[36], 0);
  SetGigaRegionSampleNumber(region, sub, 2, (5u << 16) | 3u, 2);
  EXPECT_EQ(GetLE(region, 148 + 8), 3);

  // Three sub-regions of list size 196: 3prg size 616; the region copies the first wsmp and pool index.
  region[104] = 3;
  PutLE(region, 148, 11);
  ByteBuffer first = sub;
  first[24] = 72;
  first[172] = 1;  // fixed pitch
  ByteBuffer record = region;
  record.append(first);
  record.append(sub);
  record.append(sub);
  record.append(tail);
  FixGigaRegionSizes(record);
  EXPECT_EQ(GetLE(record, 280), 616);
  EXPECT_EQ(GetLE(record, 4), static_cast<int64_t>(record.size()) - 8);
  EXPECT_EQ(record[32 + 12], 72);
  EXPECT_EQ(GetLE(record, 92), 11);

  // Per key: one record a key, the fixed-pitch sub-region tuned so that every key sounds alike.
  const fs::path out = dir_ / "regions.bin";
  EXPECT_EQ(AppendGigaRegion(asker_, out.string(), record, 36, 40, true), 5);
  const auto bytes = testsupport::ReadBytes(out);
  ASSERT_EQ(bytes.size(), 5 * record.size());
  const size_t n = record.size();
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(bytes[k * n + 20], 36 + k);
    EXPECT_EQ(bytes[k * n + 22], 36 + k);
    EXPECT_EQ(bytes[k * n + 288 + 24], 72 + 36 + k - 60);
    EXPECT_EQ(bytes[k * n + 288 + 172], 0);
  }
  // Key 0 holds the unity note at 0; gain words stay with 1 per key and scale with other values.
  record[288 + 172] = 1;
  record[288 + 24] = 40;
  PutLE(record, 288 + 204 + 30, 300, 2);
  std::vector<double> ones(128, 1.0), halves(128, 0.5);
  const fs::path out2 = dir_ / "key0.bin";
  EXPECT_EQ(AppendGigaRegion(asker_, out2.string(), record, 0, 0, true, &ones), 1);
  auto b2 = testsupport::ReadBytes(out2);
  EXPECT_EQ(b2[288 + 24], 0);
  EXPECT_EQ(b2[288 + 204 + 30] | (b2[288 + 204 + 31] << 8), 300);
  EXPECT_EQ(AppendGigaRegion(asker_, out2.string(), record, 5, 9, false, &halves), 1);
  b2 = testsupport::ReadBytes(out2);
  EXPECT_EQ(b2[n + 20], 0);  // not per key: the record keeps its keys
  EXPECT_EQ(b2[n + 288 + 204 + 30] | (b2[n + 288 + 204 + 31] << 8), 630);  // 960 - 0.5 x 660
}

}  // namespace
