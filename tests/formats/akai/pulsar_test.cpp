// Pulsar program and sample files: written from volume images and read back into them.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/akai/akai_layout.h"
#include "formats/akai/akai_names.h"
#include "formats/akai/akai_records.h"
#include "formats/akai/akai_wav.h"
#include "formats/akai/pulsar.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::akai;
namespace fs = std::filesystem;

namespace {

// Builds a volume image with the Python script, writes it out as Pulsar files and reads those back
// into a new image for comparison. The writing and reading askers share one prompter, so a test
// has to queue an expected message before the call that raises it. Images are saved directly in
// the temporary folder, while the Pulsar files go into a subfolder.
class Pulsar : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  ScriptedPrompter prompter;

  ByteBuffer Image(const std::string& name) {
    const std::string out = (dir / (name + ".ak1")).string();
    const auto r =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ByteBuffer b;
    LoadFile(testsupport::FixtureAsker(), out, b);
    return b;
  }
  fs::path Folder(const std::string& name) {
    const fs::path p = dir / name;
    fs::create_directories(p);
    return p;
  }
  // Lists the sample names of the zones in one flat row, four to a keygroup. Block 0 is the
  // program header, so keygroups count from 1, and zone z of keygroup k lands at (k - 1) * 4 + z.
  // Index 5, for example, is the second zone of keygroup 2.
  static std::vector<std::string> Zones(const ByteBuffer& b, int64_t program, int block) {
    std::vector<std::string> out;
    for (int k = 1; k <= b[program + kProgramKeygroupCount]; ++k)
      for (int z = 0; z < 4; ++z) out.push_back(GetAkaiName(b, program + k * block + kKeygroupZone + kZoneSize * z));
    return out;
  }
  // Zeroes bytes 1 and 2 of each block, the links between blocks, so that two programs can be
  // compared without them. The count includes the header block.
  static void ClearLinks(ByteBuffer& b, int64_t at, int block, int blocks) {
    for (int o = 0; o < blocks; ++o) b[at + o * block + 1] = b[at + o * block + 2] = 0;
  }
};

TEST_F(Pulsar, ProgramRoundTripKeepsTheProgramBytesAndFindsEverySample) {
  const ByteBuffer source = Image("piano");
  const fs::path out = Folder("out");
  PrompterAsker targets(prompter);
  ASSERT_EQ(WritePulsarFiles(targets, out.string(), source), 2);
  for (const char* f : {"PIANO.p", "PIANO C2.s", "PIANO C3.s", "PIANO C4.s"}) EXPECT_TRUE(fs::exists(out / f)) << f;

  ByteBuffer image;
  PrompterAsker asker(prompter);
  ASSERT_EQ(ReadPulsar(asker, (out / "PIANO.p").string(), image), Outcome::Done);
  // The program is expected at this fixed offset, and the check of the cluster number in the
  // directory entry confirms it.
  const int64_t program = 0x4000;
  ASSERT_EQ(image[16], kTypeS1000Program);
  EXPECT_EQ(GetWordLE(image, 20) * kClusterBytes, program);
  const int64_t length = GetLE(image, 17, 3);
  // One header block and three keygroups of 150 bytes, 600 in all.
  EXPECT_EQ(length, 150 * 4);
  const int64_t sourceProgram = GetWordLE(source, 20) * kClusterBytes;
  ByteBuffer a = image.Slice(program, length), b = source.Slice(sourceProgram, length);
  ClearLinks(a, 0, 150, 4);
  ClearLinks(b, 0, 150, 4);
  EXPECT_EQ(a, b);
  // Three samples behind the program, each at its own cluster, each the source object's bytes.
  const auto entries = ListAkaiImageEntries(image, GetAkaiDirSize(image));
  ASSERT_EQ(entries.size(), 4u);
  for (size_t i = 1; i < entries.size(); ++i) {
    // Looked up by name, so the samples may stand in a different order in the two images. A
    // negative result means not found and must not reach Slice.
    const int64_t src = FindAkaiObjectOffset(source, entries[i].name, kTypeS1000Sample);
    ASSERT_GE(src, 0) << entries[i].name;
    EXPECT_EQ(image.Slice(entries[i].objectOffset(), entries[i].length), source.Slice(src, entries[i].length));
  }
}

