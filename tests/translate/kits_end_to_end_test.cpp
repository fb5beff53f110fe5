// Kontakt instruments, Battery kits and LM4 kits through velunor-probe into the Fantom and the XV-5080:
// the zones as the output object receives them (--trace), the card read back with the reader written apart
// from ours, the samples with soxi, and the runs that give nothing leaving nothing behind.
#include <gtest/gtest.h>

#include <set>

#include "support/kontakt_instrument.h"
#include "support/svd_reader.h"
#include "support/test_support.h"
#include "translation_probe.h"

namespace {

using namespace translationprobe;
using namespace kontaktfixture;
using testsupport::TempDir;

// Picks the trace lines of one call in trace order, so the tests can index the result as zone 0,
// 1, 2. A line matches only from its first character, and the closing quote is part of the match,
// so a call whose name merely begins with the one asked for is not counted.
std::vector<std::string> CallsOf(const Translation& t, const std::string& call) {
  std::vector<std::string> out;
  for (const auto& l : t.trace)
    if (l.find("{\"call\":\"" + call + "\"") == 0) out.push_back(l);
  return out;
}

// Several sources as one selection.
Translation TranslateAll(const std::vector<fs::path>& sources, const fs::path& dest, int target, const fs::path& trace) {
  // The sources come first, as bare arguments, and the options follow the last of them. Zones are
  // traced in the order the sources are given, which the LM4 test relies on.
  std::vector<std::string> args{"translate"};
  for (const auto& s : sources) args.push_back(s.string());
  for (const std::string& a : {std::string("--target"), std::to_string(target), std::string("--dest"), dest.string(),
                               std::string("--trace"), trace.string()})
    args.push_back(a);
  const auto r = Probe(args);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Translation t;
  std::smatch m;
  // The minus sign is allowed so that a negative result is read as such. With no match, the result
  // keeps the value a fresh Translation has.
  if (std::regex_search(r.out, m, std::regex(R"("result":(-?\d+))"))) t.result = std::stoi(m[1]);
  t.asked = AskedOf(r.out);
  // A run need not leave a trace file; without one the trace stays empty and the call counts come
  // out as 0.
  if (fs::exists(trace)) t.trace = Lines(ReadText(trace));
  return t;
}

// Writes the instrument text to a side file, lets the fixture script pack it into the .nki, and
// removes the side file, so the source folder is left with the .nki alone. Returns the path it was
// given, for direct use as a translation source.
fs::path PackNki(const fs::path& file, const std::string& text) {
  const fs::path in = file.string() + ".xml";
  testsupport::WriteText(in, text);
  const auto r = Run({"python3", (testsupport::FixturesDir() / "durnix_kontakt.py").string(), "write", file.string(),
                      in.string(), "7FA89012", "le"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  fs::remove(in);
  return file;
}

// Lays out the two folders a Fantom card starts with. Tests that expect an untouched destination
// must not call it, since these folders would count as entries.
void MakeCard(const fs::path& card) {
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
}

// The notes each multisample of the card maps, with the sample file of each.
std::map<int, std::string> MappedNotes(const fs::path& card) {
  // Multisamples are numbered from 0 without gaps; the first number with no name field ends the
  // walk. The result is keyed by note alone, so where two multisamples map the same note the later
  // one stands.
  const testsupport::SvdFields f(card / "Roland" / "Snd" / "fans.svd", {"ms."});
  std::map<int, std::string> notes;
  for (int n = 0; f.Has("ms." + std::to_string(n) + ".name"); ++n)
    for (int k = 0; k < 128; ++k) {
      const std::string key = "ms." + std::to_string(n) + ".key." + std::to_string(k) + ".";
      // A note counts as mapped only with a type other than 0 and a left sample number of at least
      // 1.
      if (f.Int(key + "type") == 0 || f.Int(key + "left") <= 0) continue;
      std::string num = std::to_string(f.Int(key + "left"));
      // Sample numbers are padded to four digits: left 7 gives smpl0007.wav.
      notes[k] = "smpl" + std::string(4 - num.size(), '0') + num + ".wav";
    }
  return notes;
}

// Counts the places where the fragment occurs in the log of this test's own home, not the lines
// holding it. Tests use it to show that a message was logged exactly once.
size_t LogCount(const testsupport::ScopedHome& home, const std::string& fragment) {
  const std::string log = ReadText(home.path() / "apilog.txt");
  size_t n = 0;
  for (size_t at = log.find(fragment); at != std::string::npos; at = log.find(fragment, at + 1)) ++n;
  return n;
}

// Follows three zones in two groups from the packed .nki through the trace to the card. The trace
// shows which settings each zone was handed, the card which notes were mapped and to which sample.
TEST(KitsEndToEnd, KontaktInstrumentIntoTheFantom) {
  testsupport::ScopedHome home;
  TempDir src, card;
  MakeCard(card.path());
  fs::create_directories(src / "Samples");
  // The two files differ in length so that a frame count tells which one a note plays: 22050 x 0.3
  // = 6615 for a.wav and 32000 x 0.2 = 6400 for b.wav.
  Sox({"-n", "-r", "22050", "-c", "1", "-b", "16", (src / "Samples" / "a.wav").string(), "synth", "0.3", "sine", "440"});
  Sox({"-n", "-r", "32000", "-c", "1", "-b", "16", (src / "Samples" / "b.wav").string(), "synth", "0.2", "sine", "660"});
  // The first two zones belong to group 0 and the third to group 1. The second names its sample in
  // another path form than the others, and must still end up at b.wav.
  const fs::path nki = PackNki(
      src / "Strings.nki",
      Instrument("Strings", {FullGroup(0), PlainGroup(1)},
                 {Zone(0, "Samples\\a.wav", 36, 47, 0, 127, 40), Zone(0, "@d007Samplesf005000b.wav", 48, 59, 0, 127, 50, true),
                  Zone(1, "Samples\\b.wav", 60, 72, 0, 127, 60)}));
  const Translation t = Translate(nki, card.path(), 305, src / "trace.jsonl");
  EXPECT_EQ(t.result, 2);
  EXPECT_TRUE(AskedContains(t, "Finished converting"));
  const auto zones = CallsOf(t, "AddSample");
  ASSERT_EQ(zones.size(), 3u);
  const int range[3][2] = {{36, 47}, {48, 59}, {60, 72}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(IntField(zones[i], "LoKey"), range[i][0]);
    EXPECT_EQ(IntField(zones[i], "HiKey"), range[i][1]);
  }
  // What group 0 sets must reach each of its zones, so both are held to the same values.
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string& z = zones[i];
    EXPECT_EQ(IntField(z, "Poles"), 4);
    EXPECT_EQ(IntField(z, "FilterEnable"), 1);
    EXPECT_EQ(IntField(z, "KeySwitchNumLo"), 24);
    EXPECT_EQ(IntField(z, "KeySwitchNumHi"), 25);
    EXPECT_EQ(IntField(z, "Volume"), -6);
    EXPECT_EQ(IntField(z, "CoarseTune"), 12);
    EXPECT_EQ(IntField(z, "numMods"), 1);
    EXPECT_EQ(IntField(z, "SrcType"), 267);
    EXPECT_EQ(IntField(z, "Amt"), 127);
    EXPECT_NE(z.find("\"MiniPositions\":[0,2,127,0,124,127]"), std::string::npos);
  }
  // The zone of the plain group shows that nothing of group 0, neither its filter poles nor its
  // modulation, carries over to the next group.
  EXPECT_EQ(IntField(zones[2], "Poles"), 2);
  EXPECT_EQ(IntField(zones[2], "numMods"), 0);
  // The zones of the key-switched group form an object of their own.
  const auto returns = CallsOf(t, "ReturnObject");
  ASSERT_EQ(returns.size(), 2u);
  EXPECT_NE(returns[0].find("KSW"), std::string::npos) << returns[0];
  // The card: the traced ranges are mapped, each note to a sample of its zone's length.
  const auto notes = MappedNotes(card.path());
  std::set<int> mapped;
  for (const auto& [note, file] : notes) mapped.insert(note);
  std::set<int> want;
  for (int k = 36; k <= 72; ++k) want.insert(k);
  // The three ranges meet without a gap, so the notes must be exactly 36 to 72: a missing note and
  // a stray one both fail.
  EXPECT_EQ(mapped, want);
  // svd-dump reads the same key maps.
  const auto dump = Probe({"svd-dump", (card / "Roland" / "Snd" / "fans.svd").string()});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  std::set<int> dumped;
  // Requiring a first digit of 1 to 9 after "left" skips notes with no left sample, as MappedNotes
  // does.
  static const std::regex kKey(R"re(\{"note":(\d+),"type":\d+,"left":[1-9])re");
  for (std::sregex_iterator it(dump.out.begin(), dump.out.end(), kKey), end; it != end; ++it)
    dumped.insert(std::stoi((*it)[1]));
  EXPECT_EQ(dumped, want);
  // One note from inside each zone: 40 lies in 36-47, 50 in 48-59 and 65 in 60-72.
  EXPECT_EQ(Soxi("-s", card / "Roland" / "Smpl" / notes.at(40)), "6615");
  EXPECT_EQ(Soxi("-s", card / "Roland" / "Smpl" / notes.at(50)), "6400");
  EXPECT_EQ(Soxi("-s", card / "Roland" / "Smpl" / notes.at(65)), "6400");
}

// One slot with three velocity layers, one slot with a bare file name and one whose file does not
// exist. The missing sample must cost only its own layer while the rest of the kit is converted.
TEST(KitsEndToEnd, BatteryKitLayersAndALayerWhoseSampleIsNotFound) {
  testsupport::ScopedHome home;
  TempDir src, card;
  MakeCard(card.path());
  fs::create_directories(src / "Kicks");
  Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (src / "Kicks" / "kick.wav").string(), "synth", "0.1", "sine", "60"});
  Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (src / "snare.wav").string(), "synth", "0.1", "noise"});
  testsupport::WriteText(
      src / "Drums.kit",
      "<?xml version=\"1.0\"?>\n<BatteryKit>\n"
      "<SampleSlot index=\"0\" status=\"2\" lowKey=\"36\" highKey=\"36\" rootKey=\"36\" pitch=\"8\" volume=\"0\" "
      "layerVolume=\"1\" pan=\"0\">\n"
      "<Sample file=\"Kicks\\kick.wav\" lowVelo=\"0\" highVelo=\"40\"/>\n"
      "<Sample file=\"Kicks\\kick.wav\" lowVelo=\"41\" highVelo=\"90\"/>\n"
      "<Sample file=\"Kicks\\kick.wav\" lowVelo=\"91\" highVelo=\"127\"/>\n"
      "</SampleSlot>\n<SampleSlot index=\"1\" status=\"0\" lowKey=\"38\" highKey=\"38\" pitch=\"1\">\n"
      "<Sample file=\"snare.wav\" lowVelo=\"0\" highVelo=\"127\"/>\n</SampleSlot>\n"
      "<SampleSlot index=\"2\" status=\"0\" lowKey=\"40\" highKey=\"40\" pitch=\"1\">\n"
      "<Sample file=\"gone.wav\" lowVelo=\"0\" highVelo=\"127\"/>\n</SampleSlot>\n</BatteryKit>\n");
  // A bare name lies in the "<kit> samples" folder.
  fs::create_directories(src / "Drums samples");
  // The file is moved out of the kit's own folder, so the snare can only be found through the
  // samples folder.
  fs::rename(src / "snare.wav", src / "Drums samples" / "snare.wav");
  const Translation t = Translate(src / "Drums.kit", card.path(), 305, src / "trace.jsonl");
  EXPECT_EQ(t.result, 2);
  // The backslashes belong to the text compared: the questions are kept as they stand in the
  // probe's output, with their quotes still escaped.
  EXPECT_TRUE(AskedContains(t, "Can't find \\\"gone.wav\\\""));
  EXPECT_TRUE(AskedContains(t, "Finished converting"));
  const auto zones = CallsOf(t, "AddSample");
  // Five layers go in and four come out: three kicks and the snare.
  ASSERT_EQ(zones.size(), 4u);
  const int vel[3][2] = {{0, 40}, {41, 90}, {91, 127}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(IntField(zones[i], "LoKey"), 36);
    EXPECT_EQ(IntField(zones[i], "HiKey"), 36);
    EXPECT_EQ(IntField(zones[i], "LoVel"), vel[i][0]);
    EXPECT_EQ(IntField(zones[i], "HiVel"), vel[i][1]);
    // Pitch is a frequency ratio in the kit and semitones in the zone: 8 is three doublings, so 3
    // x 12 = 36.
    EXPECT_EQ(IntField(zones[i], "CoarseTune"), 36);
    EXPECT_EQ(IntField(zones[i], "AmpEnv_Amt"), 127);
  }
  // Status 0: key tracking off, the envelopes as a fresh zone has them.
  EXPECT_EQ(IntField(zones[3], "LoKey"), 38);
  EXPECT_EQ(IntField(zones[3], "KeyTrack"), 0);
  EXPECT_EQ(IntField(zones[3], "KeyTrackAmt"), 0);
  EXPECT_EQ(IntField(zones[3], "PitchEnv_Enable"), 0);
  EXPECT_NE(zones[3].find("\"AmpEnv_Release\":0.3"), std::string::npos);
  EXPECT_EQ(LogCount(home, "is left out: its sample"), 1u);
  EXPECT_EQ(LogCount(home, "gone.wav was not found"), 1u);
  const auto notes = MappedNotes(card.path());
  // A note occurs at most once in the map, so a sum of 2 means that both are mapped.
  EXPECT_EQ(notes.count(36) + notes.count(38), 2u);
  EXPECT_EQ(notes.count(40), 0u);
}

