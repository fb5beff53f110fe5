// The driver frame: refused targets, the SFZ driver's hand-over order against a recording output object,
// prefix/suffix separators and the Fantom destination folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "support/services_fixture.h"
#include "support/test_support.h"
#include "translate/driver_folders.h"
#include "translate/driver_frame.h"
#include "translate/drivers.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// Records the protocol; SetType turns the Fantom family into 305.
class Recorder : public OutputObject {
 public:
  explicit Recorder(std::vector<std::string>& log) : log_(log) {}
  bool SetType(int32_t& t, const std::string&, int32_t, const ByteBuffer&) override {
    log_.push_back("SetType " + std::to_string(t));
    t = 305;
    return true;
  }
  void AddWaves(const WaveMap& m, std::vector<int32_t>&) override {
    log_.push_back("AddWaves " + std::to_string(m.FilledRows().size()));
  }
  void AddWave(const std::string&, const std::string&, const std::string&) override { log_.push_back("AddWave"); }
  void AddSample(CKontaktStruct& z) override {
    log_.push_back("AddSample " + std::to_string(z.wInfo.SampleNum) + " " + std::to_string(z.wInfo.LoKey) + "-" +
                   std::to_string(z.wInfo.HiKey));
  }
  int32_t ReturnObject(const std::string&, const std::string& name, bool w) override {
    log_.push_back("ReturnObject " + name + (w ? " write" : ""));
    return 2;
  }
  void WriteFiles(const std::string&, const std::string&) override { log_.push_back("WriteFiles"); }

 private:
  std::vector<std::string>& log_;
};

void WriteWav(const fs::path& path, int frames) {
  testsupport::RunResult r = testsupport::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", path.string(),
                                               "synth", std::to_string(frames / 22050.0), "sine", "440"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

struct DriverFixture {
  testsupport::ScopedHome home;
  testsupport::TempDir src, dest;
  std::vector<std::string> log;
  // What the drivers are handed: the recorder for the Fantom family, unless a test sets its own writer.
  testsupport::ScopedDrivers drivers{
      DriverServices{{[this](velunor::Asker&) { return std::make_unique<Recorder>(log); },
                      [](int32_t t) { return t == ft::kFantom; },
                      {}},
                     {}}};
  // Writes one.wav, two.wav and kit.sfz (the given text) into src and translates kit.sfz into a Fantom
  // archive in dest.
  int32_t TranslateKit(Prompter& prompter, const std::string& sfz, std::unique_ptr<OutputObject>& out) {
    PrompterAsker asker(prompter);
    WriteWav(src / "one.wav", 2205);
    WriteWav(src / "two.wav", 4410);
    testsupport::WriteText(src / "kit.sfz", sfz);
    std::string d = dest.path().string();
    std::vector<std::string> sel{(src / "kit.sfz").string()};
    int32_t loc = -1;
    bool show = true;
    return SFZToEXS(testsupport::Drivers(asker), sel[0], d, sel, loc, 305, nullptr, out, show);
  }
};

TEST(DriverFrame, TargetWithoutWriterEndsBeforeAnySideEffect) {
  DriverFixture f;
  testsupport::WriteText(f.src / "a.sfz", "<region> sample=a.wav");
  ScriptedPrompter script;
  script.ExpectMessage("not supported", kOK);
  PrompterAsker asker(script);
  std::unique_ptr<OutputObject> out;
  std::string dest = f.dest.path().string();
  std::vector<std::string> sel{(f.src / "a.sfz").string()};
  int32_t loc = -1;
  bool show = true;
  EXPECT_EQ(SFZToEXS(testsupport::Drivers(asker), sel[0], dest, sel, loc, 225, nullptr, out, show), kDriverStop);
  EXPECT_TRUE(f.log.empty());
  EXPECT_TRUE(fs::is_empty(f.dest.path()));
  EXPECT_EQ(script.remaining(), 0u);
}

TEST(DriverFrame, SfzRegionsReachTheOutputObjectInProtocolOrder) {
  DriverFixture f;
  ScriptedPrompter script;
  script.ExpectMessage("Finished converting \"kit\" to Roland Fantom format.", kOK);
  std::unique_ptr<OutputObject> out;
  ASSERT_EQ(f.TranslateKit(script,
                           "<group> lovel=0\n<region> sample=one.wav lokey=0 hikey=59\n"
                           "<region> sample=one.wav lokey=60 hikey=c5\n<region> sample=two.wav lokey=73 hikey=127\n",
                           out),
            kDriverDone);
  const std::vector<std::string> expect = {"SetType 305", "AddWaves 2", "AddSample 0 0-59", "AddSample 0 60-72",
                                           "AddSample 1 73-127", "ReturnObject kit write"};
  EXPECT_EQ(f.log, expect);
  EXPECT_FALSE(out);
  // An archive folder: Snd and the sample folder numbered 0001 with the two converted samples.
  EXPECT_TRUE(fs::is_directory(f.dest / "Snd"));
  EXPECT_TRUE(fs::exists(f.dest / "smpl0001" / "smpl0001.wav"));
  EXPECT_TRUE(fs::exists(f.dest / "smpl0001" / "smpl0002.wav"));
}

TEST(DriverFrame, PrefixSuffixSeparators) {
  std::string a, b;
  PrefixSuffixSeparators("<comma space>", a, b);
  EXPECT_EQ(a, ", ");
  EXPECT_EQ(b, " ,");
  PrefixSuffixSeparators("- ", a, b);
  EXPECT_EQ(a, "- ");
  EXPECT_EQ(b, " -");
  testsupport::ScopedHome home;
  SaveOption("FileNamePrefixEnable", "1");
  SaveOption("PS_Seperator", "<comma space>", "Setup");
  SaveOption("FileNamePrefix", "Lib", "Setup");
  std::string prefix, suffix;
  int32_t mode = 0;
  GetNamePrefixSuffix(prefix, suffix, mode);
  EXPECT_EQ(prefix, "Lib, ");
  EXPECT_EQ(suffix, "");
  EXPECT_EQ(mode, 1);
}

TEST(DriverFolders, FantomArchiveAndCardFolders) {
  testsupport::ScopedHome home;
  testsupport::TempDir d;
  fs::create_directories(d / "Snd");
  testsupport::WriteText(d / "Snd" / "fans0001.svd", "");
  testsupport::WriteText(d / "Snd" / "fans0002.svd", "");
  ByteBuffer buf;
  std::string name = "x";
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string dest = GetEXSDir(asker, "/src/x.sfz", buf, name, 345, 305, 128, d.path().string());
  EXPECT_EQ(dest, (d / "Snd").string() + "/");
  EXPECT_EQ(GetTargetSampleFolder(dest, 305, name, d.path().string()), (d / "smpl0003").string());
  EXPECT_TRUE(fs::is_directory(d / "smpl0003"));

  testsupport::TempDir card;
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
  const std::string cdest = GetEXSDir(asker, "/src/x.sfz", buf, name, 345, 305, 128, card.path().string());
  EXPECT_EQ(cdest, card.path().string() + "/Roland/Snd/");
  EXPECT_EQ(fs::path(GetTargetSampleFolder(cdest, 305, name, card.path().string())).filename(), "Smpl");
}

}  // namespace

