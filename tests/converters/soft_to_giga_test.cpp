// EXS24, HALion and Kontakt instruments into .gig: both EXS24 byte orders giving the same file, tuning and
// loops into the sub-regions, mono keys without a channel split, the waves' data kept, moved samples
// relinked once (only their chunks change), missing samples leaving their zones out instead of playing
// another wave, HALion zones sharing one wave, Kontakt zones each with a wave of its own, and the caller's
// temporary files (only those) removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "formats/giga/gigread.h"
#include "converters/togiga/soft_to_giga.h"
#include "formats/soft/halion_chunks.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "gig_check.h"
#include "support/halion_program.h"
#include "support/kontakt_instrument.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "roland/recording_asker.h"

namespace fs = std::filesystem;
namespace ts = testsupport;
using namespace velunor;
using namespace velunor::giga;
using namespace velunor::togiga;

namespace {

using gigcheck::LinesWith;
using gigcheck::Readback;

// The integer after "key": in a readback line (-999 when absent).
int Field(const std::string& line, const std::string& key) {
  // The search text is the key in quotes plus a colon and a space, so it is key.size() + 4
  // characters long. With the opening quote included, "lo" cannot match inside a longer key that
  // merely ends in those letters.
  const size_t at = line.find("\"" + key + "\": ");
  if (at == std::string::npos) return -999;
  // stoi stops at the first character that is no digit, so the comma or brace after the number
  // does no harm, and a minus sign is read, as in "fine": -30.
  return std::stoi(line.substr(at + key.size() + 4));
}

// The bytes of the data chunk of a WAV file.
std::vector<uint8_t> WavData(const fs::path& wav) {
  const std::vector<uint8_t> b = ts::ReadBytes(wav);
  // Chunks start after the 12-byte RIFF header. The loop goes on while a whole 8-byte chunk header
  // (name and size) still fits, so a short tail ends the walk instead of being read past its end.
  for (size_t p = 12; p + 8 <= b.size();) {
    // The size is little-endian. The top byte is cast before its shift because a value of 128 or
    // more would not fit a signed int once shifted by 24.
    const uint32_t size = b[p + 4] | b[p + 5] << 8 | b[p + 6] << 16 | static_cast<uint32_t>(b[p + 7]) << 24;
    if (std::string(b.begin() + static_cast<long>(p), b.begin() + static_cast<long>(p) + 4) == "data")
      return {b.begin() + static_cast<long>(p) + 8, b.begin() + static_cast<long>(std::min<size_t>(p + 8 + size, b.size()))};
    // A chunk of odd length is followed by a pad byte that its size leaves out: a size of 5 moves
    // p on by 8 + 5 + 1 = 14.
    p += 8 + size + (size & 1);
  }
  // A file with no data chunk gives an empty vector rather than a failure.
  return {};
}

// gtest builds a new fixture object for each test, so each starts with its own home and temporary
// folder. The template path is no member but a global setting, so SetUp sets it and TearDown
// empties it again for whatever test runs next.
class SoftToGiga : public ::testing::Test {
 protected:
  void SetUp() override { SetTemplateFilePath(ts::BinDir() / "sampler.dat"); }
  void TearDown() override { SetTemplateFilePath({}); }