// Two kit files chosen together must share one object, and a sample used by both must be stored
// once. The same selection then goes to the XV-5080 to show the sharing there too.
TEST(KitsEndToEnd, LM4KitsOfOneFolderGoIntoOneObject) {
  testsupport::ScopedHome home;
  TempDir src, card, xv;
  MakeCard(card.path());
  fs::create_directories(src / "Samples");
  const char* names[] = {"k1.wav", "k2.wav", "k3.wav"};
  for (const char* n : names)
    Sox({"-n", "-r", "44100", "-c", "1", "-b", "16", (src / "Samples" / n).string(), "synth", "0.05", "sine", "200"});
  // Builds one kit line. The text up to the high key makes ten fields, and zeros fill it up to the
  // count asked for, so 15 appends five.
  auto line = [](int fields, const std::string& file, int root, int lv, int hv, int lk, int hk) {
    std::string s = "x,0,0," + std::to_string(root) + ",0," + file + "," + std::to_string(lv) + "," +
                    std::to_string(hv) + "," + std::to_string(lk) + "," + std::to_string(hk);
    for (int f = 10; f < fields; ++f) s += ",0";
    return s;
  };
  // Only the 15-field lines become zones; those with 14 and 16 fields, on keys 30 and 31, are
  // passed over. This file ends its lines with CR LF and the next with LF alone, and both must be
  // read.
  testsupport::WriteText(src / "a.txt", line(14, "Samples\\k1.wav", 36, 0, 127, 30, 30) + "\r\n" +
                                            line(15, "Samples\\k1.wav", 36, 2, 127, 36, 36) + "\r\n" +
                                            line(16, "Samples\\k2.wav", 38, 0, 127, 31, 31) + "\r\n" +
                                            line(15, "Samples\\k2.wav", 38, 10, 127, 38, 38) + "\r\n");
  testsupport::WriteText(src / "b.txt", line(15, "Samples\\k3.wav", 40, 3, 100, 40, 40) + "\n" +
                                            line(15, "Samples\\k1.wav", 36, 1, 127, 41, 41) + "\n");
  const Translation t = TranslateAll({src / "a.txt", src / "b.txt"}, card.path(), 305, src / "trace.jsonl");
  EXPECT_EQ(t.result, 2);
  ASSERT_EQ(CountCalls(t, "SetType"), 1u);
  const auto zones = CallsOf(t, "AddSample");
  ASSERT_EQ(zones.size(), 4u);
  // Low velocities of 1, 2 and 3 in the kits arrive as 0, while 10 stays as it is.
  const int want[4][2] = {{36, 0}, {38, 10}, {40, 0}, {41, 0}};  // key, low velocity
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(IntField(zones[i], "LoKey"), want[i][0]) << i;
    EXPECT_EQ(IntField(zones[i], "LoVel"), want[i][1]) << i;
  }
  const auto returns = CallsOf(t, "ReturnObject");
  ASSERT_EQ(returns.size(), 2u);
  // The object is handed back once per kit, but the file is written only with the last, when the
  // zones of both are in it.
  EXPECT_NE(returns[0].find("\"WriteFile\":false"), std::string::npos) << returns[0];
  EXPECT_NE(returns[1].find("\"WriteFile\":true"), std::string::npos) << returns[1];
  const auto notes = MappedNotes(card.path());
  ASSERT_EQ(notes.size(), 4u);
  EXPECT_EQ(notes.at(36), notes.at(41));  // one sample with one root key: one file
  EXPECT_NE(notes.at(36), notes.at(38));
  EXPECT_NE(notes.at(38), notes.at(40));
  EXPECT_EQ(notes.count(30) + notes.count(31), 0u);

  // Into an XV-5080 folder: one sample per file.
  const Translation x = TranslateAll({src / "a.txt", src / "b.txt"}, xv.path(), 237, src / "xv.jsonl");
  EXPECT_EQ(x.result, 2);
  const fs::path svp = FindSvp(xv.path());
  ASSERT_FALSE(svp.empty());
  size_t wavs = 0;
  for (const auto& e : fs::directory_iterator(svp.parent_path())) wavs += e.path().extension() == ".wav";
  // k1.wav is used by both kits yet counts once, so four zones need three files, and the sample
  // records must agree with them.
  EXPECT_EQ(wavs, 3u);
  EXPECT_EQ(SvpSampleRecords(svp), 3);
}

