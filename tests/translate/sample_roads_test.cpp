// One sample carried down every road a user takes through velunor-probe: extraction to WAV, the Fantom card
// (305), the XV-5080 (237) and .gig (202). Sources are built by tests/fixtures/make_roads.py from the record
// layouts (the S-700 disk by tests/roland/s700_fixture.h); what the roads write is read back by readers written apart from ours: the fixture's WAV reader
// (smpl and RLND chunks, md5 of the PCM), svd_reader.py for the .svp, gig_readback (libgig) and gigdump for
// the .gig. Each case states the layout's values as literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "roland/s700_fixture.h"
#include "support/svd_reader.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Probe;

using testsupport::RunResult;

using Fields = std::map<std::string, std::string>;

Fields KeyValues(const std::string& text) {
  Fields f;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) f[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return f;
}

int Int(const Fields& f, const std::string& key) {
  const auto it = f.find(key);
  EXPECT_NE(it, f.end()) << "no field " << key;
  return it == f.end() ? -99999 : std::stoi(it->second);
}

std::string Roads(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / "make_roads.py").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const RunResult r = testsupport::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.out;
}

Fields Wav(const fs::path& file) { return KeyValues(Roads({"wav", file.string()})); }

// The md5 of each source sample's first 4,096 frames, as the builder printed it ({"NAME": "md5", ...}).
std::map<std::string, std::string> SourceMd5(const std::string& json) {
  std::map<std::string, std::string> m;
  const std::regex pair(R"re("([^"]+)": "([0-9a-f]{32})")re");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), pair); it != std::sregex_iterator(); ++it)
    m[(*it)[1]] = (*it)[2];
  return m;
}

std::vector<fs::path> FilesWith(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> out;
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// One JSON line of gig_readback as its integer and string fields.
Fields JsonLine(const std::string& line) {
  Fields f;
  const std::regex field(R"re("([A-Za-z]+)": ("([^"]*)"|-?[0-9]+))re");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), field); it != std::sregex_iterator(); ++it)
    f[(*it)[1]] = (*it)[3].matched ? std::string((*it)[3]) : std::string((*it)[2]);
  return f;
}

// What one sample of a source must be on every road (loops end inclusive, in frames of the sample).
struct Expect {
  std::string name;  // as the extraction names it
  int frames, rate, root, loopStart, loopEnd;  // loopEnd -1: no loop
  int cents;  // the zone's tuning beyond the root (folded into the .gig unity note and fine tune)
  // False for a back-and-forth loop: extraction and .gig write it out forward (the loop and its mirror), the
  // XV-5080 and the card keep the sampler's loop, so the PCM and the loop differ by road.
  bool samePcm = true;
  int zoneRoot = -1;  // the root the zones play it at, when a zone names its own (-1: root)
};

struct Case {
  std::string label;
  std::vector<std::string> build;  // make_roads.py command and its arguments; the source path goes second
  std::string file;
  int regions;     // of the .gig instrument: one per zone of the source
  bool prefixed;   // the source file is saved behind a 512-byte prefix
  std::vector<Expect> samples;
  std::string logLine = {};  // what the extraction's log must say (a loop moved), when anything
};

// The sample rates of the XV-5080 sample record's rate codes (the published S-700 family table).
const std::map<int, int> kRolandRates{{0, 48000}, {1, 44100}, {2, 24000}, {3, 22050},
                                      {4, 30000}, {5, 15000}, {6, 32000}, {7, 16000}};

class SampleRoads : public ::testing::TestWithParam<Case> {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;

  fs::path Make(const Case& c, std::map<std::string, std::string>& md5) {
    const fs::path src = dir_ / c.file;
    std::vector<std::string> args = c.build;
    args.insert(args.begin() + 1, src.string());
    md5 = SourceMd5(Roads(args));
    if (!c.prefixed) return src;
    const fs::path saved = dir_ / ("saved" + src.extension().string());
    Roads({"prefix", src.string(), saved.string(), "SAVED BANK"});
    return saved;
  }
};

TEST_P(SampleRoads, EveryRoadCarriesTheSameSample) {
  const Case& c = GetParam();
  std::map<std::string, std::string> md5;
  const fs::path src = Make(c, md5);
  ASSERT_EQ(md5.size(), c.samples.size());

  // Extraction: one row and one WAV per sample, bit-exact PCM, the layout's loop and root.
  const fs::path wavs = dir_ / "wav";
  fs::create_directories(wavs);
  const RunResult ex = Probe({"extract", src.string(), "--target", "198", "--dest", wavs.string()});
  ASSERT_EQ(ex.exitCode, 0) << ex.err;
  ASSERT_EQ(testsupport::TsvRows(ex.out).size(), c.samples.size()) << ex.out;
  if (!c.logLine.empty()) {
    EXPECT_NE(testsupport::ReadText(home_.path() / "apilog.txt").find(c.logLine), std::string::npos) << c.logLine;
  }
  for (const Expect& e : c.samples) {
    SCOPED_TRACE(c.label + " extract " + e.name);
    const Fields w = Wav(wavs / (e.name + ".wav"));
    if (e.samePcm) {
      EXPECT_EQ(w.at("md5"), md5.at(e.name));
    }
    EXPECT_EQ(Int(w, "frames"), e.frames);
    EXPECT_EQ(Int(w, "rate"), e.rate);
    EXPECT_EQ(Int(w, "unity"), e.root);
    EXPECT_EQ(Int(w, "fraction"), 0);
    if (e.loopEnd < 0) {
      EXPECT_EQ(Int(w, "loops"), 0);
    } else {
      ASSERT_EQ(Int(w, "loops"), 1);
      EXPECT_EQ(Int(w, "loop.0.start"), e.loopStart);
      EXPECT_EQ(Int(w, "loop.0.end"), e.loopEnd);
    }
  }

  // .gig: gigdump verifies the file; one region per zone, each playing its sample with the folded tuning
  // and the extraction's loop.
  const fs::path gigs = dir_ / "gig";
  fs::create_directories(gigs);
  const RunResult tg = Probe({"translate", src.string(), "--target", "202", "--dest", gigs.string()});
  ASSERT_EQ(tg.exitCode, 0) << tg.out << tg.err;
  const std::vector<fs::path> gig = FilesWith(gigs, ".gig");
  ASSERT_EQ(gig.size(), 1u);
  const RunResult verify = testsupport::Run({"gigdump", "--verify", gig[0].string()});
  EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
  EXPECT_EQ(testsupport::RiffFaults(gig[0]), "");
  ASSERT_FALSE(std::string(VELUNOR_GIG_READBACK).empty()) << "gig_readback (libgig) is needed";
  std::map<std::string, Fields> poolSamples;      // by name
  std::map<std::string, Fields> dimRegionOf;      // the first dimension region that plays the named sample
  std::set<std::string> regionIds;
  {
    std::map<std::string, std::string> nameOf;  // pool index -> name
    std::vector<Fields> dims;
    std::istringstream in(testsupport::Run({VELUNOR_GIG_READBACK, gig[0].string()}).out);
    for (std::string line; std::getline(in, line);) {
      const Fields f = JsonLine(line);
      if (f.count("region")) {
        dims.push_back(f);
        regionIds.insert(f.at("instrument") + "/" + f.at("region"));
      } else if (f.count("sample") && !f.count("instrument")) {
        nameOf[f.at("sample")] = f.at("name");
        poolSamples[f.at("name")] = f;
      }
    }
    for (const Fields& d : dims)
      if (nameOf.count(d.at("sample"))) dimRegionOf.emplace(nameOf.at(d.at("sample")), d);
  }
  EXPECT_EQ(static_cast<int>(regionIds.size()), c.regions);
  for (const Expect& e : c.samples) {
    SCOPED_TRACE(c.label + " gig " + e.name);
    ASSERT_TRUE(poolSamples.count(e.name) && dimRegionOf.count(e.name));
    const Fields& r = dimRegionOf.at(e.name);
    const Fields& s = poolSamples.at(e.name);
    EXPECT_EQ(Int(s, "frames"), e.frames);
    EXPECT_EQ(Int(s, "rate"), e.rate);
    // Unity note and fine tune together give the sample's pitch: root less the zone's tuning.
    const int zoneRoot = e.zoneRoot < 0 ? e.root : e.zoneRoot;
    EXPECT_EQ(100 * Int(r, "unity") - Int(r, "fine"), 100 * zoneRoot - e.cents);
    if (e.loopEnd < 0) {
      EXPECT_EQ(Int(r, "loops"), 0);
    } else {
      EXPECT_EQ(Int(r, "loops"), 1);
      EXPECT_EQ(Int(r, "subLoopStart"), e.loopStart);
      EXPECT_EQ(Int(r, "subLoopLength"), e.loopEnd - e.loopStart + 1);
    }
  }

  // XV-5080: the sample-parameter file's records.
  const fs::path xv = dir_ / "xv";
  fs::create_directories(xv);
  const RunResult tx = Probe({"translate", src.string(), "--target", "237", "--dest", xv.string()});
  ASSERT_EQ(tx.exitCode, 0) << tx.out << tx.err;
  const std::vector<fs::path> svp = FilesWith(xv, ".svp");
  ASSERT_EQ(svp.size(), 1u);
  const testsupport::SvdFields p(svp[0], {"sm.", "pt."});
  std::map<std::string, int> record;
  for (int n = 1; p.Has("sm." + std::to_string(n) + ".name"); ++n) record[p.Text("sm." + std::to_string(n) + ".name")] = n;
  // The pitch each partial plays its sample at: the record's root less the partial's coarse and fine tune.
  std::map<int, std::set<int>> partialPitch;  // by sample record
  for (int n = 1; p.Has("pt." + std::to_string(n) + ".slot.0.sample"); ++n)
    for (int slot = 0; slot < 4; ++slot) {
      const std::string pt = "pt." + std::to_string(n) + ".slot." + std::to_string(slot) + ".";
      const int sm = p.Int(pt + "sample") + 1;
      if (sm < 1) continue;
      partialPitch[sm].insert(100 * p.Int("sm." + std::to_string(sm) + ".root") - 100 * p.Int(pt + "coarse") -
                              p.Int(pt + "fine"));
    }
  for (const Expect& e : c.samples) {
    if (!e.samePcm) continue;
    SCOPED_TRACE(c.label + " svp " + e.name);
    ASSERT_TRUE(record.count("MPH:" + e.name));
    const std::string k = "sm." + std::to_string(record.at("MPH:" + e.name)) + ".";
    EXPECT_EQ(p.Int(k + "root"), e.root);
    // The record keeps the nearest of the sampler's rates; the partials take up the difference.
    const int smRate = kRolandRates.at(p.Int(k + "rate"));
    const double want = 100 * (e.zoneRoot < 0 ? e.root : e.zoneRoot) - e.cents -
                        1200 * std::log2(static_cast<double>(e.rate) / smRate);
    ASSERT_FALSE(partialPitch[record.at("MPH:" + e.name)].empty());
    for (int pitch : partialPitch[record.at("MPH:" + e.name)]) EXPECT_NEAR(pitch, want, 1.0);
    if (e.loopEnd >= 0) {
      EXPECT_EQ(p.Int(k + "length"), e.frames);
      EXPECT_EQ(p.Int(k + "loopStart"), e.loopStart);
      EXPECT_EQ(p.Int(k + "loopEnd"), e.loopEnd);
    }
  }

  // Fantom card: every sample file carries its PCM unchanged and its loop (44.1 kHz units, truncated) and
  // root in the RLND chunk (truncated; a retuned file's points truncate once more); a zone's tuning may
  // move into the file's rate and root.
  const fs::path card = dir_ / "card";
  fs::create_directories(card);
  const RunResult tf = Probe({"translate", src.string(), "--target", "305", "--dest", card.string()});
  ASSERT_EQ(tf.exitCode, 0) << tf.out << tf.err;
  std::map<std::string, Fields> byMd5;
  for (const fs::path& f : FilesWith(card, ".wav")) {
    const Fields w = Wav(f);
    byMd5[w.at("md5")] = w;
  }
  for (const Expect& e : c.samples) {
    if (!e.samePcm) continue;
    SCOPED_TRACE(c.label + " card " + e.name);
    ASSERT_TRUE(byMd5.count(md5.at(e.name)));
    const Fields& w = byMd5.at(md5.at(e.name));
    EXPECT_EQ(Int(w, "frames"), e.frames);
    const int rate = Int(w, "rate");
    if (e.cents == 0) {
      EXPECT_EQ(rate, e.rate);
      EXPECT_EQ(Int(w, "rlnd.root"), e.zoneRoot < 0 ? e.root : e.zoneRoot);
    } else {
      // Retuned through its rate: the file's root and rate still give the zone's pitch.
      EXPECT_NEAR(100 * Int(w, "rlnd.root") - 1200 * std::log2(static_cast<double>(rate) / e.rate),
                  100 * (e.zoneRoot < 0 ? e.root : e.zoneRoot) - e.cents, 1.0);
    }
    if (e.loopEnd >= 0) {
      const auto at44 = [&](int frames) { return static_cast<int>(int64_t{frames} * 44100 / rate); };
      EXPECT_NEAR(Int(w, "rlnd.loopStart"), at44(e.loopStart), 1);
      EXPECT_NEAR(Int(w, "rlnd.loopEnd"), at44(e.loopEnd), 1);
    }
  }
}

// Akai: the loop end moves down to the sampler's block, 64 words on the S1000 (4400 -> 4352, start = end -
// length; 4000 -> 3968, whose length 3990 then reaches past the start: start 0), 16 on the S3000 (both stay).
// ROOTED's keygroup tune -64 and zone tune +256 (1/256 semitone) are -25 and +100 cents.
const std::vector<Expect> kAkaiS1000{{"LOOPED", 5000, 44100, 60, 52, 4352, 0},
                                     {"ROOTED", 4600, 22050, 48, 0, 3968, 75},
                                     {"ZERO ROOT", 3000, 44100, 0, 0, -1, 0}};
const std::vector<Expect> kAkaiS3000{{"LOOPED", 5000, 44100, 60, 100, 4400, 0},
                                     {"ROOTED", 4600, 22050, 48, 10, 4000, 75},
                                     {"ZERO ROOT", 3000, 44100, 0, 0, -1, 0}};
// E-mu: EOS samples tuned -8 semitones play at root 68 (the zones' root 60 + 8); the ESi samples, tuned -2,
// at 62, and High Mono's zone names root 72 (74 with the tuning). Both banks read alike with their prefix.
const std::vector<Expect> kEos{{"Mono Loop", 300, 44100, 68, 20, 250, 0},
                               {"Loop At Zero", 100, 44100, 68, 0, 90, 0},
                               {"Filler", 15000, 44100, 68, 0, 14000, 0}};
const std::vector<Expect> kEsi{{"Low Tone", 400, 22050, 62, 10, 300, 0},
                               {"High Mono", 800, 22050, 62, 0, 700, 0, true, 74}};

// Ensoniq: a loop ending on the last frame, a wavesample without a name (the instrument's name and its
// number), a back-and-forth loop written out forward (1000..1100 and its mirror: 1,202 frames, loop
// 1000..1199). Rate code 28 is 22.3 kHz.
const std::vector<Expect> kEnsoniq{{"FWD", 6000, 22300, 60, 1000, 5999, 0},
                                   {"ROADS 2", 3000, 22300, 60, 200, 2199, 0},
                                   {"BIDI", 1202, 22300, 60, 1000, 1199, 0, false}};

INSTANTIATE_TEST_SUITE_P(
    Sources, SampleRoads,
    ::testing::Values(Case{"akai-s1000", {"akai", "s1000"}, "roads.ak1", 3, false, kAkaiS1000,
                           "Akai sample \"LOOPED\": loop end 4400 moved to 4352"},
                      Case{"akai-s3000", {"akai", "s3000"}, "roads.ak3", 3, false, kAkaiS3000},
                      Case{"eos", {"eos"}, "roads.eos", 3, false, kEos},
                      Case{"eos-prefixed", {"eos"}, "roads.eos", 3, true, kEos},
                      // One velocity-split zone pair: one region.
                      Case{"esi", {"esi"}, "roads.esi", 1, false, kEsi},
                      Case{"esi-prefixed", {"esi"}, "roads.esi", 1, true, kEsi},
                      // The same instrument under each model mark.
                      Case{"ensoniq-eps", {"ensoniq", "eps"}, "roads.efe", 3, false, kEnsoniq},
                      Case{"ensoniq-eps16", {"ensoniq", "eps16"}, "roads.efe", 3, false, kEnsoniq},
                      Case{"ensoniq-asr", {"ensoniq", "asr"}, "roads.efa", 3, false, kEnsoniq}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string n = info.param.label;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// E-mu bank files with their 512-byte prefix (as the disk reader saves them) extract the same samples,
// bit for bit, as the bare files.
TEST(EmuBankPrefix, ExtractionTakesBothForms) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  for (const std::string kind : {"eos", "esi"}) {
    SCOPED_TRACE(kind);
    const fs::path bare = dir / ("bare." + kind), prefixed = dir / ("saved." + kind);
    const RunResult made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_emu.py").string(), kind, bare.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    Roads({"prefix", bare.string(), prefixed.string(), "SAVED BANK"});
    std::map<std::string, std::string> files[2];
    size_t rows[2] = {0, 0};
    int i = 0;
    for (const fs::path& src : {bare, prefixed}) {
      const fs::path out = dir / (kind + std::to_string(i));
      fs::create_directories(out);
      const RunResult r = Probe({"extract", src.string(), "--target", "198", "--dest", out.string()});
      EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
      rows[i] = testsupport::TsvRows(r.out).size();
      for (const fs::path& f : FilesWith(out, ".wav")) files[i][f.filename().string()] = Wav(f).at("md5");
      ++i;
    }
    EXPECT_GT(rows[0], 1u);
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_EQ(files[1], files[0]);
  }
}

}  // namespace

namespace {

// An instrument on an Ensoniq volume, by the path `list` prints, into .gig by both roads: the file verifies
// and holds its wavesample and a region that plays it.
TEST(EnsoniqVolumeIntoGig, TranslateAndGigaConvertWriteTheSamples) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const RunResult made =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "build", dir.path().string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const RunResult listed = Probe({"list", "{" + (dir / "vol.img").string() + "}"});
  std::string piano;
  for (const auto& row : testsupport::TsvRows(listed.out))
    if (row.size() > 3 && row[3] == "PIANO") piano = row[0];
  ASSERT_FALSE(piano.empty()) << listed.out;
  for (const std::string road : {"translate", "giga-convert"}) {
    SCOPED_TRACE(road);
    const fs::path out = dir / road;
    fs::create_directories(out);
    const RunResult r = road == "translate" ? Probe({road, piano, "--target", "202", "--dest", out.string()})
                                            : Probe({road, piano, "--dest", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::vector<fs::path> gig = FilesWith(out, ".gig");
    ASSERT_EQ(gig.size(), 1u);
    EXPECT_EQ(testsupport::Run({"gigdump", "--verify", gig[0].string()}).exitCode, 0);
    const std::string back = testsupport::Run({VELUNOR_GIG_READBACK, gig[0].string()}).out;
    EXPECT_NE(back.find("{\"sample\": 0, \"name\""), std::string::npos) << back;
    EXPECT_NE(back.find("\"region\": 0"), std::string::npos) << back;
  }
}

}  // namespace

namespace {

// An instrument whose last wavesample's data are cut off: the other zones are written, and the run says on
// its last line (and in the log) how many zones it left out and which wavesample they play.
TEST(EnsoniqLeftOutZones, TheRunSaysHowMany) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path whole = dir / "whole.efe", cut = dir / "cut.efe";
  Roads({"ensoniq", whole.string()});
  std::vector<uint8_t> bytes = testsupport::ReadBytes(whole);
  bytes.resize(bytes.size() - 1200);  // into wavesample 3's data
  testsupport::WriteBytes(cut, bytes);
  for (const std::string target : {"202", "237"}) {
    SCOPED_TRACE(target);
    const fs::path out = dir / target;
    fs::create_directories(out);
    const RunResult r = Probe({"translate", cut.string(), "--target", target, "--dest", out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::string line = "1 zone of \"ROADS\" left out (no sample could be written for wavesample 3)";
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_NE(testsupport::ReadText(home.path() / "apilog.txt").find(line), std::string::npos);
    if (target == "202") {
      const std::vector<fs::path> gig = FilesWith(out, ".gig");
      ASSERT_EQ(gig.size(), 1u);
      EXPECT_EQ(testsupport::Run({"gigdump", "--verify", gig[0].string()}).exitCode, 0);
      const std::string back = testsupport::Run({VELUNOR_GIG_READBACK, gig[0].string()}).out;
      EXPECT_NE(back.find("\"region\": 1"), std::string::npos);
      EXPECT_EQ(back.find("\"region\": 2"), std::string::npos);
    }
  }
}

}  // namespace

namespace {

// A loose WAV file whose smpl chunk holds its pitch: the unity note and a pitch fraction (of a semitone, up),
// given as the four bytes that stand in the file. Mapped onto the keyboard and translated, the file plays in
// tune on every road: its root is the nearest key (a fraction of half a semitone or more goes to the key
// above) and the zone tunes it by the rest, the other way. Extraction keeps the chunk's two fields as read.
struct PitchCase {
  int cents;                     // the file's pitch above 61
  uint8_t unity;                 // smpl unity note
  std::array<uint8_t, 4> frac;   // smpl pitch fraction, little-endian as stored
  uint32_t fraction;             // the same as a number
  int root, tune;                // the zone: root key and tuning in cents
};

std::vector<uint8_t> PitchedWav(uint8_t unity, const std::array<uint8_t, 4>& frac) {
  auto le = [](std::vector<uint8_t>& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto tag = [](std::vector<uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
  };
  const uint32_t frames = 2000;
  std::vector<uint8_t> b;
  tag(b, "RIFF");
  le(b, 4 + 24 + 68 + 8 + 2 * frames, 4);
  tag(b, "WAVE");
  tag(b, "fmt ");
  le(b, 16, 4);
  le(b, 1, 2);
  le(b, 1, 2);
  le(b, 44100, 4);
  le(b, 88200, 4);
  le(b, 2, 2);
  le(b, 16, 2);
  tag(b, "smpl");
  le(b, 60, 4);
  for (uint32_t v : {0u, 0u, 22675u}) le(b, v, 4);
  le(b, unity, 4);
  for (uint8_t x : frac) b.push_back(x);
  for (uint32_t v : {0u, 0u, 1u, 0u, 0u, 0u, 100u, 1899u, 0u, 0u}) le(b, v, 4);
  tag(b, "data");
  le(b, 2 * frames, 4);
  for (uint32_t i = 0; i < frames; ++i) le(b, static_cast<uint16_t>((i * 37) % 4000 - 2000), 2);
  return b;
}

TEST(LooseWavPitch, TheFractionPlaysInTuneOnEveryRoad) {
  const std::vector<PitchCase> cases{
      {-99, 60, {0x29, 0x5C, 0x8F, 0x02}, 0x028F5C29u, 60, -1},
      {-50, 60, {0x00, 0x00, 0x00, 0x80}, 0x80000000u, 61, 50},
      {-1, 60, {0xD7, 0xA3, 0x70, 0xFD}, 0xFD70A3D7u, 61, 1},
      {0, 61, {0x00, 0x00, 0x00, 0x00}, 0u, 61, 0},
      {1, 61, {0x29, 0x5C, 0x8F, 0x02}, 0x028F5C29u, 61, -1},
      {50, 61, {0x00, 0x00, 0x00, 0x80}, 0x80000000u, 62, 50},
      {99, 61, {0xD7, 0xA3, 0x70, 0xFD}, 0xFD70A3D7u, 62, 1},
  };
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  for (const PitchCase& c : cases) {
    SCOPED_TRACE("pitch 61 + " + std::to_string(c.cents) + " cents");
    const fs::path work = dir / ("p" + std::to_string(c.cents + 100));
    fs::create_directories(work);
    const fs::path src = work / "tone.wav";
    testsupport::WriteBytes(src, PitchedWav(c.unity, c.frac));

    // Extraction (conversion to WAV): the chunk's unity note and fraction as they were.
    const fs::path wav = work / "wav";
    fs::create_directories(wav);
    ASSERT_EQ(Probe({"convert", src.string(), "--target", "198", "--dest", wav.string()}).exitCode, 0);
    const Fields w = Wav(wav / "tone.wav");
    EXPECT_EQ(Int(w, "unity"), c.unity);
    EXPECT_EQ(static_cast<uint32_t>(std::stoll(w.at("fraction"))), c.fraction);

    // .gig: the region's unity note and fine tune.
    const fs::path gigs = work / "gig";
    fs::create_directories(gigs);
    ASSERT_EQ(Probe({"translate", src.string(), "--target", "202", "--dest", gigs.string()}).exitCode, 0);
    const std::vector<fs::path> gig = FilesWith(gigs, ".gig");
    ASSERT_EQ(gig.size(), 1u);
    EXPECT_EQ(testsupport::Run({"gigdump", "--verify", gig[0].string()}).exitCode, 0);
    Fields region;
    std::istringstream in(testsupport::Run({VELUNOR_GIG_READBACK, gig[0].string()}).out);
    for (std::string line; std::getline(in, line);)
      if (line.find("\"region\"") != std::string::npos) region = JsonLine(line);
    EXPECT_EQ(Int(region, "unity"), c.root);
    EXPECT_EQ(Int(region, "fine"), c.tune);

    // XV-5080: the sample record's root and the partial's coarse and fine tune.
    const fs::path xv = work / "xv";
    fs::create_directories(xv);
    ASSERT_EQ(Probe({"translate", src.string(), "--target", "237", "--dest", xv.string()}).exitCode, 0);
    const std::vector<fs::path> svp = FilesWith(xv, ".svp");
    ASSERT_EQ(svp.size(), 1u);
    const testsupport::SvdFields p(svp[0], {"sm.", "pt."});
    EXPECT_EQ(p.Int("sm.1.root"), c.root);
    EXPECT_EQ(100 * p.Int("pt.1.slot.0.coarse") + p.Int("pt.1.slot.0.fine"), c.tune);

    // Fantom card: the file's root, and the tuning moved into its rate.
    const fs::path card = work / "card";
    fs::create_directories(card);
    ASSERT_EQ(Probe({"translate", src.string(), "--target", "305", "--dest", card.string()}).exitCode, 0);
    const std::vector<fs::path> cardWavs = FilesWith(card, ".wav");
    ASSERT_EQ(cardWavs.size(), 1u);
    const Fields f = Wav(cardWavs[0]);
    EXPECT_EQ(Int(f, "rlnd.root"), c.root);
    EXPECT_NEAR(Int(f, "rate"), 44100 * std::pow(2.0, c.tune / 1200.0), 1.0);
  }
}

}  // namespace

namespace {

// Samples their sampler tunes by a fraction of a semitone (tests/fixtures/make_tuned.py): the pitch that
// extraction writes into the smpl chunk (unity note and fraction, literal) is the pitch the zones play the
// sample at on the .gig (unity note less fine tune), the XV-5080 (sample root less the partial's tune) and
// the Fantom card (the file's root, the tune moved into its rate).
struct TunedSample {
  std::string name;
  uint32_t unity, fraction;
  int pitchCents;  // 100 x the sample's own pitch
};

struct TunedCase {
  std::string kind, file;
  std::vector<TunedSample> samples;
};

TEST(TunedSources, ExtractionAndZonesAgreeOnThePitch) {
  const std::vector<TunedCase> cases{
      {"eos", "tuned.eos", {{"Half Down", 68, 0x80000000u, 6850}, {"Three Quarters", 67, 0xC0000000u, 6775}}},
      {"akai", "tuned.ak1", {{"DOWN", 60, 0x40000000u, 6025}, {"UP", 59, 0x80000000u, 5950}}},
  };
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  for (const TunedCase& c : cases) {
    SCOPED_TRACE(c.kind);
    const fs::path work = dir / c.kind;
    fs::create_directories(work);
    const fs::path src = work / c.file;
    const RunResult made =
        testsupport::Run({"python3", (testsupport::FixturesDir() / "make_tuned.py").string(), c.kind, src.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;

    const fs::path wavs = work / "wav";
    fs::create_directories(wavs);
    ASSERT_EQ(Probe({"extract", src.string(), "--target", "198", "--dest", wavs.string()}).exitCode, 0);
    for (const TunedSample& s : c.samples) {
      SCOPED_TRACE("extract " + s.name);
      const Fields w = Wav(wavs / (s.name + ".wav"));
      EXPECT_EQ(Int(w, "unity"), static_cast<int>(s.unity));
      EXPECT_EQ(static_cast<uint32_t>(std::stoll(w.at("fraction"))), s.fraction);
    }

    const fs::path gigs = work / "gig";
    fs::create_directories(gigs);
    ASSERT_EQ(Probe({"translate", src.string(), "--target", "202", "--dest", gigs.string()}).exitCode, 0);
    const std::vector<fs::path> gig = FilesWith(gigs, ".gig");
    ASSERT_EQ(gig.size(), 1u);
    EXPECT_EQ(testsupport::Run({"gigdump", "--verify", gig[0].string()}).exitCode, 0);
    std::map<std::string, std::string> nameOf;
    std::map<std::string, Fields> regionOf;  // by sample name
    std::istringstream in(testsupport::Run({VELUNOR_GIG_READBACK, gig[0].string()}).out);
    for (std::string line; std::getline(in, line);) {
      const Fields f = JsonLine(line);
      if (f.count("region") && nameOf.count(f.at("sample"))) regionOf.emplace(nameOf.at(f.at("sample")), f);
      else if (f.count("sample") && !f.count("instrument")) nameOf[f.at("sample")] = f.at("name");
    }
    for (const TunedSample& s : c.samples) {
      SCOPED_TRACE("gig " + s.name);
      ASSERT_TRUE(regionOf.count(s.name));
      EXPECT_EQ(100 * Int(regionOf.at(s.name), "unity") - Int(regionOf.at(s.name), "fine"), s.pitchCents);
    }

    const fs::path xv = work / "xv";
    fs::create_directories(xv);
    ASSERT_EQ(Probe({"translate", src.string(), "--target", "237", "--dest", xv.string()}).exitCode, 0);
    const std::vector<fs::path> svp = FilesWith(xv, ".svp");
    ASSERT_EQ(svp.size(), 1u);
    const testsupport::SvdFields p(svp[0], {"sm.", "pt."});
    std::multiset<int> want, fromSvp;
    for (const TunedSample& s : c.samples) want.insert(s.pitchCents);
    for (int n = 1; p.Has("pt." + std::to_string(n) + ".slot.0.sample"); ++n) {
      const std::string pt = "pt." + std::to_string(n) + ".slot.0.";
      const std::string sm = "sm." + std::to_string(p.Int(pt + "sample") + 1) + ".";
      fromSvp.insert(100 * p.Int(sm + "root") - 100 * p.Int(pt + "coarse") - p.Int(pt + "fine"));
    }
    EXPECT_EQ(fromSvp, want);

    // The card keeps the PCM: each file's rate, against 44.1 kHz, carries the rest of the pitch to its root.
    const fs::path card = work / "card";
    fs::create_directories(card);
    ASSERT_EQ(Probe({"translate", src.string(), "--target", "305", "--dest", card.string()}).exitCode, 0);
    std::multiset<int> got;
    for (const fs::path& f : FilesWith(card, ".wav")) {
      const Fields w = Wav(f);
      got.insert(static_cast<int>(std::lround(100 * Int(w, "rlnd.root") - 1200 * std::log2(Int(w, "rate") / 44100.0))));
    }
    EXPECT_EQ(got, want);
  }
}

}  // namespace

namespace {

// An Akai sample's tune survives extraction and conversion back into an Akai sample file: the header's
// tune word (offset 20, 1/256 semitone) comes back as the source had it.
TEST(TunedSources, AkaiTuneComesBackThroughWav) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path src = dir / "tuned.ak1";
  const RunResult made =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "make_tuned.py").string(), "akai", src.string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const fs::path wavs = dir / "wav";
  fs::create_directories(wavs);
  ASSERT_EQ(Probe({"extract", src.string(), "--target", "198", "--dest", wavs.string()}).exitCode, 0);
  struct C { std::string name; int16_t tune; };
  for (const C& c : {C{"DOWN", -64}, C{"UP", 128}}) {
    SCOPED_TRACE(c.name);
    const fs::path out = dir / c.name;
    fs::create_directories(out);
    ASSERT_EQ(Probe({"convert", (wavs / (c.name + ".wav")).string(), "--target", "200", "--dest", out.string()}).exitCode, 0);
    const std::vector<fs::path> files = FilesWith(out, ".s");
    ASSERT_EQ(files.size(), 1u);
    const std::vector<uint8_t> h = testsupport::ReadBytes(files[0]);
    ASSERT_GE(h.size(), 22u);
    EXPECT_EQ(h[2], 60);  // root
    EXPECT_EQ(static_cast<int16_t>(h[20] | h[21] << 8), c.tune);
  }
}

}  // namespace

namespace {

// An S-700 patch (the disk layout of tests/roland/s700_fixture.h) whose seven partials each play one sample
// of 4,000 stored frames (44.1 kHz, root 48 + mode) in one loop mode: loop 1000..2999, release loop
// 1200..3499. What each mode keeps: the data up to the loop end (modes 1 and 3: up to the release-loop end);
// mode 4 (alternating) written out forward by extraction and .gig (0..2999 and 2998..1000: 4,999 frames,
// loop 1000..4997); modes 5 and 6 reversed, 6 looping over the last LS + 1 frames (1999..2999). The XV-5080
// keeps the stored data and the S-700 record as it is; every other road holds the data de-emphasised.
struct S700Mode {
  int mode;
  int frames, loopStart, loopEnd;  // extraction and .gig; loopEnd -1: no loop
  int cardFrames, cardLoopStart, cardLoopEnd, cardMode;  // the Fantom sample's RLND chunk
  int xvFrames;  // the XV-5080 sample file
};

// The md5 of each sample's first 4,096 frames as each road must hold them: "wav" (de-emphasised, in the
// order played), "card" and "xv" (stored), computed from the layout with the fixtures' de-emphasis.
const char* kS700Expected = R"py(
import hashlib, struct, sys
sys.path.insert(0, sys.argv[1])
import read_regions as rr
def md5(v): return hashlib.md5(b"".join(struct.pack("<h", s) for s in v[:4096])).hexdigest()
for mode in range(7):
    x = [(i * (5 + 2 * mode)) % 30000 - 15000 for i in range(4000)]
    kept = x[:(3499 if mode in (1, 3) else 2999) + 1]
    played = kept + kept[2998:999:-1] if mode == 4 else kept[::-1] if mode in (5, 6) else kept
    card = kept if mode == 4 else played
    print("%d wav %s" % (mode, md5(rr.de_emphasis(played, len(played)))))
    print("%d card %s" % (mode, md5(rr.de_emphasis(card, len(card)))))
    print("%d xv %s" % (mode, md5(kept)))
)py";

TEST(S700LoopModes, EveryRoadCarriesEachMode) {
  const std::vector<S700Mode> modes{
      {0, 3000, 1000, 2999, 3000, 1000, 2999, 0, 3000},
      {1, 3500, 1000, 2999, 3500, 1000, 2999, 0, 3500},
      {2, 3000, 0, -1, 3000, 1000, 2999, 1, 3000},
      {3, 3500, 1000, 2999, 3500, 1000, 2999, 0, 3500},
      // The card has no alternating mode: the stored frames with the forward loop.
      {4, 4999, 1000, 4997, 3000, 1000, 2999, 0, 3000},
      {5, 3000, 0, -1, 3000, 1000, 2999, 1, 3000},
      {6, 3000, 1999, 2999, 3000, 1999, 2999, 0, 3000},
  };
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const fs::path img = dir / "disk.img";
  velunor::BatchPrompter diskPrompter;
  s700test::Disk d = s700test::BlankDisk(diskPrompter, img);
  const int unit = d.FirstFreeUnit();
  std::vector<int> keys(88, -1);
  for (int mode = 0; mode <= 6; ++mode) {
    d.AddSample(mode, "ID0:MODE " + std::to_string(mode), s700test::Ramp(4000, 5 + 2 * mode), unit + mode, 1000,
                2999, mode, 1, 48 + mode);
    const int64_t rec = s700test::kSmpRec + 48LL * mode;
    d.Put24(rec + 29, 1200);
    d.Put24(rec + 33, 3499);
    d.AddPartial(mode, "ID0:PT MODE " + std::to_string(mode), {mode});
    const int64_t part = s700test::kParRec + 128LL * mode;
    d.b[static_cast<size_t>(part + 16 + 2)] = 8;    // key follow 100 %
    d.b[static_cast<size_t>(part + 16 + 3)] = 127;  // level
    d.b[static_cast<size_t>(part + 16 + 9)] = 127;  // high velocity
    d.b[static_cast<size_t>(part + 30)] = 127;
    for (int k = 12 * mode; k < 12 * mode + 12 && k < 88; ++k) keys[static_cast<size_t>(k)] = mode;
  }
  d.AddPatch(0, "ID0:LOOP MODES", keys);
  d.Save(img);
  std::string patch;
  for (const auto& row : testsupport::TsvRows(Probe({"list", "{" + img.string() + "}\\Patches"}).out))
    if (row.size() > 3 && row[3] == "ID0:LOOP MODES") patch = row[0];
  ASSERT_FALSE(patch.empty());

  const RunResult ref = testsupport::Run({"python3", "-c", kS700Expected, testsupport::FixturesDir().string()});
  ASSERT_EQ(ref.exitCode, 0) << ref.err;
  std::map<std::string, std::string> md5;  // "MODE road" -> md5
  {
    std::istringstream in(ref.out);
    for (std::string m, road, sum; in >> m >> road >> sum;) md5[m + " " + road] = sum;
  }
  ASSERT_EQ(md5.size(), 21u);
  auto sum = [&](int mode, const std::string& road) { return md5.at(std::to_string(mode) + " " + road); };

  // Extraction: one WAV per sample.
  const fs::path wavs = dir / "wav";
  fs::create_directories(wavs);
  const RunResult ex = Probe({"extract", patch, "--target", "198", "--dest", wavs.string()});
  ASSERT_EQ(ex.exitCode, 0) << ex.err;
  EXPECT_EQ(testsupport::TsvRows(ex.out).size(), 7u) << ex.out;
  for (const S700Mode& m : modes) {
    SCOPED_TRACE("extract mode " + std::to_string(m.mode));
    const Fields w = Wav(wavs / ("MODE " + std::to_string(m.mode) + ".wav"));
    EXPECT_EQ(w.at("md5"), sum(m.mode, "wav"));
    EXPECT_EQ(Int(w, "frames"), m.frames);
    EXPECT_EQ(Int(w, "rate"), 44100);
    EXPECT_EQ(Int(w, "unity"), 48 + m.mode);
    EXPECT_EQ(Int(w, "fraction"), 0);
    if (m.loopEnd < 0) {
      EXPECT_EQ(Int(w, "loops"), 0);
    } else {
      ASSERT_EQ(Int(w, "loops"), 1);
      EXPECT_EQ(Int(w, "loop.0.type"), 0);  // forward
      EXPECT_EQ(Int(w, "loop.0.start"), m.loopStart);
      EXPECT_EQ(Int(w, "loop.0.end"), m.loopEnd);
    }
  }

  // .gig: one region per partial, each playing its sample as extraction wrote it.
  const fs::path gigs = dir / "gig";
  fs::create_directories(gigs);
  const RunResult tg = Probe({"translate", patch, "--target", "202", "--dest", gigs.string()});
  ASSERT_EQ(tg.exitCode, 0) << tg.out << tg.err;
  const std::vector<fs::path> gig = FilesWith(gigs, ".gig");
  ASSERT_EQ(gig.size(), 1u);
  EXPECT_EQ(testsupport::Run({"gigdump", "--verify", gig[0].string()}).exitCode, 0);
  EXPECT_EQ(testsupport::RiffFaults(gig[0]), "");
  ASSERT_FALSE(std::string(VELUNOR_GIG_READBACK).empty()) << "gig_readback (libgig) is needed";
  std::map<std::string, Fields> sampleOf, regionOf;  // by sample name
  {
    std::map<std::string, std::string> nameOf;
    std::istringstream in(testsupport::Run({VELUNOR_GIG_READBACK, gig[0].string()}).out);
    for (std::string line; std::getline(in, line);) {
      const Fields f = JsonLine(line);
      if (f.count("region") && nameOf.count(f.at("sample"))) regionOf.emplace(nameOf.at(f.at("sample")), f);
      else if (f.count("sample") && !f.count("instrument")) nameOf[f.at("sample")] = f.at("name"), sampleOf[f.at("name")] = f;
    }
  }
  EXPECT_EQ(regionOf.size(), 7u);
  for (const S700Mode& m : modes) {
    const std::string name = "MODE " + std::to_string(m.mode);
    SCOPED_TRACE("gig " + name);
    ASSERT_TRUE(sampleOf.count(name) && regionOf.count(name));
    const Fields& s = sampleOf.at(name);
    const Fields& r = regionOf.at(name);
    EXPECT_EQ(Int(s, "frames"), m.frames);
    EXPECT_EQ(Int(s, "rate"), 44100);
    EXPECT_EQ(Int(r, "unity"), 48 + m.mode);
    EXPECT_EQ(Int(r, "fine"), 0);
    if (m.loopEnd < 0) {
      EXPECT_EQ(Int(r, "loops"), 0);
    } else {
      ASSERT_EQ(Int(r, "loops"), 1);
      EXPECT_EQ(Int(r, "subLoopType"), 0);  // normal (forward)
      EXPECT_EQ(Int(r, "subLoopStart"), m.loopStart);
      EXPECT_EQ(Int(r, "subLoopLength"), m.loopEnd - m.loopStart + 1);
    }
  }

  // XV-5080: the S-700 records carried over (mode, loop and release loop as stored), the sample files
  // holding the stored frames in use.
  const fs::path xv = dir / "xv";
  fs::create_directories(xv);
  const RunResult tx = Probe({"translate", patch, "--target", "237", "--dest", xv.string()});
  ASSERT_EQ(tx.exitCode, 0) << tx.out << tx.err;
  const std::vector<fs::path> svp = FilesWith(xv, ".svp");
  ASSERT_EQ(svp.size(), 1u);
  const testsupport::SvdFields p(svp[0], {"sm.", "pt."});
  for (const S700Mode& m : modes) {
    SCOPED_TRACE("svp mode " + std::to_string(m.mode));
    // The partial plays its sample untuned.
    const std::string slot = "pt." + std::to_string(m.mode + 1) + ".slot.0.";
    EXPECT_EQ(p.Int(slot + "sample"), m.mode);
    EXPECT_EQ(p.Int(slot + "coarse"), 0);
    EXPECT_EQ(p.Int(slot + "fine"), 0);
    const std::string k = "sm." + std::to_string(m.mode + 1) + ".";
    ASSERT_EQ(p.Text(k + "name"), "ID0:MODE " + std::to_string(m.mode));
    EXPECT_EQ(p.Int(k + "mode"), m.mode);
    EXPECT_EQ(p.Int(k + "rate"), 1);
    EXPECT_EQ(p.Int(k + "root"), 48 + m.mode);
    EXPECT_EQ(p.Int(k + "start"), 0);
    EXPECT_EQ(p.Int(k + "loopStart"), 1000);
    EXPECT_EQ(p.Int(k + "loopEnd"), 2999);
    EXPECT_EQ(p.Int(k + "releaseStart"), 1200);
    EXPECT_EQ(p.Int(k + "releaseEnd"), 3499);
    EXPECT_EQ(p.Int(k + "length"), m.xvFrames);
    char file[16];
    std::snprintf(file, sizeof file, "%04d.wav", m.mode + 1);
    const Fields w = Wav(svp[0].parent_path() / file);
    EXPECT_EQ(w.at("md5"), sum(m.mode, "xv"));
    EXPECT_EQ(Int(w, "frames"), m.xvFrames);
    EXPECT_EQ(Int(w, "rate"), 44100);
  }

  // Fantom card: each sample file with its loop and mode in the RLND chunk (44.1 kHz units).
  const fs::path card = dir / "card";
  fs::create_directories(card);
  const RunResult tf = Probe({"translate", patch, "--target", "305", "--dest", card.string()});
  ASSERT_EQ(tf.exitCode, 0) << tf.out << tf.err;
  std::map<int, Fields> byRoot;
  for (const fs::path& f : FilesWith(card, ".wav")) {
    const Fields w = Wav(f);
    byRoot[Int(w, "rlnd.root")] = w;
  }
  EXPECT_EQ(byRoot.size(), 7u);
  for (const S700Mode& m : modes) {
    SCOPED_TRACE("card mode " + std::to_string(m.mode));
    ASSERT_TRUE(byRoot.count(48 + m.mode));
    const Fields& w = byRoot.at(48 + m.mode);
    EXPECT_EQ(w.at("md5"), sum(m.mode, "card"));
    EXPECT_EQ(Int(w, "frames"), m.cardFrames);
    EXPECT_EQ(Int(w, "rate"), 44100);
    EXPECT_EQ(Int(w, "rlnd.mode"), m.cardMode);  // 0 forward loop, 1 no loop
    EXPECT_EQ(Int(w, "rlnd.start"), 0);
    EXPECT_EQ(Int(w, "rlnd.loopStart"), m.cardLoopStart);
    EXPECT_EQ(Int(w, "rlnd.loopEnd"), m.cardLoopEnd);
    EXPECT_EQ(Int(w, "rlnd.end"), m.cardFrames);
  }
}

}  // namespace
