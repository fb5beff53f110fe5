// Reason NN-XT patches: zone records (built by tests/fixtures/make_sxt.py) read into zones, and patches
// through their driver, each patch keeping its own samples.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver_recorder.h"
#include "formats/reason/reason.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/drivers.h"
#include "zones/zone_reason.h"
#include "support/services_fixture.h"

using namespace velunor;
namespace fs = std::filesystem;
namespace ts = testsupport;

namespace {

// The spec is JSON for the fixture script. The ASSERT leaves only this function, so a caller goes
// on after a failure and may then report a missing patch as well.
void MakeSxt(const fs::path& out, const std::string& spec) {
  const auto r = ts::Run({"python3", (ts::FixturesDir() / "make_sxt.py").string(), "make", out.string(), spec});
  ASSERT_EQ(r.exitCode, 0) << r.err;
}

// One value to be stored in a zone record, as offset, width in bytes and value: Field(5, 1, 60)
// gives [5,1,60].
std::string Field(int offset, int width, long long value) {
  return "[" + std::to_string(offset) + "," + std::to_string(width) + "," + std::to_string(value) + "]";
}
// The sample is an index into the patch's list of references. Only the fields given are passed on;
// the script decides what the rest of the record holds.
std::string Zone(int sample, const std::vector<std::string>& fields) {
  std::string s = "{\"sample\":" + std::to_string(sample) + ",\"fields\":[";
  for (size_t i = 0; i < fields.size(); ++i) s += (i ? "," : "") + fields[i];
  return s + "]}";
}
// The relative path is the bare file name, which places the sample beside the patch. The absolute
// path leads nowhere on the test machine, so a sample can be found only through the relative one.
std::string Ref(const std::string& file) {
  return "{\"steps\":0,\"rel\":[\"" + file + "\"],\"abs\":[\"Label (D_)\",\"Audio\",\"" + file + "\"],\"name\":\"" +
         file + "\"}";
}

class ReasonZones : public ::testing::Test {
 protected:
  // The zones of a patch of one sample, the given zone records and groups.
  std::vector<CKontaktStruct> Read(const std::vector<std::string>& zones, const std::string& groups = "") {
    // The sample is written before the patch is read, because the zone reader looks at the file it
    // is given.
    wavfixture::WriteWav(dir_.path() / "Kick.wav", 2000, true);
    std::string items;
    for (size_t i = 0; i < zones.size(); ++i) items += (i ? "," : "") + zones[i];
    const fs::path patch = dir_.path() / "Patch.sxt";
    // The groups are left out of the spec when none are given, so the script falls back on its
    // own.
    MakeSxt(patch, "{\"refs\":[" + Ref("Kick.wav") + "],\"items\":[" + items + "]" +
                       (groups.empty() ? "" : ",\"groups\":" + groups) + "}");
    ByteBuffer image;
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), patch.string(), image), 0);
    ReasonPatchBody body;
    EXPECT_TRUE(ReadReasonPatchBody(image, body));
    std::vector<CKontaktStruct> out;
    // Zone records have a fixed size and follow one another, so record j starts at zoneStart plus
    // j sizes. The 7 is a number chosen by the test that must come back unchanged as the sample
    // number.
    for (int32_t j = 0; j < body.zoneCount; ++j)
      out.push_back(GetKZFromReason(image, 7, (dir_.path() / "Kick.wav").string(), "Kick", body.recordStart,
                                    body.zoneStart + kReasonZoneRecordSize * j));
    return out;
  }
  ts::ScopedHome home_;
  ts::TempDir dir_;
};

