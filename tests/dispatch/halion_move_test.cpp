// A HALion sample dragged onto a program of the same file: the chunk moves under that program and the file
// is replaced whole.
#include <gtest/gtest.h>

#include "dispatch/distributor.h"
#include "dispatch_fixtures.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetype_codes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using testsupport::TempDir;
namespace fs = std::filesystem;

ByteBuffer ChunkOf(const char* id, int64_t length, int64_t samples, int64_t programs) {
  ByteBuffer c(static_cast<size_t>(length));
  for (int i = 0; i < 4; ++i) PutLE(c, i, id[i], 1);
  PutBE(c, 4, length - 8, 4);
  PutBE(c, 16, samples, 4);
  PutBE(c, 20, programs, 4);
  return c;
}

TEST(HalionMove, SampleMovesUnderAProgramBehindIt) {
  testsupport::ScopedHome home;
  const dispatchtest::FreshDrop freshDrop;
  TempDir d;
  // root (60): samples at 2108 and 2172, program A at 2236.
  ByteBuffer image(size_t{60});
  image.append(ChunkOf("HaPa", 2048, 2, 1));
  image.append(ChunkOf("HaSm", 64, 0, 0));
  image.append(ChunkOf("HaSm", 64, 0, 0));
  image.append(ChunkOf("HaPa", 2048, 0, 0));
  const fs::path file = d / "kit.fxp";
  testsupport::WriteBytes(file, image.vec());
  State().view.items.push_back({"Sample 1", 0, "2108", true});
  CDirectory source, dest;
  source.Path = file.string();
  source.FileType = ft::kHalionProgram;
  dest.Path = file.string();
  dest.FileType = ft::kHalionFolder;
  dest.FileLoc = 2236;
  ScriptedPrompter prompter;
  std::string tree = (file / "Sample 1").string(), text = "Sample 1";
  bool single = true;
  PrompterAsker asker(prompter);
  EXPECT_EQ(TDistributor(asker, source, dest, tree, text, single), dr::kFinished);
  const ByteBuffer after(testsupport::ReadBytes(file));
  ASSERT_EQ(after.size(), image.size());
  EXPECT_EQ(GetBE(after, 60 + 16, 4), 1);            // the root keeps one sample
  EXPECT_EQ(GetBE(after, 2172 + 16, 4), 1);          // A, moved down by 64, holds the other
  EXPECT_EQ(after.Slice(2172 + 2048, 4).ToString(), "HaSm");
  EXPECT_TRUE(prompter.asked().empty());
}

}  // namespace
