// MP3 export checked with ffprobe, its refusals and cancellation; ripping a BIN/CUE made from sox PCM.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "foundation/error.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "samples/cdrip.h"
#include "samples/mp3.h"
#include "samples/single.h"
#include "samples_test_util.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

using samplestest::Sox;

// Asks for one value of the first audio stream. A failed run is recorded but does not stop the
// caller, which then gets whatever stdout held; with empty text std::stod in a caller would throw.
std::string Ffprobe(const std::string& entry, const std::string& path) {
  // Without wrappers and key the output is the bare value, such as 44100, so it can be compared as
  // text.
  const auto r = testsupport::Run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                                   "default=noprint_wrappers=1:nokey=1", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string s = r.out;
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Gives the number of the Error that f throws, or 0 when f returns normally, so a comparison with
// a nonzero code also fails when nothing was thrown. Exceptions of other types pass through to
// gtest.
int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number();
  }
  return 0;
}

class Mp3 : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so a missing tool shows up as one
  // clear failure.
  void SetUp() override {
    ASSERT_TRUE(testsupport::HaveTool("sox"));
    ASSERT_TRUE(testsupport::HaveTool("ffprobe"));
  }
  testsupport::ScopedHome home_;
  TempDir dir_;
};

TEST_F(Mp3, StereoWavBecomesMp3OfTheSameRateChannelsAndLength) {
  const std::string wav = (dir_ / "song.wav").string();
  // Sox gives each sine to one channel, 440 Hz left and 550 Hz right, so the two channels really
  // differ.
  Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "10", "sine", "440", "sine", "550", "vol", "0.5"});
  // A folder of its own keeps the source WAV out of the file count at the end.
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::string mp3 = ConvertSingleFile(asker, wav, ft::kMp3, out.string());
  EXPECT_EQ(mp3, (out / "song.mp3").string());
  EXPECT_EQ(Ffprobe("stream=sample_rate", mp3), "44100");
  EXPECT_EQ(Ffprobe("stream=channels", mp3), "2");
  // MP3 holds whole frames of 1152 samples, about 26 ms at this rate, plus padding by the encoder,
  // so the length can't be exactly 10 s. The tolerance is a little under four frames.
  EXPECT_NEAR(std::stod(Ffprobe("format=duration", mp3)), 10.0, 0.1);
  // The temporary WAV is gone: the MP3 is all that is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

TEST_F(Mp3, MonoShortAndOtherRatesAreEncodedAsStereo) {
  const std::string wav = (dir_ / "blip.wav").string();
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // 0.01 s at 22050 Hz is only some 220 frames, so the encoder has no full chunk to read and must
  // still produce a valid file from the remainder.
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", wav, "synth", "0.01", "sine", "440"});  // below one chunk
  const std::string mp3 = ConvertSingleFile(asker, wav, ft::kMp3, dir_.path().string());
  // The encoder itself takes no mono, as the refusal test shows, so the conversion has to make the
  // sample stereo before it hands it over. The rate stays at 22050.
  EXPECT_EQ(Ffprobe("stream=channels", mp3), "2");
  EXPECT_EQ(Ffprobe("stream=sample_rate", mp3), "22050");
  // The target folder is also the source folder here, so the temporary file is looked for by name:
  // blip.mp3.wav.
  EXPECT_FALSE(fs::exists(mp3 + ".wav"));
}

TEST_F(Mp3, RefusalsAndCancelLeaveNoMp3) {
  const std::string mono = (dir_ / "mono.wav").string(), stereo = (dir_ / "stereo.wav").string();
  Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", mono, "synth", "0.5", "sine", "440"});
  Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", stereo, "synth", "2", "sine", "440"});
  {
    // What LAME's stream takes is 16-bit stereo only: the probe's encoder refuses a mono file.
    const auto r = testsupport::Probe({"mp3", mono, (dir_ / "mono.mp3").string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("29671 Only stereo 16 bit wave files supported."), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "mono.mp3"));
  }
  {
    cLameEncoder enc;
    // The target must exist before SetMp3File is called. A taken name is not accepted: Mp3File()
    // stays empty, and Encode then throws 29872 although the WAV is set.
    testsupport::WriteText(dir_ / "taken.mp3", "x");
    enc.SetMp3File((dir_ / "taken.mp3").string());
    EXPECT_EQ(enc.Mp3File(), "");
    enc.SetWavFile(stereo);
    EXPECT_EQ(ErrorOf([&] { enc.Encode(); }), 29872);
  }
  {
    cLameEncoder enc;
    enc.SetWavFile(stereo);
    enc.SetMp3File((dir_ / "cancelled.mp3").string());
    int calls = 0;
    // The callback writes its flag at each call: false for the first two, true at the third. That
    // calls ends at exactly 3 shows that the encoder reports nothing more once it is cancelled,
    // and that the 2 s source is long enough for three reports.
    enc.Encode([&](int64_t, int64_t, bool& cancel) { cancel = ++calls == 3; });
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(fs::exists(dir_ / "cancelled.mp3"));
    // Nothing but the two sources and the taken name are in the folder: no temporary file stays.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3);
  }
  {
    cWavReader reader;
    ASSERT_TRUE(reader.OpenFile(stereo));
    EXPECT_EQ(ErrorOf([&] { reader.SetReadBufferSize(100); }), 29679);
    // The position is one past AudioLength(), so this says nothing about a seek to the length
    // itself.
    EXPECT_EQ(ErrorOf([&] { reader.SeekAbsolute(reader.AudioLength() + 1); }), 29678);
  }
  // The date lies in bytes 4 (day), 5 (month) and 6 to 7 (year, little-endian). Day 0 is no date
  // and gives an empty text; day 9 with month 3 gives 2020-03-09, padded to two digits.
  ByteBuffer rec(lame::kVersionBytes);
  rec[4] = 0;
  rec[5] = 3;
  PutLE(rec, 6, 2020, 2);
  EXPECT_EQ(cLameEncoderVersion(rec).ReleaseDate(), "");
  rec[4] = 9;
  EXPECT_EQ(cLameEncoderVersion(rec).ReleaseDate(), "2020-03-09");
}