TEST_F(ReasonZones, LevelsFilterPlayModesAndSustain) {
  // The first line of members is what goes into the record, the second what the zone must hold
  // afterwards. Cutoff is in hundredths of a semitone: 6900 is note 69, 440 Hz, and 8100 is twelve
  // semitones higher, 880 Hz. Sustain 0 is the full 127 and -720 gives 64. The level is limited at
  // both ends of the table, to -96 and to 20.
  struct Case {
    int level, cutoff, mode, sustain;
    int volume, hz, loopType, loops, ampSustain;
  } cases[] = {
      {-1440, 6900, 4, 0, -96, 440, 7, 0, 127},
      {-720, 8100, 0, -720, -20, 880, 0, 0, 64},
      {0, 6900, 1, 0, 0, 440, 2, 1, 127},
      {1410, 6900, 3, 0, 20, 440, 3, 1, 127},
  };
  std::vector<std::string> zones;
  // The filter is switched on by byte 183 in these records; the cutoff at 184 is stored
  // separately.
  for (const Case& c : cases)
    zones.push_back(Zone(0, {Field(5, 1, 127), Field(7, 1, 127), Field(228, 4, c.level), Field(183, 1, 1),
                             Field(184, 4, c.cutoff), Field(31, 1, c.mode), Field(216, 4, c.sustain)}));
  const auto kz = Read(zones);
  // The indexes below pair a zone with its case, so the counts have to match before the loop.
  ASSERT_EQ(kz.size(), std::size(cases));
  for (size_t i = 0; i < kz.size(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(kz[i].Volume, c.volume) << c.level;
    EXPECT_EQ(kz[i].Cutoff, c.hz) << c.cutoff;
    EXPECT_EQ(kz[i].FilterEnable, 1) << c.cutoff;
    EXPECT_EQ(kz[i].wInfo.LoopType, c.loopType) << c.mode;
    EXPECT_EQ(kz[i].wInfo.numLoops, c.loops) << c.mode;
    EXPECT_EQ(kz[i].AmpEnv_Sustain, c.ampSustain) << c.sustain;
    EXPECT_EQ(kz[i].wInfo.SampleNum, 7);
    EXPECT_EQ(kz[i].wInfo.Name, "Kick");
  }
}

TEST_F(ReasonZones, AlternationGroupsAndRoutings) {
  // Zones 0 and 1 of group 0 alternate with overlapping windows; zone 2 only touches zone 0's keys. Group 1
  // is monophonic legato with portamento 5. Zone 3 has the filter knob on the wheel and on the external
  // controller.
  const auto alt = [](int lo, int hi) {
    // A key window at full velocity, with byte 35 marking the zone as alternating.
    return std::vector<std::string>{Field(4, 1, lo), Field(5, 1, hi), Field(6, 1, 0), Field(7, 1, 127), Field(35, 1, 1)};
  };
  auto z3 = alt(0, 127);
  // The first value moves the zone to group 1, away from the three that alternate. The 500 is the
  // amount of the filter routing, and the two flags after it send the wheel and the external
  // controller there.
  z3.push_back(Field(0, 4, 1));
  z3.push_back(Field(35, 1, 0));
  z3.push_back(Field(36, 4, 500));
  z3.push_back(Field(80, 1, 1));
  z3.push_back(Field(86, 1, 1));
  // The second group's 5 is its portamento, which the zone must turn into a glide time of 100.
  const auto kz = Read({Zone(0, alt(10, 20)), Zone(0, alt(15, 30)), Zone(0, alt(20, 40)), Zone(0, z3)},
                       "[[0,47,0,6900],[1,46,5,6900]]");
  ASSERT_EQ(kz.size(), 4u);
  // Zone 0 covers 10 to 20 and zone 1 covers 15 to 30, so they share keys 15 to 20 and take turns.
  EXPECT_EQ(kz[0].RoundRobin, 1);
  EXPECT_EQ(kz[0].TriggerMax, 64);
  EXPECT_EQ(kz[1].RoundRobin, 1);
  EXPECT_EQ(kz[2].RoundRobin, 1);  // it overlaps zone 1 (15..30)
  EXPECT_EQ(kz[3].RoundRobin, 0);
  EXPECT_EQ(kz[3].MonoMode, 2);
  EXPECT_TRUE(kz[3].GlideEnable);
  EXPECT_EQ(kz[3].GlideMode, 0);
  EXPECT_FLOAT_EQ(kz[3].GlideTime, 100);
  EXPECT_EQ(kz[3].GroupNum, 1);
  int fromWheel = 0, fromPress = 0;
  // A zone may hold other modulations, so only those to the cutoff with the amount of 500 count.
  // Counting by source, instead of stopping at the first match, also catches a routing that was
  // added twice.
  for (const CMod& m : kz[3].GetAllMods())
    if (m.DestType == moddest::kCutoff && m.Amt == 500) {
      fromWheel += m.SrcType == modsrc::kMW;
      fromPress += m.SrcType == modsrc::kPress;
    }
  EXPECT_EQ(fromWheel, 1);
  EXPECT_EQ(fromPress, 1);
}

TEST_F(ReasonZones, TouchingWindowsDoNotAlternateAndAMissingSampleIsAssumedWhenRequired) {
  const auto alt = [](int lo, int hi) {
    return std::vector<std::string>{Field(4, 1, lo), Field(5, 1, hi), Field(7, 1, 127), Field(35, 1, 1)};
  };
  // The windows meet in key 20 alone. One shared edge is not an overlap, so neither zone
  // alternates although both are marked for it.
  auto kz = Read({Zone(0, alt(10, 20)), Zone(0, alt(20, 40))});
  EXPECT_EQ(kz[0].RoundRobin, 0);
  EXPECT_EQ(kz[1].RoundRobin, 0);

  // With these options a sample that cannot be found is given assumed properties, here 16 bits and
  // two channels, instead of those of a file.
  SaveOption("RequireSamples", "1");
  SaveOption("EXS_AssumeBits", "1");
  SaveOption("EXS_AssumeStereoSamples", "1");
  wavfixture::WriteWav(dir_.path() / "Kick.wav", 10);
  ByteBuffer image;
  MakeSxt(dir_.path() / "P.sxt", "{\"refs\":[" + Ref("Kick.wav") + "],\"items\":[" + Zone(0, {Field(15, 4, 1000)}) + "]}");
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), (dir_.path() / "P.sxt").string(), image), 0);
  ReasonPatchBody body;
  ASSERT_TRUE(ReadReasonPatchBody(image, body));
  // The path passed in decides which file is looked for: Gone.wav does not exist, even though the
  // patch's own reference names a file that does.
  const CKontaktStruct missing =
      GetKZFromReason(image, 0, (dir_.path() / "Gone.wav").string(), "Gone", body.recordStart, body.zoneStart);
  EXPECT_EQ(missing.wInfo.Channels, 2);
  EXPECT_EQ(missing.wInfo.Bits, 16);
  // The size follows from the 1000 stored in the zone record: 1000 frames of 2 channels at 2 bytes
  // are 4000 bytes.
  EXPECT_EQ(missing.wInfo.DataSize, 4000);
}

