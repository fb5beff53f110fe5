// The output object driven through its protocol with zones and sample files built by the harness: Fantom
// cards and archives, rhythm kits, level-matched copies, XV-5080 folders, refused and rolled-back objects.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>

#include "cxv_harness.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "roland/svd/svp_file.h"
#include "samples/reader.h"
#include "support/svd_reader.h"

using namespace cxvtest;
using namespace velunor;
using namespace velunor::roland;

namespace {

int64_t Patch(const ByteBuffer& b, int n) { return FantomPatchOffset(b, n); }
int64_t Tone(const ByteBuffer& b, int p, int t) { return Patch(b, p) + kFantomToneOffset + kFantomToneSize * t; }
int64_t Mix(const ByteBuffer& b, int p) { return Patch(b, p) + kFantomToneMixOffset; }
int32_t KeyLeft(const ByteBuffer& b, int ms, int key) {
  return GetWordBE(b, FantomMultisampleOffset(b, ms) + kFantomMultisampleKeyOffset + 6 * key + 2);
}
int32_t KeyRight(const ByteBuffer& b, int ms, int key) {
  return GetWordBE(b, FantomMultisampleOffset(b, ms) + kFantomMultisampleKeyOffset + 6 * key + 4);
}

// The flushes the writers make while it lives, as "kind path".
std::string Normal(const fs::path& p) {
  const fs::path n = p.lexically_normal();
  return (n.has_filename() ? n : n.parent_path()).string();
}
class SyncEvents {
 public:
  SyncEvents() {
    SetFileSyncObserver([this](std::string_view kind, const std::string& path) {
      list.push_back(std::string(kind) + " " + Normal(path));
    });
  }
  ~SyncEvents() { SetFileSyncObserver({}); }
  // The position of the first event (kind, path); -1 when there is none.
  int Find(const std::string& kind, const fs::path& path) const {
    const std::string want = kind + " " + Normal(path);
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == want) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> list;
};

double Rms(const fs::path& p) {
  auto r = testsupport::Run({"sox", p.string(), "-n", "stat"});
  std::smatch m;
  static const std::regex re("RMS\\s+amplitude:\\s+([0-9.eE+-]+)");
  EXPECT_TRUE(std::regex_search(r.err, m, re)) << r.err;
  return std::stod(m[1]);
}

using Cxv = FantomFixture;

TEST_F(Cxv, TwoVelocityLayersOnOneSampleMakeOnePatchOfTwoTones) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  EXPECT_EQ(x.ArchiveNumber(), "");
  EXPECT_EQ(x.FirstSlot(), 0);
  auto a = Zone(48, 60, 1, 63, s1, 0);
  auto b = Zone(48, 60, 64, 127, s1, 0);
  x.AddSample(a);
  x.AddSample(b);
  EXPECT_EQ(x.ReturnObject(dest_, "PNO:Grand", true), 2);

  const ByteBuffer svd = Load(Snd() / "fans.svd");
  ASSERT_EQ(svd.size(), static_cast<size_t>(kFantomImageSize));
  // Read by the reader written apart from ours.
  const testsupport::SvdFields f(Snd() / "fans.svd", {"patch.0.", "patch.1.name", "ms.0.", "ms.1."});
  EXPECT_EQ(f.Text("patch.0.name"), "Grand");
  EXPECT_EQ(f.Int("patch.0.p233"), 1);  // "Ac. Piano"
  EXPECT_EQ(f.Text("patch.1.name"), "INIT PATCH");
  for (int t = 0; t < 2; ++t) {
    const std::string tone = "patch.0.tone." + std::to_string(t) + ".";
    EXPECT_EQ(f.Int(tone + "switch"), 1) << t;
    EXPECT_EQ(f.Int(tone + "p72"), 3);
    EXPECT_EQ(f.Int(tone + "p73"), 3);
    EXPECT_EQ(f.Int(tone + "p74"), 1);  // the two equal multisamples were merged
    EXPECT_EQ(f.Int(tone + "lowKey"), 48);
    EXPECT_EQ(f.Int(tone + "highKey"), 60);
  }
  EXPECT_EQ(f.Int("patch.0.tone.2.switch"), 0);
  EXPECT_EQ(f.Int("patch.0.tone.0.lowVel"), 1);
  EXPECT_EQ(f.Int("patch.0.tone.0.highVel"), 63);
  EXPECT_EQ(f.Int("patch.0.tone.1.lowVel"), 64);
  EXPECT_EQ(f.Int("patch.0.tone.1.highVel"), 127);
  EXPECT_EQ(f.Int("ms.0.key.48.type"), 3);
  EXPECT_EQ(f.Int("ms.0.key.48.left"), 1);  // names smpl0001.wav
  EXPECT_EQ(f.Int("ms.0.key.48.right"), 0);  // mono
  EXPECT_EQ(f.Int("ms.0.key.47.left"), 0);
  EXPECT_EQ(f.Int("ms.1.key.48.left"), 0);
  EXPECT_EQ(f.Text("ms.0.name"), "Grand");
  EXPECT_EQ(f.Text("ms.1.name"), "");
  EXPECT_FALSE(fs::exists(Snd() / "fans.txt"));
  // The file the key map names, as the card holds it after the translation, reads as a mono 44.1 kHz WAV.
  const fs::path named = Smpl() / ("smpl" + Four(KeyLeft(svd, 0, 48)) + ".wav");
  EXPECT_EQ(testsupport::Run({"soxi", "-r", named.string()}).out, "44100\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-c", named.string()}).out, "1\n");
}

