// The SoundFont writer pieces (generator records, combined values, scales, instrument-only resolution) and
// the banks sf2-assemble builds from them, read back by fluidsynth and exported by polyphone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "formats/ensoniq/ensoniq_builder.h"
#include "converters/sf2_write.h"
#include "formats/soundfont/sf2_load.h"
#include "formats/soundfont/soundfont.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/settings.h"
#include "foundation/templates.h"
#include "model/timescales.h"
#include "samples/soundfont_head.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;
using testsupport::TempDir;

namespace {

TEST(SoundFontWriter, GeneratorRecordsAndCombinedValues) {
  ByteBuffer b(8);
  int64_t pos = 8;
  giga::PutSoundFontGenerator(b, pos, 0, 17);
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(b.size(), 8u);
  giga::PutSoundFontGenerator(b, pos, 0, 17, true);
  giga::PutSoundFontGenerator(b, pos, -99, 52);
  giga::PutSoundFontRange(b, pos, 43, 0, 0);  // key 0 stays key 0, not 0-127
  ASSERT_EQ(pos, 20);
  EXPECT_EQ(GetWordLE(b, 8), 17);
  EXPECT_EQ(GetIntLE(b, 14), -99);
  EXPECT_EQ(b[18], 0);
  EXPECT_EQ(b[19], 0);

  struct Case {
    int32_t a, b, generator, sum;
  };
  for (const Case& c : {Case{-1200, -1200, 34, 0},   // 0.5 s + 0.5 s = 1 s
                        Case{6900, 6900, 8, 8100},   // 440 Hz + 440 Hz = 880 Hz
                        Case{-32768, -32768, 38, -31568},
                        Case{3, 2, 51, 5},
                        Case{100, -250, 17, -150}}) {
    SCOPED_TRACE(c.generator);
    EXPECT_EQ(giga::AddSoundFontGeneratorValues(c.a, c.b, c.generator), c.sum);
  }
}

TEST(SoundFontWriter, ScalesMapRangesOntoGeneratorRanges) {
  struct Case {
    double v, p, q, r, s;
    int32_t want;
  };
  for (const Case& c : {Case{127, -500, 500, -127, 127, 500}, Case{-127, -99, 99, -127, 127, -99},
                        Case{0, -500, 500, -127, 127, 0}, Case{64, 0, 1000, 0, 127, 504},
                        Case{200, 0, 100, 0, 127, 100}, Case{5, 7, 9, 3, 3, 7}}) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(giga::ScaleSoundFontValue(c.v, c.p, c.q, c.r, c.s), c.want);
  }
  // The E3/ESi time of every reader and writer.
  EXPECT_EQ(giga::GetE3TimeSeconds(0), 0.0f);
  for (int i : {23, 60, 127}) EXPECT_EQ(giga::GetE3TimeSeconds(i), TimeValueToSeconds(i, kScaleEmu)) << i;
  EXPECT_EQ(giga::SecondsToSoundFontTimecents(0), -12000);
  EXPECT_EQ(giga::SecondsToSoundFontTimecents(1), 0);
  EXPECT_EQ(giga::LevelToSoundFontCentibels(127, 127), 0);
  EXPECT_EQ(giga::LevelToSoundFontCentibels(0, 127), 1440);
}

// The records of one encoded zone, generator -> amount, in order.
std::vector<std::pair<int, int>> Records(const giga::SoundFontLists& l) {
  std::vector<std::pair<int, int>> out;
  const ByteBuffer& b = l.buffer[giga::kSfIgen];
  for (int64_t p = 8; p < l.position[giga::kSfIgen]; p += 4) out.emplace_back(GetWordLE(b, p), GetIntLE(b, p + 2));
  return out;
}

