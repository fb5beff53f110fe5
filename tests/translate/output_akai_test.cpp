// The Akai output object: zones over sox-made WAVs become one S3000 program with its samples, written as
// an .ak3 file and as a new volume on a disk image; what was written is read back through the volume
// driver (ranges, roots, lengths) and, on the disk, listed by akaiextract.
#include "translate/output_akai.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "driver_recorder.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_records.h"
#include "foundation/files.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/fileio.h"
#include "support/test_support.h"
#include "translate/drivers.h"
#include "translate/output_giga.h"
#include "zones/roland_output.h"
#include "translation_probe.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

class AkaiWriter : public ::testing::Test {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  BatchPrompter batch_;
  PrompterAsker asker_{batch_};
  // The Roland and Akai objects, as the drivers of these tests are handed them.
  testsupport::ScopedDrivers drivers_{DriverServices{DefaultOutputWriter(), {}}};

  std::string Wav(const std::string& name, int frames, int channels = 1) {
    const std::string p = (dir_.path() / (name + ".wav")).string();
    translationprobe::Sox({"-r", "44100", "-n", "-c", std::to_string(channels), "-b", "16", p, "synth",
                           std::to_string(frames) + "s", "sine", "440"});
    return p;
  }
  static CKontaktStruct Zone(const std::string& file, int lo, int hi, int root) {
    CKontaktStruct z;
    z.SampleFileName = file;
    z.wInfo.Name = fs::path(file).stem().string();
    z.wInfo.LoKey = static_cast<uint8_t>(lo), z.wInfo.HiKey = static_cast<uint8_t>(hi);
    z.wInfo.RootKey = static_cast<uint8_t>(root);
    z.wInfo.LoVel = 0, z.wInfo.HiVel = 127;
    z.wInfo.SampleNum = 0;
    return z;
  }
  std::vector<CKontaktStruct> Trio() {
    return {Zone(Wav("LOW", 1000), 36, 47, 40), Zone(Wav("MID", 2000), 48, 59, 52), Zone(Wav("HIGH", 3000), 60, 72, 66)};
  }
  int32_t Write(int32_t target, const std::vector<CKontaktStruct>& zones, const std::string& dirPath) {
    std::unique_ptr<OutputObject> out = MakeOutputObject(DefaultOutputWriter(), asker_);
    int32_t t = target;
    EXPECT_TRUE(out->SetType(t, dirPath, -1, ByteBuffer()));
    for (CKontaktStruct z : zones) out->AddSample(z);
    return out->ReturnObject(dirPath, "TRIO", true);
  }
  // The zones the volume driver reads from an image file.
  std::vector<CKontaktStruct> ReadBack(const fs::path& file) {
    drivertest::ScopedRecorder rec;
    std::unique_ptr<OutputObject> out;
    std::string dest = (dir_.path() / "back").string();
    fs::create_directories(dest);
    ByteBuffer image = sfio::LoadWhole(file.string());
    EXPECT_EQ(AkaiToEXS(testsupport::Drivers(asker_), file.string(), dest, image, -1, 305, out, "TRIO", false), 2);
    return rec.log.zones;
  }
};

TEST_F(AkaiWriter, ImageFileReadsBackWithTheSameRangesAndRoots) {
  const std::vector<CKontaktStruct> zones = Trio();
  ASSERT_EQ(Write(ft::kAkaiS3000Image, zones, dir_.path().string()), 2);
  const fs::path file = dir_.path() / "TRIO.ak3";
  ASSERT_TRUE(fs::exists(file));
  const std::vector<CKontaktStruct> back = ReadBack(file);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].wInfo.LoKey, zones[i].wInfo.LoKey) << i;
    EXPECT_EQ(back[i].wInfo.HiKey, zones[i].wInfo.HiKey) << i;
    EXPECT_EQ(back[i].wInfo.RootKey, zones[i].wInfo.RootKey) << i;
    EXPECT_EQ(back[i].wInfo.CoarseTune * 100 + back[i].wInfo.FineTune, 0) << i;
    EXPECT_EQ(back[i].Volume, 0) << i;
  }
  EXPECT_NEAR(back[1].wInfo.SE - back[1].wInfo.SS, 2000, 1);  // the frames of MID
}

