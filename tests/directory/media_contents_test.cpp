// The contents of E3 banks, WaveFrame disks, Fantom .svd files and audio CDs, on fixtures written from
// their layouts (make_emu.py, make_media.py, sox for the CD's audio).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "directory/cdirectory.h"
#include "directory/listing.h"
#include "directory/media_walks.h"
#include "formats/soft/soft_extract.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "roland/svd/svd_bits.h"
#include "roland/svd/svd_image.h"
#include "roland/svd/svd_params.h"
#include "support/media_listing.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using testsupport::Probe;
using Rows = std::vector<std::vector<std::string>>;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace velunor {
namespace {

// Checks what the walks find inside sampler banks, disks, .svd files and CD images whose contents
// the tests know byte for byte. MediaContents has a script write an image and compares columns of
// its listing; SvdContents builds a Fantom file in memory and walks it with hand-made nodes.
// Places found in one listing lead to the next level, from group to record to multisample to
// sample file. The extraction tests at the middle and the end use the listed items to resolve an
// instrument's references and write a WAV file. Expected places and sizes are fixed numbers, so a
// change to a fixture's layout needs matching changes here.
class MediaContents : public testsupport::MediaListingTest {
 protected:
  testsupport::ScopedHome home;
};

TEST_F(MediaContents, E3BankListsItsPresetsAndSamplesAndAPresetItsSamples) {
  const std::string img = Make({"make_emu.py", "disk", "@", "e3three"}, "e3.img");
  const Rows tree = List(img, "Last\\Three Bank");
  // The tree shows the presets, type 41, and leaves out the samples, which are type 42 and appear
  // in the list pane.
  EXPECT_EQ(Column(tree, 3), (Strings{"Three Piano", "Three Bass"}));
  EXPECT_EQ(Column(tree, 1), (Strings{"41", "41"}));
  EXPECT_EQ(Column(tree, 4), (Strings{"2048", "2560"}));
  // The list pane adds the samples, placed from the sample base that the first 0 set (4096).
  std::map<std::string, std::string> items;  // name -> type and place (the list pane sorts by name)
  for (const auto& r : List(img, "Last\\Three Bank", true)) items[r[3]] = r[1] + " " + r[4];
  EXPECT_EQ(items, (std::map<std::string, std::string>{{"Three Piano", "41 2048"},
                                                       {"Three Bass", "41 2560"},
                                                       {"Three Low", "42 4096"},
                                                       {"Three High", "42 5120"}}));
  // A preset's zones name their samples through the table from byte 516.
  EXPECT_EQ(Column(List(img, "Last\\Three Bank\\Three Piano"), 4), (Strings{"4096", "5120"}));
  // Both presets reach the sample at 5120, so a sample may be shared: it is listed under each
  // preset that uses it.
  EXPECT_EQ(Column(List(img, "Last\\Three Bank\\Three Bass"), 4), (Strings{"5120"}));
}

TEST_F(MediaContents, WaveFrameDiskListsInstrumentsThenSignalsAndKeepsItsRecordRuns) {
  const std::string img = Make({"make_media.py", "waveframe", "@"}, "wf.img");
  const Rows rows = List(img);
  EXPECT_EQ(Column(rows, 3), (Strings{"Choir", "Choir A", "Choir B", "Lone"}));
  EXPECT_EQ(Column(rows, 1), (Strings{"357", "358", "358", "358"}));
  // The first three records lie close together and the fourth stands apart, which is why two runs,
  // starting at 4608 and 4736, are stored for this disk.
  EXPECT_EQ(Column(rows, 4), (Strings{"4608", "4616", "4632", "4736"}));
  EXPECT_EQ(Column(rows, 2), (Strings{"12", "48000", "2000", "77"}));
  // 26 is the decimal form of hexadecimal 1A, the number that the instrument's text uses in the
  // extraction tests.
  EXPECT_EQ(Column(rows, 5), (Strings{"0", "26", "0", "0"}));  // the stereo signal's sibling
  EXPECT_EQ(Column(rows, 7), Column(rows, 3));
  // The runs were stored under the disk's signature; a stored list is used as it stands.
  const auto block0 = testsupport::ReadBytes(img);
  // The signature is taken from the first 512 bytes of the image, so it can be worked out here
  // without listing the disk again.
  const ByteBuffer b0(block0.data(), 512);
  const std::string signature = std::to_string(WaveFrameDiskSignature(b0));
  EXPECT_EQ(GetOption(signature, "", "WaveFrame Drives"), "4608|4736");
  // The stored list is cut to its second run on purpose. A fresh scan would bring back the other
  // three records, so finding "Lone" alone shows that the disk was not searched again.
  SaveOption(signature, "4736", "WaveFrame Drives");
  EXPECT_EQ(Column(List(img), 3), Strings{"Lone"});
  // Signals list nothing themselves (the stored run leaves "Lone" alone on the disk).
  EXPECT_TRUE(List(img, "Lone").empty());
}

TEST_F(MediaContents, WaveFrameInstrumentFindsItsSignalsAmongTheListedItems) {
  const std::string img = Make({"make_media.py", "waveframe", "@"}, "wf.img");
  // Two references: 1A leads to a listed signal, FF to none. The unknown one is passed over
  // without ending the search, so one item is found.
  const std::string text = "Name Choir\r\nSPS\r\nSigUFn 00000000001A\r\nEndSPS\r\nSPS\r\nSigUFn 0000000000FF\r\nEndSPS\r\n";
  std::string dest = (dir / "out").string();
  fs::create_directories(dest);
  SampleNameTable table(1, 3);
  int32_t target = ft::kWav;
  std::vector<soft::ContainerItem> found;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  soft::ExtractWaveFrameSamples(asker, "{" + img + "}\\Choir", text, dest, table, target, ExtractOptions::Number(0),
                                WaveFrameDiskMedium(asker), nullptr, &found);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, "Choir A");
  // The place equals the one the disk listing gives for "Choir A", so the item can be traced back
  // to its record.
  EXPECT_EQ(found[0].fileLoc, 4616);
}

TEST(WaveFrameFields, ReadTheirValuesAfterTheFieldName) {
  // A zero byte before a digit is written \000, because an octal escape takes up to three digits:
  // \0001Ag is a zero byte followed by "1Ag", and \0002 is a zero byte followed by "2".
  static constexpr char kRecord[] = "\0Name\0Choir\0Size\0  1234 \0SiblingUfns\0001Ag\0NumberOfChannels\0002\0";
  // The explicit length keeps the zero bytes inside the record and leaves out the one the compiler
  // adds at the end.
  const std::string rec(kRecord, sizeof kRecord - 1);
  EXPECT_EQ(WaveFrameField(rec, "Name", 128), "Choir");
  // The blanks around the number do not disturb it.
  EXPECT_EQ(GetWaveFrameSize(rec), 1234);
  // Read as hexadecimal up to the first character that is no hex digit, so "1Ag" gives 1A, which
  // is 26.
  EXPECT_EQ(GetWaveFrameSiblingUfn(rec), 0x1A);
  EXPECT_EQ(GetWaveFrameChannels(rec), 2);
  EXPECT_EQ(WaveFrameField(rec, "Type", 24), "");
  // The record ends right after the field name, with no value behind it; the result is 0 and
  // nothing is read past the end.
  EXPECT_EQ(GetWaveFrameSize(std::string("\0Size", 5)), 0);
}

// ---- Fantom .svd contents -----------------------------------------------------------------------------

class SvdContents : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::path svd;
  BatchPrompter batch_;  // the questions of the walks

  void SetUp() override {
      ByteBuffer image;
    ASSERT_TRUE(roland::BuildEmptySvdImage(image, ft::kFantom));
    // Patch 1: tones 0 and 2 play multisamples 12 and 40; tone 1 is switched on but no sample tone.
    const int64_t patch = roland::FantomPatchOffset(image, 0);
    roland::PutSvdName(image, patch, 0, "Strings");
    // The switches of the three tones lie 9 parameters apart and their own blocks 99 bytes apart.
    // For tone 2 that means parameters 24, 29 and 30 at patch + 218 and a block at patch + 448.
    for (int64_t i : {0, 1, 2}) {
      roland::SetSvdParam(image, patch + 218, int(6 + 9 * i), 1);
      roland::SetSvdParam(image, patch + 218, int(11 + 9 * i), 10);
      roland::SetSvdParam(image, patch + 218, int(12 + 9 * i), 100);
      roland::SetSvdParam(image, patch + 250 + 99 * i, 72, i == 1 ? 0 : 3);
      // Tone 1 names multisample 40 as well, so it is the 0 written on the line above, and not a
      // missing number, that marks it as no sample tone.
      roland::SetSvdParam(image, patch + 250 + 99 * i, 74, i == 0 ? 12 : 40);
    }
    // Multisample 12: sample 5 on keys 0-63, nothing on 64-99, sample 6 on 100-127. Multisample 40: sample 3.
    const auto keys = [&](int d, auto sampleOf) {
      // Multisamples are numbered from 1 in the names but from 0 in the offsets, hence d - 1.
      const int64_t m = roland::FantomMultisampleOffset(image, d - 1);
      roland::PutSvdName(image, m, 0, "Multi " + std::to_string(d));
      for (int k = 0; k < 128; ++k) {
        // An entry takes 6 bytes for each key after 11 leading bytes, so 11 + 6 * 128 = 779 bytes
        // make up the record, the step used in the checks below. The sample number is stored
        // big-endian at bytes 2 and 3 of the entry.
        PutBE(image, m + 11 + 6 * k, 3, 2);
        PutBE(image, m + 11 + 6 * k + 2, sampleOf(k), 2);
      }
    };
    keys(12, [](int k) { return k < 64 ? 5 : k < 100 ? 0 : 6; });
    keys(40, [](int) { return 3; });
    fs::create_directories(dir / "Snd");
    // The sample folder belongs to the .svd file by number, 0007 in both names, and lies beside
    // Snd rather than inside it.
    fs::create_directories(dir / "smpl0007");
    svd = dir / "Snd" / "fans0007.svd";
    testsupport::WriteBytes(svd, std::vector<uint8_t>(image.data(), image.data() + image.size()));
    for (int n : {3, 5, 6}) {
      // The files hold zeros apart from the name at byte 56. The walk takes the type from the
      // extension and the name from that place, so no sound data is needed.
      std::vector<uint8_t> wav(512, 0);
      const std::string name = "Sample " + std::to_string(n);
      std::copy(name.begin(), name.end(), wav.begin() + 56);
      testsupport::WriteBytes(dir / "smpl0007" / ("smpl000" + std::to_string(n) + ".wav"), wav);
    }
  }
  // Builds a bare node from the fields a walk reads. For records inside the file, loc, vol and
  // size must come from the listing one level up, since the path is the same .svd throughout.
  DirectoryList Walk(int32_t type, const std::string& path, int32_t loc = 0, int32_t vol = 0, int32_t size = 0) {
    CDirectory node;
    node.FileType = type;
    node.Path = path;
    node.FileLoc = loc;
    node.VolLoc = vol;
    node.FileSize = size;
    PrompterAsker asker(batch_);
    return node.SubDirs(asker, nullptr);
  }
  static Strings Names(const DirectoryList& l) {
    Strings out;
    for (const auto& d : l) out.push_back(d->Name);
    return out;
  }
};

