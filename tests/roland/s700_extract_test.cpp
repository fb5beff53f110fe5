// The sample step of S-700 images, and the S-50/S-550 conversion.
#include <gtest/gtest.h>

#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "roland/s700/s50.h"
#include "roland/s700/s700_extract.h"
#include "roland/s700/s700_image.h"
#include "s700_fixture.h"
#include "samples/reader.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::roland;
using s700test::Disk;
namespace fs = std::filesystem;

// Takes patches from built S-700 disks, writes their samples as WAV files and checks the files and
// the name table; the S-50 tests further down convert a source made by hand into an S-700 image
// and check its bytes. PatchImage builds a disk, saves it and reads one patch back with
// ReadRoland; Extract then passes that image to ExtractRolandSamples. All extractions of one test
// share run_, so a later one can refer to files an earlier one wrote, and their order matters
// there.
class S700Extract : public ::testing::Test {
 protected:
  // The image of patch 0 of a disk built by `build`.
  ByteBuffer PatchImage(const std::function<void(Disk&, int)>& build, int patch = 0) {
    const fs::path img = dir_.path() / ("disk" + std::to_string(n_++) + ".img");
    Disk d = s700test::BlankDisk(batch_, img);
    build(d, d.FirstFreeUnit());
    d.Save(img);
    ByteBuffer out;
    // A table that starts with -1 leaves repeated samples unmarked, so each image stands alone;
    // the shared-sample test passes an empty one instead.
    std::vector<int32_t> table{-1};
    int64_t loc = s700test::kPatRec + 512LL * patch;
    PrompterAsker asker(batch_);
    EXPECT_EQ(ReadRoland("{" + img.string() + "}", out, "", loc, kS700PatchCode, table, nullptr,
                         RolandOptions::Current(), asker),
              kRolandReadDone);
    return out;
  }
  int32_t Extract(const ByteBuffer& img, const fs::path& dest, int32_t target, int32_t option,
                  SampleNameTable& table) {
    fs::create_directories(dest);
    std::string d = dest.string() + "/";
    PrompterAsker asker(batch_);
    return ExtractRolandSamples(asker, img, 2, d, table, target, run_, ExtractOptions::Number(option));
  }
  // Both halves go into one partial. Unless same is set, the right one starts at 101 instead of
  // 100, which is enough to make the records differ.
  static void Pair(Disk& d, int unit, bool same) {
    d.AddSample(0, "ID0:PIANO-L", s700test::Ramp(3000, 3), unit, 100, 2999);
    d.AddSample(1, "ID0:PIANO-R", s700test::Ramp(3000, 5), unit + 1, same ? 100 : 101, 2999);
    d.AddPartial(0, "ID0:PT", {0, 1});
    d.AddPatch(0, "ID0:PAIR", std::vector<int>(88, 0));
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  BatchPrompter batch_;
  RolandExtractRun run_;
  int n_ = 0;
};

TEST_F(S700Extract, StereoPairsJoinWhenTheirRecordsAgree) {
  // Records that differ give two files, unless the stored option joins the halves regardless.
  struct Case {
    bool same;
    std::string unconditional;
    int files;
  } cases[] = {{true, "0", 1}, {false, "0", 2}, {false, "1", 1}};
  for (const Case& c : cases) {
    SaveOption("CombineStereoUnconditional", c.unconditional);
    const ByteBuffer img = PatchImage([&](Disk& d, int u) { Pair(d, u, c.same); });
    // n_ has grown with the image just built, so each case counts the files of its own folder.
    const fs::path dest = dir_.path() / ("out" + std::to_string(n_));
    SampleNameTable table(1, 3);
    ASSERT_EQ(Extract(img, dest, ft::kWav, 3, table), kExtractWritten);
    int files = 0;
    for (auto& e : fs::directory_iterator(dest)) files += e.path().extension() == ".wav";
    EXPECT_EQ(files, c.files) << c.same << c.unconditional;
    if (c.files == 1) {
      EXPECT_EQ(fs::path(table.Get(0, 0)).filename(), "PIANO.wav");
      // The right half has no file of its own and points to entry 0, the left.
      EXPECT_EQ(table.Get(1, 0), "Refers to 0");
      SampleInfo r;
      ASSERT_TRUE(GetWAVInfo(table.Get(0, 0), r));
      EXPECT_EQ(r.Channels, 2);
      // 3000 frames of two channels at 2 bytes: the whole sample is written, not just the part
      // from its start point at 100.
      EXPECT_EQ(r.DataSize, 3000 * 4);
    }
  }
}

// A patch whose samples use every loop mode, the first with root key 0 (C-1): every sample is written, its
// root kept (0 is a root, not "none"), and looped unless its mode is 2 or 5. Read back with the smpl reader
// written apart from ours.
TEST_F(S700Extract, EveryLoopModeAndARootOfZero) {
  const ByteBuffer img = PatchImage([](Disk& d, int u) {
    std::vector<int> partials;
    for (int mode = 0; mode <= 6; ++mode) {
      d.AddSample(mode, "ID0:MODE " + std::to_string(mode), s700test::Ramp(3000, 3 + mode), u + mode, 100, 2999,
                  mode, 1, mode == 0 ? 0 : 60);
      d.AddPartial(mode, "ID0:PT" + std::to_string(mode), {mode});
    }
    std::vector<int> keys(88);
    // 13 keys per partial reach all seven: keys 0 to 12 play partial 0, and 78 to 87 the last, 6.
    for (int k = 0; k < 88; ++k) keys[static_cast<size_t>(k)] = k / 13;
    d.AddPatch(0, "ID0:MODES", keys);
  });
  const fs::path dest = dir_.path() / "modes";
  SampleNameTable table(8, 3);
  ASSERT_EQ(Extract(img, dest, ft::kWav, 3, table), kExtractWritten);
  for (int mode = 0; mode <= 6; ++mode) {
    SCOPED_TRACE(mode);
    const fs::path wav = dest / ("MODE " + std::to_string(mode) + ".wav");
    ASSERT_TRUE(fs::exists(wav));
    const testsupport::RunResult r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "smpl_reader.py").string(), wav.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(mode == 0 ? "\"unity\": 0," : "\"unity\": 60,"), std::string::npos) << r.out;
    const bool looped = r.out.find("\"loops\": []") == std::string::npos;
    EXPECT_EQ(looped, mode != 2 && mode != 5) << r.out;
  }
}

