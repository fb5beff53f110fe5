// HALion programs and ShortCircuit files through velunor-probe into a Fantom card and an XV-5080 folder:
// the zones as the output object receives them (--trace), the card's key maps read back with svd-dump, the
// XV-5080 sample records with svp-dump and the converted samples with soxi.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "support/halion_program.h"
#include "support/machfive_preset.h"
#include "support/test_support.h"
#include "translation_probe.h"

namespace {

using namespace translationprobe;
using testsupport::TempDir;
namespace hf = halionfixture;
namespace mf = machfivefixture;

void Write(const fs::path& file, const velunor::ByteBuffer& b) {
  fs::create_directories(file.parent_path());
  testsupport::WriteBytes(file, std::vector<uint8_t>(b.span().begin(), b.span().end()));
}

// The match must sit at position 0 and includes the closing quote, so a call whose name merely
// starts the same, or one quoted later in a line, is not taken. Trace order is kept, which lets
// the tests treat zones[k] as the k-th zone added.
std::vector<std::string> CallsOf(const Translation& t, const std::string& call) {
  std::vector<std::string> out;
  for (const auto& l : t.trace)
    if (l.find("{\"call\":\"" + call + "\"") == 0) out.push_back(l);
  return out;
}

// Both folders must exist before translating to target 305: DumpedNotes reads Roland/Snd/fans.svd,
// the place used for a card.
void MakeCard(const fs::path& card) {
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
}

// The notes that the card's key maps give a sample.
std::set<int> DumpedNotes(const fs::path& card) {
  const auto dump = Probe({"svd-dump", (card / "Roland" / "Snd" / "fans.svd").string()});
  EXPECT_EQ(dump.exitCode, 0) << dump.err;
  std::set<int> notes;
  // The pattern wants a "left" value starting with 1 to 9, so notes whose left value is 0 are
  // passed over and only notes with a sample are collected.
  static const std::regex kKey(R"re(\{"note":(\d+),"type":\d+,"left":[1-9])re");
  for (std::sregex_iterator it(dump.out.begin(), dump.out.end(), kKey), end; it != end; ++it)
    notes.insert(std::stoi((*it)[1]));
  return notes;
}

// Four zones name the same WAV file, two of them with the same number 4112. Each must arrive as
// its own AddSample call, while the card must end up with a single converted file.
TEST(SoftEndToEnd, HalionProgramWhoseChunksShareOneSampleIntoTheFantom) {
  testsupport::ScopedHome home;
  TempDir src, card;
  MakeCard(card.path());
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "a.wav").string(), "synth", "0.3", "sine", "440"});
  const std::string wav = (src / "a.wav").string();
  hf::Program p = hf::Make({{wav, "a", 4110}, {wav, "a", 4111}, {wav, "a", 4112}, {wav, "a", 4112}});
  const double volumes[4] = {1.0, 0.5, 0, 2.0};
  for (size_t k = 0; k < 4; ++k) {
    // Each zone gets an octave of its own: k = 0 covers 36 to 47, k = 1 covers 48 to 59, and k = 3
    // ends at 83.
    const auto key = static_cast<int64_t>(36 + 12 * k);
    velunor::PutBE(p.image, hf::Field(p, k, 6, 686, 230), key, 2);
    velunor::PutBE(p.image, hf::Field(p, k, 6, 690, 234), key + 11, 2);
    velunor::PutBE(p.image, hf::Field(p, k, 6, 698, 242), 127, 2);
    // Every zone gets the same 60; the single converted file expected below depends on the zones
    // agreeing here.
    velunor::PutBE(p.image, hf::Field(p, k, 0, 712, 36), 60);
    velunor::PutDoubleBE(p.image, hf::Field(p, k, 0, 584, 0), volumes[k]);
  }
  Write(src / "Piano.fxp", p.image);
  const Translation t = Translate(src / "Piano.fxp", card.path(), 305, src / "trace.jsonl");
  EXPECT_EQ(t.result, 2);
  EXPECT_TRUE(AskedContains(t, "Finished converting"));
  const auto zones = CallsOf(t, "AddSample");
  ASSERT_EQ(zones.size(), 4u);
  // Linear volumes become whole decibels by 20 × log10: 0.5 gives -6.02, so -6, and 2.0 gives 6.
  // Zero has no logarithm and is expected as -96.
  const int db[4] = {0, -6, -96, 6};
  std::set<int> want;
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(IntField(zones[k], "LoKey"), static_cast<int>(36 + 12 * k));
    EXPECT_EQ(IntField(zones[k], "Volume"), db[k]);
    // The wanted set runs from 36 to 83 without a gap. The silent zone's keys, 60 to 71, are
    // included: volume 0 must not remove a zone from the key map.
    for (int n = 36 + 12 * static_cast<int>(k); n <= 47 + 12 * static_cast<int>(k); ++n) want.insert(n);
  }
  EXPECT_EQ(DumpedNotes(card.path()), want);
  size_t wavs = 0;
  fs::path converted;
  for (const auto& e : fs::recursive_directory_iterator(card / "Roland" / "Smpl"))
    if (e.path().extension() == ".wav") {
      ++wavs;
      converted = e.path();
    }
  EXPECT_EQ(wavs, 1u) << "one sample with one root key: prepared once, one file";
  // 0.3 s at 22,050 Hz is 6,615 frames, so the converted file must keep the source's length in
  // frames.
  EXPECT_EQ(Soxi("-s", converted), "6615");
}

