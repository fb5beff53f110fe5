// The Kurzweil zone of an assembled program rectangle: loop kinds, tuning against the sample's root,
// points from the stored block, stereo halves.
#include <gtest/gtest.h>

#include <functional>

#include "formats/kurzweil/krz_assembly.h"
#include "formats/kurzweil/krz_builder.h"
#include "formats/kurzweil/krz_file.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "samples/sampleinfo.h"
#include "support/test_support.h"
#include "zones/zone_krz.h"

using namespace velunor;

namespace {

// Builds a small Kurzweil image in memory, assembles its program into a zone grid and checks the
// zone that GetKZFromKurzweil makes from it. Assemble patches the header of sample 201 before the
// assembly runs, then returns image, grid and wave map together because the reader needs all
// three. A test may still change the image or the wave map after that, as the stereo test does,
// and the reader sees the change.
struct Assembled {
  ByteBuffer image;
  kurzweil::ZoneGrid grid;
  WaveMap waveMap{1, 4};
};

// One program over keys 12..127 playing sample 200 (and 201 after it), its header patched by the caller.
Assembled Assemble(const std::function<void(ByteBuffer&, int64_t)>& patch) {
  using namespace krztest;
  Assembled p;
  p.image = krztest::File({krztest::Program(1, "P", {Layer{}}), Keymap(1, {Table(201)}),
                           Sample(200, "First", false, 0, 49), Sample(201, "Tuned", false, 53, 149)},
                          150);
  // h is the offset of the sample's header, 12 bytes into the object body; the patches count from
  // it, with flags at h + 1, tuning at h + 4 and loop start at h + 16.
  const int64_t h = kurzweil::ObjectBody(p.image, kurzweil::FindKurzweilSample(p.image, 201)) + 12;
  patch(p.image, h);
  p.waveMap.Set(201, 0, "/x/Tuned.wav");
  p.waveMap.Set(201, 1, "Tuned");
  bool assigned = false, visited = false;
  const int64_t prog = kurzweil::FindKurzweilObject(p.image, kurzweil::kProgram, 1);
  int64_t body = kurzweil::ObjectBody(p.image, prog);
  kurzweil::AssemblyInputs in;
  in.sampleNames = &p.waveMap;
  in.targetType = ft::kFantom;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
  // void.
  EXPECT_TRUE(kurzweil::AssembleKurzweilProgram(asker, p.image, prog, body, p.grid, in, assigned, visited));
  EXPECT_TRUE(assigned);
  return p;
}

TEST(KurzweilZone, LoopTuningAndPointsFromTheBlock) {
  struct Case {
    const char* what;
    int flags, fine, loopStart;
    int32_t loopType, numLoops, coarse, fineTune, ls;
  } cases[] = {
      {"forward loop, in tune", 0x00, 0, 100, loopmode::kForward, 1, 0, 0, 50},
      {"no loop, one-shot bit", 0x81, 0, 100, loopmode::kOneShot, 0, 0, 0, 50},
      {"no loop", 0x80, 0, 100, loopmode::kNone, 0, 0, 0, 50},
      {"back and forth", 0x02, 0, 100, loopmode::kBackForth, 1, 0, 0, 50},
      {"250 cents sharp", 0x00, 250, 100, loopmode::kForward, 1, -2, -50, 50},
      {"loop start past the end", 0x00, 0, 400, loopmode::kForward, 1, 0, 0, 99},
  };
  // Stored points count from the start of sample memory, and the block begins at 50, so loop start
  // 100 becomes 50 and the end 149 becomes 99. A start of 400 is past the end and is held at 99. A
  // sample 250 cents sharp is tuned back by -2 semitones and -50 cents.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Assembled p = Assemble([&](ByteBuffer& b, int64_t h) {
      b[h + 1] = static_cast<uint8_t>(c.flags);
      PutBE(b, h + 4, c.fine, 2);
      PutBE(b, h + 16, c.loopStart);
    });
    const CKontaktStruct z = GetKZFromKurzweil(p.image, p.grid, p.waveMap, 0, 12, 127, 0, 127);
    EXPECT_EQ(z.wInfo.SampleNum, 0);
    EXPECT_EQ(z.SampleFileName, "/x/Tuned.wav");
    EXPECT_EQ(z.wInfo.LoopType, c.loopType);
    EXPECT_EQ(z.wInfo.numLoops, c.numLoops);
    EXPECT_EQ(z.wInfo.CoarseTune, c.coarse);
    EXPECT_EQ(z.wInfo.FineTune, c.fineTune);
    EXPECT_EQ(z.wInfo.RootKey, 60);
    // The block starts one word past the first sample's end (49): 3 words of pre-roll before the start.
    EXPECT_EQ(z.wInfo.SS, 3);
    EXPECT_EQ(z.wInfo.LS, c.ls);
    EXPECT_EQ(z.wInfo.LE, 99);
    EXPECT_EQ(z.wInfo.SE, 100);
  }
}

TEST(KurzweilZone, RightHalfOfAJoinedPairGivesNoZone) {
  for (const char* ending : {"-L", "-R"}) {
    Assembled p = Assemble([](ByteBuffer&, int64_t) {});
    const int64_t o = kurzweil::FindKurzweilSample(p.image, 201);
    // "Tuned" becomes "Tun-L" / "Tun-R"; the sample step wrote the pair as "Tun".
    p.image[o + 13] = static_cast<uint8_t>(ending[0]);
    p.image[o + 14] = static_cast<uint8_t>(ending[1]);
    p.waveMap.Set(201, 1, "Tun");
    const CKontaktStruct z = GetKZFromKurzweil(p.image, p.grid, p.waveMap, 0, 12, 127, 0, 127);
    if (ending[1] == 'L') {
      EXPECT_EQ(z.wInfo.SampleNum, 0);
      EXPECT_EQ(z.wInfo.Channels, 2);
      EXPECT_EQ(z.Pan, 0);
    } else {
      // The left half already gives a two-channel zone for the pair, so a zone for the right half
      // would sound it twice.
      EXPECT_LT(z.wInfo.SampleNum, 0);
    }
  }
}

}  // namespace
