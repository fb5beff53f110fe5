// MPC programs through their driver: the note walk's key and velocity ranges, stereo samples on the
// targets that take mono samples only, pads naming samples the program does not hold; and a .pgm file
// with its samples through the probe.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver_recorder.h"
#include "formats/akai/mpc_read.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "samples/fileio.h"
#include "support/test_support.h"
#include "translate/driver_frame.h"
#include "translate/drivers.h"
#include "translation_probe.h"
#include "support/services_fixture.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

// Size in bytes of a note record. The constructor stores it in the image and Note() computes with
// it, so both must use this one value.
constexpr int kRecord = 8;

// A program image: `samples` sample names, one note record per note 35..98 (all empty until set).
struct MpcProgram {
  int32_t samples = 1;
  ByteBuffer bytes;
  // The image takes 34 fixed bytes, 17 for each sample name, 3 that open the note block and 64
  // records of 8. With one sample that is 34 + 17 + 3 + 512 = 566 bytes, zeroed, which leaves the
  // pads empty.
  explicit MpcProgram(int32_t n) : samples(n), bytes(static_cast<size_t>(34 + 17 * n + 3 + 64 * kRecord)) {
    // The sample count is a two-byte little-endian value at offset 2. It also decides where the
    // note block begins, so it must match the number used to size the buffer.
    PutLE(bytes, 2, n, 2);
    bytes[Block() + 2] = kRecord;
  }
  int64_t Block() const { return 34 + 17 * samples; }
  // Valid for notes 35 to 98 only. With one sample the block starts at 51, so note 35 lies at 54
  // and note 36 at 62; a lower note would point in front of the records.
  int64_t Note(int note) const { return Block() + 3 + kRecord * (note - 35); }
  // sample counts from 1; mode, splits and layer notes as the record holds them.
  void Set(int note, int sample, int mode = 0, int split1 = 0, int note2 = 0, int split2 = 0, int note3 = 0) {
    const int64_t r = Note(note);
    // Bytes 1 to 6 of the record are written; bytes 0 and 7 keep their zero.
    bytes[r + 1] = static_cast<uint8_t>(sample), bytes[r + 2] = static_cast<uint8_t>(mode);
    bytes[r + 3] = static_cast<uint8_t>(split1), bytes[r + 4] = static_cast<uint8_t>(note2);
    bytes[r + 5] = static_cast<uint8_t>(split2), bytes[r + 6] = static_cast<uint8_t>(note3);
  }
  // Wraps the program as a memory image: a record header with name and size, then the data, the
  // program first and the samples after it. The sizes must be those of the data that follows,
  // since they lead to the next record. The samples are given in the order the pads count them, so
  // sample 1 is the first pair.
  ByteBuffer Image(const std::vector<std::pair<std::string, ByteBuffer>>& waves = {}) const {
    ByteBuffer image;
    akai::MakeMPCRecord(image, "MPCP", "KIT", static_cast<int64_t>(bytes.size()));
    image.append(bytes);
    for (const auto& [name, data] : waves) {
      akai::MakeMPCRecord(image, "MPCS", name, static_cast<int64_t>(data.size()));
      image.append(data);
    }
    return image;
  }
};

// Holds just the ranges of a zone span. The defaulted comparison lets whole lists be compared in
// one check, so a surplus or missing span fails as well as a wrong one.
struct Span {
  int loKey, hiKey, loVel, hiVel;
  bool operator==(const Span&) const = default;
};
// Finds the note block and walks it as the driver would, then drops what a span holds beyond its
// ranges. The order of the walk is kept, and the tests rely on it.
std::vector<Span> Walk(const MpcProgram& p) {
  const ByteBuffer image = p.Image();
  std::vector<Span> out;
  for (const MPCZoneSpan& s : WalkMPCNotes(image, FindMPCNoteBlock(image)))
    out.push_back({s.loKey, s.hiKey, s.loVel, s.hiVel});
  return out;
}

