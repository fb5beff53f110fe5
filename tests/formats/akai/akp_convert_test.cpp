// S3000 programs into .akp files: merging by channel and number, the chunk layout as an outside reader sees
// it, zone selection (stereo pairs folded by the export, right halves, zones without velocity), field
// mappings and safe file names.
#include "formats/akai/akp_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "formats/akai/akai_names.h"
#include "formats/akai/akp.h"
#include "formats/akai/akp_import.h"
#include "foundation/files.h"
#include "foundation/question.h"
#include "foundation/templates.h"
#include "foundation/textfields.h"
#include "model/timescales.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;

namespace {

// Lists the top-level chunks and the kgrp sub-chunks of an .akp, read from the layout alone.
constexpr const char* kChunks = R"PY(
import struct, sys
d = open(sys.argv[1], "rb").read()
assert d[:4] == b"RIFF" and d[8:12] == b"APRG" and struct.unpack_from("<I", d, 4)[0] == len(d) - 8
out, pos = [], 12
while pos < len(d):
    tag, n = d[pos:pos + 4].decode().strip(), struct.unpack_from("<I", d, pos + 4)[0]
    if tag == "kgrp":
        sub, q = [], pos + 8
        while q < pos + 8 + n:
            sub.append("%s(%d)" % (d[q:q + 4].decode().strip(), struct.unpack_from("<I", d, q + 4)[0]))
            q += 8 + struct.unpack_from("<I", d, q + 4)[0]
        out.append("kgrp[" + ",".join(sub) + "]")
    else:
        out.append("%s(%d)" % (tag, n))
    if tag == "prg":
        out.append("count=%d" % d[pos + 10])
    pos += 8 + n + (n & 1)
print(" ".join(out))
)PY";

class AkpConvert : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  BatchPrompter prompter;
  PrompterAsker asker{prompter};

  ByteBuffer Image(const std::string& name) {
    const std::string out = (dir / (name + ".ak3")).string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ByteBuffer image;
    EXPECT_EQ(LoadFile(asker, out, image), 0);
    return image;
  }
};

}  // namespace