  // make_exs.py's kit: zones 36-47 and 60-71 on Kick.wav, 48-59 on Snare.wav, root 60.
  fs::path MakeKit(const fs::path& folder, const std::vector<std::string>& options) {
    // Creates the folder first, since the script puts the instrument there and the tests look for
    // Kick.wav and Snare.wav beside it. The options go after the fixed arguments, so a test can
    // pass an empty list for the plain kit.
    fs::create_directories(folder);
    std::vector<std::string> argv{"python3", (ts::FixturesDir() / "make_exs.py").string(), "kit",
                                  (folder / "kit.exs").string(), folder.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    const auto r = ts::Run(argv);
    // This is EXPECT and not ASSERT because gtest's fatal checks return without a value, which a
    // function returning a path cannot do. After a failed script the caller still gets the path.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return folder / "kit.exs";
  }

  ts::ScopedHome home_;
  ts::TempDir dir_;
};

// Runs the same conversion twice, little-endian in pass 0 and big-endian in pass 1, into separate
// folders, and keeps each readback in dumps. The checks inside the loop hold for both passes, and
// the comparison after it shows that the byte order leaves no trace in the result.
TEST_F(SoftToGiga, EXSInBothByteOrdersGivesOneFileWithTheZonesTuningLoopsAndData) {
  BatchPrompter batch;
  SaveOption("NonLoopedFadeOut", "0");  // the waves' data as it is, for the comparison with the sources
  std::string dumps[2];
  for (int big = 0; big < 2; ++big) {
    const fs::path folder = dir_ / (big ? "be" : "le"), out = dir_ / (big ? "out-be" : "out-le");
    fs::create_directories(out);
    // The options are the same for both passes but for --big, so a difference between the two
    // results can come from nothing else in the kit.
    std::vector<std::string> options{"--coarse", "2", "--loop", "100", "199", "--vel", "0", "127"};
    if (big) options.push_back("--big");
    const fs::path exs = MakeKit(folder, options);
    PrompterAsker asker(batch);
    // A run collects the outcome of one conversion (written, error, cancelPressed), so each
    // conversion gets a new one. The asker is declared before it because the run is built on it.
    GigaConversionRun run(asker);
    EXPECT_EQ(EXSToGigasampler(exs.string(), out.string() + "/", run, false), kGigaDone) << run.error;
    ASSERT_EQ(run.written.size(), 1u);
    EXPECT_EQ(run.written[0], (out / "kit.gig").string());
    const std::string lines = Readback(out / "kit.gig");
    // An empty readback means the libgig tool is not there, not that the file is wrong. The skip
    // leaves the whole test, so the comparisons after the loop are not reached with empty dumps.
    if (lines.empty()) GTEST_SKIP() << "no libgig readback";
    dumps[big] = lines;

    const auto samples = LinesWith(lines, "\"sample\": ");
    const auto regions = LinesWith(lines, "\"region\": ");
    ASSERT_EQ(LinesWith(lines, "\"name\": \"Kick.wav\"").size(), 1u);
    ASSERT_EQ(regions.size(), 3u) << lines;  // one per zone's key run, each one velocity split, mono
    for (const auto& r : regions) {
      EXPECT_EQ(Field(r, "unity"), 58) << r;  // root 60, coarse +2
      EXPECT_EQ(Field(r, "loops"), 1) << r;
      EXPECT_EQ(r.find("[128,"), std::string::npos) << "a mono key has no channel split: " << r;
    }
    // Regions come in key order: 36-47, 48-59 and 60-71. The first and third play Kick.wav and the
    // second Snare.wav, so sample numbers 0 and 2 in the list must agree and number 1 must differ.
    EXPECT_EQ(Field(regions[0], "lo"), 36);
    EXPECT_EQ(Field(regions[1], "lo"), 48);
    EXPECT_NE(Field(regions[0], "sample"), Field(regions[1], "sample"));
    EXPECT_EQ(Field(regions[0], "sample"), Field(regions[2], "sample"));

    for (const auto& r : regions) {
      EXPECT_EQ(Field(r, "subLoopStart"), 100) << r;
      // The loop's end is inclusive in the source and becomes a length here: 199 - 100 + 1 = 100.
      EXPECT_EQ(Field(r, "subLoopLength"), 100) << r;  // 100..199
    }
    EXPECT_EQ(Field(regions[0], "fine"), 5);  // each zone's own fine tune
    EXPECT_EQ(Field(regions[1], "fine"), 6);
    GigFile f((out / "kit.gig").string());
    // Three zones on two files give two pool entries, so the zones on Kick.wav share one wave.
    EXPECT_EQ(ReadGigaPoolTables(f).count, 2);

    // The waves as gigextract gives them carry the source files' data.
    const fs::path x = dir_ / (big ? "x-be" : "x-le");
    fs::create_directories(x);
    const auto ex = ts::Run({"gigextract", (out / "kit.gig").string(), x.string()});
    ASSERT_EQ(ex.exitCode, 0) << ex.err;
    // The extracted files are found by a part of their names, because the tool chooses the full
    // name. The data chunks alone are compared, since the headers of the two WAV files need not
    // agree.
    for (const char* name : {"Kick", "Snare"}) {
      fs::path got;
      for (const auto& e : fs::directory_iterator(x))
        if (e.path().filename().string().find(name) != std::string::npos) got = e.path();
      ASSERT_FALSE(got.empty()) << name;
      EXPECT_EQ(WavData(got), WavData(folder / (std::string(name) + ".wav"))) << name;
    }
  }
  EXPECT_EQ(dumps[0], dumps[1]);
  // gigdump agrees too, but for the file's name.
  auto dump = [&](const char* sub) {
    std::string text = ts::Run({"gigdump", (dir_ / sub / "kit.gig").string()}).out;
    // Cuts out each mention of the output folder, which differs between the passes ("out-le",
    // "out-be") and would make equal files look different. Each erase shortens the text, so the
    // loop ends when no mention is left.
    for (size_t at; (at = text.find((dir_ / sub).string())) != std::string::npos;) text.erase(at, (dir_ / sub).string().size());
    return text;
  };
  EXPECT_EQ(dump("out-le"), dump("out-be"));
}

TEST_F(SoftToGiga, AMovedSampleIsRelinkedOnceWithYesToAllAndOnlyItsChunksChange) {
  // The kit is made in "old", so its stored paths point there. The instrument is then copied to
  // "inst" and the samples are moved after it, which leaves the stored paths pointing at nothing.
  const fs::path old = dir_ / "old", inst = dir_ / "inst";
  fs::create_directories(inst);
  const fs::path made = MakeKit(old, {});
  const fs::path exs = inst / "kit.exs";
  fs::copy_file(made, exs);
  // An untouched copy is kept because the conversion rewrites kit.exs in place. The script
  // compares the two afterwards.
  fs::copy_file(made, dir_ / "before.exs");
  // The samples moved beside the instrument.
  for (const char* n : {"Kick.wav", "Snare.wav"}) fs::rename(old / n, inst / n);

  ScriptedPrompter script;
  // One box is scripted for two moved samples. Yes to All must settle the second one too, as a
  // further box would find no answer in the script.
  script.ExpectVexaBox("improperly referenced in the original file", kRefYesToAll);
  PrompterAsker asker(script);
  GigaConversionRun run(asker);
  ASSERT_EQ(EXSToGigasampler(exs.string(), inst.string(), run, false), kGigaDone) << run.error;
  // Nothing remaining proves that the box did come up, and the single entry in vexaAsked proves
  // that it came up once.
  EXPECT_EQ(script.remaining(), 0u);
  ASSERT_EQ(script.vexaAsked().size(), 1u);
  EXPECT_NE(script.vexaAsked()[0].text.find("\"Kick.wav\" in \"kit.exs\""), std::string::npos);
  EXPECT_EQ(script.vexaAsked()[0].kind, 2);

  // The script's diff mode lists the chunks that differ as index, type and name, so a change to
  // any other chunk would show up as an extra entry.
  const auto d = ts::Run({"python3", (ts::FixturesDir() / "make_exs.py").string(), "diff", (dir_ / "before.exs").string(),
                          exs.string()});
  ASSERT_EQ(d.exitCode, 0) << d.err;
  // The two sample chunks (type 3) and nothing else; no parameter chunk was added.
  EXPECT_EQ(d.out, "[[6, 3, \"Kick.wav\"], [7, 3, \"Snare.wav\"]]\n");
  const std::vector<uint8_t> rewritten = ts::ReadBytes(exs);
  const std::string text(rewritten.begin(), rewritten.end());
  EXPECT_NE(text.find(inst.string()), std::string::npos);
  // An equal size shows that the new paths were written inside the existing chunks, though the new
  // folder's name is a letter longer than the old one.
  EXPECT_EQ(rewritten.size(), fs::file_size(dir_ / "before.exs"));
}

// Takes the other answer to the same moved samples: the conversion still ends as done, but the
// instrument must not be rewritten.
TEST_F(SoftToGiga, SkipLeavesTheInstrumentAsItWas) {
  const fs::path old = dir_ / "old", inst = dir_ / "inst";
  fs::create_directories(inst);
  const fs::path made = MakeKit(old, {});
  fs::copy_file(made, inst / "kit.exs");
  for (const char* n : {"Kick.wav", "Snare.wav"}) fs::rename(old / n, inst / n);
  ScriptedPrompter script;
  // Skip settles just the sample asked about, so Snare.wav brings a second box. Skip All then
  // answers that one.
  script.ExpectVexaBox("improperly referenced", kRefSkip).ExpectVexaBox("\"Snare.wav\"", kRefSkipAll);
  PrompterAsker asker(script);
  GigaConversionRun run(asker);
  ASSERT_EQ(EXSToGigasampler((inst / "kit.exs").string(), inst.string(), run, false), kGigaDone);
  // The file made in "old" was copied and not moved, so it still serves as the reference for a
  // byte-for-byte comparison.
  EXPECT_EQ(ts::ReadBytes(inst / "kit.exs"), ts::ReadBytes(made));
}

TEST_F(SoftToGiga, AnUnfoundSampleLeavesItsZonesOutAndAnAlert) {
  const fs::path exs = MakeKit(dir_ / "src", {"--vel", "0", "127"});
  // The sample is deleted after the kit is made, so the instrument still refers to it. The run has
  // no sample search installed, and the conversion raises a plain message instead of the relinking
  // box.
  fs::remove(dir_ / "src" / "Snare.wav");
  ScriptedPrompter script;
  script.ExpectMessage("\"Snare.wav\" of \"kit.exs\" was not found", kYes);
  PrompterAsker asker(script);
  GigaConversionRun run(asker);
  ASSERT_EQ(EXSToGigasampler(exs.string(), (dir_ / "src").string(), run, false), kGigaDone) << run.error;
  EXPECT_EQ(script.remaining(), 0u);
  const std::string lines = Readback(dir_ / "src" / "kit.gig");
  if (lines.empty()) GTEST_SKIP() << "no libgig readback";
  const auto regions = LinesWith(lines, "\"region\": ");
  // Kick.wav's zones at 36-47 and 60-71 remain. The conversion still counts as done, since a lost
  // sample costs its own zones and not the instrument.
  ASSERT_EQ(regions.size(), 2u) << lines;  // keys 48-59 (the snare's) have no region at all
  for (const auto& r : regions) EXPECT_NE(Field(r, "lo"), 48) << r;
}

TEST_F(SoftToGiga, TheCallersTemporaryFilesGoAndTheTempMarkerDeletesNothing) {
  const fs::path exs = MakeKit(dir_ / "src", {"--temp"});
  // The kit does not refer to the scratch file. It is known to the conversion through the list
  // passed as the last argument and through nothing else, so its removal shows that the list was
  // acted on.
  const fs::path scratch = dir_ / "scratch.aif";
  ts::WriteText(scratch, "x");
  GigaTemporaryFiles temporary{{scratch.string()}};
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(EXSToGigasampler(exs.string(), (dir_ / "src").string(), run, false, &temporary), kGigaDone);
  // The instrument carries the temp marker but is not in the caller's list, so it and its samples
  // must outlive the conversion.
  EXPECT_TRUE(fs::exists(exs));
  EXPECT_TRUE(fs::exists(dir_ / "src" / "Kick.wav"));
  EXPECT_TRUE(fs::exists(dir_ / "src" / "Snare.wav"));
  EXPECT_FALSE(fs::exists(scratch));
}

TEST_F(SoftToGiga, ADamagedEXSFailsAndLeavesNothing) {
  const fs::path exs = MakeKit(dir_ / "src", {});
  std::vector<uint8_t> b = ts::ReadBytes(exs);
  // The cut leaves the start of the file intact, so the failure comes while the zones are being
  // read and not from a file that is refused at first sight.
  b.resize(300);  // inside the first zone
  { std::ofstream(exs, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size())); }
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  EXPECT_EQ(EXSToGigasampler(exs.string(), (dir_ / "src").string(), run, false), kGigaFailed);
  EXPECT_FALSE(run.error.empty());
  for (const auto& e : fs::directory_iterator(dir_ / "src")) EXPECT_NE(e.path().extension(), ".gig") << e.path();
  // An unfinished output is looked for by its name pattern, because text after ".kit.gig." gives
  // the file another extension, which the loop above would let pass.
  for (const auto& e : fs::directory_iterator(dir_ / "src"))
    EXPECT_EQ(e.path().filename().string().find(".kit.gig."), std::string::npos) << e.path();
}

// ---- HALion ----

TEST_F(SoftToGiga, HALionZonesOnOneFileShareAWaveAndFineTuneFoldsIntoTheUnityNote) {
  namespace hf = halionfixture;
  const fs::path wav = dir_ / "a.wav";
  wavfixture::WriteWav(wav, 400);
  // Both samples name the same WAV path under different names ("a" and "b"), so a shared wave must
  // come from matching the file and not the name.
  hf::Program p = hf::Make({hf::Sample(wav.string(), "a", 0), hf::Sample(wav.string(), "b", 0)});
  // A program chunk of 248 bytes (its size written big-endian) holding the sample count at 76.
  constexpr int64_t kGrow = 248 - 16;
  // The chunk's size field is at 64 and its body starts at 68. The 16-byte body made by the
  // fixture therefore ends at 84, which is where the extra 232 bytes go in to make 248. The second
  // argument of Slice is a length.
  ByteBuffer grown = p.image.Slice(0, 84);
  grown.append(ByteBuffer(static_cast<size_t>(kGrow)));
  grown.append(p.image.Slice(84, static_cast<int64_t>(p.image.size()) - 84));
  p.image = grown;
  // The positions kept in p.chunks and p.strings lie behind the insertion point and must move with
  // the bytes. Without this the hf::Field positions used below would land 232 bytes too early.
  for (auto& c : p.chunks) c += kGrow;
  for (auto& c : p.strings) c += kGrow;
  PutBE(p.image, 64, 248);
  // The image's total length is stored at 4 and is written after the insertion, so that it counts
  // the added bytes.
  PutBE(p.image, 4, static_cast<int64_t>(p.image.size()));
  PutBE(p.image, 76, 2);
  // The middle value 0.5 stands for no shift, and 0.85 gives (0.85 - 0.5) * 200 = 70 cents.
  const float fine[2] = {0.85f, 0.5f};  // +70 cents, none
  for (size_t k = 0; k < 2; ++k) {
    // The two zones meet between keys 63 and 64 and cover the same velocities, 0-127, so each gets
    // a region of its own and the regions can be checked by index.
    PutBE(p.image, hf::Field(p, k, 6, 686, 230), k == 0 ? 0 : 64, 2);
    PutBE(p.image, hf::Field(p, k, 6, 690, 234), k == 0 ? 63 : 127, 2);
    PutBE(p.image, hf::Field(p, k, 6, 694, 238), 0, 2);
    PutBE(p.image, hf::Field(p, k, 6, 698, 242), 127, 2);
    PutBE(p.image, hf::Field(p, k, 0, 712, 36), 60);
    PutBE(p.image, hf::Field(p, k, 0, 700, 0), 5);  // octave: no shift
    PutBE(p.image, hf::Field(p, k, 0, 764, 52), 0);  // follows the keys
    hf::PutFloat(p.image, hf::Field(p, k, 0, 616, 48), fine[k]);
  }
  const fs::path fxp = dir_ / "prog.fxp";
  { std::ofstream(fxp, std::ios::binary).write(reinterpret_cast<const char*>(p.image.data()), static_cast<long>(p.image.size())); }
  // Nothing is scripted, so a box of any kind would raise ScriptedPrompter::UnexpectedPrompt and
  // fail the test.
  ScriptedPrompter script;  // no alerts
  PrompterAsker asker(script);
  GigaConversionRun run(asker);
  ASSERT_EQ(HALionToGigasampler(fxp.string(), dir_.path().string(), run, false), kGigaDone) << run.error;
  GigFile f((dir_ / "prog.gig").string());
  EXPECT_EQ(ReadGigaPoolTables(f).count, 1);
  const std::string lines = Readback(dir_ / "prog.gig");
  if (lines.empty()) GTEST_SKIP() << "no libgig readback";
  const auto regions = LinesWith(lines, "\"region\": ");
  ASSERT_EQ(regions.size(), 2u) << lines;
  EXPECT_EQ(Field(regions[0], "sample"), 0);
  EXPECT_EQ(Field(regions[1], "sample"), 0);
  // A shift of +70 cents is stored as a whole semitone up less 30 cents: lowering the unity note
  // from 60 to 59 raises the pitch by 100, and a fine tune of -30 brings it back to 70. The second
  // zone has no shift and keeps 60 and 0.
  EXPECT_EQ(Field(regions[0], "fine"), -30);
  EXPECT_EQ(Field(regions[0], "unity"), 59);
  EXPECT_EQ(Field(regions[1], "fine"), 0);
  EXPECT_EQ(Field(regions[1], "unity"), 60);
}

TEST_F(SoftToGiga, AFileThatIsNoHALionProgramIsRefused) {
  const fs::path fxp = dir_ / "bad.fxp";
  // The text is long enough to be read as a file but has none of a program's structure. The
  // refusal must come with its message and leave no .gig behind.
  ts::WriteText(fxp, std::string(200, 'x'));
  ScriptedPrompter script;
  script.ExpectMessage("This may be a corrupted HALion file", kOK);
  PrompterAsker asker(script);
  GigaConversionRun run(asker);
  EXPECT_EQ(HALionToGigasampler(fxp.string(), dir_.path().string(), run, false), kGigaFailed);
  EXPECT_FALSE(fs::exists(dir_ / "bad.gig"));
}

// ---- Kontakt ----

TEST_F(SoftToGiga, KontaktZonesOnOneSampleGetTwoWavesInTheTargetFolder) {
  namespace kf = kontaktfixture;
  // Source and target are separate folders here, so finding i.gig in "out" proves that the
  // destination argument decides where the file goes.
  const fs::path src = dir_ / "src", out = dir_ / "out";
  fs::create_directories(src);
  fs::create_directories(out);
  wavfixture::WriteWav(src / "a.wav", 300);
  // Both zones play a.wav, on keys 0-60 with root 60 and on 61-127 with root 64. The different
  // roots make it possible to tell the two regions apart below.
  ts::WriteText(src / "i.xml", kf::Instrument("I", {kf::PlainGroup(0)},
                                              {kf::Zone(0, "a.wav", 0, 60, 0, 127, 60),
                                               kf::Zone(0, "a.wav", 61, 127, 0, 127, 64)}));
  // The fixtures describe the instrument as XML, and the script packs that text into the .nki file
  // which the conversion reads.
  const auto packed = ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "write",
                               (src / "i.nki").string(), (src / "i.xml").string(), "7FA89012", "le"});
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  BatchPrompter batch;
  PrompterAsker asker(batch);
  GigaConversionRun run(asker);
  ASSERT_EQ(KontaktToGigasampler((src / "i.nki").string(), out.string(), run, false), kGigaDone) << run.error;
  ASSERT_EQ(run.written, std::vector<std::string>{(out / "i.gig").string()});
  GigFile f((out / "i.gig").string());
  // Two waves from one file: unlike the HALion conversion, which pools the file once, this one
  // adds a wave for each zone. The regions then point at samples 0 and 1.
  EXPECT_EQ(ReadGigaPoolTables(f).count, 2);
  const std::string lines = Readback(out / "i.gig");
  if (lines.empty()) GTEST_SKIP() << "no libgig readback";
  const auto regions = LinesWith(lines, "\"region\": ");
  ASSERT_EQ(regions.size(), 2u) << lines;
  EXPECT_EQ(Field(regions[0], "sample"), 0);
  EXPECT_EQ(Field(regions[1], "sample"), 1);
  EXPECT_EQ(Field(regions[0], "unity"), 60);
  EXPECT_EQ(Field(regions[1], "unity"), 64);
}

