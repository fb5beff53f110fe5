// The sound behaviour where the straightforward reading of the sample-file routines would lose or corrupt
// data: Fantom RLND round trip, pad bytes, loop ends inside the data, safe file edits, stereo handling per
// sample width, and bad input.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <regex>

#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/log.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "platform/waveout.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "samples/reader.h"
#include "samples/smplchunks.h"
#include "samples/waveutil.h"
#include "samples_test_util.h"

using namespace samplestest;
using velunor::ByteBuffer;
using velunor::SampleInfo;
namespace ft = velunor::ft;

namespace {

// gtest builds a new fixture object for each test, so home and dir are made afresh and a test may
// reuse plain names such as a.wav. P turns such a name into a full path inside dir.
class SampleFiles : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string P(const std::string& name) { return (dir / name).string(); }
};

// SE is the number of frames, one more than the index of the last frame, and sox is expected to
// report the same number. DataSize and the loop fields are not filled in: a test that calls
// WriteSampleHeader directly has to set DataSize itself, which is 2 bytes per frame here.
SampleInfo Mono16(int32_t frames, int32_t rate = 44100) {
  SampleInfo r;
  r.SampleRate = rate;
  r.Channels = 1;
  r.Bits = 16;
  r.RootKey = 60;
  r.SE = frames;
  return r;
}

TEST_F(SampleFiles, FantomRlndModeAndRootKeyRoundTrip) {
  velunor::BatchPrompter batch;
  for (bool looped : {true, false}) {
    // At 22050 Hz the points stored in the file differ from the frame numbers by a factor of two,
    // so a conversion missing on one side shows: LE 15000 is stored as 30000. At 44100 Hz both
    // would look alike.
    SampleInfo r = Mono16(20000, 22050);
    r.RootKey = 48;
    r.Name = "PIANO C3";
    if (looped) {
      r.numLoops = 1;
      // Type 8 gets a mode byte of its own in the RLND chunk (2, while type 2 gives 0 and no loop
      // gives 1), which is why the reader can give back exactly 8 and not just some loop.
      r.LoopType = 8;
      r.LS = 1000;
      r.LE = 15000;
    }
    const std::string path = P(looped ? "l.wav" : "u.wav");
    WriteSample(batch, path, r, ft::kWav, ft::kFantom, Sine(r, r.SE, false));
    SampleInfo back;
    ASSERT_TRUE(velunor::GetWAVInfo(path, back));
    EXPECT_EQ(back.RootKey, 48);
    EXPECT_EQ(back.Name, "PIANO C3");
    EXPECT_EQ(back.numLoops, looped ? 1 : 0);
    EXPECT_EQ(back.LoopType, looped ? 8 : 0);
    if (looped) {
      EXPECT_EQ(back.LS, 1000);  // stored at 44.1 kHz (2000), read back at 22.05 kHz
      EXPECT_EQ(back.LE, 15000);
    }
    EXPECT_EQ(Soxi("-s", path), "20000");
  }
}

// A MachFive AIFF we write carries its loop mode in the cross-fade chunk; the reader finds the chunk in
// either spelling of its tag and reads the loop back from it.
TEST_F(SampleFiles, MachFiveAiffReadsBackItsLoopModeInEitherTagSpelling) {
  velunor::BatchPrompter batch;
  // backType and backLoops are what the reader returns, which need not equal what was written:
  // types 2, 3 and 6 come back as themselves, but 8 comes back as 2.
  struct Case { bool looped; int32_t type; int32_t backType; uint8_t backLoops; };
  const Case cases[] = {{true, 2, 2, 1}, {true, 6, 6, 1}, {true, 3, 3, 1}, {true, 8, 2, 1}, {false, 0, 0, 0}};
  for (const Case& c : cases) {
    for (const char* tag : {"Mch5xfad", "Mch5xFad"}) {
      SCOPED_TRACE(std::to_string(c.type) + tag);
      SampleInfo r = Mono16(8000);
      if (c.looped) {
        r.numLoops = 1;
        r.LoopType = c.type;
        r.LS = 100;
        r.LE = 7000;
      }
      const std::string path = P("m5.aif");
      // Sine's last argument is true for the AIFF files and false for the WAV files, in step with
      // their byte orders: AIFF sample words are big-endian, WAV ones little-endian.
      WriteSample(batch, path, r, ft::kAif, ft::kMachFive, Sine(r, r.SE, true));
      ByteBuffer file;
      ASSERT_EQ(velunor::LoadFile(testsupport::FixtureAsker(), path, file), 0);
      const std::string text = file.ToString();
      // The writer uses the lower-case spelling, so the search is for that one in both rounds. The
      // other spelling is made below by patching the saved file.
      const size_t at = text.find("Mch5xfad");
      ASSERT_NE(at, std::string::npos);
      // Both spellings have eight characters, so overwriting the tag in place leaves each chunk
      // size and offset valid. In the first round the same bytes are written back.
      for (int i = 0; i < 8; ++i) file[static_cast<int64_t>(at) + i] = static_cast<uint8_t>(tag[i]);
      velunor::PrompterAsker asker(batch);
      ASSERT_TRUE(velunor::SaveFile(asker, path, file));
      SampleInfo back;
      ASSERT_TRUE(velunor::GetWAVInfo(path, back));
      EXPECT_EQ(back.numLoops, c.backLoops);
      EXPECT_EQ(back.LoopType, c.backType);
      if (c.looped) {
        EXPECT_EQ(back.LS, 100);
        EXPECT_EQ(back.LE, 7000);
      }
      EXPECT_EQ(Soxi("-s", path), "8000");
    }
  }
}