// Zone fields through a whole translation into a card, each row into a card of its own; the stored tone
// parameters are read back by the reader written apart, and the values come from the conversion rules.
TEST_F(Cxv, ZoneFieldsBecomeTheStoredToneParameters) {
  BatchPrompter batch;
  struct Row {
    const char* name;
    void (*set)(CKontaktStruct&);
    std::vector<std::pair<int, int>> params;  // tone number, stored value
  };
  const Row rows[] = {
      {"pan -127, no filter", [](CKontaktStruct& z) { z.Pan = -127; }, {{54, 1}, {93, 0}, {94, 127}, {50, 127}, {400, 2}}},
      {"pan 0", [](CKontaktStruct& z) { z.Pan = 0; }, {{54, 64}}},
      {"pan 127, alternate pan", [](CKontaktStruct& z) { z.Pan = 127, z.PanAlt = 20; }, {{54, 127}, {57, 127}}},
      {"velocity to level -127",
       [](CKontaktStruct& z) { z.VelAmpCurveType = -1, z.VelAmp = -127; },
       {{119, 1}, {118, 2}}},
      {"velocity to level 127",
       [](CKontaktStruct& z) { z.VelAmpCurveType = -1, z.VelAmp = 127; },
       {{119, 127}, {118, 2}}},
      {"low-pass at 440 Hz",
       [](CKontaktStruct& z) {
         z.FilterEnable = 1, z.FilterType = 0, z.Cutoff = 440, z.Rez = 30;
         z.VelFilterCurveType = -1, z.VelFilter = 127, z.FilterEnv_Amt = -127;
       },
       {{93, 1}, {94, 40}, {98, 30}, {97, 127}, {96, 2}, {100, 1}}},
      {"high-pass at 1000 Hz",
       [](CKontaktStruct& z) { z.FilterEnable = 1, z.FilterType = 1, z.Cutoff = 1000; },
       {{93, 3}, {94, 58}}},
      {"amplitude envelope of zero times",
       [](CKontaktStruct& z) {
         z.AmpEnv_Type = 0, z.AmpEnv_Attack = 0, z.AmpEnv_Decay = 0, z.AmpEnv_Release = 0, z.AmpEnv_Sustain = 100;
       },
       {{123, 0}, {124, 0}, {125, 0}, {126, 0}, {127, 127}, {128, 127}, {129, 100}}},
  };
  // One object per row, one after the other into the same card: row i becomes patch i and plays
  // smpl000(i + 1).wav.
  Card();
  const int n = static_cast<int>(std::size(rows));
  for (int i = 0; i < n; ++i) {
    const fs::path s = FantomSample(Smpl(), i + 1);
    PrompterAsker asker(batch);
    CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
    ASSERT_TRUE(Begin(x, Snd(), {s}));
    auto z = Zone(40, 52, 1, 127, s, 0);
    rows[i].set(z);
    x.AddSample(z);
    ASSERT_EQ(x.ReturnObject(dest_, "Row " + std::to_string(i), true), 2) << rows[i].name;
  }
  std::vector<std::string> records{"model"};
  for (int i = 0; i < n; ++i) records.insert(records.end(), {"patch." + std::to_string(i) + ".", "ms." + std::to_string(i) + "."});
  const testsupport::SvdFields f(Snd() / "fans.svd", records);
  EXPECT_EQ(f.Text("model"), "fantom");
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(rows[i].name);
    const std::string p = "patch." + std::to_string(i) + ".";
    EXPECT_EQ(f.Text(p + "name"), "Row " + std::to_string(i));
    EXPECT_EQ(f.Int(p + "tone.0.switch"), 1);
    EXPECT_EQ(f.Int(p + "tone.0.lowKey"), 40);
    EXPECT_EQ(f.Int(p + "tone.0.highKey"), 52);
    EXPECT_EQ(f.Int(p + "tone.0.lowVel"), 1);
    EXPECT_EQ(f.Int(p + "tone.0.highVel"), 127);
    EXPECT_EQ(f.Int(p + "tone.0.p72"), 3);
    EXPECT_EQ(f.Int(p + "tone.1.switch"), 0);
    for (const auto& [number, value] : rows[i].params)
      EXPECT_EQ(f.Int(p + "tone.0.p" + std::to_string(number)), value) << "tone parameter " << number;
    // The tone's multisample maps keys 40-52 to the row's sample, mono.
    const std::string ms = "ms." + std::to_string(f.Int(p + "tone.0.p74") - 1) + ".";
    EXPECT_EQ(f.Int(ms + "key.39.left"), 0);
    EXPECT_EQ(f.Int(ms + "key.40.type"), 3);
    EXPECT_EQ(f.Int(ms + "key.40.left"), i + 1);
    EXPECT_EQ(f.Int(ms + "key.52.left"), i + 1);
    EXPECT_EQ(f.Int(ms + "key.52.right"), 0);
    EXPECT_EQ(f.Int(ms + "key.53.left"), 0);
  }
}

TEST_F(Cxv, SharedWindowsShareAToneAndTheWiderZoneSplitsANarrowerOne) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1), s2 = FantomSample(Smpl(), 2, 2);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1, s2}));
  auto a = Zone(36, 47, 1, 127, s1, 0);
  auto b = Zone(48, 59, 1, 127, s2, 1, 2);  // stereo: right = left + 1
  auto c = Zone(60, 72, 1, 63, s1, 0);      // splits the 1-127 tone
  x.AddSample(a);
  x.AddSample(b);
  x.AddSample(c);
  ASSERT_EQ(x.ReturnObject(dest_, "Keys", true), 2);
  const ByteBuffer svd = Load(Snd() / "fans.svd");
  EXPECT_EQ(KeyLeft(svd, 0, 40), 1);
  EXPECT_EQ(KeyLeft(svd, 0, 50), 2);
  EXPECT_EQ(KeyRight(svd, 0, 50), 3);
  EXPECT_EQ(Param(svd, Mix(svd, 0), 11), 1);
  EXPECT_EQ(Param(svd, Mix(svd, 0), 12), 63);
  EXPECT_EQ(Param(svd, Mix(svd, 0), 6 + 9), 1);
  EXPECT_EQ(Param(svd, Mix(svd, 0), 11 + 9), 64);
  EXPECT_EQ(Param(svd, Mix(svd, 0), 12 + 9), 127);
  EXPECT_EQ(KeyLeft(svd, 1, 50), 2);   // the copied multisample keeps the old zones
  EXPECT_EQ(KeyLeft(svd, 1, 65), 0);   // but not the new one
  EXPECT_EQ(KeyLeft(svd, 0, 65), 1);
}

TEST_F(Cxv, ThreeObjectsOfThreePatchesIntoOneArchive) {
  const fs::path root = dir / "archive";
  EnsureArchiveRoot(root);
  const fs::path snd = root / "Snd";
  const fs::path smpl = root / "smpl0001";
  const fs::path s1 = FantomSample(smpl, 1);
  ScriptedPrompter prompter;
  prompter.ExpectMessage("This translation is complex", kYes);
  prompter.ExpectInput("Please enter the name of this Fantom Archive", std::string("My Archive"));
  PrompterAsker asker(prompter);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, snd, {s1}));
  EXPECT_EQ(x.ArchiveNumber(), "0001");
  for (const char* name : {"STR:Strings", "Brass", "Winds"}) {
    for (int v = 0; v < 9; ++v) {
      auto z = Zone(48, 60, 1 + 14 * v, 14 + 14 * v, s1, 0);
      x.AddSample(z);
    }
    EXPECT_EQ(x.ReturnObject(dest_, name, false), 2) << name;
  }
  EXPECT_EQ(x.WriteFiles(dest_, "Strings"), 2);
  EXPECT_EQ(prompter.remaining(), 0u);
  const ByteBuffer svd = Load(snd / "fans0001.svd");
  EXPECT_EQ(testsupport::ReadText(snd / "fans0001.txt"), "My Archive");
  const char* names[] = {"Strings", "Brass", "Winds"};
  for (int o = 0; o < 3; ++o) {
    for (int p = 0; p < 3; ++p)
      EXPECT_EQ(GetSvdName(svd, Patch(svd, 3 * o + p)), "*" + std::string(names[o]) + std::to_string(p + 1));
    const int64_t perf = FantomPerformanceOffset(svd, o);
    EXPECT_EQ(GetSvdName(svd, perf), names[o]);
    for (int p = 0; p < 3; ++p) {
      EXPECT_EQ(Param(svd, perf + kFantomPerfPart36Offset + 36 * p, 131), 3 * o + p);
      EXPECT_EQ(Param(svd, perf + kFantomPerfPart36Offset + 36 * p, 130), 32);
      EXPECT_EQ(Param(svd, perf + kFantomPerfPart11Offset + 11 * p, 132), 1);
    }
    EXPECT_EQ(Param(svd, perf + kFantomPerfPart11Offset + 33, 132), 0);
  }
  EXPECT_EQ(Param(svd, Patch(svd, 0), 233), 14);
  EXPECT_EQ(GetSvdName(svd, Patch(svd, 9)), "INIT PATCH");
  // Nine tones per object (4 + 4 + 1), all 27 on one multisample after merging.
  EXPECT_EQ(Param(svd, Tone(svd, 8, 0), 74), 1);
  EXPECT_EQ(Param(svd, Mix(svd, 8), 6), 1);
  EXPECT_EQ(Param(svd, Mix(svd, 8), 6 + 9), 0);
}

