// The whole road through velunor-probe on images made by tests/fixtures/make_akai.py, checked with the
// fixture's own reader and with akaiextract (which sees S1000 volumes and objects only).
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_templates.h"
#include "foundation/files.h"
#include "foundation/question.h"
#include "foundation/templates.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;
using testsupport::Probe;

namespace {

// The fixture reader's view of an image: name -> (offset, length, type, data hash).
struct Seen {
  // ReadBack fills these from columns 3 and 2 of the reader's row, so the fields stand in the
  // opposite order to the columns.
  int64_t offset = 0, length = 0;
  int type = 0;
  // Stays empty when the reader's row has no fifth column.
  std::string sha;
};

// Each test makes its images with the Python script, runs the code on them and judges the result
// by output that does not come from that code. GoogleTest builds a new fixture object for each
// test, so no member carries state from one test to the next.
class AkaiFixtures : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  // Reading an image asks nothing: a question put here fails the test.
  ScriptedPrompter silent_;
  // Must stay below silent_: members are built in declaration order and this one is built from it.
  PrompterAsker quiet_{silent_};

  // Uses EXPECT because ASSERT cannot return from a function with a result. After a failed run the
  // path is still returned, and the caller goes on with it.
  std::string Make(const std::string& kind, const std::string& name, const std::string& file) {
    const std::string out = (dir / file).string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), kind, name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  static std::vector<std::vector<std::string>> Rows(const std::string& tsv) { return testsupport::TsvRows(tsv); }
  // Rows are kept whole, kind included, so the column numbers used by the tests count the kind as
  // column 0. The empty test comes first because r[0] needs at least one column.
  static std::vector<std::vector<std::string>> Kind(const std::string& tsv, const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    for (auto& r : Rows(tsv))
      if (!r.empty() && r[0] == kind) out.push_back(r);
    return out;
  }
  std::map<std::string, Seen> ReadBack(const std::string& path);
  // sha256sum prints 64 hex digits before the file name; only those are kept, so files with
  // different paths can be compared.
  std::string Sha(const std::string& path) {
    const auto r = testsupport::Run({"sha256sum", path});
    return r.out.substr(0, 64);
  }
};

TEST_F(AkaiFixtures, LayoutPartitionStarts) {
  struct Case {
    const char* disk;
    std::vector<std::string> starts, blocks;
  };
  // A start is the sum of the sizes before it: in "unequal", 61440 + 32768 = 94208. The unit is
  // 512 bytes: 61440 of them make the 3840 blocks of 8192 bytes that the free space test counts
  // with.
  const Case cases[] = {
      {"equal3", {"0", "61440", "122880"}, {"61440", "61440", "61440"}},
      {"unequal", {"0", "61440", "94208"}, {"61440", "32768", "49152"}},
      {"sizewords", {"0", "61440"}, {"61440", "12288"}},
  };
  for (const Case& c : cases) {
    const auto r = Probe({"akai-layout", Make("disk", c.disk, std::string(c.disk) + ".img")});
    ASSERT_EQ(r.exitCode, 0) << c.disk << r.err;
    const auto parts = Kind(r.out, "partition");
    // Has to stop the test here, since the loop below indexes the expected lists by the number of
    // partitions found.
    ASSERT_EQ(parts.size(), c.starts.size()) << c.disk;
    for (size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i][2], c.starts[i]) << c.disk << i;
      EXPECT_EQ(parts[i][3], c.blocks[i]) << c.disk << i;
      EXPECT_EQ(parts[i][5], "ok");
    }
    // Every volume of the disk was found in its partition: the volumes stand where the starts say.
    EXPECT_FALSE(Kind(r.out, "volume").empty()) << c.disk;
    for (const auto& e : Kind(r.out, "entry")) EXPECT_EQ(e[8], "contiguous") << c.disk << e[3];
  }
}