TEST_F(SampleFiles, OddChunkWithoutPadByteStillReads) {
  // Written by an older version of the program: 5 data bytes, the smpl chunk right behind them.
  SampleInfo r;
  r.SampleRate = 8000;
  r.Channels = 1;
  r.Bits = 8;
  r.numLoops = 1;
  r.LS = 1;
  r.LE = 3;
  r.SE = 5;
  ByteBuffer header, chunk;
  // The data size has to be set before the header is built, because WriteSampleHeader receives the
  // record and not the sample bytes.
  r.DataSize = 5;
  // The header comes back in two parts: header goes before the sample data and chunk, with the
  // loop, goes behind it. The test joins them itself so that it can leave out the pad byte.
  velunor::WriteSampleHeader(header, chunk, 0, r, ft::kWav, 0);
  ByteBuffer file = header;
  for (int i = 0; i < 5; ++i) file.push_back(static_cast<uint8_t>(128 + i));
  file.append(chunk);
  // The RIFF size at offset 4 counts everything after the first 8 bytes. It is set from the real
  // length because this file is one byte shorter than a padded one.
  velunor::PutLE(file, 4, static_cast<int64_t>(file.size()) - 8);
  testsupport::WriteBytes(P("old.wav"), file.vec());
  SampleInfo back;
  ASSERT_TRUE(velunor::GetWAVInfo(P("old.wav"), back));
  EXPECT_EQ(back.SE, 5);
  // A reader that always rounds the odd data size 5 up to 6 would look for the next chunk one byte
  // into "smpl" and report no loop.
  EXPECT_EQ(back.numLoops, 1);
  EXPECT_EQ(back.LS, 1);
  EXPECT_EQ(back.LE, 3);
}

TEST_F(SampleFiles, LoopEndIsLimitedToTheLastFrame) {
  SampleInfo r = Mono16(1000);
  r.numLoops = 1;
  r.LS = 10;
  r.LE = 1000;  // one past the data
  ByteBuffer header, chunk;
  r.DataSize = 2000;
  velunor::WriteSampleHeader(header, chunk, 0, r, ft::kWav, 0);
  // The 1000 frames are numbered 0 to 999, so 999 is the highest loop end. WriteSampleHeader takes
  // the record by reference and corrects the caller's copy too, so callers must expect LE to
  // change.
  EXPECT_EQ(r.LE, 999);
  // Offset 56 is the end field of the first loop: 8 bytes of chunk head, 36 bytes of fixed smpl
  // fields, then 12 bytes into the loop record.
  EXPECT_EQ(velunor::GetLE(chunk, 56), 999);
}

TEST_F(SampleFiles, CreateWavTakesBitsAndReportsFailure) {
  SampleInfo r;
  r.SampleRate = 48000;
  r.Channels = 2;
  r.Bits = 24;
  r.numLoops = 1;
  r.LS = 10;
  r.LE = 90;
  r.SE = 101;
  const ByteBuffer data = Sine(r, r.SE, false);
  // 101 stereo frames of 24 bits are 101 * 6 = 606 bytes.
  r.DataSize = static_cast<int32_t>(data.size());
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  ASSERT_EQ(velunor::CreateWAV(asker, P("c.wav"), data, r), 0);
  EXPECT_EQ(Soxi("-b", P("c.wav")), "24");
  EXPECT_EQ(Soxi("-s", P("c.wav")), "101");
  EXPECT_TRUE(std::regex_search(SndfileInfo(P("c.wav")), std::regex("Start *: *10 +End *: *90")));

  velunor::ScriptedPrompter prompter;
  // The failing call puts up a message, which the script answers with OK. After that CreateWAV
  // returns 1, and it must not create the missing folders on the way.
  prompter.ExpectMessage("", velunor::kOK);
  velunor::PrompterAsker scripted(prompter);
  EXPECT_EQ(velunor::CreateWAV(scripted, P("missing/folder/c.wav"), data, r), 1);
  EXPECT_FALSE(std::filesystem::exists(P("missing")));
}

