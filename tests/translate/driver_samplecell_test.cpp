// SampleCell instruments and banks through their driver: parts by MIDI channel, the key map spread into
// rectangles, the zone values of the key-sample and split records, the instrument's settings and its
// modulation matrix; and an instrument through the probe into a Fantom archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "driver_recorder.h"
#include "formats/samplecell/samplecell.h"
#include "foundation/files.h"
#include "foundation/filetype_codes.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "support/test_support.h"
#include "translate/drivers.h"
#include "translation_probe.h"
#include "zones/zone_samplecell.h"
#include "support/services_fixture.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

std::string Script() { return (testsupport::FixturesDir() / "make_samplecell.py").string(); }

void Put16(ByteBuffer& b, int64_t at, int32_t v) {
  b[at] = static_cast<uint8_t>((v >> 8) & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v & 0xFF);
}
void Put32(ByteBuffer& b, int64_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>((static_cast<uint32_t>(v) >> (24 - 8 * i)) & 0xFF);
}
int64_t ChunkAt(const ByteBuffer& b, const char* tag) {
  for (int64_t at = 12; at + 8 <= static_cast<int64_t>(b.size()); at += GetDWordBE(b, at + 4) + 8)
    if (b.Slice(at, 4).ToString() == tag) return at;
  return -1;
}

// The instrument settings a test sets: everything past the GenP chunk's own bytes up to the matrix's end
// is cleared, the key window opened and the matrix emptied.
struct Settings {
  int32_t tune = 63, volume = 99, pan = 99, cutoff = 240, bend = 2;
  int32_t sampleTune = 0, splitLevel = 99, direction = 0, startFraction = 0, root = 60;
  int32_t start = 0, end = 10000, loops = 1;
  std::vector<std::array<int32_t, 3>> matrix;  // source, destination, amount
};

// An instrument of one sample (FILP identifier id) spanning every key, as its "FORM" bytes.
ByteBuffer Instrument(const fs::path& dir, const std::string& sample, const std::string& type, int32_t id,
                      const Settings& s) {
  const fs::path file = dir / (sample + ".ins");
  const auto r = testsupport::Run({"python3", Script(), "instrument", file.string(), "--samples", sample, "--ids",
                                   std::to_string(id), "--types", type});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ByteBuffer b;
  EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), file.string(), b), 0);
  const int64_t G = ChunkAt(b, "GenP");
  b.resize(static_cast<size_t>(std::max<int64_t>(static_cast<int64_t>(b.size()), G + kSampleCellGenPSpan)));
  Put32(b, 4, static_cast<int32_t>(b.size()) - 8);
  for (int64_t i = G + 8; i < G + kSampleCellGenPSpan; ++i) b[i] = 0;
  Put16(b, G + 14, 127);
  Put16(b, G + 20, s.tune);
  Put16(b, G + 46, s.pan);
  Put16(b, G + 54, s.volume);
  Put16(b, G + 60, s.bend);
  Put16(b, G + 66, s.cutoff);
  for (int i = 0; i < 20; ++i) Put16(b, G + 236 + 8 * i + 2, 18);  // unused entries
  for (size_t i = 0; i < s.matrix.size(); ++i) {
    Put16(b, G + 236 + 8 * static_cast<int64_t>(i) + 2, s.matrix[i][0]);
    Put16(b, G + 236 + 8 * static_cast<int64_t>(i) + 4, s.matrix[i][1]);
    Put16(b, G + 236 + 8 * static_cast<int64_t>(i) + 6, s.matrix[i][2]);
  }
  const int64_t K = ChunkAt(b, "KeyS") + 20, P = ChunkAt(b, "KeyP") + 14;
  Put32(b, K + 10, s.start);
  Put32(b, K + 14, s.end);
  Put16(b, K + 54, s.sampleTune);
  Put16(b, K + 56, s.loops);
  Put16(b, P, 127);  // the group's top key
  Put16(b, P + 6 + 10, s.splitLevel);
  Put16(b, P + 6 + 12, s.direction);
  Put16(b, P + 6 + 14, s.startFraction);
  Put16(b, P + 6 + 16, s.root);
  return b;
}

