// EXS24 instruments: chunk lookup in both byte orders, the parameter chunk appended when missing, sample
// references, velocity ranges, the zone table and the parameter chunk with its defaults.
#include <gtest/gtest.h>

#include <fstream>

#include "formats/soft/exs_chunks.h"
#include "formats/soft/exs_params.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
namespace ts = testsupport;

// Exercises the EXS24 code on instruments generated by a Python script in either byte order, and
// on small hand-made buffers where exact offsets matter. Lookups return byte offsets into the
// image, which the path, relink and velocity functions then take as their starting point. A lookup
// of the parameter chunk can also grow the image. The parameter tests work on the chunk by itself,
// its defaults coming from the stored settings and its values keeping the byte order they were
// loaded in.
std::string Script() { return (ts::FixturesDir() / "make_exs.py").string(); }

// The file name depends only on the byte order, so a second call with the same order in one folder
// overwrites the first file. The bytes are returned in memory, and later changes to the buffer do
// not reach the file.
ByteBuffer MakeExs(const ts::TempDir& dir, bool big, bool params) {
  const std::string out = (dir / (big ? "big.exs" : "little.exs")).string();
  std::vector<std::string> argv{"python3", Script(), "make", out};
  if (big) argv.push_back("--big");
  if (!params) argv.push_back("--no-params");
  const auto r = ts::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(out, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  return ByteBuffer(std::move(bytes));
}

// 0 means little-endian, 1 big-endian and -1 undecided. The first byte settles it when it is 1 or
// 0; with any other value, such as the 7 here, the four-character tag at offset 16 decides.
TEST(Exs, ByteOrderFromFlagOrTag) {
  ByteBuffer image(size_t{84});
  image[0] = 1;
  EXPECT_EQ(ExsByteOrder(image), 0);
  image[0] = 0;
  EXPECT_EQ(ExsByteOrder(image), 1);
  image[0] = 7;
  EXPECT_EQ(ExsByteOrder(image), -1);
  for (const auto& [tag, order] : {std::pair{"TBOS", 0}, std::pair{"SOBT", 1}}) {
    std::copy(tag, tag + 4, image.MutableView(16, 4).begin());
    EXPECT_EQ(ExsByteOrder(image), order) << tag;
  }
  EXPECT_EQ(ExsByteOrder(ByteBuffer{}), -1);
}

TEST(Exs, BothByteOrdersListAlike) {
  const ts::TempDir dir;
  ByteBuffer little = MakeExs(dir, false, true), big = MakeExs(dir, true, true);
  const auto a = ListEXSOrHALionSamples(little, ft::kExs24), b = ListEXSOrHALionSamples(big, ft::kExs24);
  // Each row holds chunk offsets, among them the group in column 2 and the sample in column 4. The
  // two files differ only in byte order, so even the offsets must agree.
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a, b);
  EXPECT_EQ(little.size(), big.size());  // nothing appended: both hold their parameter chunk
  // zone 0 is in the group, zone 1 has group index -1: no group.
  EXPECT_EQ(a[0][2], FindEXSChunk(little, 0, 2));
  EXPECT_EQ(a[1][2], 0);
  EXPECT_EQ(a[1][4], FindEXSChunk(little, 1, 3));
  // Past the two samples the lookup lands on the parameter chunk; a zone lookup with no zones gives 0.
  EXPECT_EQ(FindEXSChunk(big, 2, 3), FindEXSChunk(big, 0, 4));
  ByteBuffer none = little;
  // Offset 88 holds the zone count. The last argument of the lookup picks the chunk kind: 1 zone,
  // 2 group, 3 sample, 4 parameters.
  PutLE(none, 88, 0);
  EXPECT_EQ(FindEXSChunk(none, 0, 1), 0);
  for (ByteBuffer* image : {&little, &big}) {
    CEXSParams p;
    p.WriteChunk(image->Slice(FindEXSChunk(*image, 0, 4), kExsParamsSize));
    EXPECT_EQ(p.ReadParam(30), 1000);
    EXPECT_EQ(p.ReadParam(7), -6);
  }
}

