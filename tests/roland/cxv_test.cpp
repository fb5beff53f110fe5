// The output object driven through its protocol with zones and sample files built by the harness: Fantom
// cards and archives, rhythm kits, level-matched copies, XV-5080 folders, refused and rolled-back objects.
#include <gtest/gtest.h>

#include <regex>

#include "cxv_harness.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "roland/svd/svp_file.h"
#include "samples/reader.h"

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
  CXV x;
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
  EXPECT_EQ(GetSvdName(svd, Patch(svd, 0)), "Grand");
  EXPECT_EQ(Param(svd, Patch(svd, 0), 233), 1);  // "Ac. Piano"
  EXPECT_EQ(GetSvdName(svd, Patch(svd, 1)), "INIT PATCH");
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(Param(svd, Mix(svd, 0), 6 + 9 * t), 1) << t;
    EXPECT_EQ(Param(svd, Tone(svd, 0, t), 72), 3);
    EXPECT_EQ(Param(svd, Tone(svd, 0, t), 74), 1);  // the two equal multisamples were merged
    EXPECT_EQ(Param(svd, Mix(svd, 0), 7 + 9 * t), 48);
    EXPECT_EQ(Param(svd, Mix(svd, 0), 8 + 9 * t), 60);
  }
  EXPECT_EQ(Param(svd, Mix(svd, 0), 6 + 18), 0);
  EXPECT_EQ(Param(svd, Mix(svd, 0), 11), 1);
  EXPECT_EQ(Param(svd, Mix(svd, 0), 12), 63);
  EXPECT_EQ(Param(svd, Mix(svd, 0), 11 + 9), 64);
  EXPECT_EQ(KeyLeft(svd, 0, 48), 1);  // names smpl0001.wav
  EXPECT_EQ(KeyRight(svd, 0, 48), 0);  // mono
  EXPECT_EQ(KeyLeft(svd, 0, 47), 0);
  EXPECT_EQ(KeyLeft(svd, 1, 48), 0);
  EXPECT_EQ(GetSvdName(svd, FantomMultisampleOffset(svd, 0)), "Grand");
  EXPECT_EQ(GetSvdName(svd, FantomMultisampleOffset(svd, 1)), "");
  EXPECT_FALSE(fs::exists(Snd() / "fans.txt"));
  if (testsupport::HaveTool("soxi")) {
    EXPECT_EQ(testsupport::Run({"soxi", "-r", s1.string()}).out, "44100\n");
    EXPECT_EQ(testsupport::Run({"soxi", "-c", s1.string()}).out, "1\n");
  }
}

TEST_F(Cxv, SharedWindowsShareAToneAndTheWiderZoneSplitsANarrowerOne) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1), s2 = FantomSample(Smpl(), 2, 2);
  CXV x;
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
  ScopedPrompter scope(prompter);
  CXV x;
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
  ScopedPrompter scope(prompter);
  CXV x;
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
  CXV x;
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
  if (testsupport::HaveTool("sox")) {
    const double ratio = Rms(Smpl() / "smpl0003.wav") / Rms(s2);
    EXPECT_NEAR(ratio, 0.5, 0.0005);
  }
}

// The new sample files (here the level copy) are made durable by one sync of their file system before the
// image that names them is written and flushed; the new copy itself is renamed without a flush of its own.
TEST_F(Cxv, SamplesAreDurableBeforeTheImageNamesThem) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1, 1, 0.5), s2 = FantomSample(Smpl(), 2, 1, 0.5);
  CXV x;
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
TEST_F(Cxv, CopyLeftWithoutKeysByALevelCopyIsRemoved) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  CXV x;
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  auto a = Zone(48, 54, 1, 127, s1, 0, 1, 0);
  a.wInfo.CoarseTune = 1;  // retunes smpl0001 in place
  auto b = Zone(55, 60, 1, 127, s1, 0, 1, -48);
  b.wInfo.CoarseTune = -1;  // a tuned copy, smpl0002, at a lower level: its keys get the level copy smpl0003
  x.AddSample(a);
  x.AddSample(b);
  ASSERT_EQ(b.SampleFileName, (Smpl() / "smpl0002.wav").string());
  ASSERT_EQ(x.ReturnObject(dest_, "Lev", true), 2);
  const ByteBuffer svd = Load(Snd() / "fans.svd");
  EXPECT_EQ(KeyLeft(svd, 0, 50), 1);
  EXPECT_EQ(KeyLeft(svd, 0, 56), 3);
  EXPECT_TRUE(fs::exists(Smpl() / "smpl0003.wav"));
  EXPECT_FALSE(fs::exists(Smpl() / "smpl0002.wav"));
  for (const auto& w : x.WrittenFiles()) EXPECT_TRUE(fs::exists(w)) << w;
  const std::vector<std::string> asked = {s1.string(), (Smpl() / "smpl0003.wav").string(),
                                          (Smpl() / "smpl0009.wav").string(), (dir / "smpl0004.wav").string()};
  EXPECT_EQ(x.UnnamedSampleFiles(asked), std::vector<std::string>{(Smpl() / "smpl0009.wav").string()});
}

