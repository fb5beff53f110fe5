// The .gig writer: a whole file built in the writer's order from waves made here (one stereo, one
// looped), checked structurally, by libgig's gigdump (including its CRC check), and for the finishing
// steps (fade-out of unlooped waves, alerts, numbering, removal of unused waves, silence stripping).
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cmath>
#include <filesystem>

#include "formats/giga/gigartic.h"
#include "formats/giga/gigpool.h"
#include "formats/giga/gigread.h"
#include "formats/giga/gigwrite.h"
#include "foundation/fileedit.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "samples/gigstrip.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using namespace velunor::giga;
using testsupport::TempDir;

namespace {

// Builds .gig files from synthetic tones and checks the bytes, the waves read back and the files
// left on disk. A WaveSpec describes one tone; MakePool turns a list of them into a temporary pool
// file and an offset table, Region and Instrument append records to the .gig, and FinishGigaFile
// joins the two. The order is fixed: header first, then instruments, then the pool. Settings, the
// template path and the strip object are shared state that influences the writer, so the tests set
// them before writing.
struct WaveSpec {
  std::string name;
  int channels;
  int rate;
  int frames;
  int loopStart = -1;  // -1: no loop
  int loopEnd = 0;
  int silentLead = 0;  // zero frames before the tone
};

// The buffer starts as zeros, so the silent lead needs no writing. The | 1 makes each tone sample
// odd and thus nonzero, even where the sine is 0, so the silence ends exactly at silentLead. Each
// channel has its own frequency, which would expose swapped channels.
ByteBuffer ToneData(const WaveSpec& w) {
  ByteBuffer d(static_cast<size_t>(w.frames * w.channels * 2));
  for (int f = w.silentLead; f < w.frames; ++f)
    for (int c = 0; c < w.channels; ++c)
      PutLE(d, (int64_t{f} * w.channels + c) * 2, static_cast<int>(8000 * std::sin(f * 0.05 * (c + 1))) | 1, 2);
  return d;
}

class GigWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  }
  // The template path and the strip object live outside the fixture, so both are put back before
  // another test runs.
  void TearDown() override {
    ResetGigaStrip();
    SetTemplateFilePath({});
  }

  // Writes the waves into a pool file; returns the table.
  ByteBuffer MakePool(const std::vector<WaveSpec>& waves) {
    // The table starts as a 16-byte header, with its count at 12 and the 4-byte wave offsets from
    // 16 on. AddGigaPoolSample is given the same table and position for each wave, so the pool
    // index follows the order of the list.
    ByteBuffer trailerTemplate, table(16);
    InitGigaSamplePool(trailerTemplate, table);
    UniqueFd fd = OpenOrThrow(pool_, O_RDWR | O_CREAT | O_TRUNC, "test");
    int64_t position = 1;
    for (const auto& w : waves) {
      ByteBuffer data = ToneData(w);
      ByteBuffer head = MakeGigaWaveHead(static_cast<int64_t>(data.size()));
      SetGigaWaveFormat(head, w.channels, w.rate);
      SetGigaSampleName(head, w.name);
      // Each wave gets a fresh copy of the template, otherwise the loop fields of a looped wave
      // would carry over to the next one.
      ByteBuffer trailer = trailerTemplate;
      // The sample period in nanoseconds, cut to a whole number: 44100 Hz gives 22675.
      PutLE(trailer, 16, 1000000000 / w.rate);
      if (w.loopStart >= 0) {
        trailer[36] = 1;
        PutLE(trailer, 52, w.loopStart);
        PutLE(trailer, 56, w.loopEnd);
      }
      AddGigaPoolSample(asker_, fd.get(), table, position, head, data, trailer);
    }
    return table;
  }

  // One region over keys lo..hi playing pool wave index (two sub-regions, left and right, for stereo).
  static ByteBuffer Region(int lo, int hi, int index, int indexRight, bool looped, const WaveSpec& w,
                           int32_t attack, int32_t release) {
    // EXPECT is used because ASSERT needs a function that returns void.
    ByteBuffer head, sub;
    EXPECT_GE(GetTemplate(head, "GPRG"), 0);
    EXPECT_GE(GetTemplate(sub, "GSRG"), 0);
    // A right index of 0 or more selects stereo, which adds a second sub-region and a one-bit
    // dimension of type 128 at bit 0.
    const int n = indexRight >= 0 ? 2 : 1;
    PutLE(head, 20, lo, 2);
    PutLE(head, 22, hi, 2);
    PutLE(head, 104, n);
    if (n == 2) {
      head[108] = 128;
      head[109] = 1;
      head[110] = 0;
      head[111] = 1;
    }
    // The slots at 148 and 152 name the wave of each sub-region, and 92 repeats the first index.
    // Code that redirects a region has to change them together.
    PutLE(head, 148, index);
    if (n == 2) PutLE(head, 152, indexRight);
    PutLE(head, 92, index);
    // The list size covers its 4-byte type and 204 bytes per sub-region: 208 for mono, 412 for
    // stereo.
    PutLE(head, 280, 4 + 204 * n);
    sub[24] = 60;
    if (looped) {
      sub[36] = 1;
      PutLE(sub, 48, w.loopStart);
      // The record stores a loop length while WaveSpec has an inclusive end, hence the + 1: 1000
      // to 2499 gives 1500 frames.
      PutLE(sub, 52, w.loopEnd - w.loopStart + 1);
    }
    PutLE(sub, 92, attack);
    PutLE(sub, 104, release);
    // Copies the note and loop fields from the sub-region into the region head so that both agree.
    // It has to come after those fields are set.
    head.Write(32, sub.View(12, 44));
    ByteBuffer r = head;
    for (int k = 0; k < n; ++k) r.append(sub);
    const uint8_t tail[30] = {'L', 'I', 'S', 'T', 4, 0, 0, 0, '3', 'd', 'n', 'l', '3', 'd', 'd', 'p',
                              10, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    r.append(std::span<const uint8_t>(tail, 30));
    // The size is known only once the sub-regions and the tail are in place. A mono region has 288
    // + 204 + 30 = 522 bytes and stores 514.
    PutLE(r, 4, static_cast<int64_t>(r.size()) - 8);
    return r;
  }

  // The offset returned by AppendGigaInstrument is handed to FinishGigaInstrument once the regions
  // have been appended. The region count passed there must match the records written in between.
  void Instrument(const std::string& name, const std::vector<ByteBuffer>& regions) {
    const int64_t at = AppendGigaInstrument(gig_, name);
    AppendGigaRegionList(gig_);
    for (const auto& r : regions) ASSERT_TRUE(AppendBytesToFile(testsupport::FixtureAsker(), gig_.string(), r));
    FinishGigaInstrument(gig_, at, static_cast<int32_t>(regions.size()), 2, 0, true);
  }

  // Two instruments over a mono, a stereo and a looped mono wave.
  void WriteStandardFile(Prompter& prompter, const std::vector<WaveSpec>& waves, const std::string& alerts = "") {
    GigaInfo info;
    InitGigaInfo(info, "Test Set");
    WriteGigaHeader(gig_, info);
    ByteBuffer table = MakePool(waves);
    // The regions refer to waves 0, 1 and 2 by their place in the list, so callers must pass at
    // least three. The stereo region names wave 1 for both sides.
    Instrument("Piano", {Region(0, 59, 0, -1, false, waves[0], kNoTime, 0),
                         Region(60, 127, 1, 1, false, waves[1], kNoTime, 0)});
    Instrument("Strings", {Region(0, 127, 2, -1, true, waves[2], 0, 0)});
    PrompterAsker asker(prompter);
    finished_ = FinishGigaFile(asker, gig_, {}, table, pool_, alerts, true);
  }

  static std::vector<WaveSpec> StandardWaves() {
    return {{"Mono Hit", 1, 44100, 2000}, {"Stereo Pad", 2, 48000, 1500}, {"Looped Flute", 1, 22050, 3000, 1000, 2499}};
  }

  // Goes from the index through the offset table to the wave. Table offsets count from the start
  // of the pool, so poolStart is added.
  ByteBuffer WaveData(int i) {
    GigFile f(gig_.string());
    const GigaPoolTables t = ReadGigaPoolTables(f);
    return ReadGigaWaveData(f, ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i)));
  }

  testsupport::ScopedHome home_;
  TempDir dir_;
  fs::path gig_ = dir_ / "out.gig";
  fs::path pool_ = dir_ / "pool.tmp";
  // The asker the pool entries and region records are written for (their status goes nowhere).
  BatchPrompter askerPrompter_;
  PrompterAsker asker_{askerPrompter_};
  bool finished_ = false;
};