TEST_F(SvdContents, GroupsRecordsToneMultisamplesAndTheirSampleFiles) {
  const DirectoryList top = Walk(ft::kFantom, svd.string());
  EXPECT_EQ(Names(top), (Strings{"Performances", "Patches", "Rhythm Kits", "Samples"}));
  ASSERT_EQ(top.size(), 4u);
  EXPECT_EQ(top[3]->Path, (dir / "smpl0007").string());

  const DirectoryList patches = Walk(319, svd.string());
  ASSERT_EQ(patches.size(), 256u);
  EXPECT_EQ(patches[0]->Name, "001:Strings");
  EXPECT_EQ(patches[0]->FileLoc, 78384);
  // Patch records lie 664 bytes apart, so the second starts at 79048.
  EXPECT_EQ(patches[1]->FileLoc, 78384 + 664);
  EXPECT_EQ(Walk(318, svd.string()).size(), 64u);
  EXPECT_EQ(Walk(320, svd.string()).size(), 32u);

  const DirectoryList tones = Walk(323, svd.string(), 78384);
  // The multisamples come first in the order of the tones, then the sample files in the order they
  // are met: 5 and 6 from multisample 12, then 3 from 40. Tone 1 adds nothing.
  EXPECT_EQ(Names(tones), (Strings{"012:Multi 12 (12)", "040:Multi 40 (40)", "Sample 5", "Sample 6", "Sample 3"}));
  ASSERT_EQ(tones.size(), 5u);
  EXPECT_EQ(tones[0]->FileLoc, 811192 + 779 * 12);
  EXPECT_EQ(tones[1]->FileSize, 2);
  EXPECT_EQ(tones[2]->Path, (dir / "smpl0007" / "smpl0005.wav").string());
  EXPECT_EQ(tones[2]->FileLoc, 5);
  EXPECT_EQ(tones[2]->FileType, 198);

  const DirectoryList samples = Walk(325, svd.string(), tones[0]->FileLoc, tones[0]->VolLoc, tones[0]->FileSize);
  // Sample 5 covers 64 keys and sample 6 covers 28, yet each is listed once. The keys between them
  // hold 0 and yield no entry.
  EXPECT_EQ(Names(samples), (Strings{"Sample 5", "Sample 6"}));
}