TEST_F(Cxv, RefusedComplexTranslationLeavesNothingBehind) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  const ByteBuffer before = Load(Snd() / "fans.svd");
  ScriptedPrompter prompter;
  prompter.ExpectMessage("This translation is complex", kNo);
  PrompterAsker asker(prompter);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  for (int v = 0; v < 9; ++v) {
    auto z = Zone(48, 60, 1 + 14 * v, 14 + 14 * v, s1, 0);
    z.wInfo.CoarseTune = v == 8 ? 2 : 0;  // the last zone makes a retuned copy of the sample
    x.AddSample(z);
  }
  EXPECT_EQ(x.ReturnObject(dest_, "Big", false), 1);
  for (int m = 0; m < kFantomMultisampleCount; ++m)
    EXPECT_NE(GetSvdName(x.SvdImage(), FantomMultisampleOffset(x.SvdImage(), m)), "GGGG");
  x.WriteFiles(dest_, "Big");
  EXPECT_EQ(Load(Snd() / "fans.svd"), before);
  EXPECT_FALSE(fs::exists(Smpl() / "smpl0002.wav"));
}

TEST_F(Cxv, LevelsOfAMultisampleGiveAScaledCopy) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1, 1, 0.5), s2 = FantomSample(Smpl(), 2, 1, 0.5);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1, s2}));
  auto a = Zone(48, 54, 1, 127, s1, 0, 1, 0);
  auto b = Zone(55, 60, 1, 127, s2, 1, 1, -48);
  x.AddSample(a);
  x.AddSample(b);
  ASSERT_EQ(x.ReturnObject(dest_, "Lev", true), 2);
  const ByteBuffer svd = Load(Snd() / "fans.svd");
  EXPECT_EQ(KeyLeft(svd, 0, 50), 1);
  EXPECT_EQ(KeyLeft(svd, 0, 56), 3);
  EXPECT_EQ(KeyRight(svd, 0, 56), 0);  // the copy of a mono sample is mono too
  EXPECT_EQ(Param(svd, Tone(svd, 0, 0), 50), 127);
  ASSERT_TRUE(fs::exists(Smpl() / "smpl0003.wav"));
  const double ratio = Rms(Smpl() / "smpl0003.wav") / Rms(s2);
  EXPECT_NEAR(ratio, 0.5, 0.0005);
}

// Every value of a level copy is the source's value times the gain, truncated toward zero; the source has
// an odd number of frames, so values after the last whole block of the scaling loop are checked too.
TEST_F(Cxv, ALevelCopyScalesEveryValueTowardZero) {
  BatchPrompter batch;
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1), s2 = Smpl() / "smpl0002.wav";
  WriteSampleFile(batch, s2, 1, 44100, 60, 4003, 0.9, ft::kFantom);
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1, s2}));
  auto a = Zone(48, 54, 1, 127, s1, 0, 1, 0);
  auto b = Zone(55, 60, 1, 127, s2, 1, 1, -48);  // a gain of one half
  x.AddSample(a);
  x.AddSample(b);
  ASSERT_EQ(x.ReturnObject(dest_, "Lev", true), 2);
  auto values = [&](const fs::path& p) {
    const fs::path raw = dir / (p.stem().string() + ".raw");
    const auto r = testsupport::Run({"sox", "-D", p.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", raw.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<uint8_t> b = testsupport::ReadBytes(raw);
    std::vector<int16_t> v(b.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
    return v;
  };
  const std::vector<int16_t> source = values(s2), copy = values(Smpl() / "smpl0003.wav");
  ASSERT_EQ(source.size(), 4003u);
  ASSERT_EQ(copy.size(), source.size());
  int negativeOdd = 0;
  for (size_t i = 0; i < source.size(); ++i) {
    EXPECT_EQ(copy[i], static_cast<int16_t>(source[i] / 2)) << "value " << i;  // integer division truncates
    negativeOdd += source[i] < 0 && source[i] % 2 != 0;
  }
  EXPECT_GT(negativeOdd, 0);  // values where truncating and rounding down differ
}

// The new sample files (here the level copy) are made durable by one sync of their file system before the
// image that names them is written and flushed; the new copy itself is renamed without a flush of its own.
TEST_F(Cxv, SamplesAreDurableBeforeTheImageNamesThem) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1, 1, 0.5), s2 = FantomSample(Smpl(), 2, 1, 0.5);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1, s2}));
  auto a = Zone(48, 54, 1, 127, s1, 0, 1, 0);
  auto b = Zone(55, 60, 1, 127, s2, 1, 1, -48);
  x.AddSample(a);
  x.AddSample(b);
  SyncEvents events;
  ASSERT_EQ(x.ReturnObject(dest_, "Lev", true), 2);
  ASSERT_TRUE(fs::exists(Smpl() / "smpl0003.wav"));
  const int sync = events.Find("syncfs", Smpl()), svd = events.Find("fsync", Snd() / "fans.svd");
  EXPECT_GE(sync, 0) << testing::PrintToString(events.list);
  EXPECT_GT(svd, sync) << testing::PrintToString(events.list);
  EXPECT_EQ(events.Find("fsync", Smpl() / "smpl0003.wav"), -1);
}

// A tuned copy whose keys all go to a level copy is named by nothing: it goes when the image is written.
// The object's own sample files are the driver's to keep or remove; the query names them.
// A tuned copy that only a quieter key run plays takes the level itself instead of a second copy that
// would leave it unnamed (to be deleted again).
TEST_F(Cxv, CopyPlayedByOneQuieterKeyRunTakesTheLevelInPlace) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  auto a = Zone(48, 54, 1, 127, s1, 0, 1, 0);
  a.wInfo.CoarseTune = 1;  // retunes smpl0001 in place
  auto b = Zone(55, 60, 1, 127, s1, 0, 1, -48);
  b.wInfo.CoarseTune = -1;  // a tuned copy, smpl0002, at a lower level: it is scaled where it is
  x.AddSample(a);
  x.AddSample(b);
  ASSERT_EQ(b.SampleFileName, (Smpl() / "smpl0002.wav").string());
  ASSERT_EQ(x.ReturnObject(dest_, "Lev", true), 2);
  const ByteBuffer svd = Load(Snd() / "fans.svd");
  EXPECT_EQ(KeyLeft(svd, 0, 50), 1);
  EXPECT_EQ(KeyLeft(svd, 0, 56), 2);
  EXPECT_TRUE(fs::exists(Smpl() / "smpl0002.wav"));
  EXPECT_FALSE(fs::exists(Smpl() / "smpl0003.wav"));
  // Level -48 of 0..-96: half the amplitude, truncated toward zero.
  const std::vector<int16_t> full = testsupport::WavDataWords(s1), half = testsupport::WavDataWords(Smpl() / "smpl0002.wav");
  ASSERT_EQ(full.size(), half.size());
  ASSERT_FALSE(full.empty());
  for (size_t i = 0; i < full.size(); ++i) ASSERT_EQ(half[i], static_cast<int16_t>(std::trunc(full[i] * 0.5))) << i;
  for (const auto& w : x.WrittenFiles()) EXPECT_TRUE(fs::exists(w)) << w;
  const std::vector<std::string> asked = {s1.string(), (Smpl() / "smpl0002.wav").string(),
                                          (Smpl() / "smpl0009.wav").string(), (dir / "smpl0004.wav").string()};
  EXPECT_EQ(x.UnnamedSampleFiles(asked), std::vector<std::string>{(Smpl() / "smpl0009.wav").string()});
}

