// SoundFont presets into Ensoniq instruments (fixtures from tests/fixtures/make_sf2.py, checked with
// sf2dump, the probe's ensoniq-dump and ensoniq-check, and make_ensoniq.py's volume check), and the
// placing of a preset's zones in the layer grid with its one question.
#include "converters/sf2_ensoniq.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/soundfont/sf2_load.h"
#include "formats/soundfont/sf_layers.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::TempDir;

namespace {

// The description is stored as <name>.json and the Python script turns it into the .sf2 beside it.
// A function that returns a value cannot hold a gtest ASSERT, so a failed script is only recorded
// here: the path still comes back and the test goes on with whatever lies there.
fs::path MakeSf2(const TempDir& dir, const std::string& name, const std::string& desc) {
  const fs::path json = dir / (name + ".json"), out = dir / (name + ".sf2");
  testsupport::WriteText(json, desc);
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(), json.string(), out.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

// Two presets: "Split" plays one 96 kHz sample on 36-47 and 48-59 (overridingRootKey -1, pitch 60, coarse
// tune 2), "Solo" another sample on 60-72.
constexpr const char* kTwoPresets = R"({"name": "Demo Bank",
  "samples": [{"name": "Tone", "frames": 400, "rate": 96000, "key": 60, "loop": [100, 300], "seed": 3},
              {"name": "Other", "frames": 300, "rate": 44100, "key": 64, "seed": 5}],
  "instruments": [{"name": "Split", "zones": [{"gens": [[43, [36, 47]], [58, -1], [51, 2], [54, 1]], "sample": 0},
                                              {"gens": [[43, [48, 59]], [58, -1], [51, 2]], "sample": 0}]},
                  {"name": "Solo", "zones": [{"gens": [[43, [60, 72]]], "sample": 1}]}],
  "presets": [{"name": "Split", "zones": [{"gens": [], "instrument": 0}]},
              {"name": "Solo", "zones": [{"gens": [], "instrument": 1}]}]})";

// n presets of one zone each.
std::string ManyPresets(int n) {
  // The comma goes before every entry but the first, since JSON allows none after the last. With n
  // = 3 the presets are P0, P1 and P2, all on instrument 0 and so on the same 64-frame sample.
  std::string presets;
  for (int i = 0; i < n; ++i)
    presets += std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) + R"(", "zones": [{"instrument": 0}]})";
  return R"({"name": "Many", "samples": [{"name": "S", "frames": 64}],
    "instruments": [{"name": "I", "zones": [{"gens": [[43, [40, 80]]], "sample": 0}]}], "presets": [)" +
         presets + "]}";
}