TEST_F(SoftToGiga, OnlyAStereoSampleGivesAChannelSplitAndOtherKindsAreLeftOut) {
  namespace kf = kontaktfixture;
  const fs::path src = dir_ / "src";
  fs::create_directories(src);
  wavfixture::WriteWav(src / "mono.wav", 300);
  // sox makes a short two-channel sine, as the stereo case needs a file with two channels beside
  // the mono one from the fixture.
  ASSERT_EQ(ts::Run({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", (src / "stereo.wav").string(), "synth", "0.01",
                     "sine", "440"}).exitCode, 0);
  // The file does exist, so the message is about its kind and not about a missing sample.
  ts::WriteText(src / "other.ogg", "not a sample");
  ts::WriteText(src / "i.xml", kf::Instrument("I", {kf::PlainGroup(0)},
                                              {kf::Zone(0, "mono.wav", 0, 40, 0, 127, 60),
                                               kf::Zone(0, "stereo.wav", 41, 80, 0, 127, 60),
                                               kf::Zone(0, "other.ogg", 81, 127, 0, 127, 60)}));
  ASSERT_EQ(ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "write", (src / "i.nki").string(),
                     (src / "i.xml").string(), "7FA89012", "le"}).exitCode, 0);
  ScriptedPrompter script;
  script.ExpectMessage("\"other.ogg\" is not a WAV or AIFF file", kYes);
  PrompterAsker asker(script);
  GigaConversionRun run(asker);
  ASSERT_EQ(KontaktToGigasampler((src / "i.nki").string(), src.string(), run, false), kGigaDone) << run.error;
  const std::string lines = Readback(src / "i.gig");
  if (lines.empty()) GTEST_SKIP() << "no libgig readback";
  // Taking dimension region 0 gives one line per region. Two lines for three zones show that the
  // zone on other.ogg was left out.
  const auto first = LinesWith(lines, "\"dimregion\": 0,");
  ASSERT_EQ(first.size(), 2u) << lines;
  EXPECT_EQ(first[0].find("[128,"), std::string::npos) << first[0];
  // The entry holds the dimension, its bits and its zones: libgig's sample channel dimension is
  // 128, and one bit gives the two zones, left and right. The mono region must not have that entry
  // at all.
  EXPECT_NE(first[1].find("[128, 1, 2]"), std::string::npos) << first[1];
}

