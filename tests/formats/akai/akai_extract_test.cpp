// Akai S1000/S3000 sample extraction from volume images made by tests/fixtures/make_akai.py, checked with
// the fixture's own bytes, soxi and sndfile-info, and on a disk image against akaiextract.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "formats/akai/akai_extract.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// Images go into dir and extracted files into out, kept apart so that a test can list either
// directory and see exactly what an extraction left there.
class AkaiExtract : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir, out;

  // A name containing s1000 or s3000 asks the script for a bare volume image, and other names,
  // such as "extract", for a whole disk. A failed script is recorded without ending the test, so
  // the load that follows still runs.
  ByteBuffer Image(const std::string& name) {
    const std::string path = (dir / (name + ".img")).string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(),
                                     name.find("s1000") != std::string::npos || name.find("s3000") != std::string::npos
                                         ? "image"
                                         : "disk",
                                     name, path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return sfio::LoadWhole(path);
  }
  // The destination is handed over with its trailing slash, and the tests expect paths of the form
  // out + "/" + name. Option and target have defaults so that a test names them only where they
  // matter.
  int32_t Extract(Prompter& prompter, const ByteBuffer& img, SampleNameTable& table, int32_t option = 3,
                  int32_t target = 198) {
    std::string dest = out.path().string() + "/";
    PrompterAsker asker(prompter);
    return akai::ExtractAkaiSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(option));
  }
  // The 16-bit words of an object's sample data in the image (the data end the object).
  static std::vector<int16_t> Words(const ByteBuffer& img, int cluster, int64_t length, int64_t words) {
    std::vector<int16_t> w;
    // Counting back from the object's end skips a header of either length. With cluster 1, length
    // 8150 and 4000 words, the data start at 8192 + 8150 - 8000 = 8342, which is 150 bytes into
    // the object. The object must lie in consecutive clusters.
    const int64_t at = int64_t{cluster} * 8192 + length - 2 * words;
    for (int64_t i = 0; i < words; ++i) w.push_back(static_cast<int16_t>(GetIntLE(img, at + 2 * i)));
    return w;
  }
  static std::vector<int16_t> Pcm(const std::string& path) { return testsupport::WavDataWords(path); }
  // An unchanged inode shows that a file was left alone, and a new one that another file took its
  // place, which equal contents could not tell. A file that cannot be examined gives 0.
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
};

TEST_F(AkaiExtract, PairBecomesOneStereoFileAndDataMatchTheImage) {
  BatchPrompter batch;
  for (const char* kind : {"extract-s1000", "extract-s3000"}) {
    SCOPED_TRACE(kind);
    const ByteBuffer img = Image(kind);
    const ByteBuffer before = img;
    SampleNameTable table(1, 3);
    ASSERT_EQ(Extract(batch, img, table), kExtractWritten);
    EXPECT_EQ(img, before);  // the caller's image stays as it was
    const std::string o = out.path().string() + "/";
    // Column 0 of a row holds the written path and column 1 the sample's name. The joined pair
    // takes a single row, so four samples fill rows 0 to 2 and row 3 stays empty.
    EXPECT_EQ(table.Get(0, 0), o + "PIANO.wav");
    EXPECT_EQ(table.Get(0, 1), "PIANO");
    EXPECT_EQ(table.Get(1, 0), o + "LOOPY.wav");
    EXPECT_EQ(table.Get(2, 0), o + "BASS.wav");
    EXPECT_EQ(table.Get(3, 0), "");
    EXPECT_EQ(testsupport::Run({"soxi", "-c", o + "PIANO.wav"}).out, "2\n");
    EXPECT_EQ(testsupport::Run({"soxi", "-r", o + "BASS.wav"}).out, "22050\n");
    const int64_t head = std::string(kind) == "extract-s3000" ? 192 : 150;
    // The larger image has a two-cluster directory, so its objects begin at cluster 2 instead of
    // 1. The S1000 image fits in 5 * 8192 = 40960 bytes: one directory cluster and four objects.
    // The right half follows in the next cluster, because 192 + 8000 bytes fill one cluster
    // exactly.
    const std::vector<int16_t> l = Words(img, img.size() > 40960 ? 2 : 1, head + 8000, 4000);
    const std::vector<int16_t> r = Words(img, img.size() > 40960 ? 3 : 2, head + 8000, 4000);
    const std::vector<int16_t> pcm = Pcm(o + "PIANO.wav");
    ASSERT_EQ(pcm.size(), 8000u);
    // Left words sit at even places and right words at odd ones. The step of 997 tests frames 0,
    // 997, 1994, 2991 and 3988, so the last frame needs its own check below.
    for (size_t i = 0; i < 4000; i += 997) {
      EXPECT_EQ(pcm[2 * i], l[i]) << i;
      EXPECT_EQ(pcm[2 * i + 1], r[i]) << i;
    }
    EXPECT_EQ(pcm[2 * 3999 + 1], r[3999]);  // the last word is kept
    // The loop points are read back by the program's own reader and by sndfile-info, so a mistake
    // shared by our writer and reader would still show.
    SampleInfo loop;
    ASSERT_TRUE(GetWAVInfo(o + "LOOPY.wav", loop));
    EXPECT_EQ(loop.numLoops, 1);
    EXPECT_EQ(loop.LS, 1048);
    EXPECT_EQ(loop.LE, 2048);
    EXPECT_EQ(loop.RootKey, 48);
    EXPECT_NE(testsupport::Run({"sndfile-info", o + "LOOPY.wav"}).out.find("Start :  1048  End :  2048"),
              std::string::npos);
    // Both kinds yield the same file names, so the first kind's files must go before the second is
    // extracted, or they could pass for its result.
    std::filesystem::remove_all(out.path());
    std::filesystem::create_directories(out.path());
  }
}