// A 16-bit mono AIFF made by sox; looped: with markers at 100 and 1000 and a forward sustain loop.
ByteBuffer Aiff(const fs::path& dir, const std::string& name, bool looped) {
  const fs::path f = dir / (name + ".aif");
  EXPECT_EQ(testsupport::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", f.string(), "synth", "0.1", "sine",
                              "300"})
                .exitCode,
            0);
  ByteBuffer b;
  EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), f.string(), b), 0);
  if (!looped) return b;
  const ByteBuffer mark{'M', 'A', 'R', 'K', 0, 0, 0, 18, 0, 2, 0, 1, 0, 0, 0, 100, 0, 0, 0, 2, 0, 0, 3, 0xE8, 0, 0};
  const ByteBuffer inst{'I', 'N', 'S', 'T', 0, 0, 0, 20, 60, 0, 0, 127, 0, 127, 0, 0, 0, 1, 0, 1, 0, 2,
                        0,   0,   0,   0,   0, 0};
  b.append(mark);
  b.append(inst);
  Put32(b, 4, static_cast<int32_t>(b.size()) - 8);
  return b;
}

// The zone's routings of the -127..127 scale with the amount.
int CountMods(const CKontaktStruct& z, int32_t amount) {
  int n = 0;
  for (const CMod& m : z.GetAllMods()) n += m.Range == 255 && m.Amt == amount;
  return n;
}

struct Part {
  std::string name;
  int32_t channel;
  ByteBuffer instrument;
};

// The image of a bank: its name, the bank chunks naming the parts (identifiers 200 on), each part's
// instrument and then the samples behind their dfID chunks.
ByteBuffer BankImage(const fs::path& dir, const std::vector<Part>& parts,
                     const std::vector<std::pair<SampleCellFileID, ByteBuffer>>& samples) {
  std::string names, types, ids;
  for (size_t i = 0; i < parts.size(); ++i) {
    names += (i ? "," : "") + parts[i].name;
    types += i ? ",SCin" : "SCin";
    ids += (i ? "," : "") + std::to_string(200 + i);
  }
  const fs::path file = dir / "bank.bin";
  const auto r = testsupport::Run({"python3", Script(), "bank", file.string(), "--instruments", names, "--types", types,
                                   "--ids", ids});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ByteBuffer bank;
  EXPECT_EQ(LoadFile(testsupport::FixtureAsker(), file.string(), bank), 0);
  const int64_t insP = ChunkAt(bank, "InsP");
  for (size_t i = 0; i < parts.size(); ++i) Put16(bank, insP + 16 + 64 * static_cast<int64_t>(i) + 8, parts[i].channel);
  ByteBuffer image(512);
  const std::string head = "Keys Bank";
  std::copy(head.begin(), head.end(), image.data());
  image.append(bank);
  for (size_t i = 0; i < parts.size(); ++i)
    image.append(PrependSampleCellFileID("SCin", 200 + static_cast<int64_t>(i), parts[i].name, parts[i].instrument));
  for (const auto& [id, bytes] : samples) image.append(PrependSampleCellFileID(id.type, id.identifier, id.name, bytes));
  return image;
}

class SampleCellDriver : public ::testing::Test {
 protected:
  // The program's services, in force before any recorder a test puts in front of them.
  testsupport::ScopedTranslateServices programServices_;
  int32_t Drive(ByteBuffer image, int32_t target) {
    BatchPrompter batch;
    PrompterAsker asker(batch);
    std::unique_ptr<OutputObject> out;
    dest_ = (dir_.path() / "out").string();
    fs::create_directories(dest_);
    int32_t location = -1;
    bool show = false;
    const int32_t result = SampleCellToEXS(testsupport::Drivers(asker), (dir_.path() / "Keys.ins").string(), image,
                                           dest_, location, target, out, show);
    asked_ = batch.asked();
    return result;
  }
  std::vector<std::string> asked_;
  // Bell (looped AIFF) played by part "Low" on channel 3, Pad by "High" on channel 1: a WAVE file, whose
  // image the reader keeps as AIFF data under its own type (so no AIFF data is found for it by type).
  ByteBuffer TwoChannelBank(const Settings& low = {}, const Settings& high = {}) {
    const ByteBuffer padBytes = Aiff(dir_.path(), "Pad", true);
    return BankImage(dir_.path(),
                     {{"Low", 3, Instrument(dir_.path(), "Bell", "AIFF", 100, low)},
                      {"High", 1, Instrument(dir_.path(), "Pad", "WAVE", 101, high)}},
                     {{{"AIFF", "100", 100, "Bell"}, Aiff(dir_.path(), "Bell", true)},
                      {{"WAVE", "101", 101, "Pad"}, padBytes}});
  }
  std::string dest_;
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
};

