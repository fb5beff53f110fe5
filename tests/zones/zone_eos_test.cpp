// The EOS zone from the voices of tests/fixtures/make_emu.py's eos3 bank, patched per case: pan, filter,
// tuning and volume by the voice's zone count.
#include <gtest/gtest.h>

#include <functional>

#include "formats/emu/eos_bank.h"
#include "samples/fileio.h"
#include "support/test_support.h"
#include "zones/zone_eos.h"

using namespace velunor;

namespace {

// Loads a generated bank, patches one of its voices and checks the zone that GetKZFromEOS returns.
// Load() finds two voices, since the reader treats a voice with one zone differently from one with
// several. The positions are offsets into image, so they hold as long as nothing is inserted
// before them.
struct Bank {
  ByteBuffer image;
  int64_t several = 0, single = 0;  // a voice of two zones, one of one zone
  WaveMap waveMap{1, 4};
};

Bank Load() {
  testsupport::TempDir dir;
  const std::string path = (dir / "b.eos").string();
  EXPECT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), "eos3", path}).exitCode,
            0);
  Bank b;
  // The bank is appended behind 512 bytes, so the offsets found below count from the start of the
  // buffer, not of the bank file.
  b.image = ByteBuffer(512);
  b.image.append(sfio::LoadWhole(path));
  b.several = emu::FindEOSObject(b.image, 0, "E4P1") + 92;
  // Voices follow one another without a table, so the second is reached by the length of the
  // first.
  b.single = b.several + emu::EOSVoiceLength(b.image, b.several);
  for (int n = 1; n <= 5; ++n) {
    // Rows run from 1 to 5 although the map is built as {1, 4}, so Set has to accept rows beyond
    // the initial size.
    b.waveMap.Set(static_cast<size_t>(n), 0, "/x/" + std::to_string(n) + ".wav");
    b.waveMap.Set(static_cast<size_t>(n), 1, "S" + std::to_string(n));
    b.waveMap.Set(static_cast<size_t>(n), 2, std::to_string(n - 1));
  }
  // The samples' own pitch is left out of these cases.
  for (int n = 1; n <= 5; ++n) PutLE(b.image, emu::FindEOSObject(b.image, n, "E3S1") + 66, 0, 2);
  return b;
}

TEST(EosZone, PanFilterTuningAndVolume) {
  // patch receives absolute offsets. In the pan cases 127 + 127 stops at 127, and 0x80 twice, -128
  // each, stops at -127, so the limits are symmetric.
  struct Case {
    const char* what;
    bool several;
    std::function<void(ByteBuffer&, int64_t voice, int64_t zone)> patch;
    std::function<void(const CKontaktStruct&)> check;
  } cases[] = {
      {"pan sums clamp high", true, [](ByteBuffer& b, int64_t v, int64_t z) { b[v + 53] = 127, b[z + 14] = 127; },
       [](const CKontaktStruct& k) { EXPECT_EQ(k.Pan, 127); }},
      {"pan sums clamp low", true, [](ByteBuffer& b, int64_t v, int64_t z) { b[v + 53] = 0x80, b[z + 14] = 0x80; },
       [](const CKontaktStruct& k) { EXPECT_EQ(k.Pan, -127); }},
      {"filter type 32 is off", false, [](ByteBuffer& b, int64_t v, int64_t) { b[v + 56] = 32, b[v + 59] = 90; },
       [](const CKontaktStruct& k) {
         EXPECT_EQ(k.FilterEnable, 0);
         // The 90 written as resonance must not reach a zone whose filter is off.
         EXPECT_EQ(k.Rez, 0);
       }},
      {"filter type 24", false, [](ByteBuffer& b, int64_t v, int64_t) { b[v + 56] = 24, b[v + 59] = 15; },
       [](const CKontaktStruct& k) {
         EXPECT_EQ(k.FilterEnable, 1);
         EXPECT_EQ(k.FilterType, 3);
         EXPECT_EQ(k.Poles, 2);
         EXPECT_EQ(k.Rez, 15);
       }},
      {"filter type 9 has four poles", false, [](ByteBuffer& b, int64_t v, int64_t) { b[v + 56] = 9; },
       [](const CKontaktStruct& k) { EXPECT_EQ(k.Poles, 4); }},
      {"tuning -250 cents", false, [](ByteBuffer& b, int64_t v, int64_t) { b[v + 33] = 0xFE, b[v + 34] = 0xE0; },
       [](const CKontaktStruct& k) {
         // The bytes are signed: 0xFE is -2 semitones and 0xE0 is -32 steps of 1/64 semitone,
         // which is -50 cents.
         EXPECT_EQ(k.wInfo.CoarseTune, -2);
         EXPECT_EQ(k.wInfo.FineTune, -50);
       }},
      {"one zone: the voice's volume, no zone fine tune", false,
       [](ByteBuffer& b, int64_t v, int64_t z) { b[v + 52] = 0xF6, b[z + 13] = 0xFA, b[z + 11] = 64; },
       [](const CKontaktStruct& k) {
         // 0xF6 is the voice's -10 and 0xFA the zone's -6. With a single zone the voice's value
         // counts; with two the zone's does, as the next case shows.
         EXPECT_EQ(k.Volume, -10);
         EXPECT_EQ(k.wInfo.FineTune, 0);
       }},
      {"two zones: the zone's volume and fine tune", true,
       [](ByteBuffer& b, int64_t v, int64_t z) { b[v + 52] = 0xF6, b[z + 13] = 0xFA, b[z + 11] = 32; },
       [](const CKontaktStruct& k) {
         EXPECT_EQ(k.Volume, -6);
         EXPECT_EQ(k.wInfo.FineTune, 50);
       }},
  };
  for (const Case& c : cases) {
    // The checks sit in lambdas, so a failure there would not tell which case was running without
    // this trace.
    SCOPED_TRACE(c.what);
    // Patches change the image in place, so a fresh bank is loaded per case.
    Bank b = Load();
    const int64_t voice = c.several ? b.several : b.single;
    const int64_t zone = voice + 284;
    c.patch(b.image, voice, zone);
    // Passed by reference and filled by the reader; starting at 0 lets the check below see that it
    // was set.
    int64_t samplePos = 0;
    const CKontaktStruct k = GetKZFromEOS(b.image, b.waveMap, voice, zone, samplePos, 0, 127, 0, 127);
    EXPECT_GT(samplePos, 0);
    EXPECT_GE(k.wInfo.SampleNum, 0);
    c.check(k);
  }
}

}  // namespace
