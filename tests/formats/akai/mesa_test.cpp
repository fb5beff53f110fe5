// MESA program files: written from volume images, checked with a reader written from the layout, and read
// back with their WAV samples.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/mesa.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;
namespace fs = std::filesystem;

namespace {

// Checks MESA program files in both directions: a volume image is written out as a program file
// with WAV samples, then read back into an image and compared with the source. The Python script
// below parses the written file independently of the C++ reader. It takes an 8-byte tag, a
// big-endian count n at byte 8 and then n + 1 records, as the program's own record is not counted.
// For each it prints the length and the first and last byte, and True at the end if the records
// fill the file exactly. The second test edits a written file to provoke stereo loading and read
// errors.
constexpr const char* kRecords = R"(
import struct, sys
d = open(sys.argv[1], "rb").read()
n = struct.unpack_from(">I", d, 8)[0]
pos, out = 12, [d[:8].decode()]
for i in range(n + 1):
    L = struct.unpack_from(">I", d, pos)[0]
    out.append("%d:%02X%02X" % (L, d[pos + 4], d[pos + 4 + L - 1]))
    pos += 4 + L
print(" ".join(out), pos == len(d))
)";

class Mesa : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  ScriptedPrompter prompter;
  void SetUp() override {
   
    SaveOption("AkaiPreference", "34");
  }

  // The .ak1 file goes into dir itself, not into the "out" folder, so it can't disturb the later
  // check that no image file was left there.
  ByteBuffer Image(const std::string& name) {
    const std::string out = (dir / (name + ".ak1")).string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ByteBuffer b;
    LoadFile(testsupport::FixtureAsker(), out, b);
    return b;
  }
  // The program's bytes without its links and the zones' sample addresses.
  static ByteBuffer Plain(const ByteBuffer& b, int64_t at, int block, int blocks) {
    // Links and sample addresses depend on where things lie in an image, so two equal programs
    // would differ there. Bytes 1 and 2 of each block and bytes 22 and 23 of the four zones are
    // zeroed. Block 0 is the program header and has no zones.
    ByteBuffer p = b.Slice(at, static_cast<int64_t>(block) * blocks);
    for (int o = 0; o < blocks; ++o) {
      p[o * block + 1] = p[o * block + 2] = 0;
      if (o > 0)
        for (int z = 0; z < 4; ++z) p[o * block + kKeygroupZone + kZoneSize * z + 22] = p[o * block + kKeygroupZone + kZoneSize * z + 23] = 0;
    }
    return p;
  }
};

TEST_F(Mesa, WrittenProgramHasItsRecordsAndReadsBackWithItsSamples) {
  const ByteBuffer source = Image("piano-s3000");
  const fs::path out = dir / "out";
  fs::create_directories(out);
  PrompterAsker asker(prompter);
  ASSERT_EQ(WriteMESAFiles(asker, source, out.string()), Outcome::Done);
  const auto r = testsupport::Run({"python3", "-c", kRecords, (out / "PIANO.s3p").string()});
  // Three keygroups make four records. F0 and F7 are the MIDI bytes that open and close a system
  // exclusive message, so each record has to be a complete one.
  EXPECT_EQ(r.out, "PSYSSS30 392:F0F7 393:F0F7 393:F0F7 393:F0F7 True\n") << r.err;
  for (const char* f : {"PIANO C2.wav", "PIANO C3.wav", "PIANO C4.wav"}) {
    ASSERT_TRUE(fs::exists(out / f)) << f;
    const auto rate = testsupport::Run({"soxi", "-r", (out / f).string()});
    EXPECT_TRUE(rate.out == "44100\n" || rate.out == "22050\n") << rate.out;
  }

  ByteBuffer image;
  ASSERT_EQ(ReadMESAFile(asker, (out / "PIANO.s3p").string(), image, 223), Outcome::Done);
  ASSERT_EQ(image[16], kTypeS3000Program);
  // The source's start cluster comes from its directory entry, while the program read back lies in
  // cluster 1. The four blocks of 192 bytes are the header and three keygroups.
  const int64_t src = GetWordLE(source, 20) * kClusterBytes;
  EXPECT_EQ(Plain(image, kClusterBytes, 192, 4), Plain(source, src, 192, 4));
  EXPECT_EQ(CountAkaiSamples(image), 3);
}