// Cancel pressed while the encoder runs: neither the MP3 nor the temporary WAV it was made from is left. The
// conversion gives the stop back as its result; the one-file conversion, whose callers end a run by catching
// the cancel, throws it.
TEST_F(Mp3, CancelDuringTheEncodeLeavesNeitherFile) {
  const std::string wav = (dir_ / "song.wav").string();
  Sox({"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440"});
  struct Case {
    const char* name;
    // Takes the prompter and the folder as arguments, so both conversions go through the same
    // script and the same checks, each with a fresh prompter and an empty folder.
    std::function<void(Prompter&, const fs::path&)> run;
  };
  const Case cases[] = {
      {"SingleSampleConvert",
       [&](Prompter& prompter, const fs::path& out) {
         // A copy is passed, so that wav keeps its value for the next case and the last check.
         std::string source = wav;
         int32_t t = ft::kMp3;
         ByteBuffer b1, b2;
         PrompterAsker asker(prompter);
         const SingleResult r = SingleSampleConvert(asker, source, out.string(), 1, t, b1, b2);
         EXPECT_EQ(r.kind, SingleResultKind::kCancelled);
         EXPECT_FALSE(r.written());
       }},
      {"ConvertSingleFile",
       [&](Prompter& prompter, const fs::path& out) {
         PrompterAsker asker(prompter);
         EXPECT_THROW(ConvertSingleFile(asker, wav, ft::kMp3, out.string()), Cancelled);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir_ / c.name;
    fs::create_directories(out);
    ScriptedPrompter script;
    // The flag alone does not end the run: it brings up this question, and it is the No that stops
    // the encoder.
    script.ExpectMessage("Bulk translation paused. Do you want to continue translating?", kNo);
    // The flag is set before the run because the conversion works in this same thread and returns
    // only when it is done.
    SetCancelFlag(true);
    c.run(script, out);
    // The flag outlives the call, so it is cleared here to keep it from stopping the next case or
    // a later test.
    SetCancelFlag(false);
    EXPECT_EQ(script.remaining(), 0u) << "the cancel was not seen by the encoder";
    // One question in all: after the No the conversion must not ask again while it unwinds.
    EXPECT_EQ(script.asked().size(), 1u);
    // An empty folder rules out the MP3 and the temporary WAV whatever name the latter had.
    EXPECT_TRUE(fs::is_empty(out));
  }
  EXPECT_TRUE(fs::exists(wav));
}

TEST_F(Mp3, ExtractionWithTheMp3TargetWritesMp3Files) {
  const fs::path sf2 = "/usr/share/sounds/sf2/TimGM6mb.sf2";
  ASSERT_TRUE(fs::exists(sf2));
  const fs::path out = dir_ / "x";
  fs::create_directories(out);
  const auto r = testsupport::Probe({"extract", sf2.string(), "--target", "350", "--dest", out.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  int mp3 = 0, wav = 0;
  for (const auto& e : fs::recursive_directory_iterator(out)) {
    // The comparison adds 1 or 0. The extension includes the dot and is matched with its case.
    mp3 += e.path().extension() == ".mp3";
    wav += e.path().extension() == ".wav";
  }
  // The lower bound keeps an extraction that wrote next to nothing from passing; the zero below
  // shows that no intermediate WAV stays in any subfolder.
  EXPECT_GT(mp3, 10);
  EXPECT_EQ(wav, 0);
}

// A two-track BIN/CUE: 2 s of sine and 1 s of noise, 16-bit stereo little-endian PCM at 44,100 Hz.
class Rip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::HaveTool("sox"));
    for (const auto& [file, len, kind] : {std::tuple{"t1.raw", "2", "sine"}, std::tuple{"t2.raw", "1", "whitenoise"}}) {
      Sox({"-n", "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-r", "44100", "-L", (dir_ / file).string(),
           "synth", len, kind, "vol", "0.5"});
    }
    // The raw samples are kept as the reference that ripped tracks are compared with, byte for
    // byte.
    pcm1_ = testsupport::ReadBytes(dir_ / "t1.raw");
    pcm2_ = testsupport::ReadBytes(dir_ / "t2.raw");
    auto bin = pcm1_;
    bin.insert(bin.end(), pcm2_.begin(), pcm2_.end());
    testsupport::WriteBytes(dir_ / "disc.bin", bin);
    // Index times are minutes:seconds:frames, with 75 frames of 2352 bytes to the second. 00:02:00
    // is frame 150, or byte 352800, which is just the size of t1.raw (2 s of 44100 x 4 bytes).
    // Change the length of track 1 and this index must follow.
    testsupport::WriteText(dir_ / "disc.cue",
                           "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                           "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n");
    fs::create_directories(dest_);
  }
  // Decodes a ripped file to headerless 16-bit little-endian PCM, so WAV and AIFF compare with the
  // same reference. The raw file is written beside the track and removed again, which keeps the
  // folder counts made after a call correct.
  std::vector<uint8_t> Data(const fs::path& p, const std::string& format) {
    const std::string raw = p.string() + ".raw";
    Sox({"-t", format, p.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", raw});
    auto b = testsupport::ReadBytes(raw);
    fs::remove(raw);
    return b;
  }
  testsupport::ScopedHome home_;
  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in order of
  // declaration.
  fs::path dest_ = dir_ / "dest";
  std::vector<uint8_t> pcm1_, pcm2_;
};

TEST_F(Rip, WholeDiscIntoAudioCdFolderWithThePcmData) {
  const auto r = testsupport::Probe({"rip", (dir_ / "disc.cue").string(), dest_.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path cd = dest_ / "Audio CD";
  EXPECT_EQ(Data(cd / "Track 01.wav", "wav"), pcm1_);
  EXPECT_EQ(Data(cd / "Track 02.wav", "wav"), pcm2_);
  EXPECT_EQ(std::distance(fs::directory_iterator(cd), fs::directory_iterator()), 2);
}

TEST_F(Rip, OneTrackAsAiffAndTheOverwriteQuestion) {
  // A track is addressed as if the cue sheet were a folder: its path, then the track name.
  const std::string source = (dir_ / "disc.cue").string() + "/Track 02";
  BatchPrompter unattended;
  PrompterAsker batch(unattended);
  // The result is 2 though one file is written, so it is not a count of written files.
  EXPECT_EQ(RipAudioCD(batch, dest_.string(), source, 199), 2);
  // A single track goes straight into the target folder, without the "Audio CD" folder a whole
  // disc gets.
  const fs::path aif = dest_ / "Track 02.aif";
  EXPECT_EQ(Data(aif, "aiff"), pcm2_);  // sox reads the big-endian samples back to the PCM
  EXPECT_EQ(std::distance(fs::directory_iterator(dest_), fs::directory_iterator()), 1);
  // An existing track file is replaced only after Yes.
  testsupport::WriteText(aif, "mine");
  {
    ScriptedPrompter prompter;
    prompter.ExpectMessage("Overwrite", kNo).ExpectFile("", std::nullopt);  // no other name: the rip ends
    PrompterAsker asker(prompter);
    RipAudioCD(asker, dest_.string(), source, 199);
  }
  EXPECT_EQ(testsupport::ReadText(aif), "mine");
  {
    ScriptedPrompter prompter;
    prompter.ExpectMessage("Overwrite", kYes);
    PrompterAsker asker(prompter);
    RipAudioCD(asker, dest_.string(), source, 199);
  }
  EXPECT_EQ(Data(aif, "aiff"), pcm2_);
  // 198 and 199 are accepted as target types in this fixture; 200 is refused with an error instead
  // of falling back to one of them.
  EXPECT_EQ(ErrorOf([&] { RipAudioCD(batch, dest_.string(), source, 200); }), err::kInvalidCall);
}

// A status window whose Cancel is pressed at the first progress report of the rip.
class CancelAtFirstPercent : public SilentStatusSink {
 public:
  void SetPercent(std::string_view t) override {
    SilentStatusSink::SetPercent(t);
    // Sets the latch and the cancel flag in one go. Later reports leave the flag alone, so the
    // track after the cancelled one can run to its end.
    if (!pressed) SetCancelFlag(pressed = true);
  }
  bool pressed = false;
};

TEST_F(Rip, CancelledTrackLeavesNoFileAndTheRipGoesOn) {
  ScriptedPrompter prompter;
  // The two answers act on different levels: No gives up the track being written, OK lets the rip
  // go on to the next one.
  prompter.ExpectMessage("Do you want to continue translating?", kNo)
      .ExpectMessage("Do you want to continue ripping", kOK);
  CancelAtFirstPercent sink;
  prompter.SetStatusSink(&sink);
  PrompterAsker asker(prompter);
  EXPECT_EQ(RipAudioCD(asker, dest_.string(), (dir_ / "disc.cue").string(), 198), 2);
  const fs::path cd = dest_ / "Audio CD";
  // One file for two tracks: the partly written Track 01 was removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(cd), fs::directory_iterator()), 1);
  EXPECT_EQ(Data(cd / "Track 02.wav", "wav"), pcm2_);
  EXPECT_EQ(prompter.remaining(), 0u);
}

}  // namespace