TEST_F(SoftToGiga, KontaktYesToAllRewritesTheMovedReferences) {
  namespace kf = kontaktfixture;
  // The zones refer to a folder "gone" that is never created, while the files lie in "moved". Each
  // reference is thus broken but can be repaired by file name.
  const fs::path src = dir_ / "src", moved = src / "moved";
  fs::create_directories(moved);
  wavfixture::WriteWav(moved / "a.wav", 300);
  wavfixture::WriteWav(moved / "b.wav", 300);
  ts::WriteText(src / "i.xml", kf::Instrument("I", {kf::PlainGroup(0)},
                                              {kf::Zone(0, "gone/a.wav", 0, 60, 0, 127, 60),
                                               kf::Zone(0, "gone/b.wav", 61, 127, 0, 127, 64)}));
  ASSERT_EQ(ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "write", (src / "i.nki").string(),
                     (src / "i.xml").string(), "7FA89012", "le"}).exitCode, 0);
  // Found by the conversion's search in the folder beside the instrument.
  ScriptedPrompter script;
  script.ExpectVexaBox("improperly referenced", kRefYesToAll);
  PrompterAsker asker(script);
  GigaConversionRun run(asker);
  // The run is given a function that opens a search, and that function returns the finder itself.
  // The finder gets the stored path, keeps its file name and answers with a full path, or with an
  // empty string when there is no such file. Both lambdas hold "moved" by reference, so it has to
  // live until the conversion returns.
  run.openSampleSearch = [&]() -> GigaSampleFinder {
    return [&](const std::string& stored, const std::string&) {
      const fs::path p = moved / fs::path(stored).filename();
      return fs::exists(p) ? p.string() : std::string();
    };
  };
  const int32_t result = KontaktToGigasampler((src / "i.nki").string(), dir_.path().string(), run, false);
  ASSERT_EQ(result, kGigaDone) << run.error;
  // Two broken references but one box: Yes to All covers the second file.
  EXPECT_EQ(script.vexaAsked().size(), 1u);
  EXPECT_EQ(script.vexaAsked()[0].kind, 1);
  // The rewritten instrument is unpacked to XML again, because its text cannot be searched while
  // it is packed. Both new full paths must be in it.
  const auto read = ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "read", (src / "i.nki").string(),
                             (dir_ / "back.xml").string()});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  const std::vector<uint8_t> back = ts::ReadBytes(dir_ / "back.xml");
  const std::string text(back.begin(), back.end());
  EXPECT_NE(text.find((moved / "a.wav").string()), std::string::npos) << text;
  EXPECT_NE(text.find((moved / "b.wav").string()), std::string::npos) << text;
}

}  // namespace