TEST_F(SampleFiles, AiffAbove65535HzAndEmuHeaderForAnyEmuType) {
  velunor::BatchPrompter batch;
  SampleInfo r = Mono16(500, 88200);
  const std::string path = P("hi.aif");
  WriteSample(batch, path, r, ft::kAif, 0, Sine(r, r.SE, true));
  // 88200 does not fit in 16 bits. Code that kept only the low 16 bits of the rate would report
  // 88200 - 65536 = 22664.
  EXPECT_EQ(Soxi("-r", path), "88200");
  velunor::PrompterAsker asker(batch);
  // GetWavSampleRate reads at a position it is given, so FindFormatPosition has to run on the same
  // file first.
  EXPECT_EQ(velunor::GetWavSampleRate(path, velunor::FindFormatPosition(asker, path)), 88200);

  SampleInfo e = Mono16(100);
  e.DataSize = 200;
  ByteBuffer header, chunk;  // an empty buffer for an E-mu type without a fixed layout
  // The header starts empty and the writer has to grow it before it fills in fields. The result is
  // the header length, 97, the same as for the ESi bank type.
  EXPECT_EQ(velunor::WriteSampleHeader(header, chunk, 0, e, 222, 0), 97);
  EXPECT_GE(header.size(), 97u);
}

TEST_F(SampleFiles, TakeSampleDataCopiesInterleavedStereoOfAnySource) {
  SampleInfo r;
  r.Channels = 2;
  r.Bits = 16;
  r.Interleave = 1;
  r.DataStart = 4;
  r.DataSize = 8;
  // Four bytes of head, then two stereo frames of 16 bits: 1 2 | 3 4 and 5 6 | 7 8. DataStart 4
  // and DataSize 8 pick out just the frames.
  ByteBuffer image{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  ByteBuffer data, right;
  velunor::TakeSampleData(ft::kEmulatorXSample, ft::kWav, image, data, right, r, false);
  EXPECT_EQ(data, (ByteBuffer{1, 2, 3, 4, 5, 6, 7, 8}));
  // With the last argument true the channels are separated: data receives the first two bytes of
  // each 4-byte frame and right receives the other two.
  velunor::TakeSampleData(ft::kEmulatorXSample, ft::kWav, image, data, right, r, true);
  EXPECT_EQ(data, (ByteBuffer{1, 2, 5, 6}));
  EXPECT_EQ(right, (ByteBuffer{3, 4, 7, 8}));
  // An MPC stereo sample (left block, right block) comes out interleaved.
  velunor::TakeSampleData(ft::kAkaiMpcSample, ft::kWav, image, data, right, r, false);
  // Here 1 2 3 4 is the whole left channel and 5 6 7 8 the whole right one, so the first output
  // frame takes 1 2 from the left block and 5 6 from the right.
  EXPECT_EQ(data, (ByteBuffer{1, 2, 5, 6, 3, 4, 7, 8}));
}

TEST_F(SampleFiles, AlignLoopEndMovesByWholeFrames) {
  SampleInfo r;
  r.Channels = 2;
  r.Bits = 24;
  // Two channels of 3 bytes make a 6-byte frame. All moves have to be multiples of it, otherwise
  // the channels and the bytes within a sample would shift against each other.
  r.FrameSize = 6;
  r.numLoops = 1;
  r.LS = 3;
  r.LE = 13;  // granule 16: moves by 3 frames = 18 bytes
  r.SE = 20;
  r.DataSize = 120;
  ByteBuffer data(120), none;
  // One marked byte at the very start shows where the old data ends up after the move.
  data[0] = 0x55;
  velunor::AlignLoopEnd(data, none, r, 0);
  EXPECT_EQ(r.LE, 16);
  // Start, end and length move by the same 3 frames, so the loop keeps its length: 13 - 3 and 16 -
  // 6 are both 10.
  EXPECT_EQ(r.LS, 6);
  EXPECT_EQ(r.SE, 23);
  EXPECT_EQ(r.DataSize, 138);
  EXPECT_EQ(data.size(), 138u);
  // The first byte is now at 18, so the new bytes were put in front of the old data and not behind
  // it.
  EXPECT_EQ(data[18], 0x55);
}

TEST_F(SampleFiles, PadLoopTailKeepsTheLoopEndFrame) {
  SampleInfo r = Mono16(21);
  r.numLoops = 1;
  r.LS = 5;
  r.LE = 20;
  ByteBuffer data(42);
  // Frame i holds the value 100 + i, so a value read from the padded tail tells which frame it was
  // copied from.
  for (int i = 0; i < 21; ++i) velunor::PutIntLE(data, 2 * i, 100 + i);
  ByteBuffer header(44);
  velunor::PadLoopTail(header, data, r, 7);
  EXPECT_EQ(velunor::GetIntLE(data, 40), 120);  // frame LE untouched
  EXPECT_EQ(velunor::GetIntLE(data, 42), 105);  // frame LE + 1 = loop start
  // Byte 70 is frame 35, the 15th one added. The tail repeats the loop from frame 5, so it holds
  // frame 5 + 14 = 19, with the value 119.
  EXPECT_EQ(velunor::GetIntLE(data, 70), 119);
  EXPECT_EQ(data.size(), 72u);
}

TEST_F(SampleFiles, MergeStereoPairNeedsARealLeftStem) {
  velunor::BatchPrompter unattended;
  SampleInfo r = Mono16(100);
  WriteSample(unattended, P("kick.wav"), r, ft::kWav, 0, Sine(r, r.SE, false));
  // Cutting two characters off "kick" without checking for a left mark would give "ki" and make
  // this file the target. It exists so that the test can prove it is not overwritten.
  WriteSample(unattended, P("ki.wav"), r, ft::kWav, 0, Sine(r, r.SE, false));
  const auto before = testsupport::ReadBytes(P("ki.wav"));
  velunor::PrompterAsker batch(unattended);
  // The name is refused by an exception, not by an empty result. The empty string and nullopt
  // stand for the two answers to the overwrite question further down.
  EXPECT_THROW(velunor::MergeStereoPair(batch, P("kick.wav"), P("kick.wav")), velunor::Error);
  EXPECT_EQ(testsupport::ReadBytes(P("ki.wav")), before);

  SampleInfo w = r;
  w.Bits = 24;
  // 101 mono frames of 24 bits are 303 bytes, an odd length that gets a pad byte in a RIFF file.
  // The merged file must still have 101 frames. The marks differ in case, -l and -R, and are still
  // taken as a pair.
  WriteSample(unattended, P("pad-l.wav"), w, ft::kWav, 0, Sine(w, 101, false));
  WriteSample(unattended, P("pad-R.wav"), w, ft::kWav, 0, Sine(w, 101, false));
  const std::string out = velunor::MergeStereoPair(batch, P("pad-l.wav"), P("pad-R.wav")).value();
  EXPECT_EQ(out, P("pad.wav"));
  EXPECT_EQ(Soxi("-c", out), "2");
  EXPECT_EQ(Soxi("-b", out), "24");
  EXPECT_EQ(Soxi("-s", out), "101");

  // An existing target is only replaced after the overwrite question: No keeps it (""), Cancel keeps it and
  // says the user stopped (nothing).
  const auto merged = testsupport::ReadBytes(out);
  velunor::ScriptedPrompter prompter;
  prompter.ExpectMessage("exists. Overwrite?", velunor::kNo).ExpectMessage("exists. Overwrite?", velunor::kCancel);
  velunor::PrompterAsker asker(prompter);
  EXPECT_EQ(velunor::MergeStereoPair(asker, P("pad-l.wav"), P("pad-R.wav")), std::optional<std::string>(""));
  EXPECT_EQ(velunor::MergeStereoPair(asker, P("pad-l.wav"), P("pad-R.wav")), std::nullopt);
  // An empty script proves that both calls really asked. Without this check a call that returned
  // early without a question could pass.
  EXPECT_EQ(prompter.remaining(), 0u);
  EXPECT_EQ(testsupport::ReadBytes(out), merged);
}

TEST_F(SampleFiles, UpdateSmplChunkShrinksAndKeepsPitch) {
  velunor::BatchPrompter batch;
  SampleInfo r = Mono16(1000);
  r.numLoops = 1;
  r.LS = 100;
  r.LE = 800;
  WriteSample(batch, P("u.wav"), r, ft::kWav, 0, Sine(r, r.SE, false));
  const auto size0 = std::filesystem::file_size(P("u.wav"));
  SampleInfo now;
  // The record to write is read from the file first and only then changed, so the fields the test
  // does not touch describe the file as it is.
  ASSERT_TRUE(velunor::GetWAVInfo(P("u.wav"), now));
  now.numLoops = 0;
  now.RootKey = 61;
  now.FineTune = -25;  // pitch 60.75
  velunor::UpdateWAVSmplChunk(P("u.wav"), now, ft::kWav);
  // Dropping the only loop removes one 24-byte loop record from the smpl chunk, and the file has
  // to be cut by that much.
  EXPECT_EQ(std::filesystem::file_size(P("u.wav")), size0 - 24);
  SampleInfo back;
  ASSERT_TRUE(velunor::GetWAVInfo(P("u.wav"), back));
  EXPECT_EQ(back.numLoops, 0);
  EXPECT_EQ(back.RootKey, 61);
  // In the file the pitch 60.75 is key 60 with a fraction of three quarters. The reader rounds
  // that up to key 61 with -25 cents, so the values return in the form they were given.
  EXPECT_EQ(back.FineTune, -25);
  EXPECT_EQ(Soxi("-s", P("u.wav")), "1000");
}

TEST_F(SampleFiles, WriteWavLoopKeepsAChunkBehindTheData) {
  auto res = testsupport::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", P("t.wav"), "synth", "0.1", "sine",
                               "200"});
  ASSERT_EQ(res.exitCode, 0);
  // A LIST chunk behind the data.
  ByteBuffer file(testsupport::ReadBytes(P("t.wav")));
  // The explicit length 20 is needed because the text contains zero bytes. It is 4 for the tag, 4
  // for the size field and the 12 bytes that field announces: INFO, ICMT and a zero size.
  const ByteBuffer list = ByteBuffer::FromString(std::string("LIST\x0c\0\0\0INFOICMT\0\0\0\0", 20));
  file.append(list);
  // The RIFF size has to take in the appended chunk, or a reader that stops at that size would
  // never see it.
  velunor::PutLE(file, 4, static_cast<int64_t>(file.size()) - 8);
  testsupport::WriteBytes(P("t.wav"), file.vec());
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  // A tenth of a second at 22050 Hz is 2205 frames, so the loop end 2000 lies inside the sound.
  ASSERT_TRUE(velunor::WriteWavLoop(asker, P("t.wav"), 64, 100, 2000, 22050));
  const std::string info = SndfileInfo(P("t.wav"));
  EXPECT_TRUE(std::regex_search(info, std::regex("Start *: *100 +End *: *2000"))) << info;
  EXPECT_NE(info.find("LIST"), std::string::npos) << info;
  ByteBuffer image(testsupport::ReadBytes(P("t.wav")));
  int32_t key = 0, ls = 0, le = 0;
  // Reading the loop back with our own code checks the key as well, and shows that
  // GetLoopFromImage finds what WriteWavLoop stored.
  velunor::GetLoopFromImage(image, key, ls, le);
  EXPECT_EQ(key, 64);
  EXPECT_EQ(ls, 100);
  EXPECT_EQ(le, 2000);
  // A second loop replaces the first: the file does not grow.
  const auto size1 = std::filesystem::file_size(P("t.wav"));
  ASSERT_TRUE(velunor::WriteWavLoop(asker, P("t.wav"), 64, 10, 20, 22050));
  EXPECT_EQ(std::filesystem::file_size(P("t.wav")), size1);
  // An AIFF path is left unchanged.
  EXPECT_FALSE(velunor::WriteWavLoop(asker, P("t.aif"), 60, 1, 2, 22050));
}