// A tuned copy that quieter key runs of two multisamples play: the first run's keys get a level copy; the
// second run is then the copy's only player and takes the level in place.
TEST_F(Cxv, CopyPlayedByTwoQuieterKeyRunsIsCopiedOnceThenScaledInPlace) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  // Multisample 0 (velocity 64-127) and 1 (1-63, its loudest keys at -6 so that it stays apart): keys
  // 48-54 play smpl0001 retuned in place, keys 55-60 the tuned copy smpl0002 at level -48.
  std::vector<CKontaktStruct> zones = {Zone(48, 54, 64, 127, s1, 0, 1, 0), Zone(55, 60, 64, 127, s1, 0, 1, -48),
                                       Zone(48, 54, 1, 63, s1, 0, 1, -6), Zone(55, 60, 1, 63, s1, 0, 1, -48)};
  for (size_t i = 0; i < zones.size(); ++i) {
    zones[i].wInfo.CoarseTune = i % 2 == 0 ? 1 : -1;
    x.AddSample(zones[i]);
  }
  ASSERT_EQ(zones[1].SampleFileName, (Smpl() / "smpl0002.wav").string());
  ASSERT_EQ(zones[3].SampleFileName, (Smpl() / "smpl0002.wav").string());
  const std::vector<int16_t> full = testsupport::WavDataWords(s1);
  ASSERT_EQ(x.ReturnObject(dest_, "Lev", true), 2);
  const ByteBuffer svd = Load(Snd() / "fans.svd");
  struct Case {
    int ms, key, left;
  };
  for (const Case& c : {Case{0, 50, 1}, Case{0, 56, 3}, Case{1, 50, 1}, Case{1, 56, 2}})
    EXPECT_EQ(KeyLeft(svd, c.ms, c.key), c.left) << "multisample " << c.ms << " key " << c.key;
  EXPECT_FALSE(fs::exists(Smpl() / "smpl0004.wav"));
  ASSERT_FALSE(full.empty());
  for (const char* name : {"smpl0002.wav", "smpl0003.wav"}) {
    const std::vector<int16_t> half = testsupport::WavDataWords(Smpl() / name);
    ASSERT_EQ(half.size(), full.size()) << name;
    for (size_t i = 0; i < full.size(); ++i)
      ASSERT_EQ(half[i], static_cast<int16_t>(std::trunc(full[i] * 0.5))) << name << " value " << i;
  }
}

// One sample that quieter key runs of three multisamples play at three levels: each run's keys play a file
// scaled from the sample as it was, never from a copy already scaled for another run.
TEST_F(Cxv, LevelCopiesOfOneSampleForSeveralMultisamplesScaleTheOriginal) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1), s2 = FantomSample(Smpl(), 2, 1, 0.9);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1, s2}));
  struct Tier {
    int loVel, hiVel, loud, quiet;
  };
  const Tier tiers[] = {{86, 127, 0, -24}, {43, 85, -3, -48}, {1, 42, -6, -72}};
  for (const Tier& t : tiers) {
    auto loud = Zone(48, 54, t.loVel, t.hiVel, s1, 0, 1, t.loud);
    auto quiet = Zone(55, 60, t.loVel, t.hiVel, s2, 1, 1, t.quiet);
    x.AddSample(loud);
    x.AddSample(quiet);
  }
  const std::vector<int16_t> full = testsupport::WavDataWords(s2);
  ASSERT_FALSE(full.empty());
  ASSERT_EQ(x.ReturnObject(dest_, "Lev", true), 2);
  const ByteBuffer svd = Load(Snd() / "fans.svd");
  std::set<int> gainsFound;
  for (int ms = 0; ms < 3; ++ms) {
    ASSERT_EQ(KeyLeft(svd, ms, 50), 1) << "multisample " << ms;
    const fs::path played = Smpl() / ("smpl" + Four(KeyLeft(svd, ms, 56)) + ".wav");
    const std::vector<int16_t> got = testsupport::WavDataWords(played);
    ASSERT_EQ(got.size(), full.size()) << played;
    int matched = -1;
    for (const int quarters : {1, 2, 3}) {
      bool all = true;
      for (size_t i = 0; all && i < full.size(); ++i)
        all = got[i] == static_cast<int16_t>(std::trunc(full[i] * (quarters / 4.0)));
      if (all) matched = quarters;
    }
    EXPECT_GT(matched, 0) << played << " is no scaled copy of the original";
    gainsFound.insert(matched);
  }
  EXPECT_EQ(gainsFound, (std::set<int>{1, 2, 3}));
}

// Which files the image names is decided on the normal form of each path, however it is spelled.
TEST_F(Cxv, UnnamedSampleFilesReadsEverySpellingOfAPath) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  auto a = Zone(48, 60, 1, 127, s1, 0);
  x.AddSample(a);
  ASSERT_EQ(x.ReturnObject(dest_, "Named", true), 2);
  const std::string smpl = Smpl().string();
  struct Case {
    std::string path;
    bool unnamed;
  };
  const Case cases[] = {
      {smpl + "/smpl0001.wav", false},          {smpl + "/smpl0007.wav", true},
      {smpl + "//smpl0007.wav", true},          {smpl + "/./smpl0007.wav", true},
      {smpl + "/../Smpl/smpl0007.wav", true},   {smpl + "/x/../smpl0001.wav", false},
      {smpl + "/smpl0007.wav/.", true},         {smpl + "/smpl0007.wav/", true},
      {smpl + "/sub/smpl0007.wav", false},      {smpl + "/smpl007.wav", false},
      {smpl + "/smpl0007.aif", false},          {smpl + "/Smpl0007.wav", false},
      {"smpl0007.wav", false},                  {(dir / "smpl0007.wav").string(), false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> got = x.UnnamedSampleFiles({c.path});
    EXPECT_EQ(got.size(), c.unnamed ? 1u : 0u) << c.path;
  }
}

TEST_F(Cxv, TunedZoneRetunesTheHeaderAndASecondTuningCopiesTheSample) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  auto a = Zone(48, 60, 1, 127, s1, 0);
  a.wInfo.CoarseTune = 2;
  auto b = Zone(61, 72, 1, 127, s1, 0);
  b.wInfo.CoarseTune = -3;
  x.AddSample(a);
  EXPECT_EQ(Load(s1)[233], 58);  // root 60 - 2, rate unchanged
  EXPECT_EQ(GetLE(Load(s1), 24), 44100);
  x.AddSample(b);
  EXPECT_EQ(b.SampleFileName, (Smpl() / "smpl0002.wav").string());
  EXPECT_EQ(Load(Smpl() / "smpl0002.wav")[233], 63);
  ASSERT_EQ(x.ReturnObject(dest_, "Tune", true), 2);
  EXPECT_TRUE(x.TempFiles().empty());
}

// The card rule is the one of the card routines: Roland/Snd of a folder that is no card's root is an
// archive's Snd folder.
TEST_F(Cxv, RolandSndOfAFolderThatIsNoCardIsAnArchive) {
  const fs::path root = dir / "Roland";
  EnsureArchiveRoot(root);
  const fs::path s1 = FantomSample(root / "smpl0001", 1);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, root / "Snd", {s1}));
  EXPECT_EQ(x.ArchiveNumber(), "0001");
  CXV card(RolandOptions::Current(), asker, DefaultCxvServices());
  Card();
  ASSERT_TRUE(Begin(card, Snd().string() + "/", {FantomSample(Smpl(), 1)}));
  EXPECT_EQ(card.ArchiveNumber(), "");
}

TEST_F(Cxv, RhythmKitGivesEachKeyItsFirstFreeWave) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}, ft::kFantomRhythmKitsFolder));
  EXPECT_EQ(x.Mode(), 3);
  for (int i = 0; i < 5; ++i) {
    auto z = Zone(36, 38, 1, 127, s1, 0);
    x.AddSample(z);
  }
  ASSERT_EQ(x.ReturnObject(dest_, "DRM:Kit", true), 2);
  const ByteBuffer svd = Load(Snd() / "fans.svd");
  const int64_t kit0 = FantomRhythmOffset(svd, 0), kit1 = FantomRhythmOffset(svd, 1);
  for (int n : {36, 37, 38}) {
    const int64_t key = FantomRhythmKeyBase(kit0, n);
    EXPECT_EQ(Param(svd, key, 137), 1);
    EXPECT_EQ(Param(svd, key, 135), 1);
    EXPECT_EQ(Param(svd, key, 194), 1);  // wave 4
    EXPECT_EQ(Param(svd, FantomRhythmKeyBase(kit1, n), 137), 1);  // the fifth zone moved on
  }
  EXPECT_EQ(Param(svd, FantomRhythmKeyBase(kit0, 39), 137), 0);
  EXPECT_EQ(GetSvdName(svd, kit0), "Kit");
}