TEST(MpcNoteWalk, RangesOfRunsLayersAndVelocitySwitches) {
  MpcProgram equal(2);
  // Neighbouring notes with the same sample join into one span, 36 to 37; note 38 plays another
  // sample and starts its own.
  equal.Set(36, 1), equal.Set(37, 1), equal.Set(38, 2);
  EXPECT_EQ(Walk(equal), (std::vector<Span>{{36, 37, 0, 127}, {38, 38, 0, 127}}));

  MpcProgram switched(3);
  // Mode 2 switches by velocity. Note 40 plays its own sample up to 40, that of note 50 from 41 to
  // 90, and that of note 51 from 91 to 127. Notes 50 and 51 still sound on their own keys, which
  // makes five spans.
  switched.Set(40, 1, 2, 40, 50, 90, 51);
  switched.Set(50, 2), switched.Set(51, 3);
  EXPECT_EQ(Walk(switched), (std::vector<Span>{{40, 40, 0, 40}, {40, 40, 41, 90}, {40, 40, 91, 127},
                                               {50, 50, 0, 127}, {51, 51, 0, 127}}));

  // Layers: the second note names a sample, the third lies below note 35 and adds nothing.
  MpcProgram layered(2);
  // Mode 1 sounds the notes together: key 60 gets its own sample and that of note 61, both over
  // the full velocity range, and key 61 keeps its own span.
  layered.Set(60, 1, 1, 0, 61, 0, 20);
  layered.Set(61, 2);
  EXPECT_EQ(Walk(layered), (std::vector<Span>{{60, 60, 0, 127}, {60, 60, 0, 127}, {61, 61, 0, 127}}));
}

TEST(MpcNoteWalk, CutProgramIsAFormatError) {
  MpcProgram p(1);
  ByteBuffer image;
  // The header's size agrees with the 20 bytes that follow, so the record itself is sound. With
  // one sample the note block would begin at 51, well past its end, and that is what raises the
  // error.
  akai::MakeMPCRecord(image, "MPCP", "KIT", 20);
  image.append(p.bytes.Slice(0, 20));
  EXPECT_THROW(FindMPCNoteBlock(image), Error);
  // Records past the program's end are not read: the walk stops there.
  ByteBuffer shortImage;
  // With one sample the cut falls at 51 + 3 + 8 * 5 = 94, exactly where note 39's record ends.
  // Record() therefore still gives an offset for 39 and a negative value for 40.
  const int64_t keep = p.Note(40);
  akai::MakeMPCRecord(shortImage, "MPCP", "KIT", keep);
  image = p.bytes.Slice(0, keep);
  shortImage.append(image);
  const MPCNoteBlock block = FindMPCNoteBlock(shortImage);
  EXPECT_GE(block.Record(39), 0);
  EXPECT_LT(block.Record(40), 0);
}

// Members are built in the order declared and destroyed in reverse, so the services are in place
// first and outlast the home and the folder.
class MpcDriver : public ::testing::Test {
 protected:
  // The program's services, in force before any recorder a test puts in front of them.
  testsupport::ScopedTranslateServices programServices_;
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;

  // Makes a sine of exactly 300 samples and returns the complete WAV file, header included, since
  // that is what an image carries for a sample.
  ByteBuffer Wav(const std::string& name, int channels) {
    const fs::path p = dir_.path() / (name + ".wav");
    translationprobe::Sox({"-r", "44100", "-n", "-c", std::to_string(channels), "-b", "16", p.string(), "synth",
                           "300s", "sine", "440"});
    return sfio::LoadWhole(p.string());
  }
  // Runs the driver on an image in memory, hence the empty path. The image is taken by value, so a
  // test can give the same one to several targets. Output goes to the out folder, which must exist
  // before the driver is called.
  int32_t Drive(ByteBuffer image, int32_t target) {
    BatchPrompter batch;
    PrompterAsker asker(batch);
    std::unique_ptr<OutputObject> out;
    std::string dest = (dir_.path() / "out").string();
    fs::create_directories(dest);
    return MPCToEXS(testsupport::Drivers(asker), "", image, dest, -1, target, out, false);
  }
};

TEST_F(MpcDriver, StereoSampleGoesAsTwoMonoZonesToTheXv5080AndWholeToTheFantom) {
  MpcProgram p(1);
  p.Set(36, 1);
  const ByteBuffer image = p.Image({{"PAIR.wav", Wav("PAIR", 2)}});
  {
    // The inner block ends this recorder before the one for the second target is put in front of
    // the services.
    drivertest::ScopedTypedRecorder rec(237);
    ASSERT_EQ(Drive(image, 237), 2);
    // A target without stereo samples gets the two channels as separate mono files, one zone
    // panned hard left and one hard right over the same pad.
    ASSERT_EQ(rec.log.zones.size(), 2u);
    EXPECT_EQ(rec.log.zones[0].Pan, -127);
    EXPECT_EQ(rec.log.zones[1].Pan, 127);
    EXPECT_EQ(rec.log.zones[0].wInfo.Channels, 1);
    EXPECT_NE(rec.log.zones[0].SampleFileName, rec.log.zones[1].SampleFileName);
    // The root is the pad's own note, and with no key tracking the sample plays at its recorded
    // pitch.
    EXPECT_EQ(rec.log.zones[0].wInfo.RootKey, 36);
    EXPECT_EQ(rec.log.zones[0].KeyTrack, 0);
  }
  drivertest::ScopedRecorder rec;
  ASSERT_EQ(Drive(image, 305), 2);
  ASSERT_EQ(rec.log.zones.size(), 1u);
  EXPECT_EQ(rec.log.zones[0].wInfo.Channels, 2);
}

