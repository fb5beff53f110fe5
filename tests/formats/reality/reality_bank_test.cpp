// Reality banks from Akai programs and Ensoniq instruments, read back with tests/fixtures/check_bnk.py (a
// reader written from the layout alone) and with the Reality sample extractor; the value pairs and time
// tables; and sources or templates that fail leaving no bank behind.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "formats/akai/akai_bulk.h"
#include "converters/akai_to_reality.h"
#include "converters/ensoniq_bulk.h"
#include "converters/ensoniq_to_reality.h"
#include "converters/reality_bulk.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/reality/reality_bank.h"
#include "formats/reality/reality_extract.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::reality;

namespace {

using Flat = std::map<std::string, std::string>;

// Turns generated sampler images into Reality banks and compares the banks field by field. A
// Python script writes a source image into a temporary directory, a converter turns it into a bank
// under dest_, and a second script flattens that bank into key=value text for the tests to look
// up. The converters take records from a template file whose path is set outside the fixture
// object, so it must be set before a conversion and cleared after each test.
class RealityBankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    fs::create_directories(dest_);
  }
  // The path outlives the fixture object. Clearing it keeps the partial template file that
  // FailuresLeaveNoBank sets from reaching a later test.
  void TearDown() override { SetTemplateFilePath({}); }

  // Runs a generator script and loads the file it wrote. The checks are EXPECT, since ASSERT needs
  // a function that returns void; after a failed script the test therefore goes on with whatever
  // image was loaded.
  ByteBuffer Fixture(const std::string& script, const std::vector<std::string>& args, const std::string& file) {
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / script).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back((dir_ / file).string());
    // The output path goes last for make_akai.py, but make_ensoniq.py wants it before its last
    // argument: {"reality", "layers"} with layers.efe is run as reality <path>/layers.efe layers.
    if (script == "make_ensoniq.py") std::swap(argv[argv.size() - 1], argv[argv.size() - 2]);
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ByteBuffer image;
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), (dir_ / file).string(), image), 0);
    return image;
  }
  // Flattens a bank through the checking script. Values stay strings, and looking up a missing key
  // with [] gives an empty string, so an absent field fails against any non-empty expectation
  // instead of stopping the test.
  static Flat Check(const fs::path& bank) {
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "check_bnk.py").string(), "--flat",
                                     bank.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Flat out;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      // Splits at the first equals sign, so a value may contain further ones; lines without one
      // are dropped.
      const size_t eq = line.find('=');
      if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
  }
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dest_)) names.push_back(e.path().filename().string());
    // A directory iterator has no fixed order, so the names are sorted before they are compared
    // with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Folder() const { return dest_.string() + "/"; }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  // Built from dir_, so it must be declared after it; in the same way asker_ must follow batch_,
  // which it is constructed from.
  fs::path dest_ = dir_ / "out";
  BatchPrompter batch_;
  PrompterAsker asker_{batch_};
};

TEST(RealityValues, PairsHoldTheValueAndItsThousandthAsASingle) {
  struct Case {
    int32_t value;
    std::vector<uint8_t> bytes;
  };
  // 1000 is 0x3E8, stored low byte first as E8 03 00 00, followed by the single 1.0 (3F800000) in
  // the same byte order. -50 gives the two's complement integer and then -0.05, which a single
  // holds only approximately as BD4CCCCD.
  for (const Case& c : {Case{1000, {0xE8, 0x03, 0, 0, 0, 0, 0x80, 0x3F}},
                        Case{-50, {0xCE, 0xFF, 0xFF, 0xFF, 0xCD, 0xCC, 0x4C, 0xBD}},
                        Case{0, {0, 0, 0, 0, 0, 0, 0, 0}}}) {
    // Writing at offset 1 shows that the position is honoured and needs no alignment; the eight
    // bytes from there are compared.
    ByteBuffer b(10);
    PutRealityValue(c.value, b, 1);
    EXPECT_EQ(std::vector<uint8_t>(b.span().begin() + 1, b.span().begin() + 9), c.bytes) << c.value;
  }
  // 255 gives the same 900 as 99, so a time byte above 99 must not read beyond the table.
  for (const auto& [akai, reality] : std::vector<std::pair<int, int>>{
           {0, 0}, {18, 18}, {19, 20}, {31, 44}, {32, 47}, {62, 204}, {63, 214}, {99, 900}, {255, 900}})
    EXPECT_EQ(AkaiTimeToReality(akai), reality) << akai;
  EXPECT_EQ(EnsoniqTimeToReality(0), 0);  // the first Reality time already exceeds 0 s
  // Times may repeat but must not fall as the Ensoniq value rises.
  int32_t last = 0;
  for (int v = 1; v < 100; ++v) {
    EXPECT_GE(EnsoniqTimeToReality(v), last) << v;
    last = EnsoniqTimeToReality(v);
  }
  // A table of nothing but zeros would pass the loop above, so the last time must also be
  // positive.
  EXPECT_GT(last, 0);
}

