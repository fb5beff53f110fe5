// .gig reading and Giga sample extraction, on a .gig written by libgig (tests/fixtures/make_gig_waves.cpp)
// and checked against the PCM it was given and against gigextract.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "formats/giga/extractors.h"
#include "formats/giga/gigread.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "platform/durnix_bind.h"
#include "samples/reader.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::ReadBytes;

using testsupport::TempDir;

namespace {

// Walks the RIFF chunks from offset 12, behind "RIFF", the size and the form type, and returns the
// data without its 8-byte chunk header. Comparing only this part keeps header and loop chunks out
// of the PCM checks. A file with no "data" chunk gives an empty vector.
std::vector<uint8_t> DataChunk(const fs::path& wav) {
  std::vector<uint8_t> b = ReadBytes(wav);
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    uint32_t size = b[pos + 4] | b[pos + 5] << 8 | b[pos + 6] << 16 | static_cast<uint32_t>(b[pos + 7]) << 24;
    if (std::string(b.begin() + pos, b.begin() + pos + 4) == "data")
      return std::vector<uint8_t>(b.begin() + pos + 8, b.begin() + pos + 8 + size);
    // Chunks start on even offsets, but the stored size leaves out the pad byte: a chunk of size 5
    // advances by 8 + 5 + 1 = 14. Without the last term the walk would lose step after an odd
    // chunk.
    pos += 8 + size + (size & 1);
  }
  return {};
}

