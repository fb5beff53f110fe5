// Reaktor sample maps written from Akai programs and Ensoniq instruments, checked by a reader written from
// the layout alone (check_map.py) and by the map reader the translation driver uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "converters/reaktor_convert.h"
#include "formats/reaktor/reaktor_map.h"
#include "foundation/bytebuffer.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::reaktor;

namespace {

// One sample entry as check_map.py prints it. zone holds the entry's 4-byte fields in order, so
// byte offset 16 is zone[4] and offset 76 is zone[19].
struct MapEntryRow {
  std::string folder, name;
  int frames = 0, rate = 0;
  bool exact = false;
  std::vector<int> zone, pcm;
};
// count and left start at -1, so a report without its head or end row cannot be taken for a map
// with zero entries or zero bytes left.
struct MapRows {
  std::string order;
  int count = -1;
  std::vector<MapEntryRow> entries;
  int left = -1;
};

// Empty pieces are skipped: "" gives an empty list, and "1,,2" gives {1, 2}, which moves later
// values forward. Text that is not a number makes stoi throw.
std::vector<int> Ints(const std::string& csv) {
  std::vector<int> v;
  std::stringstream s(csv);
  for (std::string x; std::getline(s, x, ',');)
    if (!x.empty()) v.push_back(std::stoi(x));
  return v;
}

// Turns the script's tab-separated report into MapRows. The head row fills order and count, each
// entry row adds one entry, and the end row sets left. A head or entry row with too few columns is
// passed over, so it shows up as a wrong count in the test and not as a read past the row.
MapRows CheckMap(const fs::path& map) {
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "check_map.py").string(), map.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  MapRows rows;
  for (const auto& row : testsupport::TsvRows(r.out)) {
    if (row[0] == "head" && row.size() >= 8) {
      rows.order = row[1];
      rows.count = std::stoi(row[4]);
    } else if (row[0] == "entry" && row.size() >= 14) {
      // The values follow the order of the fields in MapEntryRow. Column 14, the sample words, may
      // be absent, and pcm is then empty.
      MapEntryRow e{row[2], row[3], std::stoi(row[6]), std::stoi(row[8]), row[12] == "1", Ints(row[13]),
                    Ints(row.size() > 14 ? row[14] : "")};
      rows.entries.push_back(e);
    } else if (row[0] == "end") {
      rows.left = std::stoi(row[2]);
    }
  }
  return rows;
}

// Each test makes a sampler file in dir_, converts it into dest_ and checks the maps found there.
// Most maps are read twice, by CheckMap through the separate Python reader and by
// ReadReaktorMapLayout, so an error shared by writer and reader cannot hide. Keeping sources out
// of dest_ lets Written list converter output only.
class ReaktorMaps : public ::testing::Test {
 protected:
  // The folder must exist before the first call: Written iterates over it and would throw if it
  // were missing, even in tests that expect no map at all.
  void SetUp() override { fs::create_directories(dest_); }
  // Runs a fixture script whose output file is dir_/file.
  ByteBuffer Fixture(const std::vector<std::string>& argv, const std::string& file) {
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ByteBuffer b;
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), (dir_ / file).string(), b), 0);
    return b;
  }
  // The image also stays on disk as dir_/name.ak1, which the probe test relies on when it passes
  // the path instead of the bytes.
  ByteBuffer Akai(const std::string& name) {
    return Fixture({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", name,
                    (dir_ / (name + ".ak1")).string()},
                   name + ".ak1");
  }
  // This script takes the output path before the variant, the other way round from make_akai.py.
  ByteBuffer Ensoniq(const std::string& variant) {
    return Fixture({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "inst",
                    (dir_ / (variant + ".efe")).string(), variant},
                   variant + ".efe");
  }
  // Sorted because directory iteration has no fixed order. Everything in the folder is listed, so
  // comparing the whole list also catches stray files.
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dest_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  // Built from dir_, and members are initialised in the order they are declared, so this one has
  // to stay below it.
  fs::path dest_ = dir_ / "out";
};