// Into an .ak3 file: the pads' samples become samples of the written volume, which the volume driver
// reads back with the pads' keys.
TEST_F(MpcDriver, ProgramIntoAnAkaiImageFile) {
  MpcProgram p(2);
  p.Set(36, 1);
  p.Set(38, 2);
  // No recorder is in force yet, so the fixture's services really write the file, which takes its
  // name from the program record.
  ASSERT_EQ(Drive(p.Image({{"KICK.wav", Wav("KICK", 1)}, {"SNARE.wav", Wav("SNARE", 1)}}), ft::kAkaiS3000Image), 2);
  const fs::path file = dir_.path() / "out" / "KIT.ak3";
  // If the file is missing, the failure shows what the output folder holds instead.
  ASSERT_TRUE(fs::exists(file)) << testsupport::Run({"ls", "-R", (dir_.path() / "out").string()}).out;
  // The recorder goes up only for the way back; set earlier, it would take the place of the output
  // that has to be written.
  drivertest::ScopedRecorder rec;
  std::unique_ptr<OutputObject> out;
  std::string dest = (dir_.path() / "back").string();
  fs::create_directories(dest);
  ByteBuffer image = sfio::LoadWhole(file.string());
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_EQ(AkaiToEXS(testsupport::Drivers(asker), file.string(), dest, image, -1, 305, out, "KIT", false), 2);
  ASSERT_EQ(rec.log.zones.size(), 2u);
  EXPECT_EQ(rec.log.zones[0].wInfo.LoKey, 36);
  EXPECT_EQ(rec.log.zones[1].wInfo.LoKey, 38);
  // The sine had 300 samples. The tolerance of 1 accepts an end that is the last sample or the one
  // after it.
  EXPECT_NEAR(rec.log.zones[0].wInfo.SE - rec.log.zones[0].wInfo.SS, 300, 1);
}

TEST_F(MpcDriver, PadNamingAMissingSampleIsLeftOutAndTheRestKept) {
  MpcProgram p(1);
  p.Set(36, 5);  // the program holds one sample
  p.Set(38, 1);
  drivertest::ScopedRecorder rec;
  ASSERT_EQ(Drive(p.Image({{"KICK.wav", Wav("KICK", 1)}}), 305), 2);
  ASSERT_EQ(rec.log.zones.size(), 1u);
  EXPECT_EQ(rec.log.zones[0].wInfo.LoKey, 38);
  // Leaving one pad out does not fail the program: it is still returned, under the name in its
  // record.
  EXPECT_EQ(rec.log.returned, (std::vector<std::string>{"KIT"}));
  // No box tells of the pad that was left out; the log in the test's own home folder names it.
  const std::string log = testsupport::ReadText(home_.path() / "apilog.txt");
  EXPECT_NE(log.find("names sample 5, which the program does not hold"), std::string::npos) << log;
}

TEST_F(MpcDriver, ProgramFileThroughTheProbe) {
  const fs::path work = dir_.path() / "work";
  fs::create_directories(work);
  MpcProgram p(1);
  // Two pads on one sample must still lead to a single AddSample call.
  p.Set(36, 1), p.Set(37, 1);
  const char name[] = "SNARE";
  // Sample names begin at byte 4 and are padded with spaces to 16 characters. The name leads to
  // SNARE.wav beside the program, because a .pgm file carries no samples of its own.
  for (size_t i = 0; i < 5; ++i) p.bytes[4 + i] = static_cast<uint8_t>(name[i]);
  for (size_t i = 5; i < 16; ++i) p.bytes[4 + i] = ' ';
  // A program file is the bare program without the record header that Image() puts in front.
  testsupport::WriteBytes(work / "KIT.pgm", p.bytes.vec());
  translationprobe::Sox({"-r", "44100", "-n", "-c", "1", "-b", "16", (work / "SNARE.wav").string(), "synth", "300s",
                         "sine", "440"});
  const fs::path out = dir_.path() / "fantom", trace = dir_.path() / "trace.jsonl";
  fs::create_directories(out);
  const translationprobe::Translation t = translationprobe::Translate(work / "KIT.pgm", out, 305, trace);
  ASSERT_EQ(t.result, 2);
  EXPECT_EQ(translationprobe::CountCalls(t, "AddSample"), 1u);
  EXPECT_EQ(translationprobe::CountCalls(t, "ReturnObject"), 1u);
}

