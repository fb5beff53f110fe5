// Program assembly into the zone grid: key and velocity ranges, slots, runs of equal entries, base samples,
// the stereo rule for the second keymap, multi-level keymaps and the target's placement rule.
#include <gtest/gtest.h>

#include "formats/kurzweil/krz_assembly.h"
#include "formats/kurzweil/krz_file.h"
#include "formats/kurzweil/krz_read.h"
#include "foundation/files.h"
#include "foundation/objectbuffers.h"
#include "foundation/prompts.h"
#include "krz_builder.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::kurzweil;
using namespace krztest;

namespace {

// The grid's cells hold byte offsets into the file, so the two are kept together and a test can
// look up what a cell points at.
struct Assembled {
  ByteBuffer file;
  ZoneGrid grid;
  bool ok = true, assigned = false, visited = false;
};

// Assembles the object at offset 32, where File puts the program when it is listed first. The body
// is looked up in a.file, since the parameter has been moved from by then.
Assembled Assemble(Prompter& prompter, ByteBuffer file, int slots = 16, AssemblyInputs in = {}) {
  Assembled a{std::move(file), ZoneGrid(slots)};
  int64_t body = ObjectBody(a.file, 32);
  PrompterAsker asker(prompter);
  a.ok = AssembleKurzweilProgram(asker, a.file, 32, body, a.grid, in, a.assigned, a.visited);
  return a;
}

// Gives the offset of a keymap entry: 28 bytes into the object's body, then three bytes per entry,
// so entry 12 lies at body + 64.
int64_t EntryOf(const ByteBuffer& f, int keymapId, int index) {
  return ObjectBody(f, FindKurzweilObject(f, kKeymap, keymapId)) + 28 + 3 * index;
}

TEST(KurzweilAssembly, KeysAreLimitedAndEntriesFollowTheTranspose) {
  BatchPrompter batch;
  Layer l;
  Assembled a = Assemble(batch, File({Program(1, "P", {l}), Keymap(1, {Table(200)}), Sample(200, "S", false)}));
  ASSERT_TRUE(a.assigned && a.visited);
  // Entry 0 belongs to key 12 when the transpose is zero, so the keys below it get nothing.
  EXPECT_TRUE(a.grid.at(64, 11, 0).empty());
  const ZoneCell& c = a.grid.at(64, 12, 0);
  EXPECT_EQ(c.sample, 200);
  EXPECT_EQ(c.entry, EntryOf(a.file, 1, 0));  // key 12 uses entry 0
  EXPECT_EQ(c.keymap, 1);
  EXPECT_EQ(c.method, 3);
  EXPECT_EQ(c.body, ObjectBody(a.file, 32));
  EXPECT_EQ(c.layer, FindKurzweilSegment(a.file, c.body, 9));
  EXPECT_FALSE(a.grid.at(0, 127, 0).empty());
}

// The layer bits hold two three-bit numbers in steps of 16 velocities. 41 is 5 * 8 + 1: the low
// end is 5 * 16 = 80, and the high end lies one step below the top, 127 - 16 = 111. In the third
// case the two bytes act as signed offsets: 0xF6 is -10 and gives 64 - 10 = 54, 0xEC is -20 and
// gives 127 - 20 = 107.
TEST(KurzweilAssembly, VelocityRangesFromTheLayerBits) {
  BatchPrompter batch;
  struct Case { int bits, b7, b1, b11, lo, hi; } cases[] = {
      {0, 0, 0, 0, 0, 127}, {41, 0, 0, 0, 80, 111}, {0, 130, 0xF6, 0xEC, 54, 107}};
  for (const Case& c : cases) {
    Layer l;
    l.velBits = c.bits, l.b7 = c.b7, l.b1 = c.b1, l.b11 = c.b11;
    Assembled a = Assemble(batch, File({Program(1, "P", {l}), Keymap(1, {Table(200)}), Sample(200, "S", false)}));
    for (int v = 0; v < 128; ++v)
      EXPECT_EQ(!a.grid.at(v, 60, 0).empty(), v >= c.lo && v <= c.hi) << c.bits << " velocity " << v;
  }
}

// Five layers cover the same keys and velocities but the grid has four slots, so the fifth raises
// the question. Yes keeps the four placed layers and goes on; No makes the assembly return false.
TEST(KurzweilAssembly, OverlappingLayersTakeSlotsAndAFullGridAsks) {
  const std::vector<Layer> five(5, Layer{});
  ScriptedPrompter script;
  script.ExpectMessage("Too many Layers in \"Five\" (5). Continue assembling on this KeyMap?", kYes);
  Assembled a = Assemble(script, File({Program(1, "Five", five), Keymap(1, {Table(200)}), Sample(200, "S", false)}), 4);
  EXPECT_TRUE(a.ok);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(a.grid.at(10, 60, s).sample, 200) << s;
  // Nothing left in the script proves that the question was really put.
  EXPECT_EQ(script.remaining(), 0u);
  ScriptedPrompter no;
  no.ExpectMessage("Too many Layers", kNo);
  EXPECT_FALSE(Assemble(no, File({Program(1, "Five", five), Keymap(1, {Table(200)}), Sample(200, "S", false)}), 4).ok);
}

TEST(KurzweilAssembly, RunsOfEqualEntriesShareTheFirstKeysEntry) {
  BatchPrompter batch;
  // Entries change every 12 keys: keys 12-23 name entry 0, keys 24-35 entry 12.
  Assembled a =
      Assemble(batch, File({Program(1, "P", {Layer{}}), Keymap(1, {Table(200, 12)}), Sample(200, "S", false)}));
  for (int k = 12; k < 24; ++k) EXPECT_EQ(a.grid.at(0, k, 0).entry, EntryOf(a.file, 1, 0)) << k;
  // Key 30, for example, reads entry 30 - 12 = 18, but its cell names entry 12, where the run of
  // equal entries begins.
  for (int k = 24; k < 36; ++k) EXPECT_EQ(a.grid.at(0, k, 0).entry, EntryOf(a.file, 1, 12)) << k;
}

TEST(KurzweilAssembly, NegativeTransposeStaysInsideTheTable) {
  BatchPrompter batch;
  Layer l;
  l.transpose = -5;  // key 12 would read entry -5
  Assembled a = Assemble(batch, File({Program(1, "P", {l}), Keymap(1, {Table(200, 12)}), Sample(200, "S", false)}));
  // Entry -5 would lie before the table, so the index is held at 0.
  EXPECT_EQ(a.grid.at(0, 12, 0).entry, EntryOf(a.file, 1, 0));
  EXPECT_EQ(a.grid.at(0, 30, 0).entry, EntryOf(a.file, 1, 12));  // key 30 reads entry 13; its run starts at 12
}

TEST(KurzweilAssembly, BaseSampleFillsEveryKeyWithTheLowKeysEntry) {
  BatchPrompter batch;
  Layer l;
  l.lo = 40, l.hi = 50;
  Assembled a = Assemble(batch, File({Program(1, "P", {l}), Keymap(1, {Table(0)}, 300), Sample(300, "B", false)}));
  for (int k = 40; k <= 50; ++k) {
    EXPECT_EQ(a.grid.at(0, k, 0).sample, 300);
    // The table names no sample, so the keymap's base sample 300 is used. All eleven keys carry
    // the entry of the layer's low key, 40 - 12 = 28, rather than one each.
    EXPECT_EQ(a.grid.at(0, k, 0).entry, EntryOf(a.file, 1, 28)) << k;
  }
  EXPECT_TRUE(a.grid.at(0, 51, 0).empty());
}

TEST(KurzweilAssembly, SecondKeymapOnlyWhenTheFirstWasNotAllStereo) {
  BatchPrompter batch;
  for (bool stereo : {true, false}) {
    Layer l;
    l.two = true, l.first = 1, l.second = 2;
    Assembled a = Assemble(batch, File({Program(1, "P", {l}), Keymap(1, {Table(200)}), Keymap(2, {Table(201)}),
                                 Sample(200, "A", stereo), Sample(201, "B", false)}));
    EXPECT_EQ(a.grid.at(0, 60, 0).sample, 200);
    // A stereo sample in the first keymap already brings both channels, so the second slot stays
    // empty, which reads as -1. With a mono sample the second keymap fills it.
    EXPECT_EQ(a.grid.at(0, 60, 1).sample, stereo ? -1 : 201) << stereo;
    if (!stereo) {
      // The second keymap's id is 2 and yet the cell holds 0, so this field cannot be read as an
      // object id.
      EXPECT_EQ(a.grid.at(0, 60, 1).keymap, 0);
    }
  }
}

TEST(KurzweilAssembly, MultiLevelKeymapsGiveEachLevelItsTable) {
  BatchPrompter batch;
  std::vector<std::vector<std::pair<int, int>>> tables;
  // Each of the eight tables covers 16 velocities, so the change from table 3 to table 4 falls at
  // velocity 64.
  for (int l = 0; l < 8; ++l) tables.push_back(Table(l < 4 ? 200 : 201));
  Layer layer;
  layer.velBits = 0x08 | 0x01;  // velocities 16..111
  Assembled a = Assemble(batch, File({Program(1, "P", {layer}), Keymap(1, tables), Sample(200, "Soft", false),
                               Sample(201, "Loud", false)}));
  // The layer's own range still cuts the levels: table 0 would serve velocity 15 and table 7
  // velocity 112, but both lie outside 16 to 111.
  EXPECT_TRUE(a.grid.at(15, 60, 0).empty());
  EXPECT_EQ(a.grid.at(16, 60, 0).sample, 200);
  EXPECT_EQ(a.grid.at(63, 60, 0).sample, 200);
  EXPECT_EQ(a.grid.at(64, 60, 0).sample, 201);
  EXPECT_EQ(a.grid.at(111, 60, 0).sample, 201);
  EXPECT_TRUE(a.grid.at(112, 60, 0).empty());
}

TEST(KurzweilAssembly, PlacementByTarget) {
  BatchPrompter batch;
  const ByteBuffer f = File({Program(1, "P", {Layer{}}), Keymap(1, {Table(200)}), Sample(200, "Used   ", false)});
  SampleNameTable names(1000, 3);
  AssemblyInputs other{&names, nullptr, 198};
  EXPECT_FALSE(Assemble(batch, f, 16, other).assigned);  // no extracted name for sample 200
  names.Set(200, 1, "Used");
  // The inputs hold a pointer to the name table, so the name set just before is seen without
  // building them again.
  EXPECT_TRUE(Assemble(batch, f, 16, other).assigned);
  const std::vector<std::string> used{"Used"};
  // A sample whose name is already in the list is not placed. Trailing spaces do not count, so
  // "Used   " in the file matches "Used", but upper and lower case do.
  EXPECT_FALSE(Assemble(batch, f, 16, AssemblyInputs{nullptr, &used, 202}).assigned);
  EXPECT_TRUE(IsNameInList({"A ", "Used"}, "Used  "));
  EXPECT_FALSE(IsNameInList({"used"}, "Used"));
  EXPECT_FALSE(IsNameInList({}, "Used"));
}

TEST(KurzweilAssembly, MissingKeymapsSamplesAndSkippedLayersLeaveKeysEmpty) {
  BatchPrompter batch;
  Layer skipped;
  skipped.b13 = 10;
  Assembled a = Assemble(
      batch, File({Program(1, "P", {skipped, Layer{}}), Keymap(1, {Table(150)}), Sample(150, "ROM", false)}));
  // The second layer is not skipped, so it is sample 150 that leaves the grid empty, although the
  // file has an object with that number.
  EXPECT_FALSE(a.assigned);
  Assembled b = Assemble(batch, File({Program(1, "P", {Layer{}}), Keymap(2, {Table(200)}), Sample(200, "S", false)}));
  EXPECT_FALSE(b.assigned);
  // Without keymap 1 no key is reached at all, so visited stays false as well.
  EXPECT_FALSE(b.visited);
}

TEST(KurzweilOneProgram, StereoSamplesKeepBothChannelsInTheirOwnCopies) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // Sample 201 is stereo: channel 0 at words 100..199, channel 1 at 200..299; sample 200 at 0..99.
  ByteBuffer f = File({Program(1, "Solo", {Layer{}}), Keymap(1, {Table(201)}), Sample(200, "Unused", false, 0, 99),
                       Sample(201, "Wide", true, 100, 199)},
                      300);
  const int64_t data = GetBE(f, 4);
  // Each word holds 1000 plus its own position, so a value read back later tells where it came
  // from.
  for (int64_t w = 0; w < 300; ++w) PutBE(f, data + 2 * w, 1000 + w, 2);
  const std::string path = (dir / "solo.krz").string();
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(SaveFile(asker, path, f));
  ByteBuffer image;
  int32_t location = 0;
  int64_t offset = 32;
  ASSERT_EQ(ReadKurzweilObject(asker, "", path, image, path, location, offset), 2);
  EXPECT_EQ(offset, 32);
  EXPECT_EQ(image.Slice(0, 11).ToString(), "Solo    KRZ");
  // The name block sits in front of the image and shifts what follows, so it has to go before
  // object and data offsets are used.
  ASSERT_TRUE(RemoveNameBlock(image));
  EXPECT_EQ(FindKurzweilSample(image, 200), 0);
  const int64_t s = FindKurzweilSample(image, 201);
  ASSERT_GT(s, 0);
  ASSERT_EQ(KurzweilChannelCount(image, s), 2);
  const int64_t base = GetBE(image, 4);
  // Only the 200 words of the stereo sample remain of the 300; sample 200 is not used by the
  // program and goes with its data.
  EXPECT_EQ(static_cast<int64_t>(image.size()), base + 2 * 200);
  for (int c = 0; c < 2; ++c) {
    // The channel headers are 32 bytes each and start 12 bytes into the body, with the start
    // position at 8 and the end at 20.
    const int64_t h = ObjectBody(image, s) + 12 + 32 * c;
    const int64_t start = GetDWordBE(image, h + 8), end = GetDWordBE(image, h + 20);
    // The end names the last word itself, so 100 words give a difference of 99.
    EXPECT_EQ(end - start, 99) << c;
    // Channel 0 must begin with old word 100, value 1100, and channel 1 with old word 200, value
    // 1200. Equal values would mean that both headers point at the same copy.
    EXPECT_EQ(GetWordBE(image, base + 2 * start), 1100 + 100 * c) << c;
    EXPECT_EQ(GetWordBE(image, base + 2 * end), 1199 + 100 * c) << c;
  }
}

}  // namespace