// Velocity zones 0 and 2 make two patches and the combined patch; a keygroup whose zone names no sample or
// one the volume lacks makes no zone record; each sample is stored once and extracts unchanged.
TEST_F(RealityBankTest, AkaiVelocityZonesBecomePatches) {
  const ByteBuffer image = Fixture("make_akai.py", {"image", "reality"}, "REAL.ak1");
  RealityRun run;
  ASSERT_EQ(AkaiImageToReality(asker_, image, Folder(), run, false), kRealityDone) << run.error;
  ASSERT_EQ(Written(), (std::vector<std::string>{"REAL.bnk"}));
  const fs::path bank = dest_ / "REAL.bnk";
  Flat f = Check(bank);
  ASSERT_FALSE(f.empty());

  ByteBuffer file;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), bank.string(), file), 0);
  // R is an offset reported by the checking script. The raw file must hold the same number at byte
  // 584 and again at R + 340, so the block also records its own position.
  const int64_t R = std::stoll(f["R"]);
  EXPECT_EQ(GetLE(file, 584), R);
  EXPECT_EQ(GetLE(file, R + 340), R);
  EXPECT_EQ(file[740 + 68], 2);  // RSTD count
  // The header counts the combined patch along with the two plain ones, while the patches list
  // below holds the plain ones alone.
  EXPECT_EQ(f["counts.patches"], "3");
  EXPECT_EQ(f["header.spec"], "Reality File Spec. v1.0");
  EXPECT_EQ(f["chorus.name"], "rfsChorusParamChunk");
  EXPECT_EQ(f["chorus.terminator"], "rfsTerminator");

  // An ASSERT, because the lookups that follow rely on both entries being there.
  ASSERT_EQ(f["patches.count"], "2");
  for (const char* p : {"patches.0.", "patches.1."}) {
    EXPECT_EQ(f[std::string(p) + "number"], "0");
    EXPECT_EQ(f[std::string(p) + "name"], "REAL");
    EXPECT_EQ(f[std::string(p) + "comment"], "Morphane(tm) imported Akai Program: REAL");
    EXPECT_EQ(f[std::string(p) + "tag11.1"], "800");  // program level 80
    EXPECT_EQ(f[std::string(p) + "zone_count"], "2");
  }
  EXPECT_EQ(f["patches.0.tag11.2"], "0");     // keygroup 1's zone 0 plays PAD-L
  EXPECT_EQ(f["patches.1.tag11.2"], "1000");  // BELL: centre

  // Keygroup 1, zone 0: octave +1 and +50 cents, sustain 99, velocity amount 127, attack 19, release 99.
  EXPECT_EQ(f["patches.0.zones.0.tune_int"], "6250");
  // 6250 is 5000 + 100 * 12 + 50, so 5000 means no transposition, and the single is (6250 - 5000)
  // / 100 = 12.5.
  EXPECT_EQ(f["patches.0.zones.0.tune_single"], "12.5");
  EXPECT_EQ(f["patches.0.zones.0.semitones"], "12");
  EXPECT_EQ(f["patches.0.zones.0.cents"], "50");
  // The top Akai sustain of 99 ends at 999, while the top Ensoniq level of 127 reaches 1000 in the
  // layers test.
  EXPECT_EQ(f["patches.0.zones.0.env_levels.3"], "999");
  EXPECT_EQ(f["patches.0.zones.0.env_amount"], "-1540");
  // Attack 19 and release 99 go through the same conversion as AkaiTimeToReality, whose test pairs
  // them with 20 and 900.
  EXPECT_EQ(f["patches.0.zones.0.env_times.0"], "20");
  EXPECT_EQ(f["patches.0.zones.0.env_times.3"], "900");
  EXPECT_EQ(f["patches.0.zones.0.low_key"], "36");
  EXPECT_EQ(f["patches.0.zones.0.high_key"], "47");
  EXPECT_EQ(f["patches.0.zones.0.level"], "700");
  // Keygroup 2: loudness -10, no keygroup tune.
  EXPECT_EQ(f["patches.0.zones.1.level"], "760");
  // The twelve semitones remain although this keygroup adds no tune of its own; just the 50 cents
  // are gone: 5000 + 1200.
  EXPECT_EQ(f["patches.0.zones.1.tune_int"], "6200");
  EXPECT_EQ(f["patches.0.zones.1.cents"], "0");
  EXPECT_EQ(f["patches.0.zones.1.low_key"], "48");
  // Patch 2 holds keygroups 1 and 3 (keygroup 2 plays nothing in zone 2), both on BELL.
  EXPECT_EQ(f["patches.1.zones.0.low_key"], "36");
  // Zone records close up when a keygroup is left out, so index 1 is keygroup 3 here and not
  // keygroup 2.
  EXPECT_EQ(f["patches.1.zones.1.low_key"], "60");
  EXPECT_EQ(f["patches.1.zones.1.rate"], "22050");
  EXPECT_EQ(f["patches.1.zones.1.looped"], "1");

  ASSERT_EQ(f["samples.count"], "2");
  EXPECT_EQ(f["samples.0.name"], "PAD-L.wav");
  EXPECT_EQ(f["samples.0.frames"], "3000");
  EXPECT_EQ(f["samples.0.rate"], "44100");
  EXPECT_EQ(f["samples.0.root"], "48");
  EXPECT_EQ(f["samples.0.looped"], "0");
  EXPECT_EQ(f["samples.1.name"], "BELL.wav");
  EXPECT_EQ(f["samples.1.loop_start"], "500");
  // 401 frames from frame 500 end on frame 900, inside BELL's 1000 frames.
  EXPECT_EQ(f["samples.1.loop_length"], "401");
  EXPECT_EQ(f["samples.1.looped"], "1");
  // Zones point to samples by id. Four zones share two ids, which is how a sample used twice is
  // still stored once.
  EXPECT_EQ(f["patches.0.zones.0.id"], f["samples.0.id"]);
  EXPECT_EQ(f["patches.0.zones.1.id"], f["samples.0.id"]);
  EXPECT_EQ(f["patches.1.zones.0.id"], f["samples.1.id"]);
  EXPECT_EQ(f["patches.1.zones.1.id"], f["samples.1.id"]);

  EXPECT_EQ(f["combined.n"], "2");
  EXPECT_EQ(f["combined.name"], "REAL");
  // The 2 counts the velocity zones that made a patch, not the four zone records.
  EXPECT_EQ(f["combined.comment"], "Morphane(tm) imported Akai Program with 2 Zones");
  EXPECT_EQ(f["combined.members.count"], "2");
  // Each member repeats the level and pan of its patch: 800 with 0 for the first, 1000 as pan for
  // the second.
  EXPECT_EQ(f["combined.members.0.mix.1"], "800");
  EXPECT_EQ(f["combined.members.0.mix.2"], "0");
  EXPECT_EQ(f["combined.members.1.mix.2"], "1000");
  // The layer value is the index of the member's patch in the patches list.
  EXPECT_EQ(f["combined.members.0.layer.0"], "0");
  EXPECT_EQ(f["combined.members.1.layer.0"], "1");

  // The extractor gives the Akai samples back: the same words, rate and frames.
  const fs::path wavs = dir_ / "wavs";
  fs::create_directories(wavs);
  std::string out = wavs.string() + "/";
  SampleNameTable table(10, 3);
  int32_t target = ft::kWav;
  ASSERT_EQ(ExtractRealitySamples(asker_, bank.string(), out, table, target, false, ExtractOptions::Number(0)), 2);
  struct Source {
    const char* wav;
    int64_t header;  // in the volume image: objects at 8192-byte clusters after the 8192-byte directory
    int64_t frames;
    int64_t rate;
  };
  // PAD-L takes 150 + 2 * 3000 = 6150 bytes and fits one 8192-byte cluster, so BELL's header
  // follows at 16384 + 8192 = 24576.
  for (const Source& s : {Source{"PAD-L.wav", 16384, 3000, 44100}, Source{"BELL.wav", 24576, 1000, 22050}}) {
    ByteBuffer wav;
    ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), (wavs / s.wav).string(), wav), 0) << s.wav;
    EXPECT_EQ(GetLE(wav, 24), s.rate) << s.wav;
    // In a plain 44-byte WAV header the rate is at 24 and the data size at 40. Mono 16-bit frames
    // take two bytes, so 3000 frames give 6000.
    EXPECT_EQ(GetLE(wav, 40), 2 * s.frames) << s.wav;
    // The sample words start 150 bytes after the Akai header and are compared without swapping, as
    // both sides store the low byte first.
    EXPECT_TRUE(std::equal(wav.span().begin() + 44, wav.span().begin() + 44 + 2 * s.frames,
                           image.span().begin() + s.header + 150))
        << s.wav;
  }
}