TEST_F(Pulsar, EqualSampleNamesBecomeUniqueStereoNamesArePaddedAndMissingKeygroupsGo) {
  const fs::path out = Folder("out");
  PrompterAsker targets(prompter);
  ASSERT_EQ(WritePulsarFiles(targets, out.string(), Image("pulsar")), 2);
  ByteBuffer p;
  LoadFile(testsupport::FixtureAsker(), (out / "PULSE.p").string(), p);
  const auto written = Zones(p, 0, 150);
  // Two different files for the two KICKs, the zones naming the first.
  int kicks = 0;
  // Counts by prefix because the test does not fix what the second KICK is renamed to.
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().filename().string().rfind("KICK", 0) == 0) ++kicks;
  EXPECT_EQ(kicks, 2);
  EXPECT_EQ(written[0], "KICK");

  // The question reports the one missing file, GONE. Yes means to go on without it.
  prompter.ExpectMessage("1 sample file(s)", kYes);
  ByteBuffer image;
  PrompterAsker asker(prompter);
  ASSERT_EQ(ReadPulsar(asker, (out / "PULSE.p").string(), image), Outcome::Done);
  EXPECT_EQ(image[0x4000 + kProgramKeygroupCount], 3);  // GONE's keygroup removed
  // The length in the directory entry has to shrink along with the keygroup count: a header and
  // three keygroups make 600 bytes.
  EXPECT_EQ(GetLE(image, 17, 3), 150 * 4);
  const auto zones = Zones(image, 0x4000, 150);
  // The first zone of keygroup 2. The blanks bring the name to the full 12 characters, so that -L
  // and -R fill the last two places.
  EXPECT_EQ(zones[4], "PIANO     -L");
  EXPECT_EQ(zones[5], "PIANO     -R");
  EXPECT_EQ(zones[8], "KICK");
  EXPECT_EQ(zones[9], "PIANO     -L");
  EXPECT_EQ(GetAkaiProgramType(asker, image, 0x4000), kTypeS1000Program);  // links of the moved keygroups right
  std::vector<std::string> samples;
  for (const auto& e : ListAkaiImageEntries(image, GetAkaiDirSize(image)))
    if (IsAkaiSampleType(e.type)) samples.push_back(e.name);
  // PIANO -L is used by two keygroups but is loaded once, and GONE leaves no entry behind.
  EXPECT_EQ(samples, (std::vector<std::string>{"KICK", "PIANO     -L", "PIANO     -R"}));
}

TEST_F(Pulsar, DecliningTheMissingSampleQuestionOrACorruptProgramEndsWithOne) {
  const fs::path out = Folder("out");
  PrompterAsker targets(prompter);
  ASSERT_EQ(WritePulsarFiles(targets, out.string(), Image("pulsar")), 2);
  prompter.ExpectMessage("do not exist", kNo);
  ByteBuffer image;
  PrompterAsker asker(prompter);
  EXPECT_EQ(ReadPulsar(asker, (out / "PULSE.p").string(), image), Outcome::Failed);

  ByteBuffer bad;
  LoadFile(testsupport::FixtureAsker(), (out / "PULSE.p").string(), bad);
  // Blocks are 150 bytes long, so this is the first byte after the program header.
  bad[150] = 9;  // the first keygroup's id
  testsupport::WriteBytes(out / "BAD.p", bad.vec());
  // The same program also lacks a sample file, but that question is not scripted here. The type
  // error has to end the read before it is asked.
  prompter.ExpectMessage("Akai Program Type corrupted.", kOK);
  EXPECT_EQ(ReadPulsar(asker, (out / "BAD.p").string(), image), Outcome::Failed);
}

TEST_F(Pulsar, LoneSampleFileIsPaddedAndReadAsItIs) {
  const fs::path out = Folder("out");
  PrompterAsker targets(prompter);
  ASSERT_EQ(WritePulsarFiles(targets, out.string(), Image("piano")), 2);
  ByteBuffer raw, image;
  LoadFile(testsupport::FixtureAsker(), (out / "PIANO C2.s").string(), raw);
  PrompterAsker asker(prompter);
  ASSERT_EQ(ReadPulsar(asker, (out / "PIANO C2.s").string(), image), Outcome::Done);
  // A lone sample gets no directory in front: its bytes start at offset 0 and the image is filled
  // up to a whole number of clusters.
  EXPECT_EQ(image.size() % kClusterBytes, 0u);
  EXPECT_EQ(image.Slice(0, static_cast<int64_t>(raw.size())), raw);
}