// akaiextract's listing: "NN: Partition X", "  n (n) 'VOLUME'  [start=C - type=T]",
// "    Program|Sample n (n) 'NAME' [start=C size=L - type=p|s]".
std::vector<std::string> OracleLines(const std::string& text) {
  std::vector<std::string> out;
  // The patterns are told apart by their anchored start: digits at once for a partition, two
  // spaces for a volume, four for an object. Lines that fit none of them are dropped.
  const std::regex part(R"(^\d+: Partition ([A-Z]))"),
      vol(R"(^  \d+ \(\d+\) '([^']*)'\s+\[start=(\d+) - type=(\d+)\])"),
      obj(R"(^    (?:Program|Sample) \d+ \(\d+\) '([^']*)' \[start=(\d+) size=(\d+) - type=([a-z])\])");
  std::istringstream in(text);
  // Volume and object lines do not name their partition, so the letter of the last partition
  // heading is carried down to them.
  std::string letter;
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, part))
      letter = m[1];
    else if (std::regex_search(line, m, vol))
      out.push_back("volume " + letter + " " + std::string(m[1]) + " " + std::string(m[2]));
    else if (std::regex_search(line, m, obj))
      out.push_back("entry " + letter + " " + std::string(m[1]) + " " + std::string(m[2]) + " " + std::string(m[3]) +
                    " " + std::string(m[4]));
  }
  return out;
}

TEST_F(AkaiFixtures, LayoutAgreesWithAkaiextract) {
  ASSERT_TRUE(testsupport::HaveTool("akaiextract"));
  for (const char* disk : {"equal3", "unequal", "mixed"}) {
    const std::string img = Make("disk", disk, std::string(disk) + ".img");
    const auto oracle = testsupport::Run({"akaiextract", img, (dir / "never").string()}, "n\n");
    const auto ours = Probe({"akai-layout", img});
    ASSERT_EQ(ours.exitCode, 0) << ours.err;
    std::vector<std::string> mine;
    std::map<std::string, bool> s1000Volume;
    // The two lists are compared in order, so the entries are gone through again for each volume.
    // That puts a volume's objects directly behind it, as in akaiextract's listing.
    for (const auto& v : Kind(ours.out, "volume")) {
      s1000Volume[v[1] + v[3]] = v[4] == "1";
      if (v[4] == "1") mine.push_back("volume " + v[1] + " " + v[3] + " " + v[5]);
      for (const auto& e : Kind(ours.out, "entry")) {
        if (e[1] != v[1] || e[2] != v[3] || v[4] != "1") continue;
        // 0x70 and 0x73 are the S1000 program and sample types, the two that OracleLines can
        // return, as "p" and "s".
        if (e[4] != "0x70" && e[4] != "0x73") continue;
        // The probe prints the size (column 5) before the start (column 6) while akaiextract gives
        // the start first, hence the swapped order.
        mine.push_back("entry " + e[1] + " " + e[3] + " " + e[6] + " " + e[5] + " " + (e[4] == "0x70" ? "p" : "s"));
      }
    }
    const auto theirs = OracleLines(oracle.out);
    // Without this, a run of akaiextract that printed nothing would agree with an empty list of
    // our own.
    EXPECT_FALSE(theirs.empty()) << disk << oracle.out << oracle.err;
    EXPECT_EQ(mine, theirs) << disk;
  }
}

TEST_F(AkaiFixtures, LayoutMatchesTheFixtureReaderOnScatteredChains) {
  const std::string img = Make("disk", "mixed", "mixed.img");
  const auto ours = Probe({"akai-layout", img});
  ASSERT_EQ(ours.exitCode, 0) << ours.err;
  const auto list =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--list", img});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // The fixture reader's chain lengths, entry by entry.
  std::map<std::string, std::string> chainLength;
  // Keyed by the name alone, which works only while no name occurs twice on the disk. A repeated
  // name would leave fewer keys than entries and fail the count below.
  for (const auto& row : Rows(list.out)) chainLength[row.at(2)] = row.at(6);
  bool scattered = false;
  for (const auto& e : Kind(ours.out, "entry")) {
    // Checked before the lookup because operator[] on a map would add a missing name and upset the
    // count below.
    ASSERT_TRUE(chainLength.count(e[3])) << e[3];
    EXPECT_EQ(chainLength[e[3]], e[7]) << e[3];
    scattered = scattered || e[8] == "scattered";
  }
  // Makes sure the disk really holds a chain with gaps; with contiguous chains alone the test
  // would not cover what it is for.
  EXPECT_TRUE(scattered);
  // The loop shows that our entries are known to the reader; equal counts show that none of the
  // reader's is missing from ours.
  EXPECT_EQ(chainLength.size(), Kind(ours.out, "entry").size());
  EXPECT_EQ(Kind(ours.out, "volume").size(), 2u);
}

