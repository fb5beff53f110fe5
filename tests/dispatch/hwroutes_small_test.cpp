// The smaller source families through the dispatcher: SMDI samples, audio-CD tracks (one ripped for real
// from a BIN/CUE pair and read back by sox), MPC programs and disks, Synclavier categories and Macintosh
// objects, with fake routines behind the routes.
#include <gtest/gtest.h>

#include <filesystem>

#include "dispatch/distributor.h"
#include "foundation/filetype_codes.h"
#include "dispatch/hwroutes.h"
#include "hw_drop.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using namespace velunor::dispatch;
using testsupport::TempDir;
namespace fs = std::filesystem;

constexpr int32_t kMpcProgram = ft::kAkaiMpcProgram, kSynclavierCategory = ft::kSynclavierCategory,
                  kSynclavierSound = ft::kSynclavierSample;

// Fills the table with routines that log their name and the arguments that tell the routes apart,
// then report success with 2. This set has no switch for a failed read, as these tests look at
// which routine is reached and what is refused. The lambdas hold this, so the object must live
// through its drops.
struct Fakes : dispatchtest::RecordingCallees {
  Fakes() {
    HardwareCallees& c = Callees();
    c.receiveSmdi = [this](Asker&, const std::string& device, const std::string&, int64_t sample,
                           const std::string& name) {
      calls.push_back("smdi " + device + " " + std::to_string(sample) + " " + name);
      return 2;
    };
    c.ripCd = [this](Asker&, const std::string&, const std::string& source, int32_t t) {
      // For a single track the source is a backslash and the track's name. For the whole CD it is
      // empty, which is why that log line has two spaces: "rip  198".
      calls.push_back("rip " + source + " " + std::to_string(t));
      return 2;
    };
    c.readMpcProgram = [this](const HardwareRoute&, ByteBuffer& image) {
      calls.push_back("read mpc");
      // Sixteen zero bytes are enough, since the fakes that receive this image look at the target
      // code and not at the contents.
      image = ByteBuffer(16);
      return 2;
    };
    c.extractMpcSamples = [this](Asker&, const ByteBuffer&, const std::string&, int32_t t) {
      calls.push_back("mpc samples " + std::to_string(t));
      return 2;
    };
    c.mpcToInstrument = [this](Asker&, const std::string&, const ByteBuffer&, int32_t t) {
      calls.push_back("mpc instrument " + std::to_string(t));
      return 2;
    };
    c.mpcDisk = [this](const HardwareRoute&, int32_t t) {
      calls.push_back("mpc disk " + std::to_string(t));
      return 2;
    };
    c.readMac = [this](const HardwareRoute& r, ByteBuffer& image) {
      // The tag is logged as a number, so a test can see that the text it passed to Drop, such as
      // "3", arrived on the route.
      calls.push_back("read mac " + std::to_string(r.itemTag));
      image = ByteBuffer(16);
      return 2;
    };
    c.writeSampleCell = [this](Asker&, const std::string&, ByteBuffer&) {
      calls.push_back("write samplecell");
      return 2;
    };
    c.extractSampleCellSamples = [this](Asker&, const ByteBuffer&, const std::string&, int32_t t) {
      calls.push_back("samplecell samples " + std::to_string(t));
      return 2;
    };
    c.sampleCellToGiga = [this](Asker&, const std::string&, ByteBuffer&) {
      calls.push_back("samplecell giga");
      return 2;
    };
    // Takes the route itself, unlike the SampleCell fakes above, which get a destination path. It
    // runs once for each instrument target.
    c.sampleCellToInstrument = [this](const HardwareRoute&, ByteBuffer&, int32_t t) {
      calls.push_back("samplecell instrument " + std::to_string(t));
      return 2;
    };
    c.macFolder = [this](const HardwareRoute& r, int32_t t) {
      // Gets a single target code, so a folder dropped with several targets is logged with the
      // first of them.
      calls.push_back("mac folder " + std::to_string(r.itemKind) + " " + std::to_string(t));
      return 2;
    };
    // Gets the whole target list in one call, and the log has to show that: the codes are joined
    // with commas, so WAV and Giga appear as "198,202" on one line.
    c.macSoftFile = [this](const HardwareRoute& r, const std::vector<int32_t>& t) {
      std::string list;
      for (const int32_t code : t) list += (list.empty() ? "" : ",") + std::to_string(code);
      calls.push_back("mac file " + std::to_string(r.itemKind) + " " + list);
      return 2;
    };
    c.synclavierDisk = [this](Asker&, const std::string& device, const std::string&, const std::string& item,
                              int32_t t) {
      calls.push_back("synclavier " + device + " " + item + " " + std::to_string(t));
      return 2;
    };
  }
};

