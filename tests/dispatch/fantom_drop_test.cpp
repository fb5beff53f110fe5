// A Fantom patch dragged from one .svd onto another .svd node: the dispatcher copies it with its samples
// to the next free numbers and the patch into a free slot, and returns the patch-copy code.
#include <gtest/gtest.h>

#include "../roland/cxv_harness.h"
#include "foundation/filetype_codes.h"
#include "dispatch/distributor.h"
#include "dispatch/drop.h"
#include "dispatch_fixtures.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "roland/fantom_copy.h"

namespace {

using namespace cxvtest;
using namespace velunor;
using namespace velunor::dispatch;
using namespace velunor::roland;

class FantomDrop : public FantomFixture {};

TEST_F(FantomDrop, PatchCopiedBetweenTwoSvdFiles) {
  Card();
  const fs::path srcRoot = dir / "arch";
  roland::EnsureArchiveRoot(srcRoot);
  const fs::path srcSvd = srcRoot / "Snd" / "fans0001.svd";
  ByteBuffer src;
  BuildEmptySvdImage(src, ft::kFantom);
  std::string name = "STRINGS";
  PackSvdName(src, FantomPatchOffset(src, 11), name);
  SetTone(src, 11, 0, 7);
  SetKey(src, 7, 60, 1, 0);  // mono smpl0001
  SetKey(src, 7, 61, 2, 3);  // stereo smpl0002 + 0003
  testsupport::WriteBytes(srcSvd, src.vec());
  FantomSample(srcRoot / "smpl0001", 1);
  FantomSample(srcRoot / "smpl0001", 2, 2);
  // The destination's first patch is in use and its folder holds one stereo sample.
  ByteBuffer d = Load(Snd() / "fans.svd");
  std::string used = "USED";
  PackSvdName(d, FantomPatchOffset(d, 0), used);
  SetTone(d, 0, 0, 1);
  testsupport::WriteBytes(Snd() / "fans.svd", d.vec());
  FantomSample(Smpl(), 1, 2);

  const dispatchtest::FreshDrop freshDrop;
  State().DragFileType = roland::kFantomItemPatch;
  CDirectory source, dest;
  source.Path = srcSvd.string();
  source.FileType = ft::kFantom;
  dest.Path = (Snd() / "fans.svd").string();
  dest.FileType = ft::kFantom;
  ScriptedPrompter prompter;
  std::string tree = DragPathOf(source, "012:STRINGS", ""), text = "012:STRINGS";
  bool single = true;
  PrompterAsker asker(prompter);
  EXPECT_EQ(TDistributor(asker, source, dest, tree, text, single), dr::kFantomPatchCopied);
  EXPECT_TRUE(prompter.asked().empty());
  const ByteBuffer after = Load(Snd() / "fans.svd");
  EXPECT_EQ(GetSvdName(after, FantomPatchOffset(after, 1)), "STRINGS");
  // smpl0001-0002 are taken: the copies are 3 (mono) and 4-5 (stereo).
  EXPECT_TRUE(fs::exists(Smpl() / "smpl0003.wav"));
  EXPECT_TRUE(fs::exists(Smpl() / "smpl0004.wav"));
  EXPECT_FALSE(fs::exists(Smpl() / "smpl0005.wav"));
}

}  // namespace