// Zone encoders write keyRange first, velRange next, sampleID last, and a zone on key 0 keeps key 0.
TEST(SoundFontWriter, EncodersWriteRangesFirstAndTheSampleLast) {
  ByteBuffer e3(48);
  e3[0] = 39;    // root key 60
  e3[44] = 0;    // pan fully to one side
  e3[41] = 64;   // a whole semitone: more than the fine tune holds
  e3[7] = 127;   // full sustain
  giga::SoundFontLists l;
  giga::InitSoundFontListChunks(l);
  giga::E3ZoneToSoundFontZone(e3, 0, 0, 0, 10, 20, 7, l);
  auto r = Records(l);
  ASSERT_GE(r.size(), 4u);
  EXPECT_EQ(r.front(), std::make_pair(43, 0));
  EXPECT_EQ(r[1], std::make_pair(44, 10 | (20 << 8)));
  EXPECT_EQ(r.back(), std::make_pair(53, 7));
  const auto value = [&](int g) {
    for (const auto& [k, v] : r)
      if (k == g) return v;
    return -99999;
  };
  EXPECT_EQ(value(17), 500);
  EXPECT_EQ(value(52), 99);
  EXPECT_EQ(value(58), 60);
  EXPECT_EQ(value(37), -99999);  // full sustain: no attenuation record
  EXPECT_EQ(value(34), -12000);  // time code 0

  ByteBuffer akai(150);
  akai[3] = 36, akai[4] = 48;                 // keys
  akai[34 + 24 + 12] = 0, akai[34 + 24 + 13] = 127;
  akai[34 + 24 + 18] = static_cast<uint8_t>(-50);  // pan fully left
  akai[34 + 24 + 19] = 1;                          // loop on
  giga::InitSoundFontListChunks(l);
  giga::AkaiKeygroupToSoundFontZone(akai, 0, 1, 0, 3, l);
  r = Records(l);
  EXPECT_EQ(r.front(), std::make_pair(43, 36 | (48 << 8)));
  EXPECT_EQ(r[1], std::make_pair(44, 127 << 8));
  EXPECT_EQ(r.back(), std::make_pair(53, 3));
  EXPECT_EQ(value(17), -500);
  EXPECT_EQ(value(54), 1);

  ByteBuffer eos(284 + 22);
  eos[2] = 1;                                 // one zone: the voice's own ranges
  eos[12] = 36, eos[15] = 48, eos[16] = 5, eos[19] = 100;
  eos[32] = 1, eos[33] = static_cast<uint8_t>(-3), eos[34] = 32;  // -2 semitones + 50 cents
  eos[53] = 64;                               // fully to the other side
  giga::InitSoundFontListChunks(l);
  giga::EOSVoiceToSoundFontZone(eos, 0, -1, 0, 9, l);
  r = Records(l);
  EXPECT_EQ(r.front(), std::make_pair(43, 36 | (48 << 8)));
  EXPECT_EQ(r[1], std::make_pair(44, 5 | (100 << 8)));
  EXPECT_EQ(r.back(), std::make_pair(53, 9));
  EXPECT_EQ(value(17), 500);
  EXPECT_EQ(value(51), -1);
  EXPECT_EQ(value(52), -50);
  EXPECT_EQ(value(58), -99999);  // no sample header given
}

fs::path MakeSf2(const TempDir& dir, const std::string& desc) {
  const fs::path json = dir / "d.json", out = dir / "d.sf2";
  testsupport::WriteText(json, desc);
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(), json.string(), out.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

// Defaults, then the global zone, then the zone's own records up to its sampleID; no preset, no limits.
TEST(SoundFontWriter, InstrumentZonesResolveWithoutThePreset) {
  TempDir dir;
  const fs::path sf2 = MakeSf2(dir, R"({"samples": [{"name": "S", "frames": 64}],
    "instruments": [{"name": "I", "zones": [{"gens": [[17, 100], [8, 9000]], "sample": null},
                                            {"gens": [[43, [10, 20]], [17, -700]], "sample": 0}]}],
    "presets": [{"name": "P", "zones": [{"gens": [[17, 50], [51, 3]], "instrument": 0}]}]})");
  ByteBuffer image;
  int64_t data = 0, pdta = 0;
  LoadSoundFontHeaders(sf2.string(), image, data, pdta);
  const giga::SoundFontChunks c = giga::ReadSoundFontChunks(image);
  giga::SoundFontGenerators g{};
  giga::ResolveSoundFontInstrumentGenerators(image, c.igen + 8 + 4 * 2, g);
  EXPECT_EQ(g[17], -700);  // the zone's value, not limited to -500
  EXPECT_EQ(g[8], 9000);   // from the global zone
  EXPECT_EQ(g[51], 0);     // the preset plays no part
  EXPECT_EQ(g[43], 10 | (20 << 8));
  EXPECT_EQ(g[53], 0);
  EXPECT_EQ(g[56], 100);
}