TEST_F(AkaiFixtures, FreeSpaceAndDirectorySizesFromTheMedium) {
  const std::string equal = Make("disk", "equal3", "equal3.img");
  // Partition A: header 0-2, directory 3, objects 4, 5 and 6-8; partition C holds nothing.
  EXPECT_EQ(GetAkaiFreeSpace(quiet_, equal, 0), (3840 - 9) * 8192);
  // An empty partition still loses its three header blocks: 3837 * 8192 = 31432704 bytes. The last
  // argument is the partition's start in 512-byte units, as the layout test lists it.
  EXPECT_EQ(GetAkaiFreeSpace(quiet_, equal, 122880), (3840 - 3) * 8192);
  EXPECT_EQ(GetAkaiFreeSpace(quiet_, equal, 1000), 0);  // no partition starts there
  EXPECT_EQ(GetAkaiPartitionSize(quiet_, equal, 61440), 61440);

  const std::string mixed = Make("disk", "mixed", "mixed.img");
  ByteBuffer header;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // The place is given in 512-byte units, 16 to a block, so 3 * 16 is block 3. A directory has
  // 3000 bytes in an S1000 volume and 12240 in an S3000 one; block 4 starts no volume and gives 0.
  EXPECT_EQ(GetAkaiVolumeDirSize(asker, header, -1, mixed, 0, 3 * 16), 3000);
  EXPECT_EQ(GetAkaiVolumeDirSize(asker, header, -1, mixed, 0, 9 * 16), 12240);
  EXPECT_EQ(GetAkaiVolumeDirSize(asker, header, -1, mixed, 0, 4 * 16), 0);
  EXPECT_EQ(GetAkaiVolumeDirSize(header, 1), 12240);  // the header was read by the calls above
}

TEST_F(AkaiFixtures, DamagedDisksFailWithOneLinePerBadChain) {
  for (const char* disk : {"loop", "free", "range", "pastend"}) {
    const auto r = Probe({"akai-layout", Make("disk", disk, std::string(disk) + ".img")});
    EXPECT_NE(r.exitCode, 0) << disk;
    // Counting line ends catches an error reported twice as well as one not reported at all.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << disk << r.err;
    // Three of the disks must name the object with the bad chain, the fourth must tell of the end.
    // The std::string makes this a comparison of text, not of two pointers.
    EXPECT_NE(r.err.find(disk == std::string("pastend") ? "past the end" : "SNARE"), std::string::npos) << r.err;
  }
}

TEST_F(AkaiFixtures, DumpReadsAnImageAndRefusesATruncatedOne) {
  const std::string ak3 = Make("image", "s3000", "pads.ak3");
  const auto r = Probe({"akai-dump", ak3});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"dir_size\": 12240"), std::string::npos);
  EXPECT_NE(r.out.find("\"sample\": \"V3 PAD-R\""), std::string::npos);
  EXPECT_NE(r.out.find("\"header\": 192"), std::string::npos);
  EXPECT_NE(r.out.find("\"words\": 5000"), std::string::npos);

  auto bytes = testsupport::ReadBytes(ak3);
  // More than one 8192-byte block is cut off, so padding behind the last object cannot absorb the
  // loss and the sample data itself comes up short.
  bytes.resize(bytes.size() - 9000);
  testsupport::WriteBytes(dir / "cut.ak3", bytes);
  const auto cut = Probe({"akai-dump", (dir / "cut.ak3").string()});
  EXPECT_NE(cut.exitCode, 0);
  EXPECT_EQ(std::count(cut.err.begin(), cut.err.end(), '\n'), 1) << cut.err;
  EXPECT_NE(cut.err.find("PAD-R"), std::string::npos) << cut.err;
}

// The columns are name, type, length, offset and hash. The type is read as decimal, unlike the
// "0x70" form in the probe's output. A short row makes at() throw, which fails the test, and of
// two equal names the later one wins, so callers check the number of entries.
std::map<std::string, Seen> AkaiFixtures::ReadBack(const std::string& path) {
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--list", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::map<std::string, Seen> out;
  for (const auto& row : Rows(r.out))
    out[row.at(0)] =
        Seen{std::stoll(row.at(3)), std::stoll(row.at(2)), std::stoi(row.at(1)), row.size() > 4 ? row[4] : ""};
  return out;
}

