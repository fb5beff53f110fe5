// The conversion frame: zone placement on layers, the key-run walk, the output file that only appears
// when complete, and regions built from a key map (read back by libgig).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>

#include "formats/giga/gigpool.h"
#include "converters/togiga/giga_frame.h"
#include "foundation/error.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;
using namespace velunor::togiga;

namespace {

class GigaFrame : public ::testing::Test {
 protected:
  void SetUp() override { SetTemplateFilePath(testsupport::BinDir() / "sampler.dat"); }
  void TearDown() override { SetTemplateFilePath({}); }

  static ByteBuffer Tone(int frames, int channels) {
    ByteBuffer d(static_cast<size_t>(frames * channels * 2));
    for (int i = 0; i < frames * channels; ++i) PutLE(d, 2 * int64_t{i}, (i * 37) % 20000 - 10000, 2);
    return d;
  }

  // Whether memory.gig and file.gig in dir_ are the same bytes but for the instrument's id (16 bytes at
  // 124 of the instrument behind the 3424-byte head), which is new every time; minSize: the smallest size
  // either may have.
  void ExpectSameButTheId(size_t minSize = 0) {
    std::vector<uint8_t> a = testsupport::ReadBytes(dir_ / "memory.gig");
    std::vector<uint8_t> b = testsupport::ReadBytes(dir_ / "file.gig");
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), minSize);
    std::fill(a.begin() + 3548, a.begin() + 3564, 0);
    std::fill(b.begin() + 3548, b.begin() + 3564, 0);
    EXPECT_TRUE(a == b);
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  // The asker the pools and files are made for (their status goes nowhere).
  BatchPrompter poolPrompter_;
  PrompterAsker poolAsker_{poolPrompter_};
};

TEST_F(GigaFrame, ZonesTakeTheFirstFreeLayer) {
  GigaKeyMap map(kGigaKeyMapPlanes, 4);
  const std::array<int32_t, 3> a{7, 1, 0};
  EXPECT_EQ(PlaceGigaZone(map, 60, 64, 1, 100, a), 0);
  // A low velocity of 1 covers velocity 0 too.
  EXPECT_EQ(map.at(0, 0, 60, 0), 7);
  EXPECT_EQ(map.at(1, 100, 64, 0), 1);
  EXPECT_EQ(map.at(0, 101, 64, 0), -1);
  // Overlapping zones stack; one beside it shares layer 0.
  EXPECT_EQ(PlaceGigaZone(map, 64, 70, 0, 127, a), 1);
  EXPECT_EQ(PlaceGigaZone(map, 65, 70, 0, 127, a), 0);
  EXPECT_EQ(PlaceGigaZone(map, 64, 64, 50, 50, a), 2);
  EXPECT_EQ(PlaceGigaZone(map, 64, 64, 50, 50, a), 3);
  EXPECT_EQ(PlaceGigaZone(map, 64, 64, 50, 50, a), -1);  // four layers are full
  GigaKeyMap eight(kGigaKeyMapPlanes, 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PlaceGigaZone(eight, 10, 10, 0, 127, a), i);
  EXPECT_EQ(PlaceGigaZone(eight, 10, 10, 0, 127, a), -1);
}

