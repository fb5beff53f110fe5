// A SampleCell instrument's samples written by its file list, through the probe: an image built from the
// layout (a 512-byte head, the instrument chunk with its "FILP" list, then one AIFF chunk per entry), read
// back with soxi.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
namespace ts = testsupport;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a SampleCell image byte by byte, hands it to the probe's samplecell-filelist command and
// checks the reported rows and the files written. The fixture lists five names but embeds only
// three sample chunks, so the other two can come only from the folder passed with --beside. The
// probe prints one tab-separated row for each file written, and the tests compare these with
// soxi's reading of the files. Together they cover WAV output, stereo splitting, AIFF output onto
// an existing file, and a list with nothing worth writing.
void PutBE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
void Text(Bytes& b, size_t at, const std::string& s) { std::copy(s.begin(), s.end(), b.begin() + static_cast<long>(at)); }

// The length decides whether a sample counts as blank: at 22050 Hz and 16 bits mono, 0.05 seconds
// is about 2200 bytes, while 0.0005 is only 22.
Bytes Aiff(const fs::path& dir, const std::string& name, int channels, const char* seconds) {
  const fs::path f = dir / name;
  const auto r = ts::Run({"sox", "-n", "-r", "22050", "-c", std::to_string(channels), "-b", "16", f.string(), "synth",
                          seconds, "sine", "300"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return ts::ReadBytes(f);
}

// The head with the instrument's name, the instrument chunk holding the file list (68-byte entries: the
// name's length byte at 32, the name at 33), then the sample chunks.
Bytes Instrument(const std::vector<std::string>& names, const std::vector<Bytes>& samples) {
  Bytes b(512);
  Text(b, 0, "Strings");
  // Chunk header (8), then entry count and entry size (8), then the entries. One name gives 84
  // bytes, so the FILP size field holds 76 and the FORM size field 88, the four bytes of "SCin"
  // included.
  const size_t filp = 8 + 8 + 68 * names.size();
  b.resize(512 + 12 + filp);
  Text(b, 512, "FORM");
  PutBE32(b, 516, static_cast<uint32_t>(4 + filp));
  Text(b, 520, "SCin");
  Text(b, 524, "FILP");
  PutBE32(b, 528, static_cast<uint32_t>(filp - 8));
  PutBE32(b, 532, static_cast<uint32_t>(names.size()));
  PutBE32(b, 536, 68);
  for (size_t k = 0; k < names.size(); ++k) {
    // 540 is the 512-byte head, 12 bytes of FORM header and form type, and the 16 bytes in front
    // of the first entry.
    const size_t e = 540 + 68 * k;
    b[e + 32] = static_cast<uint8_t>(names[k].size());
    Text(b, e + 33, names[k]);
  }
  // The chunks follow in list order with nothing between them, so each must be a whole FORM file.
  for (const Bytes& s : samples) b.insert(b.end(), s.begin(), s.end());
  return b;
}

// Cuts soxi's output at the line break so that values compare as plain text.
std::string Soxi(const char* flag, const std::string& file) {
  const auto r = ts::Run({"soxi", flag, file});
  return r.out.substr(0, r.out.find('\n'));
}

class SampleCellFileList : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path src = dir_ / "src";
    fs::create_directories(src);
    fs::create_directories(dir_ / "beside");
    bass_ = Aiff(src, "Bass.aif", 1, "0.05");
    const Bytes pad = Aiff(src, "Pad.aif", 2, "0.05");
    const Bytes tick = Aiff(src, "Tick.aif", 1, "0.0005");  // 11 frames: below the 200-byte threshold
    Aiff(dir_ / "beside", "Extra.aif", 1, "0.02");
    fs::copy_file(src / "Bass.aif", dir_ / "beside" / "Loose.wav");  // named .wav: only "FORM" files count
    ts::WriteBytes(dir_ / "beside" / "Loose.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0});
    image_ = dir_ / "Strings.img";
    // Extra.aif and Loose.wav have an entry but no chunk here. They stand last, so the three
    // embedded chunks still line up with the first three names.
    ts::WriteBytes(image_, Instrument({"Bass.aif", "Tick.aif", "Pad.aif", "Extra.aif", "Loose.wav"}, {bass_, tick, pad}));
  }
  // Extra arguments go after the fixed ones, which lets a test add a target or options without
  // repeating the paths.
  ts::RunResult Run(const fs::path& out, const std::vector<std::string>& more) {
    std::vector<std::string> args = {"samplecell-filelist", image_.string(), out.string(), "--beside",
                                     (dir_ / "beside").string()};
    args.insert(args.end(), more.begin(), more.end());
    return ts::Probe(args);
  }
  ts::ScopedHome home_;
  ts::TempDir dir_;
  fs::path image_;
  Bytes bass_;
};

TEST_F(SampleCellFileList, WavTargetTakesEachListedSampleAndTheAiffBesideTheInstrument) {
  const fs::path out = dir_ / "out";
  const auto r = Run(out, {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto rows = ts::TsvRows(r.out);
  ASSERT_EQ(rows.size(), 3u) << r.out;
  struct Want {
    const char* name;
    const char* channels;
    // The running number counts samples written, not list entries: Tick is second in the list and
    // skipped, so Pad gets 1 and Extra 2.
    const char* number;
  } wants[] = {{"Bass", "1", "0"}, {"Pad", "2", "1"}, {"Extra", "1", "2"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(wants[i].name);
    EXPECT_EQ(rows[i][1], (out / (std::string(wants[i].name) + ".wav")).string());
    EXPECT_EQ(rows[i][2], wants[i].name);
    EXPECT_EQ(rows[i][3], wants[i].number);
    EXPECT_EQ(Soxi("-c", rows[i][1]), wants[i].channels);
    EXPECT_EQ(Soxi("-r", rows[i][1]), "22050");
  }
  EXPECT_FALSE(fs::exists(out / "Tick.wav")) << "a blank sample is skipped";
  EXPECT_FALSE(fs::exists(out / "Loose.wav"));
}

TEST_F(SampleCellFileList, RolandOptionsSplitAStereoSampleIntoTwoNumberedMonoFiles) {
  const fs::path out = dir_ / "out";
  const auto r = Run(out, {"--options", "6"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto rows = ts::TsvRows(r.out);
  ASSERT_EQ(rows.size(), 4u) << r.out;
  EXPECT_EQ(rows[1][2], "Pad-L");
  EXPECT_EQ(rows[2][2], "Pad-R");
  EXPECT_EQ(rows[1][3], rows[2][3]) << "both halves carry the sample's running number";
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(Soxi("-c", rows[i][1]), "1") << rows[i][1];
    // soxi -s counts samples per channel, so each mono half must be as long as the stereo source.
    EXPECT_EQ(Soxi("-s", rows[i][1]), Soxi("-s", (dir_ / "src" / "Pad.aif").string()));
  }
  // The halves are numbered on from the files before them, without a gap.
  EXPECT_EQ(fs::path(rows[1][1]).filename(), "0002.wav");
  EXPECT_EQ(fs::path(rows[2][1]).filename(), "0003.wav");
  EXPECT_EQ(fs::path(rows[3][1]).filename(), "0004.wav");
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(out)) files += e.is_regular_file();
  EXPECT_EQ(files, 4u) << "the stereo file the halves came from is not left behind";
}

TEST_F(SampleCellFileList, AiffTargetKeepsTheChunkAndNeverOverwritesUnasked) {
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  // Three bytes that are no AIFF file: if they are still there afterwards, the existing file was
  // neither replaced nor appended to.
  ts::WriteBytes(out / "Pad.aif", {1, 2, 3});
  const auto r = Run(out, {"--target", "199"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ts::ReadBytes(out / "Bass.aif"), bass_);
  EXPECT_EQ(ts::ReadBytes(out / "Pad.aif"), (Bytes{1, 2, 3})) << "the batch answer to the overwrite question is No";
}

TEST_F(SampleCellFileList, OnlyBlankSamplesWriteNothingAndFail) {
  // Replaces the image from SetUp with one whose single sample is below the blank threshold. The
  // probe then runs without --beside, so no other file can supply a sample.
  ts::WriteBytes(image_, Instrument({"Tick.aif"}, {Aiff(dir_.path(), "t.aif", 1, "0.0005")}));
  const fs::path out = dir_ / "out";
  const auto r = ts::Probe({"samplecell-filelist", image_.string(), out.string()});
  EXPECT_NE(r.exitCode, 0);
  // The output folder may be created or not; what matters is that no file is in it.
  EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out));
}

}  // namespace