TEST(Exs, MissingParameterChunkIsAppendedInTheFilesOrder) {
  // The appended chunk takes its defaults from the settings, so a setting stored on the machine
  // would change the values checked below.
  const ts::ScopedHome home;
  const ts::TempDir dir;
  for (const bool big : {false, true}) {
    ByteBuffer image = MakeExs(dir, big, false);
    // Taken before the lookup, which appends to the image it is given. The new chunk starts at the
    // old end.
    const size_t before = image.size();
    const int64_t at = FindEXSParamsChunk(image);
    EXPECT_EQ(at, static_cast<int64_t>(before));
    // 388 bytes are 88 up to the slots, 100 one-byte parameter numbers and 100 two-byte values.
    EXPECT_EQ(image.size(), before + 388);
    EXPECT_EQ(FindEXSParamsChunk(image), at);  // a second lookup finds it
    const std::string out = (dir / "grown.exs").string();
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    const auto r = ts::Run({"python3", Script(), "params", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Read apart: count 1 at the header, 100 slots, the mark II defaults with 32 voices in the file's order.
    EXPECT_NE(r.out.find("\"count\": 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"slots\": 100"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"values\": [-4, 0, 2, -1, 0, 32, "), std::string::npos) << big << r.out;
  }
}

TEST(Exs, SamplePathsReadAndWritten) {
  const ts::TempDir dir;
  ByteBuffer image = MakeExs(dir, false, true);
  const int64_t s0 = FindEXSChunk(image, 0, 3), s1 = FindEXSChunk(image, 1, 3);
  std::string name;
  EXPECT_EQ(GetEXSSamplePath(image, s0, name), "Disk:Samples:Kick.aif");
  EXPECT_EQ(name, "Kick.aif");
  // Folder and file name are stored as separate fields, and the reader puts the separator back
  // between them.
  ASSERT_TRUE(SetEXSSampleFields(image, s1, "C:\\Samples", "Kick.aif"));
  EXPECT_EQ(GetEXSSamplePath(image, s1, name), "C:\\Samples\\Kick.aif");
  struct Case { std::string path, back; };
  for (const Case& c : {Case{"D:\\Long\\Folder\\Name\\Sub\\Snare.wav", "D:\\Long\\Folder\\Name\\Sub\\Snare.wav"},
                        Case{"E:\\S.wav", "E:\\S.wav"},  // no trace of the longer folder before it
                        Case{"Mac HD:Drums:Hat.aif", "Mac HD:Drums:Hat.aif"},
                        Case{"/home/u/samples/Tom.wav", "/home/u/samples/Tom.wav"}}) {
    ASSERT_TRUE(SetEXSSamplePath(image, s0, c.path));
    EXPECT_EQ(GetEXSSamplePath(image, s0, name), c.back);
  }
  // The four calls below must fail without a partial write: a folder of over 300 characters, a
  // file name of 74, and two calls naming a file that does not exist.
  const ByteBuffer kept = image;
  EXPECT_FALSE(SetEXSSamplePath(image, s0, "C:\\" + std::string(300, 'x') + "\\a.wav"));
  EXPECT_FALSE(SetEXSSamplePath(image, s0, "C:\\" + std::string(70, 'n') + ".wav"));
  EXPECT_FALSE(RelinkEXSSample(image, s0, (dir / "missing.wav").string()));
  EXPECT_FALSE(UpdateEXSSampleFormat(image, s0, (dir / "missing.wav").string()));
  EXPECT_EQ(image, kept);
}

TEST(Exs, RelinkPointsAtTheNewFileInTheFilesOrder) {
  const ts::TempDir dir;
  const std::string wav = (dir / "Tom.wav").string();
  const auto made = ts::Run({"python3", "-c",
                             "import sys, wave\nw = wave.open(sys.argv[1], 'wb')\nw.setnchannels(1)\n"
                             "w.setsampwidth(2)\nw.setframerate(22050)\nw.writeframes(bytes(200))\nw.close()",
                             wav});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  for (const bool big : {false, true}) {
    ByteBuffer image = MakeExs(dir, big, true);
    const int64_t s = FindEXSChunk(image, 1, 3);
    ASSERT_TRUE(RelinkEXSSample(image, s, wav));
    std::string name;
    EXPECT_EQ(GetEXSSamplePath(image, s, name), wav);
    // Reads a field in the image's own byte order, so the same expected numbers serve both passes.
    const auto get = [&](int64_t pos) { return big ? GetBE(image, pos) : GetLE(image, pos); };
    // The WAV has a 44-byte header and 200 bytes of sound, so the data offset is 44, the data
    // length 200 and the file size 244.
    EXPECT_EQ(get(s + 84), 44);
    EXPECT_EQ(get(s + 88), 200);
    EXPECT_EQ(get(s + 116), 244);
    EXPECT_EQ(get(s + 92), 44100);  // the rate is the format refresh's business
    ASSERT_TRUE(UpdateEXSSampleFormat(image, s, wav));
    EXPECT_EQ(get(s + 92), 22050);
    // The type tag is stored as a number, so its letters appear reversed in a little-endian file.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.View(s + 112, 4).data()), 4), big ? "WAVE" : "EVAW");
  }
}

// Flag 8 makes the zone's own range count; without it only the group's applies, or 0 to 127 when
// there is no group. The fade widens a range within 0 to 127: zone 5-120 with fade 10 becomes
// 0-127. With both in force the overlap is taken: group 10-100 with fade 5 becomes 5-105, and the
// zone's 5-120 does not narrow it.
TEST(Exs, VelocityRanges) {
  ByteBuffer image(size_t{400});
  const int64_t zone = 0, group = 200;
  image[zone + 93] = 5;
  image[zone + 94] = 120;
  image[group + 89] = 10;
  image[group + 90] = 100;
  struct Case { uint8_t flags; int64_t group; int32_t fade, low, high; };
  for (const Case& c : {Case{8, 0, 10, 0, 127}, Case{8, 0, 0, 5, 120}, Case{0, 0, 0, 0, 127},
                        Case{0, group, 0, 10, 100}, Case{8, group, 0, 10, 100}, Case{8, group, 5, 5, 105}}) {
    image[zone + 84] = c.flags;
    // Values no range can have, so an output left unwritten shows up.
    int32_t low = -9, high = -9;
    GetEXSVelocityRange(image, zone, c.group, c.fade, low, high);
    EXPECT_EQ(low, c.low) << int(c.flags) << " " << c.group << " " << c.fade;
    EXPECT_EQ(high, c.high);
  }
  image[zone + 93] = 110;  // above the group's high: high ends below low and is raised to it
  image[zone + 84] = 8;
  int32_t low = 0, high = 0;
  GetEXSVelocityRange(image, zone, group, 0, low, high);
  EXPECT_EQ(low, 110);
  EXPECT_EQ(high, 110);
}

TEST(Exs, HalionRowsAndOtherTypes) {
  // The 60 leading bytes put HaPa at 60 and the two HaSm chunks at 100 and 140, each 8 bytes of
  // header and 32 of content. Only the HaSm chunks give rows, with their offset in column 1 and a
  // running number in column 3.
  ByteBuffer image(size_t{60});
  for (const char* id : {"HaPa", "HaSm", "HaSm"}) {
    ByteBuffer c(size_t{40});
    std::copy(id, id + 4, c.begin());
    PutBE(c, 4, 32);
    image.append(c);
  }
  const auto rows = ListEXSOrHALionSamples(image, ft::kHalionProgram);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (ExsSampleRow{1, 100, 0, 0, 0, 0, 1}));
  EXPECT_EQ(rows[1][1], 140);
  EXPECT_EQ(rows[1][3], 1);
  ByteBuffer plain(size_t{200});
  // Neither a buffer without chunks nor a file type outside the two formats is an error; both give
  // an empty list.
  EXPECT_TRUE(ListEXSOrHALionSamples(plain, ft::kHalionProgram).empty());
  EXPECT_TRUE(ListEXSOrHALionSamples(image, ft::kWav).empty());
}

TEST(Exs, TruncatedAndHostileChunksStayInside) {
  const ts::TempDir dir;
  ByteBuffer image = MakeExs(dir, false, true);
  PutLE(image, 88, 0x7fffffff);  // a zone count far past the chunks
  PutLE(image, 124 + 176, 0x7fffffff);
  EXPECT_NO_THROW(ListEXSOrHALionSamples(image, ft::kExs24));
  // A sample that cannot be found leaves 0 in its column, and the row itself stays.
  EXPECT_EQ(ListEXSOrHALionSamples(image, ft::kExs24)[0][4], 0);
  // An index beyond the last chunk gives the image size, so a caller must compare the result with
  // the size before reading there.
  EXPECT_EQ(FindEXSChunk(image, 1 << 30, 3), static_cast<int64_t>(image.size()));
  // Too short even for the 84-byte header, so the parameter lookup throws instead of appending a
  // chunk.
  ByteBuffer shortImage = image.Slice(0, 50);
  EXPECT_THROW(FindEXSParamsChunk(shortImage), Error);
}

TEST(ExsParams, DefaultsOfBothGenerations) {
  const ts::ScopedHome home;
  struct Case { const char* type; int32_t count; bool markII; };
  for (const Case& c : {Case{"2", 96, true}, Case{"1", 55, false}}) {
    SaveOption("EXSType", c.type);
    const CEXSParams p = NewEXSDefaultParams();
    EXPECT_EQ(p.Count(), c.count) << c.type;
    EXPECT_EQ(p.MarkII, c.markII);
    EXPECT_EQ(p.ReadParam(30), 1000);
  }
  SaveOption("EXSType", "2");
  struct Voices { const char* setting; int32_t voices; };
  // The setting is not stored as it stands: 0 gives 32 voices and 3 gives 2, while 100 and -5 end
  // at the limits 64 and 1.
  for (const Voices& v : {Voices{"0", 32}, Voices{"1", 64}, Voices{"100", 64}, Voices{"3", 2}, Voices{"-5", 1}}) {
    SaveOption("Voices", v.setting);
    EXPECT_EQ(NewEXSDefaultParams().ReadParam(5), v.voices) << v.setting;
  }
  std::vector<int32_t> nums, vals;
  // With 1 as second argument the lookup runs backwards: it takes a destination and returns the
  // sources feeding it, here -3 with amount 1000.
  NewEXSDefaultParams().GetModVals(2, 1, nums, vals);
  EXPECT_EQ(nums, std::vector<int32_t>{-3});
  EXPECT_EQ(vals, std::vector<int32_t>{1000});
}

TEST(ExsParams, ReadWriteAndMarkII) {
  CEXSParams p;
  ByteBuffer chunk = p.ReadChunk(false);
  const std::pair<uint8_t, int16_t> ids[] = {{243, 7}, {28, 3}, {5, 16}};
  for (int k = 0; k < 3; ++k) {
    // Slot k has its parameter number in the byte at 88 + k and its value in the two bytes at 188
    // + 2k, so number and value must be set as a pair.
    chunk[88 + k] = ids[k].first;
    PutIntLE(chunk, 188 + 2 * k, ids[k].second);
  }
  p.WriteChunk(chunk);
  EXPECT_TRUE(p.MarkII);
  EXPECT_EQ(p.ReadParam(28), 7);  // 28 reads as 243 in a mark II chunk
  EXPECT_EQ(p.ReadParam(99), 0);
  // Not in the chunk either, but these three read as -1 where 99 reads as 0.
  for (int id : {47, 48, 49}) EXPECT_EQ(p.ReadParam(id), -1);
  const ByteBuffer before = p.ReadChunk(false);
  p.WriteParam(99, 5);  // absent: nothing changes
  EXPECT_EQ(p.ReadChunk(false), before);
  p.WriteParam(5, -300);
  EXPECT_EQ(p.ReadParam(5), -300);
  // An offset names a slot by its number byte: 90 is slot 2, which holds parameter 5 and has its
  // value at 192.
  EXPECT_EQ(p.ReadParamFromOffset(90), -300);
  // A big-endian chunk keeps its values big-endian when written to.
  CEXSParams big;
  big.WriteChunk(p.ReadChunk(true));
  ASSERT_TRUE(big.BigEndian());
  big.WriteParam(5, 0x1234);
  const ByteBuffer out = big.ReadChunk(true);
  EXPECT_EQ(out[0], 0);
  // The size field leaves out the 84-byte header: 388 - 84 = 304.
  EXPECT_EQ(GetBE(out, 4), 304);
  EXPECT_EQ(GetIntBE(out, 192), 0x1234);
  EXPECT_EQ(GetIntLE(big.ReadChunk(false), 192), 0x1234);
  chunk[88] = 1;  // 28 comes first now: mark I
  p.WriteChunk(chunk);
  EXPECT_FALSE(p.MarkII);
}

TEST(ExsParams, ModulationSlots) {
  CEXSParams p;
  ASSERT_TRUE(p.AddMod(-3, 2, 500));
  // A modulation with amount 0 still takes a slot, which is why eight more calls fill all ten.
  ASSERT_TRUE(p.AddMod(5, 7, 0));
  std::vector<int32_t> nums, vals;
  p.GetModVals(-3, 0, nums, vals);
  EXPECT_EQ(nums, std::vector<int32_t>{2});
  EXPECT_EQ(vals, std::vector<int32_t>{500});
  for (int k = 2; k < 10; ++k) ASSERT_TRUE(p.AddMod(1, 1, 1));
  EXPECT_FALSE(p.AddMod(1, 1, 1));  // all ten slots taken
  CEXSParams q;
  q.MatchChunks(p);
  EXPECT_EQ(q.Count(), p.Count());
  // Parameter 176 is the amount of the first slot, so the copy brought the values along and not
  // just the parameter numbers.
  EXPECT_EQ(q.ReadParam(176), 500);
  // Starts all three at 9 to show which ones the call writes: source and amount become -1, and the
  // third is left alone.
  int32_t src = 9, amt = 9, inv = 9;
  p.ReadMod(src, -1, amt, inv, 5);  // destination -1 ends the call after the presets
  EXPECT_EQ(src, -1);
  EXPECT_EQ(amt, -1);
  EXPECT_EQ(inv, 9);
}

}  // namespace