namespace {
// A recorder with room for a given number of objects: after that CanPlaceObject says no.
class RoomRecorder : public Recorder {
 public:
  RoomRecorder(std::vector<std::string>& log, int room) : Recorder(log), room_(room) {}
  bool CanPlaceObject(const std::vector<CKontaktStruct>&) override { return room_ > 0; }
  int32_t ReturnObject(const std::string& dir, const std::string& name, bool w) override {
    --room_;
    return Recorder::ReturnObject(dir, name, w);
  }

 private:
  int room_;
};
}  // namespace

// The SoundFont driver writes the Fantom sample files of an object only when the output object has room
// for it; an object without room still hands its zones (so that the output object refuses it as before)
// and its samples are never written. A zone of one half of a pair that stayed split (each half a mono file)
// writes its own file, not the next one.
TEST(DriverFrame, SoundFontSamplesAreWrittenOnlyForObjectsWithRoom) {
  DriverFixture f;
  testsupport::ServicesInScope().writer =
      OutputWriter{[&f](velunor::Asker&) { return std::make_unique<RoomRecorder>(f.log, 1); },
                   [](int32_t t) { return t == ft::kFantom; }};
  const fs::path sf2 = f.src / "two.sf2";
  testsupport::WriteText(f.src / "two.json", R"json({"name":"Two","samples":[
     {"name":"Tone","frames":300,"seed":1},
     {"name":"Pad(L)","frames":300,"type":4,"link":2,"seed":2},
     {"name":"Pad(R)","frames":300,"type":2,"link":1,"seed":3},
     {"name":"Bell","frames":300,"seed":4}],
   "instruments":[{"name":"Pad","zones":[{"gens":[],"sample":1}]},
                  {"name":"Keys","zones":[{"gens":[[43,[0,63]]],"sample":0},{"gens":[[43,[64,127]]],"sample":3}]}],
   "presets":[{"name":"A","program":0,"bank":0,"zones":[{"gens":[],"instrument":0}]},
              {"name":"B","program":1,"bank":0,"zones":[{"gens":[],"instrument":1}]}]})json");
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (f.src / "two.json").string(), sf2.string()}).exitCode, 0);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::unique_ptr<OutputObject> out;
  std::string dest = f.dest.path().string();
  ASSERT_EQ(SoundFontToEXS(testsupport::Drivers(asker), sf2.string(), dest, -1, 0, 305, out, true), kDriverDone);
  size_t samples = 0, returned = 0;
  for (const std::string& l : f.log) {
    samples += l.starts_with("AddSample");
    returned += l.starts_with("ReturnObject");
  }
  EXPECT_EQ(samples, 3u);  // A's stereo zone, then B's two zones all the same
  EXPECT_EQ(returned, 2u);
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(f.dest / "smpl0001")) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"smpl0002.wav"}));
}