TEST_F(GigaFrame, KeyRunsEndWhereTheColumnsDiffer) {
  GigaKeyMap map(kGigaKeyMapPlanes, 4);
  PlaceGigaZone(map, 10, 20, 0, 127, std::array<int32_t, 2>{0, 1});
  PlaceGigaZone(map, 15, 20, 0, 63, std::array<int32_t, 2>{1, 2});
  PlaceGigaZone(map, 126, 127, 0, 127, std::array<int32_t, 2>{2, 3});
  PlaceGigaZone(map, 127, 127, 0, 127, std::array<int32_t, 2>{3, 4});
  std::vector<std::pair<int32_t, int32_t>> runs;
  const int32_t total = WalkGigaKeyRuns(map, false, [&](int32_t lo, int32_t hi) {
    runs.emplace_back(lo, hi);
    return 2;
  });
  const std::vector<std::pair<int32_t, int32_t>> want{{10, 14}, {15, 20}, {126, 126}, {127, 127}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(total, 8);
  // Families whose references start at 1 see a cell of 0 as empty.
  runs.clear();
  WalkGigaKeyRuns(map, true, [&](int32_t lo, int32_t hi) {
    runs.emplace_back(lo, hi);
    return 1;
  });
  EXPECT_EQ(runs.front(), std::make_pair(15, 20));
  // Equal waves with different zone references are separate runs when plane 1 is compared.
  GigaKeyMap same(kGigaKeyMapPlanes, 4);
  PlaceGigaZone(same, 0, 4, 0, 127, std::array<int32_t, 2>{0, 1});
  PlaceGigaZone(same, 5, 9, 0, 127, std::array<int32_t, 2>{0, 2});
  int32_t count = 0;
  WalkGigaKeyRuns(same, false, [&](int32_t, int32_t) { return ++count, 1; });
  EXPECT_EQ(count, 1);
  count = 0;
  WalkGigaKeyRuns(same, false, [&](int32_t, int32_t) { return ++count, 1; }, std::array<int32_t, 1>{1});
  EXPECT_EQ(count, 2);
}

// Placement and the walk on maps of every layer count, against the same rules spelt out cell by cell:
// random zones (some overlapping, some on the edges of the keyboard, low velocity 1 among them), then the
// runs of plane 0 alone and of planes 0 and 1, with 0 a used cell and an empty one.
TEST_F(GigaFrame, PlacementAndRunsFollowTheCellsOnEveryLayerCount) {
  auto place = [](GigaKeyMap& m, int32_t lk, int32_t hk, int32_t lv, int32_t hv, std::span<const int32_t> refs) {
    lk = std::clamp(lk, 0, 127);
    hk = std::clamp(hk, lk, 127);
    if (lv == 1) lv = 0;
    lv = std::clamp(lv, 0, 127);
    hv = std::clamp(hv, lv, 127);
    for (int32_t l = 0; l < m.layers(); ++l) {
      bool free = true;
      for (int32_t v = lv; v <= hv; ++v)
        for (int32_t k = lk; k <= hk; ++k) free = free && m.at(0, v, k, l) < 0;
      if (!free) continue;
      for (size_t p = 0; p < refs.size() && static_cast<int32_t>(p) < m.planes(); ++p)
        for (int32_t v = lv; v <= hv; ++v)
          for (int32_t k = lk; k <= hk; ++k) m.at(static_cast<int32_t>(p), v, k, l) = refs[p];
      return l;
    }
    return -1;
  };
  auto runs = [](const GigaKeyMap& m, bool zeroIsEmpty, bool plane1) {
    auto used = [&](int32_t k) {
      for (int32_t v = 0; v < 128; ++v)
        for (int32_t l = 0; l < m.layers(); ++l)
          if (zeroIsEmpty ? m.at(0, v, k, l) > 0 : m.at(0, v, k, l) >= 0) return true;
      return false;
    };
    auto same = [&](int32_t a, int32_t b) {
      for (int32_t p = 0; p <= (plane1 ? 1 : 0); ++p)
        for (int32_t v = 0; v < 128; ++v)
          for (int32_t l = 0; l < m.layers(); ++l)
            if (m.at(p, v, a, l) != m.at(p, v, b, l)) return false;
      return true;
    };
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t k = 0; k < 128;) {
      while (k < 128 && !used(k)) ++k;
      if (k > 127) break;
      int32_t e = k;
      while (e < 127 && same(k, e + 1)) ++e;
      out.emplace_back(k, e);
      k = e + 1;
    }
    return out;
  };
  for (int32_t layers : {1, 2, 3, 4, 8}) {
    SCOPED_TRACE("layers " + std::to_string(layers));
    uint32_t seed = 1234567u + static_cast<uint32_t>(layers);
    auto next = [&](uint32_t n) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int32_t>((seed >> 8) % n);
    };
    GigaKeyMap fast(kGigaKeyMapPlanes, layers), slow(kGigaKeyMapPlanes, layers);
    for (int32_t z = 0; z < 60; ++z) {
      const int32_t lk = next(140) - 6, hk = lk + next(24) - 2, lv = next(3) == 0 ? 1 : next(128), hv = lv + next(128);
      const std::array<int32_t, kGigaKeyMapPlanes> refs{next(4), next(3), next(2), 0, next(2)};
      ASSERT_EQ(PlaceGigaZone(fast, lk, hk, lv, hv, refs), place(slow, lk, hk, lv, hv, refs)) << "zone " << z;
    }
    for (int32_t p = 0; p < kGigaKeyMapPlanes; ++p)
      for (int32_t v = 0; v < 128; ++v)
        for (int32_t k = 0; k < 128; ++k)
          for (int32_t l = 0; l < layers; ++l)
            ASSERT_EQ(fast.at(p, v, k, l), slow.at(p, v, k, l)) << p << " " << v << " " << k << " " << l;
    const std::array<int32_t, 1> planeOne{1};
    for (bool zeroIsEmpty : {false, true})
      for (bool plane1 : {false, true}) {
        std::vector<std::pair<int32_t, int32_t>> got;
        const int32_t total = WalkGigaKeyRuns(
            fast, zeroIsEmpty, [&](int32_t lo, int32_t hi) { return got.emplace_back(lo, hi), 3; },
            plane1 ? std::span<const int32_t>(planeOne) : std::span<const int32_t>());
        const auto want = runs(slow, zeroIsEmpty, plane1);
        EXPECT_EQ(got, want) << "zero empty " << zeroIsEmpty << ", plane 1 " << plane1;
        EXPECT_EQ(total, 3 * static_cast<int32_t>(want.size()));
        EXPECT_GT(want.size(), 1u);
      }
  }
}

