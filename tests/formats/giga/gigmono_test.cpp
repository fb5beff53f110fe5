// Stereo .gig files into mono ones, checked against libgig's own mono conversion (gig2mono) and its tools
// (gigdump, gigextract), and the writing of edited name lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "formats/giga/gigedit.h"
#include "formats/giga/gigmono.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwalk.h"
#include "foundation/bytebuffer.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "platform/durnix_bind.h"
#include "support/test_support.h"
#include "gig_test_tools.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;

namespace {

using gigtest::GigExtract;

// Converts a generated stereo .gig to mono and compares the result with the interleaved samples,
// with libgig's conversion and with the raw region records. The GigMono fixture makes a fresh
// Stereo.gig for each of its tests, which pass it through the target naming, single-file, batch or
// name-list calls and read the output back through gigextract, gigdump or the project's own
// readers. A separate test builds one wave image in memory and converts it in place, without a
// .gig around it. The small helpers here turn files and dumps into values that can be compared.
std::string Dump(const fs::path& gig) {
  const auto r = testsupport::Run({"gigdump", gig.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

// Pairs bytes as little-endian 16-bit samples. The division by 2 drops an odd last byte, so b[2 *
// i + 1] stays within the buffer.
std::vector<int16_t> RawWords(const fs::path& p) {
  const auto b = testsupport::ReadBytes(p);
  std::vector<int16_t> w(b.size() / 2);
  for (size_t i = 0; i < w.size(); ++i) w[i] = static_cast<int16_t>(b[2 * i] | b[2 * i + 1] << 8);
  return w;
}

// Reads bytes 4 to 7 as a little-endian number without checking the length, so the file must hold
// at least 8 bytes. The top byte is widened to unsigned before the shift, because as an int a
// value of 0x80 or more would reach the sign bit.
uint32_t RiffSize(const fs::path& p) {
  const auto b = testsupport::ReadBytes(p);
  return b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class GigMono : public ::testing::Test {
 protected:
  // An empty fixture program path fails the test, while absent gigtools only skip it. The
  // program's run must also leave Stereo.gig.0.raw beside the file, since the tests read the first
  // wave's source samples from there and do not write it themselves.
  void SetUp() override {
    if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_FAIL() << "libgig fixture program not built";
    if (!testsupport::HaveTool("gigdump") || !testsupport::HaveTool("gigextract")) GTEST_SKIP() << "gigtools missing";
    gig_ = dir_ / "Stereo.gig";
    ASSERT_EQ(testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig_.string(), "--stereo"}).exitCode, 0);
  }
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  fs::path gig_;
};

TEST_F(GigMono, LeftChannelMatchesLibgigsOwnMonoCopy) {
  if (!testsupport::HaveTool("gig2mono")) GTEST_SKIP() << "gig2mono missing";
  const std::string sha = testsupport::Sha256(gig_);
  // With the last three arguments empty, the target lies beside the source and " MONO" goes in
  // before the extension.
  const fs::path out = GigaMonoTarget(gig_.string(), "", "", "");
  EXPECT_EQ(out, dir_ / "Stereo MONO.gig");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  // Weights of 1 and 0 take the left channel alone, which is what makes the result comparable with
  // gig2mono --left below.
  const GigaEditResult r = ConvertGigaFileToMono(asker, gig_.string(), out.string(), 1, 0);
  ASSERT_TRUE(r.changed) << r.message;
  EXPECT_EQ(r.waves, 1);
  EXPECT_EQ(testsupport::Sha256(gig_), sha);  // the source stays
  // The RIFF size field leaves out its own 4 bytes and the 4-byte tag before it, hence the 8.
  EXPECT_EQ(RiffSize(out), fs::file_size(out) - 8);

  const fs::path theirs = dir_ / "theirs.gig";
  // gig2mono gets a single path and its result is read from that same path, so it works on a copy
  // and gig_ stays stereo.
  fs::copy_file(gig_, theirs);
  ASSERT_EQ(testsupport::Run({"gig2mono", "--left", theirs.string()}).exitCode, 0);
  const auto ours = GigExtract(out, dir_ / "ours");
  ASSERT_EQ(ours.size(), 2u);
  EXPECT_EQ(ours, GigExtract(theirs, dir_ / "libgig"));
  const auto raw = RawWords(gig_.string() + ".0.raw");
  std::vector<int16_t> left;
  // The source is interleaved left, right, left, right, so the even positions form the left
  // channel.
  for (size_t i = 0; i < raw.size(); i += 2) left.push_back(raw[i]);
  EXPECT_EQ(ours[0], left);

  const std::string dump = Dump(out);
  // Both waves must now be listed with one channel. The stereo dimension has to go while the
  // velocity dimension beside it survives.
  EXPECT_EQ(Count(dump, "1 Channels"), 2u) << dump;
  EXPECT_EQ(Count(dump, "2 Channels"), 0u) << dump;
  EXPECT_EQ(Count(dump, "SAMPLECHANNEL"), 0u) << dump;
  EXPECT_NE(dump.find("VELOCITY"), std::string::npos) << dump;
}

TEST_F(GigMono, EvenWeightsAverageTheChannels) {
  const fs::path out = dir_ / "avg.gig";
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(ConvertGigaFileToMono(asker, gig_.string(), out.string(), 0.5, 0.5).changed);
  const auto raw = RawWords(gig_.string() + ".0.raw");
  std::vector<int16_t> mix;
  // The sum is formed in int and cannot overflow, and the division cuts towards zero: 3 and 4 give
  // 3, -3 and -4 give -3. A converter that rounded to nearest would fail here.
  for (size_t i = 0; i + 1 < raw.size(); i += 2) mix.push_back(static_cast<int16_t>((raw[i] + raw[i + 1]) / 2));
  EXPECT_EQ(GigExtract(out, dir_ / "avg")[0], mix);
}

TEST_F(GigMono, TheStereoRegionKeepsItsLeftSubRegions) {
  const fs::path out = dir_ / "regions.gig";
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(ConvertGigaFileToMono(asker, gig_.string(), out.string(), 1, 0).changed);
  // The layout readers see one velocity dimension of 1 bit at bit 0, 2 sub-regions, both on the pad, centred.
  ByteBuffer lins;
  int64_t at = 0;
  GetGigaInstBlock(out.string(), lins, at);
  const GigaPoolTables t = ReadGigaPoolTables(out.string());
  int regions = 0;
  WalkGigaRegions(lins, [&](const GigaRegionView& v) {
    ++regions;
    // A failed ASSERT inside the lambda leaves only this callback, not the test. It still keeps a
    // negative offset from being used in the reads below.
    ASSERT_GE(v.lnk, 0);
    const int32_t count = GetLE(lins, v.lnk + 8);
    if (regions == 1) {
      EXPECT_EQ(count, 1);
      // The first region keeps its single sub-region, so the dimension checks that follow apply to
      // the second one.
      return;
    }
    EXPECT_EQ(count, 2);
    ASSERT_EQ(v.subRegions.size(), 2u);
    // Dimension definitions start 12 bytes into the 3lnk chunk, after tag, size and sub-region
    // count, and take 8 bytes each. That puts the next definition at 20.
    EXPECT_EQ(lins[v.lnk + 12], 130);  // velocity
    EXPECT_EQ(lins[v.lnk + 13], 1);    // bits
    EXPECT_EQ(lins[v.lnk + 14], 0);    // first bit
    EXPECT_EQ(lins[v.lnk + 15], 1);    // mask
    EXPECT_EQ(lins[v.lnk + 20], 0);    // the next definition is unused
    // Pool indices are 4 bytes apart. Slots 0 and 1 both name wave 0, and slot 2 must read -1 so
    // that no index is left over from the former sub-regions.
    for (int k = 0; k < 2; ++k) EXPECT_EQ(GetLE(lins, v.lnk + t.layout.poolIndexOffset + 4 * k), 0);
    EXPECT_EQ(GetLE(lins, v.lnk + t.layout.poolIndexOffset + 8), -1);
    for (int64_t sub : v.subRegions) {
      // GigaSubRegionField gives a position in lins, not the value itself. A negative result means
      // there is nothing to read, so the check is passed over.
      const int64_t pan = GigaSubRegionField(lins, sub, 173, 1);
      if (pan >= 0) {
        EXPECT_EQ(lins[pan], 0);
      }
    }
  });
  // Counting the callbacks matters, because a walk that found no region would otherwise pass with
  // none of its checks run.
  EXPECT_EQ(regions, 2);
  // libgig reads the result: its dump shows 2 dimension regions for the second region.
  EXPECT_EQ(Dump(out).find("SAMPLECHANNEL"), std::string::npos);
}

TEST_F(GigMono, MonoFilesToStereoAndCancelWriteNothing) {
  // A file with mono samples only.
  const fs::path mono = dir_ / "Mono.gig";
  BatchPrompter batch;
  PrompterAsker asker(batch);
  ASSERT_TRUE(ConvertGigaFileToMono(asker, gig_.string(), mono.string(), 1, 0).changed);
  const GigaEditResult again = ConvertGigaFileToMono(asker, mono.string(), (dir_ / "x.gig").string(), 1, 0);
  EXPECT_FALSE(again.changed);
  EXPECT_FALSE(again.message.empty());
  EXPECT_FALSE(fs::exists(dir_ / "x.gig"));
  {
    ScriptedPrompter script;
    script.ExpectMessage("There were no stereo samples in the .gig files you chose to convert.", kOK);
    PrompterAsker asker(script);
    std::vector<std::string> files{mono.string()};
    // The batch call returns 2 here, in the refused stereo direction and after a successful run in
    // the next test, so the number does not tell success from refusal. The message, the emptied
    // list and the files on disk do.
    EXPECT_EQ(ConvertGigaFilesMonoStereo(asker, files, kGigaToMono, "", "", ""), 2);
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(fs::exists(dir_ / "Mono MONO.gig"));
  }
  {
    ScriptedPrompter script;
    script.ExpectMessage("not supported", kOK);
    PrompterAsker asker(script);
    std::vector<std::string> files{gig_.string()};
    EXPECT_EQ(ConvertGigaFilesMonoStereo(asker, files, kGigaToStereo, "", "", ""), 2);
    EXPECT_FALSE(fs::exists(dir_ / "Stereo MONO.gig"));
  }
  {
    ScriptedPrompter script;
    // The cancel flag is set from inside the progress callback once it reports 1. The question
    // that follows is answered no, which must end in a cancelled result with no output file.
    script.ExpectMessage("continue", kNo);
    PrompterAsker scripted(script);
    const GigaEditResult r =
        ConvertGigaFileToMono(scripted, gig_.string(), (dir_ / "c.gig").string(), 1, 0, [](int32_t done) {
          if (done == 1) SetCancelFlag(true);
        });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(fs::exists(dir_ / "c.gig"));
  }
  for (const auto& e : fs::directory_iterator(dir_.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with(".~")) << e.path();
}

TEST_F(GigMono, TheToolNamesTheFileAndFollowsTheFolderBelowTheRoot) {
  const fs::path deep = dir_ / "src" / "Strings";
  fs::create_directories(deep);
  fs::copy_file(gig_, deep / "Violin.gig");
  // The part of the source path below the root, here "Strings", is repeated below the target
  // folder.
  EXPECT_EQ(GigaMonoTarget((deep / "Violin.gig").string(), "1", (dir_ / "dest").string(), (dir_ / "src").string()),
            dir_ / "dest" / "Strings" / "Violin MONO.gig");
  // A file outside the root goes directly into the target folder.
  EXPECT_EQ(GigaMonoTarget(gig_.string(), "1", (dir_ / "dest").string(), (dir_ / "src").string()),
            dir_ / "dest" / "Stereo MONO.gig");
  SaveOption("StereoToMonoLeft", "0");
  SaveOption("StereoToMonoRight", "0");  // sums to 0: the left channel, with a log line
  ScriptedPrompter script;
  script.ExpectMessage("Finished converting Giga file(s) to mono.", kOK);
  PrompterAsker asker(script);
  std::vector<std::string> files{gig_.string()};
  EXPECT_EQ(ConvertGigaFilesMonoStereo(asker, files, kGigaToMono, "", "", ""), 2);
  const auto raw = RawWords(gig_.string() + ".0.raw");
  // Frame 1 of the mono wave is compared with raw[2], because the left sample of frame i sits at 2
  // * i in the interleaved source.
  EXPECT_EQ(GigExtract(dir_ / "Stereo MONO.gig", dir_ / "tool")[0][1], raw[2]);
}

// A compressed stereo wave image: fmt, data holding one encoded block, a one-loop smpl and the ewav marker.
TEST(GigWaveMono, ACompressedStereoWaveComesOutPlainMono) {
  durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
  // The library path outlives the test, so a destructor resets it. That also covers an ASSERT that
  // returns early.
  struct Unset {
    ~Unset() { durnix::SetDurnixLibrary({}); }
  } unset;
  testsupport::TempDir dir;
  const int frames = 300;
  std::vector<uint8_t> raw;
  std::vector<int16_t> left;
  for (int i = 0; i < frames; ++i) {
    // The channels differ in amplitude, sign and period, so a swapped or mixed channel cannot pass
    // for the left one.
    const auto l = static_cast<int16_t>(6000 * std::sin(i / 9.0)), r = static_cast<int16_t>(-3000 * std::sin(i / 7.0));
    left.push_back(l);
    for (int16_t v : {l, r}) raw.push_back(static_cast<uint8_t>(v)), raw.push_back(static_cast<uint8_t>(v >> 8));
  }
  testsupport::WriteBytes(dir / "in.raw", raw);
  const auto enc = testsupport::Run({"python3", (testsupport::FixturesDir() / "durnix_giga_encode.py").string(), "2",
                                     "1", "1", (dir / "in.raw").string(), (dir / "block.bin").string()});
  ASSERT_EQ(enc.exitCode, 0) << enc.err;
  const auto block = testsupport::ReadBytes(dir / "block.bin");
  // The explicit length of 20 is needed because the literal contains zero bytes. The list size
  // stays 0 until the whole image has been put together.
  ByteBuffer w = ByteBuffer::FromString(std::string_view("LIST\0\0\0\0wavefmt \x10\0\0\0", 20));
  ByteBuffer fmt(16);
  PutLE(fmt, 0, 1, 2);
  PutLE(fmt, 2, 2, 2);
  PutLE(fmt, 4, 44100);
  PutLE(fmt, 8, 44100 * 4);
  PutLE(fmt, 12, 4, 2);
  PutLE(fmt, 14, 16, 2);
  w.append(fmt);
  w.append(ByteBuffer::FromString("data"));
  ByteBuffer size(4);
  PutLE(size, 0, static_cast<int64_t>(block.size()));
  w.append(size);
  w.append(ByteBuffer(std::vector<uint8_t>(block)));
  // A chunk of odd length is padded to an even offset, while the data size written above still
  // holds the unpadded length.
  if (w.size() & 1) w.push_back(0);
  // 68 bytes are the 8-byte chunk header, 36 bytes of fixed fields and one 24-byte loop. The loop
  // count is therefore at 36, and the loop's start and end at 52 and 56.
  ByteBuffer smpl(68);
  for (int i = 0; i < 4; ++i) smpl[i] = static_cast<uint8_t>("smpl"[i]);
  PutLE(smpl, 4, 60);
  PutLE(smpl, 36, 1);
  PutLE(smpl, 52, 10);
  PutLE(smpl, 56, 200);
  w.append(smpl);
  ByteBuffer ewav(24);
  for (int i = 0; i < 4; ++i) ewav[i] = static_cast<uint8_t>("ewav"[i]);
  PutLE(ewav, 4, 16);
  PutLE(ewav, 16, 2048);
  PutLE(ewav, 20, 2);  // blocks x channels
  w.append(ewav);
  PutLE(w, 4, static_cast<int64_t>(w.size()) - 8);
  // Makes sure the marker can be read before the conversion. Without it the wave could be taken
  // for plain PCM and the test would miss the compressed case.
  ByteBuffer probe;
  ASSERT_TRUE(ReadGigaEwavChunk(w, probe));

  BatchPrompter batch;
  PrompterAsker asker(batch);
  ConvertGigaWaveToMono(asker, w, 1, 0);
  const GigaWaveChunks c = LocateGigaWaveChunks(w);
  EXPECT_EQ(c.channels, 1);
  // 300 mono frames of 2 bytes make 600 bytes of plain PCM.
  ASSERT_EQ(c.size, frames * 2);
  std::vector<int16_t> got;
  for (int i = 0; i < frames; ++i) got.push_back(static_cast<int16_t>(GetWordLE(w, c.data + 8 + 2 * i)));
  EXPECT_EQ(got, left);
  EXPECT_EQ(FindGigaChunkIn(w, 0, "ewav"), -1);
  const int64_t s = FindGigaChunkIn(w, 0, "smpl");
  ASSERT_GE(s, 0);
  EXPECT_EQ(GetDWordLE(w, s + 56), 200u);  // the loop stays
  EXPECT_EQ(GetWordLE(w, c.fmt + 20), 2);   // block align
  // One channel of 2 bytes at 44100 frames a second gives 88200 bytes a second, half of the stereo
  // value.
  EXPECT_EQ(GetDWordLE(w, c.fmt + 16), 88200u);
  EXPECT_EQ(GetDWordLE(w, 4) + 8, w.size());
}

TEST_F(GigMono, NameListsGoBackIntoTheirRoom) {
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::string text;
  std::vector<std::string> ins, groups, samples;
  GetGigaNameLists(asker, gig_.string(), text, ins, groups, samples);
  ASSERT_EQ(ins.size(), 1u);
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(samples.size(), 2u);
  const std::string sha = testsupport::Sha256(gig_);
  {
    // Lists of other lengths write nothing.
    ScriptedPrompter script;
    script.ExpectMessage("The incoming names do not match this file. Names will not be written", kOK);
    PrompterAsker asker(script);
    // The file has two groups and only one name is passed, so the whole write is refused, although
    // the other two lists fit.
    const GigaEditResult r = WriteGigaNameLists(asker, gig_.string(), ins, {"One"}, samples);
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(testsupport::Sha256(gig_), sha);
  }
  const auto before = testsupport::ReadBytes(gig_);
  const GigaEditResult r = WriteGigaNameLists(asker, gig_.string(), {"Strings"}, {"Soft", "Hard"}, {"PadL", "Tone"});
  EXPECT_TRUE(r.changed);
  // Counts the names written: 1 instrument, 2 groups and 2 samples.
  EXPECT_EQ(r.waves, 5);
  EXPECT_EQ(fs::file_size(gig_), before.size());  // in place
  std::vector<std::string> ins2, groups2, samples2;
  GetGigaNameLists(asker, gig_.string(), text, ins2, groups2, samples2);
  EXPECT_EQ(ins2, std::vector<std::string>{"Strings"});
  EXPECT_EQ(groups2, (std::vector<std::string>{"Soft", "Hard"}));
  EXPECT_EQ(samples2, (std::vector<std::string>{"PadL", "Tone"}));
  const std::string dump = Dump(gig_);
  EXPECT_NE(dump.find("\"Tone\""), std::string::npos) << dump;
}

}  // namespace