// A program on a partition of an MPC disk image, named by its media path; a name the partition lacks fails
// with its reason.
TEST_F(MpcDriver, ProgramOnADiskImageThroughTheProbe) {
  const fs::path img = dir_.path() / "mpc.img", slices = dir_.path() / "slices";
  fs::create_directories(slices);
  ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_mpc.py").string(), "disk", img.string(),
                              slices.string()}).exitCode,
            0);
  MpcProgram p(1);
  p.Set(40, 1);
  const char name[] = "HAT";
  // The program names a sample by HAT alone, so the single AddSample below shows that it was found
  // on the partition.
  for (size_t i = 0; i < 16; ++i) p.bytes[4 + i] = i < 3 ? static_cast<uint8_t>(name[i]) : ' ';
  testsupport::WriteBytes(dir_.path() / "KIT.PGM", p.bytes.vec());
  const ByteBuffer disk = sfio::LoadWhole(img.string());
  // The start of the partition is stored in sectors, while mcopy expects a byte offset after @@,
  // hence the factor of 512.
  const int64_t partitionC = GetLE(disk, 64 + 8, 4);
  const testsupport::RunResult copied =
      testsupport::Run({"mcopy", "-i", img.string() + "@@" + std::to_string(partitionC * 512),
                        (dir_.path() / "KIT.PGM").string(), "::KIT.PGM"});
  ASSERT_EQ(copied.exitCode, 0) << copied.err;

  const fs::path out = dir_.path() / "fantom", trace = dir_.path() / "trace.jsonl";
  fs::create_directories(out);
  // The media path gives the image in braces, then the partition, then the file, divided by
  // backslashes.
  const std::string item = "{" + img.string() + "}\\Partition C\\KIT.PGM";
  const translationprobe::Translation t = translationprobe::Translate(item, out, 305, trace);
  ASSERT_EQ(t.result, 2);
  EXPECT_EQ(translationprobe::CountCalls(t, "AddSample"), 1u);
  EXPECT_EQ(translationprobe::CountCalls(t, "ReturnObject"), 1u);

  const testsupport::RunResult missing = testsupport::Probe(
      {"translate", "{" + img.string() + "}\\Partition C\\NONE.PGM", "--target", "305", "--dest", out.string()});
  // Unlike a damaged program inside a drop, a name that cannot be found fails the command, and the
  // reason goes to its error output.
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_NE(missing.err.find("\"NONE.PGM\" not found"), std::string::npos) << missing.err;
}

}  // namespace

// A program cut before its note records: the error box once, and the drop goes on (2) with nothing made.
TEST_F(MpcDriver, UnreadableProgramIsReportedOnceAndTheDropGoesOn) {
  drivertest::ScopedRecorder rec;
  MpcProgram p(1);
  ByteBuffer image;
  // The same cut as in the note walk test: 20 bytes end before the note block at 51, here met by
  // the driver instead of the reader.
  akai::MakeMPCRecord(image, "MPCP", "KIT", 20);
  image.append(p.bytes.Slice(0, 20));
  ScriptedPrompter script;
  script.ExpectMessage("There was an error converting", kOK);
  PrompterAsker asker(script);
  std::unique_ptr<OutputObject> out;
  std::string dest = (dir_.path() / "out").string();
  fs::create_directories(dest);
  // The error is told by the box, not by the result, so a caller with more items carries on.
  EXPECT_EQ(MPCToEXS(testsupport::Drivers(asker), "", image, dest, -1, 305, out, false), kDriverDone);
  EXPECT_EQ(script.remaining(), 0u);
  // Neither a half-written file nor a returned object may remain.
  EXPECT_TRUE(fs::is_empty(dest));
  EXPECT_TRUE(rec.log.returned.empty());
  EXPECT_FALSE(out);
}
