// The Triton output object: the rate table, the tune split, oscillator sharing and the files it writes,
// read back by a reader written from the file layout alone (tests/fixtures/read_triton.py).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/korg/triton.h"
#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "foundation/settings_snapshot.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "model/zone.h"
#include "roland/cxv_services.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::roland;
namespace fs = std::filesystem;

namespace {

// Takes down the text of every question and answers it with 1.
class MessageAsker final : public Asker {
 public:
  // Only a reference is kept, so the vector must outlive the asker; the fixture's messages_ member
  // does.
  explicit MessageAsker(std::vector<std::string>& messages) : messages_(messages) {}
  Reply Put(const Question& q) override {
    messages_.push_back(q.text);
    return Reply{1, std::nullopt, -1};
  }

 private:
  std::vector<std::string>& messages_;
};

// Points the template path at sampler.dat for each test and clears it afterwards, because the path
// is set through a free function and would otherwise carry over into the next test. The tests make
// sample files in dir_, register them with AddWave and then hand zones that name the same path to
// AddSample or GetOscChunk.
class Triton : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  }
  void TearDown() override { SetTemplateFilePath({}); }

  // A stand-in for an extracted .KSF file: 200 bytes whose bytes count up.
  std::string Sample(const std::string& name) {
    const fs::path p = dir_ / (name + ".KSF");
    std::vector<uint8_t> b(200);
    // Values run from 0 to 199, so none wraps, and the length of 200 is what the written .KSF
    // files are later checked for.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i);
    testsupport::WriteBytes(p, b);
    return p.string();
  }

  static CKontaktStruct Zone(const std::string& file, int lo, int hi, int vlo = 1, int vhi = 127) {
    CKontaktStruct z;
    z.SampleFileName = file;
    z.wInfo.Name = fs::path(file).stem().string();
    z.wInfo.LoKey = lo;
    z.wInfo.HiKey = hi;
    z.wInfo.LoVel = vlo;
    z.wInfo.HiVel = vhi;
    // The root is the midpoint, rounded down: keys 36 to 59 give 47, keys 60 to 84 give 72. The
    // key map test expects these numbers.
    z.wInfo.RootKey = (lo + hi) / 2;
    z.wInfo.Channels = 1;
    return z;
  }

  // Runs the Python reader on one written file and returns its output as text, which the tests
  // search for fragments. A failing reader marks the test as failed but does not stop it, so the
  // searches after it may fail too.
  std::string Read(const std::string& kind, const fs::path& p) {
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "read_triton.py").string(), kind, p.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  std::vector<std::string> messages_;
};

}  // namespace

TEST(TritonRates, TuneOffsetsFromTheTable) {
  struct Case {
    int rate, entry, cents;
  } cases[] = {
      {44100, 44100, 0},  // in the table
      {22000, 22050, -3},  // nearest entry, truncated cents
      {50000, 48000, 70},  // above the table: 48000
      {1000, 1000, 0},     // below the table
      {1838, 1838, 0},
      {46000, 47619, -59},  // 1619 from 47619, 1900 from 44100
  };
  for (const Case& c : cases) {
    int entry = 0;
    // The cents are 1200 * log2(rate / entry) with the fraction cut off towards zero: 46000
    // against 47619 is about -59.9 and gives -59, not -60.
    EXPECT_EQ(TritonRateTuneOffset(c.rate, &entry), c.cents) << c.rate;
    EXPECT_EQ(entry, c.entry) << c.rate;
  }
  // A tie takes the higher entry: 32000 and 31746 are 254 apart, 31873 lies 127 from each.
  int entry = 0;
  TritonRateTuneOffset(31873, &entry);
  EXPECT_EQ(entry, 32000);
}