TEST_F(AkaiWriter, KeygroupsShareUpToFourSlotsAndStereoTakesTwo) {
  const std::string a = Wav("A", 500), pair = Wav("PAIR", 500, 2);
  std::vector<CKontaktStruct> zones;
  for (int i = 0; i < 3; ++i) zones.push_back(Zone(a, 36, 40, 36));
  zones.push_back(Zone(pair, 36, 40, 36));  // no room left beside the three: a keygroup of its own
  zones.push_back(Zone(a, 41, 50, 41));
  akai::AkaiVolumeSamples samples;
  const ByteBuffer program = BuildAkaiProgramFromZones(asker_, zones, samples);
  ASSERT_EQ(program.size(), 192u * 4);
  EXPECT_EQ(samples.objects.size(), 3u);  // A once, the pair's two halves
  const auto named = [&](int k) {
    int n = 0;
    for (int s = 0; s < 4; ++s) n += program[192 * k + 34 + 24 * s + 13] != 0;
    return n;
  };
  EXPECT_EQ(named(1), 3);
  EXPECT_EQ(named(2), 2);
  EXPECT_EQ(static_cast<int8_t>(program[2 * 192 + 34 + 18]), -50);
  EXPECT_EQ(static_cast<int8_t>(program[2 * 192 + 34 + 24 + 18]), 50);
  EXPECT_EQ(named(3), 1);
}

// Three sox WAVs in an SFZ instrument.
fs::path TrioSfz(const fs::path& work) {
  fs::create_directories(work);
  for (const auto& [n, f] : {std::pair<std::string, int>{"LOW", 1000}, {"MID", 2000}, {"HIGH", 3000}})
    translationprobe::Sox({"-r", "44100", "-n", "-c", "1", "-b", "16", (work / (n + ".wav")).string(), "synth",
                           std::to_string(f) + "s", "sine", "440"});
  testsupport::WriteText(work / "trio.sfz",
                         "<region> sample=LOW.wav lokey=36 hikey=47 pitch_keycenter=40\n"
                         "<region> sample=MID.wav lokey=48 hikey=59 pitch_keycenter=52\n"
                         "<region> sample=HIGH.wav lokey=60 hikey=72 pitch_keycenter=66\n");
  return work / "trio.sfz";
}

