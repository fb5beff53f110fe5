// Akai volumes on disk images through velunor-probe: reading objects (checked with the fixture's own reader
// and akaiextract's WAVs), writing objects and volumes (checked with akaiextract's listing, the allocation
// table check and a byte comparison of the image), deleting, and damaged or full media.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "devices/akaifat.h"
#include "devices/detect.h"
#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_volume.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;
using testsupport::Probe;

namespace {

using testsupport::TsvRows;
std::vector<std::vector<std::string>> Rows(const std::string& tsv) { return TsvRows(tsv); }
std::string ReadAll(const std::string& path) { return testsupport::ReadText(path); }

class AkaiVolumes : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  // The reads of an image ask nothing: a question put here fails the test.
  ScriptedPrompter silent_;
  // Takes silent_ in its initialiser, so it has to stay declared after it: members are built in
  // declaration order.
  PrompterAsker quiet_{silent_};

  // Runs the Python generator and returns the path it was told to write. A failed run is recorded
  // but does not stop the test, so the first sign of a broken fixture may be followed by errors
  // from whatever reads the file. Two fixtures needed at the same time need different file names,
  // since they share one directory.
  std::string Fixture(const std::string& kind, const std::string& name, const std::string& file) {
    const std::string out = (dir / file).string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), kind, name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // The columns depend on what is listed. For an object image the tests read name, type, length,
  // offset and data digest from columns 0 to 4; for a disk they read the name from column 2, the
  // first cluster from 5 and the digest from 8, and expect column 7 to be empty.
  std::vector<std::vector<std::string>> List(const std::string& path) {
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--list", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Rows(r.out);
  }
  std::string Sha(const std::string& path) { return testsupport::Sha256(path); }
  // The image's entry names in directory order, as the fixture reader sees them.
  std::vector<std::string> Names(const std::string& image) {
    std::vector<std::string> n;
    for (const auto& r : List(image)) n.push_back(r.at(0));
    return n;
  }
  // The allocation table check over partition index of the image; no question may come up.
  void ExpectFatSound(const std::string& image, int index) {
    // A prompter of its own keeps the questions of this check apart from those the test itself has
    // scripted.
    ScriptedPrompter none;
    PrompterAsker asker(none);
    const AkaiPartitionTable t = ReadAkaiPartitionTable(asker, image);
    const AkaiPartition& p = t.partitions.at(static_cast<size_t>(index));
    const ByteBuffer header = ReadAkaiPartitionHeader(asker, image, p);
    // The table has one two-byte word per cluster and a cluster is 16 blocks, so a partition of
    // 61440 blocks has 3840 clusters and a slice of 7680 bytes.
    ByteBuffer fat = header.Slice(kFatBase, 2 * (p.blocks / 16));
    ByteBuffer h;
    EXPECT_TRUE(CheckAkaiPartitionFat(asker, image, fat, h, static_cast<int32_t>(p.start), 16)) << image;
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(none.asked().empty()) << none.asked().front();
  }
};

