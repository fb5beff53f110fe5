// Reality sample extraction from a bank laid out here.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/reality/reality_extract.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;

namespace {

// A bank with the given wavesamples (name, frames), 16-bit mono data counting up from the sample index.
fs::path MakeBank(const fs::path& dir, const std::vector<std::pair<std::string, int>>& waves, size_t cutTo = 0) {
  // The buffer starts out as zeros, so fields not set below read as zero and a name's terminating
  // byte needs no write of its own.
  ByteBuffer b(20000);
  // Positions given to L count from one, as do those with a written-out - 1; D and the stored
  // offsets count from zero.
  auto L = [&](int64_t pos, int64_t v) { PutLE(b, pos - 1, v); };
  const int64_t B = 600, A = 700, C = 800;
  L(585, B);
  L(B + 213, A);
  L(B + 245, C);
  L(A + 69, static_cast<int64_t>(waves.size()));
  // The reader gets here by a chain: byte 584 leads to B, and B holds the offsets of A, with the
  // number of wavesamples, and of C. The records start at 872 and must end before the sample data
  // at 3000.
  int64_t R = C + 72, D = 3000;
  for (size_t i = 0; i < waves.size(); ++i) {
    const auto& [name, frames] = waves[i];
    // The stored name length includes the terminating zero, and the fields after the name shift
    // with it: for "Kick" n is 5, so the data offset is at R + 38.
    const int64_t n = static_cast<int64_t>(name.size()) + 1;
    L(R + 5, n);
    for (size_t k = 0; k < name.size(); ++k) b[R + 9 - 1 + static_cast<int64_t>(k)] = static_cast<uint8_t>(name[k]);
    L(R + n + 33, D);
    L(R + n + 45, 10);
    L(R + n + 49, frames - 5);
    L(R + n + 69, 22050);
    L(R + n + 73, frames);
    b[R + n + 77 - 1] = 1;
    b[R + n + 81 - 1] = 48;
    b[D] = 2;
    // Each wavesample starts 1000 higher than the one before, so data taken from the wrong one
    // would show.
    for (int f = 0; f < frames; ++f) PutIntLE(b, D + 8 + 2 * f, static_cast<int64_t>(i * 1000 + f));
    D += 8 + 2 * frames + 16;
    R += n + 108;
  }
  // Cut last, so that the records still promise data the file no longer holds.
  if (cutTo) b.resize(cutTo);
  fs::path p = dir / "bank.bnk";
  sfio::ReplaceFile(p, b.span());
  return p;
}

TEST(RealityExtract, WavesamplesBecomeWavFilesInsideTheDestination) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir, out;
  fs::path bank = MakeBank(dir.path(), {{"Kick.wav", 100}, {"Snare", 80}, {"../Evil", 50}});
  SampleNameTable table(3, 2);
  std::string dest = out.path().string();
  int32_t target = ft::kWav;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(reality::ExtractRealitySamples(asker, bank.string(), dest, table, target, false, ExtractOptions::Number(0)),
            kExtractWritten);
  // Column 1 holds the bare name and column 0 the full path; a stored ".wav" is removed first and
  // not doubled.
  EXPECT_EQ(table.Get(0, 1), "Kick");
  EXPECT_EQ(table.Get(0, 0), (out / "Kick.wav").string());
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo((out / "Snare.wav").string(), r));
  EXPECT_EQ(r.SE, 80);
  EXPECT_EQ(r.SampleRate, 22050);
  EXPECT_TRUE(HasLoop(r));
  EXPECT_EQ(r.LS, 10);
  EXPECT_EQ(fs::path(table.Get(2, 0)).parent_path(), out.path());  // "../Evil" stays inside
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "Evil.wav"));
}

TEST(RealityExtract, SkipLeavesAnExistingFileAndTruncatedDataIsSkipped) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir, out;
  testsupport::WriteText(out / "Snare.wav", "mine");
  // Kick's data start at 3000, Snare's at 3224 and Long's at 3408. Long needs 8 + 6000 bytes up to
  // 9416, beyond the cut at 7000, while the other two fit.
  fs::path bank = MakeBank(dir.path(), {{"Kick", 100}, {"Snare", 80}, {"Long", 3000}}, 7000);
  ScriptedPrompter p;
  PrompterAsker asker(p);
  // The answer has to be scripted before the extraction, which asks the question partway through.
  p.ExpectVexaBox("Snare.wav exists. Overwrite?", tfc::kSkip);
  SampleNameTable table(3, 2);
  std::string dest = out.path().string();
  int32_t target = ft::kWav;
  // One written file is enough for this result, even though another was skipped and a third left
  // out.
  ASSERT_EQ(reality::ExtractRealitySamples(asker, bank.string(), dest, table, target, false, ExtractOptions::Number(0)),
            kExtractWritten);
  EXPECT_EQ(testsupport::ReadText(out / "Snare.wav"), "mine");
  EXPECT_TRUE(fs::exists(out / "Kick.wav"));
  EXPECT_FALSE(fs::exists(out / "Long.wav"));  // its data run past the end of the file
}

}  // namespace

namespace {

// Another target: each WAV is converted beside itself into the target's format with the same samples.
TEST(RealityExtract, OtherTargetsGetConvertedCopies) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir, out;
  fs::path bank = MakeBank(dir.path(), {{"Kick", 100}});
  SampleNameTable table(1, 2);
  std::string dest = out.path().string();
  int32_t target = ft::kAif;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(reality::ExtractRealitySamples(asker, bank.string(), dest, table, target, false, ExtractOptions::Number(0)),
            kExtractWritten);
  SampleInfo r;
  // GetWAVInfo reads the AIFF file as well, so the same fields can be checked.
  ASSERT_TRUE(GetWAVInfo((out / "Kick.aif").string(), r));
  EXPECT_EQ(r.SE, 100);
  EXPECT_EQ(r.SampleRate, 22050);
  const ByteBuffer b = sfio::LoadWhole(out / "Kick.aif");
  // Frame 7 of the first wavesample holds 7. Bytes left in WAV order would read as 0x0700, which
  // is 1792.
  EXPECT_EQ(GetIntBE(b, r.DataStart + 2 * 7), 7);  // big-endian samples
}

}  // namespace