TEST_F(GigaFrame, PoolRefusesRateZeroAndPartialFrames) {
  GigaPool pool(poolAsker_);
  GigaWaveSpec spec{"Zero", 1, 0};
  EXPECT_THROW(pool.Add(spec, Tone(10, 1)), Error);
  spec.rate = 44100;
  spec.channels = 2;
  ByteBuffer odd(6);
  EXPECT_THROW(pool.Add(spec, odd), Error);
  EXPECT_EQ(pool.Add(spec, Tone(10, 2)), 0);
  EXPECT_EQ(pool.Channels(0), 2);
  const std::string path = pool.path();
  EXPECT_TRUE(fs::exists(path));
  { GigaPool gone(poolAsker_); }
}

TEST_F(GigaFrame, UnfinishedFileLeavesTheOldOneAlone) {
  const fs::path target = dir_ / "t.gig";
  testsupport::WriteText(target, "old contents");
  std::string poolPath;
  {
    GigaPool pool(poolAsker_);
    poolPath = pool.path();
    pool.Add({"W", 1, 44100}, Tone(100, 1));
    GigaOutputFile out(poolAsker_, target.string(), "t");
    out.BeginInstrument("t");
    EXPECT_NE(out.path(), target.string());
    EXPECT_EQ(fs::path(out.path()).parent_path(), dir_.path());
  }  // abandoned: no Finish
  EXPECT_EQ(testsupport::ReadText(target), "old contents");
  EXPECT_FALSE(fs::exists(poolPath));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// A key map with a mono zone, a stereo zone and a velocity split, through the region skeleton.
TEST_F(GigaFrame, KeyRunRegionsReadBackByLibgig) {
  SaveOption("NonLoopedFadeOut", "0");
  const fs::path target = dir_ / "map.gig";
  GigaPool pool(poolAsker_);
  const int32_t mono = pool.Add({"Mono", 1, 44100, 60, 0, true, 10, 89}, Tone(100, 1));
  const int32_t stereo = pool.Add({"Stereo", 2, 48000, 64}, Tone(200, 2));
  GigaKeyMap map(kGigaKeyMapPlanes, GigaLayerCount());
  PlaceGigaZone(map, 0, 59, 0, 63, std::array<int32_t, 3>{mono, 1, 0});
  PlaceGigaZone(map, 0, 59, 64, 127, std::array<int32_t, 3>{mono, 2, 0});
  PlaceGigaZone(map, 60, 127, 0, 127, std::array<int32_t, 5>{stereo, 3, 1, 0, 0});
  GigaOutputFile out(poolAsker_, target.string(), "Map");
  out.BeginInstrument("Map");
  std::string alerts;
  GigaRegionFamily family;
  std::vector<int32_t> filled;
  family.fill = [&](const GigaKeyMap& m, int32_t key, int32_t layer, int32_t velocity, ByteBuffer&, ByteBuffer& sub) {
    const int32_t zone = m.at(1, velocity, key, layer);
    filled.push_back(zone);
    SetGigaSubRegionWave(sub, zone == 3 ? 64 : 60, zone == 2 ? -20 : 0, zone != 3, 10, 89);
  };
  const int32_t regions = WalkGigaKeyRuns(map, false, [&](int32_t lo, int32_t hi) {
    return BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, family);
  }, std::array<int32_t, 1>{1});
  EXPECT_EQ(regions, 2);
  EXPECT_EQ(out.regionCount(), 2);
  EXPECT_EQ(filled, (std::vector<int32_t>{1, 2, 3}));
  out.EndInstrument(2);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(out.Finish(asker, pool, alerts));
  ASSERT_TRUE(fs::exists(target));

  if (std::string(VELUNOR_GIG_READBACK).empty()) GTEST_SKIP() << "libgig is not installed";
  const auto verify = testsupport::Run({"gigdump", "--verify", target.string()});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  const std::string back = testsupport::Run({VELUNOR_GIG_READBACK, target.string()}).out;
  for (const char* want : {"\"region\": 0, \"dimregion\": 0, \"lo\": 0, \"hi\": 59, \"dimensions\": [[130, 1, 2]], "
                           "\"sample\": 0, \"unity\": 60, \"fine\": 0",
                           "\"region\": 0, \"dimregion\": 1, \"lo\": 0, \"hi\": 59, \"dimensions\": [[130, 1, 2]], "
                           "\"sample\": 0, \"unity\": 60, \"fine\": -20",
                           "\"region\": 1, \"dimregion\": 0, \"lo\": 60, \"hi\": 127, \"dimensions\": [[128, 1, 2]], "
                           "\"sample\": 1, \"unity\": 64",
                           "\"region\": 1, \"dimregion\": 1, \"lo\": 60, \"hi\": 127, \"dimensions\": [[128, 1, 2]], "
                           "\"sample\": 1, \"unity\": 64"})
    EXPECT_NE(back.find(want), std::string::npos) << want << "\n" << back;
  EXPECT_NE(back.find("\"velUpper\": 63"), std::string::npos) << back;
}