TEST_F(AkaiVolumes, ReadsProgramsSamplesAndVolumesAsTheFixtureReaderSeesThem) {
  const std::string disk = Fixture("disk", "reads", "reads.img");
  // The fixture reader's sample data, by name, read through the disk's chains.
  std::map<std::string, std::string> diskSha;
  // Rows without a digest column, or with an empty one, are left out of the map. Should two
  // objects share a name, the later row wins.
  for (const auto& r : List(disk))
    if (r.size() > 8 && !r[8].empty()) diskSha[r[2]] = r[8];
  struct Case {
    std::string item;
    std::vector<std::string> names;
    bool programsOnly = false;
  };
  // The names must match in order as well as in content. Asking for one half of a stereo pair
  // brings the other half behind it, and the lower-case violin-r must still find VIOLIN-R.
  const Case cases[] = {
      // The zones name VIOLIN-L four times and a sample the volume lacks: each sample once, GHOST skipped.
      {"ORCH\\STRINGS", {"STRINGS", "VIOLIN-L", "VIOLIN-R", "CELLO"}},
      {"ORCH\\VIOLIN-L", {"VIOLIN-L", "VIOLIN-R"}},
      {"ORCH\\violin-r", {"VIOLIN-R", "VIOLIN-L"}},
      {"ORCH", {"STRINGS", "SECOND", "CELLO", "VIOLIN-L", "VIOLIN-R"}},
      {"ORCH", {"STRINGS", "SECOND"}, true},
      {"NEW", {"NW PADS", "NW PAD-L", "NW PAD-R"}},  // S3000, scattered chains
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string out = (dir / ("read" + std::to_string(n++) + ".ak")).string();
    std::vector<std::string> args{"akai-read", disk + "\\Partition A\\" + c.item, out};
    if (c.programsOnly) args.push_back("--programs-only");
    const auto r = Probe(args);
    ASSERT_EQ(r.exitCode, 0) << c.item << r.err;
    EXPECT_NE(r.out.find("\"result\":2"), std::string::npos) << r.out;
    EXPECT_EQ(Names(out), c.names) << c.item;
    // The first cluster of every entry times 8192 is its object's offset: the data found there is the data
    // the fixture reader found on the disk.
    for (const auto& row : List(out)) {
      // An entry for which the reader gives no digest is checked by name only.
      if (row.size() < 5 || row[4].empty()) continue;
      // at() throws for a name that has no digest on the disk, so an object that appears from
      // nowhere fails the test instead of comparing against an empty string.
      EXPECT_EQ(row[4], diskSha.at(row[0])) << c.item << " " << row[0];
    }
  }
}

TEST_F(AkaiVolumes, ContiguousS1000SamplesEqualAkaiextractsWavs) {
  ASSERT_TRUE(testsupport::HaveTool("akaiextract"));
  ASSERT_TRUE(testsupport::HaveTool("sox"));
  const std::string disk = Fixture("disk", "reads", "reads.img");
  const std::string wavs = (dir / "wavs").string();
  std::filesystem::create_directories(wavs);
  // The y on standard input answers the tool's prompt. The exit code is not looked at here; a run
  // that produced nothing shows up below as missing WAV files.
  testsupport::Run({"akaiextract", disk, wavs}, "y\n");
  const std::string out = (dir / "orch.ak1").string();
  ASSERT_EQ(Probe({"akai-read", disk + "\\Partition A\\ORCH", out}).exitCode, 0);
  const std::string image = ReadAll(out);
  // Only entries that the layout reports as contiguous are compared with the tool's output. The
  // scattered ones are covered by the digests of the fixture reader in the test above.
  std::set<std::string> contiguous;
  for (const auto& e : Rows(Probe({"akai-layout", disk}).out))
    if (e.size() > 8 && e[0] == "entry" && e[8] == "contiguous") contiguous.insert(e[3]);
  int compared = 0;
  for (const auto& row : List(out)) {
    // 115 is 0x73, the S1000 sample type, whose header takes 150 bytes. Programs and S3000 samples
    // are passed over.
    if (row.at(1) != "115" || !contiguous.count(row[0])) continue;
    std::string file = row[0];
    std::replace(file.begin(), file.end(), '-', ' ');  // akaiextract's file names
    const std::string wav = wavs + "/" + file + ".wav";
    EXPECT_TRUE(std::filesystem::exists(wav)) << wav;
    if (!std::filesystem::exists(wav)) continue;
    const std::string raw = (dir / (row[0] + ".raw")).string();
    // sox strips the WAV header and writes signed 16-bit little-endian words, the form the sample
    // has in the image, so the two can be compared byte for byte.
    ASSERT_EQ(testsupport::Run({"sox", wav, "-t", "raw", "-e", "signed", "-b", "16", "-L", raw}).exitCode, 0);
    const int64_t offset = std::stoll(row[3]), length = std::stoll(row[2]);
    const std::string pcm = ReadAll(raw);
    EXPECT_EQ(pcm.size(), static_cast<size_t>(length - 150)) << row[0];
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary sound; the
    // sample's name is enough to find it.
    EXPECT_TRUE(pcm == image.substr(static_cast<size_t>(offset + 150), static_cast<size_t>(length - 150))) << row[0];
    ++compared;
  }
  // Without this bound the test would pass when every row had been skipped.
  EXPECT_GE(compared, 2);
}