// The S3000 form: a negative tune splits into negative semitones and cents, and a keygroup whose tuning
// switch is set keeps the tuning of the zone before it. One patch: no combined patch.
TEST_F(RealityBankTest, AkaiTuningSwitchAndNegativeTune) {
  const ByteBuffer image = Fixture("make_akai.py", {"image", "reality-s3000"}, "REAL3.ak3");
  RealityRun run;
  ASSERT_EQ(AkaiImageToReality(asker_, image, Folder(), run, false), kRealityDone) << run.error;
  Flat f = Check(dest_ / "REAL3.bnk");
  EXPECT_EQ(f["counts.patches"], "1");
  EXPECT_EQ(f["combined"], "null");
  ASSERT_EQ(f["patches.0.zone_count"], "2");
  // Both zones must show the same tuning: the second one's keygroup has the switch set and so
  // takes over the first one's values.
  for (const char* z : {"patches.0.zones.0.", "patches.0.zones.1."}) {
    // 4850 is 5000 - 100 - 50. Both parts carry the sign; -2 semitones with +50 cents would give
    // the same sum but is not the expected split.
    EXPECT_EQ(f[std::string(z) + "tune_int"], "4850") << z;
    EXPECT_EQ(f[std::string(z) + "semitones"], "-1") << z;
    EXPECT_EQ(f[std::string(z) + "cents"], "-50") << z;
  }
  // Two zones, one sample: sharing works within a single patch too.
  EXPECT_EQ(f["samples.count"], "1");
}

