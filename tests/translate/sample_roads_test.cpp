// One sample carried down every road a user takes through velunor-probe: extraction to WAV, the Fantom card
// (305), the XV-5080 (237) and .gig (202). Sources are built by tests/fixtures/make_roads.py from the record
// layouts; what the roads write is read back by readers written apart from ours: the fixture's WAV reader
// (smpl and RLND chunks, md5 of the PCM), svd_reader.py for the .svp, gig_readback (libgig) and gigdump for
// the .gig. Each case states the layout's values as literals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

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
  int lowKey;                                  // the .gig region's low key
  int cents;  // the zone's tuning beyond the root (folded into the .gig unity note and fine tune)
  // False for a back-and-forth loop: extraction and .gig write it out forward (the loop and its mirror), the
  // XV-5080 and the card keep the sampler's loop, so the PCM and the loop differ by road.
  bool samePcm = true;
};

struct Case {
  std::string label;
  std::vector<std::string> build;  // make_roads.py command and its arguments; the source path goes second
  std::string file;
  std::vector<Expect> samples;
};

class SampleRoads : public ::testing::TestWithParam<Case> {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;

  fs::path Make(const Case& c, std::map<std::string, std::string>& md5) {
    const fs::path src = dir_ / c.file;
    std::vector<std::string> args = c.build;
    args.insert(args.begin() + 1, src.string());
    md5 = SourceMd5(Roads(args));
    return src;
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
  std::map<int, Fields> poolSamples;
  std::map<int, Fields> regions;  // by low key
  {
    std::istringstream in(testsupport::Run({VELUNOR_GIG_READBACK, gig[0].string()}).out);
    for (std::string line; std::getline(in, line);) {
      const Fields f = JsonLine(line);
      if (f.count("region") && f.at("dimregion") == "0") regions[std::stoi(f.at("lo"))] = f;
      else if (f.count("sample") && !f.count("instrument")) poolSamples[std::stoi(f.at("sample"))] = f;
    }
  }
  EXPECT_EQ(regions.size(), c.samples.size());
  for (const Expect& e : c.samples) {
    SCOPED_TRACE(c.label + " gig " + e.name);
    ASSERT_TRUE(regions.count(e.lowKey));
    const Fields& r = regions.at(e.lowKey);
    const Fields& s = poolSamples[std::stoi(r.at("sample"))];
    EXPECT_EQ(s.at("name"), e.name);
    EXPECT_EQ(Int(s, "frames"), e.frames);
    EXPECT_EQ(Int(s, "rate"), e.rate);
    // Unity note and fine tune together give the sample's pitch: root less the zone's tuning.
    EXPECT_EQ(100 * Int(r, "unity") - Int(r, "fine"), 100 * e.root - e.cents);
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
  const testsupport::SvdFields p(svp[0], {"sm."});
  std::map<std::string, int> record;
  for (int n = 1; p.Has("sm." + std::to_string(n) + ".name"); ++n) record[p.Text("sm." + std::to_string(n) + ".name")] = n;
  for (const Expect& e : c.samples) {
    if (!e.samePcm) continue;
    SCOPED_TRACE(c.label + " svp " + e.name);
    ASSERT_TRUE(record.count("MPH:" + e.name));
    const std::string k = "sm." + std::to_string(record.at("MPH:" + e.name)) + ".";
    EXPECT_EQ(p.Int(k + "root"), e.root);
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
      EXPECT_EQ(Int(w, "rlnd.root"), e.root);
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
const std::vector<Expect> kAkaiS1000{{"LOOPED", 5000, 44100, 60, 52, 4352, 25, 0},
                                     {"ROOTED", 4600, 22050, 48, 0, 3968, 26, 75},
                                     {"ZERO ROOT", 3000, 44100, 0, 0, -1, 27, 0}};
const std::vector<Expect> kAkaiS3000{{"LOOPED", 5000, 44100, 60, 100, 4400, 25, 0},
                                     {"ROOTED", 4600, 22050, 48, 10, 4000, 26, 75},
                                     {"ZERO ROOT", 3000, 44100, 0, 0, -1, 27, 0}};

INSTANTIATE_TEST_SUITE_P(
    Sources, SampleRoads,
    ::testing::Values(Case{"akai-s1000", {"akai", "s1000"}, "roads.ak1", kAkaiS1000},
                      Case{"akai-s3000", {"akai", "s3000"}, "roads.ak3", kAkaiS3000},
                      // Ensoniq: a loop ending on the last frame, a wavesample without a name (the instrument's
                      // name and its number), a back-and-forth loop written out forward (1000..1100 and its
                      // mirror: 1,202 frames, loop 1000..1199).
                      Case{"ensoniq",
                           {"ensoniq"},
                           "roads.efe",
                           {{"FWD", 6000, 22300, 60, 1000, 5999, 21, 0},
                            {"ROADS 2", 3000, 22300, 60, 200, 2199, 51, 0},
                            {"BIDI", 1202, 22300, 60, 1000, 1199, 81, 0, false}}}),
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