// Seventeen zones on one note fill the sixteen layers of a preset: the layer question comes once; Cancel
// leaves that preset out and the next one is translated.
TEST(DriverFrame, SoundFontPresetBeyondTheLayerLimitAsksOnce) {
  DriverFixture f;
  testsupport::ServicesInScope().writer =
      OutputWriter{[&f](velunor::Asker&) { return std::make_unique<Recorder>(f.log); },
                   [](int32_t t) { return t == ft::kExs24; }};
  std::string zones;
  for (int i = 0; i < 17; ++i) zones += std::string(i ? "," : "") + R"({"gens":[[43,[60,60]]],"sample":0})";
  testsupport::WriteText(f.src / "deep.json", R"({"name":"Deep","samples":[{"name":"S","frames":300}],
   "instruments":[{"name":"Stack","zones":[)" + zones + R"(]},{"name":"One","zones":[{"gens":[],"sample":0}]}],
   "presets":[{"name":"Deep","program":0,"zones":[{"instrument":0}]},
              {"name":"Flat","program":1,"zones":[{"instrument":1}]}]})");
  const fs::path sf2 = f.src / "deep.sf2";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (f.src / "deep.json").string(), sf2.string()}).exitCode, 0);
  ScriptedPrompter script;
  script.ExpectMessage("The Preset \"Deep\" uses more than 16 layers of sound on a particular note", kCancel);
  PrompterAsker asker(script);
  std::unique_ptr<OutputObject> out;
  std::string dest = f.dest.path().string();
  EXPECT_EQ(SoundFontToEXS(testsupport::Drivers(asker), sf2.string(), dest, -1, 0, 225, out, false), kDriverDone);
  EXPECT_EQ(script.remaining(), 0u);
  size_t returned = 0, samples = 0;
  for (const std::string& l : f.log) {
    returned += l.starts_with("ReturnObject");
    samples += l.starts_with("AddSample");
  }
  EXPECT_EQ(returned, 1u);
  EXPECT_EQ(samples, 1u);
}

namespace {
// A recorder that presses Cancel when it takes its third object.
class CancellingRecorder : public Recorder {
 public:
  using Recorder::Recorder;
  int32_t ReturnObject(const std::string& dir, const std::string& name, bool w) override {
    if (++taken_ == 3) SetCancelFlag(true);
    return Recorder::ReturnObject(dir, name, w);
  }

 private:
  int taken_ = 0;
};

// Five presets, each playing its own sample S1 .. S5.
fs::path FivePresetSoundFont(const fs::path& folder) {
  std::string samples, instruments, presets;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i + 1);
    samples += std::string(i ? "," : "") + R"({"name":"S)" + n + R"(","frames":300,"seed":)" + n + "}";
    instruments += std::string(i ? "," : "") + R"({"name":"I)" + n + R"(","zones":[{"gens":[],"sample":)" +
                   std::to_string(i) + "}]}";
    presets += std::string(i ? "," : "") + R"({"name":"P)" + n + R"(","program":)" + std::to_string(i) +
               R"(,"bank":0,"zones":[{"gens":[],"instrument":)" + std::to_string(i) + "}]}";
  }
  testsupport::WriteText(folder / "five.json", R"({"name":"Five","samples":[)" + samples + R"(],"instruments":[)" +
                                                   instruments + R"(],"presets":[)" + presets + "]}");
  const fs::path sf2 = folder / "five.sf2";
  EXPECT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (folder / "five.json").string(), sf2.string()}).exitCode, 0);
  return sf2;
}