namespace {

// The probe's door, with the program's sample search installed: samples where the instrument says are
// used without a question.
namespace {

// A status window whose Cancel button is pressed once, when the status first names a sample being
// converted into the pool.
class CancelAtFirstSample : public StatusSink {
 public:
  void Show() override {}
  void Hide() override {}
  // Once set, seen_ stays set, so later status texts cannot undo it. The line break in the search
  // text means that the word must start a line after the first.
  void SetText(std::string_view text) override { seen_ = seen_ || text.find("\nConverting ") != std::string_view::npos; }
  void SetPercent(std::string_view) override {}
  void SetCancelVisible(bool) override {}
  void SetLayout(int) override {}
  // The button is pressed here and not in SetText, as a real click arrives while events are being
  // handled. The pressed flag keeps it to one press, so the cancel flag is not raised again after
  // the question has been answered.
  void PumpEvents() override {
    if (seen_ && !pressed) {
      pressed = true;
      SetCancelFlag(true);
    }
  }
  bool pressed = false;

 private:
  bool seen_ = false;
};

// A HALion program of one sample file (byte 64 marks it, the program chunk holds the sample count).
fs::path MakeHalionProgram(const fs::path& folder) {
  namespace hf = halionfixture;
  // Builds the smallest program the conversion takes: one sample and a program chunk grown from 16
  // to 248 bytes. The positions in p.chunks and p.strings are not moved along, as nothing here
  // uses them after the insertion.
  const fs::path wav = folder / "a.wav";
  wavfixture::WriteWav(wav, 400);
  hf::Program p = hf::Make({hf::Sample(wav.string(), "a", 0)});
  constexpr int64_t kGrow = 248 - 16;
  ByteBuffer grown = p.image.Slice(0, 84);
  grown.append(ByteBuffer(static_cast<size_t>(kGrow)));
  grown.append(p.image.Slice(84, static_cast<int64_t>(p.image.size()) - 84));
  p.image = grown;
  PutBE(p.image, 64, 248);
  PutBE(p.image, 4, static_cast<int64_t>(p.image.size()));
  PutBE(p.image, 76, 1);
  const fs::path fxp = folder / "prog.fxp";
  ts::WriteBytes(fxp, p.image.vec());
  return fxp;
}

fs::path MakeKontaktInstrument(const fs::path& folder) {
  namespace kf = kontaktfixture;
  // One zone over all keys and velocities is enough here, since the test needs a sample to be
  // pooled and not a particular layout.
  wavfixture::WriteWav(folder / "a.wav", 300);
  ts::WriteText(folder / "i.xml", kf::Instrument("I", {kf::PlainGroup(0)}, {kf::Zone(0, "a.wav", 0, 127, 0, 127, 60)}));
  const auto packed = ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "write",
                               (folder / "i.nki").string(), (folder / "i.xml").string(), "7FA89012", "le"});
  EXPECT_EQ(packed.exitCode, 0) << packed.err;
  return folder / "i.nki";
}

}  // namespace