// gtest builds a new fixture object for each test, so the home, the folder and the files in it are
// not shared between tests. The template path is not held by the fixture but set through a free
// function, which is why TearDown has to clear it again.
class SoundFontEnsoniq : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  TempDir dir;
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    ensoniq::SetEnsoniqReplaceAnswer("");
  }
  void TearDown() override { SetTemplateFilePath({}); }
  // The wavesamples of ensoniq-dump as "w<i>.<field>" = value (i counts from 0).
  std::map<std::string, int64_t> Dump(const fs::path& efe) {
    // The probe's JSON is flattened to lines such as "w0.rateCode 7", which the stream loop below
    // reads in pairs. A list gives only its first element, so "keys" is the low key; strings are
    // dropped and fractions cut off. A field that is absent reads as 0 through the map's
    // operator[], so a misspelt name does not fail by itself.
    const auto r = testsupport::Probe({"ensoniq-dump", efe.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto flat = testsupport::Run({"python3", "-c", R"(
import json, sys
d = json.load(sys.stdin)
for i, w in enumerate(d['wavesamples']):
    for k, v in w.items():
        if isinstance(v, list): v = v[0]
        if isinstance(v, (int, float)): print('w%d.%s %d' % (i, k, v))
print('count', len(d['wavesamples']))
)"}, r.out);
    EXPECT_EQ(flat.exitCode, 0) << flat.err;
    std::map<std::string, int64_t> out;
    std::istringstream in(flat.out);
    for (std::string k; in >> k;) in >> out[k];
    return out;
  }
};

TEST_F(SoundFontEnsoniq, EveryPresetBecomesOneInstrumentWithSharedSampleDataStoredOnce) {
  const fs::path sf2 = MakeSf2(dir, "demo", kTwoPresets);
  // A separate reader has to accept the fixture first, so that a failure further down points at
  // the translation and not at the generated SoundFont.
  ASSERT_EQ(testsupport::Run({"sf2dump", sf2.string()}).exitCode, 0);
  const fs::path out = dir / "out";
  fs::create_directory(out);
  const auto r = testsupport::Probe({"translate", sf2.string(), "--target", "192", "--dest", out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  ASSERT_TRUE(fs::exists(out / "SPLIT.efa"));
  ASSERT_TRUE(fs::exists(out / "SOLO.efa"));
  // Counting the entries as well shows that nothing else, such as a temporary file, stays in the
  // folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
  for (const char* f : {"SPLIT.efa", "SOLO.efa"}) {
    const auto check = testsupport::Probe({"ensoniq-check", (out / f).string()});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    EXPECT_EQ(check.out, "");
  }
  auto w = Dump(out / "SPLIT.efa");
  // This has to stop the test: with fewer wavesamples the "w1" lookups below would give 0, and the
  // byte checks would then read at the wrong offset.
  ASSERT_EQ(w["count"], 2);
  EXPECT_EQ(w["w0.copyOf"], 0);
  EXPECT_EQ(w["w0.rateCode"], 7);  // 96 kHz: the nearer of 89.3 and 104 kHz
  EXPECT_EQ(w["w0.keys"], 36);
  EXPECT_EQ(w["w1.keys"], 48);
  // The two zones differ in key range and in loop mode (generator 54 is set on the first only),
  // yet they play one sample, so the second names the first by its number. A copyOf of 0 marks the
  // wavesample that holds its own data.
  EXPECT_EQ(w["w1.copyOf"], w["w0.number"]);
  EXPECT_EQ(w["w1.size"], 288);  // the header only
  // Byte 36 of the copy: the layer of the wavesample it plays.
  ByteBuffer efe;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), (out / "SPLIT.efa").string(), efe), 0);
  EXPECT_EQ(efe[w["w1.offset"] + 36], w["w0.layer"]);
  // Root key 60 - coarse tune 2 = 58, less the 125 cents by which 96 kHz lies above the 89.3 kHz of code
  // 7: root 57 and +25 cents (fine tune 127 units to 99 cents).
  for (const char* ws : {"w0.offset", "w1.offset"}) {
    // 1200 * log2(96 / 89.3) is about 125 cents, which puts the true root at 58 - 1.25 = 56.75.
    // That is key 57 with the sound raised by 25 cents, and 25 * 127 / 99 rounds to 32. The copy
    // needs the same values in its own header, as it shares only the sample data.
    EXPECT_EQ(efe[w[ws] + 170], 57) << ws;
    EXPECT_EQ(static_cast<int8_t>(efe[w[ws] + 182]), 32) << ws;
  }
  // The first wavesample's data are the SoundFont's sample, byte-swapped.
  const auto same = testsupport::Run({"python3", "-c", R"(
import struct, sys
sf = open(sys.argv[1], 'rb').read(); efe = open(sys.argv[2], 'rb').read(); w = int(sys.argv[3])
p = 12
while p < len(sf):
    tag, size = sf[p:p+4], struct.unpack('<I', sf[p+4:p+8])[0]
    if tag == b'LIST':
        p += 12; continue
    if tag == b'smpl': break
    p += 8 + size + (size & 1)
mine = sf[p + 8:p + 8 + 800]
swapped = bytes(b for i in range(0, 800, 2) for b in (mine[i + 1], mine[i]))
sys.exit(0 if efe[w + 288:w + 288 + 800] == swapped else 1)
)", sf2.string(), (out / "SPLIT.efa").string(), std::to_string(w["w0.offset"])});
  // The script answers through its exit code. It walks the RIFF chunks from byte 12, steps into
  // each LIST, skips the pad byte of odd sizes and stops at "smpl". "Tone" comes first there, and
  // its 400 frames of 2 bytes make the 800 bytes compared; in the instrument they follow the
  // 288-byte header.
  EXPECT_EQ(same.exitCode, 0) << same.err;
}

TEST_F(SoundFontEnsoniq, FortyPresetsOnAFullishVolumeDirectoryGoIntoNumberedSubDirectories) {
  // This leaves vol.img, the volume written to, and piano.efe, the pattern for the filler entries.
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "build",
                                   dir.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string volume = "{" + (dir / "vol.img").string() + "}\\";
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // Ten entries in a new directory DEST.
  for (int i = 0; i < 10; ++i) {
    ByteBuffer efe;
    ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), (dir / "piano.efe").string(), efe), 0);
    // The name stands twice in the file: here with its characters two bytes apart, and from byte
    // 18 on without gaps, so both places are changed. The seven spaces bring "FILL 3" to 13
    // characters, enough for the 12 that are read.
    for (int c = 0; c < 12; ++c) efe[522 + 2 * c] = static_cast<uint8_t>(("FILL " + std::to_string(i) + "       ")[c]);
    for (int c = 0; c < 12; ++c) efe[18 + c] = efe[522 + 2 * c];
    int32_t dirBlock = 0, first = 0;
    ASSERT_EQ(ensoniq::WriteEnsoniqFile(asker, volume, "", efe, "DEST", 0, dirBlock, first), 2);
  }
  const fs::path sf2 = MakeSf2(dir, "many", ManyPresets(40));
  const std::string before = testsupport::Sha256(dir / "vol.img");
  {
    // With this preference at 1 the call has to return 1 and leave the volume alone; the hash over
    // the whole image would show even one changed byte. The option goes back to 0 at the end of
    // the block because the call below needs it. EXPECT, unlike ASSERT, lets that reset run after
    // a failure.
    SaveOption("SFPreference", "1");
    int32_t block = 0;
    PrompterAsker asker(batch);
    EXPECT_EQ(giga::SoundFontToEnsoniq(asker, IsOnCdRom, volume + "DEST", sf2.string(), block, false), 1);
    EXPECT_EQ(testsupport::Sha256(dir / "vol.img"), before);
    SaveOption("SFPreference", "0");
  }
  int32_t block = 0;
  std::vector<std::string> written;
  ASSERT_EQ(giga::SoundFontToEnsoniq(asker, IsOnCdRom, volume + "DEST", sf2.string(), block, false, &written), 2);
  ASSERT_EQ(written.size(), 40u);
  const auto check = testsupport::Run(
      {"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "checkflat", (dir / "vol.img").string()});
  ASSERT_EQ(check.exitCode, 0) << check.err << check.out;
  // DEST holds its ten fillers plus the two new directories, hence 12. The 40 presets split into
  // 38 and 2. The name "MANY" is padded so that the number lands on the twelfth and last
  // character.
  EXPECT_NE(check.out.find("dir:DEST:count=12"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("dir:DEST\\MANY       1:count=38"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("dir:DEST\\MANY       2:count=2"), std::string::npos) << check.out;
  const fs::path copy = dir / "p39.efe";
  // P39 is the last preset written, the second entry of the second directory. Copying it out and
  // checking it shows that the end of the run is whole too.
  const auto cat = testsupport::Probe({"ensoniq-cat", (dir / "vol.img").string(), "DEST\\MANY       2\\P39", copy.string()});
  ASSERT_EQ(cat.exitCode, 0) << cat.err;
  const auto consistent = testsupport::Probe({"ensoniq-check", copy.string()});
  EXPECT_EQ(consistent.exitCode, 0) << consistent.out;
}

TEST_F(SoundFontEnsoniq, ASoundFontOnACdRomAsksForTheFolder) {
  const fs::path sf2 = MakeSf2(dir, "demo", kTwoPresets);
  // Every path that begins with this test's folder counts as being on a CD-ROM. The folder offered
  // as the answer therefore has to be a TempDir of its own.
  const giga::CdRomCheck onCdRom = [&](std::string_view p) {
    return std::string(p).rfind(dir.path().string(), 0) == 0;
  };
  TempDir target;
  {
    ScriptedPrompter prompts;
    prompts.ExpectFolder("folder", target.path().string());
    int32_t block = 0;
    PrompterAsker asker(prompts);
    ASSERT_EQ(giga::SoundFontToEnsoniq(asker, onCdRom, "", sf2.string(), block, false), 2);
  }
  EXPECT_TRUE(fs::exists(target / "SPLIT.efa"));
  EXPECT_FALSE(fs::exists(dir / "SPLIT.efa"));
  {
    ScriptedPrompter prompts;
    // No folder chosen means the chooser was cancelled: the result is 1, and nothing may appear
    // beside the SoundFont.
    prompts.ExpectFolder("folder", std::nullopt);
    int32_t block = 0;
    PrompterAsker asker(prompts);
    EXPECT_EQ(giga::SoundFontToEnsoniq(asker, onCdRom, "", sf2.string(), block, false), 1);
  }
  EXPECT_FALSE(fs::exists(dir / "SPLIT.efa"));
}

// A sample whose data run past "smpl" is left out with a log line naming preset and sample; the other
// preset is still written.
TEST_F(SoundFontEnsoniq, ASampleOutsideTheSampleDataIsSkippedWithALogLine) {
  const fs::path sf2 = MakeSf2(dir, "demo", kTwoPresets);
  ByteBuffer image;
  int64_t data = 0, pdta = 0;
  LoadSoundFontHeaders(sf2.string(), image, data, pdta);
  const giga::SoundFontChunks c = giga::ReadSoundFontChunks(image);
  // Sample 1's end moved far past the data, in the file itself.
  ByteBuffer file;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), sf2.string(), file), 0);
  // The image leaves out the sample data, so offsets into it are too small for the file. The
  // headers lie behind those data, and the difference in size moves an offset such as c.shdr to
  // its place in the file.
  const int64_t shift = static_cast<int64_t>(file.size()) - static_cast<int64_t>(image.size());
  // 8 passes the chunk's tag and size, 46 the whole record of sample 0, and 24 the name (20 bytes)
  // and start (4) of sample 1, which leads to its end field.
  PutLE(file, c.shdr + shift + 8 + 46 + 24, 999999);
  WriteFileReplacing(sf2, [&](int fd) { WriteAt(fd, file.data(), file.size(), 0, "test"); });
  const fs::path out = dir / "out";
  fs::create_directory(out);
  int32_t block = 0;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // One skipped preset does not turn the result into a failure, as "Split" was still written.
  EXPECT_EQ(giga::SoundFontToEnsoniq(asker, IsOnCdRom, out.string(), sf2.string(), block, false), 2);
  EXPECT_TRUE(fs::exists(out / "SPLIT.efa"));
  EXPECT_FALSE(fs::exists(out / "SOLO.efa"));
  const std::string log = testsupport::ReadText(LogPath());
  EXPECT_NE(log.find("preset \"Solo\", sample \"Other\""), std::string::npos) << log;
}