// The remainder after whole octaves goes to the nearest semitone, and an exact half stays with the
// lower one. 1275 leaves 75, which becomes one semitone up and 25 cents down, while 1250 keeps its
// 50. -2451 leaves -51, which becomes -1 semitone and +49 cents.
TEST(TritonRates, TuneSplitIntoOctavesSemitonesAndCents) {
  struct Case {
    int cents, octaves, semis, rest;
  } cases[] = {{0, 0, 0, 0}, {1250, 1, 0, 50}, {1275, 1, 1, -25}, {-130, 0, -1, -30}, {-2451, -2, -1, 49}};
  for (const Case& c : cases) {
    ByteBuffer b(40);
    PutTritonTune(b, 0, c.cents);
    // Octaves and semitones are single signed bytes, so they need the cast before comparing; the
    // cents follow as a big-endian word at 34.
    EXPECT_EQ(static_cast<int8_t>(b[32]), c.octaves) << c.cents;
    EXPECT_EQ(static_cast<int8_t>(b[33]), c.semis) << c.cents;
    EXPECT_EQ(GetIntBE(b, 34), c.rest) << c.cents;
    EXPECT_EQ(c.octaves * 1200 + c.semis * 100 + c.rest, c.cents);
  }
}

TEST_F(Triton, OscillatorRecordCarriesSampleVelocityAndWaveform) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CTriton t(TritonOptions::Current(), asker);
  const std::string a = Sample("A"), b = Sample("B");
  t.AddWave(a, "A", "A.KSF");
  t.AddWave(b, "B", "B.KSF");
  CKontaktStruct z = Zone(b, 60, 72, 20, 90);
  z.LFO1Type = 3;
  ByteBuffer rec;
  ASSERT_TRUE(t.GetOscChunk(z, rec));
  ASSERT_EQ(rec.size(), static_cast<size_t>(kTritonOscRecordSize));
  // The sample's number counts from zero in the order of the AddWave calls and takes the low 14
  // bits of the first word; the mask drops the two bits above it.
  EXPECT_EQ(GetWordBE(rec, 0) & 0x3FFF, 1);  // the second sample
  // The low end moves to a multiple of 8 and the high end to one below a multiple: 20 becomes 24,
  // and 90 becomes 87, next to 88. Neighbouring velocity zones thus neither overlap nor leave a
  // gap.
  EXPECT_EQ(rec[10], 24);  // velocity averaging: the ends meet on the 8-step grid
  EXPECT_EQ(rec[11], 87);
  EXPECT_EQ(rec[12], 5);
  z.LFO1Type = 99;  // unknown: the template's waveform stays
  ASSERT_TRUE(t.GetOscChunk(z, rec));
  // The same buffer held 5 after the call before, so 3 also shows that the record is built afresh
  // on each call.
  EXPECT_EQ(rec[12], 3);
  SaveOption("TritonVelAverage", "0");
  // The options were handed to t when it was made, so the changed setting needs a new object.
  CTriton exact(TritonOptions::Current(), asker);
  exact.AddWave(a, "A", "A.KSF");
  ASSERT_TRUE(exact.GetOscChunk(Zone(a, 0, 10, 20, 90), rec));
  EXPECT_EQ(rec[10], 20);
  EXPECT_EQ(rec[11], 90);
  // A zone can only be turned into a record if its file was registered with AddWave; otherwise the
  // call returns false.
  EXPECT_FALSE(exact.GetOscChunk(Zone(dir_ / "missing.KSF", 0, 10), rec));
}

TEST_F(Triton, ToleranceDecidesWhetherZonesShareAnOscillator) {
  BatchPrompter batch;
  const std::string a = Sample("A"), b = Sample("B");
  // The setting is saved before each object is made. A stored 1 is kept as 10, which lets a
  // difference of 5 pass; 0 lets none pass at byte 70.
  for (const auto& [setting, shared] : std::vector<std::pair<std::string, bool>>{{"0", false}, {"1", true}}) {
    SaveOption("TritonTolerance", setting);
    PrompterAsker asker(batch);
    CTriton t(TritonOptions::Current(), asker);
    t.AddWave(a, "A", "A.KSF");
    t.AddWave(b, "B", "B.KSF");
    CKontaktStruct z1 = Zone(a, 0, 59), z2 = Zone(b, 60, 127);
    ByteBuffer r1, r2;
    ASSERT_TRUE(t.GetOscChunk(z1, r1));
    ASSERT_TRUE(t.GetOscChunk(z2, r2));
    r2[70] = static_cast<uint8_t>(r1[70] + 5);  // byte 70 differs by 5
    EXPECT_EQ(t.EqualOsc(r1, r2), shared) << "tolerance " << setting;
    // A byte outside the tolerance ranges never passes.
    r2 = r1;
    r2[20] = static_cast<uint8_t>(r1[20] + 1);
    EXPECT_FALSE(t.EqualOsc(r1, r2));
    // Bytes 0..11 (sample and velocities) are not compared.
    r2 = r1;
    // Leaving these bytes out is what lets zones with different samples or velocities share one
    // oscillator.
    r2[0] ^= 0x01, r2[10] = 99;
    EXPECT_TRUE(t.EqualOsc(r1, r2));
  }
}