TEST_F(SampleCellDriver, PartsBecomeOneObjectPerChannelLowestChannelFirst) {
  for (const int32_t target : {305, 237}) {
    SCOPED_TRACE(target);
    drivertest::ScopedTypedRecorder rec(target);
    Settings high;
    high.tune = 0;
    ASSERT_EQ(Drive(TwoChannelBank({}, high), target), 2) << testing::PrintToString(asked_);
    ASSERT_EQ(rec.log.returned, (std::vector<std::string>{"High", "Low"}));
    ASSERT_EQ(rec.log.zones.size(), 2u);
    const CKontaktStruct& pad = rec.log.zones[0];
    const CKontaktStruct& bell = rec.log.zones[1];
    // The part's key range (21..108 in the bank) bounds the instrument's keys.
    EXPECT_EQ(bell.wInfo.LoKey, 21);
    EXPECT_EQ(bell.wInfo.HiKey, 108);
    EXPECT_EQ(bell.wInfo.LoVel, 0);
    EXPECT_EQ(bell.wInfo.HiVel, 127);
    EXPECT_EQ(bell.Master_MIDIChannel, 3);
    EXPECT_EQ(pad.Master_MIDIChannel, 1);
    // Instrument tune 63 is no detune; 0 is 63 cents flat.
    EXPECT_EQ(bell.wInfo.CoarseTune, 0);
    EXPECT_EQ(bell.wInfo.FineTune, 0);
    EXPECT_EQ(pad.wInfo.CoarseTune, 0);
    EXPECT_EQ(pad.wInfo.FineTune, -63);
    EXPECT_EQ(bell.Volume, 0);  // 99 by a split level of 99
    // The AIFF's loop; the sample without AIFF data has none.
    EXPECT_EQ(bell.wInfo.LoopType, 2);
    EXPECT_EQ(bell.wInfo.LoopEnable, 1);
    EXPECT_EQ(bell.wInfo.LS, 100);
    EXPECT_GT(bell.wInfo.LE, bell.wInfo.LS);
    EXPECT_EQ(pad.wInfo.LoopEnable, 0);
    EXPECT_EQ(pad.wInfo.numLoops, 0);
    EXPECT_EQ(pad.wInfo.LS, 0);
    EXPECT_EQ(pad.wInfo.LE, 0);
    for (const CKontaktStruct& z : rec.log.zones) EXPECT_TRUE(fs::exists(z.SampleFileName)) << z.SampleFileName;
    fs::remove_all(dest_);
  }
}