TEST_F(ReasonZones, TwoPatchesOfOneFolderKeepTheirOwnSamples) {
  // Both patches' REFE 0 lie beside them (their absolute paths are gone: no question); each plays its own.
  wavfixture::WriteWav(dir_.path() / "A.wav", 100);
  wavfixture::WriteWav(dir_.path() / "B.wav", 200);
  const fs::path a = dir_.path() / "A.sxt", b = dir_.path() / "B.sxt";
  MakeSxt(a, "{\"refs\":[" + Ref("A.wav") + "],\"items\":[" + Zone(0, {Field(5, 1, 60), Field(7, 1, 127)}) + "]}");
  // The second patch carries a bare 0 as an extra item. It adds no zone, as the total of two below
  // shows.
  MakeSxt(b, "{\"refs\":[" + Ref("B.wav") + "],\"items\":[" + Zone(0, {Field(5, 1, 60), Field(7, 1, 127)}) + ",0]}");
  // The services are put up first and the recorder in front of them; being destroyed in reverse
  // order, the recorder goes before what it covers.
  const testsupport::ScopedTranslateServices programServices;
  drivertest::ScopedRecorder rec;  // the Fantom: one output object for the patches of the folder
  ScriptedPrompter prompter;  // any question fails the test
  PrompterAsker asker(prompter);
  std::unique_ptr<OutputObject> out;
  std::string dest = (dir_.path() / "out").string();
  fs::create_directories(dest);
  std::vector<std::string> selection{a.string(), b.string()};
  int32_t location = -1;
  bool show = false;
  EXPECT_EQ(ReasonToEXS(testsupport::Drivers(asker), a.string(), dest, selection, location, 305, nullptr, out, show),
            2);
  ASSERT_EQ(rec.log.zones.size(), 2u);
  // The shared object is returned once for each patch, under the patch's own name.
  EXPECT_EQ(rec.log.returned, (std::vector<std::string>{"A", "B"}));
  // Both zones refer to sample 0, but of different patches. Looking samples up by that index alone
  // across the folder would give B the sample of A.
  EXPECT_EQ(rec.log.zones[0].wInfo.Name, "A");
  EXPECT_EQ(rec.log.zones[1].wInfo.Name, "B");
  EXPECT_NE(rec.log.zones[0].SampleFileName, rec.log.zones[1].SampleFileName);
  EXPECT_EQ(rec.log.zones[0].wInfo.HiKey, 60);
}