TEST_F(SampleFiles, WaveUtilitiesReadFullRatesAndStereoByteRates) {
  auto res = testsupport::Run({"sox", "-n", "-r", "96000", "-c", "2", "-b", "16", P("s.wav"), "synth", "0.05",
                               "sine", "200"});
  ASSERT_EQ(res.exitCode, 0);
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  const int64_t fmt = velunor::FindFormatPosition(asker, P("s.wav"));
  EXPECT_EQ(velunor::GetWavSampleRate(P("s.wav"), fmt), 96000);
  EXPECT_EQ(velunor::GetWavChannels(P("s.wav"), fmt), 2);
  ByteBuffer image(testsupport::ReadBytes(P("s.wav")));
  // The image is given a new rate of 48000 along with the loop. The byte rate must follow it:
  // 48000 * 2 channels * 2 bytes = 192000, where a mono calculation would give 96000.
  velunor::SetLoopInImage(image, 60, 5, 50, 48000);
  testsupport::WriteBytes(P("s2.wav"), image.vec());
  const std::string info = SndfileInfo(P("s2.wav"));
  EXPECT_TRUE(std::regex_search(info, std::regex("Bytes/sec *: *192000"))) << info;
  EXPECT_EQ(Soxi("-r", P("s2.wav")), "48000");
}