TEST_F(Cxv, UnsupportedTargetIsRefusedBeforeAnythingIsCreated) {
  for (int32_t type : {225, 1}) {
    ScriptedPrompter prompter;
    prompter.ExpectMessage("cannot write", kOK);
    PrompterAsker asker(prompter);
    CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
    int32_t t = type;
    std::string d = (dir / "out").string();
    EXPECT_FALSE(x.SetType(t, d, -1, ByteBuffer{}));
    WaveMap map;
    x.AddWaves(map, nullptr);
    CKontaktStruct z;
    x.AddSample(z);
    EXPECT_EQ(x.WriteFiles(d, "X"), 2);
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

TEST_F(Cxv, NoFreePatchGivesTheMessage) {
  Card();
  ByteBuffer svd = Load(Snd() / "fans.svd");
  for (int p = 0; p < kFantomPatchCount; ++p) {
    std::string n = "USED";
    PackSvdName(svd, Patch(svd, p), n);
  }
  testsupport::WriteBytes(Snd() / "fans.svd", svd.vec());
  ScriptedPrompter prompter;
  prompter.ExpectMessage("There are no available Patches on this Card or Archive.", kOK);
  PrompterAsker asker(prompter);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  EXPECT_FALSE(Begin(x, Snd(), {}));
}

TEST_F(Cxv, DroppingOnAPatchOrAPerformanceUsesTheSlotOfThatKind) {
  BatchPrompter batch;
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  {
    PrompterAsker asker(batch);
    CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
    ASSERT_TRUE(Begin(x, Snd(), {s1}, ft::kFantomPatch, 78384 + 664 * 5));
    EXPECT_EQ(x.FirstSlot(), 5);
    EXPECT_EQ(x.CurSlot(), 4);
  }
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}, ft::kFantomPerformance, 5));
  EXPECT_EQ(x.PerfSlot(), 5);
  EXPECT_EQ(x.FirstSlot(), 0);  // the patches go to free patch slots
  x.ForcePerformanceWrite = true;
  auto z = Zone(48, 60, 1, 127, s1, 0);
  x.AddSample(z);
  ASSERT_EQ(x.ReturnObject(dest_, "Solo", true), 2);
  const ByteBuffer svd = Load(Snd() / "fans.svd");
  EXPECT_EQ(GetSvdName(svd, FantomPerformanceOffset(svd, 5)), "Solo");
  EXPECT_EQ(GetSvdName(svd, Patch(svd, 5)), "INIT PATCH");
  EXPECT_EQ(Param(svd, FantomPerformanceOffset(svd, 5) + kFantomPerfPart36Offset, 131), 0);
}

TEST_F(Cxv, ObjectThatDoesNotFitIsRefusedAndTheCardIsUnchanged) {
  Card();
  ByteBuffer svd = Load(Snd() / "fans.svd");
  for (int p = 1; p < kFantomPatchCount; ++p) {
    std::string n = "USED";
    PackSvdName(svd, Patch(svd, p), n);
  }
  testsupport::WriteBytes(Snd() / "fans.svd", svd.vec());
  const fs::path s1 = FantomSample(Smpl(), 1);
  ScriptedPrompter prompter;
  prompter.ExpectMessage("does not fit", kOK);
  PrompterAsker asker(prompter);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  for (int v = 0; v < 5; ++v) {  // five tones need a second patch
    auto z = Zone(48, 60, 1 + 20 * v, 20 + 20 * v, s1, 0);
    x.AddSample(z);
  }
  EXPECT_EQ(x.ReturnObject(dest_, "Five", true), 1);
  EXPECT_EQ(x.DroppedZones(), 1);
  EXPECT_EQ(Load(Snd() / "fans.svd"), svd);
}

// An object whose first zone is dropped before it changes anything and whose next zone is placed: its
// refusal still restores everything the placed zone changed, and the next object starts from there.
TEST_F(Cxv, RefusedObjectWhoseFirstZoneWasDroppedUnchangedIsRolledBackWhole) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  ScriptedPrompter prompter;
  prompter.ExpectMessage("does not fit", kOK);
  PrompterAsker asker(prompter);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  const ByteBuffer start = x.SvdImage();
  auto foreign = Zone(36, 47, 1, 127, Smpl() / "kick.wav", 0);  // no Fantom sample name: dropped at once
  auto placed = Zone(48, 60, 1, 127, s1, 0);
  x.AddSample(foreign);
  x.AddSample(placed);
  EXPECT_NE(x.SvdImage(), start);
  EXPECT_EQ(x.ReturnObject(dest_, "Mixed", false), 1);
  EXPECT_EQ(x.SvdImage(), start);

  auto again = Zone(48, 60, 1, 127, s1, 0);
  x.AddSample(again);
  ASSERT_EQ(x.ReturnObject(dest_, "Solo", true), 2);
  const ByteBuffer svd = Load(Snd() / "fans.svd");
  EXPECT_EQ(GetSvdName(svd, Patch(svd, 0)), "Solo");
  EXPECT_EQ(KeyLeft(svd, 0, 48), 1);
  EXPECT_EQ(KeyLeft(svd, 0, 47), 0);
}

TEST(CxvServices, QuantizingAndRateCodes) {
  CWAVFileInfo w;
  int32_t state = -3;
  w.LoVel = 8, w.HiVel = 40;
  DefaultQuantizeVelocityRange(true, w, state);
  EXPECT_EQ(w.LoVel, 0);
  EXPECT_EQ(w.HiVel, 31);
  w.LoVel = 41, w.HiVel = 80;
  DefaultQuantizeVelocityRange(true, w, state);
  EXPECT_EQ(w.LoVel, 32);
  EXPECT_EQ(w.HiVel, 79);
  struct Row {
    int rate, code, offset;
  } rows[] = {{22050, 3, 0}, {23025, 3, -1}, {23026, 2, 0}, {11025, 5, -533}, {44000, 1, -4}};
  for (const Row& r : rows) {
    int32_t off = 0;
    EXPECT_EQ(RolandRateCode(r.rate, off), r.code) << r.rate;
    if (r.rate == 11025 || r.rate == 44000 || r.rate == 22050) {
      EXPECT_EQ(off, r.offset) << r.rate;
    }
  }
  EXPECT_TRUE(DefaultCompareValues(10, 14, -63, 63, 2, 10));
  EXPECT_FALSE(DefaultCompareValues(10, 16, -63, 63, 2, 10));
  EXPECT_FALSE(DefaultCompareValues(10, 10, -63, 63, 4, 100));
}

TEST(CxvNames, CategoriesAndMasterNames) {
  std::string prefix, name;
  SplitMasterName("PNO:Grand", prefix, name);
  EXPECT_EQ(prefix, "PNO");
  EXPECT_EQ(name, "Grand");
  SplitMasterName("DRUMKIT:X", prefix, name);
  EXPECT_EQ(prefix, "");
  EXPECT_EQ(name, "DRUMKIT:X");
  EXPECT_EQ(FantomCategoryOf("pno "), 1);
  EXPECT_EQ(FantomCategoryOf("B-3"), 6);
  EXPECT_EQ(FantomCategoryOf("123"), 36);
  EXPECT_EQ(FantomCategoryOf(""), 0);
  EXPECT_EQ(FantomCategoryOf("XYZ"), 0);
}