TEST_F(S700Extract, ReversedSamplesExtractAlikeEveryTime) {
  const ByteBuffer img = PatchImage([](Disk& d, int u) {
    d.AddSample(0, "ID0:REV", s700test::Ramp(2000), u, 10, 1999, 5);
    d.AddPartial(0, "ID0:P", {0});
    d.AddPatch(0, "ID0:REV PATCH", std::vector<int>(88, 0));
  });
  // Reversing within the image itself would turn the second extraction forward again, so the image
  // must stay byte for byte as it was.
  const ByteBuffer before = img;
  SampleNameTable t1(1, 3), t2(1, 3);
  ASSERT_EQ(Extract(img, dir_.path() / "a", ft::kWav, 3, t1), kExtractWritten);
  ASSERT_EQ(Extract(img, dir_.path() / "b", ft::kWav, 3, t2), kExtractWritten);
  EXPECT_EQ(img, before);
  EXPECT_EQ(testsupport::ReadText(t1.Get(0, 0)), testsupport::ReadText(t2.Get(0, 0)));
  // Reversed: the file's first frame is the sample's last (the filters off, the frames as stored).
  SaveOption("RolandFilter", "0");
  SampleNameTable t3(1, 3);
  ASSERT_EQ(Extract(img, dir_.path() / "c", ft::kWav, 3, t3), kExtractWritten) << LastReportedError();
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo(t3.Get(0, 0), r));
  const std::string bytes = testsupport::ReadText(t3.Get(0, 0));
  const auto ramp = s700test::Ramp(2000);
  auto frame = [&](int f) {
    // Without the casts to uint8_t a byte of 0x80 or more could be sign-extended and overwrite the
    // other half of the frame.
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(r.DataStart + 2 * f)]) |
                                static_cast<uint8_t>(bytes[static_cast<size_t>(r.DataStart + 2 * f + 1)]) << 8);
  };
  // All 2000 frames are turned round, including the ten before the start point at 10.
  EXPECT_EQ(frame(0), ramp[1999]);
  EXPECT_EQ(frame(1999), ramp[0]);
}