TEST_F(GigWriter, WholeFileLayoutAndLibgigReadback) {
  BatchPrompter batch;
  SaveOption("NonLoopedFadeOut", "0");
  const auto waves = StandardWaves();
  WriteStandardFile(batch, waves);
  ASSERT_TRUE(finished_);
  EXPECT_FALSE(fs::exists(pool_));
  const auto bytes = testsupport::ReadBytes(gig_);
  ByteBuffer b{std::vector<uint8_t>(bytes)};
  EXPECT_EQ(static_cast<int64_t>(static_cast<uint32_t>(GetLE(b, 4))), static_cast<int64_t>(b.size()) - 8);
  // The instrument list ends where the sample group list begins; the first instrument's sizes.
  const int64_t gri = 3420 + static_cast<uint32_t>(GetLE(b, 3416));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + gri + 8, 4), "3gri");
  EXPECT_EQ(GetLE(b, 3384), 2);
  // The region list starts 160 bytes into the instrument and has its size at 164. With S as the
  // instrument's size field, the list ends at 160 + 8 + S - 192 = S - 24, which leaves 32 bytes of
  // the S + 8 for what follows it.
  EXPECT_EQ(GetLE(b, 3424 + 164), GetLE(b, 3424 + 4) - 192);
  // Regions: 288 + 204 n + 30 bytes.
  EXPECT_EQ(GetLE(b, 3424 + 172 + 4) + 8, 288 + 204 + 30);

  const auto layout = testsupport::Run({"python3", (testsupport::FixturesDir() / "gig_layout.py").string(), gig_.string()});
  EXPECT_EQ(layout.exitCode, 0) << layout.out << layout.err;

  // The skip comes after the structural checks, so those still run without gigtools. The PCM
  // comparison at the end is skipped along with the dump.
  if (!testsupport::HaveTool("gigdump")) GTEST_SKIP() << "gigtools is not installed";
  const auto dump = testsupport::Run({"gigdump", gig_.string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  for (const char* s : {"Mono Hit", "Stereo Pad", "Looped Flute", "Piano", "Strings"})
    EXPECT_NE(dump.out.find(s), std::string::npos) << s << "\n" << dump.out;
  const auto verify = testsupport::Run({"gigdump", "--verify", gig_.string()});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;

  // The pool holds the input PCM unchanged with the fade-out off.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(WaveData(i).span().size(), ToneData(waves[static_cast<size_t>(i)]).size());
  EXPECT_TRUE(std::ranges::equal(WaveData(1).span(), ToneData(waves[1]).span()));
}

TEST_F(GigWriter, FadeOutTouchesOnlyUnloopedWaveEnds) {
  BatchPrompter batch;
  const auto waves = StandardWaves();
  WriteStandardFile(batch, waves);
  ASSERT_TRUE(finished_);
  for (int i = 0; i < 3; ++i) {
    const ByteBuffer in = ToneData(waves[static_cast<size_t>(i)]);
    const ByteBuffer out = WaveData(i);
    ASSERT_EQ(in.size(), out.size());
    // The last 32 bytes per channel are 16 frames of 16-bit samples: 32 bytes for mono, 64 for
    // stereo.
    const int64_t tail = int64_t{waves[static_cast<size_t>(i)].channels} * 32;
    const int64_t head = static_cast<int64_t>(in.size()) - tail;
    EXPECT_TRUE(std::ranges::equal(in.View(0, head), out.View(0, head))) << i;
    // Only wave 2 is looped, so its tail must be unchanged, while the tails of the other two must
    // differ from the input.
    EXPECT_EQ(std::ranges::equal(in.View(head, tail), out.View(head, tail)), i == 2) << i;
  }
}

TEST_F(GigWriter, RejectedAlertsLeaveNothingBehind) {
  ScriptedPrompter p;
  // Answering no to the alert has to remove the half-built .gig as well as the pool file.
  p.ExpectMessage("Too many Layers", kNo);
  WriteStandardFile(p, StandardWaves(), "Too many Layers: 9 at C3-C4\r\n");
  EXPECT_FALSE(finished_);
  EXPECT_FALSE(fs::exists(gig_));
  EXPECT_FALSE(fs::exists(pool_));
}

TEST_F(GigWriter, NumberedInstrumentsWrapIntoBankOne) {
  GigaInfo info;
  InitGigaInfo(info, "Banks");
  WriteGigaHeader(gig_, info);
  {
    // Puts a count of 128 straight into the header, so that the next instrument is numbered as the
    // 129th without writing 128 others.
    UniqueFd fd = OpenOrThrow(gig_, O_RDWR, "test");
    ByteBuffer n(4);
    PutLE(n, 0, 128);
    WriteAt(fd.get(), n.data(), 4, kGigaColhCount, "test");
  }
  const int64_t at = AppendGigaInstrument(gig_, "Number 129");
  AppendGigaRegionList(gig_);
  FinishGigaInstrument(gig_, at, 0, 2, -12, true);
  const int64_t own = AppendGigaInstrument(gig_, "Own Number");
  AppendGigaRegionList(gig_);
  FinishGigaInstrument(gig_, own, 0, 12, 0, true, 5);
  ByteBuffer b{testsupport::ReadBytes(gig_)};
  // Counted from zero the instrument is number 128, which gives bank 1 and program 0. The second
  // one passes its own number 5 and lands in bank 0.
  EXPECT_EQ(GetLE(b, at + 152, 2), 1);
  EXPECT_EQ(GetLE(b, at + 156, 2), 0);
  EXPECT_EQ(GetLE(b, own + 152, 2), 0);
  EXPECT_EQ(GetLE(b, own + 156, 2), 5);
  EXPECT_EQ(GetLE(b, kGigaColhCount), 130);
  // The instrument ends with 32 bytes after its region list, so this field is found by going back
  // from the start of the next instrument.
  EXPECT_EQ(GetLE(b, own - 32 + 26, 2), -12);  // the first instrument's GMID fine tune
  // The distance between the two instruments is the first one's full length, and the size field
  // leaves out its 8-byte header.
  EXPECT_EQ(GetLE(b, at + 4), own - at - 8);
}

TEST_F(GigWriter, HeadTextsAndCommentTags) {
  GigaInfo info;
  InitGigaInfo(info, "Named");
  info.IENG = "someone";
  ByteBuffer h = BuildGigaHeader(info);
  ASSERT_EQ(h.size(), 3424u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()) + 2416, 5), "Named");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()) + 1872, 7), "someone");
  EXPECT_EQ(h[32], ' ');
  EXPECT_EQ(h[32 + 255], ' ');
  ASSERT_EQ(info.ICRD.size(), 10u);
  EXPECT_EQ(info.ICRD[4], '-');

  // The same info is built again with the comment tags on, so any difference in the texts comes
  // from the saved options.
  SaveOption("IncludeCommentTags", "1", "Comment Tags");
  SaveOption("Comments", std::string(200, 'c'), "Comment Tags");
  SaveOption("Artist", std::string(200, 'a'), "Comment Tags");
  h = BuildGigaHeader(info);
  EXPECT_EQ(h[568 + 199], 'c');
  // The artist text starts at 296 and is cut to 128 characters, so its last one is at 423 and the
  // next tag can begin at 424. The 200 characters of the comment fit whole.
  EXPECT_EQ(h[296 + 127], 'a');
  EXPECT_EQ(GetLE(h, 424, 1), 'I');  // the ICMS tag right after the cut artist text
  EXPECT_EQ(h[1872], 0);             // IENG from the (empty) Engineer value
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.data()) + 2416, 5), "Named");
}

