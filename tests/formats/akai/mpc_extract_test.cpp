// MPC sample extraction from a program image built here.
#include <gtest/gtest.h>

#include "formats/akai/mpc_extract.h"
#include "formats/akai/mpc_read.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/writer.h"
#include "support/test_support.h"

using namespace velunor;

namespace {

// Builds MPC images in memory and checks how samples are extracted from them. An image is a row of
// records, each a header that states the data length, followed directly by the data. The tests put
// a program name in the first table row and run the extraction, which replaces that row with what
// it wrote or clears it. One test follows a stereo WAV into two mono files, and the other covers
// an image without samples and one with a false length.
void AddRecord(ByteBuffer& img, const std::string& tag, const std::string& name, const ByteBuffer& data) {
  akai::MakeMPCRecord(img, tag, name, static_cast<int64_t>(data.size()));
  img.append(data);
}

ByteBuffer StereoWav(Prompter& prompter, testsupport::TempDir& dir) {
  SampleInfo r;
  r.Channels = 2;
  r.Bits = 16;
  r.SampleRate = 44100;
  r.FrameSize = 4;
  r.DataSize = 400;
  ByteBuffer data(400);
  // 400 bytes are 200 words or 100 stereo frames. Left words are negative and right ones positive,
  // and each value contains its index, so swapped sides or shifted frames show up.
  for (int i = 0; i < 200; ++i) PutIntLE(data, 2 * i, i % 2 ? 1000 + i : -1000 - i);
  PrompterAsker asker(prompter);
  EXPECT_EQ(CreateWAV(asker, (dir / "pad.wav").string(), data, r), 0);
  return sfio::LoadWhole(dir / "pad.wav");
}

// The 16-bit words of a WAV file's data chunk.
std::vector<int16_t> DataWords(const std::string& path) { return testsupport::WavDataWords(path); }

TEST(MpcExtract, StereoWavForKorgBecomesTwoRows) {
  BatchPrompter batch;
  testsupport::ScopedHome home;
  testsupport::TempDir dir, out;
  ByteBuffer img;
  AddRecord(img, "MPCP", "PROG", ByteBuffer(10));
  AddRecord(img, "MPCS", "PAD.wav", StereoWav(batch, dir));
  SampleNameTable table(4, 3);
  table.Set(0, 0, "PROG");
  std::string dest = out.path().string() + "/";
  int32_t target = ft::kWav;
  PrompterAsker asker(batch);
  ASSERT_EQ(akai::ExtractMPCSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(0x100 | 3)),
            kExtractWritten);
  EXPECT_TRUE(table.Get(0, 1).ends_with("-L"));
  EXPECT_TRUE(table.Get(1, 1).ends_with("-R"));
  // Both halves share the value in column 2, while their names in column 1 differ by the -L and -R
  // endings.
  EXPECT_EQ(table.Get(0, 2), table.Get(1, 2));
  SampleInfo l, r;
  ASSERT_TRUE(GetWAVInfo(table.Get(0, 0), l));
  ASSERT_TRUE(GetWAVInfo(table.Get(1, 0), r));
  EXPECT_EQ(l.Channels, 1);
  EXPECT_EQ(r.Channels, 1);
  EXPECT_EQ(l.SE, 100);
  // The source's word i is -1000 - i at even i (left) and 1000 + i at odd i (right).
  const std::vector<int16_t> left = DataWords(table.Get(0, 0)), right = DataWords(table.Get(1, 0));
  ASSERT_EQ(left.size(), 100u);
  ASSERT_EQ(right.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    // Frame i comes from source words 2i and 2i + 1. For i = 99 these are 198 and 199, which gives
    // -1198 on the left and 1199 on the right.
    EXPECT_EQ(left[static_cast<size_t>(i)], -1000 - 2 * i) << i;
    EXPECT_EQ(right[static_cast<size_t>(i)], 1001 + 2 * i) << i;
  }
}

TEST(MpcExtract, NoSampleAndBrokenImages) {
  testsupport::ScopedHome home;
  testsupport::TempDir out;
  ByteBuffer img;
  AddRecord(img, "MPCP", "PROG", ByteBuffer(10));
  SampleNameTable table(2, 3);
  table.Set(0, 0, "PROG");
  std::string dest = out.path().string() + "/";
  int32_t target = ft::kWav;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(akai::ExtractMPCSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(3)), kExtractNothing);
  // The program name put in before the call must be gone, so that a caller doesn't take it for an
  // extracted sample.
  EXPECT_EQ(table.Get(0, 0), "");
  // A sample record whose data length runs past the image: one error box, no crash.
  ByteBuffer bad = img;
  AddRecord(bad, "MPCS", "X.wav", ByteBuffer(8));
  // The data is the last 8 bytes and the length field is the 4 bytes before it, hence 12 from the
  // end.
  PutLE(bad, static_cast<int64_t>(bad.size()) - 12, 0x7FFFFFFF);
  ScriptedPrompter p;
  p.ExpectMessage("There was an error converting", kOK);
  PrompterAsker scripted(p);
  EXPECT_EQ(akai::ExtractMPCSamples(scripted, bad, 2, dest, table, target, ExtractOptions::Number(3)), kExtractNothing);
}

}  // namespace