TEST_F(AkaiVolumes, TestModeBlanksSampleWordsFromTheirOwnHeaderSizeAndWritesTheCaptures) {
  BatchPrompter batch;
  const std::string disk = Fixture("disk", "reads", "reads.img");
  // Has to be set before the reads below, because it is the reading itself that blanks the samples
  // and writes the dump.
  SaveOption("TestMode", "1");
  for (const char* volume : {"ORCH", "NEW"}) {
    AkaiItemPath item;
    ASSERT_TRUE(ParseAkaiItemPath(disk + "\\Partition A\\" + volume, item));
    PrompterAsker asker(batch);
    // Resolves the path to its partition, whose start is then handed to ReadAkai as the location
    // to read from.
    const AkaiItemPlace place = LocateAkaiItem(asker, item);
    ByteBuffer image;
    ASSERT_EQ(ReadAkai(asker, disk, image, disk + "\\Partition A\\" + volume, place.partition.start, ft::kAkaiVolume),
              Outcome::Done);
    int samples = 0;
    for (const AkaiImageEntry& e : ListAkaiImageEntries(image, GetAkaiDirSize(image))) {
      if (e.type != 0x73 && e.type != 0xF3) continue;
      const int64_t header = e.type == 0x73 ? 150 : 192;  // the fixture's S3000 headers are 192 bytes
      // The last header byte must differ from the fill value 253 and everything from the header's
      // end onwards must equal it. Together the two checks pin the start of the blanking to
      // exactly 150 or 192 bytes: starting too early breaks this one, too late the next.
      EXPECT_NE(image[e.objectOffset() + header - 1], 253) << e.name;
      for (int64_t i = header; i < e.length; ++i) ASSERT_EQ(image[e.objectOffset() + i], 253) << e.name << " " << i;
      ++samples;
    }
    EXPECT_GT(samples, 0);
    EXPECT_TRUE(std::filesystem::exists(TestModeDumpPath("dumpakai.ak1"))) << volume;
  }
  SaveOption("TestMode", "0");
}

TEST_F(AkaiVolumes, AllocationTakesTheFirstWholeRunElseTheFirstFreeClusters) {
  struct Case {
    std::vector<int32_t> free;
    int32_t n;
    std::vector<int32_t> expected;
    bool contiguous;
  };
  // In the first case 10 and 11 are a run of only two, so the run 14 to 16 is taken although it
  // lies further back. In the second no run reaches three, so the first three free clusters are
  // taken and reported as not contiguous. In the third two free clusters cannot hold three, which
  // gives an empty list and -1.
  const Case cases[] = {
      {{10, 11, 14, 15, 16}, 3, {14, 15, 16}, true},
      {{10, 11, 14, 17}, 3, {10, 11, 14}, false},
      {{10, 11}, 3, {}, false},
  };
  for (const Case& c : cases) {
    ByteBuffer header(static_cast<size_t>(kFatBase + 2 * 20));
    // Every cluster starts out as taken, marked as the end of an object; the next loop then frees
    // the listed ones by setting their words to 0.
    for (int32_t k = 0; k < 20; ++k) PutIntLE(header, kFatBase + 2 * k, kFatEndObject);
    for (int32_t f : c.free) PutIntLE(header, kFatBase + 2 * f, 0);
    std::vector<int32_t> got;
    bool contiguous = false;
    const int32_t first = AllocateAkaiClusters(header, 20, c.n, got, &contiguous);
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(first, c.expected.empty() ? -1 : c.expected.front());
    // The flag is not checked after a failed allocation, since there is no list of clusters for it
    // to describe.
    if (!c.expected.empty()) {
      EXPECT_EQ(contiguous, c.contiguous);
    }
  }
}