TEST_F(AkaiExtract, SplitStereoAndCombiningOff) {
  BatchPrompter batch;
  const ByteBuffer img = Image("extract-s1000");
  {
    SampleNameTable table(1, 3);
    // Adding 0x100 to the usual option keeps the halves as two mono files, in rows 0 and 1. Their
    // names keep the padding to 12 characters, with -L or -R at the end.
    ASSERT_EQ(Extract(batch, img, table, 0x100 | 3), kExtractWritten);
    EXPECT_EQ(table.Get(0, 1), "PIANO     -L");
    EXPECT_EQ(table.Get(1, 1), "PIANO     -R");
    EXPECT_EQ(testsupport::Run({"soxi", "-c", table.Get(0, 0)}).out, "1\n");
  }
  // Here the option is the usual one and the saved setting alone turns joining off. The four
  // samples then take rows 0 to 3, which puts BASS in row 3 and leaves row 4 empty.
  SaveSetting(SettingsRoot(), "Settings", "CombineStereo", "0");
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(batch, img, table), kExtractWritten);
  EXPECT_EQ(table.Get(4, 0), "");
  EXPECT_EQ(table.Get(3, 1), "BASS");
}

TEST_F(AkaiExtract, SecondRunKeepsEqualFilesAndReplacesChangedOnes) {
  BatchPrompter batch;
  ByteBuffer img = Image("extract-s1000");
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(batch, img, table), kExtractWritten);
  const std::string piano = table.Get(0, 0), bass = table.Get(2, 0);
  const ino_t p0 = Inode(piano), b0 = Inode(bass);
  // The same image over the existing files must give the same paths and leave both inodes as they
  // were.
  SampleNameTable again(1, 3);
  ASSERT_EQ(Extract(batch, img, again), kExtractWritten);
  EXPECT_EQ(again.Get(0, 0), piano);
  EXPECT_EQ(Inode(piano), p0);
  EXPECT_EQ(Inode(bass), b0);
  // A word 1500 frames in (past the first 1000 bytes of data) changes in the left half of the pair.
  const int64_t at = 8192 + 150 + 2 * 1500;
  // The offset is 8192 + 150 + 3000 = 11342, in the data of the object at cluster 1. A comparison
  // that looked at just the start of the data would miss the change and keep the old file.
  PutIntLE(img, at, 12345);
  SampleNameTable third(1, 3);
  ASSERT_EQ(Extract(batch, img, third), kExtractWritten);
  EXPECT_NE(Inode(piano), p0);
  EXPECT_EQ(Inode(bass), b0);
  // Frame 1500 of the left channel is word 3000 of the interleaved data.
  EXPECT_EQ(Pcm(piano)[2 * 1500], 12345);
}