// The Cancel button pressed while the samples are pooled, answered No: each conversion ends as cancelled
// for its caller (failed, and cancelPressed), with no .gig or temporary file and its status level closed.
TEST_F(SoftToGiga, TheCancelButtonWhileTheSamplesArePooledEndsTheConversionAsCancelled) {
  using Convert = int32_t (*)(const std::string&, const std::string&, GigaConversionRun&, bool);
  // The makers are std::function because the EXS24 one captures the fixture to call MakeKit. The
  // converters are plain function pointers, which a lambda without captures can also become.
  struct Row {
    const char* name;
    std::function<fs::path(const fs::path&)> make;
    Convert convert;
  };
  const Row rows[] = {
      {"EXS24", [this](const fs::path& f) { return MakeKit(f, {}); },
       [](const std::string& s, const std::string& d, GigaConversionRun& r, bool show) {
         // EXSToGigasampler has a further optional parameter for temporary files, so its address
         // does not fit the Convert type. This wrapper calls it with that default, while the other
         // two converters fit as they are.
         return EXSToGigasampler(s, d, r, show);
       }},
      {"HALion", MakeHalionProgram, HALionToGigasampler},
      {"Kontakt", MakeKontaktInstrument, KontaktToGigasampler},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path src = dir_ / row.name / "src", out = dir_ / row.name / "out";
    // Each format gets its own output folder, so a file left there can be put down to that one
    // conversion.
    fs::create_directories(src);
    fs::create_directories(out);
    const fs::path source = row.make(src);
    ScriptedPrompter script;
    // Answering No to the pause question is what ends the conversion. One answer is scripted, so a
    // second question would surface as UnexpectedPrompt below.
    script.ExpectMessage("Bulk translation paused", kNo);
    CancelAtFirstSample sink;
    script.SetStatusSink(&sink);
    PrompterAsker asker(script);
    GigaConversionRun run(asker);
    int32_t result = 0;
    try {
      // The last argument is true here, unlike in the other tests, because the sink needs the
      // status texts in order to press Cancel.
      result = row.convert(source.string(), out.string() + "/", run, true);
    } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
      ADD_FAILURE() << e.what();  // the conversion went on past the Cancel
    } catch (const Cancelled&) {
      ADD_FAILURE() << "the Cancel left the conversion as an exception";
    }
    // The cancel flag is global and would otherwise carry over to the next row. It is lowered
    // after the try block, so this happens whichever way the conversion ended.
    SetCancelFlag(false);
    EXPECT_TRUE(sink.pressed);
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(result, kGigaFailed);
    EXPECT_TRUE(run.cancelPressed);
    EXPECT_TRUE(run.written.empty());
    // gtest evaluates the streamed part on a failure alone, and then the folder has at least one
    // entry, so the iterator may be dereferenced.
    EXPECT_TRUE(fs::is_empty(out)) << fs::directory_iterator(out)->path();
    // A count of zero shows that each status level opened by the conversion was closed again on
    // the way out.
    EXPECT_EQ(StatusNestingCount(), 0);
  }
}