// akaiextract's listing of the written volume: programs with their keygroup counts, samples with frames and
// rates.
TEST_F(AkaiVolumes, WrittenVolumeReadsBackInAkaiextractWithRenamedProgramsAndSkippedSamples) {
  ASSERT_TRUE(testsupport::HaveTool("akaiextract"));
  const std::string img = (dir / "fmt.img").string();
  { std::ofstream(img).close(); }
  // resize_file needs an existing file, hence the empty one created just before. 8 MiB give 1024
  // clusters of 8192 bytes.
  std::filesystem::resize_file(img, 8 * 1024 * 1024);
  ASSERT_EQ(Probe({"format", img, "akai"}).exitCode, 0);
  const std::string part = "{" + img + "}\\Partition A";
  auto mk = Probe({"akai-mkvol", part, "SONGS"});
  ASSERT_EQ(mk.exitCode, 0) << mk.out << mk.err;
  const std::string piano = Fixture("image", "piano", "piano.ak1");
  std::vector<std::string> outs;
  // The same image goes in three times. The first write adds one program and three samples; the
  // later ones find the samples present and add only the program, under a name whose last
  // character gives way to a digit: PIANO, PIAN1, PIAN2. The table is checked after each write, so
  // damage is pinned to the write that caused it.
  for (int i = 0; i < 3; ++i) {
    const auto w = Probe({"akai-write", part + "\\SONGS", piano});
    ASSERT_EQ(w.exitCode, 0) << w.out << w.err;
    outs.push_back(w.out);
    ExpectFatSound(img, 0);
  }
  EXPECT_NE(outs[0].find("\"written\":4,\"skipped\":0"), std::string::npos) << outs[0];
  // The samples are in the volume already: skipped, each counted once.
  EXPECT_NE(outs[1].find("\"written\":1,\"skipped\":3"), std::string::npos) << outs[1];
  EXPECT_NE(outs[1].find("\"names\":[\"PIAN1\"]"), std::string::npos) << outs[1];
  EXPECT_NE(outs[2].find("\"names\":[\"PIAN2\"]"), std::string::npos) << outs[2];
  // The program's own header carries the new name.
  const std::string back = (dir / "pian2.ak1").string();
  ASSERT_EQ(Probe({"akai-read", part + "\\SONGS\\PIAN2", back}).exitCode, 0);
  const auto dump = Probe({"akai-dump", back});
  EXPECT_NE(dump.out.find("\"program\": {\"name\": \"PIAN2\""), std::string::npos) << dump.out;

  // Answering n declines the tool's prompt; only the listing it prints is used.
  const auto oracle = testsupport::Run({"akaiextract", img, (dir / "never").string()}, "n\n");
  const std::string& o = oracle.out;
  EXPECT_NE(o.find("'SONGS'"), std::string::npos) << o;
  // The keygroup count stands on the line below the program's name, so the pattern crosses exactly
  // one line break and cannot pick up the count of another program.
  for (const char* p : {"'PIANO'", "'PIAN1'", "'PIAN2'"})
    EXPECT_TRUE(std::regex_search(o, std::regex(std::string("Program \\d+ \\(\\d+\\) ") + p +
                                                 ".*\\n\\s+Number of key groups: 3")))
        << p << o;
  const std::pair<const char*, const char*> samples[] = {
      {"PIANO C2", "3000 \\(22050 Hz\\)"}, {"PIANO C3", "5000 \\(44100 Hz\\)"}, {"PIANO C4", "7000 \\(22050 Hz\\)"}};
  for (const auto& [name, frames] : samples)
    EXPECT_TRUE(std::regex_search(o, std::regex(std::string("Sample \\d+ \\(\\d+\\) '") + name +
                                                "'.*\\n\\s+Number of samples: " + frames)))
        << name << o;
}

TEST_F(AkaiVolumes, ObjectsBeyondTheEntryLimitAreLeftOutWithoutTakingClusters) {
  const std::string disk = Fixture("disk", "vol120", "vol120.img");
  const std::string six = Fixture("image", "six", "six.ak1");
  const std::string answers = (dir / "answers.tsv").string();
  // A row of the answers file holds the kind of question, a piece of its text and the number of
  // the button to press. Here 1 goes on with the write; further down 2 cancels it.
  testsupport::WriteText(answers, "message\t(6 new objects)\t1\n");
  const auto w = Probe({"akai-write", disk + "\\Partition A\\CROWDED", six, "--answers", answers});
  ASSERT_EQ(w.exitCode, 0) << w.out << w.err;
  EXPECT_NE(w.out.find("\"written\":5,\"skipped\":0,\"left_out\":1"), std::string::npos) << w.out;
  // No cluster is held by an object without an entry.
  ExpectFatSound(disk, 0);
  // Of the six new objects the last one is the one to go: NEW4 still gets an entry and NEW5 does
  // not.
  const auto lay = Probe({"akai-layout", disk});
  EXPECT_NE(lay.out.find("NEW4"), std::string::npos);
  EXPECT_EQ(lay.out.find("NEW5"), std::string::npos);
  // Cancel writes nothing.
  const std::string fresh = Fixture("disk", "vol120", "vol120b.img");
  const std::string sha = Sha(fresh);
  testsupport::WriteText(answers, "message\tContinue?\t2\n");
  const auto c = Probe({"akai-write", fresh + "\\Partition A\\CROWDED", six, "--answers", answers});
  EXPECT_EQ(c.exitCode, 1) << c.out;
  EXPECT_EQ(Sha(fresh), sha);
}

