// Reason NN-XT patches: REFE chunks built by tests/fixtures/make_sxt.py read into paths, chunks written
// here read back by the same script and by the reader, replacing a chunk fixes the patch sizes, the zone
// items step by their kind, and damaged fields are errors rather than reads past the patch.
#include "formats/reason/reason.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/error.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
namespace ts = testsupport;
namespace fs = std::filesystem;

// Builds Reason patches from JSON with a Python script, so that the C++ reader and writer are
// checked against separate code. CREFEChunk parses the file reference at a given offset, works out
// its paths and writes it back, while ReadReasonPatchBody finds the zone items behind the
// references. The first reference chunk starts at byte 24 in these patches, which is why the tests
// pass that number throughout.
ByteBuffer MakePatch(const ts::TempDir& dir, const std::string& spec, const std::string& name = "p.sxt") {
  const fs::path out = dir / name;
  const auto r = ts::Run({"python3", (ts::FixturesDir() / "make_sxt.py").string(), "make", out.string(), spec});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ByteBuffer(ts::ReadBytes(out));
}

// Prints the references as the script reads them. Tests search this text for fragments, so they
// depend on its key order and spacing.
std::string ReadBack(const fs::path& file) {
  const auto r = ts::Run({"python3", (ts::FixturesDir() / "make_sxt.py").string(), "refe", file.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

TEST(ReasonRefe, ReadsTheStoredPaths) {
  ts::TempDir dir;
  struct Case {
    const char* what;
    std::string spec, patch, relative, absolute, kind;
  };
  // From /data/a/b two steps up lead to /data, and the parts are added there. A volume name ending
  // in (D_) stands for drive D:, from which a relative path is worked out if the patch is on that
  // drive. A volume kind of 20 is read as 15.
  const Case cases[] = {
      {"two steps up", R"J({"refs":[{"steps":2,"rel":["Samples","Kick.wav"],"name":"Kick.wav"}]})J",
       "/data/a/b/p.sxt", "..\\..\\Samples\\Kick.wav", "/data/Samples/Kick.wav", "15"},
      {"absolute only", R"J({"refs":[{"abs":["Audio Disk (D_)","Audio","Kick.wav"],"kind":3,"name":"Kick.wav"}]})J",
       "D:\\Patches\\Drums\\p.sxt", "..\\..\\Audio\\Kick.wav", "D:\\Audio\\Kick.wav", "3"},
      {"volume kind out of range", R"J({"refs":[{"abs":["X (D_)","Kick.wav"],"kind":20,"name":"Kick.wav"}]})J",
       "", "", "D:\\Kick.wav", "15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ByteBuffer patch = MakePatch(dir, c.spec);
    CREFEChunk r;
    r.InitREFEChunk(patch, 24, c.patch);
    EXPECT_EQ(r.RelativePath(), c.relative);
    EXPECT_EQ(r.SampleName(), "Kick.wav");
    EXPECT_EQ(r.VolumeKind(), c.kind);
    if (c.relative.empty()) {
      EXPECT_EQ(r.AbsolutePath(), c.absolute);
    } else {
      // Setting the relative path works out the absolute one anew, which must lead back to the
      // same file. The copy leaves r as it was read.
      CREFEChunk copy = r;
      copy.SetRelativePath(c.relative);
      EXPECT_EQ(copy.AbsolutePath(), c.absolute);
    }
  }
}

TEST(ReasonRefe, NoPathFallsBackToThePatchFolder) {
  ts::TempDir dir;
  const ByteBuffer patch = MakePatch(dir, R"J({"refs":[{"name":"Snare.wav"}]})J");
  const std::string patchPath = (dir / "p.sxt").string();
  CREFEChunk r;
  r.InitREFEChunk(patch, 24, patchPath);
  // Without a stored path the absolute path is the folder alone; the sample name is added when the
  // reference is resolved.
  EXPECT_EQ(r.AbsolutePath(), dir.path().string());
  EXPECT_EQ(ResolveREFESamplePath(r, patchPath), (dir / "Snare.wav").string());

  r.SetSampleName("Other.wav");
  EXPECT_EQ(r.SampleName(), "Snare.wav") << "the name follows the path only";
  r.SetAbsolutePath((dir / "Samples" / "Hat.wav").string());
  EXPECT_EQ(r.SampleName(), "Hat.wav");
  // The relative form uses backslashes even when the path set was a host path.
  EXPECT_EQ(r.RelativePath(), "Samples\\Hat.wav");
}

TEST(ReasonRefe, NamesNeverLeaveThePatchFolder) {
  ts::TempDir dir;
  const ByteBuffer patch = MakePatch(dir, R"J({"refs":[{"name":"../../etc/passwd"}]})J");
  const std::string patchPath = (dir / "p.sxt").string();
  CREFEChunk r;
  r.InitREFEChunk(patch, 24, patchPath);
  // Just the last part of the stored name is used, so the steps up and "etc" are dropped and the
  // result stays beside the patch.
  EXPECT_EQ(ResolveREFESamplePath(r, patchPath), (dir / "passwd").string());
}

TEST(ReasonRefe, WrittenChunksReadBack) {
  ts::TempDir dir;
  ByteBuffer patch = MakePatch(dir, R"J({"refs":[{"name":"Kick.wav"}],"items":[1]})J");
  const std::string patchPath = (dir / "p.sxt").string();
  CREFEChunk r;
  r.InitREFEChunk(patch, 24, patchPath);

  // A host path goes into the relative section only.
  r.SetAbsolutePath((dir / "Samples" / "Kick.wav").string());
  int64_t pos = 24;
  r.WriteREFE(patch, pos, true);
  ts::WriteBytes(dir / "host.sxt", std::vector<uint8_t>(patch.data(), patch.data() + patch.size()));
  std::string out = ReadBack(dir / "host.sxt");
  EXPECT_NE(out.find(R"J("rel": ["Samples", "Kick.wav"], "abs": null, "steps": 0, "name": "Kick.wav")J"), std::string::npos) << out;

  // A drive path gets the absolute section, its volume kind clamped as stored.
  const ByteBuffer drive = MakePatch(dir, R"J({"refs":[{"abs":["X (D_)","Audio","Kick.wav"],"kind":20,"name":"Kick.wav"}]})J",
                                     "d.sxt");
  CREFEChunk d;
  d.InitREFEChunk(drive, 24, "");
  // This chunk's content has an odd length, so one byte is added to keep the next chunk on an even
  // offset. The big-endian length at byte 4 leaves out both the 8 header bytes and that pad.
  const ByteBuffer built = d.BuildREFE();
  EXPECT_EQ(built.size() % 2, 0u);
  EXPECT_EQ(static_cast<size_t>(GetBE(built, 4, 4)) + 8 + 1, built.size()) << "the pad byte is not counted";
  ByteBuffer again = drive;
  // Set afresh for each write, so the test does not depend on what WriteREFE leaves in it.
  pos = 24;
  d.WriteREFE(again, pos, true);
  ts::WriteBytes(dir / "drive.sxt", std::vector<uint8_t>(again.data(), again.data() + again.size()));
  out = ReadBack(dir / "drive.sxt");
  EXPECT_NE(out.find(R"J("kind": 15)J"), std::string::npos) << out;
  EXPECT_NE(out.find(R"J("Audio", "Kick.wav"])J"), std::string::npos) << out;

  // A chunk written here reads and writes back byte for byte.
  CREFEChunk back;
  back.InitREFEChunk(again, 24, "");
  EXPECT_EQ(back.AbsolutePath(), "D:\\Audio\\Kick.wav");
  const ByteBuffer rebuilt = back.BuildREFE();
  EXPECT_EQ(std::vector<uint8_t>(rebuilt.data(), rebuilt.data() + rebuilt.size()),
            std::vector<uint8_t>(built.data(), built.data() + built.size()));
}

TEST(ReasonRefe, ReplacingAChunkFixesTheSizes) {
  ts::TempDir dir;
  ByteBuffer patch = MakePatch(dir, R"J({"refs":[{"name":"Kick0001.wav"},{"name":"Snare.wav"}],"items":[1,0]})J");
  const ByteBuffer longer = MakePatch(dir, R"J({"refs":[{"steps":1,"rel":[],"name":"Kick0001long.wav"}]})J", "l.sxt");
  CREFEChunk r;
  r.InitREFEChunk(longer, 24, "");
  // The chunk at 24 has its length at 28 and takes 60 bytes in all. Its replacement takes 72, so
  // everything behind it moves by 12.
  ASSERT_EQ(GetBE(patch, 28, 4) + 8, 60);
  ASSERT_EQ(r.BuildREFE().size(), 72u);
  // Both enclosing lengths are read before the write, since each has to grow by the same 12 bytes.
  const int32_t form = GetBE(patch, 4, 4), container = GetBE(patch, 16, 4);
  int64_t pos = 24;
  r.WriteREFE(patch, pos, true);
  EXPECT_EQ(GetBE(patch, 4, 4), form + 12);
  EXPECT_EQ(GetBE(patch, 16, 4), container + 12);
  std::vector<std::string> paths;
  std::vector<int64_t> offsets;
  ListREFEChunks(patch, (dir / "p.sxt").string(), paths, offsets);
  ASSERT_EQ(offsets.size(), 2u);
  // The second reference starts right after the longer chunk, at 96 instead of 84.
  EXPECT_EQ(offsets[1], 24 + 72);
  ReasonPatchBody body;
  EXPECT_TRUE(ReadReasonPatchBody(patch, body)) << "the BODY chunk is still found behind the longer chunk";
}

TEST(ReasonRefe, SameFileListedOnce) {
  ts::TempDir dir;
  const ByteBuffer patch = MakePatch(dir, R"J({"refs":[{"name":"Kick.wav"},{"steps":0,"rel":["Kick.wav"],"name":"Kick.wav"}]})J");
  ts::WriteBytes(dir / "Kick.wav", {0});
  std::vector<std::string> paths;
  std::vector<int64_t> offsets;
  ListREFEChunks(patch, (dir / "p.sxt").string(), paths, offsets);
  // Duplicates are merged in the paths but not in the offsets, so the two lists cannot be indexed
  // together.
  EXPECT_EQ(paths, std::vector<std::string>{(dir / "Kick.wav").string()});
  EXPECT_EQ(offsets.size(), 2u);
}

TEST(ReasonBody, ZoneItemsStepByKind) {
  ts::TempDir dir;
  ByteBuffer patch = MakePatch(dir, R"J({"items":[1,0,1]})J");
  ReasonPatchBody body;
  ASSERT_TRUE(ReadReasonPatchBody(patch, body));
  EXPECT_EQ(body.recordCount, 1);
  EXPECT_EQ(body.zoneCount, 3);
  EXPECT_EQ(body.zoneStart, body.body + 38);
  // An item of kind 1 takes 11 bytes and one of kind 0 a single byte, so the kinds 1, 0, 1 start
  // at 0, 11 and 12. A wrong step would misplace all later items.
  EXPECT_EQ(body.items, (std::vector<int64_t>{body.itemStart, body.itemStart + 11, body.itemStart + 12}));
  EXPECT_EQ(FindReasonZoneItem(patch, body.itemStart, 2), body.itemStart + 12);
  int32_t sample = -1;
  EXPECT_TRUE(GetReasonZoneSample(patch, body.itemStart, sample, 2));
  EXPECT_EQ(sample, 2);
  sample = -1;
  // The middle item is of kind 0 and names no sample; the call returns false and leaves the
  // caller's value alone.
  EXPECT_FALSE(GetReasonZoneSample(patch, body.itemStart, sample, 1));
  EXPECT_EQ(sample, -1);

  // Bytes behind the items stay; BODY and FORM grow to cover them.
  const size_t before = patch.size();
  patch.resize(before + 6);
  ASSERT_TRUE(CloseReasonPatchBody(patch));
  // Both lengths leave out their own 8 header bytes: FORM counts from the start of the file, BODY
  // from its own chunk.
  EXPECT_EQ(GetBE(patch, 4, 4), static_cast<int32_t>(patch.size()) - 8);
  EXPECT_EQ(GetBE(patch, body.body + 4, 4), static_cast<int32_t>(patch.size() - static_cast<size_t>(body.body)) - 8);

  patch.resize(static_cast<size_t>(body.itemStart) + 5);  // inside the first item
  // Two outcomes are accepted: the read is refused, or it does not claim three items that all
  // start inside the shortened patch.
  EXPECT_FALSE(ReadReasonPatchBody(patch, body) && body.items.size() == 3 && body.items[2] + 1 <= int64_t(patch.size()));
}

TEST(ReasonRefe, DamagedFieldsAreErrors) {
  ts::TempDir dir;
  const ByteBuffer good = MakePatch(dir, R"J({"refs":[{"steps":0,"rel":["Samples","Kick.wav"],"name":"Kick.wav"}]})J");
  struct Case {
    const char* what;
    int64_t at;
    int32_t value;
  };
  // The fields are big-endian four-byte numbers that follow one another in the chunk: steps at 19,
  // part count at 23, first text length at 27.
  const Case cases[] = {
      {"part count past the end", 24 + 23, 0x7FFFFFFF},
      {"text length past the end", 24 + 27, 0x10000000},
      {"negative step count", 24 + 19, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps the damage to one field at a time.
    ByteBuffer bad = good;
    PutBE(bad, c.at, c.value, 4);
    CREFEChunk r;
    EXPECT_THROW(r.InitREFEChunk(bad, 24, ""), Error);
  }
  ByteBuffer cut = good;
  // 30 bytes end in the middle of the chunk's length field, which covers bytes 28 to 31, so not
  // even the header can be read.
  cut.resize(30);
  CREFEChunk r;
  EXPECT_THROW(r.InitREFEChunk(cut, 24, ""), Error);
}

}  // namespace
