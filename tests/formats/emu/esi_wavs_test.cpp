// WAV files into ESi banks on a formatted E-mu disk image: a new bank, mono and stereo samples with and
// without loops read back off the disk against sox's data, growing chains, refused files, and appends
// whose writes fail part-way.
#include <gtest/gtest.h>

#include <filesystem>

#include "devices/blocks.h"
#include "formats/emu/e3_bank.h"
#include "formats/emu/emu_extract.h"
#include "formats/emu/esi_wavs.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/templates.h"
#include "samples/extract.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::emu;

namespace {

namespace fs = std::filesystem;

class ESiWavs : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string img, mono, stereo, checker, emptyFindings;

  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    img = (dir / "disk.img").string();
    mono = (dir / "a.wav").string();
    stereo = (dir / "st.wav").string();
    ASSERT_EQ(testsupport::Run({"truncate", "-s", "64M", img}).exitCode, 0);
    ASSERT_EQ(testsupport::Probe({"format", img, "emu"}).exitCode, 0);
    ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "44100", "-b", "16", mono, "synth", "0.5", "sine", "440"}).exitCode, 0);
    ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "22050", "-b", "16", "-c", "2", stereo, "synth", "0.3", "sine",
                                "300", "sine", "500"})
                  .exitCode,
              0);
    AddSmplLoop(stereo, 100, 5000);
    checker = (testsupport::FixturesDir() / "check_emu.py").string();
    emptyFindings = testsupport::Run({"python3", checker, img}).err;
  }
  void TearDown() override { SetTemplateFilePath({}); }

  std::string Folder() const { return "{" + img + "}\\Default Folder"; }
  // A new bank in the folder holding the mono file: its directory entry.
  int64_t NewMonoBank(const std::string& name) {
    int64_t entry = -1;
    int32_t kind = kWavTargetNewBank;
    BatchPrompter batch;
    PrompterAsker asker(batch);
    EXPECT_EQ(WriteWavsToESiBank(asker, Folder(), {mono}, entry, kind, false, name), 2);
    EXPECT_EQ(kind, kWavTargetBank);
    return entry;
  }

  // A smpl chunk with one forward loop, appended to the file.
  static void AddSmplLoop(const std::string& path, uint32_t start, uint32_t end) {
    std::vector<uint8_t> b = testsupport::ReadBytes(path);
    std::vector<uint8_t> chunk(8 + 60, 0);
    const auto put = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) chunk[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    chunk[0] = 's', chunk[1] = 'm', chunk[2] = 'p', chunk[3] = 'l';
    put(4, 60);
    put(8 + 12, 60);     // unity note
    put(8 + 28, 1);      // loops
    put(8 + 44, start);  // loop start
    put(8 + 48, end);    // loop end
    b.insert(b.end(), chunk.begin(), chunk.end());
    const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
    testsupport::WriteBytes(path, b);
  }
  // sox's view of the data: one vector of words per channel.
  std::vector<std::vector<int16_t>> SoxChannels(const std::string& path, int channels) {
    const std::string raw = (dir / "raw.bin").string();
    EXPECT_EQ(testsupport::Run({"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-L", raw}).exitCode, 0);
    const std::vector<uint8_t> b = testsupport::ReadBytes(raw);
    std::vector<std::vector<int16_t>> out(static_cast<size_t>(channels));
    for (size_t i = 0; i + 1 < b.size(); i += 2)
      out[(i / 2) % static_cast<size_t>(channels)].push_back(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    return out;
  }
  ByteBuffer ReadBank(const std::string& name) {
    const std::string out = (dir / "bank.e3").string();
    const auto r = testsupport::Probe({"emu-read", Folder() + "\\" + name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ByteBuffer(testsupport::ReadBytes(out));
  }
  // Sample n's channels (from its start positions: data at position + 5) and its info.
  static std::vector<std::vector<int16_t>> Channels(const ByteBuffer& bank, int32_t n, EmuSampleInfo* info = nullptr) {
    const EmuBankLayout l = SetE3BankLayout(bank);
    const int64_t u = GetE3ObjectOffset(bank, n, 1, l);
    EXPECT_GT(u, 0) << n;
    if (u <= 0) return {};
    const EmuSampleInfo s = GetEmuSampleInfo(bank, u, false);
    if (info) *info = s;
    std::vector<std::vector<int16_t>> out;
    for (int c = 0; c < s.channels; ++c) {
      const int64_t start = GetDWordLE(bank, u + 21 + 4 * c), end = GetDWordLE(bank, u + 29 + 4 * c);
      std::vector<int16_t> w;
      for (int64_t p = start; p + 4 < end; p += 2) w.push_back(static_cast<int16_t>(GetWordLE(bank, u + 5 + p)));
      out.push_back(w);
    }
    return out;
  }
};

TEST_F(ESiWavs, NewBankHoldsTheMonoAndStereoSamples) {
  ScriptedPrompter script;
  script.ExpectInput("Please name this new ESi Bank", std::string("Wav Bank"));
  PrompterAsker asker(script);
  int64_t entry = -1;
  int32_t kind = kWavTargetNewBank;
  ASSERT_EQ(WriteWavsToESiBank(asker, Folder(), {mono, stereo}, entry, kind, false), 2);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(kind, kWavTargetBank);
  EXPECT_GT(entry, 0);
  const auto check = testsupport::Run({"python3", checker, img});
  EXPECT_EQ(check.err, emptyFindings);
  EXPECT_NE(check.out.find("\"Wav Bank\""), std::string::npos) << check.out;

  const ByteBuffer bank = ReadBank("Wav Bank");
  EmuSampleInfo s1, s2;
  const auto a = Channels(bank, 1, &s1), b = Channels(bank, 2, &s2);
  EXPECT_EQ(a, SoxChannels(mono, 1));
  EXPECT_EQ(b, SoxChannels(stereo, 2));
  EXPECT_EQ(s1.frames, 22050);
  EXPECT_EQ(s1.rate, 44100);
  EXPECT_FALSE(s1.loop);
  EXPECT_EQ(s2.channels, 2);
  EXPECT_EQ(s2.rate, 22050);
  EXPECT_TRUE(s2.loop);
  EXPECT_EQ(s2.loopStart, 100);
  EXPECT_EQ(s2.loopEnd, 5000);
  const EmuBankLayout l = SetE3BankLayout(bank);
  EXPECT_EQ(bank.Slice(GetE3ObjectOffset(bank, 1, 1, l) + 1, 16).ToString(), "a               ");
  EXPECT_EQ(GetE3ObjectOffset(bank, 3, 1, l), 0);

  // The sample extraction gives the frames (soxi) and the stereo loop (smpl) back from the bank read off
  // the disk.
  const fs::path out = dir / "x";
  fs::create_directories(out);
  SampleNameTable table(10, 4);
  std::string dest = out.string() + "/";
  int32_t target = ft::kWav;
  ASSERT_EQ(ExtractESiSamples(asker, bank, 2, dest, table, target, ExtractOptions::Number(3)), kExtractWritten);
  const std::vector<size_t> rows = table.FilledRows();
  ASSERT_EQ(rows.size(), 2u);
  const std::string first = table.Get(rows[0], 0), second = table.Get(rows[1], 0);
  EXPECT_EQ(testsupport::Run({"soxi", "-s", first}).out, "22050\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-s", second}).out, "6615\n");
  const auto smpl = testsupport::Run({"python3", (testsupport::FixturesDir() / "smpl_reader.py").string(), second});
  EXPECT_NE(smpl.out.find("\"start\": 100, \"end\": 5000"), std::string::npos) << smpl.out << smpl.err;
}