TEST_F(GigWriter, RemovingUnusedWaves) {
  BatchPrompter batch;
  SaveOption("NonLoopedFadeOut", "0");
  auto waves = StandardWaves();
  // No region plays this wave, which gets index 3, until the edit below points the second region
  // at it.
  waves.push_back({"Never Played", 1, 44100, 500});
  WriteStandardFile(batch, waves);
  ASSERT_TRUE(finished_);
  // Move the first instrument's regions onto waves 0 and 3 so that wave 1 is unused.
  {
    ByteBuffer b{testsupport::ReadBytes(gig_)};
    // Skips the first instrument's 172 bytes and the 522 bytes of its first region to reach the
    // stereo region.
    const int64_t r2 = 3424 + 172 + 288 + 204 + 30;
    PutLE(b, r2 + 148, 3);
    PutLE(b, r2 + 152, 3);
    PutLE(b, r2 + 92, 3);
    testsupport::WriteBytes(gig_, std::vector<uint8_t>(b.data(), b.data() + b.size()));
  }
  PrompterAsker asker(batch);
  EXPECT_EQ(RemoveUnusedGigaSamples(asker, gig_.string()), 1);
  GigFile f(gig_.string());
  const GigaPoolTables t = ReadGigaPoolTables(f);
  ASSERT_EQ(t.count, 3);
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) names.push_back(ReadGigaWave(f, t.poolStart + GetGigaPoolOffset(t, i)).name);
  // The remaining waves keep their order. With wave 1 gone, the former waves 2 and 3 move down to
  // 1 and 2.
  EXPECT_EQ(names, (std::vector<std::string>{"Mono Hit", "Looped Flute", "Never Played"}));
  ByteBuffer b{testsupport::ReadBytes(gig_)};
  EXPECT_EQ(GetLE(b, 3424 + 172 + 288 + 204 + 30 + 148), 2);  // renumbered to the wave's new index
  EXPECT_EQ(static_cast<int64_t>(static_cast<uint32_t>(GetLE(b, 4))), static_cast<int64_t>(b.size()) - 8);
  const auto layout = testsupport::Run({"python3", (testsupport::FixturesDir() / "gig_layout.py").string(), gig_.string()});
  EXPECT_EQ(layout.exitCode, 0) << layout.out << layout.err;
  if (testsupport::HaveTool("gigdump")) {
    const auto verify = testsupport::Run({"gigdump", "--verify", gig_.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  }

  // All used now: nothing changes and no temporary file is left.
  const std::string before = testsupport::Sha256(gig_);
  const auto purge = testsupport::Probe({"giga-purge", gig_.string()});
  EXPECT_EQ(purge.exitCode, 0) << purge.err;
  EXPECT_NE(purge.out.find("\"removed\": 0"), std::string::npos) << purge.out;
  EXPECT_EQ(testsupport::Sha256(gig_), before);
  // The .gig must be the only entry left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(GigWriter, FineTuneSitsAtUnityPlusCents) {
  ByteBuffer trailer(80);
  for (int c : {-99, -70, -50, -30, 0, 30, 50, 70, 99, 130, -130}) {
    // The call may move the note as well as the fraction, so the note is reset before each value.
    trailer[20] = 60;
    SetGigaSampleFineTune(trailer, c);
    // The 32-bit fraction counts upwards from the note. For -30 cents the target is 5970, which
    // takes note 59 and a fraction of 0.7, and 130 cents needs note 61 and 0.3.
    const double pitch = trailer[20] * 100.0 + static_cast<uint32_t>(GetLE(trailer, 24)) * 100.0 / 4294967296.0;
    EXPECT_NEAR(pitch, 6000 + c, 0.01) << c;
  }
  trailer[20] = 60;
  SetGigaSampleFineTune(trailer, 50);
  EXPECT_EQ(static_cast<uint32_t>(GetLE(trailer, 24)), 0x80000000u);
}

TEST_F(GigWriter, BlankWavesAndVersions) {
  ByteBuffer trailer, table(16);
  InitGigaSamplePool(trailer, table);
  fs::remove(pool_);
  uint32_t blanks = 0;
  // Index 0 would read as "not written": a first wave takes it.
  {
    UniqueFd fd = OpenOrThrow(pool_, O_RDWR | O_CREAT | O_TRUNC, "test");
    int64_t pos = 1;
    WaveSpec w{"Flute C3", 1, 44100, 100};
    ByteBuffer data = ToneData(w), head = MakeGigaWaveHead(200);
    SetGigaWaveFormat(head, 1, 44100);
    SetGigaSampleName(head, w.name);
    ByteBuffer t = trailer;
    AddGigaPoolSample(asker_, fd.get(), table, pos, head, data, t);
  }
  AddGigaBlankSample(pool_.string(), table, blanks, 2);
  AddGigaBlankSample(pool_.string(), table, blanks, 3);
  AddGigaBlankSample(pool_.string(), table, blanks, 1);
  AddGigaBlankSample(pool_.string(), table, blanks, 1);
  // Four requests for blanks add only two waves, so a blank is used again once it exists. The
  // packed value holds index 2 in its upper 16 bits and index 1 in the lower.
  EXPECT_EQ(GetLE(table, 12), 3);
  EXPECT_EQ(blanks, (2u << 16) | 1u);
  std::vector<int32_t> versions(8, 0);
  int32_t index = 0;
  // The index is both input and output: mono wave 0 goes in and its new stereo version 3 comes
  // out, which is also noted in versions[0].
  MakeGigaStereoOrMonoVersion(versions, index, table, pool_.string());
  EXPECT_EQ(index, 3);
  EXPECT_EQ(versions[0], 3);
  index = 3;
  MakeGigaStereoOrMonoVersion(versions, index, table, pool_.string());
  // Going from stereo to mono adds two waves, 4 and 5, and returns the first. The count rises from
  // 4 to 6.
  EXPECT_EQ(index, 4);
  EXPECT_EQ(GetLE(table, 12), 6);
  GigFile f(pool_.string());
  std::vector<std::string> names;
  std::vector<int32_t> channels;
  for (int i = 0; i < 6; ++i) {
    const GigaWave w = ReadGigaWave(f, static_cast<uint32_t>(GetLE(table, 16 + 4 * i)));
    names.push_back(w.name);
    channels.push_back(w.channels);
    // The source has 100 mono frames, or 200 bytes. Its stereo version doubles that, and each mono
    // version made from it is back at 200.
    EXPECT_EQ(w.dataSize, i == 3 ? 400 : i == 1 ? 256 : i == 2 ? 512 : 200) << i;
  }
  EXPECT_EQ(names[1], "zz" + std::string(40, '-') + "zz");
  EXPECT_EQ(names[3], "Flute C3 (stereo version)");
  EXPECT_EQ(names[4], "Flute C3 (stereo version)-L (mono version)");
  EXPECT_EQ(channels, (std::vector<int32_t>{1, 1, 2, 2, 1, 1}));
}

TEST_F(GigWriter, SilenceStrippingMovesTheLoop) {
  CStripGiga strip;
  EXPECT_FALSE(strip.Enabled());
  SaveOption("ClipLeadingSamples", "1");
  EXPECT_TRUE(strip.Enabled());
  SaveOption("ClipLeadingSamples", "0");
  EXPECT_TRUE(strip.Enabled());  // stays on for the object's life

  // The pool strips with the conversion's strip object, switched on the same way.
  ResetGigaStrip();
  SaveOption("ClipLeadingSamples", "1");
  EXPECT_TRUE(ConversionGigaStrip().Enabled());
  SaveOption("ClipLeadingSamples", "0");
  const std::vector<WaveSpec> waves = {{"Silent Lead", 1, 44100, 1000, 300, 800, 100},
                                       {"Unlooped", 1, 44100, 1000, -1, 0, 100}};
  ByteBuffer table = MakePool(waves);
  GigFile f(pool_.string());
  const GigaWave looped = ReadGigaWave(f, 0);
  // 100 silent frames of 1000 are cut, which leaves 900 frames of 2 bytes. The loop moves by the
  // same 100, from 300 and 800 to 200 and 700.
  EXPECT_EQ(looped.dataSize, 900 * 2);
  EXPECT_EQ(looped.loopCount, 1);
  EXPECT_EQ(looped.loopStart, 200);
  EXPECT_EQ(looped.loopEnd, 700);
  // The second table entry is at 16 + 4 = 20.
  const GigaWave plain = ReadGigaWave(f, static_cast<uint32_t>(GetLE(table, 20)));
  EXPECT_EQ(plain.dataSize, 900 * 2);
  EXPECT_EQ(plain.loopCount, 0);
}

TEST_F(GigWriter, MissingTemplateIsNamed) {
  SetTemplateFilePath(dir_ / "none.dat");
  try {
    // With no template file the call must throw, and the message has to contain the tag of the
    // template it wanted.
    AppendGigaInstrument((dir_ / "x.gig").string(), "x");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("GINS"), std::string::npos);
  }
}