TEST_F(ReaktorMaps, AkaiKeygroupGivesBlankSampleBlankAndReadsBack) {
  const ByteBuffer image = Akai("reaktor");
  ReaktorMapRun run;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(AkaiToReaktorMap(asker, dest_.string(), image, false, &run), kMapDone) << run.error;
  ASSERT_EQ(Written(), std::vector<std::string>{"RK Layer 1.map"});
  const fs::path map = dest_ / "RK Layer 1.map";
  const MapRows rows = CheckMap(map);
  EXPECT_EQ(rows.order, "little");
  EXPECT_EQ(rows.count, 3);
  EXPECT_EQ(rows.left, 0);
  ASSERT_EQ(rows.entries.size(), 3u);
  EXPECT_EQ(rows.entries[0].name, "blank.wav");
  EXPECT_EQ(rows.entries[1].name, "RK ONE");
  EXPECT_EQ(rows.entries[2].name, "blank.wav");
  // Low keys at 16, root key at 8 and 20, the constant 85 at 76; blanks loop 0..63 over 128 frames.
  EXPECT_EQ(rows.entries[0].zone[4], 0);
  // The sample starts at key 36 and the next blank at 49, so it covers 36 to 48, with its root key
  // 40 inside. The blanks fill the keys below and above.
  EXPECT_EQ(rows.entries[1].zone[4], 36);
  EXPECT_EQ(rows.entries[2].zone[4], 49);
  EXPECT_EQ(rows.entries[1].zone[2], 40);
  EXPECT_EQ(rows.entries[1].zone[5], 40);
  EXPECT_EQ(rows.entries[1].zone[19], 85);
  EXPECT_EQ(rows.entries[0].frames, 128);
  EXPECT_EQ(rows.entries[0].zone[1], 63);
  EXPECT_EQ(rows.entries[1].rate, 44100);
  // The floats are the Akai 16-bit words / 32768 (the sample follows the program's cluster).
  ASSERT_EQ(rows.entries[1].frames, 100);
  EXPECT_TRUE(rows.entries[1].exact);
  std::vector<int> words;
  // Sample data starts 150 bytes into the block at 16384, two bytes per frame: frame 0 is at 16534
  // and frame 99 at 16732.
  for (int i = 0; i < 100; ++i) words.push_back(GetIntLE(image, 16384 + 150 + 2 * i));
  EXPECT_EQ(rows.entries[1].pcm, words);

  // The reader of the driver walks the same entries and names.
  ByteBuffer bytes;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), map.string(), bytes), 0);
  const ReaktorMapLayout layout = ReadReaktorMapLayout(bytes);
  EXPECT_FALSE(layout.bigEndian);
  ASSERT_EQ(layout.entries.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // The layout reader gives folder and name joined by a backslash, while the Python reader
    // reports them apart.
    EXPECT_EQ(layout.entries[i].path, rows.entries[i].folder + "\\" + rows.entries[i].name);
    EXPECT_EQ(layout.entries[i].lowKey, rows.entries[i].zone[4]);
    EXPECT_EQ(layout.entries[i].frames, rows.entries[i].frames);
  }
}

TEST_F(ReaktorMaps, ReaktorTypeOneWritesEveryFieldBigEndian) {
  const ByteBuffer image = Akai("reaktor");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(AkaiToReaktorMap(asker, dest_.string(), image, false), kMapDone);
  const MapRows little = CheckMap(dest_ / "RK Layer 1.map");
  // The second run writes a map of the same name, so the first one is moved out of dest_
  // beforehand.
  fs::rename(dest_ / "RK Layer 1.map", dir_ / "little.map");
  SaveOption("ReaktorType", "1");
  ASSERT_EQ(AkaiToReaktorMap(asker, dest_.string(), image, false), kMapDone);
  const fs::path map = dest_ / "RK Layer 1.map";
  ByteBuffer bytes;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), map.string(), bytes), 0);
  // Spot checks on the raw bytes: the entry count is at 8 and the length of the folder text at 24.
  // Read in the wrong order, a count of 3 would be 50331648.
  EXPECT_EQ(GetBE(bytes, 0), 1);
  EXPECT_EQ(GetBE(bytes, 8), 3);
  EXPECT_EQ(GetBE(bytes, 24), static_cast<int32_t>(dest_.string().size()));
  const MapRows big = CheckMap(map);
  EXPECT_EQ(big.order, "big");
  ASSERT_EQ(big.entries.size(), little.entries.size());
  for (size_t i = 0; i < big.entries.size(); ++i) {
    // Only the byte order may differ between the two files; the values decoded from them must be
    // the same.
    EXPECT_EQ(big.entries[i].zone, little.entries[i].zone);
    EXPECT_EQ(big.entries[i].pcm, little.entries[i].pcm);
  }
  const ReaktorMapLayout layout = ReadReaktorMapLayout(bytes);
  EXPECT_TRUE(layout.bigEndian);
  EXPECT_EQ(layout.entries.size(), 3u);
  // The global byte order the other readers use is left alone.
  EXPECT_EQ(ByteOrderMode, 0);
}