TEST(SoundFontWriter, TheHeadLeavesTheUserNameOutWhenAsked) {
  testsupport::ScopedHome home;
  TempDir dir;
  SaveOption("IncludeUserName", "0");
  const fs::path f = dir / "h.sf2";
  {
    std::ofstream(f.string()).put('x');
  }
  const int n = GetFreeFileNumber();
  OpenFileNumber(n, f.string(), FileMode::ReadWrite);
  const int64_t length = WriteSoundFontHeader(n, "Strings");
  CloseFileNumber(n);
  EXPECT_EQ(length, 116);  // IENG holds only its NUL and pad byte: 2 bytes less than for "abc"
}

// sf2-assemble of an Ensoniq instrument: fluidsynth plays one voice inside each zone with the encoded
// values and none outside; polyphone's SFZ export shows the same key ranges.
TEST(SoundFontWriter, AnEnsoniqInstrumentBecomesAPresetFluidsynthPlays) {
  testsupport::ScopedHome home;
  TempDir dir;
  SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
  ByteBuffer inst;
  struct Zone {
    int lo, hi, pan, cents;
    bool loop;
  };
  for (const Zone& z : {Zone{36, 59, 127, -99, true}, Zone{60, 72, 0, 0, false}}) {
    SampleInfo i;
    i.Name = "W" + std::to_string(z.lo);
    i.InstName = "ASSEMBLE";
    i.Channels = 1;
    i.SampleRate = 44100;
    i.LoKey = static_cast<uint8_t>(z.lo);
    i.HiKey = static_cast<uint8_t>(z.hi);
    i.LoVel = 0;
    i.HiVel = 127;
    i.RootKey = 60;
    i.numLoops = z.loop ? 1 : 0;
    i.SS = 0;
    i.SE = 512;
    i.LS = 100;
    i.LE = 400;
    ByteBuffer data(1024);
    for (int f = 0; f < 512; ++f) PutBE(data, 2 * f, (f * 91 + z.lo) & 0x3FFF, 2);
    ensoniq::WavesampleOverrides o;
    o.Clear();
    o.Set(221, static_cast<uint8_t>(z.pan));
    o.Set(182, static_cast<uint8_t>(z.cents & 0xFF));
    ASSERT_GT(ensoniq::AddEnsoniqWavesample(inst, data, i, o), 0);
  }
  SetTemplateFilePath({});
  const fs::path efa = dir / "assemble.efa", sf2 = dir / "out.sf2";
  WriteFileReplacing(efa, [&](int fd) { WriteAt(fd, inst.data(), inst.size(), 0, "test"); });
  const auto r = testsupport::Probe({"sf2-assemble", efa.string(), sf2.string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "{\"presets\":1}\n");
  ASSERT_EQ(testsupport::Run({"sf2dump", sf2.string()}).exitCode, 0);

  const auto voices = [&](int key, int vel) {
    const auto v = testsupport::Run({"python3", (testsupport::FixturesDir() / "fluid_voice_gens.py").string(),
                                     sf2.string(), "0", "0", std::to_string(key), std::to_string(vel)});
    EXPECT_EQ(v.exitCode, 0) << v.err;
    std::vector<std::vector<double>> out;
    // [[v, v, ...], [v, ...]]: one inner list per voice.
    for (size_t open = v.out.find('[', 1); open != std::string::npos; open = v.out.find('[', open + 1)) {
      const size_t close = v.out.find(']', open);
      if (close == std::string::npos) break;
      std::vector<double> gens;
      std::stringstream in(v.out.substr(open + 1, close - open - 1));
      for (std::string item; std::getline(in, item, ',');) gens.push_back(std::stod(item));
      if (gens.size() == 59) out.push_back(gens);
    }
    return out;
  };
  for (int vel : {1, 127}) {
    const auto low = voices(40, vel);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0][17], 500);  // pan 127
    EXPECT_EQ(low[0][52], -99);  // fine tune -127
    EXPECT_EQ(low[0][54], 1);    // loop mode 2
    const auto high = voices(72, vel);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0][17], 0);
    EXPECT_EQ(high[0][54], 0);
  }
  EXPECT_TRUE(voices(35, 100).empty());
  EXPECT_TRUE(voices(73, 100).empty());

  const fs::path exported = dir / "sfz";
  fs::create_directory(exported);
  const auto p = testsupport::Run({"env", "QT_QPA_PLATFORM=offscreen", "polyphone", "-3", "-i", sf2.string(), "-d",
                                   exported.string()});
  ASSERT_EQ(p.exitCode, 0) << p.err;
  std::string sfz;
  for (const auto& e : fs::recursive_directory_iterator(exported))
    if (e.path().extension() == ".sfz") sfz += testsupport::ReadText(e.path());
  ASSERT_FALSE(sfz.empty());
  EXPECT_NE(sfz.find("lokey=36 hikey=59"), std::string::npos) << sfz;
  EXPECT_NE(sfz.find("lokey=60 hikey=72"), std::string::npos) << sfz;
}