TEST_F(Cxv, TunedZoneRetunesTheHeaderAndASecondTuningCopiesTheSample) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  CXV x;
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
  CXV x;
  ASSERT_TRUE(Begin(x, root / "Snd", {s1}));
  EXPECT_EQ(x.ArchiveNumber(), "0001");
  CXV card;
  Card();
  ASSERT_TRUE(Begin(card, Snd().string() + "/", {FantomSample(Smpl(), 1)}));
  EXPECT_EQ(card.ArchiveNumber(), "");
}

TEST_F(Cxv, RhythmKitGivesEachKeyItsFirstFreeWave) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  CXV x;
  ASSERT_TRUE(Begin(x, Snd(), {s1}, 320));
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
  for (int32_t type : {225, 211}) {
    ScriptedPrompter prompter;
    prompter.ExpectMessage(type == 211 ? "S-700" : "cannot write", kOK);
    ScopedPrompter scope(prompter);
    CXV x;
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
  ScopedPrompter scope(prompter);
  CXV x;
  EXPECT_FALSE(Begin(x, Snd(), {}));
}

TEST_F(Cxv, DroppingOnAPatchOrAPerformanceUsesTheSlotOfThatKind) {
  Card();
  const fs::path s1 = FantomSample(Smpl(), 1);
  {
    CXV x;
    ASSERT_TRUE(Begin(x, Snd(), {s1}, 323, 78384 + 664 * 5));
    EXPECT_EQ(x.FirstSlot(), 5);
    EXPECT_EQ(x.CurSlot(), 4);
  }
  CXV x;
  ASSERT_TRUE(Begin(x, Snd(), {s1}, 322, 5));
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
  ScopedPrompter scope(prompter);
  CXV x;
  ASSERT_TRUE(Begin(x, Snd(), {s1}));
  for (int v = 0; v < 5; ++v) {  // five tones need a second patch
    auto z = Zone(48, 60, 1 + 20 * v, 20 + 20 * v, s1, 0);
    x.AddSample(z);
  }
  EXPECT_EQ(x.ReturnObject(dest_, "Five", true), 1);
  EXPECT_EQ(x.DroppedZones(), 1);
  EXPECT_EQ(Load(Snd() / "fans.svd"), svd);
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

class XV : public FantomFixture {};

TEST_F(XV, ThreeMonoZonesWithEqualPartialsShareOnePtEntry) {
  const fs::path out = dir / "xv";
  const fs::path sample = out / "Sample";
  fs::create_directories(sample);
  WaveMap map;
  for (int i = 1; i <= 4; ++i) {
    const fs::path p = sample / (Four(i) + ".wav");
    WriteSampleFile(p, 1, 44100, 60, 3000, 0.5, 0);
    map.push_back({p.string(), "Piano " + std::to_string(i), p.filename().string(), ""});
  }
  CXV x;
  int32_t t = 237;
  std::string d = out.string();
  ASSERT_TRUE(x.SetType(t, d, -1, ByteBuffer{}));
  std::vector<int32_t> mods(map.size(), 0);
  x.AddWaves(map, &mods);
  for (int i = 0; i < 3; ++i) {
    auto z = Zone(48, 50, 1 + 40 * i, 40 + 40 * i, map[i][0], i);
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

TEST_F(XV, UnusedSamplesGoAndLaterFilesMoveDown) {
  const fs::path out = dir / "xv";
  const fs::path sample = out / "Sample";
  fs::create_directories(sample);
  WaveMap map;
  for (int i = 1; i <= 3; ++i) {
    const fs::path p = sample / (Four(i) + ".wav");
    WriteSampleFile(p, 1, 22050 * i, 60, 1000 * i, 0.5, 0);
    map.push_back({p.string(), "S" + std::to_string(i), p.filename().string(), ""});
  }
  CXV x;
  int32_t t = 237;
  std::string d = out.string();
  ASSERT_TRUE(x.SetType(t, d, -1, ByteBuffer{}));
  std::vector<int32_t> mods(map.size(), 0);
  x.AddWaves(map, &mods);
  auto z = Zone(60, 60, 1, 127, map[2][0], 2);  // only the third sample is played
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

}  // namespace