std::vector<std::string> WavFilesUnder(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().extension() == ".wav") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

// A translation cancelled after its third object keeps the sample files of the three objects written and
// leaves no sample file that no written object names.
TEST(DriverFrame, CancelAfterTheThirdObjectLeavesOnlyNamedSampleFiles) {
  DriverFixture f;
  testsupport::ServicesInScope().writer =
      OutputWriter{[&f](velunor::Asker&) { return std::make_unique<CancellingRecorder>(f.log); },
                   [](int32_t t) { return t == ft::kExs24; }};
  const fs::path sf2 = FivePresetSoundFont(f.src.path());
  ScriptedPrompter script;
  script.ExpectMessage("Bulk translation paused", kNo);
  PrompterAsker asker(script);
  std::unique_ptr<OutputObject> out;
  std::string dest = f.dest.path().string();
  EXPECT_EQ(SoundFontToEXS(testsupport::Drivers(asker), sf2.string(), dest, -1, 0, 225, out, true), kDriverStop);
  EXPECT_EQ(script.remaining(), 0u);
  size_t returned = 0;
  for (const std::string& l : f.log) returned += l.starts_with("ReturnObject");
  EXPECT_EQ(returned, 3u);
  // Five sample files were written, one per preset; the first three presets name theirs.
  EXPECT_EQ(WavFilesUnder(f.dest.path()), (std::vector<std::string>{"smpl0001", "smpl0002", "smpl0003"}));
}

namespace {
// A recorder that presses Cancel when it is handed its second zone.
class CancelAtSecondZone : public Recorder {
 public:
  using Recorder::Recorder;
  void AddSample(CKontaktStruct& z) override {
    Recorder::AddSample(z);
    if (++zones_ == 2) SetCancelFlag(true);
  }

 private:
  int zones_ = 0;
};
}  // namespace

// An SFZ instrument cancelled while its zones are handed over is not written: the samples converted for it
// (named by no written object) and the sample folder made for it go again; the run answers the number its
// callers end as a cancel.
TEST(DriverFrame, SfzCancelledInsideAnObjectRemovesThatObjectsSamples) {
  DriverFixture f;
  testsupport::ServicesInScope().writer =
      OutputWriter{[&f](velunor::Asker&) { return std::make_unique<CancelAtSecondZone>(f.log); },
                   [](int32_t t) { return t == ft::kFantom; }};
  ScriptedPrompter script;
  script.ExpectMessage("Bulk translation paused", kNo);
  std::unique_ptr<OutputObject> out;
  EXPECT_EQ(f.TranslateKit(script,
                           "<region> sample=one.wav lokey=0 hikey=59\n<region> sample=two.wav lokey=60 hikey=127\n",
                           out),
            kDriverCancelPressed);
  EXPECT_FALSE(out);
  EXPECT_EQ(script.remaining(), 0u);
  for (const std::string& l : f.log) EXPECT_FALSE(l.starts_with("ReturnObject")) << l;
  for (const auto& e : fs::recursive_directory_iterator(f.dest.path()))
    EXPECT_NE(e.path().extension(), ".wav") << e.path();
  EXPECT_FALSE(fs::exists(f.dest / "smpl0001"));
  EXPECT_TRUE(fs::exists(f.src / "one.wav") && fs::exists(f.src / "two.wav"));  // the sources stay
}