TEST_F(AkaiFixtures, ConvertToS3000GrowsProgramsAndMovesWhatIsBehind) {
  // A program is one record plus one per keygroup, stored in 8192-byte blocks. With 53 keygroups
  // it grows from 54 * 150 = 8100 bytes, one block, to 54 * 192 = 10368, two blocks, so what
  // follows moves by 8192. With 60 it goes from 9150 to 11712, two blocks both times, and nothing
  // moves.
  for (const auto& [image, grows] : {std::pair{"s1000-53", true}, std::pair{"s1000-60", false}}) {
    const std::string in = Make("image", image, std::string(image) + ".ak1");
    const std::string out = (dir / (std::string(image) + ".ak3")).string();
    const auto r = Probe({"akai-convert", in, "--to", "s3000", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto before = ReadBack(in), after = ReadBack(out);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), 4u);
    const int keygroups = grows ? 53 : 60;
    EXPECT_EQ(after.at("GRAND").length, (keygroups + 1) * 192) << image;
    EXPECT_EQ(after.at("GRAND").type, 0xF0);
    for (const char* s : {"PIANO 0", "PIANO 1", "PIANO 2"}) {
      // Only the type in the directory changes for a sample; the checks below hold its own bytes
      // to those of the source.
      EXPECT_EQ(after.at(s).type, 0xF3) << s;
      EXPECT_EQ(after.at(s).offset, before.at(s).offset + (grows ? 8192 : 0)) << image << s;
      EXPECT_EQ(after.at(s).sha, before.at(s).sha) << s;
      // The sample's bytes, header included, are those of the source.
      const auto cmp = testsupport::Run({"cmp", "-n", std::to_string(before.at(s).length), in, out,
                                         std::to_string(before.at(s).offset), std::to_string(after.at(s).offset)});
      // cmp is limited to the source object's length and skips to the object's own offset in each
      // file, so it also works where the sample has moved.
      EXPECT_EQ(cmp.exitCode, 0) << image << s << cmp.out;
    }
  }
  EXPECT_EQ(10368, 54 * 192);
}

TEST_F(AkaiFixtures, ConvertLeavesAnAllS3000ImageAsItIs) {
  const std::string in = Make("image", "s3000", "pads.ak3");
  const std::string out = (dir / "out.ak3").string();
  const auto r = Probe({"akai-convert", in, "--to", "s3000", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Hashes of the whole files, so a rewritten directory or changed padding would show too, not
  // only changed objects.
  EXPECT_EQ(Sha(in), Sha(out));
}

TEST_F(AkaiFixtures, ConvertToS1000CutsSampleHeaders) {
  const std::string in = Make("image", "s3000", "pads.ak3");
  const std::string out = (dir / "pads.ak1").string();
  const auto r = Probe({"akai-convert", in, "--to", "s1000", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto before = ReadBack(in), after = ReadBack(out);
  ASSERT_EQ(after.size(), 3u);
  for (const char* s : {"V3 PAD-L", "V3 PAD-R"}) {
    EXPECT_EQ(after.at(s).type, 0x73) << s;
    // The header shrinks from 192 to 150 bytes, which is the 42 taken off.
    EXPECT_EQ(after.at(s).length, before.at(s).length - 42) << s;
    // The shorter objects are not moved closer together; each keeps its place.
    EXPECT_EQ(after.at(s).offset, before.at(s).offset) << s;
    EXPECT_EQ(after.at(s).sha, before.at(s).sha) << s;  // the words, now behind a 150-byte header
  }
  EXPECT_EQ(after.at("V3 PADS").type, 0x70);
  // The program record and one keygroup, at 150 bytes each.
  EXPECT_EQ(after.at("V3 PADS").length, 2 * 150);
  const auto dump = Probe({"akai-dump", out});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"header\": 150"), std::string::npos);
}

TEST_F(AkaiFixtures, ConvertRoundTripAndProgramFields) {
  BatchPrompter batch;
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  ByteBuffer img;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), Make("image", "s1000-two", "two.ak1"), img), 0);
  // An untouched copy, needed at the end to compare the zones after the way there and back.
  const ByteBuffer s1000 = img;
  ConvertAkaiImageToS3000(img);
  for (const AkaiImageEntry& e : ListAkaiImageEntries(img, GetAkaiDirSize(img))) {
    if (!IsAkaiProgramType(e.type)) continue;
    EXPECT_EQ(e.type, kTypeS3000Program);
    const int64_t p = e.objectOffset();
    PrompterAsker asker(batch);
    EXPECT_EQ(GetAkaiProgramType(asker, img, p), kTypeS3000Program);
    // Bytes 1 and 2 form one little-endian word, 0x9000 + 12. Keygroup 2 holds 0x9000 + 36 below,
    // which fits 12 times the record's number when the program counts as 1.
    EXPECT_EQ(img[p + 1], 12);
    EXPECT_EQ(img[p + 2], 0x90);
    EXPECT_EQ(img[p + 73], 44);  // S1000 byte 39 (the fixture writes 40 + its place in the list)
    EXPECT_EQ(img[p + 95], 43);  // S1000 byte 36
    EXPECT_EQ(img[p + 192 + 151], 9);
    EXPECT_EQ(img[p + 192 + 155], 26);
    EXPECT_EQ(GetWordLE(img, p + 2 * 192 + 1), 0x9000 + 36);
  }
  // Back to S1000: the keygroups return to their old places with S1000 links.
  ConvertAkaiImageToS1000(img);
  // The image is S1000 again, so its directory has the 3000-byte size and no longer the one
  // computed before.
  for (const AkaiImageEntry& e : ListAkaiImageEntries(img, 3000)) {
    if (e.type != kTypeS1000Program) continue;
    const int64_t p = e.objectOffset();
    const int32_t count = img[p + 42];
    for (int k = 1; k <= count; ++k) {
      // The link is the offset of the next record from the program's start: 300 for keygroup 1.
      // The last keygroup's link equals the program's whole length.
      EXPECT_EQ(GetWordLE(img, p + 150 * k + 1), (k + 1) * 150);
      // The value differs from keygroup to keygroup, 25 for the first and 26 for the second, so a
      // changed order would be noticed.
      EXPECT_EQ(img[p + 150 * k + 3], 24 + k);
      // Looked up by name and type in the copy, so the comparison does not depend on the program
      // standing at the same offset in both images.
      const int64_t old = FindAkaiObjectOffset(s1000, e.name, kTypeS1000Program, 3000);
      // Four zones of 24 bytes from byte 34 on, so bytes 34 to 129 of the keygroup.
      EXPECT_EQ(img.Slice(p + 150 * k + 34, 96), s1000.Slice(old + 150 * k + 34, 96));
    }
  }
  // The path outlives the test, so it is cleared for the tests that run later in the same process.
  SetTemplateFilePath({});
}