TEST_F(Triton, ZonesFillOscillatorsVelocityZonesAndPrograms) {
  std::vector<std::string> files;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CTriton t(TritonOptions::Current(), asker);
  for (int i = 0; i < 11; ++i) {
    files.push_back(Sample("S" + std::to_string(i)));
    t.AddWave(files.back(), "S" + std::to_string(i), "S" + std::to_string(i) + ".KSF");
  }
  // Two key ranges of one sound share oscillator 1 of program 1; a soft layer next to the loud one takes
  // its second velocity zone.
  CKontaktStruct z = Zone(files[0], 0, 59, 64, 127);
  t.AddSample(z);
  z = Zone(files[1], 60, 127, 64, 127);
  t.AddSample(z);
  z = Zone(files[2], 0, 127, 1, 63);
  t.AddSample(z);
  const auto& p = t.Programs();
  ASSERT_TRUE(p[0].osc[0].used);
  // The sample array is indexed by key and holds the wave's zero-based number, so key 10 falls in
  // the first range and key 100 in the second.
  EXPECT_EQ(p[0].osc[0].zones[0].sample[10], 0);
  EXPECT_EQ(p[0].osc[0].zones[0].sample[100], 1);
  EXPECT_EQ(p[0].osc[0].zones[1].loVel, 1);
  EXPECT_EQ(p[0].osc[0].zones[1].hiVel, 63);
  EXPECT_EQ(p[0].osc[0].zones[1].sample[64], 2);
  // All three zones had to fit into program 1; a wrong split would have opened a second program.
  EXPECT_FALSE(p[1].used());
  // Zones that differ (another cutoff each) take a program each until the eight are used.
  for (int i = 3; i < 11; ++i) {  // eight more: one too many
    z = Zone(files[i], 0, 127);
    // The cutoffs run from 4700 to 15200 in steps of 1500, far enough apart that no two of these
    // zones share an oscillator.
    z.Cutoff = 200 + 1500 * i;
    t.AddSample(z);
  }
  for (int i = 0; i < kTritonProgramSlots; ++i) EXPECT_TRUE(p[i].used()) << i;
  // Seven of the eight zones fill programs 2 to 8. The last finds no free one, and the object
  // marks the set as incomplete instead of replacing a program.
  EXPECT_TRUE(t.Incomplete());
}

TEST_F(Triton, StereoZonesUseBothOscillatorsOfOneProgram) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CTriton t(TritonOptions::Current(), asker);
  const std::string l = Sample("Pad-L"), r = Sample("Pad-R");
  t.AddWave(l, "Pad-L", "Pad-L.KSF");
  t.AddWave(r, "Pad-R", "Pad-R.KSF");
  CKontaktStruct z = Zone(l, 0, 127);
  // Only the left zone is added. The object finds the right one among the registered waves, so
  // both AddWave calls must come before this.
  t.AddSample(z);
  const auto& p = t.Programs();
  ASSERT_TRUE(p[0].osc[0].used && p[0].osc[1].used);
  EXPECT_EQ(p[0].osc[0].zones[0].sample[60], 0);
  EXPECT_EQ(p[0].osc[1].zones[0].sample[60], 1);
  // The second oscillator's own record must name the right sample as well, not just its key array.
  EXPECT_EQ(GetWordBE(p[0].osc[1].record, 0) & 0x3FFF, 1);
}