namespace {

fs::path MakeKrz(const fs::path& folder, const std::string& kind) {
  const fs::path path = folder / (kind + ".krz");
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_krz.py").string(), "file", kind,
                                   path.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

}  // namespace

TEST(DriverFrame, KurzweilProgramsBecomeOneObjectEachWithPairsJoined) {
  DriverFixture f;
  const fs::path krz = MakeKrz(f.src.path(), "trio");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::unique_ptr<OutputObject> out;
  std::string dest = f.dest.path().string();
  ByteBuffer image;
  ASSERT_EQ(KurzweilToEXS(testsupport::Drivers(asker), krz.string(), dest, image, 0, -1, 305, out, true), kDriverDone)
      << batch.asked().size();
  std::vector<std::string> objects, zones;
  for (const std::string& l : f.log) {
    if (l.starts_with("ReturnObject ")) objects.push_back(l.substr(13));
    if (l.starts_with("AddSample ")) zones.push_back(l.substr(10));
  }
  // Three objects, their names cut to 12 characters and made unique.
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_NE(objects[0], objects[1]);
  for (const std::string& o : objects) EXPECT_LE(o.size(), 12u) << o;
  EXPECT_EQ(objects[0], "Grand Piano");
  EXPECT_EQ(objects[2], "Strings");
  // The mono program's two key ranges, the pair as one zone (its right layer adds none), the strings.
  EXPECT_EQ(zones, (std::vector<std::string>{"0 12-71", "3 72-127", "1 12-127", "2 36-96"}));
  // The samples are written once, the pair as one stereo file at the file's rates.
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(f.dest.path()))
    if (e.path().extension() == ".wav") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(testsupport::Run({"soxi", "-c", files[1]}).out, "2\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-r", files[2]}).out, "44100\n");
}

TEST(DriverFrame, CorruptKurzweilWalkEndsWithOneErrorAndNoFiles) {
  DriverFixture f;
  fs::path krz = MakeKrz(f.src.path(), "trio");
  std::vector<uint8_t> bytes = testsupport::ReadBytes(krz);
  // The second object's length field becomes 0: the walk would stand still there.
  const uint32_t first = ~((uint32_t{bytes[32]} << 24 | uint32_t{bytes[33]} << 16 | uint32_t{bytes[34]} << 8 | bytes[35]) - 1);
  for (int i = 0; i < 4; ++i) bytes[32 + first + static_cast<size_t>(i)] = 0;
  testsupport::WriteBytes(krz, bytes);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::unique_ptr<OutputObject> out;
  std::string dest = f.dest.path().string();
  ByteBuffer image;
  EXPECT_EQ(KurzweilToEXS(testsupport::Drivers(asker), krz.string(), dest, image, 0, -1, 305, out, true), kDriverStop);
  ASSERT_EQ(batch.asked().size(), 1u);
  EXPECT_NE(batch.asked()[0].find("corrupt"), std::string::npos) << batch.asked()[0];
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(f.dest.path()), fs::recursive_directory_iterator()), 0);
}

TEST(DriverFrame, EosPresetsFollowEachLinkOncePerPreset) {
  DriverFixture f;
  const fs::path bank = f.src / "links.eos";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "links", bank.string()})
                .exitCode,
            0);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::unique_ptr<OutputObject> out;
  std::string dest = f.dest.path().string();
  ByteBuffer image;
  ASSERT_EQ(EOStoEXS(testsupport::Drivers(asker), bank.string(), dest, image, -1, 305, out, true), kDriverDone);
  std::vector<std::pair<std::string, std::vector<std::string>>> objects;
  std::vector<std::string> zones;
  for (const std::string& l : f.log) {
    if (l.starts_with("AddSample ")) zones.push_back(l.substr(10));
    if (l.starts_with("ReturnObject ")) objects.push_back({l.substr(13), std::exchange(zones, {})});
  }
  // Alpha: its zone, then Beta's through the link (Beta's link back is not followed); the voice transposed
  // +12 plays 60..72 on 48..60; the zone naming a missing sample is left out.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
      {"Alpha", {"0 0-127", "1 48-60", "4 0-30"}}, {"Beta", {"1 48-60", "4 0-30", "0 0-127"}}};
  EXPECT_EQ(objects, expected);
}