TEST_F(AkaiExtract, DamagedEntriesAreSkippedWithALogLine) {
  BatchPrompter batch;
  ByteBuffer img = Image("extract-s1000");
  PutLE(img, 3 * 24 + 20, 999, 2);             // BASS: a cluster past the volume
  // Entries are 24 bytes long, so LOOPY's name begins at byte 48. Code 40 is the full stop and 10
  // the blank that pads the name to 12 bytes.
  for (int i = 0; i < 12; ++i) img[2 * 24 + i] = i < 2 ? 40 : 10;  // LOOPY renamed ".."
  SampleNameTable table(1, 3);
  ASSERT_EQ(Extract(batch, img, table), kExtractWritten);
  // ".." is made a legal name inside the destination.
  EXPECT_EQ(table.Get(1, 0), out.path().string() + "/__.wav");
  const std::string log = testsupport::ReadText(LogPath());
  EXPECT_NE(log.find("Akai sample \"BASS\": its cluster 999 lies past the volume; skipped"), std::string::npos);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(out.path())) files.push_back(e.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before they are compared. BASS
  // must be missing from the list.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"PIANO.wav", "__.wav"}));
  // The fixture's image is still the sole entry here, so the extraction left no working file
  // beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// A volume whose objects past its first two clusters lie in a separate file gives the same files; the file is
// left where it is.
TEST_F(AkaiExtract, DetachedDataGiveTheSameFiles) {
  BatchPrompter batch;
  const ByteBuffer img = Image("extract-s1000");
  SampleNameTable whole(1, 3);
  ASSERT_EQ(Extract(batch, img, whole), kExtractWritten);
  const std::vector<int16_t> piano = Pcm(whole.Get(0, 0)), loopy = Pcm(whole.Get(1, 0));
  // Files of the first run would otherwise be found equal and kept, and the comparison would prove
  // nothing.
  std::filesystem::remove_all(out.path());
  std::filesystem::create_directories(out.path());
  const int64_t loaded = 2 * 8192 + 100;  // not a whole number of blocks: cut back to 16384
  // The file starts at 16384, not at 16484, so the 100 surplus bytes of the head are in both
  // parts. The cut falls between the halves of PIANO: the left one, in cluster 1, comes from
  // memory and the right one, in cluster 2, from the file.
  const ByteBuffer head = img.Slice(0, loaded), rest = img.Slice(16384, static_cast<int64_t>(img.size()) - 16384);
  const std::string file = (dir / "detached.bin").string();
  testsupport::WriteBytes(file, std::vector<uint8_t>(rest.data(), rest.data() + rest.size()));
  SampleNameTable table(1, 3);
  std::string dest = out.path().string() + "/";
  int32_t target = ft::kWav;
  PrompterAsker asker(batch);
  ASSERT_EQ(akai::ExtractAkaiSamples(asker, head, 2, dest, table, target, ExtractOptions::Number(3), {file}),
            kExtractWritten);
  EXPECT_EQ(Pcm(table.Get(0, 0)), piano);
  EXPECT_EQ(Pcm(table.Get(1, 0)), loopy);
  EXPECT_FALSE(table.Get(2, 0).empty());
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(AkaiExtract, VolumeWithoutSamplesWritesNothing) {
  BatchPrompter batch;
  ByteBuffer img(16384);
  SampleNameTable table(1, 3);
  // A stale name is planted in the table to show that an extraction that finds nothing still
  // clears it.
  table.Set(0, 0, "EMPTY");
  EXPECT_EQ(Extract(batch, img, table), kExtractNothing);
  EXPECT_EQ(table.Get(0, 0), "");
}

// The probe reads the volume off a disk image and writes what akaiextract writes, a stereo pair as one file.
TEST_F(AkaiExtract, ProbeOnDiskImageMatchesAkaiextract) {
  const std::string disk = (dir / "d.img").string();
  testsupport::WriteBytes(disk, [&] {
    const ByteBuffer b = Image("extract");
    return std::vector<uint8_t>(b.data(), b.data() + b.size());
  }());
  const std::string o = out.path().string();
  const auto r = testsupport::Probe({"extract", "{" + disk + "}\\Partition A\\SONE", "--target", "198", "--dest", o});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string ref = (dir / "ref").string();
  // The tool is given a "y" on its standard input to answer its prompt. It writes the halves of a
  // pair as two mono files, so they are compared with the alternate words of our single file.
  const auto a = testsupport::Run({"akaiextract", disk, ref}, "y\n");
  ASSERT_EQ(a.exitCode, 0) << a.err;
  const std::vector<int16_t> pcm = Pcm(o + "/PIANO.wav"), left = Pcm(ref + "/PIANO      L.wav"),
                             right = Pcm(ref + "/PIANO      R.wav");
  ASSERT_EQ(left.size(), 4000u);
  ASSERT_EQ(pcm.size(), 2 * left.size());
  for (size_t i = 0; i < left.size(); ++i) {
    ASSERT_EQ(pcm[2 * i], left[i]) << i;
    ASSERT_EQ(pcm[2 * i + 1], right[i]) << i;
  }
  for (const char* n : {"/LOOPY.wav", "/BASS.wav"}) EXPECT_EQ(Pcm(o + n), Pcm(ref + n)) << n;
}

}  // namespace