TEST(CxvParams, ModulationAmountAndAOneValueScale) {
  CMod m;
  m.Range = 127, m.LoExt = -63, m.Amt = 0;
  EXPECT_EQ(RolandModAmount(m), 0);
  m.Amt = 63;
  EXPECT_EQ(RolandModAmount(m), 63);
  m.Range = 1, m.LoExt = 0, m.Amt = 5;
  EXPECT_EQ(RolandModAmount(m), 0);  // no division by zero
  m.Range = 0;
  EXPECT_EQ(RolandModAmount(m), 0);
}

// ---- XV-5080 ----

class XV : public FantomFixture {
 protected:
  // SetType on the XV-5080 folder out (its name goes to d) plus AddWaves for the map.
  void BeginXV(CXV& x, const fs::path& out, WaveMap& map, std::string& d) {
    int32_t t = ft::kXv5080;
    d = out.string();
    ASSERT_TRUE(x.SetType(t, d, -1, ByteBuffer{}));
    std::vector<int32_t> mods(map.size(), 0);
    x.AddWaves(map, &mods);
  }
};

TEST_F(XV, ThreeMonoZonesWithEqualPartialsShareOnePtEntry) {
  BatchPrompter batch;
  const fs::path out = dir / "xv";
  const fs::path sample = out / "Sample";
  fs::create_directories(sample);
  WaveMap map;
  for (int i = 1; i <= 4; ++i) {
    const fs::path p = sample / (Four(i) + ".wav");
    WriteSampleFile(batch, p, 1, 44100, 60, 3000, 0.5, 0);
    map.push_back({p.string(), "Piano " + std::to_string(i), p.filename().string(), ""});
  }
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  std::string d;
  BeginXV(x, out, map, d);
  if (HasFatalFailure()) return;
  for (int i = 0; i < 3; ++i) {
    auto z = Zone(48, 50, 1 + 40 * i, 40 + 40 * i, map[i].path, i);
    x.AddSample(z);
  }
  SyncEvents events;
  ASSERT_EQ(x.ReturnObject(d, "Piano", true), 2);
  const fs::path svdPath = out / "Piano.svd";
  ASSERT_TRUE(fs::exists(svdPath));
  // The samples are durable before the files that name them are written, and those are flushed.
  const int sync = events.Find("syncfs", sample);
  EXPECT_GE(sync, 0) << testing::PrintToString(events.list);
  EXPECT_GT(events.Find("fsync", svdPath), sync);
  EXPECT_GT(events.Find("fsync", sample / "Smpl_prm.svp"), sync);
  const ByteBuffer svd = Load(svdPath);
  EXPECT_EQ(svd.size(), static_cast<size_t>(kXVImageSize));
  EXPECT_EQ(GetSvdName(svd, XVPatchOffset(0)), "Piano");
  EXPECT_EQ(svd[XVPatchOffset(0) + 11] & 0x10, 0x10);
  const ByteBuffer svp = Load(sample / "Smpl_prm.svp");
  const auto dirs = ReadSvpDirectory(svp);
  EXPECT_EQ(dirs[kSvpChunkPTP].count, 1);  // the three keys' equal PT entries became one, its blocks the three zones
  EXPECT_EQ(dirs[kSvpChunkSMP].count, 3);  // the fourth, unused sample went
  const int64_t pt0 = dirs[kSvpChunkPTP].offset + 16;
  EXPECT_EQ(GetIntLE(svp, pt0 + 16), 0);
  EXPECT_EQ(GetIntLE(svp, pt0 + 32), 1);
  EXPECT_EQ(GetIntLE(svp, pt0 + 48), 2);
  EXPECT_EQ(GetIntLE(svp, pt0 + 64), -1);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(GetWordBE(svd, XVPatchOffset(0) + kXVKeyTableOffset + 8 * (27 + k)), 1);
  EXPECT_EQ(GetWordBE(svd, XVPatchOffset(0) + kXVKeyTableOffset + 8 * 30), 0);
  EXPECT_FALSE(fs::exists(sample / "0004.wav"));
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(fs::exists(sample / (Four(i) + ".wav")));
}

// A looped mono zone and a stereo zone (two numbered mono halves) into an XV-5080 folder; the key table,
// the PT blocks and the SM records are read back by the reader written apart.
TEST_F(XV, LoopedMonoAndStereoZoneSampleParameters) {
  BatchPrompter batch;
  const fs::path out = dir / "xv";
  const fs::path sample = out / "Sample";
  fs::create_directories(sample);
  WriteSampleFile(batch, sample / "0001.wav", 1, 44100, 60, 3000, 0.5, 0, 100);
  WriteSampleFile(batch, sample / "0002.wav", 1, 44100, 60, 2000, 0.5, 0);
  WriteSampleFile(batch, sample / "0003.wav", 1, 44100, 60, 2000, 0.4, 0);
  WaveMap map{{(sample / "0001.wav").string(), "Lead", "0001.wav", ""},
              {(sample / "0002.wav").string(), "Pad", "0002.wav", "2"}};
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  std::string d;
  BeginXV(x, out, map, d);
  if (HasFatalFailure()) return;
  auto mono = Zone(48, 59, 1, 127, map[0].path, 0);
  mono.wInfo.numLoops = mono.wInfo.LoopEnable = 1;  // the zone plays its file's loop
  mono.Pan = 127;
  mono.wInfo.CoarseTune = 2;
  mono.wInfo.FineTune = 60;  // 260 cents: 3 semitones less 40 cents
  // Partial parameters: times on the Roland table (2.69 s is entry 72, not the nearer 73; 1000 s the last,
  // 127; 0.005 s entry 1), a low-pass at 440 Hz (cutoff value 40) and velocity sensitivity 127 (63).
  mono.AmpEnv_Type = 0;
  mono.AmpEnv_Attack = 2.69f;
  mono.AmpEnv_Decay = 1000;
  mono.AmpEnv_Release = 0.005f;
  mono.AmpEnv_Sustain = 90;
  mono.VelAmp = 127;
  mono.FilterType = 0;
  mono.Cutoff = 440;
  mono.Rez = 20;
  auto stereo = Zone(60, 72, 10, 100, map[1].path, 1, 2);
  x.AddSample(mono);
  x.AddSample(stereo);
  ASSERT_EQ(x.ReturnObject(d, "Duo", true), 2);

  const testsupport::SvdFields svd(out / "Duo.svd", {"model", "patch.0."});
  EXPECT_EQ(svd.Text("model"), "xv5080");
  EXPECT_EQ(svd.Text("patch.0.name"), "Duo");
  EXPECT_EQ(svd.Int("patch.0.p369"), 1);
  const testsupport::SvdFields svp(sample / "Smpl_prm.svp");
  EXPECT_EQ(svp.Text("model"), "svp");
  EXPECT_EQ(svp.Int("total"), 7000);
  struct Sm {
    const char* name;
    int length, mode;
  };
  const Sm sms[] = {{"MPH:Lead", 3000, 0}, {"MPH:Pad-L", 2000, 2}, {"MPH:Pad-R", 2000, 2}};
  for (int k = 1; k <= 3; ++k) {
    const std::string key = "sm." + std::to_string(k) + ".";
    EXPECT_EQ(svp.Text(key + "name"), sms[k - 1].name);
    EXPECT_EQ(svp.Int(key + "number"), k);
    EXPECT_EQ(svp.Int(key + "length"), sms[k - 1].length);
    EXPECT_EQ(svp.Int(key + "mode"), sms[k - 1].mode);
    EXPECT_EQ(svp.Int(key + "rate"), 1);  // 44.1 kHz
    EXPECT_EQ(svp.Int(key + "root"), 60);
    EXPECT_EQ(svp.Int(key + "start"), 0);
  }
  EXPECT_FALSE(svp.Has("sm.4.name"));
  EXPECT_EQ(svp.Int("sm.1.loopStart"), 100);
  EXPECT_EQ(svp.Int("sm.1.loopEnd"), 2999);
  EXPECT_EQ(svp.Int("sm.1.releaseStart"), 100);
  EXPECT_EQ(svp.Int("sm.1.releaseEnd"), 2999);

  struct Slot {
    int sample, pan, coarse, fine, lowVel, highVel;
  };
  auto expectSlot = [&](const std::string& pt, int s, const Slot& w) {
    const std::string key = pt + "slot." + std::to_string(s) + ".";
    EXPECT_EQ(svp.Int(key + "sample"), w.sample) << key;
    EXPECT_EQ(svp.Int(key + "keyTrack"), 8) << key;
    EXPECT_EQ(svp.Int(key + "level"), 127) << key;
    EXPECT_EQ(svp.Int(key + "pan"), w.pan) << key;
    EXPECT_EQ(svp.Int(key + "coarse"), w.coarse) << key;
    EXPECT_EQ(svp.Int(key + "fine"), w.fine) << key;
    EXPECT_EQ(svp.Int(key + "lowVel"), w.lowVel) << key;
    EXPECT_EQ(svp.Int(key + "highVel"), w.highVel) << key;
  };
  for (int note = 40; note <= 80; ++note) {
    SCOPED_TRACE("note " + std::to_string(note));
    const std::string key = "patch.0.key." + std::to_string(note - 21) + ".";
    const bool mapped = note >= 48 && note <= 72;
    const int partial = svd.Int(key + "partial");
    if (!mapped) {
      EXPECT_LE(partial, 0);
      continue;
    }
    ASSERT_GT(partial, 0);
    EXPECT_EQ(svd.Int(key + "used"), 1);
    const std::string pt = "pt." + std::to_string(partial) + ".";
    if (note <= 59) {
      expectSlot(pt, 0, {0, 32, 3, -40, 1, 127});
      EXPECT_EQ(svp.Int(pt + "slot.1.sample"), -1);
      EXPECT_EQ(svp.Int(pt + "length"), 3000);
      const std::pair<int, int> bytes[] = {{103, 72}, {100, 127}, {104, 0}, {101, 127}, {105, 127}, {102, 90},
                                           {106, 1},  {97, 63},   {75, 0},  {76, 40},   {77, 20}};
      for (const auto& [at, value] : bytes) EXPECT_EQ(svp.Int(pt + "byte." + std::to_string(at)), value) << at;
    } else {
      expectSlot(pt, 0, {1, -32, 0, 0, 10, 100});
      expectSlot(pt, 1, {2, 32, 0, 0, 10, 100});
      EXPECT_EQ(svp.Int(pt + "byte.75"), 255);  // cutoff 20000: no filter
      EXPECT_EQ(svp.Int(pt + "slot.2.sample"), -1);
      EXPECT_EQ(svp.Int(pt + "length"), 4000);
    }
    EXPECT_EQ(svp.Int(pt + "slot.3.sample"), -1);
  }
}