TEST(SoftEndToEnd, ShortCircuitFileIntoTheFantomAndTheXv5080) {
  testsupport::ScopedHome home;
  TempDir lib, card, xv;
  MakeCard(card.path());
  fs::create_directories(lib / "Samples");
  Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (lib / "Samples" / "a.wav").string(), "synth", "0.1", "sine", "440"});
  Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (lib / "Samples" / "b.wav").string(), "synth", "0.2", "sine", "220"});
  // The middle entry has an empty file name, and only the other two may become zones. The sample
  // paths are relative to the library folder, one level above the folder holding the .scg.
  Write(lib / "Patches" / "Bass.scg",
        mf::ShortCircuit({{"Samples/a.wav", 36, 47, 0, 127, 40}, {""}, {"Samples/b.wav", 48, 59, 0, 127, 50}}));
  const Translation t = Translate(lib / "Patches" / "Bass.scg", card.path(), 305, lib / "trace.jsonl");
  EXPECT_EQ(t.result, 2);
  // Exactly one closing message is wanted for the whole file, not one per zone.
  EXPECT_EQ(std::count_if(t.asked.begin(), t.asked.end(),
                          [](const std::string& q) { return q.find("Finished converting") != std::string::npos; }),
            1);
  EXPECT_EQ(CountCalls(t, "SetType"), 1u);
  const auto zones = CallsOf(t, "AddSample");
  ASSERT_EQ(zones.size(), 2u);
  EXPECT_EQ(IntField(zones[0], "LoKey"), 36);
  EXPECT_EQ(IntField(zones[1], "HiKey"), 59);
  // The ranges 36 to 47 and 48 to 59 meet, so the card must show one unbroken run of 24 notes.
  std::set<int> want;
  for (int n = 36; n <= 59; ++n) want.insert(n);
  EXPECT_EQ(DumpedNotes(card.path()), want);

  // The same source goes to the second target with its own trace file, so the calls counted below
  // belong to this run.
  const Translation x = Translate(lib / "Patches" / "Bass.scg", xv.path(), 237, lib / "xv.jsonl");
  EXPECT_EQ(x.result, 2);
  EXPECT_EQ(CountCalls(x, "SetType"), 1u);
  EXPECT_EQ(CallsOf(x, "AddSample").size(), 2u);
  const fs::path svp = FindSvp(xv.path());
  ASSERT_FALSE(svp.empty());
  EXPECT_EQ(SvpSampleRecords(svp), 2);
}

}  // namespace
