// S-700 objects through their driver: a performance whose two parts share MIDI channel 1 becomes one object,
// a joined stereo pair plays from its left half, a missing sample file drops only its zones; through the
// probe into a Fantom archive (svd reader written apart, soxi, the PCM by python) and an XV-5080 folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "driver_recorder.h"
#include "foundation/prompts.h"
#include "foundation/filetypes.h"
#include "roland/cxv.h"
#include "roland/fantom/fantom_card.h"
#include "roland/s700/s700_image.h"
#include "roland/s700_fixture.h"
#include "samples/dsp_emphasis.h"
#include "support/svd_reader.h"
#include "support/test_support.h"
#include "roland/s700/s700_disk.h"
#include "translate/drivers.h"
#include "translate/output_giga.h"
#include "foundation/folders.h"
#include "translation_probe.h"
#include "support/services_fixture.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// Performance "ID0:PERF": part 1 plays patch A (keys 21..64: partial 0 with a joined stereo pair, octave +1),
// part 2 patch B (keys 65..108: partial 1 with a reversed mono sample, slot and partial pan 32).
class S700Driver : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path rol_, disk_;
  ByteBuffer image_;

  void SetUp() override {
    const fs::path img = dir_.path() / "disk.img";
    BatchPrompter diskPrompter;
    s700test::Disk d = s700test::BlankDisk(diskPrompter, img);
    const int unit = d.FirstFreeUnit();
    d.AddSample(0, "ID0:PIANO-L", s700test::Ramp(4000, 7), unit, 500, 3999, 0, 1, 60);
    d.AddSample(1, "ID0:PIANO-R", s700test::Ramp(4000, 11), unit + 1, 500, 3999, 0, 1, 60);
    d.AddSample(2, "ID0:BASS", s700test::Ramp(3000, 13), unit + 2, 0, 2999, 5, 6, 40);
    d.AddPartial(0, "ID0:PART 0", {0, 1});
    d.AddPartial(1, "ID0:PART 1", {2});
    std::vector<int> a(88, -1), b(88, -1);
    for (int k = 0; k < 44; ++k) a[static_cast<size_t>(k)] = 0;
    for (int k = 44; k < 88; ++k) b[static_cast<size_t>(k)] = 1;
    d.AddPatch(0, "ID0:PATCH A", a);
    d.AddPatch(1, "ID0:PATCH B", b);
    d.b[static_cast<size_t>(s700test::kPatRec + 24)] = 1;  // patch A: octave +1
    for (int64_t part : {s700test::kParRec, s700test::kParRec + 128}) {
      for (int s = 0; s < 4; ++s) {
        d.b[static_cast<size_t>(part + 16 + 16 * s + 2)] = 8;    // key follow 100 %
        d.b[static_cast<size_t>(part + 16 + 16 * s + 3)] = 127;  // level
        d.b[static_cast<size_t>(part + 16 + 16 * s + 9)] = 127;  // high velocity
      }
      d.b[static_cast<size_t>(part + 30)] = 127;
    }
    d.b[static_cast<size_t>(s700test::kParRec + 128 + 44)] = 32;       // partial 1 pan
    d.b[static_cast<size_t>(s700test::kParRec + 128 + 16 + 4)] = 32;   // its slot's pan
    d.AddPerformance(0, "ID0:PERF", {0, 1});
    d.Save(img);
    disk_ = img;
    image_ = s700test::ReadObjectImage(diskPrompter, img, roland::kS700PerformanceCode, s700test::kPrfRec);
    rol_ = dir_.path() / "perf.rol";
    testsupport::WriteBytes(rol_, image_.vec());
  }
  // The driver on the image into a Fantom folder, with the output object the test installed.
  int32_t Drive() {
    BatchPrompter batch;
    PrompterAsker asker(batch);
    std::unique_ptr<OutputObject> out;
    std::string dest = (dir_.path() / "out").string();
    fs::create_directories(dest);
    roland::RolandExtractRun run;
    return RolandToEXS(testsupport::Drivers(asker), rol_.string(), image_, dest, -1, 305, run, out, false);
  }
};

