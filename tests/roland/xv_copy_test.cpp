// Copying XV-5080 patches between .svd files, with the user samples they play.
#include <gtest/gtest.h>

#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svp_file.h"
#include "roland/xv_copy.h"
#include "samples/fileio.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::roland;
namespace fs = std::filesystem;

// An XV-5080 folder written by the output object: one patch of two zones over two samples.
fs::path XvFolder(const fs::path& root, const std::string& name, int samples) {
  const fs::path dir = root / name;
  std::string zones, list;
  for (int i = 0; i < samples; ++i) {
    // Each sample gets its own length (2000 frames, then 2500), so the WAV comparisons in the
    // tests can tell the files apart.
    list += std::string(i ? "," : "") + R"({"channels": 1, "rate": 44100, "frames": )" + std::to_string(2000 + 500 * i) +
            R"(, "amplitude": 0.5, "root": 60, "name": "S)" + std::to_string(i) + "\"}";
    // The key ranges touch without overlapping: zone 0 covers 21 to 60 and zone 1 covers 61 to
    // 108.
    zones += std::string(i ? "," : "") + R"({"sample": )" + std::to_string(i) + R"(, "loKey": )" +
             std::to_string(21 + 40 * i) + R"(, "hiKey": )" + std::to_string(60 + 48 * i) + "}";
  }
  const fs::path script = root / (name + ".json");
  testsupport::WriteText(script, R"({"target": 237, "samples": [)" + list + R"(], "objects": [{"name": ")" + name +
                                     R"(", "zones": [)" + zones + "]}]}");
  const auto r = testsupport::Probe({"cxv", script.string(), dir.string()});
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value. A failed probe is therefore reported here and the caller still gets the path.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return dir;
}

// Derives the number of records from the chunk's length in the directory, not from the count in
// its head: the 16-byte head is taken off and the rest divided by the record size, so a sample
// chunk of 112 bytes gives 2. The divisor fits only the partial and sample record chunks; the list
// chunks have 32-byte entries.
int64_t Count(const fs::path& svp, int chunk) {
  const ByteBuffer b = sfio::LoadWhole(svp);
  const auto d = ReadSvpDirectory(b);
  return (d[static_cast<size_t>(chunk)].length - 16) / (chunk == kSvpChunkPTP ? 128 : 48);
}