TEST_F(ReaktorMaps, VelocityZonesOverTheSameKeysGiveLayers) {
  const ByteBuffer image = Akai("reaktor-layers");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(AkaiToReaktorMap(asker, dest_.string(), image, false), kMapDone);
  // LOW A and LOW B lie on the same keys at different velocities, and one map holds one sample per
  // key, so the second goes into a map of its own.
  ASSERT_EQ(Written(), (std::vector<std::string>{"RKL Layer 1.map", "RKL Layer 2.map"}));
  const MapRows one = CheckMap(dest_ / "RKL Layer 1.map");
  ASSERT_EQ(one.entries.size(), 5u);  // blank, LOW A, blank, HIGH, blank
  EXPECT_EQ(one.entries[1].name, "LOW A");
  EXPECT_EQ(one.entries[3].name, "HIGH");
  EXPECT_EQ(one.entries[3].zone[4], 60);
  // HIGH starts at 60 and the closing blank at 73, so HIGH covers keys 60 to 72.
  EXPECT_EQ(one.entries[4].zone[4], 73);
  const MapRows two = CheckMap(dest_ / "RKL Layer 2.map");
  ASSERT_EQ(two.entries.size(), 3u);
  EXPECT_EQ(two.entries[1].name, "LOW B");

  // A file target: one map keeps its name; several take " Layer N .map".
  ASSERT_EQ(AkaiToReaktorMap(asker, (dir_ / "single.map").string(), Akai("reaktor"), false), kMapDone);
  EXPECT_TRUE(fs::exists(dir_ / "single.map"));
  ASSERT_EQ(AkaiToReaktorMap(asker, (dir_ / "multi.map").string(), image, false), kMapDone);
  // The blank before ".map" is part of the name that the converter writes for a file target.
  EXPECT_TRUE(fs::exists(dir_ / "multi Layer 1 .map"));
  EXPECT_TRUE(fs::exists(dir_ / "multi Layer 2 .map"));
}

TEST_F(ReaktorMaps, EnsoniqLayerKeysFromKey21AndUnnamedWave) {
  const ByteBuffer image = Ensoniq("reaktor");
  ReaktorMapRun run;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(EnsoniqToReaktorMap(asker, dest_.string(), image, false, &run), kMapDone) << run.error;
  ASSERT_EQ(Written(), std::vector<std::string>{"RKENS Layer 1.map"});
  const MapRows rows = CheckMap(dest_ / "RKENS Layer 1.map");
  EXPECT_EQ(rows.left, 0);
  ASSERT_EQ(rows.entries.size(), 5u);
  const std::vector<std::string> names{"blank.wav", "ONE", "TWO", "blank.wav", "Wave 5"};
  // Each entry reaches up to the key before the next one: blank 21 to 30, ONE 31 to 40, TWO 41 to
  // 50, blank 51 to 60. The last has no name in the source and becomes "Wave 5".
  const std::vector<int> lows{21, 31, 41, 51, 61};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(rows.entries[i].name, names[i]);
    EXPECT_EQ(rows.entries[i].zone[4], lows[i]) << i;
    EXPECT_EQ(rows.entries[i].zone[2], lows[i]) << i;
  }
  EXPECT_EQ(rows.entries[0].frames, 64);
  EXPECT_EQ(rows.entries[0].zone[5], 60);
  EXPECT_EQ(rows.entries[1].zone[12], 1);        // loop mode 1
  EXPECT_EQ(rows.entries[2].zone[0], 10);        // loop start
  EXPECT_EQ(rows.entries[2].zone[1], 200);       // loop end
  // Two bytes per frame between offsets 288 and 896: 608 / 2 = 304 frames.
  EXPECT_EQ(rows.entries[2].frames, (896 - 288) / 2);
  // As a signed byte 200 is -56, and -56 * 100 / 127 = -44.09, which is cut to -44.
  EXPECT_EQ(rows.entries[4].zone[7], -44);       // tune byte 200: 56 * 100 / 127 cents down
  EXPECT_TRUE(rows.entries[1].exact);
  // The 16-bit big-endian data of wavesample 1 (ONE) as floats.
  ASSERT_EQ(rows.entries[1].frames, 200);
  // A word that is not zero shows that real sample data was copied, not silence of the right
  // length.
  EXPECT_NE(rows.entries[1].pcm[12], 0);
}