TEST_F(SvdContents, InitRecordsAreLeftOutOnlyWhenAsked) {
  // The empty image's records are all INIT records.
  const size_t all = Walk(318, svd.string()).size();
  // The setting is saved between two walks over the same file, so it must be read anew by each
  // walk.
  SaveOption("FantomNoINIT", "1");
  const size_t kept = Walk(318, svd.string()).size();
  EXPECT_EQ(all, 64u);
  EXPECT_LT(kept, all);
}

// ---- Audio CD -----------------------------------------------------------------------------------------

TEST(AudioCd, TracksOfADiscImageAndNoneWithoutADisc) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  testsupport::TempDir dir;
  const std::string raw = (dir / "t.raw").string();
  // Three seconds of 16-bit stereo at 44,100 Hz are 529,200 bytes, or 225 sectors of 2352 bytes.
  const auto r = testsupport::Run({"sox", "-n", "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-r", "44100", "-L",
                                   raw, "synth", "3", "sine"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The cue sheet names its data file without a folder, so disc.bin has to lie beside it.
  fs::rename(raw, dir / "disc.bin");
  testsupport::WriteText(dir / "disc.cue",
                         "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
  CDirectory cd;
  cd.FileType = ft::kAudioCd;
  cd.Path = (dir / "disc.cue").string();
  const DirectoryList tracks = cd.SubDirs(asker, nullptr);
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0]->Name, "Track 01");
  EXPECT_EQ(tracks[1]->Name, "Track 02");
  EXPECT_EQ(tracks[1]->FileLoc, 1);
  // Track 1 runs up to the start of track 2 at two seconds, which is 2 * 75 = 150 sectors. Track 2
  // has no successor and takes the 75 that remain in the file.
  EXPECT_EQ(tracks[0]->FileSize, 150 * 2352);
  EXPECT_EQ(tracks[1]->FileSize, 75 * 2352);
  EXPECT_EQ(tracks[0]->FileType, ft::kAudioCdTrack);
  // The tracks share the path of the cue sheet, so FileLoc, counted from 0, is what tells them
  // apart.
  EXPECT_EQ(tracks[0]->Path, cd.Path);
  EXPECT_FALSE(tracks[1]->UserString.empty());

  cd.Path = (dir / "missing.cue").string();
  EXPECT_TRUE(cd.SubDirs(asker, nullptr).empty());
}

}  // namespace
}  // namespace velunor