// The SFZ onto a partition of a disk image as a new volume (akaiextract lists it), and that volume's program
// translated back through the probe gives the regions' ranges and roots.
TEST_F(AkaiWriter, SfzOntoAPartitionAndBack) {
  const std::string disk = (dir_.path() / "bulk.img").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "bulk",
                              disk}).exitCode,
            0);
  const fs::path sfz = TrioSfz(dir_.path() / "sfz");
  const auto r = testsupport::Probe(
      {"translate", sfz.string(), "--target", "35", "--dest", "{" + disk + "}\\Partition A"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto listing = testsupport::Run({"akaiextract", disk, (dir_.path() / "never").string()}, "n\n");
  const size_t at = listing.out.find("Program 0 (0) 'TRIO'");
  ASSERT_NE(at, std::string::npos) << listing.out;
  const std::string volume = listing.out.substr(at, listing.out.find("  (", at) - at);
  EXPECT_NE(volume.find("Number of key groups: 3"), std::string::npos) << volume;
  for (const char* frames : {"Number of samples: 1000 ", "Number of samples: 2000 ", "Number of samples: 3000 "})
    EXPECT_NE(volume.find(frames), std::string::npos) << volume;

  const fs::path back = dir_.path() / "back", trace = dir_.path() / "trace.jsonl";
  fs::create_directories(back);
  const translationprobe::Translation t =
      translationprobe::Translate("{" + disk + "}\\Partition A\\TRIO", back, 305, trace);
  ASSERT_EQ(t.result, 2);
  std::vector<std::string> zones;
  for (const std::string& l : t.trace)
    if (l.find("{\"call\":\"AddSample\"") == 0) zones.push_back(l);
  ASSERT_EQ(zones.size(), 3u);
  const int want[3][3] = {{36, 47, 40}, {48, 59, 52}, {60, 72, 66}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(translationprobe::IntField(zones[i], "LoKey"), want[i][0]) << i;
    EXPECT_EQ(translationprobe::IntField(zones[i], "HiKey"), want[i][1]) << i;
    EXPECT_EQ(translationprobe::IntField(zones[i], "RootKey"), want[i][2]) << i;
  }
}

TEST_F(AkaiWriter, SfzThroughTheProbeIntoAnImageFile) {
  const fs::path sfz = TrioSfz(dir_.path() / "sfz");
  const fs::path out = dir_.path() / "out";
  fs::create_directories(out);
  const translationprobe::Translation t = translationprobe::Translate(sfz, out, 207);
  ASSERT_EQ(t.result, 2);
  std::vector<fs::path> images;
  for (const auto& e : fs::recursive_directory_iterator(out))
    if (e.path().extension() == ".ak3") images.push_back(e.path());
  ASSERT_EQ(images.size(), 1u);
  const std::vector<CKontaktStruct> back = ReadBack(images[0]);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].wInfo.LoKey, 60);
  EXPECT_EQ(back[2].wInfo.RootKey, 66);
}

// More keygroups than a program holds are split by the volume clean-up into programs of 99.
TEST_F(AkaiWriter, OverNinetyNineKeygroupsSplitIntoProgramsOfNinetyNine) {
  const std::string a = Wav("A", 200);
  std::vector<CKontaktStruct> zones;
  // Neighbouring keygroups differ in cutoff, so that the clean-up's merging leaves all 120.
  for (int k = 0; k < 120; ++k) {
    zones.push_back(Zone(a, k, k, 60));
    zones.back().FilterEnable = 1;
    zones.back().Cutoff = k % 2 ? 500.0 : 5000.0;
  }
  const ByteBuffer image = BuildAkaiObjectImage(asker_, zones, "WIDE", ft::kAkaiS3000Image);
  const fs::path file = dir_.path() / "WIDE.ak3";
  testsupport::WriteBytes(file, image.vec());
  drivertest::ScopedRecorder rec;
  std::unique_ptr<OutputObject> out;
  std::string dest = (dir_.path() / "wide").string();
  fs::create_directories(dest);
  ByteBuffer copy = image;
  ASSERT_EQ(AkaiToEXS(testsupport::Drivers(asker_), file.string(), dest, copy, -1, 305, out, "WIDE", false), 2);
  ASSERT_EQ(rec.log.returned.size(), 2u);
  EXPECT_EQ(rec.log.returned[0], "WIDE       1");  // the clean-up numbers the pieces in the last two places
  EXPECT_EQ(rec.log.returned[1], "WIDE       2");
  EXPECT_EQ(rec.log.zonesAtReturn, (std::vector<size_t>{99, 120}));
  std::vector<int> keys;
  for (const CKontaktStruct& z : rec.log.zones) keys.push_back(z.wInfo.LoKey);
  std::sort(keys.begin(), keys.end());
  for (int k = 0; k < 120; ++k) EXPECT_EQ(keys[static_cast<size_t>(k)], k);

  zones.clear();
  for (int k = 0; k < 128; ++k)
    for (int v = 0; v < 3; ++v) zones.push_back(Zone(a, k, k, 60)), zones.back().FilterEnable = 1,
                                                                      zones.back().Cutoff = 200.0 * (v + 1);
  EXPECT_THROW(BuildAkaiObjectImage(asker_, zones, "HUGE", ft::kAkaiS3000Image), Error);  // 384 keygroups
}