TEST_F(SoftToGiga, GigaConvertTakesEXSInstruments) {
  // Goes through the command line tool instead of calling the converter, which shows that an .exs
  // source is recognised there and needs no question when its samples are in place.
  const fs::path exs = MakeKit(dir_ / "src", {});
  fs::create_directories(dir_ / "out");
  const auto r = ts::Probe({"giga-convert", exs.string(), "--dest", (dir_ / "out").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\"result\":2"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"asked\":[]"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "kit.gig"));
}

}  // namespace

namespace {

// An EXS24 instrument playing a 24-bit sample: by default the wave keeps its 24 bits (and its data), with
// GigaDither 1 it is made 16-bit; the frame count stays, as libgig reads the file back.
TEST_F(SoftToGiga, EXSWavesKeepTheir24BitsUnlessGigaDitherAsks) {
  BatchPrompter batch;
  const fs::path folder = dir_ / "kit24";
  const fs::path exs = MakeKit(folder, {});
  const fs::path kick = folder / "Kick.wav", wide = folder / "Kick24.wav";
  // sox cannot read and write the same file in one go, so the wider copy gets its own name first
  // and then replaces Kick.wav. The instrument's reference stays valid, while Snare.wav remains
  // 16-bit for comparison.
  ASSERT_EQ(ts::Run({"sox", kick.string(), "-b", "24", wide.string()}).exitCode, 0);
  fs::rename(wide, kick);
  // soxi ends its output with a line break, which is why one is added to the frame count when the
  // two are compared below.
  const std::string frames = ts::Run({"soxi", "-s", kick.string()}).out;
  struct Case {
    const char* dither;  // "" leaves the setting at its default
    int bits;
  };
  // The order matters: the default can be tested only before a value has been saved, so it comes
  // first. The last case goes from 1 back to 0 to show that the setting is read anew for each
  // conversion.
  for (const Case& c : {Case{"", 24}, Case{"1", 16}, Case{"0", 24}}) {
    SCOPED_TRACE(std::string("GigaDither ") + c.dither);
    if (*c.dither) SaveOption("GigaDither", c.dither);
    const fs::path out = dir_ / (std::string("out24-") + c.dither);
    fs::create_directories(out);
    PrompterAsker asker(batch);
    GigaConversionRun run(asker);
    ASSERT_EQ(EXSToGigasampler(exs.string(), out.string() + "/", run, false), kGigaDone) << run.error;
    const std::string lines = Readback(out / "kit.gig");
    if (lines.empty()) GTEST_SKIP() << "no libgig readback";
    const auto kickLine = LinesWith(lines, "\"name\": \"Kick.wav\"");
    ASSERT_EQ(kickLine.size(), 1u) << lines;
    EXPECT_EQ(Field(kickLine[0], "bits"), c.bits) << kickLine[0];
    EXPECT_EQ(std::to_string(Field(kickLine[0], "frames")) + "\n", frames) << kickLine[0];
    const auto snare = LinesWith(lines, "\"name\": \"Snare.wav\"");
    ASSERT_EQ(snare.size(), 1u);
    EXPECT_EQ(Field(snare[0], "bits"), 16);  // a 16-bit sample stays as it is
    // The kept wave is the sample's own data (the fade-out of unlooped ends leaves 24-bit waves alone),
    // as gigextract takes it out.
    if (c.bits == 24 && ts::HaveTool("gigextract")) {
      // The extracted files go into a folder of their own, so that the search by name does not
      // meet other files.
      const fs::path x = out / "x";
      fs::create_directories(x);
      ASSERT_EQ(ts::Run({"gigextract", (out / "kit.gig").string(), x.string()}).exitCode, 0);
      fs::path got;
      for (const auto& e : fs::directory_iterator(x))
        if (e.path().filename().string().find("Kick") != std::string::npos) got = e.path();
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(WavData(got), WavData(kick));
    }
  }
  SaveOption("GigaDither", "0");
}

}  // namespace