// Patch 0 holds layers 0 and 2 of three: two patches named after their layers; the key map 0 0 5 5 5 7 7 5
// gives three zones; wavesample 9 plays wavesample 5's data, which is stored once, byte-swapped.
TEST_F(RealityBankTest, EnsoniqLayersOfPatchZeroBecomePatches) {
  const ByteBuffer image = Fixture("make_ensoniq.py", {"reality", "layers"}, "layers.efe");
  RealityRun run;
  ASSERT_EQ(EnsoniqToReality(asker_, image, Folder(), run, false), kRealityDone) << run.error;
  // The converter gets the image and a folder but no file name, so LAYERS comes from inside the
  // image and not from layers.efe.
  ASSERT_EQ(Written(), (std::vector<std::string>{"LAYERS.bnk"}));
  const fs::path bank = dest_ / "LAYERS.bnk";
  Flat f = Check(bank);
  EXPECT_EQ(f["counts.patches"], "3");
  ASSERT_EQ(f["patches.count"], "2");
  EXPECT_EQ(f["patches.0.number"], "0");
  // Patch numbers run on without gaps although layer 1 is left out, and they differ here, unlike
  // the Akai patches, which both carry 0.
  EXPECT_EQ(f["patches.1.number"], "1");
  EXPECT_EQ(f["patches.0.name"], "STRINGS of LAYERS");
  EXPECT_EQ(f["patches.1.name"], "BRASS of LAYERS");
  EXPECT_EQ(f["patches.0.comment"], "Morphane(tm) imported Ensoniq Layer 1 of LAYERS");
  // Comments count layer slots from one, so layer index 2 appears as Layer 3 even though its patch
  // number is 1.
  EXPECT_EQ(f["patches.1.comment"], "Morphane(tm) imported Ensoniq Layer 3 of LAYERS");
  EXPECT_EQ(f["patches.0.tag11.1"], "700");
  EXPECT_EQ(f["patches.0.tag11.2"], "1000");

  ASSERT_EQ(f["patches.0.zone_count"], "3");
  for (int z = 0; z < 3; ++z)
    EXPECT_EQ(f["patches.0.zones." + std::to_string(z) + ".number"], std::to_string(z + 1));
  // In the key map, keys 2 to 4 play wavesample 5, keys 5 and 6 play 7, and key 7 plays 5 again;
  // the zeros make no zone. The first and third zones therefore share an id.
  EXPECT_EQ(f["patches.0.zones.0.id"], f["patches.0.zones.2.id"]);
  EXPECT_NE(f["patches.0.zones.0.id"], f["patches.0.zones.1.id"]);
  ASSERT_EQ(f["patches.1.zone_count"], "1");
  // This zone plays wavesample 9, whose data belong to wavesample 5, so it must reuse that
  // sample's id.
  EXPECT_EQ(f["patches.1.zones.0.id"], f["patches.0.zones.0.id"]);

  // Wavesample 5: levels 127, 64, (100 + 50) / 2, 127; times 60 + 50 capped at 99; 44.1 kHz; loop-end
  // fraction 301 -> 1000 - 150.
  const std::string z = "patches.0.zones.0.";
  EXPECT_EQ(f[z + "env_levels.0"], "1000");
  // Levels scale by 1000 / 127 and are cut, not rounded: 64 gives 503.9 and is stored as 503, 75
  // gives 590.6 and is stored as 590.
  EXPECT_EQ(f[z + "env_levels.1"], "503");
  EXPECT_EQ(f[z + "env_levels.2"], "590");
  EXPECT_EQ(f[z + "env_levels.3"], "1000");
  // The expected times use the converter's own function, so these lines check which Ensoniq value
  // reaches each stage, not the time table itself.
  EXPECT_EQ(f[z + "env_times.0"], std::to_string(EnsoniqTimeToReality(10)));
  EXPECT_EQ(f[z + "env_times.1"], std::to_string(EnsoniqTimeToReality(99)));
  EXPECT_EQ(f[z + "env_times.3"], std::to_string(EnsoniqTimeToReality(30)));
  EXPECT_EQ(f[z + "rate"], "44100");
  // A single cannot hold 44.1 exactly; this is the nearest one, written out in full.
  EXPECT_EQ(f[z + "rate_single"], "44.099998474121094");
  EXPECT_EQ(f[z + "fraction"], "850");
  EXPECT_EQ(f[z + "root"], "62");
  EXPECT_EQ(f[z + "looped"], "1");
  EXPECT_EQ(f[z + "loop_start"], "100");
  EXPECT_EQ(f[z + "loop_length"], "1900");
  EXPECT_EQ(f[z + "low_key"], "2");
  EXPECT_EQ(f[z + "high_key"], "4");
  EXPECT_EQ(f["patches.0.zones.1.rate"], "48000");

  ASSERT_EQ(f["samples.count"], "2");
  EXPECT_EQ(f["samples.0.name"], "Trans5.wav");
  // Field lengths are rounded up to a multiple of 4096: 5000 bytes need two such blocks, which
  // leaves 3192 bytes after the sample.
  EXPECT_EQ(f["samples.0.field_length"], "8192");  // 5000 bytes
  EXPECT_EQ(f["samples.0.frames"], "2500");
  EXPECT_EQ(f["samples.0.tail_zero"], "1");
  EXPECT_EQ(f["samples.0.fraction"], "850");
  EXPECT_EQ(f["samples.1.name"], "Trans7.wav");
  EXPECT_EQ(f["samples.1.field_length"], "4096");

  ByteBuffer file;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), bank.string(), file), 0);
  // The sample words start 8 bytes into the bank's data block and 288 bytes into the source
  // wavesample.
  const int64_t data = std::stoll(f["samples.0.data_offset"]) + 8;
  const int64_t source = ensoniq::WavesampleOffset(image, 5) + 288;
  // The source has the high byte first and the bank the low byte first, so each pair is compared
  // crosswise. ASSERT stops at the first mismatch instead of reporting thousands.
  for (int64_t i = 0; i < 5000; i += 2) {
    ASSERT_EQ(file[data + i], image[source + i + 1]) << i;
    ASSERT_EQ(file[data + i + 1], image[source + i]) << i;
  }

  EXPECT_EQ(f["combined.n"], "2");
  EXPECT_EQ(f["combined.name"], "LAYERS");
  EXPECT_EQ(f["combined.comment"], "Morphane(tm) imported Ensoniq Instrument with 2 Layers");
  EXPECT_EQ(f["combined.members.1.layer.0"], "1");
}