TEST_F(Mesa, StereoStemFileGivesTwoSixteenBitHalvesAndBadFilesWriteNothing) {
  if (!testsupport::HaveTool("sox")) GTEST_SKIP() << "sox missing";
  const ByteBuffer source = Image("piano-s3000");
  const fs::path out = dir / "out";
  fs::create_directories(out);
  PrompterAsker asker(prompter);
  ASSERT_EQ(WriteMESAFiles(asker, source, out.string()), Outcome::Done);
  // The program's zone PIANO C3 becomes the stereo name "PIANO C3  -L", found as PIANO C3.wav (24-bit).
  ByteBuffer s3p;
  LoadFile(testsupport::FixtureAsker(), (out / "PIANO.s3p").string(), s3p);
  // Exactly 12 characters, the full width of an Akai name, so the two spaces before -L matter.
  const std::string stereo = "PIANO C3  -L";
  ByteBuffer nameCodes(12);
  PutAkaiName(nameCodes, 0, stereo);
  // Keygroup 2's record: its body starts at 12 + 4 + 392 + 4 + 4 + 393 + 8; zone 0 at byte 34.
  const int64_t kg2 = 12 + 4 + 392 + 4 + 393 + 4 + 8;
  for (int i = 0; i < 12; ++i) {
    // Each data byte is stored as two, low half first, which keeps them below 80 hex as MIDI
    // requires. Name byte 0 therefore goes to 817 + 2 * 34 = 885 and 886.
    s3p[kg2 + 2 * (34 + i)] = nameCodes[i] & 0x0F;
    s3p[kg2 + 2 * (34 + i) + 1] = nameCodes[i] >> 4;
  }
  testsupport::WriteBytes(out / "STEREO.s3p", s3p.vec());
  fs::remove(out / "PIANO C3.wav");
  const auto made = testsupport::Run({"sox", "-n", "-b", "24", "-r", "44100", "-c", "2",
                                      (out / "PIANO C3.wav").string(), "synth", "0.05", "sine", "440"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  ByteBuffer image;
  ASSERT_EQ(ReadMESAFile(asker, (out / "STEREO.s3p").string(), image, 223), Outcome::Done);
  AkaiSampleSummary left, right;
  ASSERT_TRUE(GetAkaiSampleInfo(image, "PIANO C3  -L", left));
  ASSERT_TRUE(GetAkaiSampleInfo(image, "PIANO C3  -R", right));
  // 0.05 s at 44100 Hz are 2205 frames, so a side has 4410 bytes once the 24-bit words are reduced
  // to 16.
  EXPECT_EQ(left.dataBytes, 2205 * 2);  // 0.05 s of 16-bit words per side
  EXPECT_EQ(right.dataBytes, 2205 * 2);

  // Truncated and overlong records: one message, no image file.
  struct Case { const char* name; int64_t cut; int64_t lengthAt; };
  // Here -1 means that a change isn't made. CUT ends at byte 300, inside the first record, which
  // runs from 16 to 408; LONG damages that record's length at byte 12, and COUNT the record count
  // at byte 8.
  for (const Case c : {Case{"CUT.s3p", 300, -1}, Case{"LONG.s3p", -1, 12}, Case{"COUNT.s3p", -1, 8}}) {
    ByteBuffer bad = s3p;
    if (c.cut > 0) bad.resize(static_cast<size_t>(c.cut));
    if (c.lengthAt > 0) PutBE(bad, c.lengthAt, 0x7FFFFFF0);
    testsupport::WriteBytes(out / c.name, bad.vec());
    prompter.ExpectMessage("", kOK);
    PrompterAsker asker(prompter);
    EXPECT_EQ(ReadMESAFile(asker, (out / c.name).string(), image, 208), Outcome::Failed) << c.name;
  }
  for (const auto& e : fs::directory_iterator(out)) EXPECT_NE(e.path().extension(), ".ak1") << e.path();
}

}  // namespace