TEST_F(AkaiVolumes, AnS3000ProgramIntoAnS1000VolumeAsksAndConvertsOnRequest) {
  const std::string disk = Fixture("disk", "equal3", "equal3.img");
  const std::string s3000 = Fixture("image", "s3000", "s3000.ak3");
  const std::string answers = (dir / "answers.tsv").string();
  // Button 6 is Yes, which accepts the conversion.
  testsupport::WriteText(answers, "vexa\tS-3000 Program into a S-1000-type Volume\t6\n");
  const auto w = Probe({"akai-write", disk + "\\Partition A\\DRUMS", s3000, "--answers", answers});
  ASSERT_EQ(w.exitCode, 0) << w.out << w.err;
  ExpectFatSound(disk, 0);
  const auto lay = Probe({"akai-layout", disk});
  // 0x70 and 0x73 are the S1000 types for programs and samples. An S3000 sample left unconverted
  // would show 0xF3, so both the program and its sample must have been changed.
  EXPECT_NE(lay.out.find("entry\tA\tDRUMS\tV3 PADS\t0x70"), std::string::npos) << lay.out;
  EXPECT_NE(lay.out.find("entry\tA\tDRUMS\tV3 PAD-L\t0x73"), std::string::npos) << lay.out;
}

TEST_F(AkaiVolumes, WriteIntoALaterPartitionChangesOnlyItsClustersTableAndDirectory) {
  const std::string disk = Fixture("disk", "three", "three.img");
  const std::string before = (dir / "before.img").string();
  // The copy has to be taken before the write, as it is what cmp later compares the disk with.
  std::filesystem::copy_file(disk, before);
  const std::string piano = Fixture("image", "piano", "piano.ak1");
  const auto w = Probe({"akai-write", disk + "\\Partition C\\TARGET", piano});
  ASSERT_EQ(w.exitCode, 0) << w.out << w.err;
  ExpectFatSound(disk, 2);
  // Partition C starts where the table puts it: A's 3840 clusters and B's size word 0x07D0 (low byte above
  // 128: 7 * 4096 blocks) before it.
  const AkaiPartitionTable t = ReadAkaiPartitionTable(quiet_, disk);
  const int64_t start = t.partitions.at(2).start;
  // 3840 clusters of 16 blocks are 61440 blocks, and 28672 more for B put the start at block
  // 90112.
  EXPECT_EQ(start, 61440 + 7 * 4096);
  // The written objects' clusters and TARGET's directory, from the fixture reader.
  std::vector<std::pair<int64_t, int64_t>> allowed{{start, start + 48}};  // header with the table
  const auto dump = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--dump", disk});
  // The regex iterator below keeps a pointer to this pattern and iterators into the dump's text,
  // so both must outlive the loop.
  const std::regex chain(R"re("chain": \[([0-9,\s]*)\])re");
  const std::string& text = dump.out;
  // The search for chains begins at C's letter, so chains printed ahead of it do not enter the
  // allowed ranges and a stray write to their clusters is still caught.
  const size_t cpos = text.find("\"letter\": \"C\"");
  ASSERT_NE(cpos, std::string::npos);
  for (auto it = std::sregex_iterator(text.begin() + static_cast<long>(cpos), text.end(), chain);
       it != std::sregex_iterator(); ++it) {
    std::istringstream in((*it)[1].str());
    for (std::string c; std::getline(in, c, ',');) {
      const int64_t cl = std::stoll(c);
      // Ranges are in blocks of the whole disk with the end excluded: cluster 5 allows start + 80
      // up to, but not including, start + 96.
      allowed.push_back({start + 16 * cl, start + 16 * cl + 16});
    }
  }
  const std::regex dirRe(R"re("name": "TARGET",\s*"type": 1,\s*"dir": (\d+))re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, dirRe));
  const int64_t d = std::stoll(m[1]);
  allowed.push_back({start + 16 * d, start + 16 * d + 16});
  // cmp -l prints one line per differing byte, beginning with its offset. It exits with 1 when the
  // files differ, which is expected here, so the exit code is not checked.
  const auto cmp = testsupport::Run({"cmp", "-l", before, disk});
  int64_t changes = 0;
  for (const auto& row : Rows(cmp.out)) {
    std::istringstream l(row.at(0));
    int64_t offset = 0;
    l >> offset;
    // cmp counts bytes from 1. Offset 512 is therefore the last byte of block 0 and offset 513 the
    // first of block 1.
    const int64_t block = (offset - 1) / 512;
    bool ok = false;
    for (const auto& [lo, hi] : allowed) ok = ok || (block >= lo && block < hi);
    EXPECT_TRUE(ok) << "byte " << offset - 1 << " changed outside C's allocation";
    ++changes;
  }
  // A write that changed nothing would satisfy the range check, so at least one difference is
  // required.
  EXPECT_GT(changes, 0);
  const auto lay = Probe({"akai-layout", disk});
  EXPECT_NE(lay.out.find("entry\tC\tTARGET\tPIANO C4"), std::string::npos) << lay.out;
}

TEST_F(AkaiVolumes, DeletingTheSecondOfFourVolumesCompactsTheSlots) {
  const std::string disk = Fixture("disk", "four", "four.img");
  const auto r = Probe({"akai-delete", disk + "\\Partition A\\VOL2"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  ExpectFatSound(disk, 0);
  ByteBuffer header;
  // Partition A starts at byte 0 of the disk, so the slot offsets can be used on the loaded file
  // directly.
  ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), disk, header), 0);
  // VOL3 and VOL4 each move up one slot. The slot freed at the end takes the default name with its
  // own number, and the two words behind its 12-byte name are cleared.
  const char* names[] = {"VOL1", "VOL3", "VOL4", "VOLUME 004"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(GetAkaiName(header, kSlotBase + 16 * k), names[k]) << k;
  EXPECT_EQ(GetWordLE(header, kSlotBase + 16 * 3 + 12), 0);
  EXPECT_EQ(GetWordLE(header, kSlotBase + 16 * 3 + 14), 0);
  const auto lay = Probe({"akai-layout", disk});
  EXPECT_EQ(lay.out.find("V2 KIT"), std::string::npos);
  // Deleting one object.
  const auto o = Probe({"akai-delete", disk + "\\Partition A\\VOL3\\V3 SNARE"});
  ASSERT_EQ(o.exitCode, 0) << o.out << o.err;
  ExpectFatSound(disk, 0);
  EXPECT_EQ(Probe({"akai-layout", disk}).out.find("V3 SNARE"), std::string::npos);
}

TEST_F(AkaiVolumes, PartitionShiftAsksFirstThenMovesEveryObjectUpByTheFreeClustersAtTheEnd) {
  const std::string disk = Fixture("disk", "mixed", "mixed.img");
  const std::string sha = Sha(disk);
  {
    // The question goes to the asker handed in.
    ScriptedPrompter no;
    no.ExpectMessage("Akai partition A", kNo);
    PrompterAsker asker(no);
    // Declining returns 1 and leaves the disk untouched; the accepted run further down returns 2.
    EXPECT_EQ(ShiftAkaiPartitionClusters(asker, disk, 0), 1);
    EXPECT_EQ(no.remaining(), 0u);
    EXPECT_EQ(Sha(disk), sha);
  }
  // Before: the objects' data as the fixture reader sees it, by name, and their first clusters.
  std::map<std::string, std::pair<int64_t, std::string>> before;
  for (const auto& r : List(disk)) before[r.at(2)] = {std::stoll(r.at(5)), r.size() > 8 ? r[8] : ""};
  // The free clusters at the end of the partition.
  int64_t n = 0;
  {
    const ByteBuffer h = ReadAkaiPartitionHeader(quiet_, disk, ReadAkaiPartitionTable(quiet_, disk).partitions[0]);
    // Counts backwards from the partition's last cluster, 3839, and stops at the first one in use.
    // Free clusters between objects are not counted, because only the run at the end sets the
    // distance of the shift.
    for (int32_t c = 3839; c > 3 && GetWordLE(h, kFatBase + 2 * c) == 0; --c) ++n;
  }
  ASSERT_GT(n, 3000);
  ScriptedPrompter yes;
  // The messages are expected in this order: the confirmation, the report of the extra clusters,
  // the end. remaining() being 0 afterwards shows that all three came up.
  yes.ExpectMessage("Akai partition A", kYes).ExpectMessage("extra Clusters", kOK).ExpectMessage("Done!", kOK);
  {
    PrompterAsker asker(yes);
    EXPECT_EQ(ShiftAkaiPartitionClusters(asker, disk, 0), 2);
  }
  EXPECT_EQ(yes.remaining(), 0u);
  ExpectFatSound(disk, 0);
  const AkaiPartitionTable t = ReadAkaiPartitionTable(quiet_, disk);
  const ByteBuffer header = ReadAkaiPartitionHeader(quiet_, disk, t.partitions[0]);
  // The free run has changed ends. With n = 3100, clusters 3 to 3102 are now free and an object
  // that began at cluster 5 begins at 3105.
  for (int32_t c = 3; c < 3 + n; ++c) ASSERT_EQ(GetWordLE(header, kFatBase + 2 * c), 0) << c;
  const auto after = List(disk);
  // The map is keyed by name, so equal sizes also mean that the disk holds no two objects of the
  // same name.
  ASSERT_EQ(after.size(), before.size());
  for (const auto& r : after) {
    EXPECT_EQ(std::stoll(r.at(5)), before[r[2]].first + n) << r[2];
    EXPECT_EQ(r.size() > 8 ? r[8] : "", before[r[2]].second) << r[2];
    EXPECT_TRUE(r.size() < 8 || r[7].empty()) << r[2] << " " << r[7];
  }
}

// A new volume's name is asked through the asker; a name refused (Cancel) writes nothing and fails.
TEST_F(AkaiVolumes, ANewVolumeAsksItsNameThroughTheAskerAndCancelWritesNothing) {
  const std::string disk = Fixture("disk", "mixed", "mixed.img");
  const std::string piano = Fixture("image", "piano", "piano.ak1");
  const std::string sha = Sha(disk);
  ScriptedPrompter script;
  // nullopt stands for Cancel in the input box.
  script.ExpectInput("Please enter in your Akai Volume Name; 12 characters only.", std::nullopt);
  PrompterAsker asker(script);
  SilentStatusSink sink;
  script.SetStatusSink(&sink);
  const AkaiPartitionTable t = ReadAkaiPartitionTable(asker, disk);
  int64_t location = t.partitions.at(0).start;
  ByteBuffer image;
  // A cancelled name comes back as Failed, not as Cancelled.
  EXPECT_EQ(WriteAkai(asker, disk, piano, image, disk + "\\Partition A", location, ft::kAkaiPartition),
            Outcome::Failed);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(script.asked(),
            (std::vector<std::string>{"Input Akai Volume Name: Please enter in your Akai Volume Name; 12 characters only."}));
  EXPECT_EQ(Sha(disk), sha);
}

// The Akai numbers at the edge: done 2, failed (and nothing) 1, cancelled 3, and back.
TEST(AkaiOutcome, NumbersAtTheEdge) {
  // Failed and Nothing share the number 1, so the way back cannot tell them apart and gives
  // Failed. That is why the round trip at the end starts from the numbers and not from the
  // outcomes.
  const std::pair<Outcome, int32_t> table[] = {
      {Outcome::Done, 2}, {Outcome::Failed, 1}, {Outcome::Nothing, 1}, {Outcome::Cancelled, 3}};
  for (const auto& [o, n] : table) EXPECT_EQ(AkaiResultNumber(o), n) << n;
  EXPECT_EQ(FromAkaiResult(kAkaiDone), Outcome::Done);
  EXPECT_EQ(FromAkaiResult(kAkaiFailed), Outcome::Failed);
  EXPECT_EQ(FromAkaiResult(kAkaiCancelled), Outcome::Cancelled);
  // Numbers outside 1 to 3 count as a failure, so an unexpected value can never pass for success.
  for (int32_t n : {0, 4, -1}) EXPECT_EQ(FromAkaiResult(n), Outcome::Failed) << n;
  for (int32_t n : {1, 2, 3}) EXPECT_EQ(AkaiResultNumber(FromAkaiResult(n)), n);
}

TEST_F(AkaiVolumes, BadMediaEndWithOneMessageAndLeaveTheImageAsItWas) {
  const std::string piano = Fixture("image", "piano", "piano.ak1");
  struct Case {
    const char* disk;
    std::vector<std::string> args;  // after the probe command; "IMG" stands for the image
    const char* message;
  };
  // The 6 clusters are the piano image's objects, each rounded up to whole clusters of 8192 bytes:
  // one for the program, one for the 3000-frame sample (6000 bytes and its header), and two each
  // for the samples of 5000 and 7000 frames.
  const Case cases[] = {
      {"loop", {"akai-read", "IMG\\Partition A\\BROKEN", "OUT"}, "chain loops"},
      {"free", {"akai-read", "IMG\\Partition A\\BROKEN\\BR SNARE", "OUT"}, "free cluster"},
      {"range", {"akai-read", "IMG\\Partition A\\BROKEN", "OUT"}, "out of range"},
      {"long", {"akai-read", "IMG\\Partition A\\LONG\\LO SNARE", "OUT"}, "longer than partition"},
      {"loop", {"akai-delete", "IMG\\Partition A\\BROKEN"}, "chain loops"},
      {"free", {"akai-delete", "IMG\\Partition A\\BROKEN\\BR SNARE"}, "free cluster"},
      {"full", {"akai-write", "IMG\\Partition A\\FULL", "PIANO"}, "Not enough space in partition; needs 6 clusters"},
      {"slots100", {"akai-mkvol", "IMG\\Partition A", "EXTRA"}, "No free volume slot in this partition"},
      {"slots100", {"akai-write", "IMG\\Partition A", "PIANO"}, "No free volume slot in this partition"},
      // The new volume's directory would fit, the objects not: neither reaches the medium.
      {"nearfull", {"akai-write", "IMG\\Partition A", "PIANO", "--answers", "ANSWERS"},
       "Not enough space in partition; needs 6 clusters and only 0"},
  };
  for (const Case& c : cases) {
    // The disk is made anew for each case, since loop, free and slots100 come up more than once
    // and every case compares against an untouched image.
    const std::string disk = Fixture("disk", c.disk, std::string(c.disk) + ".img");
    const std::string sha = Sha(disk);
    std::vector<std::string> args;
    for (std::string a : c.args) {
      // Only the three letters are replaced; the partition and item behind them stay as they are.
      if (a.starts_with("IMG")) a = disk + a.substr(3);
      if (a == "OUT") a = (dir / "out.ak1").string();
      if (a == "PIANO") a = piano;
      if (a == "ANSWERS") {
        a = (dir / "answers.tsv").string();
        // Two answers are needed: the name for the new volume, then button 1 for the message about
        // space.
        testsupport::WriteText(a, "input\tAkai Volume Name\tNEWVOL\nmessage\tNot enough space\t1\n");
      }
      args.push_back(a);
    }
    const auto r = Probe(args);
    EXPECT_EQ(r.exitCode, 1) << c.disk << " " << c.args[0] << r.out;
    EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
    // One message, the reason.
    const size_t asked = r.out.find("\"asked\":[");
    ASSERT_NE(asked, std::string::npos);
    std::string list = r.out.substr(asked);
    // The name asked for the new volume is a question, not a message.
    const std::string nameQuestion = "\"Input Akai Volume Name: Please enter in your Akai Volume Name; 12 characters only.\",";
    // The question is removed together with its trailing comma. What is left must be a single
    // string, because two neighbouring strings in the list would meet as quote, comma, quote,
    // which the check below looks for.
    if (const size_t q = list.find(nameQuestion); q != std::string::npos) list.erase(q, nameQuestion.size());
    EXPECT_NE(list.find(c.message), std::string::npos) << c.disk << " " << c.args[0] << ": " << list;
    EXPECT_EQ(list.find("\",\""), std::string::npos) << "more than one message: " << list;
    EXPECT_EQ(Sha(disk), sha) << c.disk << " " << c.args[0];
  }
}

}  // namespace
