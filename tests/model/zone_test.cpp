/*
 * Checks the zone record: its defaults, the bias adjustments, comparison, copying and dimension
 * text, and the layer grid that stores zones. Bias records come from the BiasStr setting, which a
 * zone reads when it is constructed. Tests therefore save the option first, build the zone second,
 * set its fields and then call Bias. Compare returns true when the field groups chosen by its mask
 * are equal, and some tests use it to show that nothing changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/settings.h"
#include "model/layergrid.h"
#include "model/zone.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// Every test runs against a fresh settings store.
class ZoneTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
};

// One bias record: name, active, mode, amount, flag, spare.
std::string Record(const std::string& name, const std::string& mode, const std::string& amount,
                   const std::string& flag = "False", const std::string& active = "True") {
  // Mode 1 adds the amount and mode 0 takes it as a percentage. The text has no bar at its end, so
  // joining two records needs one between them.
  return name + "|" + active + "|" + mode + "|" + amount + "|" + flag + "|0";
}

}  // namespace

TEST_F(ZoneTest, FreshZoneHasTheDocumentedDefaults) {
  CKontaktStruct z;
  // Sample description.
  EXPECT_EQ(z.wInfo.Bits, 16);
  // A zone sets Channels and Interleave to 1; a bare CWAVFileInfo starts both at 0.
  EXPECT_EQ(z.wInfo.Channels, 1);
  EXPECT_EQ(z.wInfo.Interleave, 1);
  EXPECT_EQ(z.wInfo.RootKey, 60);
  EXPECT_EQ(z.wInfo.SampleRate, 44100);
  EXPECT_EQ(z.wInfo.HiVel, 127);
  // The sample's key range starts as 0 to 0, while the instrument's range below covers 0 to 127.
  EXPECT_EQ(z.wInfo.HiKey, 0);
  EXPECT_EQ(z.wInfo.LoKey, 0);
  EXPECT_EQ(z.wInfo.Name, "");
  // Instrument level.
  EXPECT_EQ(z.Master_LoKey, 0);
  EXPECT_EQ(z.Master_HiKey, 127);
  EXPECT_EQ(z.Master_LoVel, 1);
  EXPECT_EQ(z.Master_HiVel, 127);
  EXPECT_EQ(z.Master_Volume, 0);
  EXPECT_EQ(z.Master_Voices, 32);
  EXPECT_EQ(z.Master_MIDIChannel, -1);
  EXPECT_EQ(z.Master_Mute, 0);
  EXPECT_FALSE(z.BeenFilled);
  // Zone level.
  EXPECT_EQ(z.Volume, 0);
  EXPECT_EQ(z.Pan, 0);
  EXPECT_EQ(z.KeyTrack, 1);
  EXPECT_EQ(z.KeyTrackAmt, 100);
  EXPECT_EQ(z.TriggerMin, 0);
  EXPECT_EQ(z.TriggerMax, 127);
  // Amplitude.
  EXPECT_EQ(z.AmpEnv_Enable, 1);
  EXPECT_EQ(z.AmpEnv_Amt, 127);
  EXPECT_EQ(z.AmpEnv_Attack, 0.0f);
  EXPECT_EQ(z.AmpEnv_Decay, 0.5f);
  EXPECT_EQ(z.AmpEnv_Sustain, 127);
  EXPECT_EQ(z.AmpEnv_Release, 0.3f);
  EXPECT_EQ(z.AmpEnv_Mode, 1);
  EXPECT_EQ(z.AmpEnv_Type, 0);
  EXPECT_EQ(z.VelAmp, 50);
  EXPECT_EQ(z.VelAmpCurveType, -1);
  // Filter.
  EXPECT_EQ(z.Cutoff, 20000);
  EXPECT_EQ(z.Rez, 0);
  EXPECT_EQ(z.Poles, 2);
  EXPECT_EQ(z.FilterEnv_Decay, 0.5f);
  EXPECT_EQ(z.FilterEnv_Sustain, 127);
  EXPECT_EQ(z.FilterEnv_Release, 2.0f);
  EXPECT_EQ(z.FilterEnv_Mode, 1);
  EXPECT_EQ(z.VelFilter, 0);
  EXPECT_EQ(z.VelFilterCurveType, -1);
  EXPECT_EQ(z.PitchEnv_Mode, 0);
  // LFOs.
  EXPECT_EQ(z.LFO1Rate, 5.0f);
  EXPECT_EQ(z.LFO2Rate, 3.0f);
  EXPECT_EQ(z.LFO3Rate, 5.0f);
  EXPECT_EQ(z.LFO1Type, 1);
  EXPECT_EQ(z.LFO2Type, 1);
  EXPECT_EQ(z.LFO3Type, 1);
  EXPECT_EQ(z.LFO1Retrigger, 1);
  EXPECT_EQ(z.LFO2Retrigger, 1);
  EXPECT_EQ(z.LFO3Retrigger, 1);
  EXPECT_FALSE(z.LFO1Enable);
  // Pitch and groups.
  EXPECT_EQ(z.BendUp, 2.0f);
  EXPECT_EQ(z.BendDown, 2.0f);
  EXPECT_EQ(z.GroupNum, -1);
  EXPECT_FALSE(z.GroupNumExclusive);
  EXPECT_EQ(z.numMods(), 0);
  EXPECT_EQ(z.VelAmpCurveEnable, 0);
  EXPECT_FALSE(z.VelFilterCurveEnable);
  EXPECT_EQ(z.GetEnvStages(kAmpEnv), 0);
  // The default bias list: 26 records of six fields, none active.
  EXPECT_EQ(z.BiasList().size(), 26u * 6u);
  EXPECT_EQ(z.BiasList()[0], "Tuning");
  EXPECT_EQ(z.BiasList()[1], "0");
  EXPECT_EQ(z.BiasList()[2], "True");
}

TEST_F(ZoneTest, DefaultBiasStringHasEveryNameAndNoTrailingBar) {
  const std::string s = DefaultBiasString();
  EXPECT_EQ(s.substr(0, 20), "Tuning|0|True|0|0|0|");
  // A bar at the end would add an empty field when the text is split, and the list would no longer
  // be 26 * 6 long.
  EXPECT_TRUE(s.ends_with("Glide On/Off|0|True|0|0|0"));
  EXPECT_EQ(BiasParameterNames().size(), 26u);
}

// Outside a run's scope, zones share the parsed setting while its text stays the same; a change of the
// setting between two zones reaches the next zone and leaves the earlier ones as they were made.
TEST_F(ZoneTest, EachZoneTakesTheBiasSettingAsItIsWhenMade) {
  // Built before the option is saved, so it keeps the default list.
  const CKontaktStruct before;
  SaveOption("BiasStr", Record("Pan", "1", "5"));
  CKontaktStruct first, second;
  SaveOption("BiasStr", Record("Pan", "1", "-7") + "|" + Record("Volume", "1", "2", "False", "False"));
  CKontaktStruct after;
  SaveOption("BiasStr", Record("Pan", "1", "5"));
  CKontaktStruct again;

  EXPECT_EQ(before.BiasList().size(), 26u * 6u);
  // Compares addresses: both zones refer to one parsed list, not to two equal ones.
  EXPECT_EQ(&first.BiasList(), &second.BiasList());
  // Two records of six fields. Index 3 is the amount of the first.
  ASSERT_EQ(after.BiasList().size(), 12u);
  EXPECT_EQ(after.BiasList()[3], "-7");
  EXPECT_EQ(first.BiasList()[3], "5");
  // The earlier text is back, and here equal contents are enough.
  EXPECT_EQ(again.BiasList(), first.BiasList());
  // The Volume record in the second setting is inactive, so Pan is the field to watch.
  first.Bias();
  after.Bias();
  again.Bias();
  EXPECT_EQ(first.Pan, 5);
  EXPECT_EQ(after.Pan, -7);
  EXPECT_EQ(again.Pan, 5);
}

TEST_F(ZoneTest, DefaultBiasListChangesNothing) {
  CKontaktStruct z;
  z.Pan = -20;
  z.Volume = -6;
  z.wInfo.FineTune = 60;
  z.AmpEnv_Attack = 2;
  // The snapshot has to be taken before Bias runs, or there would be nothing to compare with.
  CKontaktStruct before;
  before.Copy(z);
  z.Bias();
  EXPECT_TRUE(z.Compare(before, 0xFFFF));
}

TEST_F(ZoneTest, ActiveBiasRecordsChangeTheirParameters) {
  struct Case {
    const char* what;
    std::string record;
    // Plain function pointers suffice because the lambdas capture nothing.
    void (*setup)(CKontaktStruct&);
    void (*check)(const CKontaktStruct&);
  };
  // With the flag set, the pan offset follows the sign of the value: -20 becomes -30, not -10.
  // Tuning is summed in cents and split toward zero: 60 + 50 = 110 gives 1 and 10, and 20 - 150 =
  // -130 gives -1 and -30. The volume percentage does not act on the decibel number itself: half
  // of -6 would be -3, but the result is -51, which is (-6 + 96) * 0.5 - 96.
  const Case cases[] = {
      {"pan offset away from zero", Record("Pan", "1", "10", "True"), [](CKontaktStruct& z) { z.Pan = -20; },
       [](const CKontaktStruct& z) { EXPECT_EQ(z.Pan, -30); }},
      {"pan offset without the flag", Record("Pan", "1", "10", "False"), [](CKontaktStruct& z) { z.Pan = -20; },
       [](const CKontaktStruct& z) { EXPECT_EQ(z.Pan, -10); }},
      {"pan clamped", Record("Pan", "1", "50", "False"), [](CKontaktStruct& z) { z.Pan = 100; },
       [](const CKontaktStruct& z) { EXPECT_EQ(z.Pan, 127); }},
      {"tuning carries into coarse", Record("Tuning", "1", "50"),
       [](CKontaktStruct& z) { z.wInfo.CoarseTune = 0; z.wInfo.FineTune = 60; },
       [](const CKontaktStruct& z) { EXPECT_EQ(z.wInfo.CoarseTune, 1); EXPECT_EQ(z.wInfo.FineTune, 10); }},
      {"tuning remainder keeps its sign", Record("Tuning", "1", "-150"),
       [](CKontaktStruct& z) { z.wInfo.CoarseTune = 0; z.wInfo.FineTune = 20; },
       [](const CKontaktStruct& z) { EXPECT_EQ(z.wInfo.CoarseTune, -1); EXPECT_EQ(z.wInfo.FineTune, -30); }},
      {"volume percent", Record("Volume", "0", "50"), [](CKontaktStruct& z) { z.Volume = -6; },
       [](const CKontaktStruct& z) { EXPECT_EQ(z.Volume, -51); }},
      {"volume upper bound 12 dB", Record("Volume", "1", "40"), [](CKontaktStruct& z) { z.Volume = -6; },
       [](const CKontaktStruct& z) { EXPECT_EQ(z.Volume, 12); }},
      {"attack lower bound", Record("Amplitude Attack", "1", "-5"), [](CKontaktStruct& z) { z.AmpEnv_Attack = 2; },
       [](const CKontaktStruct& z) { EXPECT_EQ(z.AmpEnv_Attack, 0.0f); }},
      {"attack percent", Record("Amplitude Attack", "0", "150"),
       [](CKontaktStruct& z) { z.AmpEnv_Attack = 2; },
       [](const CKontaktStruct& z) { EXPECT_FLOAT_EQ(z.AmpEnv_Attack, 3.0f); }},
      {"release keeps fractional seconds", Record("Amplitude Release", "1", "0"), [](CKontaktStruct&) {},
       [](const CKontaktStruct& z) { EXPECT_FLOAT_EQ(z.AmpEnv_Release, 0.3f); }},
      {"filter release adds fractions", Record("Filter Release", "1", "0.25"),
       [](CKontaktStruct& z) { z.FilterEnv_Release = 0.5f; },
       [](const CKontaktStruct& z) { EXPECT_FLOAT_EQ(z.FilterEnv_Release, 0.75f); }},
      {"transpose", Record("Transpose", "1", "12"),
       [](CKontaktStruct& z) { z.wInfo.LoKey = 20; z.wInfo.HiKey = 120; },
       [](const CKontaktStruct& z) {
         // The keys move by 12 and stop at 127: 120 + 12 = 132 is limited, while the root goes
         // from 60 to 72.
         EXPECT_EQ(z.wInfo.LoKey, 32); EXPECT_EQ(z.wInfo.HiKey, 127); EXPECT_EQ(z.wInfo.RootKey, 72);
       }},
      {"keytrack from field five", Record("KeyTrack", "1", "0", "0"), [](CKontaktStruct&) {},
       [](const CKontaktStruct& z) { EXPECT_EQ(z.KeyTrack, 0); }},
      {"glide switched on", Record("Glide On/Off", "1", "0", "1"), [](CKontaktStruct&) {},
       [](const CKontaktStruct& z) { EXPECT_TRUE(z.GlideEnable); }},
      {"cutoff percent", Record("Filter Cutoff", "0", "50"), [](CKontaktStruct&) {},
       [](const CKontaktStruct& z) { EXPECT_EQ(z.Cutoff, 10000); }},
      {"inactive record does nothing", Record("Pan", "1", "10", "True", "False"),
       [](CKontaktStruct& z) { z.Pan = -20; }, [](const CKontaktStruct& z) { EXPECT_EQ(z.Pan, -20); }},
      {"amount text reads its leading number", Record("Pan", "1", "7abc"), [](CKontaktStruct& z) { z.Pan = 0; },
       [](const CKontaktStruct& z) { EXPECT_EQ(z.Pan, 7); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The option must be saved before the zone is built, because the zone keeps the list it was
    // made with.
    SaveOption("BiasStr", c.record);
    CKontaktStruct z;
    // Fields are set between construction and Bias, so the adjustment works on these values and
    // not on the defaults.
    c.setup(z);
    z.Bias();
    c.check(z);
  }
}

TEST_F(ZoneTest, BiasModeOtherThanZeroOrOneKeepsThePreviousOffsetAndFactor) {
  // The first record sets offset 10 factor 1; the second (mode 2) reuses them on Rez.
  SaveOption("BiasStr", Record("Pan", "1", "10") + "|" + Record("Filter Resonance", "2", "99"));
  CKontaktStruct z;
  z.Rez = 5;
  z.Bias();
  EXPECT_EQ(z.Pan, 10);
  // 5 * 1 + 10 = 15. The record's own amount of 99 is ignored.
  EXPECT_EQ(z.Rez, 15);
  // Before any active record the offset and factor are 0: the value becomes 0.
  SaveOption("BiasStr", Record("Filter Resonance", "2", "99"));
  CKontaktStruct y;
  y.Rez = 5;
  // Nothing carries over from the Bias call on z: with offset and factor at 0, the result is 5 * 0
  // + 0 = 0.
  y.Bias();
  EXPECT_EQ(y.Rez, 0);
}

TEST_F(ZoneTest, BiasListIsFixedWhenTheZoneIsCreated) {
  CKontaktStruct z;  // default list
  SaveOption("BiasStr", Record("Pan", "1", "10"));
  // The list was read before the save, so the new Pan record does not reach this zone.
  z.Bias();
  EXPECT_EQ(z.Pan, 0);
  // A trailing incomplete record is ignored.
  SaveOption("BiasStr", Record("Pan", "1", "10") + "|Volume|True|1");
  CKontaktStruct y;
  y.Bias();
  EXPECT_EQ(y.Pan, 10);
  EXPECT_EQ(y.Volume, 0);
}

TEST_F(ZoneTest, BadBiasModeOrFlagRaisesAfterEarlierRecordsApplied) {
  // Mode x is not a number. The first record is valid and is applied before the second one fails.
  SaveOption("BiasStr", Record("Pan", "1", "10") + "|" + Record("Volume", "x", "1"));
  CKontaktStruct z;
  try {
    z.Bias();
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 13);
  }
  // Changes made before the error are not rolled back.
  EXPECT_EQ(z.Pan, 10);
  SaveOption("BiasStr", Record("Pan", "1", "10", "maybe"));
  CKontaktStruct y;
  EXPECT_THROW(y.Bias(), Error);
  // The unreadable flag is found before Pan is written, so the failing record leaves no change.
  EXPECT_EQ(y.Pan, 0);
}

TEST_F(ZoneTest, BiasReachesTheMultiStageEnvelope) {
  SaveOption("BiasStr", Record("Amplitude Attack", "1", "1") + "|" + Record("Amplitude Sustain", "1", "-27") +
                            "|" + Record("Amplitude Release", "1", "0.5"));
  CKontaktStruct z;
  CEnv e;
  // Stage 2 holds the sustain level, L[2] = 100. T[1] is the attack time and T[3] the release
  // time.
  e.SustainStage = 2;
  e.LastStage = 3;
  e.L = {0, 127, 100, 0};
  e.T[1] = 0.5f;
  e.T[3] = 1.0f;
  z.SetEnv(e, kAmpEnv);
  z.AmpEnv_Type = 1;
  // The simple fields mirror the envelope: 0.5 is T[1], 100 is L[2] and 1.0 is T[3]. Bias must
  // move both by the same amounts, or the two descriptions of one envelope would drift apart.
  z.AmpEnv_Attack = 0.5f;
  z.AmpEnv_Sustain = 100;
  z.AmpEnv_Release = 1.0f;
  z.Bias();
  const CEnv& got = z.Envelopes()[kAmpEnv];
  EXPECT_FLOAT_EQ(got.T[1], 1.5f);
  // 100 - 27 = 73, in the stage level here and in AmpEnv_Sustain below.
  EXPECT_EQ(got.L[2], 73);
  EXPECT_FLOAT_EQ(got.T[3], 1.5f);  // lengthened by the release change, fractions kept
  EXPECT_FLOAT_EQ(z.AmpEnv_Release, 1.5f);
  EXPECT_EQ(z.AmpEnv_Sustain, 73);
}

TEST_F(ZoneTest, FinalAdjustClearsLowVelocitiesAndSimpleEnvelopeTypes) {
  // Velocities 1 to 3 are cleared to 0, and 4 is the first to stay.
  for (int lo : {1, 2, 3, 4}) {
    CKontaktStruct z;
    z.wInfo.LoVel = lo;
    z.FinalAdjust();
    EXPECT_EQ(z.wInfo.LoVel, lo == 4 ? 4 : 0) << lo;
  }
  CKontaktStruct z;
  CEnv simple;
  simple.L[1] = 100;  // ADSR test true
  CEnv multi;
  multi.L = {0, 127, 80};
  multi.SustainStage = 2;  // ADSR test false
  z.SetEnv(simple, kAmpEnv);
  z.SetEnv(multi, kFilterEnv);
  // Both envelopes are marked as type 1. FinalAdjust takes the mark back from the one that a
  // simple envelope can express and leaves the other.
  z.AmpEnv_Type = 1;
  z.FilterEnv_Type = 1;
  z.FinalAdjust();
  EXPECT_EQ(z.AmpEnv_Type, 0);
  EXPECT_EQ(z.FilterEnv_Type, 1);
}

TEST_F(ZoneTest, ConvertTo50FineTuneStepsOnce) {
  // One step moves 100 cents, so the total pitch stays the same: -250 becomes -1 and -150, which
  // is still outside the limits. Exactly 50 or -50 is within them and does not move.
  struct Case { int coarse, fine, wantCoarse, wantFine; } cases[] = {
      {0, -250, -1, -150}, {0, 60, 1, -40}, {2, 50, 2, 50}, {2, -50, 2, -50}, {0, -51, -1, 49}};
  for (const auto& c : cases) {
    CKontaktStruct z;
    z.wInfo.CoarseTune = c.coarse;
    z.wInfo.FineTune = c.fine;
    z.ConvertTo50FineTune();
    EXPECT_EQ(z.wInfo.CoarseTune, c.wantCoarse) << c.fine;
    EXPECT_EQ(z.wInfo.FineTune, c.wantFine) << c.fine;
  }
}

TEST_F(ZoneTest, CompareSelectsFieldGroupsByBit) {
  CKontaktStruct a, b;
  EXPECT_TRUE(a.Compare(b, 0xFFFF));
  // Everything differs but the key-switch range.
  b.wInfo.Name = "other";
  b.SampleFileName = "x.wav";
  b.Volume = -3;
  b.Cutoff = 500;
  b.LFO1Rate = 1;
  b.GroupNum = 4;
  b.RoundRobin = 2;
  b.BendUp = 12;
  // Bits that select no differing group give true, and an empty mask compares nothing, so true
  // does not mean that the zones are equal.
  EXPECT_TRUE(a.Compare(b, 0x2000));
  EXPECT_TRUE(a.Compare(b, 0));
  EXPECT_TRUE(a.Compare(b, 0x400));  // selects nothing
  // Each change is seen by its own group (and by any other group that lists the field), by no other.
  struct Case { const char* what; int32_t mask, alsoIn; void (*change)(CKontaktStruct&); } cases[] = {
      {"sample name is case-sensitive", 0x1, 0, [](CKontaktStruct& z) { z.wInfo.Name = "A"; }},
      {"loop tune", 0x1, 0, [](CKontaktStruct& z) { z.wInfo.LoopTune = 1; }},
      {"file name", 0x2, 0, [](CKontaktStruct& z) { z.SampleFileName = "a"; }},
      {"volume", 0x4, 0, [](CKontaktStruct& z) { z.Volume = 1; }},
      {"amp release", 0x8, 0, [](CKontaktStruct& z) { z.AmpEnv_Release = 0.31f; }},
      {"filter env type", 0x10, 0, [](CKontaktStruct& z) { z.FilterEnv_Type = 1; }},
      {"lfo3 retrigger", 0x20, 0, [](CKontaktStruct& z) { z.LFO3Retrigger = 0; }},
      {"poles", 0x40, 0, [](CKontaktStruct& z) { z.Poles = 4; }},
      {"side", 0x80, 0, [](CKontaktStruct& z) { z.Side = 1; }},
      {"master voices", 0x100, 0, [](CKontaktStruct& z) { z.Master_Voices = 1; }},
      {"extra dimension only under 0x100", 0x100, 0, [](CKontaktStruct& z) { z.ExtraDim = true; }},
      {"glide mode", 0x200, 0, [](CKontaktStruct& z) { z.GlideMode = 1; }},
      {"pitch env amount", 0x800, 0, [](CKontaktStruct& z) { z.PitchEnv_Amt = 1; }},
      {"trigger class", 0x1000, 0x100, [](CKontaktStruct& z) { z.TriggerClass = 1; }},
      {"key switch", 0x2000, 0x1100, [](CKontaktStruct& z) { z.KeySwitchNumHi = 40; }},
  };
  for (const auto& c : cases) {
    // New zones for each case, so that a single field differs between them.
    CKontaktStruct x, y;
    c.change(y);
    EXPECT_FALSE(x.Compare(y, c.mask)) << c.what;
    if (c.alsoIn) {
      EXPECT_FALSE(x.Compare(y, c.alsoIn)) << c.what;
    }
    // With the field's own groups masked out, the difference must not show.
    EXPECT_TRUE(x.Compare(y, 0xFFFF & ~c.mask & ~c.alsoIn)) << c.what;
  }
  // ExtraDim is only compared under 0x100, not under 0x1000.
  CKontaktStruct x, y;
  y.ExtraDim = true;
  EXPECT_TRUE(x.Compare(y, 0x1000));
  // Modulations, envelopes, curves, LFO variations and effect sends are never compared.
  y = CKontaktStruct();
  CMod m;
  m.SrcType = 2;
  m.DestType = 4;
  y.SetMod(m);
  CEnv e;
  e.L[1] = 10;
  y.SetEnv(e, 0);
  y.SetVelAmpCurve({1, 2, 3});
  // SetVelAmpCurve has changed VelAmp to 127 and the enable value to -1. Putting back the defaults
  // 50 and 0 leaves the curve points as the difference under test.
  y.VelAmp = 50;
  y.VelAmpCurveEnable = 0;
  y.LFO1Variation = 3;
  y.ReverbAmt = 40;
  EXPECT_TRUE(x.Compare(y, 0xFFFF));
}

TEST_F(ZoneTest, CopyIsDeepAndKeepsItsOwnBiasList) {
  CKontaktStruct src;
  src.Pan = 33;
  src.wInfo.Name = "kick";
  for (int i = 0; i < 3; ++i) {
    CMod m;
    // Different sources keep SetMod from merging the three records into one.
    m.SrcType = 2 + i;
    m.DestType = 4;
    m.Amt = 10 * i;
    src.SetMod(m);
  }
  CEnv e;
  e.L[0] = 0;
  e.T[1] = 2;
  e.SustainStage = 2;
  e.T[2] = 0.7f;
  src.SetEnv(e, kAmpEnv);
  src.SetVelFilterCurve({0.5, 0.25});

  // Saved after src was built, so the two zones hold different bias lists.
  SaveOption("BiasStr", Record("Pan", "1", "1"));
  CKontaktStruct dst;  // has the active Pan record
  dst.Copy(src);
  EXPECT_EQ(dst.Pan, 33);
  EXPECT_EQ(dst.wInfo.Name, "kick");
  // Stops here on a wrong count, because the loop indexes three records.
  ASSERT_EQ(dst.numMods(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(dst.GetAllMods()[i], src.GetAllMods()[i]);
    // Equal contents at different addresses: the copy owns its records.
    EXPECT_NE(&dst.GetAllMods()[i], &src.GetAllMods()[i]);
  }
  // The copy's envelope comes refreshed.
  EXPECT_FLOAT_EQ(dst.Envelopes()[kAmpEnv].ActualAttack, 2.0f);
  EXPECT_FLOAT_EQ(dst.Envelopes()[kAmpEnv].ActualDecay, 0.7f);
  EXPECT_TRUE(dst.VelFilterCurveEnable);
  // Set by SetVelFilterCurve on the source and carried over by the copy.
  EXPECT_EQ(dst.VelFilter, 127);
  EXPECT_EQ(dst.VelFilterCurveView()[1], 0.25);
  // Independent: changing the copy leaves the source alone.
  dst.GetAllMods()[0].Amt = 99;
  dst.wInfo.Name = "snare";
  dst.GetEnv(kAmpEnv).T[1] = 5;
  // The first record was added with 10 * 0 = 0, and the 99 written to the copy must not appear
  // here.
  EXPECT_EQ(src.GetAllMods()[0].Amt, 0);
  EXPECT_EQ(src.wInfo.Name, "kick");
  EXPECT_EQ(src.Envelopes()[kAmpEnv].T[1], 2.0f);
  // The bias list stays the destination's own.
  EXPECT_EQ(dst.BiasList().size(), 6u);
  dst.Bias();
  // The copied 33 plus the offset of 1 from the destination's own record.
  EXPECT_EQ(dst.Pan, 34);
  // A source without modulations empties the list.
  CKontaktStruct empty;
  // Copy replaces the list and does not append to it.
  dst.Copy(empty);
  EXPECT_EQ(dst.numMods(), 0);
}

TEST_F(ZoneTest, DimensionText) {
  // Parts appear in a fixed order, joined by a semicolon and a space: key switch, controller,
  // round robin, release trigger. Key 60 is written C4, so the octave is key / 12 - 1: 24 is C1
  // and 0 is C-1. A controller limit that is not set keeps its default, hence 0-63 when TriggerMax
  // alone is given.
  struct Case { const char* want; void (*setup)(CKontaktStruct&); } cases[] = {
      {"", [](CKontaktStruct&) {}},
      {"RT", [](CKontaktStruct& z) { z.ReleaseTrigger = true; }},
      {"RT", [](CKontaktStruct& z) { z.ReleaseTriggerAndTrigger = true; }},
      {"KSW C1-B1; RR: 2", [](CKontaktStruct& z) { z.KeySwitchNumLo = 24; z.KeySwitchNumHi = 35; z.RoundRobin = 2; }},
      {"CC64:0-63", [](CKontaktStruct& z) { z.TriggerController = 64; z.TriggerMax = 63; }},
      {"KSW C-1-C4; CC1:10-20; RR: 3; RT",
       [](CKontaktStruct& z) {
         // Sets all four parts, which fixes their order in the text.
         z.KeySwitchNumLo = 0; z.KeySwitchNumHi = 60; z.TriggerController = 1; z.TriggerMin = 10;
         z.TriggerMax = 20; z.RoundRobin = 3; z.ReleaseTrigger = true;
       }},
  };
  for (const auto& c : cases) {
    CKontaktStruct z;
    c.setup(z);
    EXPECT_EQ(z.GetDimText(), c.want);
  }
}

TEST_F(ZoneTest, WavFileInfoDefaultsAndCopy) {
  CWAVFileInfo w;
  EXPECT_EQ(w.HiVel, 127);
  EXPECT_EQ(w.HiKey, 0);
  EXPECT_EQ(w.RootKey, 60);
  EXPECT_EQ(w.SampleRate, 44100);
  EXPECT_EQ(w.Bits, 16);
  // Zero until something fills it in; the copy inside a zone starts at 1.
  EXPECT_EQ(w.Channels, 0);
  EXPECT_EQ(w.Interleave, 0);
  EXPECT_TRUE(w.Name.empty() && w.InstName.empty());
  CWAVFileInfo src;
  src.Name = "piano C4";
  src.LE = 1000;
  CWAVFileInfo dst;
  dst.Copy(src);
  EXPECT_EQ(dst, src);
  // The strings are separate after the copy, so the source keeps its name.
  dst.Name = "changed";
  EXPECT_EQ(src.Name, "piano C4");
}

TEST_F(ZoneTest, LayerGridStopsAt128Channels) {
  CiStruct g;
  // The highest index in each dimension: 31 for the first and 127 for the other two. A dimension
  // number outside 0 to 2 gives 0.
  EXPECT_EQ(CiStruct::Limit(0), 31);
  EXPECT_EQ(CiStruct::Limit(1), 127);
  EXPECT_EQ(CiStruct::Limit(2), 127);
  EXPECT_EQ(CiStruct::Limit(3), 0);
  // A cell that was not written reads -1, here at the highest valid corner.
  EXPECT_EQ(g.iStruct(31, 127, 127), -1);
  g.SetiStruct(1, 2, 3, 7);
  EXPECT_EQ(g.iStruct(1, 2, 3), 7);
  // Both reading and writing check the indexes, above the limit and below zero.
  EXPECT_THROW(g.iStruct(32, 0, 0), Error);
  EXPECT_THROW(g.SetiStruct(0, -1, 0, 1), Error);
  EXPECT_EQ(g.Params(0, 0, 0).Cutoff, 20000);  // fresh zone

  CKontaktStruct mono, stereo;
  stereo.wInfo.Channels = 2;
  // 125 mono zones use 125 of the 128 channels, which still leaves room for a stereo zone.
  for (int i = 0; i < 125; ++i) g.SetParams(0, i, 0, mono);
  EXPECT_FALSE(g.NoStereoAllowed);
  // A pan of 5 marks the stereo zone, so a stored cell can be told from a default one.
  stereo.Pan = 5;
  g.SetParams(1, 0, 0, stereo);  // 127
  // With 127 channels used, one is left: a mono zone still fits, a stereo zone does not.
  EXPECT_TRUE(g.NoStereoAllowed);
  EXPECT_EQ(g.Params(1, 0, 0).Pan, 5);
  // The refusal raises no error. It shows in the unchanged count and in the cell, which still
  // reads as a default zone with Pan 0.
  g.SetParams(1, 1, 0, stereo);  // 129: refused
  EXPECT_EQ(g.ChannelCount(), 127);
  EXPECT_EQ(g.Params(1, 1, 0).Pan, 0);
  EXPECT_FALSE(g.Invalid);
  g.SetParams(1, 2, 0, mono);  // 128: stored, grid closes
  EXPECT_TRUE(g.Invalid);
  // Once the grid is closed, writes are ignored without an error: the cell keeps the 7 stored
  // earlier, and the mono zone after it does not raise the count.
  g.SetiStruct(1, 2, 3, 9);
  EXPECT_EQ(g.iStruct(1, 2, 3), 7);
  g.SetParams(2, 0, 0, mono);
  EXPECT_EQ(g.ChannelCount(), 128);
}
