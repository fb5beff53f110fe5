// .gig instruments through their driver, on the libgig fixture (make_gig_dims --zones): one object per
// key-switch zone with the zones' values as gigdump reads them, the XV-5080's stereo halves, and a damaged
// file that ends in one error box with nothing left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "driver_recorder.h"
#include "formats/giga/gigread.h"
#include "foundation/prompts.h"
#include "support/test_support.h"
#include "translate/drivers.h"
#include "support/services_fixture.h"

using namespace velunor;
namespace fs = std::filesystem;
namespace ts = testsupport;

namespace {

// The recorder as the writer of one target type.
struct Recorder {
  // Declared ahead of drivers because the factory there captures this and hands the log by
  // reference to each Keep: members are destroyed in reverse order, so the log outlives the
  // drivers member. The captured pointer also means a Recorder must stay where it was built,
  // neither copied nor moved.
  drivertest::ZoneRecorder::Log log;
  testsupport::ScopedDrivers drivers;
  explicit Recorder(int32_t type)
      : drivers(DriverServices{{[this, type](velunor::Asker&) { return std::make_unique<Keep>(log, type); },
                                [type](int32_t t) { return t == type; },
                                {}},
                               {}}) {}
  struct Keep : drivertest::ZoneRecorder {
    Keep(Log& log, int32_t type) : ZoneRecorder(log), type_(type) {}
    // Writes the recorder's own type back through t whatever was passed in, so the same class
    // stands in for 305 in one test and 237 in another.
    bool SetType(int32_t& t, const std::string&, int32_t, const ByteBuffer&) override {
      t = type_;
      return true;
    }
    int32_t type_;
  };
};

// gigdump's dimension regions of the first region: unity note, fine tune, EG1 attack, decay 1, release.
struct Dumped {
  int32_t unity = 0, fine = 0;
  double attack = 0, decay = 0, release = 0;
};
// Reads the dump line by line: a UnityNote line opens an entry, and the next EG1 line fills the
// envelope of the entry opened last. An EG1 line before the first entry is dropped, since there is
// nothing to fill. The index in the result is therefore the order in which gigdump prints the
// samples.
std::vector<Dumped> GigDump(const fs::path& gig) {
  const auto r = ts::Run({"gigdump", gig.string()});
  // EXPECT rather than ASSERT, which needs a function returning void; after a failure the parse
  // still runs, and the caller's count of 32 catches a short list.
  EXPECT_EQ(r.exitCode, 0);
  std::vector<Dumped> out;
  std::istringstream in(r.out);
  const std::regex sample(R"(UnityNote=(-?\d+), FineTune=(-?\d+))");
  const std::regex eg1(R"(EG1Attack=([0-9.e+-]+)s, EG1Decay1=([0-9.e+-]+)s,.*EG1Release=([0-9.e+-]+)s)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, sample)) out.push_back({std::stoi(m[1]), std::stoi(m[2])});
    else if (std::regex_search(line, m, eg1) && !out.empty())
      out.back().attack = std::stod(m[1]), out.back().decay = std::stod(m[2]), out.back().release = std::stod(m[3]);
  }
  return out;
}

class GigaDriver : public ::testing::Test {
 protected:
  ts::ScopedTranslateServices services_;
  ts::ScopedHome home_;
  ts::TempDir dir_;
  fs::path gig_;
  void SetUp() override {
    // The skip returns from SetUp and the test body does not run, so a build without the fixture
    // program reports skipped tests, not failed ones.
    if (std::string(VELUNOR_MAKE_GIG_DIMS).empty()) GTEST_SKIP() << "libgig fixture program not built";
    gig_ = dir_.path() / "strings.gig";
    const auto r = ts::Run({VELUNOR_MAKE_GIG_DIMS, gig_.string(), "--zones"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // The output object stays local, so a test sees the run only through its Recorder, the prompter
  // and the files under dest. A Recorder for the same target has to be alive before the call.
  int32_t Drive(int32_t target, BatchPrompter& batch, const fs::path& source, const fs::path& dest,
                int64_t location = 0) {
    PrompterAsker asker(batch);
    std::unique_ptr<OutputObject> out;
    fs::create_directories(dest);
    std::string d = dest.string();
    ByteBuffer lins;
    return GigaToEXS(testsupport::Drivers(asker), source.string(), d, lins, -1, location, target, out, false);
  }
};

TEST_F(GigaDriver, KeySwitchZonesBecomeObjectsWithTheFilesValues) {
  Recorder rec(305);
  BatchPrompter batch;
  ASSERT_EQ(Drive(305, batch, gig_, dir_.path() / "out"), 2);
  const auto& log = rec.log;
  ASSERT_EQ(log.returned.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const std::string& n = log.returned[i];
    EXPECT_LE(n.size(), 12u) << n;
    // "Orchestr KS1" is 8 + 1 + 3 = 12 characters, exactly the limit checked above: the name gives
    // way so that the key-switch suffix stays whole.
    EXPECT_EQ(n, "Orchestr KS" + std::to_string(i + 1));
  }
  // Per pass: two velocity zones, each with its attack zone (the stereo sample, once) and its release zone.
  ASSERT_EQ(log.zones.size(), 16u);
  const std::vector<Dumped> dumped = GigDump(gig_);
  ASSERT_EQ(dumped.size(), 32u);
  size_t from = 0;
  for (size_t pass = 0; pass < 4; ++pass) {
    // zonesAtReturn is a running total, so each pass covers the zones from the previous total up
    // to its own: 0 to 4, 4 to 8, and so on up to 16.
    for (size_t z = from; z < log.zonesAtReturn[pass]; ++z) {
      const CKontaktStruct& k = log.zones[z];
      EXPECT_EQ(k.KeySwitchNumLo, 36 + static_cast<int32_t>(pass));
      EXPECT_EQ(k.KeySwitchNumHi, 36 + static_cast<int32_t>(pass));
      EXPECT_EQ(k.wInfo.LoKey, 36);
      EXPECT_EQ(k.wInfo.HiKey, 96);
      // The order of zones within a pass is not assumed; velocity half and release flag are taken
      // from the zone itself and then select the dump entry to compare with.
      const int vel = k.wInfo.LoVel >= 64 ? 1 : 0, rel = k.ReleaseTrigger ? 1 : 0;
      EXPECT_TRUE(k.wInfo.HiVel == (vel ? 127 : 63)) << k.wInfo.HiVel;
      // The index is a sum of bit fields: 2 for the upper velocity half, 4 per key switch, 16 for
      // release. The upper release zone of pass 2 gives 2 + 8 + 16 = 26. Bit 0 stays clear, so of
      // the 32 entries just the even ones are compared.
      const Dumped& d = dumped[static_cast<size_t>(2 * vel + 4 * static_cast<int>(pass) + 16 * rel)];
      EXPECT_EQ(k.wInfo.RootKey, d.unity);
      EXPECT_EQ(k.wInfo.FineTune, d.fine);
      EXPECT_NEAR(k.AmpEnv_Attack, d.attack, 0.001);
      if (!rel) EXPECT_NEAR(k.AmpEnv_Decay, d.decay, 0.001);
      else EXPECT_EQ(k.AmpEnv_Decay, 350.0f);  // a release zone rings out
      EXPECT_NEAR(k.AmpEnv_Release, d.release, 0.001);
      EXPECT_EQ(k.wInfo.Channels, rel ? 1 : 2);
    }
    EXPECT_EQ(log.zonesAtReturn[pass] - from, 4u);
    from = log.zonesAtReturn[pass];
  }
}

TEST_F(GigaDriver, InstrumentChosenByItsFilePosition) {
  ByteBuffer lins;
  int64_t listAt = 0;
  giga::GetGigaInstBlock(gig_.string(), lins, listAt);
  {
    // In a block of its own, so this Recorder's drivers are gone before the second Recorder
    // installs another set.
    Recorder rec(305);
    BatchPrompter batch;
    // A RIFF list opens with 12 bytes (id, size, list type), so its first sub-chunk begins at
    // listAt + 12. One byte further, as in the second run, is inside that chunk and matches no
    // instrument.
    ASSERT_EQ(Drive(305, batch, gig_, dir_.path() / "one", listAt + 12), 2);
    EXPECT_EQ(rec.log.returned.size(), 4u);
  }
  // A position where no instrument begins: the error box, nothing handed over.
  Recorder rec(305);
  BatchPrompter batch;
  Drive(305, batch, gig_, dir_.path() / "none", listAt + 13);
  ASSERT_EQ(batch.asked().size(), 1u);
  EXPECT_NE(batch.asked()[0].find("error converting Giga file"), std::string::npos);
  EXPECT_TRUE(rec.log.zones.empty());
}

TEST_F(GigaDriver, XvHalvesOfAStereoSampleAreTwoZones) {
  Recorder rec(237);
  BatchPrompter batch;
  const fs::path dest = dir_.path() / "xv";
  ASSERT_EQ(Drive(237, batch, gig_, dest), 2);
  const auto& log = rec.log;
  ASSERT_EQ(log.returned.size(), 4u);
  // Four objects of six zones: each of the two velocity zones gives a left half, a right half and
  // one release zone. That makes 8 zones for each Side value counted below.
  ASSERT_EQ(log.zones.size(), 24u);
  std::map<int32_t, int> sides;
  for (const CKontaktStruct& z : log.zones) {
    ++sides[z.Side];
    if (z.Side == 0) continue;
    EXPECT_EQ(z.Pan, z.Side == 1 ? -127 : 127);
    EXPECT_TRUE(fs::exists(z.SampleFileName)) << z.SampleFileName;
  }
  EXPECT_EQ(sides[1], 8);
  EXPECT_EQ(sides[2], 8);
  EXPECT_EQ(sides[0], 8);
  // The halves agree with libgig's own extraction of the stereo sample, channel by channel, after the Roland
  // pre-emphasis (read_regions.py's, from the filter's published taps) that every XV-5080 sample carries.
  std::string left, right;
  // Later zones overwrite earlier ones, so the last left and the last right file are compared. A
  // side that never turned up leaves an empty path, and the comparison below then fails.
  for (const CKontaktStruct& z : log.zones) {
    if (z.Side == 1) left = z.SampleFileName;
    if (z.Side == 2) right = z.SampleFileName;
  }
  const fs::path ref = dir_.path() / "ref";
  fs::create_directories(ref);
  ASSERT_EQ(ts::Run({"gigextract", gig_.string(), ref.string()}).exitCode, 0);
  fs::path stereo;
  for (const auto& e : fs::directory_iterator(ref))
    if (e.path().filename().string().find("Strings") != std::string::npos) stereo = e.path();
  ASSERT_FALSE(stereo.empty());
  for (const auto& [file, channel] : {std::pair{left, "1"}, std::pair{right, "2"}}) {
    const fs::path half = dir_.path() / (std::string("ch") + channel + ".wav");
    ASSERT_EQ(ts::Run({"sox", stereo.string(), half.string(), "remix", channel}).exitCode, 0);
    // Arguments: the fixtures folder for the import, the input and the output. The samples are
    // unpacked as 16-bit little-endian, so the input must be 16-bit PCM; mono input keeps the
    // filter from running across interleaved channels.
    static const char* kEmphasize = R"py(
import struct, sys, wave
sys.path.insert(0, sys.argv[1])
from read_regions import pre_emphasis
with wave.open(sys.argv[2], "rb") as w:
    params, raw = w.getparams(), w.readframes(w.getnframes())
x = list(struct.unpack("<%dh" % (len(raw) // 2), raw))
with wave.open(sys.argv[3], "wb") as w:
    w.setparams(params)
    w.writeframes(struct.pack("<%dh" % len(x), *pre_emphasis(x, len(x))))
)py";
    const fs::path emphasized = dir_.path() / (std::string("ch") + channel + "e.wav");
    const auto made = ts::Run({"python3", "-c", kEmphasize, ts::FixturesDir().string(), half.string(), emphasized.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // sndfile-cmp compares the audio and not the file bytes, so differing header chunks do not
    // matter.
    const auto cmp = ts::Run({"sndfile-cmp", emphasized.string(), file});
    EXPECT_EQ(cmp.exitCode, 0) << cmp.out << cmp.err;
  }
}

TEST_F(GigaDriver, DamagedDimensionTableEndsInOneErrorBox) {
  // The file cut inside the region's dimension table.
  std::ifstream in(gig_, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const size_t lnk = bytes.find("3lnk");
  ASSERT_NE(lnk, std::string::npos);
  const fs::path cut = dir_.path() / "cut.gig";
  // Keeps the chunk's id and size (8 bytes) and 12 bytes of its data. The sizes stored in the file
  // are left as they were, so they promise more than the file holds.
  ts::WriteBytes(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(lnk) + 20));
  Recorder rec(305);
  BatchPrompter batch;
  const fs::path dest = dir_.path() / "cut-out";
  Drive(305, batch, cut, dest);
  ASSERT_EQ(batch.asked().size(), 1u);
  EXPECT_NE(batch.asked()[0].find("error converting Giga file"), std::string::npos) << batch.asked()[0];
  EXPECT_TRUE(rec.log.returned.empty());
  // Drive has created the folder, without which the iterator would throw. Empty directories may
  // remain; a regular file may not.
  for (const auto& e : fs::recursive_directory_iterator(dir_.path() / "cut-out"))
    EXPECT_FALSE(e.is_regular_file()) << e.path();
}

}  // namespace
