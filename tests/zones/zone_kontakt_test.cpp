// The Kontakt zone reader over instrument texts laid out as instruments store them: the level conversions,
// what a group brings to each of its zones (parsed once), the modulators and their tables, the sample
// reference (plain, coded, found only through the wave map), the loops, and the errors of the read.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/soft/kontakt_text.h"
#include "foundation/error.h"
#include "support/kontakt_instrument.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "zones/zone_kontakt.h"

namespace {

using namespace velunor;
using namespace kontaktfixture;
namespace ts = testsupport;
using wavfixture::WriteWav;

// Builds Kontakt instrument texts with the fixture helpers, reads their zones through
// GetKZFromKontakt and checks the resulting records. ReadAll splits a whole text and reads it zone
// by zone, handing every call the same program record and the record of the zone's group, which
// the first zone of that group fills. Tests that need finer control call the reader, or
// ReadKontaktGroupModulators, with records of their own, and fresh records matter there because a
// filled group record is not parsed again. In the wave maps, column 0 holds a name and column 3 a
// path.
struct Read {
  std::vector<CKontaktStruct> zones;
};

// Reads every zone of the text as the driver does: one program record, one group record per group.
Read ReadAll(const std::string& instrument, const std::string& text, const SampleNameTable& waveMap) {
  std::vector<std::string> groups, zones;
  SplitKontaktInstrument(text, groups, zones);
  CKontaktStruct program;
  // The records must outlive the loop: the first zone of a group fills its record and later zones
  // of that group copy from it.
  std::vector<CKontaktStruct> records(groups.size());
  Read r;
  for (const auto& z : zones) {
    // The index comes from the zone's own text, so zones may stand in any group order. groups.at()
    // throws if a zone names a group the text does not have.
    const auto g = static_cast<size_t>(KontaktZoneGroupIndex(z));
    r.zones.push_back(GetKZFromKontakt(instrument, text, groups.at(g), z, waveMap, program, records[g]));
  }
  return r;
}

TEST(KontaktZone, LevelConversions) {
  struct Row {
    double v;
    int32_t db;
    double cents;
    int32_t pan;
  };
  // A volume of 0.5 is 20 log10 0.5 = -6.02, hence -6 dB; 0 is given the floor of -96 and 100,
  // which would be 40 dB, is held at 12. A tune of 0 has no logarithm and gives 0 cents, while 100
  // gives 1200 log2 100 = 7972.6. Pan runs from 0 to 1 with its centre at 0.5, and larger values
  // stay at 127.
  for (const Row& r : {Row{1, 0, 0, 127}, Row{0.5, -6, -1200, 0}, Row{2, 6, 1200, 127}, Row{0, -96, 0, -127},
                       Row{100, 12, 7972.6, 127}}) {
    EXPECT_EQ(KontaktVolumeToDb(r.v), r.db) << r.v;
    EXPECT_NEAR(KontaktTuneToCents(r.v), r.cents, 0.1) << r.v;
    EXPECT_EQ(KontaktPanToPan(r.v), r.pan) << r.v;
  }
}

TEST(KontaktZone, TwoZonesOfAGroupShareItsFilterStartCriteriaAndModulators) {
  const ts::TempDir dir;
  ts::fs::create_directories(dir / "Samples");
  WriteWav(dir / "Samples" / "a.wav", 3000);
  // The two files differ in length so that a zone's sample end tells which of them was read.
  WriteWav(dir / "Samples" / "b.wav", 4000);
  const std::string instrument = (dir / "inst.nki").string();
  const std::string text =
      Instrument("Strings", {FullGroup(0), PlainGroup(1)},
                 {Zone(0, "Samples\\a.wav", 36, 47, 2, 100, 40, false, Loops("until_end", "yes")),
                  Zone(0, "@d007Samplesf005000b.wav", 48, 59, 4, 127, 50, true, Loops("until_release")),
                  Zone(1, "Samples\\b.wav", 60, 70, 0, 127, 60, false, Loops("oneshot"))});
  // The row in which a sample is found becomes the zone's SampleNum, so the order of these rows
  // decides the 0 and 1 expected below.
  SampleNameTable waveMap(0, 4);
  waveMap.Set(0, 0, "a");
  waveMap.Set(0, 3, (dir / "Samples" / "a.wav").string());
  waveMap.Set(1, 0, "b");
  waveMap.Set(1, 3, (dir / "Samples" / "b.wav").string());
  const Read r = ReadAll(instrument, text, waveMap);
  ASSERT_EQ(r.zones.size(), 3u);
  // Both zones belong to group 0 but differ in keys, velocities and sample, so the values they
  // share here do not depend on the zone's own ranges.
  for (int i = 0; i < 2; ++i) {
    const CKontaktStruct& z = r.zones[static_cast<size_t>(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(z.FilterEnable, 1);
    EXPECT_EQ(z.Poles, 4);
    EXPECT_EQ(z.FilterType, 0);
    EXPECT_EQ(z.Rez, 64);
    EXPECT_EQ(z.Cutoff, 20000);  // the group's cutoff is not carried
    EXPECT_EQ(z.KeySwitchNumLo, 24);
    EXPECT_EQ(z.KeySwitchNumHi, 25);
    EXPECT_EQ(z.Volume, -6);
    EXPECT_EQ(z.wInfo.CoarseTune, 12);
    EXPECT_EQ(z.wInfo.FineTune, 0);
    EXPECT_FLOAT_EQ(z.AmpEnv_Attack, 0.25f);
    EXPECT_EQ(z.AmpEnv_Sustain, 63);
    EXPECT_EQ(z.KeyTrack, 1);
    // cc 11 at 0.6 onto volume with its table; cc 1 at 0.4 rounds to nothing.
    ASSERT_EQ(z.numMods(), 1);
    const CMod& m = z.GetAllMods()[0];
    // Controllers without a code of their own are numbered from 256, so cc 11 is 256 + 11 = 267.
    EXPECT_EQ(m.SrcType, 267);
    EXPECT_EQ(m.DestType, 2);
    // The intensity goes to a whole number before it is scaled to 127: 0.6 becomes 1 and gives
    // 127, whereas 0.4 becomes 0 and its routing is dropped.
    EXPECT_EQ(m.Amt, 127);
    EXPECT_TRUE(m.UsingMiniCurves);
    EXPECT_EQ(m.ABCDLo, 2);
    EXPECT_EQ(m.ABCDHi, 124);
    EXPECT_EQ(m.ABCDLoFade, 127 - 2);
    EXPECT_EQ(m.ABCDHiFade, 124);  // the greatest level at one position only: point 3 stays at 0
  }
  // Plain and coded references, both found in the wave map.
  EXPECT_EQ(r.zones[0].SampleFileName, (dir / "Samples" / "a.wav").string());
  EXPECT_EQ(r.zones[1].SampleFileName, (dir / "Samples" / "b.wav").string());
  EXPECT_EQ(r.zones[0].wInfo.SampleNum, 0);
  EXPECT_EQ(r.zones[1].wInfo.SampleNum, 1);
  // 4000 is the frame count written to b.wav, so the end belongs to the sample the coded reference
  // resolved to; a.wav would give 3000.
  EXPECT_EQ(r.zones[1].wInfo.SE, 4000);
  // Ranges, the low velocity of 2 made 0 (4 kept; FinalAdjust floors 1..3 too), and the loop modes.
  EXPECT_EQ(r.zones[0].wInfo.LoKey, 36);
  EXPECT_EQ(r.zones[0].wInfo.HiKey, 47);
  EXPECT_EQ(r.zones[0].wInfo.LoVel, 0);
  EXPECT_EQ(r.zones[1].wInfo.LoVel, 4);
  EXPECT_EQ(r.zones[0].wInfo.RootKey, 40);
  // The loop mode and the second argument of Loops decide the type together: "until_end" with
  // "yes" gives 6, "until_release" without it gives 3, and "oneshot" sets OneShot and leaves no
  // loop at all.
  EXPECT_EQ(r.zones[0].wInfo.LoopType, 6);
  EXPECT_EQ(r.zones[0].wInfo.LS, 100);
  EXPECT_EQ(r.zones[0].wInfo.LE, 1100);
  EXPECT_EQ(r.zones[1].wInfo.LoopType, 3);
  EXPECT_EQ(r.zones[2].OneShot, 1);
  EXPECT_EQ(r.zones[2].wInfo.numLoops, 0);
  // The plain group: no filter, no modulators, unity volume.
  EXPECT_EQ(r.zones[2].FilterEnable, 0);
  EXPECT_EQ(r.zones[2].Poles, 2);
  EXPECT_EQ(r.zones[2].numMods(), 0);
  EXPECT_EQ(r.zones[2].Volume, 0);
}

TEST(KontaktZone, TheGroupIsParsedOnceAndASampleFoundOnlyInTheWaveMapTakesItsRow) {
  const ts::TempDir dir;
  ts::fs::create_directories(dir / "moved");
  // The text asks for Samples\gone.wav, which does not exist under the instrument's folder. The
  // file lies in another folder and differs in case, so it can be reached only by matching the
  // file name without regard to case.
  WriteWav(dir / "moved" / "Gone.wav", 500);
  const std::string text = Instrument("I", {FullGroup(0)}, {Zone(0, "Samples\\gone.wav", 0, 127, 0, 127, 60)});
  std::vector<std::string> groups, zones;
  SplitKontaktInstrument(text, groups, zones);
  SampleNameTable waveMap(0, 4);
  // Neither name in column 0 matches the sample, so the match has to come from the path in column
  // 3. Row 0 holds a different file, which makes a SampleNum of 1 show that the matching row was
  // taken and not simply the first.
  waveMap.Set(0, 0, "x");
  waveMap.Set(0, 3, "/elsewhere/other.wav");
  waveMap.Set(1, 0, "y");
  waveMap.Set(1, 3, (dir / "moved" / "Gone.wav").string());
  CKontaktStruct program, group;
  const std::string instrument = (dir / "inst.nki").string();
  const CKontaktStruct first = GetKZFromKontakt(instrument, text, groups[0], zones[0], waveMap, program, group);
  EXPECT_TRUE(group.BeenFilled);
  // Later zones only copy the record: a group text they are given is not read again.
  const CKontaktStruct second = GetKZFromKontakt(instrument, text, "", zones[0], waveMap, program, group);
  // The second zone was given an empty group text, so its filter and modulator can only have come
  // from the filled record.
  for (const CKontaktStruct* z : {&first, &second}) {
    EXPECT_EQ(z->Poles, 4);
    EXPECT_EQ(z->numMods(), 1);
    EXPECT_EQ(z->wInfo.SampleNum, 1);
    EXPECT_EQ(z->SampleFileName, (dir / "moved" / "Gone.wav").string());
    EXPECT_EQ(z->wInfo.SE, 500);
  }
  // No entry at all: the zone carries no sample and is not handed over.
  SampleNameTable empty(0, 4);
  CKontaktStruct p2, g2;
  // A sample that cannot be found is not an error: the call returns normally and a negative
  // SampleNum tells the caller to leave the zone out.
  EXPECT_LT(GetKZFromKontakt(instrument, text, groups[0], zones[0], empty, p2, g2).wInfo.SampleNum, 0);
}

TEST(KontaktZone, TheThreeLevelsAddTheirVolumesAndTunesAndTheGreatestPanWins) {
  struct Row {
    std::string programVolume, zoneVolume, programTune, zoneTune, zonePan;
    int32_t volume, coarse, fine, pan;
  };
  // Each row also gets the group's volume of 0.5 (-6 dB) and tune of 2 (1200 cents). In the second
  // row 1200 + 701.96 = 1901.96 cents splits into 19 semitones and 2 cents. In the third, -96 - 6
  // is held at the floor of -96. A zone pan of 0 converts to -127, yet 0 is expected because the
  // levels without a pan count as centred and the greatest wins.
  const Row rows[] = {
      {"0.5", "2", "2", "0.5", "1", -6 + -6 + 6, 12, 0, 127},  // cents 1200 + 1200 - 1200
      {"1", "", "1", "1.5", "0", 0 - 6, 19, 2, 0},  // 1200 log2 1.5 = 701.96 cents on the group's 1200
      {"0", "1", "1", "", "", -96, 12, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.programVolume + " " + r.zoneVolume + " " + r.zoneTune);
    std::vector<std::pair<std::string, std::string>> zone = {{"lowKey", "0"}, {"highKey", "127"}};
    // An empty string in a row leaves the parameter out of the text altogether, which tests the
    // default and not the parsing of an empty value.
    if (!r.zoneVolume.empty()) zone.push_back({"zoneVolume", r.zoneVolume});
    if (!r.zoneTune.empty()) zone.push_back({"zoneTune", r.zoneTune});
    if (!r.zonePan.empty()) zone.push_back({"zonePan", r.zonePan});
    const std::string program = Parameters({{"masterVolume", r.programVolume}, {"masterTune", r.programTune}});
    const std::string group = "<NiSS_Group>\r" + Parameters({{"volume", "0.5"}, {"tune", "2"}}) + "</NiSS_Group>";
    // New records for each row: a group record filled by an earlier row would be copied instead of
    // read.
    CKontaktStruct p, g;
    // The map is empty and the zone names no sample, yet volume, tune and pan are still filled in.
    SampleNameTable map(0, 4);
    const CKontaktStruct z = GetKZFromKontakt("/x/i.nki", "<NiSS_Program>" + program, group,
                                              "<NiSS_Zone>" + Parameters(zone) + "</NiSS_Zone>", map, p, g);
    EXPECT_EQ(z.Volume, r.volume);
    EXPECT_EQ(z.wInfo.CoarseTune, r.coarse);
    EXPECT_EQ(z.wInfo.FineTune, r.fine);
    EXPECT_EQ(z.Pan, r.pan);
  }
}

TEST(KontaktZone, ModulatorRules) {
  struct Row {
    const char* name;
    std::string mod;
    int32_t src, amt;  // src 0: no routing
  };
  const std::string table = ModTable({0, -1, -1, -1});  // t0 only: the rest stays 0
  // Controllers 1 and 2 have source codes of their own, 2 and 15, while controller 7 becomes 263.
  // The number has to be checked against 0..127 before 256 is added, since 2147483647 + 256 does
  // not fit in 32 bits.
  const Row rows[] = {
      {"cc 1 is the mod wheel", ExtMod(0, "midiCC", "pitch", "1", V("ccNumber", "1")), 2, 127},
      {"cc 2 is breath", ExtMod(0, "midiCC", "pitch", "1", V("ccNumber", "2")), 15, 127},
      {"cc 7 is controller 7", ExtMod(0, "midiCC", "pitch", "1", V("ccNumber", "7")), 256 + 7, 127},
      {"cc above 127 names no controller", ExtMod(0, "midiCC", "pitch", "1", V("ccNumber", "2147483647")), 0, 0},
      {"negative cc names no controller", ExtMod(0, "midiCC", "pitch", "1", V("ccNumber", "-3")), 0, 0},
      {"negative intensity", ExtMod(0, "velocity", "pitch", "-1"), 1, -127},
      {"bypassed", ExtMod(0, "velocity", "pitch", "1", "", "yes"), 0, 0},
      {"no intensity", "<NiSS_ExtMod index=\"0\">\r" + V("source", "velocity") + V("target", "pitch") +
                            V("bypass", "no") + "</NiSS_ExtMod>\r", 0, 0},
      {"no target", "<NiSS_ExtMod index=\"0\">\r" + V("source", "velocity") + V("intensity", "1") +
                        V("bypass", "no") + "</NiSS_ExtMod>\r", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CKontaktStruct g;
    // This entry point reads only the modulators, so the group text needs no <Parameters> here,
    // although a full zone read throws without it.
    ReadKontaktGroupModulators(g, "<NiSS_Group>\r<ExtModulators>\r" + r.mod + "</ExtModulators>\r</NiSS_Group>");
    if (r.src == 0) {
      EXPECT_EQ(g.numMods(), 0);
      continue;
    }
    ASSERT_EQ(g.numMods(), 1);
    EXPECT_EQ(g.GetAllMods()[0].SrcType, r.src);
    EXPECT_EQ(g.GetAllMods()[0].Amt, r.amt);
  }
  // A table with only its ends present lies on one straight line.
  std::vector<double> ends(128, -1);
  // A value of -1 marks a point as absent. The gaps are filled between the neighbours that are
  // present, so with 0 at point 0 and 1 at point 127, point 64 lies near 0.504.
  ends[0] = 0;
  ends[127] = 1;
  CKontaktStruct g;
  ReadKontaktGroupModulators(g, "<NiSS_Group>\r<ExtModulators>\r" +
                                    ExtMod(0, "velocity", "pitch", "1", ModTable(ends)) +
                                    "</ExtModulators>\r</NiSS_Group>");
  ASSERT_EQ(g.numMods(), 1);
  EXPECT_EQ(g.GetAllMods()[0].ABCDLo, 2);
  EXPECT_EQ(g.GetAllMods()[0].ABCDHi, 124);
  // An fm7 envelope becomes the amplitude envelope record; an LFO and a glide set their fields.
  CKontaktStruct f;
  ReadKontaktGroupModulators(
      f, "<NiSS_Group>\r<IntModulators>\r<NiSS_IntMod index=\"0\">\r<Envelope type=\"fm7\" version=\"0.1\">\r" +
             V("releaseEnd", "3") + V("time0", "0.1") + V("level0", "1") + V("time1", "0.2") + V("level1", "0.5") +
             V("time2", "0.3") + V("level2", "0.5") + V("time3", "0.4") + V("level3", "0") + "</Envelope>\r" +
             V("target", "volume") + V("intensity", "1") + V("bypass", "no") + "</NiSS_IntMod>\r" +
             "<NiSS_IntMod index=\"1\">\r<LFO type=\"rectangle\" version=\"0.1\">\r</LFO>\r" + V("target", "pitch") +
             V("intensity", "1") + V("bypass", "no") + "</NiSS_IntMod>\r<NiSS_IntMod index=\"2\">\r" +
             "<Glide type=\"time\" version=\"0.1\">\r</Glide>\r" + V("intensity", "1") + V("bypass", "no") +
             "</NiSS_IntMod>\r</IntModulators>\r</NiSS_Group>");
  EXPECT_EQ(f.AmpEnv_Type, 1);
  // Four points, time0 to time3, make stage 3 the last, and the sustain falls on the stage before
  // it.
  EXPECT_EQ(f.Envelopes()[kAmpEnv].LastStage, 3);
  EXPECT_EQ(f.Envelopes()[kAmpEnv].SustainStage, 2);
  // Levels are scaled to 127 and the fraction is dropped: 0.5 * 127 = 63.5 gives 63.
  EXPECT_EQ(f.Envelopes()[kAmpEnv].L[1], 63);
  EXPECT_EQ(f.LFO1Type, 3);
  EXPECT_TRUE(f.LFO1Enable);
  // The glide has no target in the text and still takes effect, unlike an external modulator,
  // which is dropped without one.
  EXPECT_TRUE(f.GlideEnable);
}

TEST(KontaktZone, ErrorsOfTheRead) {
  const ts::TempDir dir;
  const std::string instrument = (dir / "i.nki").string();
  const std::string zone = Zone(0, "a.wav", 0, 127, 0, 127, 60);
  const std::string group = PlainGroup(0);
  struct Row {
    const char* name;
    std::string program, group, zone;
  };
  // Each row spoils one text and leaves the other two usable. "volume" and "Volume" collide
  // because value names are compared without regard to case. The last table has its first point
  // absent, so there is nothing to start the line from.
  const Row rows[] = {
      {"program without <Parameters>", "<NiSS_Program>", group, zone},
      {"group without <Parameters>", Instrument("I", {}, {}), "<NiSS_Group index=\"0\"></NiSS_Group>", zone},
      {"zone without <Parameters>", Instrument("I", {}, {}), group, "<NiSS_Zone groupIdx=\"0\"></NiSS_Zone>"},
      {"repeated value name", Instrument("I", {}, {}),
       "<NiSS_Group>\r" + Parameters({{"volume", "1"}, {"Volume", "0.5"}}) + "</NiSS_Group>", zone},
      {"table without t0", Instrument("I", {}, {}),
       "<NiSS_Group>\r" + Parameters({}) + "<ExtModulators>\r" +
           ExtMod(0, "velocity", "pitch", "1", ModTable({-1, 0.5})) + "</ExtModulators>\r</NiSS_Group>",
       zone},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Unfilled records are essential here: with a group record already filled, the faulty group
    // text would not be parsed and nothing would be thrown.
    CKontaktStruct p, g;
    SampleNameTable map(0, 4);
    EXPECT_THROW(GetKZFromKontakt(instrument, r.program, r.group, r.zone, map, p, g), Error);
  }
}

}  // namespace