TEST_F(Triton, WritesBankScriptKeyMapsAndSamples) {
  MessageAsker asker(messages_);
  CTriton t(TritonOptions{}, asker);
  const std::string a = Sample("Low"), b = Sample("High");
  t.AddWave(a, "Low", "Low.KSF");
  t.AddWave(b, "High", "High.KSF");
  CKontaktStruct z = Zone(a, 36, 59);
  t.AddSample(z);
  z = Zone(b, 60, 84);
  z.wInfo.SampleRate = 22000;  // -3 cents from 22050
  t.AddSample(z);
  const fs::path out = dir_ / "out";
  // The result 2 stands for a written set; the other tests that write files expect it too.
  ASSERT_EQ(t.ReturnObject(out.string(), "Grand Piano", -1), 2);
  EXPECT_TRUE(messages_.empty());

  // The file name is the object's name with the space made an underscore and cut to eight
  // characters. The key map takes the first five letters in capitals and a three-digit number,
  // GRAND000.
  const fs::path pcg = out / "Grand_Pi.pcg";
  ASSERT_TRUE(fs::exists(pcg)) << testsupport::Run({"ls", "-R", out.string()}).out;
  const std::string bank = Read("pcg", pcg);
  // The 128 program records of 540 bytes make 69120 of these 69200 bytes.
  EXPECT_NE(bank.find("\"pcg1\":69200"), std::string::npos) << bank;
  EXPECT_NE(bank.find("\"order\":[\"DIV1\",\"PRG1\"]"), std::string::npos) << bank;
  EXPECT_NE(bank.find("\"count\":128,\"record\":540,\"bank\":4"), std::string::npos) << bank;
  // Names are padded with spaces to 16 characters, and a slot without a program keeps its initial
  // name.
  EXPECT_NE(bank.find("\"names\":[\"Grand Piano     \",\"InitlProgramE001\""), std::string::npos) << bank;
  EXPECT_NE(bank.find("\"byte45\":0"), std::string::npos);
  EXPECT_NE(bank.find("\"div1\":[0,0,0,0,0,16,0,14,0,14,0,0,0,0,0,13,0,13,0,0,0,0,0,9,0,9,0,0,0,0,0,9,0,9,0,0,0,0,0,0,255,255,255,255]"),
            std::string::npos) << bank;
  EXPECT_NE(bank.find("\"fx_switch\":[1,0,0,0]"), std::string::npos) << bank;

  EXPECT_EQ(testsupport::ReadText(out / "Grand_Pi.ksc"), "#KORG Script Version 1.0\r\nGRAND000.kmp\r\n");
  const std::string map = Read("kmp", out / "Grand_Pi" / "GRAND000.kmp");
  // Two zones need four entries, since an entry gives only its top key. The keys below 36 get a
  // skipped entry ending at 35, and the keys above 84 need one too.
  EXPECT_NE(map.find("\"count\":4"), std::string::npos) << map;
  EXPECT_NE(map.find("\"order\":[\"MSP1\",\"MNO1\",\"RLP1\",\"RLP2\"]"), std::string::npos) << map;
  EXPECT_NE(map.find("{\"root\":60,\"top\":35,\"cents\":0,\"level\":127,\"file\":\"SKIPPEDSAMPL\"}"), std::string::npos) << map;
  EXPECT_NE(map.find("{\"root\":47,\"top\":59,\"cents\":0,\"level\":127,\"file\":\"MS000000.KSF\"}"), std::string::npos) << map;
  EXPECT_NE(map.find("{\"root\":72,\"top\":84,\"cents\":-3,\"level\":127,\"file\":\"MS000001.KSF\"}"), std::string::npos) << map;
  // 16 bytes are four for each of the four entries.
  EXPECT_NE(map.find("\"rlp2\":16"), std::string::npos) << map;
  const fs::path ksf = out / "Grand_Pi" / "GRAND000" / "MS000001.KSF";
  // The number inside the file counts from one, while the number in its name counts from zero.
  EXPECT_NE(Read("ksf", ksf).find("\"size\":200,\"number\":2"), std::string::npos);
  // The extraction's files are gone once no further set follows.
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
}

