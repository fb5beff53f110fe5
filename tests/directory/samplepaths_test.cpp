// Where a list item's sample lies: the path rules by icon and node type, stereo partners, the Roland pair
// spacing, the Ensoniq copy chain on a self-referencing file, and the instrument references that are
// searched for or offered for fixing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "directory/samplepaths.h"
#include "foundation/bytebuffer.h"
#include "foundation/names.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/textfields.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// The selected item goes first into listed, ahead of the others among which a stereo partner is
// looked for. The query keeps a pointer to node, so the node must live until the resolve call is
// over; a temporary in the same full expression does.
SampleQuery Query(int icon, const std::string& text, const std::string& tag, const CDirectory& node,
                  std::vector<SampleListItem> others = {}, const std::string& nodeText = "node") {
  SampleQuery q;
  q.item = {icon, text, tag};
  q.listed = std::move(others);
  q.listed.insert(q.listed.begin(), q.item);
  q.node = &node;
  q.nodeText = nodeText;
  return q;
}

CDirectory Node(const std::string& path, int32_t type, int32_t fileLoc = 0, int32_t parentLoc = 0) {
  CDirectory d;
  d.Path = path;
  d.FileType = type;
  d.FileLoc = fileLoc;
  d.ParentLoc = parentLoc;
  return d;
}

// source, location and offset are expected for refused rows too: the Akai program row wants false
// together with source "650" and location 5.
struct Row {
  const char* name;
  int icon;
  std::string text, tag;
  CDirectory node;
  std::string nodeText;
  bool result;
  std::string source;
  double location;
  int32_t offset;
};

}  // namespace