// An S3000 volume's programs into an .ak3 file each and onto a disk partition: the written programs read
// back with the source's zones, and no extracted WAV is left behind.
TEST_F(AkaiWriter, VolumeProgramsIntoAkaiTargets) {
  const fs::path volume = dir_.path() / "CHANNELS.ak3";
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", "channels",
                              volume.string()}).exitCode,
            0);
  const fs::path out = dir_.path() / "ak3";
  fs::create_directories(out);
  const translationprobe::Translation t = translationprobe::Translate(volume, out, ft::kAkaiS3000Image);
  ASSERT_EQ(t.result, 2);
  std::vector<std::string> names, wavs;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    if (e.path().extension() == ".ak3") names.push_back(e.path().stem().string());
    if (e.path().extension() == ".wav") wavs.push_back(e.path().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA", "BETA", "OMNI", "SOLO"}));
  EXPECT_TRUE(wavs.empty()) << wavs.front();
  const std::vector<CKontaktStruct> alpha = ReadBack(out / "ALPHA.ak3");
  ASSERT_EQ(alpha.size(), 1u);
  EXPECT_EQ(alpha[0].wInfo.LoKey, 25);
  EXPECT_EQ(alpha[0].wInfo.HiKey, 25);
  EXPECT_EQ(alpha[0].wInfo.RootKey, 60);
  EXPECT_EQ(alpha[0].Volume, 0);
  EXPECT_NEAR(alpha[0].wInfo.SE, 999, 1);

  const std::string disk = (dir_.path() / "bulk.img").string();
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", "bulk",
                              disk}).exitCode,
            0);
  const auto r = testsupport::Probe(
      {"translate", volume.string(), "--target", "35", "--dest", "{" + disk + "}\\Partition A"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const auto listing = testsupport::Run({"akaiextract", disk, (dir_.path() / "never").string()}, "n\n");
  for (const char* program : {"'ALPHA'", "'BETA'", "'OMNI'", "'SOLO'"})
    EXPECT_NE(listing.out.find(program), std::string::npos) << program << listing.out;
}


// An object that writes the Roland calls it gets, as "name value" lines.
class RolandCalls : public OutputObject, public RolandOutput {
 public:
  explicit RolandCalls(std::vector<std::string>& calls) : calls_(calls) {}
  bool SetType(int32_t&, const std::string&, int32_t, const ByteBuffer&) override { return true; }
  void AddWaves(const WaveMap&, std::vector<int32_t>&) override {}
  void AddWave(const std::string&, const std::string&, const std::string&) override {}
  void AddSample(CKontaktStruct&) override {}
  int32_t ReturnObject(const std::string&, const std::string&, bool) override { return 2; }
  void WriteFiles(const std::string&, const std::string&) override {}
  RolandOutput* AsRoland() override { return this; }
  void SetForcePerformanceWrite(bool on) override { calls_.push_back("force " + std::to_string(on)); }
  void SetEraseTempSamples(bool on) override { calls_.push_back("erase " + std::to_string(on)); }
  void ReserveSampleNumbers(int32_t upTo) override { calls_.push_back("reserve " + std::to_string(upTo)); }
  int32_t ConvertS700ToSVD(const std::string&, const ByteBuffer& image) override {
    calls_.push_back("s700 " + std::to_string(image.size()));
    return 2;
  }

 private:
  std::vector<std::string>& calls_;
};

// The Roland-only calls reach the Roland object and no other: the writer in force, with and without the
// .gig object in front of it, has a Roland facet for the XV-5080 target only, and none before SetType has
// chosen the object.
TEST_F(AkaiWriter, OnlyTheRolandTargetsHaveARolandFacet) {
  struct Case {
    const char* name;
    bool gigaInFront;
    int32_t target;
    bool roland;
  };
  const Case cases[] = {{"XV-5080", false, ft::kXv5080, true},
                        {"Akai image", false, ft::kAkaiS3000Image, false},
                        {"XV-5080 behind the .gig switch", true, ft::kXv5080, true},
                        {"Akai image behind the .gig switch", true, ft::kAkaiS3000Image, false},
                        {".gig", true, ft::kGig, false}};
  for (const Case& c : cases) {
    const OutputWriter writer = c.gigaInFront ? GigaOutputWriterBefore(DefaultOutputWriter()) : DefaultOutputWriter();
    std::unique_ptr<OutputObject> out = MakeOutputObject(writer, asker_);
    ASSERT_NE(out, nullptr) << c.name;
    EXPECT_EQ(out->AsRoland(), nullptr) << c.name;
    EXPECT_EQ(out->AsRoland(), nullptr) << c.name;  // no object yet: no facet
    int32_t t = c.target;
    ASSERT_TRUE(out->SetType(t, dir_.path().string(), -1, ByteBuffer())) << c.name;
    EXPECT_EQ(out->AsRoland() != nullptr, c.roland) << c.name;
  }
}

// An output object asks through the asker it was made with (the run's): here the box of an image target
// whose destination is a file.
TEST_F(AkaiWriter, AnObjectAsksThroughTheAskerItWasMadeWith) {
  const fs::path file = dir_ / "taken.img";
  testsupport::WriteText(file, "x");
  ScriptedPrompter callers;
  callers.ExpectMessage("is a file: an Akai image is written into a folder", kOK);
  PrompterAsker asker(callers);
  std::unique_ptr<OutputObject> out = MakeOutputObject(AkaiOutputWriter(), asker);
  ASSERT_NE(out, nullptr);
  int32_t t = ft::kAkaiS3000Image;
  EXPECT_FALSE(out->SetType(t, file.string(), -1, ByteBuffer()));
  EXPECT_EQ(callers.remaining(), 0u);
}

// The probe's trace answers the Roland calls whatever it wraps: it writes the lines it always wrote
// (ReserveSampleNumbers none) and passes each call to the inner object's facet, if it has one.
TEST_F(AkaiWriter, TheTraceWritesTheRolandCallsAndPassesThemOn) {
  const std::string dir = dir_.path().string();
  const std::string expected = "{\"call\":\"ForcePerformanceWrite\",\"value\":true}\n"
                               "{\"call\":\"EraseTempSamples\",\"value\":false}\n"
                               "{\"call\":\"ConvertS700ToSVD\",\"DirPath\":\"" + dir +
                               "\",\"sourceBytes\":4,\"result\":";
  auto drive = [&](RolandOutput& r) {
    r.SetForcePerformanceWrite(true);
    r.SetEraseTempSamples(false);
    r.ReserveSampleNumbers(7);
    return r.ConvertS700ToSVD(dir, ByteBuffer(4));
  };
  {
    std::ostringstream lines;
    TraceOutput trace(MakeGigaOutputObject(asker_), lines);
    ASSERT_NE(trace.AsRoland(), nullptr);
    EXPECT_EQ(drive(*trace.AsRoland()), 1);
    EXPECT_EQ(lines.str(), expected + "1}\n");
  }
  {
    std::ostringstream lines;
    TraceOutput alone(nullptr, lines);
    EXPECT_EQ(drive(*alone.AsRoland()), 1);
    EXPECT_EQ(lines.str(), expected + "1}\n");
  }
  std::vector<std::string> calls;
  std::ostringstream lines;
  TraceOutput trace(std::make_unique<RolandCalls>(calls), lines);
  EXPECT_EQ(drive(*trace.AsRoland()), 2);
  EXPECT_EQ(lines.str(), expected + "2}\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"force 1", "erase 0", "reserve 7", "s700 4"}));
}

}  // namespace