// Ten zones on one note, eight layers: the question comes once; OK keeps the eight placed, Cancel stops.
TEST_F(SoundFontEnsoniq, MoreZonesOnANoteThanLayersAsksOnce) {
  std::string zones;
  for (int i = 0; i < 10; ++i) zones += std::string(i ? "," : "") + R"({"gens": [[43, [60, 60]]], "sample": 0})";
  const fs::path sf2 = MakeSf2(dir, "stack", R"({"samples": [{"name": "S", "frames": 64}],
    "instruments": [{"name": "I", "zones": [)" + zones + R"(]}],
    "presets": [{"name": "Stack", "zones": [{"instrument": 0}]}, {"name": "Fine", "zones": [{"gens": [[43, [10, 20]]], "instrument": 0}]}]})");
  ByteBuffer image;
  int64_t data = 0, pdta = 0;
  LoadSoundFontHeaders(sf2.string(), image, data, pdta);
  const giga::SoundFontChunks c = giga::ReadSoundFontChunks(image);
  giga::SoundFontZoneLimits limits;
  // The 8 passes the chunk header of "pgen". The only zone of "Stack" has no generator but its
  // instrument, so the first record is the one wanted.
  limits.instrumentGen = c.pgen + 8;
  for (int answer : {kOK, kCancel}) {
    SCOPED_TRACE(answer);
    ScriptedPrompter prompts;
    // Two of the ten zones find no free layer, yet only one message is scripted and one question
    // counted. Grid and state are made anew for each answer, so the second round starts with
    // nothing placed and nothing asked.
    prompts.ExpectMessage("The Preset \"Stack\" uses more than 8 layers of sound on a particular note", answer);
    giga::SoundFontZoneGrid grid(8);
    giga::LayerLimitState state;
    PrompterAsker asker(prompts);
    EXPECT_EQ(giga::ConfirmGigaLayerLimit(asker, image, grid, 192, nullptr, "Stack", limits, c.inst, c.ibag, c.igen,
                                          c.pgen + 8, 4, state),
              answer == kOK);
    EXPECT_EQ(prompts.asked().size(), 1u);
    // A presetZone below 0 marks an empty cell. The eight zones that fit stay in the grid after
    // Cancel as well; only the return value tells the answers apart. Key 61 stays empty because
    // the zones cover key 60 alone.
    for (int l = 0; l < 8; ++l) EXPECT_GE(grid.at(l, 60, 0).presetZone, 0) << l;
    EXPECT_LT(grid.at(0, 61, 0).presetZone, 0);
  }
  // Through the translation: Cancel leaves "Stack" out, "Fine" (its window misses key 60) is written.
  ScriptedPrompter prompts;
  prompts.ExpectMessage("uses more than 8 layers", kCancel);
  const fs::path out = dir / "out";
  fs::create_directory(out);
  int32_t block = 0;
  PrompterAsker asker(prompts);
  EXPECT_EQ(giga::SoundFontToEnsoniq(asker, IsOnCdRom, out.string(), sf2.string(), block, false), 2);
  EXPECT_FALSE(fs::exists(out / "STACK.efa"));
  EXPECT_FALSE(fs::exists(out / "FINE.efa"));  // no zone of the instrument lies inside 10-20
  // Nothing left in the script proves that the question was really put, and that "Stack" is not
  // absent for some other reason.
  EXPECT_EQ(prompts.remaining(), 0u);
}

}  // namespace