TEST(ResolveSamplePath, RulesByIconAndNodeType) {
  // The node decides how a tag becomes a position. Akai adds ParentLoc: 5 + 100 = 105. E-mu splits
  // the tag into 512-byte blocks: 1300 = 2 * 512 + 276, so a bank at 4000 gives block 4002, offset
  // 276, while a preset counts from ParentLoc 500 and gives 502. Kurzweil takes the block from
  // FileLoc, 300, and the tag 44 as offset. For Unity and type 317, tag 7 becomes 6; for Emulator
  // X, tag 2 names the file SL003.
  const std::vector<Row> rows = {
      {"ReCycle II node", 19, "x", "12", Node("/s/loop.rx2", 234), "loop.rx2", true, "/s/loop.rx2", 12, 0},
      {"ReCycle item", 63, "loop.rcy", "3", Node("/s", 254), "s", true, "/s/loop.rcy", -1, 0},
      {"SoundFont sample", 77, "Piano", "4096", Node("/s/gm.sf2", 206), "gm.sf2", true, "/s/gm.sf2", 4096, 0},
      {"Akai sample in a folder", 31, "KICK", "5", Node("/s/PROG", 0, 0, 100), "PROG", true, "/s/PROG/KICK", 105, 0},
      {"Akai sample of a Pulsar program", 31, "KICK", "5", Node("/s/p.pul", 201), "p.pul", true, "/s/KICK.s", 5, 0},
      {"Akai sample on a device", 31, "KICK", "5", Node("650\\VOL\\PROG", 34, 0, 2000), "PROG", true, "650\\VOL\\PROG", 2005, 0},
      {"Akai sample in an image", 31, "KICK", "5", Node("{/i/a.img}\\VOL", 99, 0, 7), "VOL", true, "{/i/a.img}", 12, 0},
      {"Akai program is no sample", 30, "PROG", "5", Node("650\\VOL", 99), "VOL", false, "650", 5, 0},
      {"SampleTank sample", 84, "bass", "9", Node("/s/bass.stw", 0), "bass.stw", true, "/s/bass.sti", 9, 0},
      {"Kurzweil sample on a device", 75, "VIOLIN", "44", Node("704\\VOL", 0, 300), "VOL", true, "704", 300, 44},
      {"E-mu bank sample", 38, "Snare", "1300", Node("770\\F\\BANK", 44, 4000), "BANK", true, "770", 4002, 276},
      {"E-mu preset sample", 38, "Snare", "1300", Node("770\\F\\B\\P", 41, 9, 500), "P", true, "770", 502, 276},
      {"Emulator X bank", 38, "Snare", "2", Node("/s/Kit.exb", 303), "Kit.exb", true, "/s/SamplePool/KitSL003.ebl", 292, 0},
      {"audio CD track is never previewed", 19, "Track 02", "2", Node("/dev/sr0", 360), "Audio Cd", false, "/dev/sr0", 1, 0},
      {"Unity bank", 19, "s1", "7", Node("/s/b.uni", 270), "b.uni", true, "/s/b.uni", 6, 0},
      {"type 317 file", 19, "s1", "7", Node("/s/b.z2v", 317), "b.z2v", true, "/s/b.z3v", 6, 0},
      {"SFZ region", 19, "c4.wav", "3", Node("/s/kit.sfz", 345), "kit.sfz", true, "/s/c4.wav", 3, 0},
      {"Yamaha A volume", 19, "s", "7", Node("/s/VOL", 362), "VOL", true, "/s/VOL/smpl/F007", 512, 0},
      {"plain file of no kind", 19, "readme", "0", Node("/s", 254), "s.txt", false, "", 0, 0},
      {".svd set: beside the set", 19, "Piano.wav", "7", Node("/x/y/SET.svd", 237), "SET.svd", true, "/x/y/smpl0007.wav", 0, 0},
      {".svd set fans.svd: the shared folder above", 19, "Piano.wav", "7", Node("/x/y/fans.svd", 237), "fans.svd", true,
       "/x/smpl/smpl0007.wav", 0, 0},
      {"unknown icon", 12, "x", "1", Node("/s", 0), "s", false, "", 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SampleLocation out;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    EXPECT_EQ(ResolveSamplePath(asker, Query(r.icon, r.text, r.tag, r.node, {}, r.nodeText), out), r.result);
    EXPECT_EQ(out.source, r.source);
    EXPECT_EQ(out.location, r.location);
    EXPECT_EQ(out.offset, r.offset);
    // No other item is listed in these queries, so there is no partner to find and its location
    // stays -1.
    EXPECT_EQ(out.partnerLocation, -1);
  }
}

TEST(ResolveSamplePath, StereoPartnersByNameAndIcon) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // ParentLoc 100 is added to the partner's tag just as to the item's own: KICK R with tag 9 lies
  // at 109.
  const CDirectory akai = Node("/s/PROG", 0, 0, 100);
  // A partner has the same icon and the same name but for the L or R at its end, alone or in
  // brackets, in either letter case.
  struct Case {
    const char* name;
    std::string text;
    SampleListItem other;
    double partner;
  } cases[] = {
      {"L finds R", "KICK L", {31, "KICK R", "9"}, 109},
      {"R finds L, any case", "KICK R", {31, "kick l", "3"}, 103},
      {"(R) finds (L)", "PAD(R)", {31, "PAD(L)", "4"}, 104},
      {"another icon is no partner", "KICK L", {30, "KICK R", "9"}, -1},
      {"no channel letter", "KICK", {31, "KICKR", "9"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleLocation out;
    ASSERT_TRUE(ResolveSamplePath(asker, Query(31, c.text, "5", akai, {c.other}), out));
    EXPECT_EQ(out.partnerLocation, c.partner);
    const std::string request = PreviewRequest(out, akai.FileType);
    // A request is source, type, location and offset, joined by three bars; a partner adds its
    // location and offset and two more bars.
    EXPECT_EQ(std::count(request.begin(), request.end(), '|'), c.partner == -1 ? 3 : 5) << request;
  }
  SampleLocation out;
  ASSERT_TRUE(ResolveSamplePath(asker, Query(31, "KICK L", "5", akai, {{31, "KICK R", "9"}}), out));
  EXPECT_EQ(PreviewRequest(out, 0), "/s/PROG/KICK L|0|105|0|109|0");
}

TEST(ResolveSamplePath, RolandPairsLie48BytesApart) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const CDirectory bank = Node("650\\VOL", 5);
  const std::string left = "STRINGS SECTN  L", right = "STRINGS SECTN  R";
  // The L or R must be the 16th character for the pair rule to apply; the 15-character names at
  // the end of the test find no partner although they match otherwise.
  ASSERT_EQ(left.size(), 16u);
  struct Case {
    const char* name;
    std::string text, other, tag;
    double location, partnerLocation;
    int32_t offset, partnerOffset;
  } cases[] = {
      // 470 + 48 crosses into the next block: the partner is at offset 6 there, not 518.
      {"left channel", left, right, "470", 0, 1, 470, 6},
      // 550 - 48 falls back into the block before: offset 502 there.
      {"right channel", right, left, "550", 1, 0, 38, 502},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleLocation out;
    // The partner is listed with tag "0" and is still expected 48 bytes from the selected item, so
    // its place is worked out from the item's tag and not from its own. For the right channel, 550
    // is block 1, offset 38.
    ASSERT_TRUE(ResolveSamplePath(asker, Query(44, c.text, c.tag, bank, {{44, c.other, "0"}}), out));
    EXPECT_EQ(out.source, "650");
    EXPECT_EQ(out.location, c.location);
    EXPECT_EQ(out.offset, c.offset);
    EXPECT_EQ(out.partnerLocation, c.partnerLocation);
    EXPECT_EQ(out.partnerOffset, c.partnerOffset);
  }
  SampleLocation out;
  ASSERT_TRUE(ResolveSamplePath(asker, Query(44, "STRINGS SECT  L", "470", bank, {{44, "STRINGS SECT  R", "0"}}), out));
  EXPECT_EQ(out.partnerLocation, -1) << "a 15-character name has no partner";
}

TEST(ResolveSamplePath, EnsoniqCopyChainIsFollowedAndALoopEnds) {
  testsupport::TempDir dir;
  // A wavesample header at byte 1024 (length word 288) copies wavesample n; the instrument's pointer table
  // at block 0 (entry n at byte 132 + 4n) says where that one lies.
  struct Case {
    const char* name;
    int copies;          // n at byte 34 of the header
    int32_t target;      // pointer of entry n
    double location;
    int32_t offset;
  } cases[] = {
      {"one link to a plain wavesample", 1, 1552, 3, 16},
      {"a copy of itself stops at the repeat", 0, 1024, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Eight blocks of 512 bytes. In the first case entry 1 at byte 136 points to 1552 = 3 * 512 +
    // 16, so block 3, offset 16. In the second, entry 0 at byte 132 points back to 1024 = 2 * 512,
    // and following it without noticing the repeat would go on forever.
    ByteBuffer image(4096);
    // Just the header at 1024 gets the length word 288; none is written at 1552, which is where
    // the chain ends.
    PutEnsoniqLength(image, 1024, 288);
    image[1024 + 34] = uint8_t(c.copies);
    PutEnsoniqPointer(image, 132 + 4 * c.copies, c.target);
    const fs::path file = dir / "inst.img";
    testsupport::WriteBytes(file, std::vector<uint8_t>(image.data(), image.data() + image.size()));
    CDirectory node = Node("{" + file.string() + "}\\VOL\\INST", 1, 0);
    SampleLocation out;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    EXPECT_TRUE(ResolveSamplePath(asker, Query(37, "WS 1", "1024", node), out));
    EXPECT_EQ(out.source, "{" + file.string() + "}");
    EXPECT_EQ(out.location, c.location);
    EXPECT_EQ(out.offset, c.offset);
  }
}

TEST(ResolveSamplePath, HalionSampleMissingOffersTheFix) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::vector<uint8_t> v(200, 0);
  const std::string missing = (dir / "gone.wav").string();
  // The tag 60 is the position of the sample's entry and its path starts 16 bytes on, at 76. The
  // zeros behind it end the string, so the path has to stay below 124 bytes.
  std::memcpy(v.data() + 60 + 16, missing.data(), missing.size());
  testsupport::WriteBytes(dir / "p.fxp", v);
  const CDirectory node = Node((dir / "p.fxp").string(), 251);
  ScriptedPrompter prompts;
  prompts.ExpectMessage("The reference on \"gone.wav\" does not exist; do you want to fix all references in p.fxp?", kNo);
  SampleLocation out;
  PrompterAsker asker(prompts);
  EXPECT_FALSE(ResolveSamplePath(asker, Query(19, "gone.wav", "60", node, {}, "p.fxp"), out));
  EXPECT_EQ(prompts.remaining(), 0u);

  // Once the file exists the same query succeeds, with no further question scripted. Eight zero
  // bytes are enough, so existence counts here and not the content.
  testsupport::WriteBytes(dir / "gone.wav", std::vector<uint8_t>(8, 0));
  EXPECT_TRUE(ResolveSamplePath(asker, Query(19, "gone.wav", "60", node, {}, "p.fxp"), out));
  EXPECT_EQ(out.source, missing);
}

TEST(ResolveSamplePath, ExsSampleFoundElsewhereAsksBeforeRewriting) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  testsupport::WriteBytes(dir / "kick.wav", std::vector<uint8_t>(64, 0));
  // A sample chunk at 0: little-endian, data size 336 at 4, name at 20, folder at 164.
  std::vector<uint8_t> v(420, 0);
  v[0] = 1;
  v[3] = 3;
  v[4] = 0x50;
  v[5] = 1;
  std::memcpy(v.data() + 20, "kick.wav", 8);
  const std::string oldFolder = "/nowhere/old/";
  std::memcpy(v.data() + 164, oldFolder.data(), oldFolder.size());
  const fs::path exs = dir / "kit.exs";
  testsupport::WriteBytes(exs, v);
  const CDirectory node = Node(exs.string(), 225);
  SaveOption("CatalogDisk", "0");
  // No has to come first: it leaves kit.exs as it was, so the second pass meets the same wrong
  // folder. After Yes the reference is right and there would be nothing to ask about.
  for (const int answer : {kNo, kYes}) {
    SCOPED_TRACE(answer == kYes ? "Yes" : "No");
    ScriptedPrompter prompts;
    prompts.ExpectMessage("This sample is improperly referenced", answer);
    SampleLocation out;
    PrompterAsker asker(prompts);
    // The sample is found beside the instrument and used with either answer; the answer decides
    // whether the folder in the file is rewritten.
    EXPECT_TRUE(ResolveSamplePath(asker, Query(19, "kick.wav", "0", node, {}, "kit.exs"), out));
    EXPECT_EQ(out.source, (dir / "kick.wav").string());
    const auto now = testsupport::ReadBytes(exs);
    // Read up to the first null, so a rewritten folder has to carry its own terminator for the
    // comparison to hold.
    const std::string folder(reinterpret_cast<const char*>(now.data()) + 164);
    EXPECT_EQ(folder, answer == kYes ? dir.path().string() + "/" : oldFolder);
  }
}