TEST_F(S700Driver, PerformancePartsOnOneChannelBecomeOneObject) {
  drivertest::ScopedRecorder rec;
  ASSERT_EQ(Drive(), 2);
  // One object, named after the performance, with a zone of each patch; the right half is not a zone.
  ASSERT_EQ(rec.log.returned.size(), 1u);
  EXPECT_EQ(rec.log.returned[0], "ID0:PERF");
  ASSERT_EQ(rec.log.zones.size(), 2u);
  const CKontaktStruct& piano = rec.log.zones[0];
  EXPECT_EQ(piano.wInfo.LoKey, 21 - 12);
  EXPECT_EQ(piano.wInfo.HiKey, 64 - 12);
  EXPECT_EQ(piano.wInfo.CoarseTune, 12);
  EXPECT_EQ(piano.wInfo.Channels, 2);
  EXPECT_EQ(piano.Pan, 0);
  EXPECT_TRUE(rec.log.waves.Get(1, 0).starts_with("Refers to"));
  const CKontaktStruct& bass = rec.log.zones[1];
  EXPECT_EQ(bass.wInfo.LoKey, 65);
  EXPECT_EQ(bass.wInfo.HiKey, 108);
  EXPECT_EQ(bass.Pan, 127);
  EXPECT_EQ(bass.Reverse, 1);
  EXPECT_EQ(bass.wInfo.LoopType, 7);
  EXPECT_EQ(bass.wInfo.numLoops, 0);
  EXPECT_EQ(bass.wInfo.SampleRate, 32000);
}

// The .gig output object in front of the writer the drivers are handed, for one test.
struct ScopedGigaWriter {
  testsupport::ScopedDrivers drivers{
      DriverServices{GigaOutputWriterBefore(testsupport::ServicesInScope().writer),
                     testsupport::ServicesInScope().search}};
};

TEST_F(S700Driver, PerformanceIntoGigaIsOneInstrumentWithTheJoinedPair) {
  ScopedGigaWriter giga;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::unique_ptr<OutputObject> out;
  std::string dest = (dir_.path() / "gig").string();
  fs::create_directories(dest);
  roland::RolandExtractRun run;
  ASSERT_EQ(RolandToEXS(testsupport::Drivers(asker), rol_.string(), image_, dest, -1, ft::kGig, run, out, false), 2);
  std::vector<fs::path> gigs;
  for (const auto& e : fs::recursive_directory_iterator(dest))
    if (e.path().extension() == ".gig") gigs.push_back(e.path());
  ASSERT_EQ(gigs.size(), 1u);
  if (!testsupport::HaveTool("gigdump")) GTEST_SKIP() << "gigtools is not installed";
  const auto dump = testsupport::Run({"gigdump", "--verify", gigs[0].string()});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  // The pool: the piano pair as one two-channel wave and the bass.
  const auto samples = testsupport::Run({"gigdump", gigs[0].string()}).out;
  EXPECT_NE(samples.find("2 Channels"), std::string::npos) << samples;
}

TEST_F(S700Driver, MissingSampleFileDropsOnlyItsZones) {
  drivertest::ScopedRecorder rec;
  rec.log.onWaves = [](const WaveMap& m) { fs::remove(m.Get(2, 0)); };
  ASSERT_EQ(Drive(), 2);
  ASSERT_EQ(rec.log.zones.size(), 1u);
  EXPECT_NE(rec.log.zones[0].wInfo.Name.find("PIANO"), std::string::npos);
  EXPECT_EQ(rec.log.returned.size(), 1u);
}