TEST_F(AkpConvert, ProgramsOnOneChannelAndNumberMergeIntoOneFile) {
  const ByteBuffer image = Image("akp-pair");
  // The export folded the pad pair into one stereo file.
  const std::vector<AkpProgramFile> files = BuildAkpPrograms(asker, image, {{"AK PAD", "AK KICK"}}, dir.path());
  ASSERT_EQ(files.size(), 1u);
  const AkpProgramFile& f = files[0];
  EXPECT_EQ(f.fileName, "PAIR TWO.akp");
  EXPECT_EQ(f.bytes.size(), 1882u);
  WriteAkpPrograms(dir.path(), files);

  const auto r = testsupport::Run({"python3", "-c", kChunks, (dir / "PAIR TWO.akp").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string kgrp = "kgrp[kloc(16),env(18),env(18),env(18),filt(10),zone(46),zone(46),zone(46),zone(46)]";
  std::string expected = "prg(6) count=5 out(8) tune(22) lfo(14) lfo(14) mods(38)";
  for (int i = 0; i < 5; ++i) expected += " " + kgrp;
  EXPECT_EQ(r.out, expected + "\n");
  const auto dump = testsupport::Probe({"akai-dump", (dir / "PAIR TWO.akp").string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"keygroup_count\": 5"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\"sample\": \"AK PAD\", \"low_velocity\": 0"), std::string::npos) << dump.out;
  ByteBuffer cut = f.bytes.Slice(0, 700);
  testsupport::WriteBytes(dir / "cut.akp", cut.vec());
  const auto bad = testsupport::Probe({"akai-dump", (dir / "cut.akp").string()});
  EXPECT_NE(bad.exitCode, 0);
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;

  const AkpLayout l = ReadAkpLayout(f.bytes);
  ASSERT_EQ(l.keygroups.size(), 5u);
  // The first program's head: loudness 99 -> 100.
  EXPECT_EQ(f.bytes[l.out + 1], 100);
  // Keygroup 1: the stereo file in the left zone with pan 0; the right half is not written.
  const AkpKeygroupLayout& k1 = l.keygroups[0];
  EXPECT_EQ(GetAkpZoneName(f.bytes, k1.zone[0]), "AK PAD");
  EXPECT_EQ(f.bytes[k1.zone[0] + kZonePan], 0);
  EXPECT_EQ(f.bytes[k1.zone[0] + kZoneVersion], 1);
  EXPECT_EQ(GetAkpZoneName(f.bytes, k1.zone[1]), "");
  // +0.75 semitones -> +1 semitone, -25 cents.
  EXPECT_EQ(ToSignedByte(f.bytes[k1.kloc + 6]), 1);
  EXPECT_EQ(ToSignedByte(f.bytes[k1.kloc + 7]), -25);
  EXPECT_EQ(f.bytes[k1.kloc + 4], 25);
  // Keygroup 3: "AK GONE" has high velocity 0 and is left out; a used zone has version 1 in any slot.
  EXPECT_EQ(GetAkpZoneName(f.bytes, l.keygroups[2].zone[0]), "AK KICK");
  EXPECT_EQ(GetAkpZoneName(f.bytes, l.keygroups[2].zone[1]), "");
  // Keygroups 4-5 come from the second program.
  EXPECT_EQ(GetAkpZoneName(f.bytes, l.keygroups[4].zone[0]), "AK PAD");
}

TEST_F(AkpConvert, OmniProgramsGoWithChannelOneAndNamesStayInTheFolder) {
  ByteBuffer image = Image("akp-pair");
  // Program entries: "PAIR ONE" at cluster 2, "PAIR TWO" behind it. Move the second to omni, number 5, and
  // give it a name that would climb out of the folder.
  const int64_t second = int64_t{GetWordLE(image, 24 + 20)} * 8192;
  image[second + 16] = 255;
  image[second + 15] = 4;
  PutAkaiName(image, second + 3, "..");
  const std::vector<AkpProgramFile> files = BuildAkpPrograms(asker, image, {{"AK PAD", "AK KICK"}}, dir.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].keygroups, 3);
  EXPECT_EQ(files[1].keygroups, 2);
  EXPECT_EQ(files[1].bytes[kAkpPrgAt + 8 + 1], 4);  // the MIDI program number
  for (const AkpProgramFile& f : files) {
    EXPECT_EQ(f.fileName.find('/'), std::string::npos);
    EXPECT_NE(f.fileName, "...akp");
    EXPECT_NE(f.fileName.rfind(".", 0), 0u) << f.fileName;
  }
}

TEST_F(AkpConvert, ProgramsWithoutPlayableZonesWriteNothing) {
  const ByteBuffer image = Image("akp-pair");
  ByteBuffer noSamples = image;
  // Every sample entry renamed: no zone finds its sample.
  for (int e = 2; e < 6; ++e) noSamples[24 * e] = 12;
  EXPECT_TRUE(BuildAkpPrograms(asker, noSamples, {}, dir.path()).empty());
  // Truncated image: the keygroups would leave it.
  ByteBuffer cut = image.Slice(0, 16384 + 300);
  EXPECT_THROW(BuildAkpPrograms(asker, cut, {}, dir.path()), Error);
}

TEST_F(AkpConvert, EveryExportedFieldComesBackInTheS3000Program) {
  ByteBuffer image = Image("akp-pair");
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  const int64_t p = 16384, second = int64_t{GetWordLE(image, 24 + 20)} * 8192;
  image[second + 15] = 1;  // its own file
  struct Field {
    int64_t at;  // from the program header
    int value;
    int time;  // envelope times come back within one step of the (coarser) .akp scale
  };
  const int64_t k1 = 192, k2 = 384, z = k2 + 34;
  const std::vector<Field> fields = {
      // Header: loudness, modulation amounts, tuning, bend, LFOs, modulation sources.
      {25, 80, 0}, {92, -10, 0}, {93, 20, 0}, {89, -30, 0}, {90, 5, 0}, {91, 7, 0}, {26, 12, 0}, {44, 3, 0},
      {50, -2, 0}, {55, 9, 0}, {39, 12, 0}, {73, 7, 0}, {74, 1, 0}, {40, 3, 0}, {97, 1, 0}, {33, 50, 0},
      {35, 20, 0}, {34, 99, 0}, {59, 1, 0}, {36, 15, 0}, {37, 30, 0}, {94, -8, 0}, {96, 9, 0}, {95, 10, 0},
      {98, 3, 0}, {29, 60, 0}, {31, 10, 0}, {30, 40, 0}, {102, 1, 0}, {103, 4, 0}, {104, -5, 0}, {105, 6, 0},
      {79, 11, 0}, {80, 3, 0}, {76, 6, 0}, {77, 8, 0}, {78, 13, 0}, {81, 6, 0}, {83, 5, 0}, {82, 2, 0},
      {87, 10, 0}, {88, 5, 0}, {84, 5, 0}, {85, 3, 0}, {86, 10, 0},
      // Keygroup: keys, pitch and level modulation, mute group, both envelopes, filter.
      {k1 + 3, 25, 0}, {k1 + 4, 40, 0}, {k1 + 150, -3, 0}, {k1 + 154, 4, 0}, {k1 + 155, -6, 0},
      {k1 + 30, 1, 0}, {k1 + 160, 2, 0}, {k1 + 12, 10, 1}, {k1 + 13, 30, 1}, {k1 + 15, 50, 1},
      {k1 + 14, 90, 0}, {k1 + 16, -5, 0}, {k1 + 19, 7, 0}, {k1 + 17, 8, 0}, {k1 + 20, 20, 1},
      {k1 + 21, 40, 1}, {k1 + 23, 60, 1}, {k1 + 22, 70, 0}, {k1 + 24, 3, 0}, {k1 + 27, -4, 0},
      {k1 + 25, -2, 0}, {k1 + 11, 9, 0}, {k1 + 7, 88, 0}, {k1 + 149, 20, 0}, {k1 + 8, -12, 0},
      {k1 + 151, 5, 0}, {k1 + 152, -7, 0}, {k1 + 153, 9, 0},
      // Zone: velocities, cutoff, pan, playback, level, its keygroup bytes.
      {z + 12, 10, 0}, {z + 13, 120, 0}, {z + 17, -6, 0}, {z + 18, 20, 0}, {z + 19, 2, 0}, {z + 16, -9, 0},
      {k2 + 136, 4, 0}, {k2 + 132, 1, 0}, {k2 + 140, 44, 0}, {k2 + 141, 1, 0}};
  for (const Field& f : fields) image[p + f.at] = static_cast<uint8_t>(ToUnsigned(f.value));
  PutIntLE(image, p + 65, 192);      // +0.75 semitones
  PutIntLE(image, p + z + 14, -128);  // -0.5 semitones

  const std::vector<AkpProgramFile> files = BuildAkpPrograms(asker, image, {{"AK PAD", "AK KICK"}}, dir.path());
  ASSERT_EQ(files.size(), 2u);
  ASSERT_EQ(files[0].fileName, "PAIR ONE.akp");
  const ByteBuffer back = BuildS3000ProgramFromAkp(files[0].bytes, ReadAkpLayout(files[0].bytes));
  ASSERT_EQ(back.size(), 192u * 4);
  EXPECT_EQ(back[42], 3);
  for (const Field& f : fields) {
    int got = ToSignedByte(back[f.at]), want = ToSignedByte(image[p + f.at]);
    if (f.time) {
      got = ConvertTimeValue(back[f.at], kScaleAkai, 232);
      want = ConvertTimeValue(image[p + f.at], kScaleAkai, 232);
    }
    EXPECT_LE(std::abs(got - want), f.time) << "byte " << f.at << ": " << got << " for " << want;
  }
  EXPECT_EQ(GetIntLE(back, 65), 192);
  EXPECT_EQ(GetIntLE(back, z + 14), -128);
  EXPECT_EQ(GetAkaiName(back, z), "AK KICK");
}