TEST(ReadEmuSampleName, FollowsTheBanksClusterChain) {
  testsupport::TempDir dir;
  const std::string script = (testsupport::FixturesDir() / "make_emu.py").string();
  const std::string img = (dir / "disk.img").string(), bank = (dir / "esi.bank").string();
  ASSERT_EQ(testsupport::Run({"python3", script, "disk", img}).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"python3", script, "esi", bank}).exitCode, 0);
  // "ESi Frag" starts at block 280 (cluster 5) and goes on in cluster 8: a position in its second cluster
  // lies in cluster 8, not in the cluster that follows 5 on the disk.
  CDirectory node = Node("{" + img + "}\\Banks\\ESi Frag", 40, 280);
  ByteBuffer want;
  const auto bytes = testsupport::ReadBytes(bank);
  want = ByteBuffer(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(ReadEmuSampleName(asker, node, 11365).substr(0, 8), "Low Tone");
  // The tag is a position within the bank, so the expected text is read at the same position of
  // the bank written as a plain file. 11365 lies in the first cluster; 33000 lies in the second
  // and is the one that needs the chain.
  for (const double tag : {11365.0, 33000.0}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(ReadEmuSampleName(asker, node, tag), BytesToText(want, int64_t(tag), 16));
  }
  EXPECT_EQ(ReadEmuSampleName(asker, Node("{" + (dir / "none.img").string() + "}\\B", 40, 280), 100), "");
}