TEST_F(S700Driver, IntoAFantomArchive) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  using namespace translationprobe;
  const fs::path archive = dir_.path() / "archive";
  fs::create_directories(archive);
  const Translation t = Translate(rol_, archive, 305, dir_.path() / "trace.jsonl");
  ASSERT_EQ(t.result, 2);
  EXPECT_EQ(CountCalls(t, "ReturnObject"), 1u);
  EXPECT_EQ(CountCalls(t, "AddSample"), 2u);
  const fs::path svd = archive / "Snd" / "fans0001.svd";
  ASSERT_TRUE(fs::exists(svd)) << testsupport::Run({"ls", "-R", archive.string()}).out;
  // The multisample's keys as the reader written apart reads them: the two traced ranges.
  // (The writer widens the outer ranges to the keyboard's ends and fills the gap between them.)
  const testsupport::SvdFields f(svd, {"ms.0."});
  auto left = [&](int k) { return f.Int("ms.0.key." + std::to_string(k) + ".left"); };
  EXPECT_GT(left(9), 0);
  EXPECT_EQ(left(52), left(9));
  EXPECT_GT(left(65), 0);
  EXPECT_EQ(left(108), left(65));
  EXPECT_NE(left(52), left(65));
  // The samples: the pair as one stereo file at 44100 Hz, the bass at 32000 Hz; frames as on the disk, the
  // data de-emphasized as the S-700 stores it.
  std::map<std::string, fs::path> byRate;
  for (const auto& e : fs::recursive_directory_iterator(archive))
    if (e.path().extension() == ".wav") byRate[Soxi("-r", e.path()) + "/" + Soxi("-c", e.path())] = e.path();
  ASSERT_TRUE(byRate.count("44100/2")) << byRate.size();
  ASSERT_TRUE(byRate.count("32000/1")) << byRate.size();
  EXPECT_EQ(Soxi("-s", byRate["44100/2"]), "4000");
  EXPECT_EQ(Soxi("-s", byRate["32000/1"]), "3000");
  // The reversed sample is stored reversed.
  std::vector<int16_t> want = s700test::Ramp(3000, 13);
  std::reverse(want.begin(), want.end());
  DeEmph(asker, want);
  const RunResult py = testsupport::Run({"python3", "-c",
                            "import sys,wave;w=wave.open(sys.argv[1]);d=w.readframes(w.getnframes());"
                            "import struct;print(' '.join(str(v) for v in struct.unpack('<%dh'%(len(d)//2),d)))",
                            byRate["32000/1"].string()});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  std::string expect;
  for (size_t i = 0; i < want.size(); ++i) expect += (i ? " " : "") + std::to_string(want[i]);
  EXPECT_EQ(py.out, expect + "\n");
}

TEST_F(S700Driver, IntoAnXV5080FolderTheObjectGoesWhole) {
  using namespace translationprobe;
  const fs::path xv = dir_.path() / "xv";
  fs::create_directories(xv);
  const Translation t = Translate(rol_, xv, 237, dir_.path() / "trace.jsonl");
  ASSERT_EQ(t.result, 2);
  EXPECT_EQ(CountCalls(t, "ConvertS700ToSVD"), 1u);
  EXPECT_EQ(CountCalls(t, "AddWaves"), 0u);
  fs::path svd;
  for (const auto& e : fs::recursive_directory_iterator(xv))
    if (e.path().extension() == ".svd") svd = e.path();
  ASSERT_FALSE(svd.empty()) << testsupport::Run({"ls", "-R", xv.string()}).out;
  const RunResult dump = Probe({"svd-dump", svd.string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // The XV-5080 names the object's patches after it, one number each.
  const std::string patches = dump.out.substr(dump.out.find("\"patches\""));
  for (const char* name : {"*PERF 1", "*PERF 2"})
    EXPECT_NE(patches.find(std::string("\"name\":\"") + name + "\""), std::string::npos) << name;
}

}  // namespace

namespace {

// An object named by its path on the disk, as the listing shows it, reads as the dispatcher reads it.
TEST_F(S700Driver, ObjectOnADiskImageByItsPath) {
  using namespace translationprobe;
  const fs::path xv = dir_.path() / "xv";
  fs::create_directories(xv);
  const std::string listed = Probe({"list", disk_.string()}).out;
  const Translation t =
      Translate("{" + disk_.string() + "}\\Performances\\ID0:PERF", xv, 237, dir_.path() / "trace.jsonl");
  ASSERT_EQ(t.result, 2) << listed;
  EXPECT_EQ(CountCalls(t, "ConvertS700ToSVD"), 1u);
  const RunResult missing = Probe({"translate", "{" + disk_.string() + "}\\Performances\\NONE", "--target", "237",
                                   "--dest", xv.string()});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("\"NONE\" not found"), std::string::npos) << missing.err;
}

}  // namespace

