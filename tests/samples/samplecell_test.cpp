// SampleCell instruments laid out here: a 512-byte head, then one "dfID" entry per sample, each followed by
// the sample's AIFF image.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "samples/fileio.h"
#include "samples/reader.h"
#include "samples/samplecell.h"
#include "samples_test_util.h"
#include "support/test_support.h"

namespace {

using namespace velunor;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Describes one sample of a test instrument. type, id and file go into the entry as strings, while
// channels and frames shape only the AIFF image behind it, so a test names just what it varies.
struct Entry {
  std::string type, id, file;
  int channels = 1;
  int frames = 400;
};

// Entry k is first written to dir as s<k>.aif and then loaded back into the image. The embedded
// bytes therefore equal that file, which lets a test compare a result with it. A second call with
// the same dir reuses the names.
ByteBuffer Instrument(Prompter& prompter, const fs::path& dir, const std::vector<Entry>& entries) {
  ByteBuffer img(512);
  img.Write(0, ByteBuffer::FromString("Strings").span());
  for (size_t k = 0; k < entries.size(); ++k) {
    const Entry& e = entries[k];
    SampleInfo r;
    r.SampleRate = 22050;
    r.Channels = static_cast<uint8_t>(e.channels);
    r.Bits = 16;
    const fs::path aif = dir / ("s" + std::to_string(k) + ".aif");
    samplestest::WriteSample(prompter, aif.string(), r, 199, 0, samplestest::Sine(r, e.frames, true));
    ByteBuffer body;
    for (const std::string* s : {&e.type, &e.id}) {
      // One byte holds the length, so a string may have at most 255 characters before the cast
      // cuts its size.
      body.push_back(static_cast<uint8_t>(s->size()));
      body.append(ByteBuffer::FromString(*s));
    }
    body.push_back(static_cast<uint8_t>(e.file.size()));
    body.append(ByteBuffer::FromString(e.file));
    // The body is padded to an even length. "AIFF", "17" and "Violin.aif" take 5 + 3 + 11 = 19
    // bytes, so one zero makes it 20.
    if (body.size() & 1) body.push_back(0);
    ByteBuffer head(8);
    head.Write(0, ByteBuffer::FromString("dfID").span());
    // The size is taken after padding. It covers the body alone, not these 8 head bytes or the
    // AIFF image that follows.
    PutBE(head, 4, static_cast<int64_t>(body.size()));
    img.append(head);
    img.append(body);
    img.append(sfio::LoadWhole(aif));
  }
  return img;
}

class SampleCell : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source AIFFs lie in dir_ beside this folder, so counting the entries of out_ sees
    // converted files only.
    fs::create_directories(out_);
  }
  testsupport::ScopedHome home_;
  TempDir dir_;
  // Must stay declared below dir_: members are initialised in declaration order and this one is
  // built from dir_.
  fs::path out_ = dir_ / "out";
};

TEST_F(SampleCell, SamplesOfKnownTypesBecomeFilesAndOthersAreSkipped) {
  BatchPrompter batch;
  const ByteBuffer img = Instrument(batch, dir_.path(), {{"AIFF", "17", "Violin.aif"}, {"APPL", "18", "Editor"},
                                                  {"SFIL", "19", "Viola", 1, 300}});
  std::string dest = out_.string();
  SampleNameTable table(4, 3);
  int32_t target = ft::kWav;
  PrompterAsker asker(batch);
  EXPECT_EQ(ConvertSampleCellSamples(asker, img, 1, dest, table, target, ExtractOptions::Number(0)), kExtractWritten);
  EXPECT_EQ(table.Get(0, 1), "Violin");
  EXPECT_EQ(table.Get(0, 2), "17");
  // Viola is the third entry but lands in row 1, because the skipped APPL entry takes no row.
  // Column 0 holds the path, 1 the name without its extension, 2 the id.
  EXPECT_EQ(table.Get(1, 1), "Viola");
  EXPECT_EQ(table.Get(1, 2), "19");
  EXPECT_EQ(table.Get(2, 0), "");
  SampleInfo r;
  ASSERT_TRUE(GetWAVInfo(table.Get(0, 0), r));
  EXPECT_EQ(r.SE, 400);
  EXPECT_EQ(r.SampleRate, 22050);
  EXPECT_EQ(std::distance(fs::directory_iterator(out_), fs::directory_iterator()), 2);
}

TEST_F(SampleCell, BlankSamplesWriteNothing) {
  BatchPrompter batch;
  // These frames come from the same sounding sine as in the other tests, so the 20-frame AIFF
  // entry counts as blank for its length and not for silence.
  const ByteBuffer img = Instrument(batch, dir_.path(), {{"AIFF", "1", "Tiny", 1, 20}, {"WAVE", "2", "Tiny2", 1, 30}});
  std::string dest = out_.string();
  SampleNameTable table(2, 3);
  int32_t target = ft::kWav;
  PrompterAsker asker(batch);
  EXPECT_EQ(ConvertSampleCellSamples(asker, img, 1, dest, table, target, ExtractOptions::Number(0)), kExtractNothing);
  EXPECT_TRUE(fs::is_empty(out_));
}