// Adds what these families need beyond an item path: the text of the dropped node, its tag and its
// source node. The destination type is fixed at 0, so the dispatcher has to tell the destination
// from its path.
uint8_t Drop(Prompter& prompter, const std::string& item, int32_t kind, const std::string& text,
             const std::string& dest, std::vector<int32_t> targets, const std::string& tag = "",
             const std::string& sourceNode = "") {
  return dispatchtest::DropItem(prompter, item, kind, dest, 0, std::move(targets), 0, tag, text, sourceNode);
}
// For drops that need no scripted answers: a BatchPrompter stands in for the user.
uint8_t Drop(const std::string& item, int32_t kind, const std::string& text, const std::string& dest,
             std::vector<int32_t> targets, const std::string& tag = "", const std::string& sourceNode = "") {
  BatchPrompter batch;
  return Drop(batch, item, kind, text, dest, std::move(targets), tag, sourceNode);
}

// One row for each source family and kind of target, then the drops that need a prompter script or
// another destination. An empty calls list with kNothingDone means that the drop ended before any
// routine was reached.
TEST(SmallRoutes, EachFamilyReachesItsRoutine) {
  testsupport::ScopedHome home;
  TempDir out;
  const std::string folder = out.path().string();
  // Applies to the rows with a Giga target; it is set back to 1 after the last drop that depends
  // on it.
  SaveOption("GigaAdvancedConversion", "0");
  struct Case {
    std::string item;
    int32_t kind;
    std::string text;
    std::vector<int32_t> targets;
    std::vector<std::string> calls;
    uint8_t result;
  };
  // The codes in the expected strings are the target types: 198 WAV, 199 AIFF, 202 Giga, 225 EXS24
  // and 305 Fantom. Where a row has several targets for one SampleCell object, a single "read mac"
  // comes first and then one line per target, in list order.
  const Case cases[] = {
      {"1088\\", 0, "PIANO C4 (3)", {}, {"smdi 1088 3 PIANO C4 (3)"}, dr::kFinished},
      {"23040\\", 0, "Track 02", {ft::kWav}, {"rip \\Track 02 198"}, dr::kFinished},
      {"512\\Partition A\\PROG", kMpcProgram, "PROG", {ft::kWav}, {"read mpc", "mpc samples 198"}, dr::kFinished},
      {"512\\Partition A\\PROG", kMpcProgram, "PROG", {ft::kFantom}, {"read mpc", "mpc instrument 305"}, dr::kFinished},
      // No direct Giga converter for MPC programs: nothing done, nothing read.
      {"512\\Partition A\\PROG", kMpcProgram, "PROG", {ft::kGig}, {}, dr::kNothingDone},
      {"512\\", 0, "MPC", {ft::kWav}, {"mpc disk 198"}, dr::kFinished},
      {"576\\STRINGS", kSynclavierCategory, "STRINGS", {ft::kWav}, {"synclavier 576 576\\STRINGS 198"}, dr::kFinished},
      // A SampleCell object: read once, then its files and its samples in the list's order.
      {"960\\INST", ft::kSampleCell, "INST", {ft::kSampleCell, ft::kAif},
       {"read mac 3", "write samplecell", "samplecell samples 199"}, dr::kFinished},
      {"960\\INST", ft::kSampleCell, "INST", {ft::kGig}, {"read mac 3", "samplecell giga"}, dr::kFinished},
      // Instrument targets go to the translation, each with the one image.
      {"960\\INST", ft::kSampleCell, "INST", {ft::kExs24, ft::kFantom},
       {"read mac 3", "samplecell instrument 225", "samplecell instrument 305"}, dr::kFinished},
      // Folders walk into the first target; EXS24, HALion and MESA files take the whole list.
      {"960\\Folder", 29, "Folder", {ft::kWav, ft::kGig}, {"mac folder 29 198"}, dr::kFinished},
      {"960\\", 0, "Cells", {ft::kGig}, {"mac folder 0 202"}, dr::kFinished},
      {"960\\Folder\\KIT", ft::kExs24, "KIT", {ft::kWav, ft::kGig}, {"mac file 225 198,202"}, dr::kFinished},
      {"960\\Folder\\PAD", ft::kHalionProgram, "PAD", {ft::kGig}, {"mac file 251 202"}, dr::kFinished},
      {"960\\Folder\\PROG", ft::kMesaSp, "PROG", {ft::kFantom}, {"mac file 274 305"}, dr::kFinished},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Built anew for each row, so calls starts out empty and the comparison below covers this drop
    // alone.
    Fakes f;
    ScriptedPrompter prompter;
    // Every row passes the tag "3"; it shows up again in the "read mac 3" lines.
    EXPECT_EQ(Drop(prompter, c.item, c.kind, c.text, folder, c.targets, "3"), c.result);
    EXPECT_EQ(f.calls, c.calls);
  }
  {
    // A SampleCell object onto an SMDI sampler: its samples are sent.
    Fakes f;
    ScriptedPrompter prompter;
    EXPECT_EQ(Drop(prompter, "960\\INST", ft::kSampleCell, "INST", "1088\\", {}, "3"), dr::kFinished);
    // The "smdi 15" line does not come from receiveSmdi above, whose log has a device, a sample
    // number and a name. Sending to a sampler is a different routine from receiving.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"read mac 3", "smdi 15"}));
  }
  SaveOption("GigaAdvancedConversion", "1");
  {
    // The whole CD: "Got Audio Disk", then every track.
    Fakes f;
    ScriptedPrompter prompter;
    // Queued before the drop, because the dispatcher asks while Drop is still running.
    prompter.ExpectMessage("Got Audio Disk", kOK);
    EXPECT_EQ(Drop(prompter, "My Computer\\Audio Cd", 0, "Audio Cd", folder, {ft::kWav}), dr::kFinished);
    // A single call covers the entire CD: the dispatcher does not loop over the tracks but passes
    // an empty source to the rip routine.
    EXPECT_EQ(f.calls, (std::vector<std::string>{"rip  198"}));
  }
  {
    // Without a chosen target a CD drop does nothing.
    Fakes f;
    ScriptedPrompter prompter;
    // With no targets given, the dispatcher asks for one from a list. The answer -1 picks nothing,
    // so the drop ends with kNothingDone and not with an error.
    prompter.ExpectList("", -1);
    EXPECT_EQ(Drop(prompter, "23040\\", 0, "Track 01", folder, {}), dr::kNothingDone);
    EXPECT_TRUE(f.calls.empty());
  }
}