namespace {

// The disk walk hands each object of a patch group to the driver: the Fantom archive gets both patches.
TEST_F(S700Driver, DiskWalkIntoGigaWritesAFilePerPatch) {
  const testsupport::ScopedTranslateServices programServices;
  ScopedGigaWriter giga;
  BatchPrompter batch;
  std::string dest = (dir_.path() / "gigwalk").string();
  fs::create_directories(dest);
  PrompterAsker asker(batch);
  ASSERT_EQ(
      roland::RolandReCur("{" + disk_.string() + "}", dest, roland::kS700PatchesFolder, ft::kGig,
                          roland::RolandOptions::Current(), asker,
                          RolandImageTranslation(testsupport::ServicesInScope())),
      2);
  // The sample files pooled into the .gig are gone: a second translation asks about none of them.
  for (const auto& q : batch.asked()) EXPECT_EQ(q.find("exists"), std::string::npos) << q;
  for (const auto& e : fs::recursive_directory_iterator(GetTempFolder()))
    EXPECT_NE(e.path().extension(), ".wav") << e.path();
  std::vector<std::string> gigs;
  for (const auto& e : fs::recursive_directory_iterator(dest))
    if (e.path().extension() == ".gig") gigs.push_back(e.path().string());
  EXPECT_EQ(gigs.size(), 2u);
  if (!testsupport::HaveTool("gigdump")) GTEST_SKIP() << "gigtools is not installed";
  for (const auto& g : gigs) EXPECT_EQ(testsupport::Run({"gigdump", "--verify", g}).exitCode, 0) << g;
}

TEST_F(S700Driver, DiskWalkTranslatesThroughTheDriver) {
  const testsupport::ScopedTranslateServices programServices;
  drivertest::ScopedRecorder rec;
  BatchPrompter batch;
  std::string dest = (dir_.path() / "walk").string();
  fs::create_directories(dest);
  PrompterAsker asker(batch);
  ASSERT_EQ(
      roland::RolandReCur("{" + disk_.string() + "}", dest, roland::kS700PatchesFolder, 305,
                          roland::RolandOptions::Current(), asker,
                          RolandImageTranslation(testsupport::ServicesInScope())),
      2);
  EXPECT_EQ(rec.log.returned.size(), 2u);
  EXPECT_EQ(rec.log.zones.size(), 2u);
}

}  // namespace