TEST_F(XV, UnusedSamplesGoAndLaterFilesMoveDown) {
  BatchPrompter batch;
  const fs::path out = dir / "xv";
  const fs::path sample = out / "Sample";
  fs::create_directories(sample);
  WaveMap map;
  for (int i = 1; i <= 3; ++i) {
    const fs::path p = sample / (Four(i) + ".wav");
    WriteSampleFile(batch, p, 1, 22050 * i, 60, 1000 * i, 0.5, 0);
    map.push_back({p.string(), "S" + std::to_string(i), p.filename().string(), ""});
  }
  PrompterAsker asker(batch);
  CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
  std::string d;
  BeginXV(x, out, map, d);
  if (HasFatalFailure()) return;
  auto z = Zone(60, 60, 1, 127, map[2].path, 2);  // only the third sample is played
  x.AddSample(z);
  ASSERT_EQ(x.ReturnObject(d, "One", true), 2);
  EXPECT_TRUE(fs::exists(sample / "0001.wav"));
  EXPECT_FALSE(fs::exists(sample / "0002.wav"));
  SampleInfo info;
  ASSERT_TRUE(GetWAVInfo((sample / "0001.wav").string(), info));
  EXPECT_EQ(info.SE, 3000);  // the third file moved down to 0001
  const ByteBuffer svp = Load(sample / "Smpl_prm.svp");
  const auto dirs = ReadSvpDirectory(svp);
  EXPECT_EQ(GetIntLE(svp, dirs[kSvpChunkPTP].offset + 16 + 16), 0);
}

// Gaps of unused entries anywhere in the list: each kept file moves down past every gap below it (a file
// can land on a number a kept file only just left), the unused files go, no temporary name is left, and
// the partials play the entries' new numbers.
TEST_F(XV, KeptFilesCloseEveryGapOfTheList) {
  BatchPrompter batch;
  struct Case {
    std::vector<int> played;  // 1-based numbers of the files the zones play, in key order
    int files;
  };
  const Case cases[] = {{{2, 4, 5}, 6}, {{1, 3, 6}, 6}, {{6}, 6}, {{1, 2, 5, 7, 8}, 8}, {{3, 4}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.played));
    const fs::path out = dir / ("xv" + std::to_string(&c - cases));
    const fs::path sample = out / "Sample";
    fs::create_directories(sample);
    WaveMap map;
    for (int i = 1; i <= c.files; ++i) {
      const fs::path p = sample / (Four(i) + ".wav");
      WriteSampleFile(batch, p, 1, 44100, 60, 100 * i, 0.5, 0);  // the length tells the files apart
      map.push_back({p.string(), "S" + std::to_string(i), p.filename().string(), ""});
    }
    PrompterAsker asker(batch);
    CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
    std::string d;
    BeginXV(x, out, map, d);
    if (HasFatalFailure()) return;
    for (size_t k = 0; k < c.played.size(); ++k) {
      const int n = c.played[k];
      auto z = Zone(60 + static_cast<int>(k), 60 + static_cast<int>(k), 1, 127, map[static_cast<size_t>(n - 1)].path, n - 1);
      z.AmpEnv_Sustain = static_cast<float>(10 * k);  // partials of their own
      x.AddSample(z);
    }
    ASSERT_EQ(x.ReturnObject(d, "Gaps", true), 2);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(sample)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected{"Smpl_prm.svp"};
    for (size_t k = 1; k <= c.played.size(); ++k) expected.push_back(Four(static_cast<int>(k)) + ".wav");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    for (size_t k = 0; k < c.played.size(); ++k) {
      SampleInfo info;
      ASSERT_TRUE(GetWAVInfo((sample / (Four(static_cast<int>(k) + 1) + ".wav")).string(), info));
      EXPECT_EQ(info.SE, 100 * c.played[k]) << "file " << k + 1;
    }
    // Key k plays its own partial, whose first block names entry k.
    const testsupport::SvdFields svd(out / "Gaps.svd", {"patch.0."});
    const testsupport::SvdFields svp(sample / "Smpl_prm.svp");
    for (size_t k = 0; k < c.played.size(); ++k) {
      const int partial = svd.Int("patch.0.key." + std::to_string(60 + k - 21) + ".partial");
      ASSERT_GT(partial, 0);
      EXPECT_EQ(svp.Int("pt." + std::to_string(partial) + ".slot.0.sample"), static_cast<int>(k)) << "key " << k;
      EXPECT_EQ(svp.Int("sm." + std::to_string(k + 1) + ".length"), 100 * c.played[k]);
    }
    EXPECT_FALSE(svp.Has("sm." + std::to_string(c.played.size() + 1) + ".name"));
  }
}