TEST(XVCopy, PatchBringsItsSamplesIntoTheFreeSlotOrTheChosenOne) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path a = XvFolder(dir.path(), "SRC", 2), b = XvFolder(dir.path(), "DST", 1);
  const fs::path srcSvd = a / "SRC.svd", dstSvd = b / "DST.svd";
  ASSERT_TRUE(fs::exists(srcSvd) && fs::exists(dstSvd));
  // Both counts are taken before the copy because the destination already holds records of its
  // own, and the checks below measure growth against them.
  const int64_t partialsBefore = Count(b / "Sample" / "Smpl_prm.svp", kSvpChunkPTP);
  const int64_t samplesBefore = Count(b / "Sample" / "Smpl_prm.svp", kSvpChunkSMP);

  // The list opens on the first free patch (002 after the destination's own patch); the default answer.
  SaveOption("RolandShowObjDestinationDialog", "1");
  ScriptedPrompter p;
  p.ExpectList("Select your XV-5080", 1);
  {
    PrompterAsker asker(p);
    // The result is 2 when the patch was copied and 1 when the list was cancelled, as the last
    // call of this test shows. The options are read anew in each call, so a preceding SaveOption
    // takes effect.
    ASSERT_EQ(CopyXVObject(srcSvd.string(), dstSvd.string(), 62, XVPatchOffset(0), RolandOptions::Current(), asker), 2);
  }
  const ByteBuffer dst = sfio::LoadWhole(dstSvd);
  EXPECT_EQ(UnpackSvdName(dst, XVPatchOffset(1)), "SRC");
  EXPECT_EQ(UnpackSvdName(dst, XVPatchOffset(0)), "DST");  // the used patch stays
  EXPECT_EQ(Count(b / "Sample" / "Smpl_prm.svp", kSvpChunkSMP), samplesBefore + 2);
  EXPECT_GT(Count(b / "Sample" / "Smpl_prm.svp", kSvpChunkPTP), partialsBefore);
  EXPECT_TRUE(fs::exists(b / "Sample" / "0002.wav"));
  EXPECT_TRUE(fs::exists(b / "Sample" / "0003.wav"));
  // The destination already owns 0001.wav, so the incoming files are renumbered after it: the
  // source's 0001 becomes 0002 and its 0002 becomes 0003.
  EXPECT_EQ(testsupport::ReadText(b / "Sample" / "0003.wav"), testsupport::ReadText(a / "Sample" / "0002.wav"));
  // Every key of the copy names a partial the destination now holds, past its own.
  for (int k = 0; k < kXVKeyCount; ++k) {
    // Key entries above zero are partial numbers counted from 1. Copied partials are appended, so
    // their numbers must exceed the old count; a lower one would make the copied patch play a
    // partial of the destination.
    const int32_t f = GetIntBE(dst, XVPatchOffset(1) + kXVKeyTableOffset + kXVKeyEntrySize * k);
    if (f > 0) {
      EXPECT_GT(f, partialsBefore) << k;
    }
  }
  // The lengths of the finishing pass are filled in.
  const auto svp = testsupport::Probe({"svp-dump", (b / "Sample" / "Smpl_prm.svp").string()});
  EXPECT_EQ(svp.out.find("\"length\":0,"), std::string::npos) << svp.out.substr(0, 800);

  // Without the dialog the next free patch is taken without asking; a cancelled list changes nothing.
  SaveOption("RolandShowObjDestinationDialog", "0");
  // Patches 001 and 002 are now taken, so this copy has to land in 003, which is index 2.
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(CopyXVObject(srcSvd.string(), dstSvd.string(), 62, XVPatchOffset(0), RolandOptions::Current(), asker), 2);
  EXPECT_EQ(UnpackSvdName(sfio::LoadWhole(dstSvd), XVPatchOffset(2)), "SRC");
  SaveOption("RolandShowObjDestinationDialog", "1");
  const std::string before = testsupport::ReadText(dstSvd);
  ScriptedPrompter cancel;
  cancel.ExpectList("", -1);
  PrompterAsker asker2(cancel);
  EXPECT_EQ(CopyXVObject(srcSvd.string(), dstSvd.string(), 62, XVPatchOffset(0), RolandOptions::Current(), asker2), 1);
  // Compares the whole file, so even a partial write before the cancel would show. EXPECT_TRUE
  // keeps a failure from printing two binary files.
  EXPECT_TRUE(testsupport::ReadText(dstSvd) == before);
}

}  // namespace

namespace {

TEST(XVPackage, APatchPackedAndImportedBringsItsSamples) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path a = XvFolder(dir.path(), "SRC", 2), b = XvFolder(dir.path(), "DST", 1);
  ByteBuffer pkg;
  // The package is built in memory from the source folder. The import below receives only this
  // buffer and the destination path, so the samples it writes must have travelled inside the
  // package.
  BuildXVObjectPackage((a / "SRC.svd").string(), XVPatchOffset(0), 62, pkg);
  EXPECT_EQ(pkg[0], 0);
  EXPECT_EQ(pkg[1], 1);
  EXPECT_EQ(GetWordBE(pkg, 4), 2);  // both samples
  const int64_t samplesBefore = Count(b / "Sample" / "Smpl_prm.svp", kSvpChunkSMP);
  ScriptedPrompter p;
  // No list is scripted here: the import picks the free patch itself and only reports that it has
  // finished.
  p.ExpectMessage("DONE!", kOK);
  PrompterAsker asker(p);
  ASSERT_EQ(ImportXVObjectPackage((b / "DST.svd").string(), pkg, asker), 2);
  const ByteBuffer dst = sfio::LoadWhole(b / "DST.svd");
  // The destination's own patch stays at index 0 and the imported one goes into the next free
  // place.
  EXPECT_EQ(UnpackSvdName(dst, XVPatchOffset(0)), "DST");
  EXPECT_EQ(UnpackSvdName(dst, XVPatchOffset(1)), "SRC");
  EXPECT_EQ(Count(b / "Sample" / "Smpl_prm.svp", kSvpChunkSMP), samplesBefore + 2);
  // Both files are compared with their sources, which shows that the audio survives packing
  // unchanged and that the two samples keep their order when renumbered.
  EXPECT_EQ(testsupport::ReadText(b / "Sample" / "0002.wav"), testsupport::ReadText(a / "Sample" / "0001.wav"));
  EXPECT_EQ(testsupport::ReadText(b / "Sample" / "0003.wav"), testsupport::ReadText(a / "Sample" / "0002.wav"));
}

}  // namespace