TEST_F(ReaktorMaps, DamagedSourcesFailWithoutLeavingAMap) {
  ByteBuffer akai = Akai("reaktor");
  // Keeps 50 bytes of sample data, 25 of the 100 frames, so the program still reads but its sample
  // runs past the end.
  akai.resize(16384 + 150 + 50);  // the sample's data cut
  ByteBuffer ensoniq = Ensoniq("reaktor");
  ensoniq.resize(ensoniq.size() - 1400);
  const ByteBuffer text = ByteBuffer::FromString("not a sampler file at all, just some text");
  ReaktorMapRun run;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(AkaiToReaktorMap(asker, dest_.string(), akai, false, &run), kMapFailed);
  EXPECT_FALSE(run.error.empty());
  EXPECT_EQ(EnsoniqToReaktorMap(asker, dest_.string(), ensoniq, false, &run), kMapFailed);
  EXPECT_EQ(AkaiToReaktorMap(asker, dest_.string(), text, false, &run), kMapFailed);
  EXPECT_EQ(EnsoniqToReaktorMap(asker, dest_.string(), text, false, &run), kMapFailed);
  // Checked once after all four failures: none of them may leave a map behind, not even a partial
  // one.
  EXPECT_TRUE(Written().empty());
}

TEST_F(ReaktorMaps, ProbeReportsATruncatedSourceInOneLine) {
  ByteBuffer akai = Akai("reaktor");
  const fs::path good = dir_ / "reaktor.ak1";
  // The undamaged image goes first, to show that the later failures come from the cuts and not
  // from the command line. Success is reported as result 2, failure as 1.
  const auto ok = testsupport::Probe({"reaktor-map", good.string(), "--dest", dest_.string(), "--set", "ReaktorType=1"});
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_NE(ok.out.find("\"result\":2"), std::string::npos) << ok.out;
  EXPECT_NE(ok.out.find("RK Layer 1.map"), std::string::npos) << ok.out;
  // The good map has to go, or the check for an empty folder at the end would fail.
  fs::remove(dest_ / "RK Layer 1.map");
  for (const std::string& name : {std::string("cut.ak1"), std::string("cut.efe")}) {
    ByteBuffer bytes = name == "cut.ak1" ? akai : Ensoniq("reaktor");
    // The Akai cut leaves 200 bytes after 16384, the same 50 bytes of data as in the test above.
    bytes.resize(name == "cut.ak1" ? 16384 + 200 : bytes.size() - 1400);
    testsupport::WriteBytes(dir_ / name, bytes.vec());
    const auto r = testsupport::Probe({"reaktor-map", (dir_ / name).string(), "--dest", dest_.string()});
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
  }
  EXPECT_TRUE(Written().empty());
}

TEST(ReaktorMapReader, FileReferencesAndDamagedMaps) {
  // folder "AB", name "C.wav": "AB\C.wav"; a folder length of 0 keeps the caller's text; a name length of 0
  // ends the reference behind that field.
  ReaktorMapBuilder b(false);
  b.Reference("AB", "C.wav");
  b.Reference("", "D.wav");
  b.Reference("EF", "");
  const ByteBuffer& bytes = b.Finish();
  std::string path;
  // The return value is the offset just past the reference. Here it is 19: a 4-byte length, "AB",
  // a 4-byte length, "C.wav" and one more 4-byte field. The next call starts there.
  EXPECT_EQ(ReadNIMapEntry(bytes, 0, path, false), 4 + 2 + 4 + 5 + 4);
  EXPECT_EQ(path, "AB\\C.wav");
  path = "KEEP";
  // The folder length is 0 and no folder text follows, so the reference takes 17 bytes and ends at
  // 36.
  EXPECT_EQ(ReadNIMapEntry(bytes, 19, path, false), 19 + 4 + 4 + 5 + 4);
  EXPECT_EQ(path, "KEEP\\D.wav");
  // With a name length of 0 there is no name and no closing field, so it ends at 46, and the path
  // gets no backslash after "EF".
  EXPECT_EQ(ReadNIMapEntry(bytes, 36, path, false), 36 + 4 + 2 + 4);
  EXPECT_EQ(path, "EF");
  // Read in the other byte order the lengths run past the buffer.
  EXPECT_THROW(ReadNIMapEntry(bytes, 0, path, true), Error);

  // A map whose count or sample block runs past its end is refused.
  ReaktorMapBuilder m(false);
  m.Head("F", "M");
  m.Entry("F", "S", 44100, std::vector<int16_t>(10, 100), {});
  ByteBuffer map = m.Finish();
  EXPECT_EQ(ReadReaktorMapLayout(map).entries.size(), 1u);
  ByteBuffer more = map;
  // The count at offset 8 now says 2 while the map holds a single entry, so the reader has to
  // notice the end of the buffer.
  PutLE(more, 8, 2, 4);
  EXPECT_THROW(ReadReaktorMapLayout(more), Error);
  ByteBuffer cut = map;
  // The header and the count stay intact; only the tail of the last entry is lost.
  cut.resize(map.size() - 8);
  EXPECT_THROW(ReadReaktorMapLayout(cut), Error);
}

}  // namespace