// The length in 16-bit words of a WAV file's "data" chunk, from the published RIFF layout (-1 when absent).
int64_t DataWordsOf(const fs::path& wav) {
  const ByteBuffer b = Load(wav);
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = static_cast<uint32_t>(b[at + 4]) | static_cast<uint32_t>(b[at + 5]) << 8 |
                          static_cast<uint32_t>(b[at + 6]) << 16 | static_cast<uint32_t>(b[at + 7]) << 24;
    if (b[at] == 'd' && b[at + 1] == 'a' && b[at + 2] == 't' && b[at + 3] == 'a') return size / 2;
    at += 8 + size + (size & 1);
  }
  return -1;
}

// An object that finds the image full goes whole into the next image. The full image is written exactly
// as it stood before that object (the same bytes as an image written without it), and in both images
// every sample entry has its own file under its number: the files, all of different lengths, are told
// apart by the lengths the entries record. The big object plays the first files of the list, so that the
// full image's files close a gap below them.
TEST_F(XV, AnObjectThatFindsTheImageFullGoesWholeIntoTheNextOne) {
  BatchPrompter batch;
  constexpr int kSingles = kXVPatchCount - 1;  // objects of one patch each; the last patch stays for the big one
  constexpr int kFiles = kSingles + 3;
  auto run = [&](const fs::path& out, bool withBig) {
    const fs::path sample = out / "Sample";
    fs::create_directories(sample);
    WaveMap map;
    for (int i = 1; i <= kFiles; ++i) {
      const fs::path p = sample / (Four(i) + ".wav");
      WriteSampleFile(batch, p, 1, 44100, 60, 40 + 10 * i, 0.5, 0);
      map.push_back({p.string(), "S" + std::to_string(i), p.filename().string(), ""});
    }
    PrompterAsker asker(batch);
    CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
    std::string d;
    BeginXV(x, out, map, d);
    if (HasFatalFailure()) return;
    for (int i = 0; i < kSingles; ++i) {
      auto z = Zone(60, 60, 1, 127, map[static_cast<size_t>(3 + i)].path, 3 + i);
      x.AddSample(z);
      ASSERT_EQ(x.ReturnObject(d, "P" + std::to_string(i), false), 2);
    }
    if (!withBig) {
      x.WriteFiles(d, out.filename().string());
      return;
    }
    // Three layers of one key with partials of their own need three patches: one is left.
    for (int k = 0; k < 3; ++k) {
      auto z = Zone(60, 60, 1 + 40 * k, 40 + 40 * k, map[static_cast<size_t>(k)].path, k);
      z.AmpEnv_Sustain = static_cast<float>(10 * (k + 1));
      x.AddSample(z);
    }
    x.ReturnObject(d, "Big", false);
    x.WriteFiles(d, "Big");
  };
  const fs::path with = dir / "with" / "xv", without = dir / "without" / "xv";
  run(with, true);
  if (HasFatalFailure()) return;
  run(without, false);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Load(with / "xv.svd"), Load(without / "xv.svd"));
  EXPECT_EQ(Load(with / "Sample" / "Smpl_prm.svp"), Load(without / "Sample" / "Smpl_prm.svp"));
  const fs::path next = dir / "with" / "xv 2";
  ASSERT_TRUE(fs::exists(next / "Big.svd"));
  struct Image {
    fs::path folder;
    int entries;
  };
  for (const Image& image : {Image{with, kSingles}, Image{next, 3}}) {
    SCOPED_TRACE(image.folder.string());
    const testsupport::SvdFields svp(image.folder / "Sample" / "Smpl_prm.svp");
    std::vector<std::string> wavs;
    for (const auto& e : fs::directory_iterator(image.folder / "Sample"))
      if (e.path().extension() == ".wav") wavs.push_back(e.path().filename().string());
    EXPECT_EQ(wavs.size(), static_cast<size_t>(image.entries));
    for (int n = 1; n <= image.entries; ++n)
      EXPECT_EQ(svp.Int("sm." + std::to_string(n) + ".length"), DataWordsOf(image.folder / "Sample" / (Four(n) + ".wav")))
          << "entry " << n;
  }
  // The first image plays every file but the first three, which the big object plays in the next one:
  // the files moved down past the gap, those of the next image kept their numbers.
  const testsupport::SvdFields first(with / "Sample" / "Smpl_prm.svp"), second(next / "Sample" / "Smpl_prm.svp");
  for (int n = 1; n <= kSingles; ++n) EXPECT_EQ(first.Int("sm." + std::to_string(n) + ".length"), 40 + 10 * (n + 3));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(second.Int("sm." + std::to_string(k + 1) + ".length"), 40 + 10 * (k + 1));
}

// Two velocity layers on one key share a PT entry exactly when their partial parameters agree (the default
// tolerance is none): one differing field of each kind of comparison (a range, a signed range, a field that
// must be equal, the filter) sends the second layer to a patch of its own.
TEST_F(XV, LayersShareAPartialOnlyWhenEveryFieldAgrees) {
  BatchPrompter batch;
  struct Case {
    const char* what;
    void (*change)(CKontaktStruct&);
    bool shared;
  };
  const Case cases[] = {
      {"nothing", [](CKontaktStruct&) {}, true},
      {"sustain level", [](CKontaktStruct& z) { z.AmpEnv_Sustain = 100; }, false},
      {"velocity to level", [](CKontaktStruct& z) { z.VelAmp = -127; }, false},
      {"LFO wave", [](CKontaktStruct& z) { z.LFO1Type = 2; }, false},
      {"filter cutoff", [](CKontaktStruct& z) { z.Cutoff = 880; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir / ("layers" + std::to_string(&c - cases));
    const fs::path sample = out / "Sample";
    fs::create_directories(sample);
    WaveMap map;
    for (int i = 1; i <= 2; ++i) {
      const fs::path p = sample / (Four(i) + ".wav");
      WriteSampleFile(batch, p, 1, 44100, 60, 1000, 0.5, 0);
      map.push_back({p.string(), "L" + std::to_string(i), p.filename().string(), ""});
    }
    PrompterAsker asker(batch);
    CXV x(RolandOptions::Current(), asker, DefaultCxvServices());
    std::string d;
    BeginXV(x, out, map, d);
    if (HasFatalFailure()) return;
    auto soft = Zone(60, 60, 1, 63, map[0].path, 0);
    auto loud = Zone(60, 60, 64, 127, map[1].path, 1);
    for (CKontaktStruct* z : {&soft, &loud}) {
      z->AmpEnv_Sustain = 50;
      z->Cutoff = 440;
    }
    c.change(loud);
    x.AddSample(soft);
    x.AddSample(loud);
    ASSERT_EQ(x.ReturnObject(d, "Layers", true), 2);
    const testsupport::SvdFields svd(out / "Layers.svd", {"patch.0.", "patch.1."});
    const testsupport::SvdFields svp(sample / "Smpl_prm.svp");
    const std::string key = ".key." + std::to_string(60 - 21) + ".partial";
    const int first = svd.Int("patch.0" + key);
    ASSERT_GT(first, 0);
    const std::string pt = "pt." + std::to_string(first) + ".";
    EXPECT_EQ(svp.Int(pt + "slot.0.sample"), 0);
    EXPECT_EQ(svp.Int(pt + "slot.1.sample"), c.shared ? 1 : -1);
    if (c.shared) {
      EXPECT_LE(svd.Int("patch.1" + key), 0);
    } else {
      const int second = svd.Int("patch.1" + key);
      ASSERT_GT(second, 0);
      EXPECT_NE(second, first);
      EXPECT_EQ(svp.Int("pt." + std::to_string(second) + ".slot.0.sample"), 1);
    }
  }
}

}  // namespace