TEST_F(S700Extract, AlreadyExtractedSamplesNameTheEarlierFile) {
  const fs::path img = dir_.path() / "shared.img";
  Disk d = s700test::BlankDisk(batch_, img);
  s700test::OnePatchTwoPartials(d, d.FirstFreeUnit());
  d.AddPatch(1, "ID0:PATCH TWO", std::vector<int>(88, 1));
  d.Save(img);
  std::vector<int32_t> table;  // on: the second read marks the sample
  ByteBuffer a, b;
  int64_t l1 = s700test::kPatRec, l2 = s700test::kPatRec + 512;
  PrompterAsker asker(batch_);
  ASSERT_EQ(
      ReadRoland("{" + img.string() + "}", a, "", l1, kS700PatchCode, table, nullptr, RolandOptions::Current(), asker),
      kRolandReadDone);
  // Both reads share the table, so this one has to follow the read of the first patch.
  ASSERT_EQ(
      ReadRoland("{" + img.string() + "}", b, "", l2, kS700PatchCode, table, nullptr, RolandOptions::Current(), asker),
      kRolandReadDone);
  SampleNameTable t1(1, 3), t2(1, 3);
  // The first extraction must write the file before the second can name it; run_ carries the path
  // across.
  ASSERT_EQ(Extract(a, dir_.path() / "one", ft::kWav, 3, t1), kExtractWritten);
  ASSERT_EQ(Extract(b, dir_.path() / "two", ft::kWav, 3, t2), kExtractWritten);
  EXPECT_EQ(t2.Get(0, 0), t1.Get(0, 0));
  const fs::path link = dir_.path() / "two" / "SAMPLE A.wav";
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path(t1.Get(0, 0)));
}

TEST_F(S700Extract, FantomReuseFollowsTheSampleNotItsName) {
  // Two objects whose samples share a name but not their data: two files.
  const ByteBuffer a = PatchImage([](Disk& d, int u) {
    d.AddSample(0, "ID0:SAME NAME", s700test::Ramp(1000, 3), u, 0, 999);
    d.AddPartial(0, "ID0:P", {0});
    d.AddPatch(0, "ID0:A", std::vector<int>(88, 0));
  });
  const ByteBuffer b = PatchImage([](Disk& d, int u) {
    d.AddSample(0, "ID0:SAME NAME", s700test::Ramp(1000, 11), u, 0, 999);
    d.AddPartial(0, "ID0:P", {0});
    d.AddPatch(0, "ID0:B", std::vector<int>(88, 0));
  });
  // All three extractions share one folder, so a reuse decided by name alone would give b the data
  // of a.
  const fs::path dest = dir_.path() / "fantom";
  SampleNameTable t1(1, 3), t2(1, 3), t3(1, 3);
  ASSERT_EQ(Extract(a, dest, ft::kWav, 10, t1), kExtractWritten);
  ASSERT_EQ(Extract(b, dest, ft::kWav, 10, t2), kExtractWritten) << LastReportedError();
  EXPECT_NE(t1.Get(0, 0), t2.Get(0, 0));
  // The same sample again is reused.
  ASSERT_EQ(Extract(a, dest, ft::kWav, 10, t3), kExtractWritten);
  EXPECT_EQ(t3.Get(0, 0), t1.Get(0, 0));
}

// ---- S-50 / S-550 ----

// An S-550 image file: lead, patches (256 bytes), tones, status table, packed data.
ByteBuffer S550File() {
  // A packed segment is 18432 bytes: 12288 frames of 12 bits. The patches start after a lead of
  // 64512 bytes here; the short-data test passes a source without that lead.
  ByteBuffer f(64512 + 9216 + 18432 * 2);
  const int64_t o = 64512;
  auto name = [&](int64_t at, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) f[at + static_cast<int64_t>(i)] = static_cast<uint8_t>(s[i]);
  };
  name(o + 0, "GRAND");
  // Patches 1 and 2 in between have no name and are left out, which is why two patches are counted
  // after the conversion.
  name(o + 256 * 3, "GRAND");  // same name: made unique
  for (int k = 0; k < 109; ++k) {
    f[o + 26 + k] = k < 40 ? 0 : (k < 80 ? 1 : 2);  // tone 2 is not in use
    // 223 is none of the tones set up here, so these keys come out as -1.
    f[o + 256 * 3 + 26 + k] = 223;
  }
  for (int t = 0; t < 3; ++t) {
    const int64_t tone = o + 4608 + 128 * t;
    name(tone, "TONE" + std::to_string(t));
    f[tone + 12] = 60;
    f[tone + 15] = t == 0 ? 1 : 0;  // tone 1 has no data
    PutBE(f, tone + 19, 12287, 3);
    f[tone + 25] = 1;
    f[tone + 105] = 0xFF;  // -1: byte 248
    f[o + 8704 + 16 * t + 13] = t == 2 ? 2 : 0;
  }
  f[o + 9216] = 0x12, f[o + 9217] = 0x34, f[o + 9218] = 0x56;
  return f;
}