TEST_F(SampleCell, StereoSplitsIntoLeftAndRightFiles) {
  BatchPrompter batch;
  const ByteBuffer img = Instrument(batch, dir_.path(), {{"AIFF", "5", "Pad", 2, 300}, {"AIFF", "6", "Pad2", 2, 300}});
  for (const auto& [code, type] : {std::pair{2, 217}, std::pair{6, 198}}) {
    SCOPED_TRACE(code);
    const fs::path out = dir_ / ("code" + std::to_string(code));
    // Each option gets its own folder, so files of the first round can't influence the names
    // chosen in the second.
    fs::create_directories(out);
    std::string dest = out.string();
    SampleNameTable table(6, 3);
    int32_t target = type;
    PrompterAsker asker(batch);
    EXPECT_EQ(ConvertSampleCellSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(code)),
              kExtractWritten);
    EXPECT_EQ(table.Get(1, 2), "0");  // the right half: the sample's running number
    // Rows run left, right for each sample, so row 3 is the right half of the second sample. The
    // number counts samples from 0, not files.
    EXPECT_EQ(table.Get(3, 2), "1");
    std::set<std::string> paths;
    for (size_t i = 0; i < 4; ++i) {
      SampleInfo r;
      ASSERT_TRUE(GetWAVInfo(table.Get(i, 0), r)) << table.Get(i, 0);
      EXPECT_EQ(r.Channels, 1);
      EXPECT_EQ(r.SE, 300);
      paths.insert(table.Get(i, 0));
    }
    EXPECT_EQ(paths.size(), 4u);  // four distinct files, none overwritten
    if (code == 2) {
      EXPECT_NE(table.Get(1, 0).find("-R"), std::string::npos) << table.Get(1, 0);
    }
  }
}

// The Fantom option numbers new files above every number the folder's index names, as the caller hands
// that index in the options; without one only the folder's own files count.
TEST_F(SampleCell, FantomOptionNumbersAboveWhatTheHandedIndexNames) {
  BatchPrompter batch;
  const ByteBuffer img = Instrument(batch, dir_.path(), {{"AIFF", "7", "Flute"}});
  FantomIndex index;
  // Positions 1 and 5 are set. The expected smpl0006.wav is one above the highest of them, so the
  // gaps at 2 to 4 are not filled.
  index.NamedSamples = [](const std::string&) { return std::optional<std::vector<bool>>(std::vector<bool>{
                                                    false, true, false, false, false, true, false}); };
  for (const auto& [handed, file] : {std::pair{false, "smpl0001.wav"}, std::pair{true, "smpl0006.wav"}}) {
    SCOPED_TRACE(handed);
    // With a shared folder the first round's file would count too, and the two numbers could no
    // longer be told apart by the index alone.
    const fs::path out = dir_ / (handed ? "indexed" : "plain");
    fs::create_directories(out);
    std::string dest = out.string();
    SampleNameTable table(2, 3);
    int32_t target = ft::kWav;
    const ExtractOptions options = ExtractOptions::Number(10, handed ? index : FantomIndex{});
    PrompterAsker asker(batch);
    EXPECT_EQ(ConvertSampleCellSamples(asker, img, 2, dest, table, target, options), kExtractWritten);
    EXPECT_EQ(fs::path(table.Get(0, 0)).filename(), file);
    EXPECT_TRUE(fs::exists(out / file));
  }
}

TEST_F(SampleCell, AiffTargetKeepsTheImageAndModeTwoNeverOverwrites) {
  BatchPrompter batch;
  const ByteBuffer img = Instrument(batch, dir_.path(), {{"AIFF", "3", "Horn.aif"}});
  testsupport::WriteText(out_ / "Horn.aif", "mine");
  std::string dest = out_.string();
  SampleNameTable table(2, 3);
  int32_t target = ft::kAif;
  PrompterAsker asker(batch);
  EXPECT_EQ(ConvertSampleCellSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(0)), kExtractWritten);
  // The run reports a written sample although the plain name was taken, so the sample must have
  // gone elsewhere while this text survived.
  EXPECT_EQ(testsupport::ReadText(out_ / "Horn.aif"), "mine");
  fs::remove(out_ / "Horn.aif");
  ConvertSampleCellSamples(asker, img, 2, dest, table, target, ExtractOptions::Number(0));
  // With the name free again the second run uses it, and the result matches the source AIFF byte
  // for byte: no re-encoding takes place for this target.
  EXPECT_EQ(sfio::LoadWhole(out_ / "Horn.aif").vec(), sfio::LoadWhole(dir_ / "s0.aif").vec());
}

}  // namespace