TEST_F(SampleCellDriver, SplitAndInstrumentSettingsReachTheZone) {
  struct Case {
    const char* what;
    Settings s;
    std::function<void(const CKontaktStruct&)> check;
  };
  Settings cut239, cut240, start64, reverse, clamp, merge, bend;
  cut239.cutoff = 239;
  start64.startFraction = 64;
  reverse.direction = 1;
  clamp.matrix = {{2, 1, 120}};
  merge.matrix = {{2, 1, 40}, {2, 1, 40}};
  bend.matrix = {{5, 0, 99}};
  const Case cases[] = {
      {"cutoff 239 keeps the filter", cut239, [](const CKontaktStruct& z) {
         EXPECT_EQ(z.FilterEnable, 1);
         EXPECT_EQ(z.Poles, 2);
       }},
      {"cutoff 240 is off", cut240, [](const CKontaktStruct& z) { EXPECT_EQ(z.FilterEnable, 0); }},
      {"start offset 64 of 10000 frames", start64, [](const CKontaktStruct& z) {
         EXPECT_EQ(z.wInfo.SS, 5000);
         EXPECT_EQ(z.wInfo.SE, 10000);
       }},
      {"a reverse split on a looped sample", reverse, [](const CKontaktStruct& z) { EXPECT_EQ(z.wInfo.LoopType, 7); }},
      {"an amount above 99 is 99", clamp, [](const CKontaktStruct& z) {
         EXPECT_EQ(CountMods(z, 127), 1);
       }},
      {"one source to one destination twice merges", merge, [](const CKontaktStruct& z) {
         EXPECT_EQ(CountMods(z, 2 * (40 * 127 / 99)), 1);
         EXPECT_EQ(CountMods(z, 40 * 127 / 99), 0);
       }},
      {"the wheel to the pitch sets the bend", bend, [](const CKontaktStruct& z) {
         EXPECT_EQ(z.BendUp, 13);
         EXPECT_EQ(z.BendDown, 13);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drivertest::ScopedRecorder rec;
    ASSERT_EQ(Drive(TwoChannelBank(c.s), 305), 2) << testing::PrintToString(asked_);
    ASSERT_EQ(rec.log.zones.size(), 2u);
    c.check(rec.log.zones[1]);
    fs::remove_all(dest_);
  }
}

TEST_F(SampleCellDriver, ABankWhosePartsRunPastTheImageFailsWithoutObjects) {
  drivertest::ScopedRecorder rec;
  ByteBuffer image = TwoChannelBank();
  const int64_t insP = 512 + ChunkAt(image.Slice(512, static_cast<int64_t>(image.size()) - 512), "InsP");
  Put32(image, insP + 8, 1000000);
  EXPECT_EQ(Drive(image, 305), 1);
  EXPECT_TRUE(rec.log.returned.empty());
}

// A key sample finds its sample by the name ID in the sample's dfID entry, read as a decimal number: a
// leading zero still names it, a plus sign or another number does not.
TEST_F(SampleCellDriver, AKeySampleFindsItsSampleByTheNameIdAsANumber) {
  const struct {
    const char* idText;  // two characters, in place of the "17" the bank is built with
    bool bellPlays;
  } cases[] = {{"07", true}, {"+7", false}, {"17", false}, {"7 ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.idText);
    drivertest::ScopedTypedRecorder rec(305);
    ByteBuffer image = BankImage(dir_.path(),
                                 {{"Low", 3, Instrument(dir_.path(), "Bell", "AIFF", 7, {})},
                                  {"High", 1, Instrument(dir_.path(), "Pad", "WAVE", 101, {})}},
                                 {{{"AIFF", "17", 17, "Bell"}, Aiff(dir_.path(), "Bell", false)},
                                  {{"WAVE", "101", 101, "Pad"}, Aiff(dir_.path(), "Pad", false)}});
    const std::vector<uint8_t> entry{'A', 'I', 'F', 'F', 2, '1', '7'};
    const auto at = std::search(image.data(), image.data() + image.size(), entry.begin(), entry.end());
    ASSERT_NE(at, image.data() + image.size());
    at[5] = static_cast<uint8_t>(c.idText[0]);
    at[6] = static_cast<uint8_t>(c.idText[1]);
    ASSERT_EQ(Drive(image, 305), 2) << testing::PrintToString(asked_);
    std::vector<std::string> played;
    for (const CKontaktStruct& z : rec.log.zones) played.push_back(z.wInfo.Name);
    const std::vector<std::string> expected = c.bellPlays ? std::vector<std::string>{"Pad", "Bell"}
                                                          : std::vector<std::string>{"Pad"};
    EXPECT_EQ(played, expected);
    fs::remove_all(dest_);
  }
}

// A file source that is no SampleCell file: the reader's answer ends the run before any folder is made.
TEST_F(SampleCellDriver, AFileThatIsNoInstrumentEndsTheRunAsItsReadDid) {
  drivertest::ScopedRecorder rec;
  const fs::path bad = dir_.path() / "Broken.ins";
  testsupport::WriteText(bad, "no instrument in here\n");
  BatchPrompter batch;
  PrompterAsker asker(batch);
  std::unique_ptr<OutputObject> out;
  std::string dest = (dir_.path() / "out").string();
  fs::create_directories(dest);
  ByteBuffer image;
  int32_t location = -1;
  bool show = false;
  EXPECT_EQ(SampleCellToEXS(testsupport::Drivers(asker), bad.string(), image, dest, location, 305, out, show), 1);
  EXPECT_TRUE(fs::is_empty(dest));
  EXPECT_TRUE(rec.log.returned.empty());
  EXPECT_EQ(out, nullptr);
}

TEST_F(SampleCellDriver, AnInstrumentThroughTheProbeIntoAFantomArchiveAndAnXvFolder) {
  // The sample file carries the name the instrument gives it.
  const ByteBuffer bell = Aiff(dir_.path(), "Bell", true);
  testsupport::WriteBytes(dir_.path() / "Bell", {bell.span().begin(), bell.span().end()});
  const ByteBuffer instrument = Instrument(dir_.path(), "Bell", "AIFF", 100, {});
  const fs::path ins = dir_.path() / "Keys.ins";
  testsupport::WriteBytes(ins, {instrument.span().begin(), instrument.span().end()});
  const fs::path out = dir_.path() / "fantom", trace = dir_.path() / "trace.jsonl";
  fs::create_directories(out);
  const translationprobe::Translation t = translationprobe::Translate(ins, out, 305, trace);
  ASSERT_EQ(t.result, 2);
  EXPECT_EQ(translationprobe::CountCalls(t, "ReturnObject"), 1u);
  EXPECT_EQ(translationprobe::CountCalls(t, "AddSample"), 1u);
  const fs::path svd = out / "Snd" / "fans0001.svd";
  ASSERT_TRUE(fs::exists(svd)) << testsupport::Run({"ls", "-R", out.string()}).out;
  const testsupport::RunResult dump = testsupport::Probe({"svd-dump", svd.string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  EXPECT_NE(dump.out.find("Keys"), std::string::npos) << dump.out;
  // The XV-5080 folder: the patch plays the part's keys, 21 to 108, and nothing around them.
  const fs::path xv = dir_.path() / "xv";
  fs::create_directories(xv);
  ASSERT_EQ(translationprobe::Translate(ins, xv, 237).result, 2);
  const testsupport::RunResult keys = testsupport::Probe({"svd-dump", (xv / "Keys" / "Keys.svd").string()});
  ASSERT_EQ(keys.exitCode, 0) << keys.err;
  for (const char* note : {"\"note\":21,", "\"note\":108,"}) EXPECT_NE(keys.out.find(note), std::string::npos) << note;
  for (const char* note : {"\"note\":20,", "\"note\":109,"}) EXPECT_EQ(keys.out.find(note), std::string::npos) << note;
  EXPECT_TRUE(fs::exists(xv / "Keys" / "Sample" / "Smpl_prm.svp"));
}

TEST_F(SampleCellDriver, ItsOwnTypeWritesTheInstrumentBackWithItsSamples) {
  ASSERT_EQ(Drive(TwoChannelBank(), 227), 2) << testing::PrintToString(asked_);
  std::vector<std::string> written;
  for (const auto& e : fs::recursive_directory_iterator(dest_))
    if (e.is_regular_file()) written.push_back(e.path().extension().string());
  EXPECT_NE(std::find(written.begin(), written.end(), ".ins"), written.end()) << testing::PrintToString(written);
}

// Presses Cancel once, when the status first names a zone being assembled.
class CancelAtFirstZone : public StatusSink {
 public:
  void Show() override {}
  void Hide() override {}
  void SetText(std::string_view text) override {
    if (!pressed && text.find("Assembling Zone") != std::string_view::npos) {
      pressed = true;
      SetCancelFlag(true);
    }
  }
  void SetPercent(std::string_view) override {}
  void SetCancelVisible(bool) override {}
  void SetLayout(int) override {}
  void PumpEvents() override {}
  bool pressed = false;
};

// No at the pause after the first channel's first zone ends the run there: that channel's object is not
// handed over, no later channel is read, and nothing more is asked; the drop goes on (2).
TEST_F(SampleCellDriver, NoAtThePauseEndsTheRunBeforeTheObjectIsHandedOver) {
  drivertest::ScopedTypedRecorder rec(ft::kFantom);
  const ByteBuffer image = TwoChannelBank();
  CancelAtFirstZone sink;
  ScriptedPrompter script;
  script.ExpectMessage("Bulk translation paused", kNo);
  std::string dest = (dir_.path() / "out").string();
  fs::create_directories(dest);
  int32_t result = 0;
  {
    script.SetStatusSink(&sink);
    PrompterAsker asker(script);
    ByteBuffer source = image;
    std::unique_ptr<OutputObject> out;
    int32_t location = -1;
    bool show = true;
    result = SampleCellToEXS(testsupport::Drivers(asker), (dir_.path() / "Keys.ins").string(), source, dest, location,
                             ft::kFantom, out, show);
  }
  SetCancelFlag(false);
  EXPECT_TRUE(sink.pressed);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(result, 2);
  EXPECT_EQ(rec.log.zones.size(), 1u);
  EXPECT_TRUE(rec.log.returned.empty()) << testing::PrintToString(rec.log.returned);
}

}  // namespace
