// The Akai drive log, strip and rebuild through velunor-probe, on disks made by tests/fixtures/make_akai.py and
// checked with the fixture's own listing, akaiextract and plain byte comparisons.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "formats/akai/drivelog.h"
#include "support/test_support.h"

using namespace velunor;
using testsupport::Probe;
namespace fs = std::filesystem;

namespace {

// Drives the Akai log, strip and rebuild code from outside, mostly by running the probe on
// generated disk images and comparing the resulting files. A typical test makes an image, logs it
// into a record folder, rebuilds a second image from those records and reads both back. The edit,
// cancel and question tests call the library directly instead, because they set request fields or
// script the answers. Positions are image offsets counted in clusters of 8192 bytes. Multiplying a
// cluster number by that size gives an image position for partition A only, because that partition
// starts at byte 0.
constexpr int64_t kCluster = 8192;

// gtest builds a new fixture object for each test, so images and logs made in one test are not
// seen by another, and tests can reuse names such as "log" and "rebuilt.img".
class AkaiDrive : public ::testing::Test {
 protected:
  // The strip test reads apilog.txt from this folder, so the replacement home has to exist before
  // the probe runs.
  testsupport::ScopedHome home;
  testsupport::TempDir dir;

  // Returns the path even when the script fails. ASSERT macros need a void function, so a failure
  // is only recorded here and the calling test carries on with whatever is at that path.
  std::string Make(const std::string& name) {
    const std::string out = (dir / (name + ".img")).string();
    const auto r = testsupport::Run(
        {"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "disk", name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // The fixture's entry rows: name -> {type, length, first cluster, chain length, data hash}.
  std::map<std::string, std::vector<std::string>> Entries(const std::string& img) {
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--list", img});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::vector<std::string>> out;
    // Column 2 is the map key, so of two rows with the same name the later one stays. Columns 3 to
    // 6 move to indexes 0 to 3, which is why tests read the type as [0], the first cluster as [2]
    // and the chain length as [3]. The hash comes from column 8 and is empty when the row is
    // shorter.
    for (auto& row : testsupport::TsvRows(r.out))
      if (row.size() >= 7) out[row[2]] = {row[3], row[4], row[5], row[6], row.size() > 8 ? row[8] : ""};
    return out;
  }
  static std::string Sha(const std::string& path) { return testsupport::Sha256(path); }
  static ByteBuffer Load(const std::string& path) {
    ByteBuffer b;
    LoadFile(testsupport::FixtureAsker(), path, b);
    return b;
  }
  // Runs the log; returns the record folder.
  std::string Log(const std::string& img, const std::string& into, const std::string& samples = "whole") {
    const auto r = Probe({"akai-scan", img, "--log", into, "--samples", samples});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The folder has to be read from the probe's output, since a second log into the same target
    // gets a different one.
    for (auto& row : testsupport::TsvRows(r.out))
      if (row.size() == 2 && row[0] == "records") return row[1];
    ADD_FAILURE() << "no record folder in " << r.out;
    return {};
  }
  // Lists one level, with bare names, and counts subfolders as entries. Comparing the set with an
  // exact list therefore catches stray files as well as missing ones.
  static std::set<std::string> Files(const std::string& folder) {
    std::set<std::string> out;
    for (auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
  }
};

TEST_F(AkaiDrive, LogWritesTextAndRecordsAndLeavesTheDriveAlone) {
  const std::string img = Make("mixed");
  const std::string before = Sha(img);
  const std::string records = Log(img, (dir / "log").string());
  EXPECT_EQ(Sha(img), before);

  const std::string text = ReadTextFile(testsupport::FixtureAsker(), (dir / "log" / "Akai Drive.txt").string());
  // rfind with position 0 can match only at the start, so this is a prefix test: the heading must
  // be the very first text, with CRLF line ends.
  EXPECT_EQ(text.rfind("AKAI DRIVE\r\n----------\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nPartition A\r\n\tOLD (S-1000 Volume); "), std::string::npos) << text;
  EXPECT_NE(text.find("\tNEW (S-3000 Volume); "), std::string::npos) << text;
  EXPECT_NE(text.find("\t\tOL KIT (S-1000 Program); "), std::string::npos) << text;
  EXPECT_NE(text.find("\t\tNW PADS (S-3000 Program); "), std::string::npos) << text;
  EXPECT_NE(text.find("\t\t\tKeyGroup Span "), std::string::npos) << text;

  const std::set<std::string> expected = {
      "Partition A.rdt",
      "Partition A FAT.rdt",
      "Partition A; Volume OLD.rdt",
      "Partition A; Volume OLD; Program OL KIT.rdt",
      "Partition A; Volume OLD; Sample OL KICK.rdt",
      "Partition A; Volume OLD; Sample OL SNARE.rdt",
      "Partition A; Volume NEW.rdt",
      "Partition A; Volume NEW; Program NW PADS.rdt",
      "Partition A; Volume NEW; Sample NW PAD-L.rdt",
      "Partition A; Volume NEW; Sample NW PAD-R.rdt",
  };
  EXPECT_EQ(Files(records), expected);
  // The expected sizes are whole 512-byte blocks: 2048 is 4, 23040 is 45, 3072 is 6 and 12288 is
  // 24. The FAT record starts at image byte 1536, and 1536 + 23040 = 24576 is exactly the end of
  // the third cluster.
  const auto size = [&](const std::string& n) { return fs::file_size(fs::path(records) / n); };
  EXPECT_EQ(size("Partition A.rdt"), 2048u);
  EXPECT_EQ(size("Partition A FAT.rdt"), 23040u);
  EXPECT_EQ(size("Partition A; Volume OLD.rdt"), 3072u);
  EXPECT_EQ(size("Partition A; Volume NEW.rdt"), 12288u);
  EXPECT_EQ(size("Partition A; Volume OLD; Program OL KIT.rdt"), 512u);
  EXPECT_EQ(size("Partition A; Volume OLD; Sample OL SNARE.rdt"), 3u * kCluster);
  // The scattered S3000 sample was read along its chain: the record holds the sample's own data.
  const ByteBuffer pad = Load((fs::path(records) / "Partition A; Volume NEW; Sample NW PAD-L.rdt").string());
  const ByteBuffer whole = Load(img);
  ASSERT_EQ(pad.size(), 2u * kCluster);
  EXPECT_TRUE(pad.Slice(0, kCluster) == whole.Slice(12 * kCluster, kCluster));
  // The chain skips cluster 13. A reader that took consecutive clusters would pass the comparison
  // of the first half and fail this one.
  EXPECT_TRUE(pad.Slice(kCluster, kCluster) == whole.Slice(14 * kCluster, kCluster));

  // A second log goes to a fresh folder and leaves the first one's records alone.
  const std::string again = Log(img, (dir / "log").string(), "headers");
  EXPECT_NE(again, records);
  EXPECT_EQ(Files(records), expected);
  EXPECT_EQ(fs::file_size(fs::path(again) / "Partition A; Volume OLD; Sample OL SNARE.rdt"), 512u);
}

// Logs one disk three times, into a folder named after the choice, and compares record sizes.
// CELLO takes 3 * 8192 = 24576 bytes with "whole" and a single 512-byte block with the other two.
TEST_F(AkaiDrive, SampleRecordChoices) {
  const std::string img = Make("reads");
  struct Case {
    const char* samples;
    uintmax_t played, unplayed;
  };
  // CELLO is played by STRINGS, VIOLIN-R too; every sample gets at least its header block.
  for (const Case& c : {Case{"whole", 3 * kCluster, 512}, Case{"headers", 512, 512}, Case{"none", 512, 512}}) {
    const std::string records = Log(img, (dir / c.samples).string(), c.samples);
    EXPECT_EQ(fs::file_size(fs::path(records) / "Partition A; Volume ORCH; Sample CELLO.rdt"), c.played) << c.samples;
    // The choice applies to samples alone, so the program record has the same 1024 bytes in all
    // three runs.
    EXPECT_EQ(fs::file_size(fs::path(records) / "Partition A; Volume ORCH; Program STRINGS.rdt"), 1024u) << c.samples;
  }
}

// A round trip: image to records, records to a new image, and that image to records again.
// Comparing the two record sets covers the recorded areas without requiring the unrecorded parts
// of the images to match.
TEST_F(AkaiDrive, RebuildFromWholeRecordsRestoresEveryRecordedArea) {
  for (const char* disk : {"mixed", "equal3", "reads"}) {
    const std::string img = Make(disk);
    const std::string records = Log(img, (dir / (std::string(disk) + "-log")).string());
    const std::string out = (dir / (std::string(disk) + "-rebuilt.img")).string();
    const auto r = Probe({"akai-rebuild", records, out});
    ASSERT_EQ(r.exitCode, 0) << disk << r.err;
    EXPECT_EQ(fs::file_size(out), fs::file_size(img)) << disk;
    // Logging the rebuilt image gives the same records, byte for byte.
    const std::string again = Log(out, (dir / (std::string(disk) + "-relog")).string());
    // The name sets must agree before the hashes are compared, because the loop below opens each
    // name in both folders.
    ASSERT_EQ(Files(again), Files(records)) << disk;
    for (const std::string& f : Files(records))
      EXPECT_EQ(Sha((fs::path(records) / f).string()), Sha((fs::path(again) / f).string())) << disk << " " << f;
    // The fixture's reader sees the same entries, chains and sample data.
    EXPECT_EQ(Entries(out), Entries(img)) << disk;
  }
}

TEST_F(AkaiDrive, RebuildFromHeaderRecordsGivesHeadersAndZeros) {
  const std::string img = Make("equal3");
  const std::string records = Log(img, (dir / "log").string(), "headers");
  const std::string out = (dir / "rebuilt.img").string();
  ASSERT_EQ(Probe({"akai-rebuild", records, out}).exitCode, 0);
  const ByteBuffer a = Load(img), b = Load(out);
  const auto entries = Entries(img);
  ASSERT_EQ(Entries(out).size(), entries.size());
  for (const auto& [name, row] : entries) {
    // The listing gives the type as decimal text, and 115 is the value that marks a sample.
    if (row[0] != "115") continue;
    // Partition A's samples: the first block as it was, zeros behind it.
    const int64_t first = std::stoll(row[2]) * kCluster;
    // Cluster numbers restart in each partition, so the offset computed above is an image position
    // only in partition A. The DR prefix picks out that partition's samples.
    if (name.rfind("DR", 0) != 0) continue;
    EXPECT_TRUE(a.Slice(first, 512) == b.Slice(first, 512)) << name;
    // Covers the rest of the first cluster, 8192 - 512 = 7680 bytes. Later clusters of the chain
    // are not compared here.
    EXPECT_TRUE(b.Slice(first + 512, kCluster - 512) == ByteBuffer(static_cast<size_t>(kCluster - 512))) << name;
  }
}

TEST_F(AkaiDrive, RebuildWithLongerSampleFileTakesTheLowestFreeClusters) {
  const std::string img = Make("mixed");
  const std::string records = Log(img, (dir / "log").string());
  // NW PAD-L lies in clusters 12 and 14; a .s of 14000 words needs four clusters.
  const fs::path sfolder = dir / "s";
  fs::create_directories(sfolder);
  // 192 header bytes and 14000 words of 2 bytes make 28192 bytes. Three clusters hold 24576, so a
  // fourth is needed for the last 3616.
  ByteBuffer s(192 + 2 * 14000);
  for (size_t i = 0; i < s.size(); ++i) s[static_cast<int64_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
  s[0] = 3;
  // The word count is a 4-byte little-endian number at byte 26. It is written after the fill loop,
  // which would otherwise overwrite it.
  PutLE(s, 26, 14000, 4);
  const std::string sfile = (sfolder / "NW PAD-L.s").string();
  BatchPrompter batch;
  PrompterAsker asker(batch);
  SaveFile(asker, sfile, s);
  const std::string shaBefore = Sha(sfile);

  const ByteBuffer fat = Load((fs::path(records) / "Partition A FAT.rdt").string());
  // Predicts the clusters the rebuild has to take, using the FAT as it was logged. A zero word
  // marks a free cluster, and the search starts at 3 because clusters 0 to 2 hold the slots and
  // the FAT. The word for cluster c is at 266 + 2 * c in the record.
  std::vector<int> free;
  for (int c = 3; free.size() < 2; ++c)
    if (GetWordLE(fat, 266 + 2 * c) == 0) free.push_back(c);

  const std::string out = (dir / "rebuilt.img").string();
  const auto r = Probe({"akai-rebuild", records, out, "--samples", sfolder.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("log\tRESOLVED"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("discrepancies\t0"), std::string::npos) << r.out;
  // NW PAD-R has no file in the folder. That gives a warning but neither a discrepancy nor a
  // failing exit code.
  EXPECT_NE(r.out.find("warning\tWARNING: DID NOT FIND SAMPLE NAMED \"NW PAD-R\""), std::string::npos) << r.out;
  EXPECT_EQ(Sha(sfile), shaBefore);

  const ByteBuffer image = Load(out);
  // The same FAT words seen in the image: the record starts at byte 1536, so 266 becomes 1802.
  // Cluster 14 used to end the chain and must now lead to the first new cluster, that one to the
  // second, and the second must carry the end mark 0xC000.
  EXPECT_EQ(GetWordLE(image, 1802 + 2 * 14), free[0]);
  EXPECT_EQ(GetWordLE(image, 1802 + 2 * free[0]), free[1]);
  EXPECT_EQ(GetWordLE(image, 1802 + 2 * free[1]), 0xC000);
  EXPECT_TRUE(image.Slice(12 * kCluster, kCluster) == s.Slice(0, kCluster));
  EXPECT_TRUE(image.Slice(14 * kCluster, kCluster) == s.Slice(kCluster, kCluster));
  EXPECT_TRUE(image.Slice(free[0] * kCluster, kCluster) == s.Slice(2 * kCluster, kCluster));
  // Only the file's own bytes are compared in the last cluster: 28192 - 24576 = 3616. What follows
  // them in that cluster is left open.
  const int64_t rest = static_cast<int64_t>(s.size()) - 3 * kCluster;
  EXPECT_TRUE(image.Slice(free[1] * kCluster, rest) == s.Slice(3 * kCluster, rest));
  const auto entries = Entries(out);
  EXPECT_EQ(entries.at("NW PAD-L")[1], std::to_string(s.size()));
  EXPECT_EQ(entries.at("NW PAD-L")[3], "4");
}

// Covers replacement files that need no more than the two clusters already chained. The header's
// word count decides the length, not the file size: 5000 words give 192 + 10000 = 10192 bytes even
// when the file has 30192. A count of 1000 needs only 2192 bytes, less than the chain holds, so
// the length grows to 16384 and the count to (16384 - 192) / 2 = 8096.
TEST_F(AkaiDrive, RebuildSizeCases) {
  BatchPrompter batch;
  // NW PAD-L: chain of 2 clusters, directory length 10192 (2 clusters).
  struct Case {
    const char* what;
    int64_t words, fileBytes;  // header word count, file size
    int64_t length;            // directory length after the rebuild
    int64_t countAt26;         // the word count written to the image
  };
  const Case cases[] = {
      {"exact", 5000, 192 + 10000, 10192, 5000},
      {"header fits, file longer", 5000, 192 + 30000, 10192, 5000},
      {"header short of the chain", 1000, 192 + 2000, 2 * kCluster, (2 * kCluster - 192) / 2},
  };
  const std::string img = Make("mixed");
  const std::string records = Log(img, (dir / "log").string());
  for (const Case& c : cases) {
    const fs::path sfolder = dir / c.what;
    fs::create_directories(sfolder);
    ByteBuffer s(static_cast<size_t>(c.fileBytes));
    for (size_t i = 0; i < s.size(); ++i) s[static_cast<int64_t>(i)] = static_cast<uint8_t>(i * 3);
    s[0] = 3;
    PutLE(s, 26, c.words, 4);
    PrompterAsker asker(batch);
    SaveFile(asker, (sfolder / "NW PAD-L.s").string(), s);
    const std::string out = (dir / (std::string(c.what) + ".img")).string();
    const auto r = Probe({"akai-rebuild", records, out, "--samples", sfolder.string()});
    ASSERT_EQ(r.exitCode, 0) << c.what << r.err;
    // The corrected count belongs in the image alone; the user's sample file must keep its size.
    EXPECT_EQ(fs::file_size(sfolder / "NW PAD-L.s"), static_cast<uintmax_t>(c.fileBytes)) << c.what;
    EXPECT_EQ(Entries(out).at("NW PAD-L")[1], std::to_string(c.length)) << c.what;
    const ByteBuffer image = Load(out);
    // NW PAD-L starts in cluster 12, so its header count is at byte 26 of that cluster.
    EXPECT_EQ(GetDWordLE(image, 12 * kCluster + 26), static_cast<uint32_t>(c.countAt26)) << c.what;
    EXPECT_EQ(GetWordLE(image, 1802 + 2 * 14), 0xC000) << c.what;  // no clusters taken
  }
}

TEST_F(AkaiDrive, StripBlanksAudioAndFreeSpaceOnly) {
  const std::string img = Make("fitprog");
  const std::string copy = (dir / "copy.img").string();
  // Strip writes into the image it is given, so the test works on a copy and keeps the original
  // for comparison.
  fs::copy_file(img, copy);
  const auto before = Entries(img);
  const auto r = Probe({"akai-scan", copy, "--strip"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const ByteBuffer a = Load(img), b = Load(copy);
  ASSERT_EQ(a.size(), b.size());
  // Header clusters (slots and FAT) and the directory cluster are unchanged.
  EXPECT_TRUE(a.Slice(0, 3 * kCluster) == b.Slice(0, 3 * kCluster));
  EXPECT_TRUE(a.Slice(3 * kCluster, kCluster) == b.Slice(3 * kCluster, kCluster));
  // The program that fills its last cluster keeps it whole; the short one keeps its blocks and loses the rest.
  EXPECT_TRUE(a.Slice(4 * kCluster, kCluster) == b.Slice(4 * kCluster, kCluster));
  EXPECT_TRUE(a.Slice(9 * kCluster, 512) == b.Slice(9 * kCluster, 512));
  // The short program occupies one 512-byte block of cluster 9, which leaves 7680 bytes to blank.
  // ASSERT stops at the first wrong byte instead of reporting thousands.
  for (int64_t i = 9 * kCluster + 512; i < 10 * kCluster; ++i) ASSERT_EQ(b[i], 253) << i;
  // Samples keep their 150-byte headers; everything after them is 253, along the whole chain.
  for (const auto& [name, row] : before) {
    if (row[0] != "115") continue;
    const int64_t first = std::stoll(row[2]) * kCluster;
    EXPECT_TRUE(a.Slice(first, 150) == b.Slice(first, 150)) << name;
    const int64_t clusters = std::stoll(row[3]);
    // Walks consecutive bytes from the first cluster, which matches the chain only when its
    // clusters lie next to each other. A disk with scattered samples would need the FAT followed
    // here.
    for (int64_t i = first + 150; i < first + clusters * kCluster; ++i) ASSERT_EQ(b[i], 253) << name << " " << i;
  }
  // A free cluster is blanked.
  for (int64_t i = 10 * kCluster; i < 11 * kCluster; ++i) ASSERT_EQ(b[i], 253) << i;
  // The fixture's reader and akaiextract still list every object.
  auto after = Entries(copy);
  ASSERT_EQ(after.size(), before.size());
  // The last element is the data hash, which must be left out because the audio has been blanked.
  // Type, length, first cluster and chain length still have to agree.
  for (auto& [name, row] : before) EXPECT_EQ(std::vector<std::string>(row.begin(), row.end() - 1),
                                             std::vector<std::string>(after[name].begin(), after[name].end() - 1));
  ASSERT_TRUE(testsupport::HaveTool("akaiextract"));
  const auto x1 = testsupport::Run({"akaiextract", img, (dir / "never").string()}, "n\n");
  const auto x2 = testsupport::Run({"akaiextract", copy, (dir / "never").string()}, "n\n");
  // The first line names the file read.
  EXPECT_EQ(x1.out.substr(x1.out.find('\n')), x2.out.substr(x2.out.find('\n')));
  EXPECT_NE(x2.out.find("FT SNARE"), std::string::npos) << x2.out;
  // The log names the program that had nothing to strip.
  EXPECT_NE(ReadTextFile(testsupport::FixtureAsker(), (home.path() / "apilog.txt").string()).find("Program \"FIT\" (0 bytes)"), std::string::npos);
}

// Without stripConfirmed a strip request returns code 0 and writes nothing, so callers cannot tell
// from the code alone that a strip took place.
TEST_F(AkaiDrive, EditAndUnconfirmedStripChangeNothing) {
  const std::string img = Make("mixed");
  const std::string sha = Sha(img);
  akai::AkaiScanRequest edit;
  edit.mode = akai::AkaiScanMode::kEdit;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(akai::ScanAkaiDrive(asker, img, edit).code, 0);
  akai::AkaiScanRequest strip;
  strip.mode = akai::AkaiScanMode::kStrip;
  EXPECT_EQ(akai::ScanAkaiDrive(asker, img, strip).code, 0);
  EXPECT_EQ(Sha(img), sha);
}

// Presses Cancel once, when a status text first holds the fragment (the next poll sees it).
class PressCancelAt : public SilentStatusSink {
 public:
  explicit PressCancelAt(std::string fragment) : fragment_(std::move(fragment)) {}
  void SetText(std::string_view text) override {
    SilentStatusSink::SetText(text);
    // The flag is raised for the first match only. A later text with the same fragment would
    // otherwise cancel again and bring up a question the script doesn't expect.
    if (!pressed && text.find(fragment_) != std::string_view::npos) {
      pressed = true;
      SetCancelFlag(true);
    }
  }
  // Public so that a test can check that the fragment really appeared. If the status wording
  // changes, this fails instead of the cancel silently never happening.
  bool pressed = false;

 private:
  std::string fragment_;
};

// Cancel during a strip or a rebuild: No at the pause question stops it at the next poll, the result says
// so, the status window is closed and the rebuild leaves no image behind. The strip stops before the first
// sample of partition A, so the other partitions stay as they were.
TEST_F(AkaiDrive, CancelStopsTheStripAndTheRebuildWithTheStatusClosed) {
  const std::string img = Make("equal3");
  const std::string records = Log(img, (dir / "log").string());
  // The size of one partition on this disk: 3840 blocks of 512 bytes are 1966080 bytes, or 240
  // clusters.
  const int64_t partition = 3840 * 512;
  {
    const std::string copy = (dir / "strip.img").string();
    fs::copy_file(img, copy);
    ScriptedPrompter script;
    script.ExpectMessage("Bulk translation paused", kNo);
    PressCancelAt sink("Stripping Blank space from");
    script.SetStatusSink(&sink);
    akai::AkaiScanRequest strip;
    strip.mode = akai::AkaiScanMode::kStrip;
    // Set by hand because the questions are skipped here, which leaves the pause question as the
    // only message in the script.
    strip.stripConfirmed = true;
    PrompterAsker asker(script);
    const akai::AkaiScanResult r = akai::ScanAkaiDrive(asker, copy, strip);
    EXPECT_TRUE(sink.pressed);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.code, 0);
    // Zero proves that the pause question was really asked; an unused answer would still be
    // counted.
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(StatusNestingCount(), 0);
    const ByteBuffer a = Load(img), b = Load(copy);
    ASSERT_EQ(a.size(), b.size());
    // Starts one partition in and spans two, so it compares the second and third partitions. The
    // first is left out because the strip had begun there.
    EXPECT_TRUE(a.Slice(partition, 2 * partition) == b.Slice(partition, 2 * partition));
  }
  {
    const std::string out = (dir / "rebuilt.img").string();
    ScriptedPrompter script;
    script.ExpectMessage("Bulk translation paused", kNo);
    PressCancelAt sink("Rebuilding Partition A");
    script.SetStatusSink(&sink);
    akai::AkaiRebuildRequest request;
    request.recordFolder = records;
    request.imagePath = out;
    PrompterAsker asker(script);
    const akai::AkaiRebuildResult r = akai::RebuildAkaiDrive(asker, request);
    EXPECT_TRUE(sink.pressed);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(r.imagePath.empty());
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(StatusNestingCount(), 0);
    EXPECT_FALSE(fs::exists(out));
    // The exact listing also catches a partial image left under another name. strip.img is
    // expected because the block above made it in the same folder.
    EXPECT_EQ(Files(dir.path().string()), (std::set<std::string>{"equal3.img", "log", "strip.img"}));
  }
}

// Runs the questions alone, without a disk. For a log, No to recording gives kNone and ends the
// questions; after Yes, the second answer chooses between whole samples and headers. For a strip,
// the second question is the confirmation, and only OK lets it go on.
TEST_F(AkaiDrive, QuestionsChooseTheRecordsAndGuardTheStrip) {
  struct Case {
    akai::AkaiScanMode mode;
    std::vector<int> answers;  // Record samples?, Strip samples?, the strip confirmation
    bool go;
    akai::AkaiSampleRecords samples;
  };
  const Case cases[] = {
      {akai::AkaiScanMode::kLog, {kNo}, true, akai::AkaiSampleRecords::kNone},
      {akai::AkaiScanMode::kLog, {kYes, kNo}, true, akai::AkaiSampleRecords::kWhole},
      {akai::AkaiScanMode::kLog, {kYes, kYes}, true, akai::AkaiSampleRecords::kHeaders},
      {akai::AkaiScanMode::kStrip, {kNo, kCancel}, false, akai::AkaiSampleRecords::kNone},
      {akai::AkaiScanMode::kStrip, {kNo, kOK}, true, akai::AkaiSampleRecords::kNone},
  };
  for (const Case& c : cases) {
    ScriptedPrompter script;
    const char* texts[] = {"Record samples?", "Strip samples?", "really want to strip"};
    // Picks the text expected for answer i. A strip jumps from index 0 to index 2, since its
    // second question is the confirmation and not "Strip samples?".
    for (size_t i = 0; i < c.answers.size(); ++i)
      script.ExpectMessage(texts[c.mode == akai::AkaiScanMode::kStrip && i == 1 ? 2 : i], c.answers[i]);
    akai::AkaiScanRequest req;
    req.mode = c.mode;
    PrompterAsker asker(script);
    EXPECT_EQ(akai::AskAkaiScanQuestions(asker, req), c.go);
    EXPECT_EQ(req.samples, c.samples);
    // The confirmation may be set only by a strip that was accepted. A log that goes ahead must
    // leave it false.
    EXPECT_EQ(req.stripConfirmed, c.mode == akai::AkaiScanMode::kStrip && c.go);
    EXPECT_EQ(script.remaining(), 0u);
  }
}

// The three disks have a faulty cluster chain. The log has to finish all the same: exit code 2 and
// the sample's name on the error stream, with the program's record still listed in the output.
TEST_F(AkaiDrive, DamagedChainsAreReportedAndSteppedOver) {
  for (const char* disk : {"loop", "range", "free"}) {
    const std::string img = Make(disk);
    const std::string sha = Sha(img);
    const auto r = Probe({"akai-scan", img, "--log", (dir / disk).string()});
    EXPECT_EQ(r.exitCode, 2) << disk;
    EXPECT_NE(r.err.find("BR SNARE"), std::string::npos) << disk << r.err;
    EXPECT_NE(r.out.find("Program BR KIT.rdt"), std::string::npos) << disk;
    EXPECT_EQ(Sha(img), sha) << disk;
  }
}

}  // namespace