// A stereo wave stacked on a mono one: the run goes mono, the stereo wave's halves on layers of their own.
TEST_F(GigaFrame, MixedChannelsBecomeMonoLayers) {
  SaveOption("NonLoopedFadeOut", "0");
  const fs::path target = dir_ / "mixed.gig";
  GigaPool pool(poolAsker_);
  const int32_t stereo = pool.Add({"Wide", 2, 44100}, Tone(50, 2));
  const int32_t mono = pool.Add({"Narrow", 1, 44100}, Tone(50, 1));
  GigaKeyMap map(kGigaKeyMapPlanes, 4);
  PlaceGigaZone(map, 0, 10, 0, 127, std::array<int32_t, 5>{stereo, 0, 1, 0, 1});
  PlaceGigaZone(map, 0, 10, 0, 127, std::array<int32_t, 5>{mono, 1, 0, 0, 0});
  GigaOutputFile out(poolAsker_, target.string(), "Mixed");
  out.BeginInstrument("Mixed");
  std::string alerts;
  const GigaRegionFamily family;
  EXPECT_EQ(WalkGigaKeyRuns(map, false, [&](int32_t lo, int32_t hi) {
              return BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, family);
            }), 1);
  out.EndInstrument(2);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(out.Finish(asker, pool, alerts));
  if (std::string(VELUNOR_GIG_READBACK).empty()) GTEST_SKIP() << "libgig is not installed";
  EXPECT_EQ(testsupport::Run({"gigdump", "--verify", target.string()}).exitCode, 0);
  const std::string back = testsupport::Run({VELUNOR_GIG_READBACK, target.string()}).out;
  // The pool: the stereo wave, the mono one, then the stereo wave's left and right halves.
  EXPECT_NE(back.find("{\"sample\": 2, \"name\": \"Wide-L (mono version)\", \"channels\": 1"), std::string::npos) << back;
  EXPECT_NE(back.find("{\"sample\": 3, \"name\": \"Wide-R (mono version)\", \"channels\": 1"), std::string::npos) << back;
  std::vector<int> samples;
  for (size_t at = back.find("\"dimregion\": "); at != std::string::npos; at = back.find("\"dimregion\": ", at + 1)) {
    const size_t s = back.find("\"sample\": ", at);
    samples.push_back(std::stoi(back.substr(s + 10)));
  }
  std::sort(samples.begin(), samples.end());
  samples.erase(std::unique(samples.begin(), samples.end()), samples.end());
  // The left half, the mono wave and the right half sound; no stereo wave, no channel dimension.
  EXPECT_TRUE(std::find(samples.begin(), samples.end(), 0) == samples.end()) << back;
  for (int want : {1, 2, 3}) EXPECT_TRUE(std::find(samples.begin(), samples.end(), want) != samples.end()) << want << back;
  EXPECT_EQ(back.find("[128, "), std::string::npos) << back;
}