namespace velunor {
namespace {

// With sample data behind its signals, the instrument's one listed signal (two channels) is written as a WAV
// file that soxi reads as 44,100 Hz stereo of the signal's frames, and gets its row.
TEST_F(MediaContents, WaveFrameInstrumentWritesItsSignals) {
  const std::string img = Make({"make_media.py", "waveframe-audio", "@"}, "wfa.img");
  const std::string text = "Name Choir\r\nSPS\r\nSigUFn 00000000001A\r\nEndSPS\r\nSPS\r\nSigUFn 0000000000FF\r\nEndSPS\r\n";
  std::string dest = (dir / "out").string();
  fs::create_directories(dest);
  SampleNameTable table(1, 3);
  int32_t target = ft::kWav;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // Without the last argument of the earlier test, which gathers the items found, the call writes
  // the files and fills the table.
  EXPECT_EQ(soft::ExtractWaveFrameSamples(asker, "{" + img + "}\\Choir", text, dest, table, target,
                                          ExtractOptions::Number(0), WaveFrameDiskMedium(asker)),
            kExtractWritten);
  const std::string wav = table.Get(0, 0);
  ASSERT_FALSE(wav.empty());
  EXPECT_EQ(table.Get(0, 1), "Choir A");
  EXPECT_EQ(fs::path(wav).parent_path(), fs::path(dest));
  // The tool ends its answer with a line break, so the expected strings carry one too.
  auto soxi = [&](const char* what) { return testsupport::Run({"soxi", what, wav}).out; };
  EXPECT_EQ(soxi("-r"), "44100\n");
  EXPECT_EQ(soxi("-c"), "2\n");
  // (48000 - 128) / 2 = 23936 frames: 128 of the 48000 are left out, and the rest is shared
  // between the two channels.
  EXPECT_EQ(soxi("-s"), std::to_string((48000 - 128) / 2) + "\n");
  EXPECT_EQ(table.Get(1, 0), "");  // the second reference names no listed signal
}

}  // namespace
}  // namespace velunor