// In each row the dispatcher has to refuse from the route alone: one message, kFailed, and no
// routine called.
TEST(SmallRoutes, RefusalsComeBeforeAnyRead) {
  testsupport::ScopedHome home;
  TempDir out;
  struct Case {
    std::string item;
    int32_t kind;
    std::string text;
    std::string dest;
    std::vector<int32_t> targets;
  };
  // The CD row has the same item and kind as the track that is ripped in the test above; it is the
  // text "Data" in place of "Track 02" that gets it refused.
  const Case cases[] = {
      {"1088\\", 0, "PIANO", "768\\DISK", {}},                          // a WAV cannot go onto a sampler disk
      {"23040\\", 0, "Data", out.path().string(), {ft::kWav}},               // not a track
      {"576\\SOUND", kSynclavierSound, "SOUND", out.path().string(), {ft::kWav}},      // no single-sound step
      // no Pulsar reader of Macintosh disks
      {"960\\Folder\\PULSAR", ft::kPulsarProgram, "PULSAR", out.path().string(), {ft::kWav}},
      {"960\\Folder\\KIT", ft::kExs24, "KIT", "1088\\", {}},  // an SMDI sampler takes SampleCell samples only
      {"512\\Partition A\\PROG", kMpcProgram, "PROG", "704\\Banks", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item + " onto " + c.dest);
    Fakes f;
    ScriptedPrompter prompter;
    // A new prompter for each row, with one message queued, ties the expected refusal to this
    // drop.
    prompter.ExpectMessage(kNotSupportedText, kOK);
    EXPECT_EQ(Drop(prompter, c.item, c.kind, c.text, c.dest, c.targets), dr::kFailed);
    EXPECT_TRUE(f.calls.empty());
  }
}