TEST_F(SampleFiles, SplitStereoWavAndAiffPerSampleWidth) {
  for (const char* name : {"st.wav", "st.aiff"}) {
    const std::string src = P(name);
    // 24-bit samples are the awkward width: a split that steps by 2 or 4 bytes would mix the
    // channels. WAV and AIFF also store the three bytes in opposite orders.
    auto res = testsupport::Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "24", src, "synth", "0.1", "sine", "200",
                                 "sine", "300"});
    ASSERT_EQ(res.exitCode, 0);
    const std::string ext = std::filesystem::path(name).extension().string();
    velunor::SplitStereoSampleFile(src, P("L" + ext), P("R" + ext));
    for (const std::string& side : {P("L" + ext), P("R" + ext)}) {
      EXPECT_EQ(Soxi("-c", side), "1") << side;
      EXPECT_EQ(Soxi("-b", side), "24") << side;
      EXPECT_EQ(Soxi("-s", side), Soxi("-s", src)) << side;
    }
    // The two channels differ (two tones), so the split really separated them.
    EXPECT_NE(testsupport::ReadBytes(P("L" + ext)), testsupport::ReadBytes(P("R" + ext)));
    // The level of channel 1 in the source has to equal the level of the left file, so swapped
    // channels or torn samples show. sox prints the stat figures on its error stream, hence l.err.
    auto l = testsupport::Run({"sox", src, "-n", "remix", "1", "stat"});
    auto ls = testsupport::Run({"sox", P("L" + ext), "-n", "stat"});
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(l.err, a, std::regex("RMS +amplitude: +([0-9.]+)")));
    ASSERT_TRUE(std::regex_search(ls.err, b, std::regex("RMS +amplitude: +([0-9.]+)")));
    EXPECT_EQ(a[1], b[1]) << name;
  }
}