// The SoundFont road into an empty card with the Fantom writer: every sample file it puts in place, the
// level copy made while the .svd is written included, is flushed by a sync of its file system that comes
// after the file and before the card's .svd is flushed and named.
TEST(DriverFrame, SoundFontIntoACardSyncsEverySampleBeforeTheSvd) {
  testsupport::ScopedHome home;
  testsupport::TempDir src, card;
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
  // Preset A plays Low on the low keys and High 12 dB quieter on the high ones; preset B plays High at full
  // level. A's high keys get a copy of High at their level when the .svd is written.
  testsupport::WriteText(src / "lv.json", R"json({"name":"Lv","samples":[{"name":"Low","frames":400,"seed":5},
                                                                    {"name":"High","frames":400,"seed":6}],
   "instruments":[{"name":"Keys","zones":[{"gens":[[43,[0,63]]],"sample":0},
                                          {"gens":[[43,[64,127]],[48,120]],"sample":1}]},
                  {"name":"Solo","zones":[{"gens":[],"sample":1}]}],
   "presets":[{"name":"A","program":0,"bank":0,"zones":[{"gens":[],"instrument":0}]},
              {"name":"B","program":1,"bank":0,"zones":[{"gens":[],"instrument":1}]}]})json");
  const fs::path sf2 = src / "lv.sf2";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (src / "lv.json").string(), sf2.string()}).exitCode, 0);
  std::vector<std::string> events;
  SetFileWriteHook([&](std::string_view kind, const std::string& path) {
    if (kind == "rename") events.push_back("rename " + fs::path(path).filename().string());
  });
  SetFileSyncObserver([&](std::string_view kind, const std::string& path) {
    events.push_back(std::string(kind) + " " + fs::path(path).filename().string());
  });
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::unique_ptr<OutputObject> out;
  std::string dest = card.path().string();
  const int32_t result = SoundFontToEXS(testsupport::Drivers(asker), sf2.string(), dest, -1, 0, 305, out, false);
  SetFileWriteHook({});
  SetFileSyncObserver({});
  ASSERT_EQ(result, kDriverDone);
  std::vector<std::string> samples;
  for (const auto& e : fs::directory_iterator(card / "Roland" / "Smpl"))
    if (e.path().extension() == ".wav") samples.push_back(e.path().filename().string());
  ASSERT_EQ(samples.size(), 3u) << "the two samples and the level copy of High";
  const auto svd = std::find(events.begin(), events.end(), "fsync fans.svd");
  ASSERT_NE(svd, events.end()) << testing::PrintToString(events);
  for (const std::string& s : samples) {
    const auto put = std::find(events.begin(), svd, "rename " + s);
    ASSERT_NE(put, svd) << s << ": " << testing::PrintToString(events);
    EXPECT_TRUE(std::any_of(put, svd, [](const std::string& e) { return e.starts_with("syncfs "); }))
        << s << ": " << testing::PrintToString(events);
  }
}

// The SoundFont road into the XV-5080 with a full disk at the first sample file: after the OK at the disk
// question the file is written again from the SoundFont, and every file of the image is the same as in a run
// whose disk never filled (the emphasised data included, neither lost nor filtered twice).
TEST(DriverFrame, SoundFontIntoTheXv5080AfterAFullDiskWritesTheSameFiles) {
  testsupport::ScopedHome home;
  testsupport::ScopedTranslateServices services;  // the Roland emphasis among them
  testsupport::TempDir src, plain, retried;
  testsupport::WriteText(src / "xv.json", R"json({"name":"Xv","samples":[{"name":"Low","frames":3000,"seed":7},
                                                                    {"name":"High","frames":2500,"seed":8}],
   "instruments":[{"name":"Keys","zones":[{"gens":[[43,[0,63]]],"sample":0},{"gens":[[43,[64,127]]],"sample":1}]}],
   "presets":[{"name":"A","program":0,"bank":0,"zones":[{"gens":[],"instrument":0}]}]})json");
  const fs::path sf2 = src / "xv.sf2";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                              (src / "xv.json").string(), sf2.string()}).exitCode, 0);
  auto translate = [&](const fs::path& into) {
    BatchPrompter batch;
    PrompterAsker asker(batch);
    std::unique_ptr<OutputObject> out;
    std::string dest = into.string();
    return SoundFontToEXS(testsupport::Drivers(asker), sf2.string(), dest, -1, 0, ft::kXv5080, out, false);
  };
  ASSERT_EQ(translate(plain.path()), kDriverDone) << testsupport::ReadText(home.path() / "apilog.txt");
  int fullDisks = 0;
  SetFileWriteHook([&](std::string_view kind, const std::string& path) {
    if (kind == "rename" && path.ends_with(".wav") && fullDisks++ == 0)
      throw Error(err::kDiskFull, "No space left on device", "test");
  });
  const int32_t result = translate(retried.path());
  SetFileWriteHook({});
  ASSERT_EQ(result, kDriverDone);
  EXPECT_EQ(fullDisks, 3) << "the failed write, its retry and the second sample";
  auto files = [](const fs::path& root) {
    std::map<std::string, std::vector<uint8_t>> all;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) all[fs::relative(e.path(), root).string()] = testsupport::ReadBytes(e.path());
    return all;
  };
  const auto expected = files(plain.path()), got = files(retried.path());
  ASSERT_GE(expected.size(), 4u) << "the .svd, the parameter file and the two samples";
  EXPECT_EQ(got, expected);
}
