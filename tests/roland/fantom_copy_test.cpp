// Copying a Fantom patch between .svd files: numbering of multisamples and samples, stereo right halves,
// refusals that change nothing, and the untouched source.
#include <gtest/gtest.h>

#include "cxv_harness.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "roland/fantom_copy.h"

using namespace cxvtest;
using namespace velunor;
using namespace velunor::roland;

namespace {

// Copies one patch from an archive's .svd file to the one on a card and reads the result back from
// disk. The fixture writes both sides as real files before each test and leaves gaps in the
// destination's numbering, so each expected number follows from what was taken. KeyWord reads one
// 6-byte key entry of a multisample, numbered from 1: the left sample's number is at offset 2, the
// right one's at 4, or 0 for mono. The refusal test compares whole files, and the last test calls
// the helper routines on their own.
int32_t KeyWord(const ByteBuffer& svd, int ms, int key, int off) {
  return GetWordBE(svd, FantomMultisampleOffset(svd, ms - 1) + kFantomMultisampleKeyOffset + 6 * key + off);
}

class FantomCopy : public FantomFixture {
 protected:
  // A source archive (fans0001.svd, smpl0001/) and a destination card.
  void SetUp() override {
    FantomFixture::SetUp();
    Card();
    srcRoot = dir / "arch";
    EnsureArchiveRoot(srcRoot);
    srcSvd = srcRoot / "Snd" / "fans0001.svd";
    BuildEmptySvdImage(src, ft::kFantom);
    std::string n = "STRINGS";
    // Slots count from 0, so index 11 is the patch the first test asks for as 012:STRINGS.
    PackSvdName(src, FantomPatchOffset(src, 11), n);
    SetTone(src, 11, 0, 7);
    SetTone(src, 11, 1, 9);
    SetTone(src, 11, 2, 7);  // the same multisample twice: copied once
    SetKey(src, 7, 60, 1, 0);   // mono smpl0001
    SetKey(src, 7, 61, 2, 3);   // stereo smpl0002 (+ 0003)
    SetKey(src, 9, 40, 4, 0);   // mono smpl0004
    testsupport::WriteBytes(srcSvd, src.vec());
    const fs::path smpl = srcRoot / "smpl0001";
    FantomSample(smpl, 1);
    FantomSample(smpl, 2, 2);
    FantomSample(smpl, 4);
    // The destination's patches play multisamples 1, 2 and 4; its folder holds one stereo sample.
    ByteBuffer d = Load(Snd() / "fans.svd");
    // With slots 0 to 2 renamed, index 3 is the first one a copy can take.
    for (int p = 0; p < 3; ++p) {
      std::string used = "USED";
      PackSvdName(d, FantomPatchOffset(d, p), used);
    }
    SetTone(d, 0, 0, 1);
    SetTone(d, 1, 0, 2);
    SetTone(d, 2, 0, 4);
    testsupport::WriteBytes(Snd() / "fans.svd", d.vec());
    FantomSample(Smpl(), 1, 2);
  }
  fs::path srcRoot, srcSvd;
  ByteBuffer src;
};

TEST_F(FantomCopy, MultisamplesAndSamplesTakeFreeNumbers) {
  const auto before = testsupport::ReadBytes(srcSvd);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(CopyFantomPatchByName(srcSvd, Snd() / "fans.svd", "012:STRINGS", kFantomItemPatch, asker), 3);
  EXPECT_EQ(testsupport::ReadBytes(srcSvd), before);
  const ByteBuffer d = Load(Snd() / "fans.svd");
  const int64_t p = FantomPatchOffset(d, 3);
  EXPECT_EQ(GetSvdName(d, p), "STRINGS");
  auto ms = [&](int t) { return Param(d, p + kFantomToneOffset + kFantomToneSize * t, 74); };
  // With 1, 2 and 4 taken, source multisample 7 becomes 3 and 9 becomes 5; tone 2 played 7 as well
  // and so shares 3.
  EXPECT_EQ(ms(0), 3);
  EXPECT_EQ(ms(1), 5);
  EXPECT_EQ(ms(2), 3);
  // Destination folder: smpl0001 stereo (1-2); the copies are 3 (mono), 4-5 (stereo), 6 (mono).
  EXPECT_EQ(KeyWord(d, 3, 60, 2), 3);
  EXPECT_EQ(KeyWord(d, 3, 60, 4), 0);
  EXPECT_EQ(KeyWord(d, 3, 61, 2), 4);
  EXPECT_EQ(KeyWord(d, 3, 61, 4), 5);  // right = left + 1
  EXPECT_EQ(KeyWord(d, 5, 40, 2), 6);
  // A stereo sample has one file, under its left number, so 5 is taken without a file of its own.
  for (int n : {3, 4, 6}) EXPECT_TRUE(fs::exists(Smpl() / ("smpl" + Four(n) + ".wav"))) << n;
  EXPECT_FALSE(fs::exists(Smpl() / "smpl0005.wav"));
  int32_t last = 0;
  GetNextFantomSampleNumber(Smpl().string(), last, 10, {});
  EXPECT_EQ(last, 6);
}

TEST_F(FantomCopy, RefusalsChangeNothing) {
  const auto dest = testsupport::ReadBytes(Snd() / "fans.svd");
  {
    ScriptedPrompter pr;
    pr.ExpectMessage("Only patches", kOK);
    PrompterAsker asker(pr);
    EXPECT_EQ(CopyFantomPatch(srcSvd, Snd() / "fans.svd", 11, kFantomItemPerformance, asker), -1);
  }
  // With no slot left named INIT PATCH the copy has nowhere to go, though multisamples are still
  // free.
  ByteBuffer full = Load(Snd() / "fans.svd");
  for (int q = 3; q < kFantomPatchCount; ++q) {
    std::string used = "USED";
    PackSvdName(full, FantomPatchOffset(full, q), used);
  }
  testsupport::WriteBytes(Snd() / "fans.svd", full.vec());
  {
    ScriptedPrompter pr;
    pr.ExpectMessage("no patch named INIT PATCH", kOK);
    PrompterAsker asker(pr);
    EXPECT_EQ(CopyFantomPatch(srcSvd, Snd() / "fans.svd", 11, kFantomItemPatch, asker), -1);
  }
  EXPECT_EQ(testsupport::ReadBytes(Snd() / "fans.svd"), full.vec());
  // Every multisample in use.
  testsupport::WriteBytes(Snd() / "fans.svd", dest);
  ByteBuffer busy = Load(Snd() / "fans.svd");
  // Four tones per patch: multisample 1 goes to patch 100, tone 1, and 128 to patch 132, tone 0.
  // Slot 3 is free again, so only the multisamples can cause the refusal.
  for (int m = 1; m <= 128; ++m) SetTone(busy, 100 + m / 4, m % 4, m);
  testsupport::WriteBytes(Snd() / "fans.svd", busy.vec());
  {
    ScriptedPrompter pr;
    pr.ExpectMessage("Every multisample", kOK);
    PrompterAsker asker(pr);
    EXPECT_EQ(CopyFantomPatch(srcSvd, Snd() / "fans.svd", 11, kFantomItemPatch, asker), -1);
  }
  EXPECT_EQ(testsupport::ReadBytes(Snd() / "fans.svd"), busy.vec());
  // Number 3 is the first a copied sample would get, so the refusal must come before the samples
  // are copied.
  EXPECT_FALSE(fs::exists(Smpl() / "smpl0003.wav"));
}

TEST(FantomCopyRoutines, PatchNumbersAndInitSlots) {
  EXPECT_EQ(GetPatchNumberFromName("12:STRINGS"), 12);
  // Without a usable number before the colon the result is 120; five digits count as unusable too.
  for (const char* n : {"STRINGS", ":STRINGS", "12345:X", "AB:X", ""}) EXPECT_EQ(GetPatchNumberFromName(n), 120) << n;
  ByteBuffer img;
  BuildEmptySvdImage(img, ft::kFantom);
  for (int p = 0; p < 5; ++p) {
    // Slot 2 only begins with the name searched for and must be passed over.
    std::string n = p == 4 ? "INIT PATCH" : p == 2 ? "INIT PATCH 2" : "X";
    PackSvdName(img, FantomPatchOffset(img, p), n);
  }
  EXPECT_EQ(FindFantomInitSlot(img, ft::kFantomPatch), 4);
  EXPECT_EQ(FindFantomInitSlot(img, 999), -1);
}

}  // namespace