// An instrument written whole when it ends against the same instrument finished in the file because a
// writer took the file's path halfway (and so wrote what was gathered): sizes, region count, bank and
// program land alike, and a second instrument behind each is numbered on from the file's count.
TEST_F(GigaFrame, InstrumentGatheredInMemoryMatchesOneFinishedInTheFile) {
  BatchPrompter batch;
  SaveOption("NonLoopedFadeOut", "0");
  auto convert = [&](const fs::path& target, bool takePath) {
    GigaPool pool(poolAsker_);
    const int32_t wave = pool.Add({"Wave", 1, 44100, 60}, Tone(300, 1));
    GigaKeyMap map(kGigaKeyMapPlanes, 4);
    PlaceGigaZone(map, 0, 40, 0, 127, std::array<int32_t, 3>{wave, 1, 0});
    PlaceGigaZone(map, 41, 90, 0, 63, std::array<int32_t, 3>{wave, 2, 0});
    GigaOutputFile out(poolAsker_, target.string(), "Kit");
    std::string alerts;
    const GigaRegionFamily family;
    for (const int32_t number : {130, -1}) {
      out.BeginInstrument(number < 0 ? "Second" : "First");
      int32_t runs = 0;
      WalkGigaKeyRuns(map, false, [&](int32_t lo, int32_t hi) {
        if (takePath && runs++ == 1) EXPECT_FALSE(out.path().empty());
        return BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, family);
      });
      if (number < 0) out.EndInstrument(2, -3);
      else out.EndInstrument(2, 5, number);
    }
    PrompterAsker asker(batch);
    ASSERT_TRUE(out.Finish(asker, pool, alerts));
  };
  ASSERT_NO_THROW(convert(dir_ / "memory.gig", false));
  ASSERT_NO_THROW(convert(dir_ / "file.gig", true));
  // The second instrument's GUID differs too: it is left out with the first one's.
  std::vector<uint8_t> a = testsupport::ReadBytes(dir_ / "memory.gig");
  std::vector<uint8_t> b = testsupport::ReadBytes(dir_ / "file.gig");
  ASSERT_EQ(a.size(), b.size());
  const auto second = static_cast<size_t>(3424 + GetLE(ByteBuffer(std::vector<uint8_t>(a.begin() + 3428, a.begin() + 3432)), 0) + 8);
  ASSERT_LT(second + 140, a.size());
  for (std::vector<uint8_t>* f : {&a, &b}) {
    std::fill(f->begin() + 3548, f->begin() + 3564, 0);
    std::fill(f->begin() + static_cast<std::ptrdiff_t>(second + 124), f->begin() + static_cast<std::ptrdiff_t>(second + 140), 0);
  }
  EXPECT_TRUE(a == b);
  // Bank 1, program 2 for the numbered one; the other takes the count the file had then (1).
  EXPECT_EQ(a[3424 + 152], 1);
  EXPECT_EQ(a[3424 + 156], 2);
  EXPECT_EQ(a[second + 152], 0);
  EXPECT_EQ(a[second + 156], 1);
}