// sf2-assemble of an Akai volume image (one preset per program, one zone per keygroup zone), an EOS bank
// (one preset per preset, one zone per voice zone; a linked voice plays nothing) and an ESi bank (a zone per
// voice layer and key run), read by sf2dump and played by fluidsynth.
TEST(SoundFontWriter, AkaiProgramsAndEmuPresetsBecomePresets) {
  struct Note {
    int program, key;
    size_t voices;
  };
  struct Row {
    std::vector<std::string> make;  // fixture script and its arguments before the output path
    const char* file;
    int presets;
    std::vector<std::string> lines;  // in sf2dump's listing
    std::vector<Note> notes;
  };
  const Row rows[] = {
      {{"make_akai.py", "image", "piano"}, "piano.ak1", 1,
       {"Key range=25-25", "Key range=26-26", "Key range=27-27", "Sample: PIANO C3"},
       {{0, 25, 1}, {0, 26, 1}, {0, 27, 1}, {0, 28, 0}}},
      {{"make_emu.py", "eos"}, "b.e4b", 2, {"Key range=0-40", "Key range=41-80", "Sample: Mono Loop", "Linked (Preset: 1"},
       {{0, 20, 2}, {0, 60, 2}, {0, 100, 1}, {1, 60, 1}}},
      {{"make_emu.py", "esi"}, "b.esi", 1, {"Velocity range=0-63", "Velocity range=64-127", "Sample: High Tone"},
       {{0, 60, 1}, {0, 20, 0}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    testsupport::ScopedHome home;
    TempDir dir;
    const std::string source = (dir / row.file).string(), sf2 = (dir / "out.sf2").string();
    std::vector<std::string> make{"python3", (testsupport::FixturesDir() / row.make[0]).string()};
    make.insert(make.end(), row.make.begin() + 1, row.make.end());
    make.push_back(source);
    ASSERT_EQ(testsupport::Run(make).exitCode, 0);
    const auto r = testsupport::Probe({"sf2-assemble", source, sf2});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"presets\":" + std::to_string(row.presets) + "}\n");
    const auto dump = testsupport::Run({"sf2dump", sf2});
    ASSERT_EQ(dump.exitCode, 0);
    for (const std::string& line : row.lines) EXPECT_NE(dump.out.find(line), std::string::npos) << line;
    for (const Note& n : row.notes) {
      const auto v = testsupport::Run({"python3", (testsupport::FixturesDir() / "fluid_voice_gens.py").string(), sf2,
                                       "0", std::to_string(n.program), std::to_string(n.key), "100"});
      ASSERT_EQ(v.exitCode, 0) << v.err;
      EXPECT_EQ(static_cast<size_t>(std::count(v.out.begin(), v.out.end(), '[')) - 1, n.voices) << n.key << v.out;
    }
  }
}

}  // namespace