// A kit without any of its samples and an unreadable instrument run into the same empty folder.
// Both still report result 2, as a successful run does, so the test looks at the questions, the
// trace and the folder instead.
TEST(KitsEndToEnd, SourcesThatGiveNothingWriteNothing) {
  testsupport::ScopedHome home;
  TempDir src, dest;
  testsupport::WriteText(src / "Empty.kit", "<BatteryKit><SampleSlot index=\"0\" lowKey=\"36\" highKey=\"36\">"
                                            "<Sample file=\"none.wav\" lowVelo=\"0\" highVelo=\"127\"/></SampleSlot>"
                                            "</BatteryKit>");
  const Translation kit = Translate(src / "Empty.kit", dest.path(), 305, src / "kit.jsonl");
  EXPECT_EQ(kit.result, 2);
  EXPECT_EQ(std::count_if(kit.asked.begin(), kit.asked.end(),
                          [](const std::string& q) { return q.find("Could not find any of the samples") != std::string::npos; }),
            1);
  EXPECT_FALSE(AskedContains(kit, "Finished converting"));
  EXPECT_EQ(CountCalls(kit, "ReturnObject"), 0u);
  EXPECT_EQ(CountCalls(kit, "AddSample"), 0u);
  // No card folders were made here, so even an empty folder left behind would raise the count
  // above 0.
  EXPECT_EQ(std::distance(fs::directory_iterator(dest.path()), fs::directory_iterator()), 0);

  testsupport::WriteText(src / "Broken.nki", std::string(400, '\x5a'));
  const Translation nki = Translate(src / "Broken.nki", dest.path(), 305, src / "nki.jsonl");
  EXPECT_EQ(nki.result, 2);
  EXPECT_FALSE(AskedContains(nki, "Finished converting"));
  EXPECT_EQ(CountCalls(nki, "ReturnObject"), 0u);
  EXPECT_EQ(LogCount(home, "Broken.nki did not load, it is likely corrupted."), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dest.path()), fs::directory_iterator()), 0);
}

}  // namespace