// Waves left in their files (AddFileEntry) against the same waves handed over in memory (AddEntry): the
// .gig files match byte for byte but for the instrument's random id. The waves are over 4 MB, so that the
// copy's buffer fills inside them.
TEST_F(GigaFrame, WavesLeftInTheirFilesGiveTheSameFile) {
  BatchPrompter batch;
  struct Case {
    const char* name;
    int32_t channels;
    bool bigEndian;
    bool looped;
    bool monoOnTheSameKeys;  // the run goes mono: the stereo wave's data is read from the pool
  };
  const Case cases[] = {
      {"mono", 1, false, false, false},       {"stereo looped", 2, false, true, false},
      {"big-endian", 1, true, false, false},  {"big-endian stereo", 2, true, true, false},
      {"mixed channels", 2, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int frames = 1'100'000 * (3 - c.channels);
    const ByteBuffer data = Tone(frames, c.channels);
    // The source: 3 bytes before the data, which is stored big-endian when asked.
    std::vector<uint8_t> file{1, 2, 3};
    for (size_t i = 0; i < data.size(); i += 2) {
      file.push_back(data[i + (c.bigEndian ? 1 : 0)]);
      file.push_back(data[i + (c.bigEndian ? 0 : 1)]);
    }
    const fs::path source = dir_ / "source.raw";
    testsupport::WriteBytes(source, file);

    auto convert = [&](const fs::path& target, bool fromFile) {
      GigaPool pool(poolAsker_);
      ByteBuffer head = MakeGigaWaveHead(static_cast<int64_t>(data.size()));
      SetGigaWaveFormat(head, c.channels, 44100);
      ByteBuffer trailer = pool.trailerTemplate();
      trailer[36] = c.looped ? 1 : 0;
      PutLE(trailer, 56, frames - 1);
      const int32_t wave = fromFile ? pool.AddFileEntry(std::move(head), source.string(), 3,
                                                        static_cast<int64_t>(data.size()), c.bigEndian, std::move(trailer))
                                    : pool.AddEntry(std::move(head), data, std::move(trailer));
      EXPECT_EQ(pool.deferred().size(), fromFile ? 1u : 0u);
      GigaKeyMap map(kGigaKeyMapPlanes, 4);
      const int32_t stereo = c.channels == 2 ? 1 : 0;
      PlaceGigaZone(map, 0, 20, 0, 127, std::array<int32_t, 5>{wave, 0, stereo, 0, stereo});
      if (c.monoOnTheSameKeys)
        PlaceGigaZone(map, 0, 20, 0, 127, std::array<int32_t, 5>{pool.Add({"Mono", 1, 44100}, Tone(500, 1)), 1, 0, 0, 0});
      GigaOutputFile out(poolAsker_, target.string(), "Same");
      out.BeginInstrument("Same");
      std::string alerts;
      const GigaRegionFamily family;
      WalkGigaKeyRuns(map, false, [&](int32_t lo, int32_t hi) {
        return BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, family);
      });
      if (c.monoOnTheSameKeys) {
        EXPECT_TRUE(pool.deferred().empty());
      }
      out.EndInstrument(2);
      PrompterAsker asker(batch);
      ASSERT_TRUE(out.Finish(asker, pool, alerts));
    };
    ASSERT_NO_THROW(convert(dir_ / "memory.gig", false));
    ASSERT_NO_THROW(convert(dir_ / "file.gig", true));
    ASSERT_NO_FATAL_FAILURE(ExpectSameButTheId(data.size()));
    if (!std::string(VELUNOR_GIG_READBACK).empty()) {
      EXPECT_EQ(testsupport::Run({"gigdump", "--verify", (dir_ / "file.gig").string()}).exitCode, 0);
    }
    fs::remove(dir_ / "memory.gig");
    fs::remove(dir_ / "file.gig");
  }
}