// One patch made gives no combined patch, also when a second layer exists outside patch 0; an unnamed
// layer is named after its slot.
TEST_F(RealityBankTest, EnsoniqSinglePatchBanks) {
  struct Case {
    const char* kind;
    const char* bank;
    const char* patch;
  };
  // The unnamed layer sits in slot index 4 and is called Layer 5, since slots are counted from
  // one.
  for (const Case& c : {Case{"single", "SINGLE.bnk", "Layer 5 of SINGLE"}, Case{"split", "SPLIT.bnk", "ONE of SPLIT"}}) {
    const ByteBuffer image = Fixture("make_ensoniq.py", {"reality", c.kind}, std::string(c.kind) + ".efe");
    RealityRun run;
    ASSERT_EQ(EnsoniqToReality(asker_, image, Folder(), run, false), kRealityDone) << run.error;
    Flat f = Check(dest_ / c.bank);
    EXPECT_EQ(f["counts.patches"], "1") << c.kind;
    EXPECT_EQ(f["combined"], "null") << c.kind;
    EXPECT_EQ(f["patches.0.name"], c.patch) << c.kind;
    EXPECT_EQ(f["patches.0.zone_count"], "1") << c.kind;
  }
}

// A truncated source fails in one line with result 1 and leaves no bank; so does a template file that lacks
// a record the bank needs.
TEST_F(RealityBankTest, FailuresLeaveNoBank) {
  const ByteBuffer akai = Fixture("make_akai.py", {"image", "reality"}, "REAL.ak1");
  const ByteBuffer ens = Fixture("make_ensoniq.py", {"reality", "layers"}, "layers.efe");
  struct Case {
    std::string file;
    // A reference avoids copying whole images into the case; akai and ens outlive the loop.
    const ByteBuffer& image;
    int64_t keep;
  };
  // PAD-L's words start at 16384 + 150 = 16534, so a cut at 17000 keeps the directory and the
  // sample header but just 466 of its 6000 data bytes.
  for (const Case& c : {Case{"CUT.ak1", akai, 17000}, Case{"cut.efe", ens, 3000}}) {
    const fs::path cut = dir_ / c.file;
    {
      // The inner scope closes and flushes the stream before the separate program opens the file.
      std::ofstream o(cut, std::ios::binary);
      o.write(reinterpret_cast<const char*>(c.image.data()), c.keep);
    }
    const auto r = testsupport::Probe({"reality-convert", cut.string(), "--dest", dest_.string()});
    EXPECT_NE(r.exitCode, 0) << c.file;
    EXPECT_NE(r.out.find("{\"result\":1,"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(Written().empty()) << c.file;
  }

  // The template file without RICH.
  const fs::path partial = dir_ / "partial.dat";
  {
    ByteBuffer all;
    ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), (testsupport::BinDir() / "sampler.dat").string(), all), 0);
    ByteBuffer kept;
    // Walks the template records: a four-byte name, a little-endian length and the data, padded to
    // an even size. A length of 5 moves on by 8 + 5 + 1 = 14 bytes.
    for (int64_t at = 0; at + 8 <= static_cast<int64_t>(all.size());) {
      const int64_t n = GetDWordLE(all, at + 4);
      const int64_t next = at + 8 + n + (n & 1);
      // Each kept record is copied whole, with header and pad byte, so the result stays a valid
      // chain of records with one missing.
      if (all.Slice(at, 4).ToString() != "RICH") kept.append(all.View(at, next - at));
      at = next;
    }
    // The temporary stream is destroyed at the end of this statement, so the file is complete
    // before the conversion reads it.
    std::ofstream(partial, std::ios::binary).write(reinterpret_cast<const char*>(kept.data()),
                                                   static_cast<std::streamsize>(kept.size()));
  }
  SetTemplateFilePath(partial);
  RealityRun run;
  EXPECT_EQ(AkaiImageToReality(asker_, akai, Folder(), run, false), kRealityFailed);
  // The message must name the missing record, so that a user can tell a bad template file from a
  // bad source.
  EXPECT_NE(run.error.find("RICH"), std::string::npos) << run.error;
  EXPECT_TRUE(Written().empty());
}

// The bulk walks' routes for target 204: an Akai volume and an Ensoniq instrument each into a Reality bank.
TEST_F(RealityBankTest, BulkRoutesConvertTarget204) {
  const ByteBuffer akai = Fixture("make_akai.py", {"image", "reality"}, "REAL.ak1");
  const ByteBuffer ens = Fixture("make_ensoniq.py", {"reality", "single"}, "single.efe");
  EXPECT_EQ(AkaiBulkToReality(asker_, akai, Folder()), 2);
  EXPECT_EQ(EnsoniqBulkToReality(asker_, ens, Folder()), 2);
  EXPECT_EQ(Written(), (std::vector<std::string>{"REAL.bnk", "SINGLE.bnk"}));
}

}  // namespace
