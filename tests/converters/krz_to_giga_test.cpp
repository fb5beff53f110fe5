// Kurzweil files into .gig: the programs' instruments and files of 128, the layer tune, stereo objects,
// loops, the pooled waves against the file's own extraction, broken files.
#include <gtest/gtest.h>

#include <filesystem>

#include "converters/togiga/krz_to_giga.h"
#include "foundation/files.h"
#include "giga_fixture.h"

namespace {

using namespace gigtest;

// Builds Kurzweil files with a Python script, converts them and reads the resulting .gig files
// back to check names, tuning, channels and loops. Make puts the source file in the test folder;
// Convert loads it and runs the converter in process, so the returned run holds the written paths
// and the error text. Wave and FirstSubWord then look values up in a finished file. The broken
// files go through the probe program instead, because there the exit code and the output are under
// test.
class KrzToGiga : public GigaConversionTest {
 protected:
  fs::path Make(const std::string& kind) {
    // A kind such as "many:129" carries a count for the script, so the file gets the plain name
    // many.krz.
    const fs::path out = dir_ / (kind.starts_with("many") ? "many.krz" : kind + ".krz");
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_krz.py").string(), "file", kind, out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  GigaConversionRun Convert(Prompter& prompter, const fs::path& file) {
    ByteBuffer image;
    EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), file.string(), image), 0);
    PrompterAsker asker(prompter);
    GigaConversionRun run(asker);
    KurzweilToGigasampler(file.string(), image, 0, dest_.string() + "/", run, false);
    return run;
  }
  // The pool wave named name.
  static GigaWave Wave(const std::string& gig, const std::string& name, int64_t* byteRate = nullptr) {
    GigFile f(gig);
    const GigaPoolTables t = ReadGigaPoolTables(f);
    for (int32_t i = 0; i < t.count; ++i) {
      const GigaWave w = ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i));
      if (w.name != name) continue;
      // Walks in steps of two because RIFF chunks start on even offsets, and stops short of the
      // data chunk so that sample words cannot pass for the tag. Without byteRate the loop does
      // not run at all.
      for (int64_t at = w.offset; byteRate && at + 16 < w.dataChunk; at += 2)
        if (f.U32(at) == 0x20746d66u) *byteRate = f.U32(at + 16);  // "fmt ": bytes per second at +16
      return w;
    }
    // The failure does not stop the test: the caller goes on with an empty wave.
    ADD_FAILURE() << "no wave " << name << " in " << gig;
    return {};
  }
  // The signed 16-bit field of the first sub-region of each instrument.
  static std::vector<int64_t> FirstSubWord(const std::string& gig, int64_t field) {
    ByteBuffer lins;
    int64_t at = 0;
    GetGigaInstBlock(gig, lins, at);
    std::vector<int64_t> values, seen;
    WalkGigaRegions(lins, [&](const GigaRegionView& v) {
      // A region without sub-regions is passed over before its instrument is marked as seen, so
      // the instrument's next region can still supply the value.
      if (std::find(seen.begin(), seen.end(), v.instrumentOffset) != seen.end() || v.subRegions.empty()) return;
      seen.push_back(v.instrumentOffset);
      const int64_t f = GigaSubRegionField(lins, v.subRegions[0], field, 2);
      // The cast restores the sign: bytes D8 FF read as 0xFFD8 and become -40. The value for a
      // missing field lies outside the 16-bit range, so it cannot be taken for a real one.
      values.push_back(f >= 0 ? static_cast<int16_t>(lins[f] | lins[f + 1] << 8) : -99999);
    });
    return values;
  }
};

TEST_F(KrzToGiga, ProgramsTunesStereoAndLoops) {
  BatchPrompter batch;
  const fs::path krz = Make("giga");
  const GigaConversionRun run = Convert(batch, krz);
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  ASSERT_EQ(run.written.size(), 1u);
  const std::string gig = run.written[0];
  EXPECT_EQ(gig, (dest_ / "giga.gig").string());
  Verify(gig);
  EXPECT_EQ(Instruments(gig), (std::vector<std::string>{"Tuned", "Wide", "Flat", "Pair"}));

  // +60 cents on unity 60: unity 59, fine -40.
  EXPECT_EQ(FirstSubField(gig, 24).at(0), 59);
  // One key lower raises the pitch by 100 cents, and 40 back leaves the wanted 60.
  EXPECT_EQ(FirstSubWord(gig, 26).at(0), -40);

  // The stereo object is one 2-channel wave; the -L/-R pair one more.
  int64_t byteRate = 0;
  const GigaWave wide = Wave(gig, "Wide", &byteRate);
  EXPECT_EQ(wide.channels, 2);
  // Two channels of two bytes each make four bytes per frame.
  EXPECT_EQ(byteRate, int64_t{wide.sampleRate} * 4);
  EXPECT_EQ(Wave(gig, "Pad").channels, 2);

  // A loop start equal to its end: no loop, the record's end at the last frame.
  GigFile f(gig);
  const GigaWave flat = Wave(gig, "Flat");
  EXPECT_EQ(flat.loopCount, 0);
  ASSERT_GE(flat.smplChunk, 0);
  // Past the 8-byte chunk header come 36 bytes of fixed fields, then the loop record, whose end is
  // 12 bytes in: 36 + 12 = 48. The end is inclusive, so 100 mono frames (200 bytes) give 99.
  EXPECT_EQ(f.U32(flat.smplChunk + 8 + 48), static_cast<uint32_t>(flat.dataSize / 2 - 1));

  ExpectWavesNull(gig, krz, {"Tone", "Wide", "Flat", "Pad"});
}

TEST_F(KrzToGiga, NumberedSampleNames) {
  BatchPrompter batch;
  SaveOption("KurzweilSampleNameNumber", "1");
  SaveOption("GigaDOSSampleNames", "0");
  const GigaConversionRun run = Convert(batch, Make("giga"));
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  EXPECT_EQ(Wave(run.written.at(0), "Tone: 200").channels, 1);
}

TEST_F(KrzToGiga, ManyProgramsSplitIntoFilesOf128) {
  BatchPrompter batch;
  // One program more than a file holds, so the second file gets exactly one.
  const GigaConversionRun run = Convert(batch, Make("many:129"));
  ASSERT_EQ(run.result, kGigaDone) << run.error;
  ASSERT_EQ(run.written.size(), 2u);
  EXPECT_EQ(Instruments(run.written[0]).size(), 128u);
  EXPECT_EQ(Instruments(run.written[1]), std::vector<std::string>{"Program 129"});
  for (const std::string& g : run.written) Verify(g);
}

TEST_F(KrzToGiga, BrokenFilesFailAndLeaveNothing) {
  const fs::path krz = Make("giga");
  const auto bytes = testsupport::ReadBytes(krz);
  // The fixture must be at least 700 bytes long for this range to be valid.
  testsupport::WriteBytes(dir_ / "cut.krz", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 700));
  testsupport::WriteText(dir_ / "text.krz", "PRAM but not a Kurzweil file at all");
  for (const char* name : {"cut.krz", "text.krz"}) {
    const auto r = testsupport::Probe({"giga-convert", (dir_ / name).string(), "--dest", dest_.string()});
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_TRUE(fs::is_empty(dest_));
}

}  // namespace