TEST_F(GigWriter, AdjustName) {
  // The buffer is a 4-byte length followed by 40 bytes of room for the name, which is why the
  // calls pass offset 4.
  ByteBuffer b(4 + 40);
  PutLE(b, 0, 40);
  const std::string shortName = "A name of 27 characters ok.";
  ASSERT_EQ(shortName.size(), 27u);
  BatchPrompter prompter;
  PrompterAsker batch(prompter);
  // 27 characters is the longest name accepted as it stands, so nothing changes and the result is
  // false.
  EXPECT_FALSE(AdjustGigaName(batch, b, 4, shortName, {}, 0));
  // The replacement ignores case: "piano" matches "Piano" and becomes "Pno". A pair that matches
  // nothing, as with "organ" below, gives false.
  EXPECT_TRUE(AdjustGigaName(batch, b, 4, "Grand Piano", {"piano", "Pno"}, 1));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 4), "Grand Pno");
  EXPECT_FALSE(AdjustGigaName(batch, b, 4, "Grand Piano", {"organ", "Org"}, 1));
  ScriptedPrompter p;
  p.ExpectInput("greater that 27", std::string("Short"));
  PrompterAsker asker(p);
  // 30 characters are over the limit, so a shorter name is asked for and the answer is written.
  // Reading back exactly "Short" shows that nothing of the longer "Grand Pno" remains visible
  // after it.
  EXPECT_TRUE(AdjustGigaName(asker, b, 4, std::string(30, 'x'), {}, 0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()) + 4), "Short");
}

}  // namespace