TEST_F(SampleFiles, TruncatedAndHostileHeadersGiveErrorsNotCrashes) {
  velunor::BatchPrompter batch;
  SampleInfo r = Mono16(300);
  r.numLoops = 1;
  r.LS = 10;
  r.LE = 200;
  r.Comment = "odd";
  WriteSample(batch, P("a.wav"), r, ft::kWav, 0, Sine(r, r.SE, false));
  WriteSample(batch, P("a.aif"), r, ft::kAif, 0, Sine(r, r.SE, true));
  for (const char* name : {"a.wav", "a.aif"}) {
    const auto full = testsupport::ReadBytes(P(name));
    SampleInfo whole;
    ASSERT_TRUE(velunor::GetWAVInfo(P(name), whole));
    const size_t dataStart = static_cast<size_t>(whole.DataStart);  // 68 for the WAV, 146 for the AIFF
    // The cuts fall before, inside and after the chunk heads. Where the sample data is not
    // reached, the reader may fail, but it must not report a negative frame count.
    for (size_t cut : {size_t{0}, size_t{8}, size_t{12}, size_t{20}, size_t{30}, size_t{40}, size_t{50}, size_t{70},
                       full.size() - 70, full.size() - 1}) {
      std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
      testsupport::WriteBytes(P("cut"), part);
      // The reader chooses the format by the extension, so the cut file has to carry the right
      // one. name[2] is the first letter of the extension, w or a.
      std::filesystem::rename(P("cut"), P(std::string("cut") + (name[2] == 'w' ? ".wav" : ".aif")));
      SampleInfo s;
      int32_t type = -1, pos = 0;
      const bool ok =
          velunor::GetWAVInfo(P(std::string("cut") + (name[2] == 'w' ? ".wav" : ".aif")), ByteBuffer{}, s, type, pos);
      EXPECT_GE(s.SE, 0);
      // Once the chunk heads before the sample data are whole, the header reads and the data it describes
      // lies within what is left of the file.
      if (cut > dataStart) {
        EXPECT_TRUE(ok);
        // The header still states the full data size, so the reader has to reduce it to the bytes
        // present. Callers can then read DataSize bytes from DataStart without running off the
        // end.
        EXPECT_LE(int64_t{s.DataStart} + s.DataSize, static_cast<int64_t>(cut));
        EXPECT_GT(s.DataStart, 0);
      }
      // The buffer form throws a clear error or reads what is there.
      ByteBuffer buf(part);
      SampleInfo t;
      // Both a normal return and velunor::Error are accepted. An exception of another type is not
      // caught here and fails the test.
      try {
        velunor::ParseSampleHeader(buf, t, name[2] == 'w' ? ft::kWav : ft::kAif, 0);
      } catch (const velunor::Error&) {
      }
    }
  }
  // A size field of 0xFFFFFFF8 ends the walk.
  ByteBuffer evil(testsupport::ReadBytes(P("a.wav")));
  // Offset 16 is the size field of the fmt chunk. Taken as signed it is -8, and with the 8 bytes
  // of chunk head the step is 0, which would keep a careless walk at the same chunk.
  velunor::PutLE(evil, 16, -8);
  testsupport::WriteBytes(P("evil.wav"), evil.vec());
  SampleInfo s;
  velunor::GetWAVInfo(P("evil.wav"), s);  // returns: the walk does not loop on the size
  EXPECT_GE(s.SE, 0);
}

TEST_F(SampleFiles, SmplPitchOfHalfASemitoneReadsAsNextKey) {
  ByteBuffer c(68);
  velunor::PutLE(c, 20, 60);
  // The fraction is a 32-bit part of a semitone, so 0x80000000 is 50 cents. Key 60 plus 50 cents
  // is returned as key 61 minus 50.
  velunor::PutLE(c, 24, static_cast<int64_t>(0x80000000u));
  SampleInfo r;
  velunor::ReadSmplPitch(c, 0, r);
  EXPECT_EQ(r.RootKey, 61);
  EXPECT_EQ(r.FineTune, -50);
  // The fraction cannot be negative, so a flat tune borrows from the key: 60 - 0.25 is 59 + 0.75,
  // and 0.75 * 2^32 is 0xC0000000.
  const auto p = velunor::EncodeSmplPitch(60, -25);
  EXPECT_EQ(p.unity, 59u);
  EXPECT_EQ(p.fraction, 0xC0000000u);
  const auto q = velunor::EncodeSmplPitch(60, 75);
  EXPECT_EQ(q.unity, 60u);
  EXPECT_EQ(q.fraction, 0xC0000000u);
}

TEST_F(SampleFiles, KorgRatesAndRateSnapping) {
  struct Row {
    int32_t in, out;
  };
  // The results agree with taking the nearest of three rates: 46000 is 1619 away from 47619 but
  // 1900 away from 44100, while 45000 is nearer to 44100.
  for (Row row : {Row{45000, 44100}, Row{46000, 47619}, Row{50000, 48000}, Row{1000, 44100}}) {
    SampleInfo r = Mono16(100, row.in);
    r.DataSize = 200;
    ByteBuffer h, c;
    // Averaging is switched off first, so that only the rate choice of the Triton header is
    // measured.
    velunor::SaveSetting("Roland\\Velunor", "Setup", "SampleRateAveraging", "0");
    ASSERT_EQ(velunor::WriteSampleHeader(h, c, 0, r, ft::kTritonSample, 0), 72);
    EXPECT_EQ(velunor::GetBE(h, 60), row.out) << row.in;
    EXPECT_EQ(h[64], 0x80);  // unlooped
  }
  velunor::SaveSetting("Roland\\Velunor", "Setup", "SampleRateAveraging", "16");
  // With the setting at 16, a rate 5 Hz off is pulled to 44100, but one exactly 16 Hz off is kept,
  // so the limit itself is outside the range.
  for (Row row : {Row{44095, 44100}, Row{44084, 44084}}) {
    SampleInfo r = Mono16(100, row.in);
    r.DataSize = 200;
    ByteBuffer h, c;
    velunor::WriteSampleHeader(h, c, 0, r, ft::kWav, 0);
    EXPECT_EQ(velunor::GetLE(h, 24), row.out);
  }
}