// A two-track BIN/CUE pair of sox-made PCM; the second track dropped on a folder is ripped to that PCM.
TEST(SmallRoutes, ACueTrackRipsToItsPcm) {
  // Runs the real rip routine from end to end: sox makes two tracks, they are joined into one BIN
  // file, and the ripped WAV is turned back into raw samples and compared with the second track.
  testsupport::ScopedHome home;
  TempDir dir, out;
  // ASSERT_EQ returns from the function it stands in, so this lambda must return void; the output
  // of sox goes to the failure message.
  auto sox = [](const std::vector<std::string>& args) {
    std::vector<std::string> argv{"sox"};
    argv.insert(argv.end(), args.begin(), args.end());
    const testsupport::RunResult r = testsupport::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  // The sample format of an audio CD: 16-bit signed stereo at 44100 Hz, low byte first. Raw files
  // have no header, so sox has to be told all of it.
  const std::vector<std::string> raw{"-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-r", "44100", "-L"};
  auto make = [&](const fs::path& file, const char* seconds, const char* kind) {
    // The -n stands for an empty input, as synth makes the sound itself. The format options must
    // come before the output file name, since sox applies them to the file that follows.
    std::vector<std::string> args{"-n"};
    args.insert(args.end(), raw.begin(), raw.end());
    args.insert(args.end(), {file.string(), "synth", seconds, kind, "vol", "0.5"});
    sox(args);
  };
  // Two seconds are 2 * 44100 * 4 = 352800 bytes, exactly 150 CD sectors of 2352 bytes. A length
  // that did not fill whole sectors would put the second track's start between two index
  // positions.
  make(dir / "t1.raw", "2", "sine");
  // Noise does not repeat as a sine does, so a rip that starts a few samples off, or takes the
  // first track, cannot match by chance.
  make(dir / "t2.raw", "1", "whitenoise");
  std::vector<uint8_t> bin = testsupport::ReadBytes(dir / "t1.raw");
  const std::vector<uint8_t> second = testsupport::ReadBytes(dir / "t2.raw");
  bin.insert(bin.end(), second.begin(), second.end());
  testsupport::WriteBytes(dir / "disc.bin", bin);
  // INDEX counts minutes, seconds and frames, with 75 frames to the second. So 00:02:00 is sector
  // 150, which is byte 352800, where the second track begins in the joined file. The BIN is named
  // without a folder, as it lies beside the cue sheet.
  testsupport::WriteText(dir / "disc.cue", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                           "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
  // The real rip routine has to be in the table, whatever an earlier test put there.
  RestoreHardwareCallees();
  // The cue sheet goes in as the source node, while the item stays the CD device and the text
  // names the track.
  EXPECT_EQ(Drop("23040\\", 0, "Track 02", out.path().string(), {ft::kWav}, "", (dir / "disc.cue").string()),
            dr::kFinished);
  const fs::path wav = out / "Track 02.wav";
  ASSERT_TRUE(fs::exists(wav));
  // Strips the WAV header by writing raw samples in the encoding used for the tracks. No rate or
  // channel count is given, so sox keeps those of the WAV, and a mono rip would come out with a
  // different length.
  std::vector<std::string> back{"-t", "wav", wav.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L",
                                (dir / "back.raw").string()};
  sox(back);
  // Compares all 176400 bytes of the one-second track, so a missing or an extra sector at either
  // end fails as well as a changed sample.
  EXPECT_EQ(testsupport::ReadBytes(dir / "back.raw"), second);
}

}  // namespace