TEST_F(Pulsar, NamesOfDotsStayInsideTheFolder) {
  ByteBuffer image = Image("piano");
  PutAkaiName(image, 0, "..");
  // The name is stored twice, in the directory entry and at byte 3 of the program itself. Both are
  // changed, so the test holds whichever one the file name is taken from.
  PutAkaiName(image, GetWordLE(image, 20) * kClusterBytes + 3, "..");
  const fs::path out = Folder("out");
  PrompterAsker targets(prompter);
  ASSERT_EQ(WritePulsarFiles(targets, out.string(), image), 2);
  size_t inside = 0;
  // Counts files at any depth, the fixture image included: that image, one program and three
  // samples make 5. A file written above the temporary folder would be missing from this count.
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) inside += e.is_regular_file();
  size_t outside = 0;
  // Does not descend, so a program that had climbed one level out of its folder would make this 2.
  for (const auto& e : fs::directory_iterator(dir.path())) outside += e.is_regular_file();
  EXPECT_EQ(outside, 1u);  // only the fixture image
  EXPECT_EQ(inside, 5u);
}

// The STS trailer: per keygroup 2 bytes, four length-prefixed paths, 4 bytes, records up to "CW".
ByteBuffer Trailer(const std::vector<std::vector<std::string>>& keygroups) {
  ByteBuffer t;
  for (size_t k = 0; k < keygroups.size(); ++k) {
    // The CW that ends the records of one keygroup is also the two leading bytes of the next. It
    // is therefore written once between keygroups, and the first keygroup gets filler instead.
    t.append(ByteBuffer::FromString(k == 0 ? "XX" : "CW"));
    for (int z = 0; z < 4; ++z) {
      // Zones not given by the caller still get a length of zero, because a keygroup has four
      // paths in any case.
      const std::string s = z < static_cast<int>(keygroups[k].size()) ? keygroups[k][z] : "";
      ByteBuffer len(4);
      PutLE(len, 0, static_cast<int64_t>(s.size()));
      t.append(len);
      t.append(ByteBuffer::FromString(s));
    }
    t.append(ByteBuffer(4));
    // The first four bytes of the 8-byte record header give the length of the body, so a reader
    // has to step over 11 bytes here.
    ByteBuffer record(8 + 3);  // one skipped record of 3 bytes
    PutLE(record, 0, 3);
    t.append(record);
  }
  t.append(ByteBuffer::FromString("CW"));
  return t;
}

TEST_F(Pulsar, TrailerNamesAreBoundedAndOnlyTheFileNamePartIsUsed) {
  // Keygroup 1 takes 2 + 4 * 4 + 17 + 4 + 11 = 50 bytes, so keygroup 2 is reached at offset 50
  // after stepping over everything before it. Keygroups count from 1 and zones from 0.
  const ByteBuffer t = Trailer({{"C:/Samples/KICK.s", ""}, {"", "/etc/passwd"}});
  EXPECT_EQ(GetPulsarZoneSampleName(t, 1, 0), "C:/Samples/KICK.s");
  EXPECT_EQ(GetPulsarZoneSampleName(t, 2, 1), "/etc/passwd");
  EXPECT_EQ(GetPulsarZoneSampleName(t, 2, 0), "");
  // A keygroup past the end gives an empty name, not an error.
  EXPECT_EQ(GetPulsarZoneSampleName(t, 5, 0), "");
  ByteBuffer huge = t;
  // Offset 2 is the length of the first path, right after the two leading bytes. Later entries are
  // found by adding up lengths, so this one bad value makes keygroup 2 unreadable as well.
  PutLE(huge, 2, 0x7FFFFFF0);  // a length past the end
  EXPECT_EQ(GetPulsarZoneSampleName(huge, 1, 0), "");
  EXPECT_EQ(GetPulsarZoneSampleName(huge, 2, 1), "");

  // An .sts program whose trailer names a sample by a foreign path: the file of that name in the .sts
  // folder is used.
  const fs::path out = Folder("sts");
  PrompterAsker targets(prompter);
  ASSERT_EQ(WritePulsarFiles(targets, out.string(), Image("piano")), 2);
  ByteBuffer sts;
  LoadFile(testsupport::FixtureAsker(), (out / "PIANO.p").string(), sts);
  // The trailer follows directly on the program bytes, with one path for each of the three
  // keygroups. The paths use a drive letter, a leading slash and a backslash, and in all three
  // just the part after the last separator may count.
  sts.append(Trailer({{"D:/elsewhere/PIANO C2.s"}, {"/nowhere/PIANO C3.s"}, {"x\\PIANO C4.s"}}));
  testsupport::WriteBytes(out / "PIANO.sts", sts.vec());
  ByteBuffer image;
  PrompterAsker asker(prompter);
  ASSERT_EQ(ReadPulsar(asker, (out / "PIANO.sts").string(), image), Outcome::Done);
  EXPECT_EQ(CountAkaiSamples(image), 3);
}

}  // namespace