TEST(WaveOut, DeviceListFromTheSourceAndEmptyWithoutCards) {
  testsupport::ScopedHome home;
  std::vector<std::string> names{"stale"};
  // The call replaces the old content of names instead of adding to it, and strips the blanks
  // around each name.
  velunor::ListWaveOutDevices(names, {" HDA Intel: ALC892 Analog  "});
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "HDA Intel: ALC892 Analog");
  // The real query: no error whether or not this machine has a sound card.
  EXPECT_NO_THROW(velunor::ListWaveOutDevices(names));
}

}  // namespace

namespace {

TEST(Flavours, SamplerWavFlavoursStayReadableWavFiles) {
  velunor::BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  for (int32_t flavour : {0, ft::kAkaiS5000Program, ft::kXv5080, ft::kXv5080Partials, ft::kFantom}) {
    // The same record goes through every flavour, and the odd count 3001 makes added frames
    // visible: the reader and sox must both report it exactly.
    SampleInfo r = Mono16(3001);
    r.numLoops = 1;
    r.LoopType = 2;
    r.LS = 100;
    r.LE = 2000;
    const std::string path = (dir / ("f" + std::to_string(flavour) + ".wav")).string();
    WriteSample(batch, path, r, ft::kWav, flavour, Sine(r, r.SE, false), flavour == ft::kAkaiS5000Program ? 4 : 0);
    EXPECT_EQ(Soxi("-s", path), "3001") << flavour;
    SampleInfo back;
    ASSERT_TRUE(velunor::GetWAVInfo(path, back)) << flavour;
    EXPECT_EQ(back.SE, 3001) << flavour;
    EXPECT_EQ(back.RootKey, 60) << flavour;
    EXPECT_EQ(back.numLoops, 1) << flavour;
    EXPECT_EQ(back.LS, 100) << flavour;
    EXPECT_EQ(back.LE, 2000) << flavour;
  }
}

// A FIFO named like a sample file is refused at once, in the program and by the probe, instead of waiting
// for a writer.
TEST_F(SampleFiles, FifoIsRefusedWithoutWaiting) {
  const std::string fifo = P("pipe.wav");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  {
    // Opening a FIFO for reading normally blocks until someone opens it for writing. The releaser
    // covers the call so that a failure here need not hang the whole run.
    testsupport::FifoReleaser release(fifo);
    SampleInfo r;
    EXPECT_FALSE(velunor::GetWAVInfo(fifo, r));
  }
  // The refusal is logged under the name of the function, so the false result can be traced
  // afterwards.
  EXPECT_NE(testsupport::ReadText(velunor::LogPath()).find("Error in GetWAVInfo"), std::string::npos);
  testsupport::FifoReleaser release(fifo);
  const auto probe = testsupport::Probe({"wavinfo", fifo});
  EXPECT_NE(probe.exitCode, 0);
  EXPECT_TRUE(probe.out.empty()) << probe.out;
  // The first line break is the last character, so the message does not run over several lines.
  EXPECT_EQ(probe.err.find('\n'), probe.err.size() - 1) << probe.err;
}

// A folder or a missing file has no sample information: a failure, not the defaults of an unknown file.
TEST_F(SampleFiles, FolderOrMissingFileIsAFailure) {
  std::filesystem::create_directory(dir / "folder.wav");
  // A folder with a .wav name and a missing file without extension are included because neither
  // the extension alone nor its absence may decide the result.
  for (const std::string& path : {dir.path().string(), P("folder.wav"), P("missing.wav"), P("missing")}) {
    SampleInfo r;
    EXPECT_FALSE(velunor::GetWAVInfo(path, r)) << path;
    const auto probe = testsupport::Probe({"wavinfo", path});
    EXPECT_NE(probe.exitCode, 0) << path;
    EXPECT_TRUE(probe.out.empty()) << probe.out;
    EXPECT_EQ(probe.err.find('\n'), probe.err.size() - 1) << probe.err;
  }
  // A file of a type nothing reads still gets the defaults.
  testsupport::WriteText(dir / "notes.txt", "not a sample");
  SampleInfo r;
  // True therefore does not mean that the file was recognised: SE 2000 is a default, not a
  // measured length.
  EXPECT_TRUE(velunor::GetWAVInfo(P("notes.txt"), r));
  EXPECT_EQ(r.SE, 2000);
}

}  // namespace

