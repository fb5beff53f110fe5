// Zone import: the fixed routings, note values, the SFZ region reader and the SoundFont zone mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "foundation/log.h"
#include "foundation/prompts.h"
#include "model/modulation.h"
#include "model/zone_frame.h"
#include "support/test_support.h"
#include "translate/driver_frame.h"
#include "translate/driver_handover.h"
#include "zones/zone_sf2.h"
#include "zones/zone_sfz.h"

using namespace velunor;

namespace {

// One row of the table: the amount passed in, whether a routing must appear, and the integer it is
// stored as. The last value is not looked at when nothing is added.
struct AmountCase {
  double amount;
  bool added;
  int32_t amt;
};

class AddModAmount : public ::testing::TestWithParam<AmountCase> {};

// The zero check applies to the amount before rounding: 0.4 rounds to 0 and still adds a routing,
// while an exact 0 adds none. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
TEST_P(AddModAmount, RoundsHalvesToEvenAndSkipsOnlyZero) {
  testsupport::ScopedHome home;
  CKontaktStruct z;
  AddModIfNonZero(z, modsrc::kLFO1, moddest::kPitch, GetParam().amount);
  ASSERT_EQ(z.numMods(), GetParam().added ? 1 : 0);
  if (GetParam().added) {
    const CMod& m = z.GetAllMods()[0];
    EXPECT_EQ(m.Amt, GetParam().amt);
    EXPECT_EQ(m.LoExt, -127);
    EXPECT_EQ(m.Range, 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, AddModAmount,
                         ::testing::Values(AmountCase{0, false, 0}, AmountCase{0.4, true, 0}, AmountCase{2.5, true, 2},
                                           AmountCase{3.5, true, 4}, AmountCase{-127, true, -127}));

// A source or destination code of 0 drops the routing even though its amount is 50. Repeating a
// source and destination pair adds to the entry already there, up to a ceiling: 100 + 60 = 160 is
// held at 127.
TEST(AddModIfNonZero, ZeroCodesAddNothingAndSameRoutingsSum) {
  testsupport::ScopedHome home;
  CKontaktStruct z;
  AddModIfNonZero(z, 0, moddest::kPitch, 50);
  AddModIfNonZero(z, modsrc::kLFO1, 0, 50);
  EXPECT_EQ(z.numMods(), 0);
  AddModIfNonZero(z, modsrc::kLFO2, moddest::kCutoff, 100);
  AddModIfNonZero(z, modsrc::kLFO2, moddest::kCutoff, 60);
  ASSERT_EQ(z.numMods(), 1);
  EXPECT_EQ(z.GetAllMods()[0].Amt, 127);
  // The velocity step below adds to the present VelFilter, so its expected 20 holds only from a
  // start of 0.
  ASSERT_EQ(z.VelFilter, 0);
  // Velocity to cutoff folds into VelFilter: clamp(0 + 20, -127, 128) x 127 / ((255 - 1) / 2) = 20.
  AddModIfNonZero(z, modsrc::kVel, moddest::kCutoff, 20);
  // Still one entry, the LFO 2 routing: velocity to cutoff went into the zone's own field and not
  // into the list.
  EXPECT_EQ(z.numMods(), 1);
  EXPECT_EQ(z.VelFilter, 20);
}

// Octaves start at -1, so a note is (octave + 1) x 12 + step: C#3 is 4 x 12 + 1 = 49 and g9 is 120
// + 7 = 127. a9 would be 129, past the last key, and is refused, as is a name without an octave. A
// refusal is an empty result, which keeps it apart from the valid note 0 of c-1.
TEST(ParseNoteValue, NumbersAndNoteNames) {
  EXPECT_EQ(ParseNoteValue("60"), 60);
  EXPECT_EQ(ParseNoteValue("c4"), 60);
  EXPECT_EQ(ParseNoteValue("C#3"), 49);
  EXPECT_EQ(ParseNoteValue("db3"), 49);
  EXPECT_EQ(ParseNoteValue("c-1"), 0);
  EXPECT_EQ(ParseNoteValue("g9"), 127);
  EXPECT_FALSE(ParseNoteValue("h4"));
  EXPECT_FALSE(ParseNoteValue("a9"));
  EXPECT_FALSE(ParseNoteValue("c"));
}

// A 16-bit mono WAV of n frames with an optional smpl loop, written by hand.
void WriteWav(const std::string& path, int frames, int rate, int channels, bool loop) {
  // Writes the low n bytes of v, lowest first, so the file comes out the same whatever the byte
  // order of the host.
  auto le = [](std::ofstream& o, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const uint32_t data = static_cast<uint32_t>(frames * 2 * channels);
  // The chunk header takes 8 bytes; the body is 36 bytes of fixed fields plus 24 for a single
  // loop. This must agree with the fields written at the end, because the RIFF size is written
  // before them.
  const uint32_t smpl = loop ? 8 + 60 : 0;
  std::ofstream o(path, std::ios::binary);
  // The RIFF size leaves out its own first 8 bytes: for 1000 mono frames with a loop it is 4 + 24
  // + 8 + 2000 + 68 = 2104.
  o.write("RIFF", 4); le(o, 4 + 24 + 8 + data + smpl, 4); o.write("WAVE", 4);
  o.write("fmt ", 4); le(o, 16, 4); le(o, 1, 2); le(o, channels, 2); le(o, rate, 4);
  le(o, rate * 2 * channels, 4); le(o, 2 * channels, 2); le(o, 16, 2);
  o.write("data", 4); le(o, data, 4);
  // A rising ramp that wraps at 32768; the mask keeps the 16-bit samples from going negative.
  for (uint32_t i = 0; i < data / 2; ++i) le(o, (i * 37) & 0x7FFF, 2);
  if (loop) {
    o.write("smpl", 4); le(o, 60, 4);
    // The third field is the sample period in nanoseconds, 45351 at 22050 Hz, and the fourth the
    // unity note, 60.
    le(o, 0, 4); le(o, 0, 4); le(o, 1000000000u / rate, 4); le(o, 60, 4); le(o, 0, 4); le(o, 0, 4); le(o, 0, 4);
    le(o, 1, 4); le(o, 0, 4);
    // The loop runs from frame 10 to the last frame. Its end is inclusive, hence frames - 1, which
    // the region tests read back as LE 999.
    le(o, 0, 4); le(o, 0, 4); le(o, 10, 4); le(o, frames - 1, 4); le(o, 0, 4); le(o, 0, 4);
  }
}

// Puts a real looped WAV on disk and names it in row 0 of the map, since the tests expect rate and
// loop points that come from the file itself. The home is declared first, so it is in place before
// the other members and outlives them.
struct SfzFixture {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  WaveMap map{0, 4};
  SfzFixture() {
    std::filesystem::create_directories(dir / "Samples");
    WriteWav((dir / "Samples" / "Piano C3.wav").string(), 1000, 22050, 1, true);
    map.Set(0, 0, (dir / "Samples" / "Piano C3.wav").string());
    map.Set(0, 2, "0");
  }
  CKontaktStruct Read(const std::string& block, const std::string& inherited = {}) {
    return GetKZFromSFZ("", dir.path().string(), block, map, inherited);
  }
};

// The name comes from the opcode's text without folder and extension, so it stays in lower case,
// while SampleFileName has the spelling on disk. The loop is the one in the WAV's smpl chunk, as
// the region sets none.
TEST(GetKZFromSFZ, PlainRegionTakesTheFileAndTheDefaults) {
  SfzFixture f;
  // Either separator and another case than on disk: the file is still found.
  const CKontaktStruct z = f.Read("<region> sample=samples\\piano c3.wav");
  EXPECT_EQ(z.SampleFileName, (f.dir / "Samples" / "Piano C3.wav").string());
  EXPECT_EQ(z.wInfo.SampleNum, 0);
  EXPECT_EQ(z.wInfo.Name, "piano c3");
  EXPECT_EQ(z.wInfo.LoKey, 0);
  EXPECT_EQ(z.wInfo.HiKey, 127);
  EXPECT_EQ(z.wInfo.HiVel, 127);
  EXPECT_EQ(z.wInfo.RootKey, 60);
  EXPECT_EQ(z.wInfo.SampleRate, 22050);
  EXPECT_EQ(z.wInfo.LoopEnable, 1);
  EXPECT_EQ(z.wInfo.LS, 10);
  EXPECT_EQ(z.wInfo.LE, 999);
}

// The opcodes are parted by spaces, a tab and both kinds of line end, while the space inside the
// sample's name must not end it. Several values are out of range on purpose: volume 20 is held at
// 12 and fil_veltrack 9600 gives 127.
TEST(GetKZFromSFZ, OpcodesOfTheTable) {
  SfzFixture f;
  const CKontaktStruct z = f.Read(
      "<region> sample=Samples/Piano C3.wav\r\nlokey=c3 hikey=62\tpitch_keycenter=c#3 transpose=2 tune=-12\n"
      "volume=20 pan=-50 pitch_keytrack=0 cutoff=19999 filtype=hpf_1p fil_veltrack=9600 amp_veltrack=100\n"
      "loopmode=one_shot offset=5 end=899 loop_start=20 loop_end=800");
  EXPECT_EQ(z.wInfo.LoKey, 48);  // transpose tunes, the range stays
  EXPECT_EQ(z.wInfo.HiKey, 62);
  EXPECT_EQ(z.wInfo.RootKey, 49);
  EXPECT_EQ(z.wInfo.CoarseTune, 2);
  EXPECT_EQ(z.wInfo.FineTune, -12);
  EXPECT_EQ(z.Volume, 12);
  EXPECT_EQ(z.Pan, -63);
  EXPECT_EQ(z.KeyTrack, 0);
  EXPECT_EQ(z.FilterEnable, 1);
  EXPECT_EQ(z.Poles, 1);
  EXPECT_EQ(z.FilterType, 1);
  EXPECT_EQ(z.VelFilter, 127);
  EXPECT_EQ(z.VelAmp, 127);
  EXPECT_EQ(z.OneShot, 1);
  // one_shot switches off the loop the file brings along, yet the loop points given in the region
  // are still stored.
  EXPECT_EQ(z.wInfo.LoopEnable, 0);
  EXPECT_EQ(z.wInfo.SS, 5);
  // The end opcode names the last frame played and SE the one after it, so 899 becomes 900.
  // loop_end is taken over unchanged.
  EXPECT_EQ(z.wInfo.SE, 900);
  EXPECT_EQ(z.wInfo.LS, 20);
  EXPECT_EQ(z.wInfo.LE, 800);
  // A cutoff of 20000 leaves the filter off, where 19999 above still turned it on.
  EXPECT_EQ(f.Read("<region> sample=Samples/Piano C3.wav cutoff=20000").FilterEnable, 0);
  EXPECT_EQ(f.Read("<region> sample=Samples/Piano C3.wav volume=-120").Volume, -96);
}

// An unreadable value costs just its own opcode: lokey keeps its default 0 and the hikey after it
// is still read. The inherited no_loop outranks the loop stored in the WAV.
TEST(GetKZFromSFZ, BadValuesSkipTheOpcodeAndGroupsInherit) {
  SfzFixture f;
  const CKontaktStruct z = f.Read("<region> sample=Samples/Piano C3.wav lokey=banana hikey=70", "loopmode=no_loop lovel=10");
  EXPECT_EQ(z.wInfo.LoKey, 0);
  EXPECT_EQ(z.wInfo.HiKey, 70);
  EXPECT_EQ(z.wInfo.LoVel, 10);
  EXPECT_EQ(z.wInfo.LoopEnable, 0);
  // A group after the region belongs to the regions that follow it.
  EXPECT_EQ(f.Read("<region> sample=Samples/Piano C3.wav <group> lokey=30").wInfo.LoKey, 0);
  // The group that follows the last region must be part of what is handed on to later regions.
  EXPECT_EQ(SfzInheritedOpcodes("<global> cutoff=100 <group> lokey=1 <region> x <group> lokey=2").find("lokey=2") !=
                std::string::npos,
            true);
}

// Sample extensions compare without case and take in the AIFF forms; ".aif" is not cut out of ".aiff".
TEST(SfzSampleValue, ExtensionsInAnyCase) {
  // The value runs up to a known extension, so it may hold spaces and ends before the next opcode.
  // In a.wavy.wav the first ".wav" is followed by another letter and does not end it. An unknown
  // extension or a missing opcode gives an empty text.
  const struct {
    const char* block;
    const char* value;
  } cases[] = {
      {"<region> sample=Samples/Piano C3.WAV lokey=1", "Samples/Piano C3.WAV"},
      {"<region> sample=a b.aif hikey=3", "a b.aif"},
      {"<region> sample=x.AIFF lokey=1", "x.AIFF"},
      {"<region> sample=x.aifc", "x.aifc"},
      {"<region> sample=y.ogg", "y.ogg"},
      {"<region> sample=a.wavy.wav", "a.wavy.wav"},
      {"<region> sample=notes.txt", ""},
      {"<region> lokey=3", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SfzSampleValue(c.block), c.value) << c.block;
}

// A negative SampleNum marks a region without a sample; 0 is a valid number.
TEST(GetKZFromSFZ, CapitalExtensionFindsTheSampleAndNoSampleGivesNone) {
  SfzFixture f;
  EXPECT_EQ(f.Read("<region> sample=Samples/Piano C3.WAV").wInfo.SampleNum, 0);
  EXPECT_LT(f.Read("<region> lokey=3").wInfo.SampleNum, 0);
}

// Points past the sample's data are pulled back to it, each with a log line.
TEST(GetKZFromSFZ, EndAndLoopPastTheDataAreClampedAndLogged) {
  // end=4999 is first turned into SE 5000, the figure the log names, and then cut to 1000. Loop
  // points are frame positions, so both stop at the last frame, 999.
  SfzFixture f;
  const CKontaktStruct z = f.Read("<region> sample=Samples/Piano C3.wav end=4999 loopstart=1200 loopend=3000");
  EXPECT_EQ(z.wInfo.SE, 1000);
  EXPECT_EQ(z.wInfo.LE, 999);
  EXPECT_EQ(z.wInfo.LS, 999);
  const std::string log = testsupport::ReadText(velunor::LogPath());
  EXPECT_NE(log.find("end 5000 lies outside the 1000 frames of the sample; clamped to 1000"), std::string::npos) << log;
  EXPECT_NE(log.find("loop end 3000 lies outside"), std::string::npos) << log;
}

// Text before the first region is dropped, a group after a region stays in that region's block,
// and trailing blanks are trimmed. Text without any region header counts as one block.
TEST(SplitSfzRegions, BlocksRunToTheNextRegion) {
  const auto b = SplitSfzRegions("// head\n<group> a=1\n<region> sample=x.wav\n<region>sample=y.wav <group> q=2 ");
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0], "<region> sample=x.wav");
  EXPECT_EQ(b[1], "<region>sample=y.wav <group> q=2");
  EXPECT_EQ(SplitSfzRegions("  sample=z.wav ").size(), 1u);
}

TEST(SoundFontZone, GeneratorsMapOntoTheZone) {
  testsupport::ScopedHome home;
  giga::SoundFontGenerators g{};
  // Starting from the defaults matters, as an all-zero set would not mean "unset" for generators
  // whose default is another value.
  for (int i = 0; i < giga::kSoundFontGenerators; ++i) g[i] = giga::SoundFontGeneratorDefault(i);
  g[53] = 1;
  g[54] = 1;
  // -1 means no root key override, so the sample's own 72 is used; the second zone below sets 60
  // and gets 60.
  g[58] = -1;
  g[8] = 13499;
  g[37] = 1440;
  g[17] = 500;
  g[3] = -2000;  // loop end before the loop start: raised to it
  WaveMap map(0, 4);
  map.Set(1, 0, "/x/smpl0001.wav");
  map.Set(1, 1, "Flute");
  map.Set(1, 2, "1");
  SampleInfo s;
  s.SE = 1000; s.LS = 100; s.LE = 900; s.RootKey = 72; s.SampleRate = 32000; s.Channels = 1; s.FineTune = -3;
  const CKontaktStruct z = SoundFontZoneFromGenerators(g, s, map, {0, 10, 20, 1, 127});
  EXPECT_EQ(z.SampleFileName, "/x/smpl0001.wav");
  EXPECT_EQ(z.wInfo.SampleNum, 1);
  EXPECT_EQ(z.wInfo.LoVel, 0);
  EXPECT_EQ(z.wInfo.RootKey, 72);
  EXPECT_EQ(z.wInfo.FineTune, -3);
  EXPECT_EQ(z.wInfo.LoopEnable, 1);
  // 900 - 2000 lies before the loop start, so the end is raised to 100.
  EXPECT_EQ(z.wInfo.LE, 100);
  EXPECT_EQ(z.FilterEnable, 1);
  // Cutoff is in absolute cents, with 6900 at 440 Hz: 13499 - 6900 = 6599 cents above it, about
  // 19900 Hz. One cent more, in the second zone, leaves the filter off.
  EXPECT_EQ(z.Cutoff, static_cast<int32_t>(440.0 * std::pow(2.0, 6599 / 1200.0)));
  EXPECT_EQ(z.AmpEnv_Sustain, 0);
  EXPECT_EQ(z.Pan, 127);
  EXPECT_EQ(z.numMods(), 2);  // pressure and mod wheel to LFO 1 depth
  s.Channels = 2;
  g[58] = 60;
  g[8] = 13500;
  const CKontaktStruct st = SoundFontZoneFromGenerators(g, s, map, {0, 0, 127, 4, 127});
  // The pan generator is still 500 here, but a two-channel sample is centred.
  EXPECT_EQ(st.Pan, 0);
  EXPECT_EQ(st.wInfo.RootKey, 60);
  EXPECT_EQ(st.wInfo.LoVel, 4);
  EXPECT_EQ(st.FilterEnable, 0);
}

// Cents go to the nearest semitone and the rest may be negative: 60 is 1 semitone less 40 cents,
// -151 is -2 semitones plus 49. Coarse stops at 48, and the excess of 5000 is dropped instead of
// moving into fine.
TEST(CoarseFine, CentsSplitIntoSemitonesAndCents) {
  struct C { int cents, coarse, fine; };
  for (const C c : {C{-40, 0, -40}, C{-151, -2, 49}, C{60, 1, -40}, C{5000, 48, 0}, C{-99, -1, 1}}) {
    int32_t coarse = 0, fine = 0;
    CoarseFineOfCents(c.cents, coarse, fine);
    EXPECT_EQ(coarse, c.coarse) << c.cents;
    EXPECT_EQ(fine, c.fine) << c.cents;
  }
}

}  // namespace