namespace {

// A Reason NN-XT zone's sample: the REFE chunk at the item's tag leads to the file (here by its relative
// path); a sample that is gone offers the fix.
TEST(ResolveSamplePath, ReasonSampleByItsReferenceChunk) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "Samples");
  testsupport::WriteBytes(dir / "Samples" / "Kick.wav", std::vector<uint8_t>(64, 0));
  const std::string patch = (dir / "kit.sxt").string();
  // The reference holds the path in parts, Samples and Kick.wav, which lead from the folder of
  // kit.sxt to the file made above.
  const auto made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sxt.py").string(), "make", patch,
                                      R"({"refs": [{"steps": 0, "rel": ["Samples", "Kick.wav"], "name": "Kick.wav"}],
                                          "items": [1]})"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const CDirectory node = Node(patch, 278);
  SampleLocation out;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_TRUE(ResolveSamplePath(asker, Query(19, "Kick.wav", "24", node, {}, "kit.sxt"), out));  // the chunk at 24
  EXPECT_EQ(out.source, (dir / "Samples" / "Kick.wav").string());

  fs::remove(dir / "Samples" / "Kick.wav");
  ScriptedPrompter prompts;
  prompts.ExpectMessage("The reference on \"Kick.wav\" does not exist; do you want to fix all references in kit.sxt?", kNo);
  // The first asker is bound to the batch prompter, so the question about the missing file needs a
  // second one to reach the scripted prompter. out still holds the earlier result, so the return
  // value is what is checked.
  PrompterAsker scoped(prompts);
  EXPECT_FALSE(ResolveSamplePath(scoped, Query(19, "Kick.wav", "24", node, {}, "kit.sxt"), out));
  EXPECT_EQ(prompts.remaining(), 0u);
}

}  // namespace