TEST_F(Triton, ASampleUsedAgainIsAShortCopyAndSeveralProgramsBringCombinations) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  CTriton t(TritonOptions::Current(), asker);
  const std::string a = Sample("Lead");
  t.AddWave(a, "Lead", "Lead.KSF");
  CKontaktStruct z = Zone(a, 0, 127);
  t.AddSample(z);
  z = Zone(a, 0, 127);
  z.Cutoff = 500;  // another sound over the same sample: a second program and key map
  t.AddSample(z);
  const fs::path out = dir_ / "out";
  ASSERT_EQ(t.ReturnObject(out.string(), "Lead", 1), 2);
  const std::string bank = Read("pcg", out / "Lead.pcg");
  // The combination chunk appears because there are two programs; the set with a single program
  // has only DIV1 and PRG1, and 0 at byte 45.
  EXPECT_NE(bank.find("\"order\":[\"DIV1\",\"PRG1\",\"CMB1\"]"), std::string::npos) << bank;
  EXPECT_NE(bank.find("\"byte45\":16"), std::string::npos) << bank;
  EXPECT_NE(bank.find("\"count\":128,\"record\":448,\"bank\":3,\"names\":[\"InitialCombEA000\""), std::string::npos);
  EXPECT_NE(bank.find("\"Lead000         \",\"Lead001         \""), std::string::npos) << bank;
  const std::string first = Read("ksf", out / "Lead" / "LEAD000" / "MS000000.KSF");
  EXPECT_NE(first.find("\"size\":200,\"number\":1"), std::string::npos) << first;
  // The first three digits are the key map's number and the last three the sample's place in it,
  // so this is sample 0 of key map 1.
  const std::string copy = Read("ksf", out / "Lead" / "LEAD001" / "MS001000.KSF");
  // The copy is 92 bytes against the 200 of the first file, because it names MS000000.KSF instead
  // of repeating its data. It still takes a number of its own, 2.
  EXPECT_NE(copy.find("\"size\":92,\"number\":2,\"copy_of\":\"MS000000.KSF\",\"name\":\"Copy Num 1      \""),
            std::string::npos) << copy;
}

TEST_F(Triton, IncompleteSetIsReportedAndLEBanksUseTheirSizes) {
  SaveOption("TritonLEBanks", "1");
  MessageAsker asker(messages_);
  // The snapshot must be taken after the option is saved, or it would lack the LE setting.
  CTriton t(TritonOptions::Load(SettingsSnapshot::Take()), asker);
  std::vector<std::string> files;
  // Nine sounds with cutoffs from 200 to 12200 need nine programs, one more than a set holds.
  for (int i = 0; i < 9; ++i) {
    files.push_back(Sample("S" + std::to_string(i)));
    t.AddWave(files.back(), "S" + std::to_string(i), "");
    CKontaktStruct z = Zone(files.back(), 0, 127);
    z.Cutoff = 200 + 1500 * i;
    t.AddSample(z);
  }
  // Must be set before ReturnObject, which otherwise deletes the extracted samples that a further
  // set may still need.
  t.FurtherSetFollows = true;
  ASSERT_EQ(t.ReturnObject((dir_ / "out").string(), "Busy", -1), 2);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find("(including \"Busy\") was created as incomplete"), std::string::npos);
  const std::string bank = Read("pcg", dir_ / "out" / "Busy.pcg");
  // Both LE records are 96 bytes shorter than the others: 444 against 540 for programs and 352
  // against 448 for combinations.
  EXPECT_NE(bank.find("\"count\":128,\"record\":444"), std::string::npos) << bank;
  EXPECT_NE(bank.find("\"count\":128,\"record\":352"), std::string::npos) << bank;
  EXPECT_TRUE(fs::exists(files[0]));  // a further set follows: the samples stay
  // The object starts the next set empty, its programs after the eight of this one.
  EXPECT_FALSE(t.Programs()[0].used());
  EXPECT_EQ(t.ProgramCounter(), 8);
  // -1 is not taken as a number here; it moves the counter on by one, from 8 to 9.
  t.SetProgramNumber(-1);
  EXPECT_EQ(t.ProgramCounter(), 9);
}