namespace {

// Puts the archive run back as it was when the test ends.
struct SavedArchiveRun {
  roland::FantomArchiveRun saved = roland::CurrentArchiveRun();
  ~SavedArchiveRun() { roland::CurrentArchiveRun() = saved; }
};

// A whole disk into the archive keeps one archive: both patches land in fans0001.svd.
TEST_F(S700Driver, DiskWalkIntoTheArchiveKeepsOneArchiveNumber) {
  const testsupport::ScopedTranslateServices programServices;
  const SavedArchiveRun keep;
  BatchPrompter batch;
  const fs::path archive = dir_.path() / "archive";
  fs::create_directories(archive);
  std::string dest = archive.string();
  PrompterAsker asker(batch);
  ASSERT_EQ(
      roland::RolandReCur("{" + disk_.string() + "}", dest, roland::kS700PatchesFolder, 305,
                          roland::RolandOptions::Current(), asker,
                          RolandImageTranslation(testsupport::ServicesInScope())),
      2);
  EXPECT_TRUE(fs::exists(archive / "Snd" / "fans0001.svd")) << testsupport::Run({"ls", "-R", archive.string()}).out;
  EXPECT_FALSE(fs::exists(archive / "Snd" / "fans0002.svd"));
  EXPECT_FALSE(roland::CurrentArchiveRun().active);  // the walk's own state ends with it
}

// When the archive's samples would pass 120,000,000 bytes the object begins a new archive: the driver
// answers 4 having written nothing and emptied the run's tables; handed over again, it goes there.
TEST_F(S700Driver, AFullArchiveBeginsANewOneAndTheObjectIsHandedOverAgain) {
  const testsupport::ScopedTranslateServices programServices;
  const SavedArchiveRun keep;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const fs::path archive = dir_.path() / "archive";
  fs::create_directories(archive / "Snd");
  const fs::path samples = roland::SampleFolderOfDestination(archive / "Snd", 1);
  fs::create_directories(samples);
  std::ofstream(samples / "smpl0001.wav").close();
  fs::resize_file(samples / "smpl0001.wav", roland::kFantomArchiveLimit);  // sparse: full to the byte
  roland::CurrentArchiveRun().active = true;
  roland::CurrentArchiveRun().number = "0001";
  roland::RolandExtractRun run;
  run.alreadyRead.assign(8192, 0);
  run.alreadyRead[3] = 1;
  run.writtenFiles = {"old.wav"};
  run.samples["old"] = "old.wav";
  std::unique_ptr<OutputObject> out;
  std::string dest = archive.string();
  EXPECT_EQ(RolandToEXS(testsupport::Drivers(asker), rol_.string(), image_, dest, -1, 305, run, out, false), 4);
  EXPECT_EQ(roland::CurrentArchiveRun().number, "0002");
  EXPECT_EQ(run.alreadyRead.size(), 8192u);
  EXPECT_EQ(std::count(run.alreadyRead.begin(), run.alreadyRead.end(), 0), 8192);
  EXPECT_TRUE(run.writtenFiles.empty());
  EXPECT_TRUE(run.samples.empty());
  EXPECT_FALSE(fs::exists(archive / "Snd" / "fans0001.svd"));
  EXPECT_FALSE(fs::exists(archive / "Snd" / "fans0002.svd"));
  EXPECT_FALSE(out);
  // Once more: the new archive takes it.
  dest = archive.string();
  EXPECT_EQ(RolandToEXS(testsupport::Drivers(asker), rol_.string(), image_, dest, -1, 305, run, out, false), 2);
  EXPECT_TRUE(fs::exists(archive / "Snd" / "fans0002.svd"));
  EXPECT_EQ(roland::CurrentArchiveRun().number, "0002");
}

}  // namespace

// A target whose writer exists but that this driver feeds no samples: the driver ends at once with its
// own number 0, without a question and without a folder.
TEST_F(S700Driver, ATargetWithoutASampleStepEndsWithNothingWritten) {
  drivertest::ScopedTypedRecorder rec(ft::kSfz);
  ScriptedPrompter script;
  PrompterAsker asker(script);
  std::unique_ptr<OutputObject> out;
  std::string dest = (dir_.path() / "sfz").string();
  fs::create_directories(dest);
  roland::RolandExtractRun run;
  EXPECT_EQ(RolandToEXS(testsupport::Drivers(asker), rol_.string(), image_, dest, -1, ft::kSfz, run, out, false), 0);
  EXPECT_TRUE(script.asked().empty());
  EXPECT_TRUE(fs::is_empty(dest));
  EXPECT_TRUE(rec.log.returned.empty());
  EXPECT_FALSE(out);
}