// The HALion sample walk: one empty row per "HaSm" chunk while the chunks are "HaSm" or "HaPa", the status
// text naming the program; another chunk, or one that leaves the image, ends the walk.
TEST(HalionSamples, CollectAddsARowPerSampleChunk) {
  // A chunk is the tag, a big-endian 32-bit size and that many zero bytes. No pad byte is added
  // for an odd size.
  auto chunk = [](const std::string& tag, uint32_t size) {
    ByteBuffer c = ByteBuffer::FromString(tag);
    ByteBuffer n(4);
    velunor::PutBE(n, 0, size);
    c.append(n);
    c.append(ByteBuffer(size));
    return c;
  };
  struct Case { std::vector<std::pair<std::string, uint32_t>> chunks; size_t rows; };
  const Case cases[] = {
      {{{"HaSm", 10}, {"HaPa", 4}, {"HaSm", 0}, {"HaSm", 3}}, 3},
      {{{"HaPa", 4}, {"HaSm", 2}, {"XXXX", 4}, {"HaSm", 2}}, 1},
      {{{"Other", 0}}, 0},
      {{}, 0},
  };
  for (const Case& c : cases) {
    // The walk starts behind the first 60 bytes of the image, so the test chunks are appended
    // there.
    ByteBuffer image(60);
    for (const auto& [tag, size] : c.chunks) image.append(chunk(tag, size));
    velunor::SampleNameTable table(0, 4);
    // The sink is declared before the prompter that is given its address, so it is destroyed after
    // it.
    velunor::SilentStatusSink sink;
    velunor::BatchPrompter batch;
    batch.SetStatusSink(&sink);  // the walk's status goes to the asker's window
    velunor::PrompterAsker asker(batch);
    velunor::ShowStatus(asker, 1, "");
    velunor::CollectHalionSampleNames(asker, image, table, "Strings");
    velunor::ShowStatus(asker, -1);
    EXPECT_EQ(table.rows(), c.rows);
    // The walk only reserves rows. A name found in any of the four columns would mean that it had
    // begun to fill them.
    for (size_t r = 0; r < table.rows(); ++r)
      for (size_t k = 0; k < 4; ++k) EXPECT_EQ(table.Get(r, k), "");
    if (c.rows > 0) {
      ASSERT_FALSE(sink.texts.empty());
      EXPECT_EQ(sink.texts.back(), "Translating HALion Program: \"Strings\"\r\nConverting Sample ");
    }
  }
  // A size that runs past the image ends the walk after its own row.
  ByteBuffer image(60);
  image.append(chunk("HaSm", 4));
  ByteBuffer bad = chunk("HaSm", 0);
  // In 32 bits this size acts as -16: from offset 72 the next position would be 72 + 8 - 16 = 64,
  // back inside the chunk before, and the walk might never end.
  velunor::PutBE(bad, 4, 0xFFFFFFF0u);
  image.append(bad);
  image.append(chunk("HaSm", 4));
  velunor::SampleNameTable table;
  velunor::BatchPrompter batch;
  velunor::PrompterAsker asker(batch);
  velunor::CollectHalionSampleNames(asker, image, table);
  EXPECT_EQ(table.rows(), 2u);
}

namespace {

// The Akai smpl block keeps the tune the sampler plays the sample with: the sample's own pitch negated, one
// signed byte each, and the reader turns it back.
TEST(Flavours, S5000SmplBlockHoldsTheTuneTheOtherWay) {
  velunor::BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // The pairs cover both signs of each value, zero, and both values negative at once. The first
  // one, -3 and 25, is stored as 3 and -25.
  const std::vector<std::pair<int32_t, int32_t>> tunes = {{-3, 25}, {2, -40}, {0, 0}, {-12, -1}};
  for (const auto& [coarse, fine] : tunes) {
    SampleInfo r = Mono16(1000);
    r.RootKey = 57;
    r.CoarseTune = coarse;
    r.FineTune = fine;
    const std::string path = (dir / "akai.wav").string();
    WriteSample(batch, path, r, ft::kWav, ft::kAkaiS5000Program, Sine(r, r.SE, false), 4);
    const std::vector<uint8_t> bytes = testsupport::ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    const size_t smpl = text.find("smpl");
    ASSERT_NE(smpl, std::string::npos);
    ASSERT_GT(bytes.size(), smpl + 82);
    // Offset 70 lies behind the 8-byte chunk head, the 36 fixed bytes and the room of one 24-byte
    // loop record, although this sample has no loop.
    EXPECT_EQ(bytes[smpl + 70], 57) << coarse;
    EXPECT_EQ(static_cast<int8_t>(bytes[smpl + 71]), -coarse) << coarse;
    EXPECT_EQ(static_cast<int8_t>(bytes[smpl + 72]), -fine) << fine;
    SampleInfo back;
    ASSERT_TRUE(velunor::GetWAVInfo(path, back));
    EXPECT_EQ(back.RootKey, 57) << coarse;
    EXPECT_EQ(back.CoarseTune, coarse);
    EXPECT_EQ(back.FineTune, fine);
  }
}

}  // namespace