TEST_F(AkaiFixtures, AMissingTemplateRecordIsNamed) {
  ByteBuffer img;
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), Make("image", "s1000-53", "k.ak1"), img), 0);
  const ByteBuffer before = img;
  // A template file with AS3K only.
  ByteBuffer dat = ByteBuffer::FromString("AS3K");
  // A record is a four-character tag, a 4-byte little-endian length and that many bytes, here 4 +
  // 4 + 192 = 200.
  PutLE(dat, ExtendBytes(dat, 4), 192);
  dat.append(ByteBuffer(192));
  testsupport::WriteBytes(dir / "partial.dat", dat.vec());
  SetTemplateFilePath(dir / "partial.dat");
  try {
    ConvertAkaiImageToS3000(img);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    // The message has to name the record that is absent, not just say that the conversion failed.
    EXPECT_NE(e.description().find("\"AS3P\""), std::string::npos) << e.description();
  }
  // A failed conversion must leave the caller's image as it was, not half converted.
  EXPECT_EQ(img, before);
  SetTemplateFilePath(dir / "none.dat");
  EXPECT_THROW(MatchesAPARTemplate(img), Error);
  // A lookup that failed with the earlier paths must not stick: once the full file is set, the
  // same record has to be found.
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  ByteBuffer fresh = ReadAkaiTemplate("AS3P", 192);
  EXPECT_TRUE(MatchesAPARTemplate(fresh));
  // One changed byte is enough to end the match.
  fresh[20] = 3;
  EXPECT_FALSE(MatchesAPARTemplate(fresh));
  const ByteBuffer s1 = ReadAkaiTemplate("AS1S", 150), s3 = ReadAkaiTemplate("AS3S", 192);
  // The S1000 sample header is the first 150 bytes of the S3000 one, which fits the 42 bytes cut
  // in the conversion test above.
  EXPECT_EQ(s1, s3.Slice(0, 150));
  EXPECT_EQ(GetWordLE(s3, 138), 44100);
  EXPECT_EQ(s3[2], 60);
  SetTemplateFilePath({});
}

}  // namespace
