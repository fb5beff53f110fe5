// Back-and-forth loop compensation through velunor-probe on instruments made by make_ensoniq.py.
#include <gtest/gtest.h>

#include "formats/ensoniq/ensoniq_efe.h"
#include "formats/ensoniq/ensoniq_layout.h"
#include "formats/ensoniq/ensoniq_loops.h"
#include "foundation/error.h"
#include "foundation/names.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;
using testsupport::Probe;

namespace {

class EnsoniqLoops : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  // The kind names both the instrument to generate and the file, so asking for the same kind again
  // rewrites that file.
  std::string Make(const std::string& kind) {
    const std::string out = (dir / (kind + ".efe")).string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "inst", out, kind});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // Runs the compensation in a separate process and writes beside the input, with .out added. The
  // input stays as it was, and the tests compare the two files.
  ByteBuffer Bidi(const std::string& in) {
    const std::string out = in + ".out";
    const auto r = Probe({"ensoniq-bidi", in, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ByteBuffer(testsupport::ReadBytes(out));
  }
};

}  // namespace

TEST_F(EnsoniqLoops, LoopIsMirroredAndEverythingBehindItMoves) {
  const std::string in = Make("bidi");
  const ByteBuffer before(testsupport::ReadBytes(in));
  const ByteBuffer after = Bidi(in);
  const int64_t w = WavesampleOffset(after, 1);
  // The rebuilt wavesample keeps its place, which lets the checks below use w in both images.
  ASSERT_EQ(w, WavesampleOffset(before, 1));
  EXPECT_EQ(after[w + 238], 2);
  EXPECT_EQ(GetEnsoniqSampleAddress(after, w + 256), 1000);
  // The loop ran from 1000 to 1100. Samples 0 to 1,100 stay and 99 mirrored ones follow, so the
  // last index is 1100 + 99 = 1199. Neither turning point is repeated, since playback jumps from
  // 1,001 back to 1,000.
  EXPECT_EQ(GetEnsoniqSampleAddress(after, w + 264), 1199);
  // The sample end follows the loop end, as nothing is kept behind the loop.
  EXPECT_EQ(GetEnsoniqSampleAddress(after, w + 248), 1199);
  EXPECT_EQ(GetEnsoniqLength(after, w), 2688);  // 288 + 1,200 samples, whole sixteens
  // The kept data, then samples 1,099 down to 1,001.
  EXPECT_EQ(after.Slice(w + 288, 2202), before.Slice(w + 288, 2202));
  for (int k = 0; k < 99; ++k)
    ASSERT_EQ(GetWordBE(after, w + 288 + 2202 + 2 * k), GetWordBE(before, w + 288 + 2 * (1099 - k))) << k;
  // The next wavesample and the effect block move by the growth (2,688 - 2,496) and are intact.
  const int64_t growth = 192;
  const int64_t w2 = WavesampleOffset(before, 2);
  EXPECT_EQ(WavesampleOffset(after, 2), w2 + growth);
  EXPECT_EQ(after.Slice(w2 + growth, 288 + 128), before.Slice(w2, 288 + 128));
  EXPECT_EQ(GetEnsoniqPointer(after, 1156), GetEnsoniqPointer(before, 1156) + growth);
  EXPECT_EQ(LayerOffset(after, 0), LayerOffset(before, 0));  // before the wavesample: kept
  // A growth of 192 bytes is not a whole block, so the image has to be padded again after the
  // move.
  EXPECT_EQ(after.size() % 512, 0u);
  EXPECT_EQ(CheckEnsoniqFileImage(after), "");
  EXPECT_EQ(Probe({"ensoniq-check", in + ".out"}).out, "");
}

TEST_F(EnsoniqLoops, CopiesFollowTheirRebuiltSourceAndOtherImagesStayAsTheyAre) {
  const ByteBuffer after = Bidi(Make("copy"));
  // The copy has number 1, ahead of its source, so its mode and addresses have to follow whatever
  // the order of the numbers.
  const int64_t copy = WavesampleOffset(after, 1);
  EXPECT_EQ(after[copy + 238], 2);
  EXPECT_EQ(GetEnsoniqSampleAddress(after, copy + 264), 1199);
  EXPECT_EQ(GetEnsoniqSampleAddress(after, copy + 248), 1199);

  const std::string plain = Make("plain");
  Bidi(plain);
  EXPECT_EQ(testsupport::Run({"cmp", plain, plain + ".out"}).exitCode, 0);

  // Loops the rebuild cannot use keep mode 3 and leave the image unchanged.
  const ByteBuffer bidi(testsupport::ReadBytes(Make("bidi")));
  const int64_t w = WavesampleOffset(bidi, 1);
  struct Case {
    const char* name;
    int32_t ls, le;
  };
  // The data holds (2,496 - 288) / 2 = 1,104 samples, so 1104 is one past the last index. From
  // 1099 to 1100 there is no sample between the turning points, which leaves nothing to mirror.
  for (const Case& c : {Case{"end past the data (1,104 samples with the padding)", 1000, 1104}, Case{"start at the end", 1100, 1100},
                        Case{"start after the end", 1100, 1000}, Case{"one-sample loop", 1099, 1100}}) {
    ByteBuffer b = bidi;
    PutEnsoniqSampleAddress(b, w + 256, c.ls);
    PutEnsoniqSampleAddress(b, w + 264, c.le);
    // Taken after the addresses are changed, so the comparison covers only what the call does.
    const ByteBuffer kept = b;
    EXPECT_EQ(CompensateEnsoniqBidirectionalLoops(b), 0) << c.name;
    EXPECT_EQ(b, kept) << c.name;
  }
  ByteBuffer past = bidi;
  // A length running past the end of the image throws, unlike the unusable loops above, which are
  // skipped with 0. The buffer must still be untouched after the throw.
  PutEnsoniqLength(past, w, 0x7FFFF0);
  const ByteBuffer kept = past;
  EXPECT_THROW(CompensateEnsoniqBidirectionalLoops(past), Error);
  EXPECT_EQ(past, kept);
}