TEST_F(ESiWavs, AppendsGrowTheChainAndRefusedFilesChangeNothing) {
  int64_t entry = NewMonoBank("Grow");
  int32_t kind = kWavTargetBank;
  {
    // Into the same bank again, by its entry: the chain grows by the clusters the stereo file needs.
    BatchPrompter batch;
    PrompterAsker asker(batch);
    ASSERT_EQ(WriteWavsToESiBank(asker, Folder(), {stereo}, entry, kind, false), 2);
  }
  EXPECT_EQ(testsupport::Run({"python3", checker, img}).err, emptyFindings);
  const ByteBuffer bank = ReadBank("Grow");
  EXPECT_EQ(Channels(bank, 1), SoxChannels(mono, 1));
  EXPECT_EQ(Channels(bank, 2), SoxChannels(stereo, 2));

  // A 96 kHz file and a 24-bit one are refused with a message; the image is unchanged.
  const std::string fast = (dir / "fast.wav").string(), wide = (dir / "wide.wav").string();
  ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "96000", "-b", "16", fast, "synth", "0.1", "sine", "440"}).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "44100", "-b", "24", wide, "synth", "0.1", "sine", "440"}).exitCode, 0);
  const std::string before = testsupport::Sha256(img);
  ScriptedPrompter script;
  script.ExpectMessage("65,535 Hz", kOK);
  script.ExpectMessage("16-bit", kOK);
  PrompterAsker asker(script);
  EXPECT_EQ(WriteWavsToESiBank(asker, Folder() + "\\Grow", {fast, wide}, entry = -1, kind = kWavTargetBank, false), 1);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(testsupport::Sha256(img), before);
}