// Several waves left in one source file, at their own offsets and byte orders, against the same waves in
// memory: the first run mixes a stereo wave of the file with a mono one, so that its data is read in
// while the file's other waves still wait for the finishing step to read them.
TEST_F(GigaFrame, WavesLeftInOneFileGiveTheSameFile) {
  BatchPrompter batch;
  struct Wave {
    int32_t channels;
    bool bigEndian;
    int32_t loKey, hiKey;
  };
  const Wave waves[] = {{2, false, 0, 20}, {1, false, 40, 60}, {1, true, 61, 70}, {1, false, 80, 100}};
  std::vector<uint8_t> file{9};
  std::vector<ByteBuffer> data;
  std::vector<int64_t> offsets;
  for (size_t w = 0; w < std::size(waves); ++w) {
    ByteBuffer d = Tone(6000 + 1000 * static_cast<int>(w), waves[w].channels);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(d[i] + w);
    offsets.push_back(static_cast<int64_t>(file.size()));
    for (size_t i = 0; i < d.size(); i += 2) {
      file.push_back(d[i + (waves[w].bigEndian ? 1 : 0)]);
      file.push_back(d[i + (waves[w].bigEndian ? 0 : 1)]);
    }
    data.push_back(std::move(d));
  }
  const fs::path source = dir_ / "bank.raw";
  testsupport::WriteBytes(source, file);

  auto convert = [&](const fs::path& target, bool fromFile) {
    GigaPool pool(poolAsker_);
    GigaKeyMap map(kGigaKeyMapPlanes, 4);
    for (size_t w = 0; w < std::size(waves); ++w) {
      const GigaWaveSpec facts{"Wave" + std::to_string(w), waves[w].channels};
      const int32_t index = fromFile ? pool.AddFile(facts, source.string(), offsets[w],
                                                    static_cast<int64_t>(data[w].size()), waves[w].bigEndian)
                                     : pool.Add(facts, data[w]);
      EXPECT_EQ(pool.Channels(index), waves[w].channels);  // read from the head the pool holds
      const int32_t stereo = waves[w].channels == 2 ? 1 : 0;
      PlaceGigaZone(map, waves[w].loKey, waves[w].hiKey, 0, 127,
                    std::array<int32_t, 5>{index, static_cast<int32_t>(w), stereo, 0, stereo});
    }
    EXPECT_EQ(pool.deferred().size(), fromFile ? std::size(waves) : 0u);
    PlaceGigaZone(map, 0, 20, 0, 127, std::array<int32_t, 5>{pool.Add({"Mono", 1}, Tone(500, 1)), 9, 0, 0, 0});
    GigaOutputFile out(poolAsker_, target.string(), "Bank");
    out.BeginInstrument("Bank");
    std::string alerts;
    const GigaRegionFamily family;
    WalkGigaKeyRuns(map, false, [&](int32_t lo, int32_t hi) {
      const int32_t n = BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, family);
      // The stereo wave of the mixed run is read in; the others still wait.
      if (lo == 0) {
        EXPECT_EQ(pool.deferred().size(), fromFile ? std::size(waves) - 1 : 0u);
      }
      return n;
    });
    out.EndInstrument(2);
    PrompterAsker asker(batch);
    ASSERT_TRUE(out.Finish(asker, pool, alerts));
  };
  ASSERT_NO_THROW(convert(dir_ / "memory.gig", false));
  ASSERT_NO_THROW(convert(dir_ / "file.gig", true));
  ASSERT_NO_FATAL_FAILURE(ExpectSameButTheId());
}