TEST(S50, ConvertsPatchesTonesAndWidensTheData) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // The middle byte is split: its high half 3 completes 0x123 and its low half 4 completes 0x564.
  // Each moves up 4 bits to fill 16, with the first sample in the low word.
  EXPECT_EQ(UnpackS50SamplePair(0x12, 0x34, 0x56), 0x56401230u);
  const fs::path file = dir.path() / "disk.out";
  testsupport::WriteBytes(file, S550File().vec());
  std::string path = file.string();
  ByteBuffer none, img;
  // With an empty source buffer the data comes from the file, and path comes back as its folder. 2
  // is success, 1 that no patch has a name.
  ASSERT_EQ(ConvertS50Image(path, "MYDISK", none, img), 2);
  EXPECT_EQ(path, dir.path().string());
  const RolandImageLayout l = ReadRolandImageLayout(img);
  EXPECT_EQ(l.patches, 2);
  EXPECT_EQ(l.partials, 2);
  EXPECT_EQ(l.samples, 2);
  EXPECT_EQ(img.Slice(0, 16).ToString(), "S50:MYDISK      ");
  EXPECT_EQ(img.Slice(3072, 16).ToString(), "S50:GRAND       ");
  EXPECT_NE(GetRolandName(img, 3584), "S50:GRAND");
  EXPECT_EQ(img.Slice(3584, 9).ToString(), "S50:GRAND");
  EXPECT_EQ(img[544 + 16], 'B');
  // Keys are 2-byte entries from 256 of the patch record, so the 88 of them end at 432, where the
  // patch parameters begin.
  EXPECT_EQ(GetIntLE(img, 3072 + 256), 0);
  EXPECT_EQ(GetIntLE(img, 3072 + 256 + 2 * 50), 1);
  EXPECT_EQ(GetIntLE(img, 3072 + 256 + 2 * 85), -1);  // tone not in use
  EXPECT_EQ(GetIntLE(img, 3584 + 256), -1);
  EXPECT_EQ(img[3072 + 432], 0);                       // keys past 88 leave the patch parameters alone
  EXPECT_EQ(img[11264 + 18], 248);
  EXPECT_EQ(img[15360 + 36], 4);                       // tone mode 1: alternating
  EXPECT_EQ(img[15360 + 44], 4);
  // Tone 0: one packed segment widened to 12288 frames in 3 units; tone 1 has none.
  EXPECT_EQ(GetWordLE(img, 2048 + 30), 3);
  EXPECT_EQ(GetWordLE(img, 2048 + 32 + 30), 0);
  const int64_t data = GetWordLE(img, 2048 + 28) * 9216LL;
  EXPECT_EQ(GetWordLE(img, data), 0x1230);
  EXPECT_EQ(GetWordLE(img, data + 2), 0x5640);
  // An 18432-byte head and the 3 units of tone 0; tone 1 adds none.
  EXPECT_EQ(img.size(), 18432u + 3 * 9216u);
  EXPECT_EQ(GetWordLE(img, 512 + 30), 3);  // the patch's units
}

TEST(S50, NoNamedPatchAndShortData) {
  testsupport::ScopedHome home;
  ByteBuffer src(9216 + 100);
  std::string path;
  ByteBuffer img;
  ASSERT_EQ(ConvertS50Image(path, "X", src, img), 1);
  // A tone whose data runs past the source is cut at its end.
  ByteBuffer dev(9216 + 1000);
  dev[0] = 'P';
  dev[26] = 0;
  dev[4608] = 'T';
  // Four segments would be 73728 bytes, but 1000 are there: 333 groups of three give 666 frames,
  // 1332 bytes, which fit in one unit.
  dev[4608 + 15] = 4;  // four segments claimed
  ByteBuffer img2;
  std::string none;
  ASSERT_EQ(ConvertS50Image(none, "DEV", dev, img2), 2);
  EXPECT_EQ(GetWordLE(img2, 2048 + 30), 1);
}

}  // namespace