TEST_F(ESiWavs, SameNameAnsweredCancelIsSkipped) {
  int64_t entry = NewMonoBank("Twice");
  int32_t kind = kWavTargetBank;
  const std::string before = testsupport::Sha256(img);
  // The question goes to the asker handed in.
  ScriptedPrompter script;
  script.ExpectMessage("a exists as Sample #1 in Bank \"Twice\". Replace?", kCancel);
  PrompterAsker asker(script);
  EXPECT_EQ(WriteWavsToESiBank(asker, Folder(), {mono}, entry, kind, false), 2);
  EXPECT_EQ(testsupport::Sha256(img), before);
  EXPECT_EQ(script.remaining(), 0u);
}

// The block layer's own question (a directory block past the image's end) goes to the asker handed in too.
TEST_F(ESiWavs, ABlockReadsQuestionGoesToTheAsker) {
  const std::string before = testsupport::Sha256(img);
  ScriptedPrompter script;
  script.ExpectMessage("Description: Disk Read out of range", kOK)
      .ExpectMessage("the bank's directory block did not read", kOK);
  PrompterAsker asker(script);
  int64_t entry = int64_t{200000} * 512;
  int32_t kind = kWavTargetBank;
  EXPECT_EQ(WriteWavsToESiBank(asker, Folder(), {mono}, entry, kind, false), 1);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(testsupport::Sha256(img), before);
}

// Whichever write of an append fails, the call stops with 1 and the bank still reads its old sample.
TEST_F(ESiWavs, AFailedWriteLeavesTheOldSamplesReadable) {
  const int64_t entry = NewMonoBank("Keep");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  const std::vector<uint8_t> original = testsupport::ReadBytes(img);
  const auto expect = SoxChannels(mono, 1);
  int failures = 0;
  for (int failAt = 0; failAt < 8; ++failAt) {
    SCOPED_TRACE(failAt);
    testsupport::WriteBytes(img, original);
    int calls = 0;
    const EmuBlockWriter failing = [&](std::string_view d, int32_t s, int32_t c, const ByteBuffer& b) -> int32_t {
      if (calls++ == failAt) return 1;
      return WriteSCSIBlocks(asker, d, s, c, b, kNoStatusDisplay);
    };
    int64_t e = entry;
    int32_t k = kWavTargetBank;
    const int32_t r = WriteWavsToESiBank(asker, Folder(), {stereo}, e, k, false, {}, failing);
    if (failAt >= calls) {
      EXPECT_EQ(r, 2);  // fewer writes than failAt: nothing failed
      break;
    }
    EXPECT_EQ(r, 1);
    ++failures;
    const ByteBuffer bank = ReadBank("Keep");
    EXPECT_EQ(Channels(bank, 1), expect);
  }
  EXPECT_GE(failures, 4);  // data, FAT, directory and header writes each failed once
}