class GigaFixture : public ::testing::Test {
 protected:
  // Besides waves.gig the fixture program leaves the PCM of each wave next to it as
  // waves.gig.0.raw and waves.gig.1.raw, which the tests use as reference. A fatal failure here
  // keeps the test body from running.
  void SetUp() override {
    if (std::string(VELUNOR_MAKE_GIG_WAVES).empty()) GTEST_FAIL() << "libgig fixture program not built";
    gig_ = dir_ / "waves.gig";
    auto r = testsupport::Run({VELUNOR_MAKE_GIG_WAVES, gig_.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Runs the extraction on the intact gig_ and returns its result code for the caller to check.
  // The option word selects variants: 0x1000 | 3 splits stereo waves, and ExtractFlags::Word() can
  // supply a names-only run.
  int32_t Extract(Prompter& prompter, const fs::path& dest, SampleNameTable& table, std::vector<SampleInfo>& records,
                  int32_t target = ft::kWav, int32_t option = 3) {
    std::string d = dest.string() + "/";
    int32_t t = target;
    PrompterAsker asker(prompter);
    return giga::ExtractGigaSamples(asker, gig_.string(), d, 2, table, records, t, {}, {}, {}, target,
                                    ExtractOptions::Number(option));
  }
  testsupport::ScopedHome home_;
  TempDir dir_;
  fs::path gig_;
};

TEST_F(GigaFixture, PoolTablesAndWavesAreFoundByTag) {
  giga::GigFile f(gig_.string());
  giga::GigaPoolTables t = giga::ReadGigaPoolTables(f);
  ASSERT_EQ(t.count, 2);
  EXPECT_EQ(giga::ReadGigaGroupNames(t), (std::vector<std::string>{"Pads", "Leads"}));
  // Pool offsets count from poolStart, not from the start of the file, so the two have to be added
  // before a wave can be read.
  giga::GigaWave a = giga::ReadGigaWave(f, t.poolStart + giga::GetGigaPoolOffset(t, 0));
  giga::GigaWave b = giga::ReadGigaWave(f, t.poolStart + giga::GetGigaPoolOffset(t, 1));
  EXPECT_EQ(a.name, "StereoPad");
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.dataSize, 4000);
  // The group is an index into the names read above: 0 is "Pads" and 1 is "Leads". Extraction
  // turns these names into folders.
  EXPECT_EQ(a.group, 0);
  EXPECT_EQ(b.name, "LoopTone");
  EXPECT_EQ(b.dataSize, 1554);
  EXPECT_EQ(b.group, 1);
  EXPECT_EQ(b.loopCount, 1);
  EXPECT_EQ(b.loopStart, 100);
  EXPECT_EQ(b.loopEnd, 599);  // as the fixture wrote it, end inclusive
  EXPECT_FALSE(b.compressed);
  // The loop into a sub-region record: length = end - start + 1.
  ByteBuffer record(204);
  giga::ReadGigaWaveLoop(gig_.string(), b.offset, record);
  EXPECT_EQ(GetLE(record, 36), 1);
  EXPECT_EQ(GetLE(record, 48), 100);
  // The end is inclusive, so the length is 599 - 100 + 1 = 500. The record holds a length where
  // the wave holds an end.
  EXPECT_EQ(GetLE(record, 52), 500);
  EXPECT_EQ(giga::GetGigaFileTitle(gig_.string()), "Waves");
  // With two waves the valid indexes are 0 and 1, so 2 is the first one past the table.
  EXPECT_THROW(giga::GetGigaPoolOffset(t, 2), Error);
}

TEST_F(GigaFixture, WavesBecomeWavFilesWithTheirPcmNamesAndGroupFolders) {
  BatchPrompter batch;
  SampleNameTable table(1, 4);
  std::vector<SampleInfo> records;
  ASSERT_EQ(Extract(batch, dir_.path(), table, records), kExtractWritten);
  const fs::path pad = dir_ / "Pads" / "StereoPad.wav";
  const fs::path tone = dir_ / "Leads" / "LoopTone.wav";
  ASSERT_TRUE(fs::exists(pad));
  ASSERT_TRUE(fs::exists(tone));
  // The first index is the wave and the second the column: column 0 holds the full path of the
  // written file, column 1 the bare wave name.
  EXPECT_EQ(table.Get(0, 0), pad.string());
  EXPECT_EQ(table.Get(1, 1), "LoopTone");
  EXPECT_EQ(table.Get(0, 3), "2");
  EXPECT_EQ(DataChunk(pad), ReadBytes(gig_.string() + ".0.raw"));
  EXPECT_EQ(DataChunk(tone), ReadBytes(gig_.string() + ".1.raw"));
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo(tone.string(), r));
  EXPECT_TRUE(HasLoop(r));
  EXPECT_EQ(r.LS, 100);
  // A written WAV keeps the inclusive end, so 599 comes back unchanged and not as the length 500
  // used in a sub-region record.
  EXPECT_EQ(r.LE, 599);
  EXPECT_EQ(records[1].LE, 599);
  // A reader written apart from ours reads the same loop from the written file.
  const auto smpl = testsupport::Run({"python3", (testsupport::FixturesDir() / "smpl_reader.py").string(), tone.string()});
  ASSERT_EQ(smpl.exitCode, 0) << smpl.err;
  EXPECT_NE(smpl.out.find("\"loops\": [{\"type\": 0, \"start\": 100, \"end\": 599}]"), std::string::npos) << smpl.out;
  EXPECT_EQ(r.RootKey, 64);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Channels, 2);
  // No temporary files are left in the folders.
  for (auto& e : fs::recursive_directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
}

TEST_F(GigaFixture, GigextractAgrees) {
  BatchPrompter batch;
  // A missing tool fails the test instead of skipping it, so the comparison cannot drop out
  // unnoticed.
  if (!testsupport::HaveTool("gigextract")) GTEST_FAIL() << "gigextract missing";
  TempDir theirs;
  auto r = testsupport::Run({"gigextract", gig_.string(), theirs.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  SampleNameTable table(1, 4);
  std::vector<SampleInfo> records;
  TempDir ours;
  ASSERT_EQ(Extract(batch, ours.path(), table, records), kExtractWritten);
  int matched = 0;
  for (auto& e : fs::directory_iterator(theirs.path())) {
    std::string n = e.path().filename().string();
    // The tool's file names only need to contain the wave name. Whatever does not contain
    // "StereoPad" is compared with LoopTone, which works because the pool has just these two
    // waves.
    fs::path mine = n.find("StereoPad") != std::string::npos ? ours / "Pads" / "StereoPad.wav"
                                                                : ours / "Leads" / "LoopTone.wav";
    EXPECT_EQ(DataChunk(mine), DataChunk(e.path())) << n;
    ++matched;
  }
  // Without this count an empty output folder would pass, as the loop would compare nothing.
  EXPECT_EQ(matched, 2);
}

TEST_F(GigaFixture, SplitStereoAndExistingFiles) {
  BatchPrompter batch;
  // Bit 0x1000: a stereo wave as two mono files -L and -R, each holding one channel.
  SampleNameTable table(1, 4);
  std::vector<SampleInfo> records;
  ASSERT_EQ(Extract(batch, dir_.path(), table, records, 198, 0x1000 | 3), kExtractWritten);
  std::vector<uint8_t> raw = ReadBytes(gig_.string() + ".0.raw");
  std::vector<uint8_t> left, right;
  // A frame is 4 bytes of interleaved 16-bit samples: bytes 0 and 1 are left, 2 and 3 right. The
  // 4000 bytes of StereoPad thus give 2000 bytes for each side.
  for (size_t i = 0; i + 3 < raw.size(); i += 4) {
    left.insert(left.end(), raw.begin() + i, raw.begin() + i + 2);
    right.insert(right.end(), raw.begin() + i + 2, raw.begin() + i + 4);
  }
  EXPECT_EQ(DataChunk(dir_ / "Pads" / "StereoPad-L.wav"), left);
  EXPECT_EQ(DataChunk(dir_ / "Pads" / "StereoPad-R.wav"), right);
  // A second run finds the files and writes nothing over them.
  auto before = fs::last_write_time(dir_ / "Leads" / "LoopTone.wav");
  SampleNameTable again(1, 4);
  // Finding the files already there still counts as kExtractWritten, so only the modification time
  // tells that nothing was rewritten.
  ASSERT_EQ(Extract(batch, dir_.path(), again, records, 198, 0x1000 | 3), kExtractWritten);
  EXPECT_EQ(fs::last_write_time(dir_ / "Leads" / "LoopTone.wav"), before);
}

TEST_F(GigaFixture, NamesOnlyWritesNothing) {
  BatchPrompter batch;
  SampleNameTable table(1, 4);
  std::vector<SampleInfo> records;
  // A folder of its own is needed for the emptiness check, because dir_ already holds the .gig and
  // its raw files.
  TempDir out;
  ExtractFlags listing;
  listing.namesOnly = true;
  ASSERT_EQ(listing.Word(), 271);  // the word the callers pass
  ASSERT_EQ(Extract(batch, out.path(), table, records, ft::kWav, listing.Word()), kExtractWritten);
  EXPECT_EQ(table.Get(1, 1), "LoopTone");
  // No WAV path exists in a listing, so the path column ends in the wave's index with this
  // extension instead.
  EXPECT_TRUE(table.Get(1, 0).ends_with("/1.quillfern"));
  EXPECT_TRUE(fs::is_empty(out.path()));
}

// A cut inside the pool tables or the first wave: one error box and nothing written. A cut behind the
// waves' data: the waves are written, no box. No temporary file stays behind either way.
TEST_F(GigaFixture, TruncatedFilesGiveAnErrorNotACrash) {
  std::vector<uint8_t> whole = ReadBytes(gig_);
  struct Case {
    size_t cut;
    int32_t result;
    bool box;
    std::vector<std::string> files;
  };
  // Taking 700 bytes off the end costs LoopTone, whose data is 1554 bytes, but leaves StereoPad
  // whole, and this partial result comes without a box. Taking one byte costs no wave. The
  // expected names are in sorted order, as the found ones are sorted before comparing.
  const Case cases[] = {{12, kExtractNothing, true, {}},
                        {100, kExtractNothing, true, {}},
                        {whole.size() / 2, kExtractNothing, true, {}},
                        {whole.size() - 700, kExtractWritten, false, {"Pads/StereoPad.wav"}},
                        {whole.size() - 1, kExtractWritten, false, {"Leads/LoopTone.wav", "Pads/StereoPad.wav"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    fs::path bad = dir_ / ("cut" + std::to_string(c.cut) + ".gig");
    testsupport::WriteBytes(bad, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(c.cut)));
    TempDir out;
    SampleNameTable table(1, 4);
    std::vector<SampleInfo> records;
    std::string d = out.path().string() + "/";
    int32_t t = 198;
    ScriptedPrompter p;
    if (c.box) p.ExpectMessage("", kOK);
    PrompterAsker asker(p);
    const int32_t r = giga::ExtractGigaSamples(asker, bad.string(), d, 2, table, records, t, {}, {}, {}, ft::kWav,
                                               ExtractOptions::Number(3));
    EXPECT_EQ(r, c.result);
    // The two counts work together: nothing remaining means the expected box came up, and the
    // number asked rules out further ones.
    EXPECT_EQ(p.remaining(), 0u);
    EXPECT_EQ(p.asked().size(), c.box ? 1u : 0u);
    std::vector<std::string> files;
    // Goes through the group folders and lists every regular file, so a leftover temporary file
    // would show up as an extra name.
    for (auto& e : fs::recursive_directory_iterator(out.path()))
      if (e.is_regular_file()) files.push_back(fs::relative(e.path(), out.path()).string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, c.files);
  }
}

TEST(GigaValues, PanAndTimecents) {
  ByteBuffer b{0, 63, 64, 127};
  // The second argument is an offset into b, not the pan value. The bytes are the ends of both
  // halves of the range: 0 and 63 give 0 and 64, while 64 and 127 fall on the negative side as -1
  // and -64.
  EXPECT_EQ(giga::GetGigaPan(b, 0), 0);
  EXPECT_EQ(giga::GetGigaPan(b, 1), 64);
  EXPECT_EQ(giga::GetGigaPan(b, 2), -1);
  EXPECT_EQ(giga::GetGigaPan(b, 3), -64);
  EXPECT_FLOAT_EQ(giga::TimecentsToSeconds(0), 1.0f);
  // Zero timecents is 2^0 = 1 second. The lowest 32-bit value marks no time at all, so it must
  // give 0 and not merely a very small power of two.
  EXPECT_FLOAT_EQ(giga::TimecentsToSeconds(static_cast<int32_t>(0x80000000u)), 0.0f);
}

TEST(GigaDecompress, MonoBlocksDecodeThroughDurnix) {
  durnix::SetDurnixLibrary(testsupport::BinDir() / "libdurnix.so");
  // One mono block of 4 frames, delta-coded (mode 1, 0): header value/delta so that the first output is s0.
  std::vector<int16_t> pcm = {100, 110, 125, 130};
  ByteBuffer block{1, 0};
  // For 100 and 110 this gives v = 90 and u = -10. The first output is v - u = 100, and the first
  // two deltas become 0.
  int16_t v = static_cast<int16_t>(2 * pcm[0] - pcm[1]), u = static_cast<int16_t>(pcm[0] - pcm[1]);
  block.append(ByteBuffer{static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)});
  // Encodes the inverse of the decoder: each byte is the change in the difference between
  // neighbouring samples. The four samples give 0, 0, 5 and -10. Each delta has to fit a signed
  // byte, which limits the PCM values that can be used here.
  for (int16_t s : pcm) {
    int16_t u2 = static_cast<int16_t>(v - s);
    block.push_back(static_cast<uint8_t>(static_cast<int8_t>(u - u2)));
    v = s;
    u = u2;
  }
  ByteBuffer ewav(24);
  PutLE(ewav, 16, 2048);
  PutLE(ewav, 20, 1);
  // Decoding replaces the buffer's contents, so a copy is passed and block stays usable for the
  // error case below. The 10 coded bytes (2 mode, 4 header, 4 deltas) become 8 bytes, four 16-bit
  // samples.
  ByteBuffer data = block;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  EXPECT_EQ(giga::DecompressGigaSample(asker, data, ewav, 1), 8);
  for (size_t i = 0; i < pcm.size(); ++i) EXPECT_EQ(GetIntLE(data, static_cast<int64_t>(2 * i)), pcm[i]);
  // An unknown block mode and a descriptor that does not fit the data are errors.
  ByteBuffer badMode{7, 7, 0, 0};
  EXPECT_THROW(giga::DecompressGigaSample(asker, badMode, ewav, 1), Error);
  // Only this field changes while the block stays the valid one, so the error can come from
  // nothing but the descriptor.
  PutLE(ewav, 20, 1000000);
  ByteBuffer again = block;
  EXPECT_THROW(giga::DecompressGigaSample(asker, again, ewav, 1), Error);
  // The library path outlives the test, so it is reset for whatever runs later in the same
  // process.
  durnix::SetDurnixLibrary({});
}

}  // namespace