// A .gig of one wave left in its file (size bytes of source) over the whole keyboard; before() runs just
// before the finishing step, which must throw E. Returns the path the pool file had.
template <class E>
std::string FinishOneFileWaveThrows(Prompter& prompter, const fs::path& source, int64_t size,
                                    const fs::path& target, const std::function<void()>& before = {}) {
  PrompterAsker asker(prompter);
  GigaPool pool(asker);
  ByteBuffer head = MakeGigaWaveHead(size);
  SetGigaWaveFormat(head, 1, 44100);
  const int32_t wave = pool.AddFileEntry(std::move(head), source.string(), 0, size, false, pool.trailerTemplate());
  GigaKeyMap map(kGigaKeyMapPlanes, 4);
  PlaceGigaZone(map, 0, 127, 0, 127, std::array<int32_t, 1>{wave});
  GigaOutputFile out(asker, target.string(), "One");
  out.BeginInstrument("One");
  std::string alerts;
  WalkGigaKeyRuns(map, false, [&](int32_t lo, int32_t hi) {
    return BuildGigaKeyRunRegion(map, lo, hi, pool, out, alerts, GigaRegionFamily{});
  });
  out.EndInstrument(2);
  if (before) before();
  EXPECT_THROW(out.Finish(asker, pool, alerts), E);
  return pool.path();
}

// Presses Cancel once the copy of the pool into the .gig reports its first progress.
class CancelWhileCopying : public StatusSink {
 public:
  void Show() override {}
  void Hide() override {}
  void SetText(std::string_view) override {}
  void SetPercent(std::string_view) override {
    ++percents;
    SetCancelFlag(true);
  }
  void SetCancelVisible(bool) override {}
  void SetLayout(int) override {}
  void PumpEvents() override {}
  int percents = 0;
};

// The copy of waves from their files is most of a large conversion: it shows progress and stops on Cancel,
// leaving neither the .gig nor its temporary files.
TEST_F(GigaFrame, CancelDuringTheCopyLeavesNothing) {
  const ByteBuffer data = Tone(3'000'000, 1);  // 6 MB: two passes of the copy's buffer
  const fs::path source = dir_ / "source.raw";
  testsupport::WriteBytes(source, std::vector<uint8_t>(data.data(), data.data() + data.size()));
  const fs::path target = dir_ / "stop.gig";
  CancelWhileCopying sink;
  ScriptedPrompter prompts;
  prompts.SetStatusSink(&sink);
  prompts.ExpectMessage("", kNo);
  PrompterAsker asker(prompts);
 
  ShowStatus(asker, 1, "Converting");
  const std::string poolPath =
      FinishOneFileWaveThrows<Cancelled>(prompts, source, static_cast<int64_t>(data.size()), target);
  ShowStatus(asker, -1);
 
  SetCancelFlag(false);
  EXPECT_EQ(sink.percents, 1);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(poolPath));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

// A source that lost its data before the file was finished fails the file instead of filling it with
// silence, and leaves nothing behind.
TEST_F(GigaFrame, SourceCutShortFailsTheFile) {
  BatchPrompter batch;
  const ByteBuffer data = Tone(20000, 1);
  const fs::path source = dir_ / "source.raw";
  testsupport::WriteBytes(source, std::vector<uint8_t>(data.data(), data.data() + data.size()));
  const fs::path target = dir_ / "cut.gig";
  const std::string poolPath = FinishOneFileWaveThrows<Error>(batch, source, static_cast<int64_t>(data.size()),
                                                             target, [&] { fs::resize_file(source, 1000); });
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(poolPath));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
  // Data that is no whole number of words is refused at once.
  GigaPool pool(poolAsker_);
  EXPECT_THROW(pool.AddFileEntry(MakeGigaWaveHead(5), source.string(), 0, 5, false, pool.trailerTemplate()), Error);
}

}  // namespace