TEST_F(ReasonZones, SeveralPatchesThroughTheProbeFormOneSelection) {
  wavfixture::WriteWav(dir_.path() / "A.wav", 100);
  wavfixture::WriteWav(dir_.path() / "B.wav", 200);
  const fs::path a = dir_.path() / "A.sxt", b = dir_.path() / "B.sxt";
  MakeSxt(a, "{\"refs\":[" + Ref("A.wav") + "],\"items\":[" + Zone(0, {Field(5, 1, 60), Field(7, 1, 127)}) + "]}");
  MakeSxt(b, "{\"refs\":[" + Ref("B.wav") + "],\"items\":[" + Zone(0, {Field(5, 1, 60), Field(7, 1, 127)}) + "]}");
  const fs::path out = dir_.path() / "out", trace = dir_.path() / "trace.json";
  fs::create_directories(out);
  // Both patches stand before the options, so the probe takes them as one selection instead of two
  // runs.
  const auto r = ts::Probe({"translate", a.string(), b.string(), "--target", "305", "--dest", out.string(), "--trace",
                            trace.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string lines = ts::ReadText(trace);
  size_t returns = 0, samples = 0;
  // The trace is searched as text. Each search resumes one character after the last hit, so the
  // loop moves forward and stops at the end of the text.
  for (size_t at = lines.find("\"call\":\"ReturnObject\""); at != std::string::npos;
       at = lines.find("\"call\":\"ReturnObject\"", at + 1))
    ++returns;
  for (size_t at = lines.find("\"call\":\"AddSample\""); at != std::string::npos;
       at = lines.find("\"call\":\"AddSample\"", at + 1))
    ++samples;
  // Two returns and two added samples: joining the patches in one selection merges neither their
  // objects nor their samples.
  EXPECT_EQ(returns, 2u) << lines;
  EXPECT_EQ(samples, 2u);
}

TEST_F(ReasonZones, APatchWhoseZoneCountRunsPastItsEndFailsInOneBoxAndWritesNothing) {
  wavfixture::WriteWav(dir_.path() / "A.wav", 100);
  const fs::path a = dir_.path() / "A.sxt";
  MakeSxt(a, "{\"refs\":[" + Ref("A.wav") + "],\"items\":[" + Zone(0, {}) + "]}");
  std::vector<uint8_t> bytes = ts::ReadBytes(a);
  const std::string text(bytes.begin(), bytes.end());
  // The position is looked up in the finished file, so the test does not depend on how long the
  // parts in front of the body are.
  const size_t body = text.find("BODY");
  ASSERT_NE(body, std::string::npos);
  // The count lies 27 bytes after the start of the tag plus 7 for the single group, 34 in all.
  // Another number of groups would move it.
  const size_t count = body + 27 + 7;  // one group
  // The bytes 7F FF FF FF make 2147483647 when read big-endian, the largest positive 32-bit value.
  // A check for negative counts would let it through; only comparing it with the size of the patch
  // stops it.
  for (int i = 0; i < 4; ++i) bytes[count + static_cast<size_t>(i)] = i == 0 ? 0x7F : 0xFF;
  ts::WriteBytes(a, bytes);
  const testsupport::ScopedTranslateServices programServices;
  drivertest::ScopedRecorder rec;
  ScriptedPrompter prompter;
  prompter.ExpectMessage("There was an error converting", kOK);
  PrompterAsker asker(prompter);
  std::unique_ptr<OutputObject> out;
  const fs::path dest = dir_.path() / "out";
  fs::create_directories(dest);
  std::string destPath = dest.string();
  std::vector<std::string> selection{a.string()};
  int32_t location = -1;
  bool show = false;
  // A patch that fails gives 1, where the two good patches of the folder test give 2.
  EXPECT_EQ(
      ReasonToEXS(testsupport::Drivers(asker), a.string(), destPath, selection, location, 305, nullptr, out, show), 1);
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_TRUE(rec.log.zones.empty());
  // Folders may have been made before the damage was noticed; what must not be there is a file.
  for (const auto& e : fs::recursive_directory_iterator(dest)) EXPECT_FALSE(e.is_regular_file()) << e.path();
}

}  // namespace