// A WAV file's bytes: 16-bit mono, frames of value i, an optional smpl loop and an optional EMU1 chunk.
ByteBuffer Wav(int frames, int loopStart = -1, int loopEnd = -1, const ByteBuffer* emu1 = nullptr) {
  ByteBuffer b(12);
  b.Write(0, ByteBuffer::FromString("RIFF").View(0, 4));
  b.Write(8, ByteBuffer::FromString("WAVE").View(0, 4));
  const auto chunk = [&](const std::string& tag, const ByteBuffer& body) {
    const int64_t at = static_cast<int64_t>(b.size());
    b.resize(b.size() + 8 + body.size());
    b.Write(at, ByteBuffer::FromString(tag).View(0, 4));
    PutLE(b, at + 4, static_cast<int64_t>(body.size()));
    b.Write(at + 8, body.View(0, static_cast<int64_t>(body.size())));
  };
  ByteBuffer fmt(16);
  PutLE(fmt, 0, 1, 2);
  PutLE(fmt, 2, 1, 2);
  PutLE(fmt, 4, 44100);
  PutLE(fmt, 8, 88200);
  PutLE(fmt, 12, 2, 2);
  PutLE(fmt, 14, 16, 2);
  chunk("fmt ", fmt);
  ByteBuffer data(static_cast<size_t>(2 * frames));
  for (int i = 0; i < frames; ++i) PutLE(data, 2 * i, i, 2);
  chunk("data", data);
  if (loopStart >= 0) {
    ByteBuffer smpl(60);
    PutLE(smpl, 28, 1);
    PutLE(smpl, 44, loopStart);
    PutLE(smpl, 48, loopEnd);
    chunk("smpl", smpl);
  }
  if (emu1) chunk("EMU1", *emu1);
  PutLE(b, 4, static_cast<int64_t>(b.size()) - 8);
  return b;
}

TEST(ESiWavObject, LoopsNearTheStartGetZeroFramesInFront) {
  testsupport::ScopedHome home;
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  struct Case {
    int loopStart, loopEnd;
    int64_t front;        // zero bytes before the data
    uint8_t channelByte;  // 59
  };
  // No smpl: loop start 4, no front bytes, 56; a loop from frame 1: 6 bytes in front (S = 8 - 2b).
  for (const Case& c : {Case{-1, -1, 0, 56}, Case{1, 150, 6, 57}, Case{10, 150, 0, 57}, Case{0, 199, 8, 57}}) {
    SCOPED_TRACE(c.loopStart);
    const ByteBuffer obj = BuildESiWavObject(Wav(200, c.loopStart, c.loopEnd), "/x/tone.wav");
    EXPECT_EQ(obj[59], c.channelByte);
    EXPECT_EQ(obj.Slice(1, 16).ToString(), "tone            ");
    for (int64_t i = 0; i < c.front; ++i) EXPECT_EQ(obj[97 + i], 0) << i;
    for (int f = 0; f < 200; ++f) ASSERT_EQ(GetWordLE(obj, 97 + c.front + 2 * f), f) << f;
    EXPECT_EQ(static_cast<int64_t>(obj.size()), 97 + c.front + 400 + 3);
    const EmuSampleInfo s = GetEmuSampleInfo(obj, 0, false);
    EXPECT_EQ(s.frames, 200 + c.front / 2);
    if (c.loopStart >= 0) {
      EXPECT_EQ(s.loopStart - c.front / 2, c.loopStart);
      EXPECT_EQ(s.loopEnd - c.front / 2, c.loopEnd);
    }
  }
  // A loop end past the data pads zero frames up to it instead of reading past the chunk.
  const ByteBuffer padded = BuildESiWavObject(Wav(100, 10, 180), "/x/short.wav");
  EXPECT_EQ(GetEmuSampleInfo(padded, 0, false).frames, 181);
  EXPECT_EQ(GetWordLE(padded, 97 + 2 * 99), 99);
  EXPECT_EQ(GetWordLE(padded, 97 + 2 * 100), 0);
  // ... but a loop end far out is a damaged chunk, not a reason to allocate gigabytes.
  EXPECT_THROW(BuildESiWavObject(Wav(100, 10, 1200000000), "/x/far.wav"), Error);
  // An EMU1 chunk is the object, byte for byte.
  ByteBuffer ready(150);
  for (int64_t i = 0; i < 150; ++i) ready[i] = static_cast<uint8_t>(i * 3);
  EXPECT_EQ(BuildESiWavObject(Wav(50, -1, -1, &ready), "/x/e.wav"), ready);
  SetTemplateFilePath({});
}

}  // namespace