// A conversion's boxes go to the Asker its caller handed in, with their texts, buttons and titles.
TEST_F(SoftToGiga, TheBoxesOfAFailedConversionGoToTheRunsAsker) {
  const fs::path exs = MakeKit(dir_ / "src", {});
  std::vector<uint8_t> b = ts::ReadBytes(exs);
  // The same cut as in the damaged instrument test, inside the first zone. Here it serves to bring
  // up the error box.
  b.resize(300);
  ts::WriteBytes(exs, b);
  const fs::path fxp = dir_ / "src" / "odd.fxp";
  ts::WriteBytes(fxp, std::vector<uint8_t>(512, 7));
  struct Case {
    fs::path source;
    bool exs;
    std::string text, title;
    int flags;
  } cases[] = {
      {exs, true, "There was an error converting", "Translation Error", kOKOnly | kCritical},
      {fxp, false, "This may be a corrupted HALion file. Please check your file.", "Velunor", kOKOnly},
  };
  for (const Case& c : cases) {
    // The recording asker is handed to the run directly, without a prompter between them, so it
    // receives the text, title and flags just as the conversion passed them.
    rolandtest::RecordingAsker asker;
    GigaConversionRun run(asker);
    const std::string folder = (dir_ / "src").string();
    EXPECT_EQ(c.exs ? EXSToGigasampler(c.source.string(), folder, run, false)
                    : HALionToGigasampler(c.source.string(), folder, run, false),
              kGigaFailed)
        << c.source;
    // This is fatal because the checks below read asked[0], which must exist. Exactly one entry
    // also means that a failure is not reported twice.
    ASSERT_EQ(asker.asked.size(), 1u) << c.source;
    // rfind with position 0 can match at the start of the text and nowhere else, so this is a
    // prefix test. What follows the expected words may vary.
    EXPECT_EQ(asker.asked[0].text.rfind(c.text, 0), 0u) << asker.asked[0].text;
    EXPECT_EQ(asker.asked[0].title, c.title);
    EXPECT_EQ(asker.asked[0].flags, c.flags);
  }
  for (const auto& e : fs::directory_iterator(dir_ / "src")) EXPECT_NE(e.path().extension(), ".gig") << e.path();
}
