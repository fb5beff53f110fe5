// Every object of a sampler disk image is reached through velunor-probe's list, breadth first (the tree's
// children, then the list pane's items of every node), and agrees with the image's own layout as
// tests/fixtures/read_media_tree.py reads it; every path list prints leads back to its object in list,
// extract and translate, and a made-up path fails naming its missing part.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/settings.h"
#include "support/media_walk.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Probe;
using testsupport::Run;
using testsupport::Walked;
using testsupport::WalkImage;

struct Expected {
  std::map<std::string, std::pair<std::string, std::string>> objects;  // inner path: kind, size
  std::set<std::string> full;                                          // containers listed whole
};

Expected ReadLayout(const std::string& family, const std::string& image) {
  const auto r = Run({"python3", (testsupport::FixturesDir() / "read_media_tree.py").string(), family, image});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  Expected e;
  for (const auto& row : testsupport::TsvRows(r.out)) {
    if (row[0] == "obj" && row.size() >= 4) e.objects[row[1]] = {row[2], row[3]};
    else if (row[0] == "full") e.full.insert(row.size() > 1 ? row[1] : "");
  }
  return e;
}

class MediaWalk : public ::testing::Test {
 public:
  testsupport::ScopedHome home;  // the listings keep what they learn of a disk (WaveFrame record runs) there
  testsupport::TempDir dir;

  std::string Fixture(const std::vector<std::string>& script, const std::string& file) {
    const std::string out = (dir / file).string();
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / script[0]).string()};
    for (size_t i = 1; i < script.size(); ++i) argv.push_back(script[i] == "@" ? out : script[i]);
    const auto r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
};

struct Case {
  std::string label, family;
  std::function<std::string(MediaWalk&, const fs::path&)> make;
  std::set<std::string> samples;      // kinds that extract takes one by one
  std::set<std::string> instruments;  // kinds that translate takes
  // Objects whose read may fail for a reason of their own (a bank the fixture cuts short, presets of a bank
  // without a table of contents, the samples of both): their paths must still resolve, to their own family's
  // reader.
  std::vector<std::string> readMayFail = {};
};

TEST_F(MediaWalk, EveryObjectIsReachedAndEveryPrintedPathLeadsBack) {
  ASSERT_TRUE(testsupport::HaveTool("hformat") && testsupport::HaveTool("sox") && testsupport::HaveTool("mdir"));
  const std::vector<Case> cases{
      {"Ensoniq EPS volume with nested directories", "ensoniq",
       [](MediaWalk& t, const fs::path& d) {
         t.Fixture({"make_ensoniq.py", "build", (d / "ens").string()}, "ens");
         return (d / "ens" / "vol.img").string();
       },
       {"308"}, {"30"}},
      {"Ensoniq .gkh image", "ensoniq",
       [](MediaWalk& t, const fs::path& d) {
         t.Fixture({"make_ensoniq.py", "build", (d / "gkh").string()}, "gkh");
         return (d / "gkh" / "vol.gkh").string();
       },
       {"308"}, {"30"}},
      {"Ensoniq .eda image", "ensoniq",
       [](MediaWalk& t, const fs::path& d) {
         t.Fixture({"make_ensoniq.py", "build", (d / "eda").string()}, "eda");
         return (d / "eda" / "vol.eda").string();
       },
       {"308"}, {"30"}},
      {"Ensoniq .ede image", "ensoniq",
       [](MediaWalk& t, const fs::path& d) {
         t.Fixture({"make_ensoniq.py", "build", (d / "ede").string()}, "ede");
         return (d / "ede" / "vol.ede").string();
       },
       {"308"}, {"30"}},
      {"Kurzweil FAT16 disk", "kurzweil",
       [](MediaWalk& t, const fs::path&) {
         return t.Fixture({"make_krz.py", "disk", "@", "bulk", "insignia"}, "krz.img");
       },
       {"245"}, {"212", "241"}},
      {"E-mu disk with EOS, ESi and E3X banks in one folder", "emu",
       [](MediaWalk& t, const fs::path&) { return t.Fixture({"make_emu.py", "disk", "@"}, "emu.img"); }, {"42"},
       {"44", "40", "45"}, {"Full\\", "Last\\", "Banks\\EOS NoToc\\"}},
      {"Akai S1000 disk", "akai",
       [](MediaWalk& t, const fs::path&) { return t.Fixture({"make_akai.py", "disk", "walk", "@"}, "akai.img"); },
       {"36", "37"}, {"34", "35"}},
      {"Akai S3000 disk", "akai",
       [](MediaWalk& t, const fs::path&) { return t.Fixture({"make_akai.py", "disk", "mixed", "@"}, "akai3.img"); },
       {"36", "37"}, {"34", "35"}},
      {"HFS disk made by hfsutils, with an AIFC file", "hfs",
       [](MediaWalk& t, const fs::path& d) {
         const std::string aiff = (d / "a.aiff").string(), wav = (d / "b.wav").string(), aifc = (d / "c.aifc").string();
         for (const auto& [file, seconds] : {std::pair{aiff, "0.1"}, std::pair{wav, "0.2"}, std::pair{aifc, "0.05"}})
           EXPECT_EQ(testsupport::Run({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", file, "synth", seconds, "sine", "440"}).exitCode,
                     0);
         return t.Fixture({"make_mac_disk.py", "@", "SOUNDS", "800", ":Drums:Kick=" + aiff + ",AIFF",
                           ":Drums:Sub:Snare=" + wav + ",WAVE", ":Loop=" + aifc + ",AIFC"},
                          "mac.hfs");
       },
       {"198", "199"}, {}},
      // The families below have no translation of their objects through translate here; Synclavier sound
      // files are extracted one by one (EMPTY holds no sample data, and says so).
      {"Synclavier disk with sound files in two categories", "synclavier",
       [](MediaWalk& t, const fs::path&) { return t.Fixture({"make_synclavier.py", "@"}, "syn.img"); }, {"289"}, {},
       {"KEYS\\EMPTY"}},
      {"MPC disk with three partitions", "mpc",
       [](MediaWalk& t, const fs::path& d) { return t.Fixture({"make_mpc.py", "disk", "@", (d / "mpc").string()}, "mpc.img"); },
       {}, {}},
      {"WaveFrame disk with two record runs", "waveframe",
       [](MediaWalk& t, const fs::path&) { return t.Fixture({"make_media.py", "waveframe", "@"}, "wf.img"); }, {}, {}},
      {"Emulator II disk", "emulator2",
       [](MediaWalk& t, const fs::path&) { return t.Fixture({"make_media.py", "emulator2", "@"}, "e2.img"); }, {}, {}},
      {"Yamaha disk", "yamaha",
       [](MediaWalk& t, const fs::path&) { return t.Fixture({"make_media.py", "yamaha", "@"}, "yam.img"); }, {}, {}},
      {"Peavey disk", "peavey",
       [](MediaWalk& t, const fs::path&) { return t.Fixture({"make_media.py", "peavey", "@"}, "pv.img"); }, {}, {}},
      {"Fairlight hard disk", "fairlight",
       [](MediaWalk& t, const fs::path&) { return t.Fixture({"make_media.py", "fairlight", "@"}, "fl.img"); }, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string image = c.make(*this, dir.path());
    const std::string root = "{" + image + "}";
    std::vector<std::string> errors;
    const std::vector<Walked> walked = WalkImage(image, errors);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    const Expected layout = ReadLayout(c.family, image);
    ASSERT_FALSE(layout.objects.empty());

    // Every object of the layout is reached, with its kind and size.
    std::map<std::string, const Walked*> byInner;
    for (const Walked& w : walked) byInner[w.path.substr(std::min(w.path.size(), root.size() + 1))] = &w;
    for (const auto& [inner, want] : layout.objects) {
      const auto it = byInner.find(inner);
      if (it == byInner.end()) {
        ADD_FAILURE() << "not reached: " << inner;
        continue;
      }
      EXPECT_EQ(it->second->type, want.first) << inner;
      if (want.second != "*") EXPECT_EQ(it->second->size, want.second) << inner;
    }
    // Below a container the layout lists whole, the walk finds nothing the layout lacks.
    for (const Walked& w : walked) {
      const std::string parent = w.parent == root ? "" : w.parent.substr(root.size() + 1);
      const std::string inner = w.path.substr(root.size() + 1);
      if (layout.full.count(parent)) EXPECT_TRUE(layout.objects.count(inner)) << "not in the layout: " << inner;
    }

    // Every printed path leads back: list takes it, extract its samples, translate its instruments. Each
    // object writes into a folder of its own, fresh for every image: an earlier image's file of the same name
    // would be kept (unattended, nothing is overwritten) and would also pass for this object's output.
    const std::string caseLabel = "case-" + std::to_string(&c - cases.data());
    for (const Walked& w : walked) {
      const auto l = Probe({"list", w.path});
      EXPECT_EQ(l.exitCode, 0) << w.path << ": " << l.err;
      const std::string out = (dir / caseLabel / ("out-" + std::to_string(&w - walked.data()))).string();
      ASSERT_FALSE(fs::exists(out)) << out;
      const std::string inner = w.path.substr(root.size() + 1);
      const bool mayFail = std::any_of(c.readMayFail.begin(), c.readMayFail.end(),
                                       [&](const std::string& p) { return inner.starts_with(p); });
      if (c.samples.count(w.type)) {
        const auto r = Probe({"extract", w.path, "--target", "198", "--dest", out});
        for (const char* wrong : {"damaged Ensoniq volume", "not found", "no extractor", "does not exist"})
          EXPECT_EQ(r.err.find(wrong), std::string::npos) << w.path << ": " << r.err;
        if (!mayFail) {
          EXPECT_EQ(r.exitCode, 0) << "extract " << w.path << ": " << r.err;
          EXPECT_TRUE(fs::exists(out) && !fs::is_empty(out)) << w.path;
        }
      }
      if (c.instruments.count(w.type)) {
        const auto r = Probe({"translate", w.path, "--target", "305", "--dest", out});
        for (const char* wrong : {"damaged Ensoniq volume", "not found", "no translation driver", "does not exist"})
          EXPECT_EQ(r.err.find(wrong), std::string::npos) << w.path << ": " << r.err;
        if (!mayFail) EXPECT_EQ(r.exitCode, 0) << "translate " << w.path << ": " << r.err;
      }
    }

    // The sound files of the HFS disk come out with the samples they went in with (both read by sox).
    if (c.family == "hfs") {
      const auto pcm = [](const std::string& file) {
        return testsupport::Run({"sox", file, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"}).out;
      };
      for (const auto& [inner, source] : std::vector<std::pair<std::string, std::string>>{
               {"Drums\\Kick", "a.aiff"}, {"Drums\\Sub\\Snare", "b.wav"}, {"Loop", "c.aifc"}}) {
        const std::string out = (dir / ("pcm-" + source)).string();
        const auto r = Probe({"extract", root + "\\" + inner, "--target", "198", "--dest", out});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto rows = testsupport::TsvRows(r.out);
        ASSERT_EQ(rows.size(), 1u) << r.out;
        EXPECT_EQ(pcm(rows[0][1]), pcm((dir / source).string())) << inner;
      }
    }

    // A made-up path fails with one line naming its missing part, in every command.
    const std::string first = walked.empty() ? root : walked.front().path;
    const std::string madeUp = first + "\\NO SUCH THING\\DEEPER";
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"list", madeUp},
             {"extract", madeUp, "--target", "198", "--dest", (dir / "none").string()},
             {"translate", madeUp, "--target", "305", "--dest", (dir / "none").string()}}) {
      const auto r = Probe(args);
      EXPECT_NE(r.exitCode, 0) << args[0];
      EXPECT_NE(r.err.find("\"NO SUCH THING\" not found"), std::string::npos) << args[0] << ": " << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args[0] << ": " << r.err;
    }
  }
}

}  // namespace

namespace {

// An Ensoniq name may hold a "\": list prints it doubled, and the printed path leads back to that object
// (its wavesamples, its translation, a wavesample's extraction), never to a sibling named by a part of it.
TEST_F(MediaWalk, ANameHoldingTheSeparatorIsPrintedEscapedAndLeadsBack) {
  Fixture({"make_ensoniq.py", "build", (dir / "ens").string()}, "ens");
  const std::string image = (dir / "ens" / "vol.img").string();
  // The root directory (block 3) holds STRINGS in slot 2: its name becomes "STR\NGS".
  {
    std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(3 * 512 + 26 * 2 + 2 + 3);
    f.put('\\');
  }
  const std::string root = "{" + image + "}";
  auto r = Probe({"list", root});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string printed = root + "\\STR\\\\NGS";
  bool found = false;
  for (const auto& row : testsupport::TsvRows(r.out))
    if (row[0] == printed) found = row[3] == "STR\\NGS" && row[1] == "30";
  ASSERT_TRUE(found) << r.out;
  r = Probe({"list", printed});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const auto waves = testsupport::TsvRows(r.out);
  ASSERT_EQ(waves.size(), 2u) << r.out;
  EXPECT_EQ(waves[0][0], printed + "\\" + waves[0][3]);
  r = Probe({"translate", printed, "--target", "305", "--dest", (dir / "card").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string out = (dir / "wave").string();
  r = Probe({"extract", waves[0][0], "--target", "198", "--dest", out});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testsupport::Run({"soxi", "-t", (fs::path(out) / "WAVE 1.wav").string()}).out, "wav\n");
  // Given again into the same folder, the file there is the user's: it is kept, and extract fails saying so.
  const fs::path written = fs::path(out) / "WAVE 1.wav";
  { std::ofstream(written, std::ios::binary | std::ios::trunc) << "keep me"; }
  r = Probe({"extract", waves[0][0], "--target", "198", "--dest", out});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(written.string() + " exists and is kept"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(testsupport::ReadText(written.string()), "keep me");
  // The name's first part alone names nothing.
  r = Probe({"list", root + "\\STR"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("\"STR\" not found"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// An S-550 disk laid down from its layout (block 0 "* ROLAND S-550 *", the image directory named at 304
// and 308, 64-byte entries: name, first block at 48; an image's first 8 blocks hold its patch names, 12
// characters every 256 bytes): its images and their patches are reached with their kinds, and every path
// leads back to list.
TEST_F(MediaWalk, S550DiskListsItsImagesAndTheirPatches) {
  std::vector<uint8_t> b(64 * 512, 0);
  const std::string head = "* ROLAND S-550 *";
  std::copy(head.begin(), head.end(), b.begin());
  const auto be32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
  };
  be32(304, 2);
  be32(308, 1);
  const std::map<std::string, std::pair<uint32_t, std::vector<std::string>>> images{
      {"STRINGS", {8, {"VIOLINS", "CELLI", "TUTTI"}}}, {"DRUMS", {24, {"KIT 1"}}}};
  size_t k = 0;
  for (const auto& [name, image] : images) {
    const size_t at = 2 * 512 + 64 * k++;
    std::copy(name.begin(), name.end(), b.begin() + std::ptrdiff_t(at));
    be32(at + 48, image.first);
    for (size_t p = 0; p < image.second.size(); ++p)
      std::copy(image.second[p].begin(), image.second[p].end(), b.begin() + std::ptrdiff_t(image.first * 512 + 256 * p));
  }
  for (; k < 8; ++k) b[2 * 512 + 64 * k] = 0xFF;  // free entries
  const std::string img = (dir / "s550.img").string();
  testsupport::WriteBytes(img, b);

  std::vector<std::string> errors;
  const auto walked = WalkImage(img, errors);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  std::map<std::string, std::string> kinds;
  const std::string root = "{" + img + "}";
  for (const auto& w : walked) kinds[w.path.substr(root.size() + 1)] = w.type;
  std::map<std::string, std::string> want;
  for (const auto& [name, image] : images) {
    want[name] = "265";
    for (const std::string& patch : image.second) want[name + "\\" + patch] = "62";
  }
  EXPECT_EQ(kinds, want);
  for (const auto& w : walked) {
    const auto r = Probe({"list", w.path});
    EXPECT_EQ(r.exitCode, 0) << w.path << ": " << r.err;
  }
  const auto r = Probe({"list", root + "\\STRINGS\\NO SUCH PATCH"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("\"NO SUCH PATCH\" not found in " + root + "\\STRINGS"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// The list pane's columns (list --columns) of the objects on an S-50/S-550 disk, laid down from the layout:
// an image's patch names in its first 8 blocks (12 characters every 256 bytes on an S-550, every 512 on an
// S-50), 32 tone records of 128 bytes from byte 4608 (name 8 | 15 data segments of 24576 bytes), the tone
// status table from 8704 (16 bytes a tone, byte 13 below 2: in use), and each patch's key map of tones (S-550:
// bytes 26..134, 223 none; S-50: 50..267, 31 or more none). A patch shows the data of the tones in use that
// its keys play, and how many; an image the data of all its tones in use, and its patch count.
TEST_F(MediaWalk, S550PatchesAndImagesShowTheirOwnSizeTypeAndData) {
  for (const bool s550 : {true, false}) {
    SCOPED_TRACE(s550 ? "S-550" : "S-50");
    std::vector<uint8_t> b(64 * 512, 0);
    const std::string head = s550 ? "* ROLAND S-550 *" : "* ROLAND S-50  *";
    std::copy(head.begin(), head.end(), b.begin());
    const auto put = [&](size_t at, const std::string& text) { std::copy(text.begin(), text.end(), b.begin() + std::ptrdiff_t(at)); };
    const auto be32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    be32(304, 2);
    be32(308, 1);
    put(1024, "STRINGS");
    be32(1024 + 48, 8);
    for (int k = 1; k < 8; ++k) b[1024 + 64 * size_t(k)] = 0xFF;
    const size_t image = 8 * 512, step = s550 ? 256 : 512, mapAt = s550 ? 26 : 50, keys = s550 ? 109 : 218;
    const uint8_t none = s550 ? 223 : 31;
    // Tones: 0 "VLN A" 2 segments, 1 "VLN B" 1 segment, 2 "OFF" 4 segments but not in use (status 2).
    const std::vector<std::tuple<std::string, uint8_t, uint8_t>> tones{{"VLN A", 2, 0}, {"VLN B", 1, 1}, {"OFF", 4, 2}};
    for (size_t t = 0; t < tones.size(); ++t) {
      put(image + 4608 + 128 * t, std::get<0>(tones[t]));
      b[image + 4608 + 128 * t + 15] = std::get<1>(tones[t]);
      b[image + 8704 + 16 * t + 13] = std::get<2>(tones[t]);
    }
    for (size_t t = tones.size(); t < 32; ++t) b[image + 8704 + 16 * t + 13] = 2;
    // Patches: VIOLINS plays tones 0, 1 and 2 across its keys; CELLI tone 0 alone; SILENT no tone.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> patches{
        {"VIOLINS", {0, 1, 2, 1}}, {"CELLI", {0}}, {"SILENT", {}}};
    for (size_t p = 0; p < patches.size(); ++p) {
      const size_t rec = image + step * p;
      put(rec, patches[p].first);
      for (size_t k = 0; k < keys; ++k) b[rec + mapAt + k] = none;
      for (size_t k = 0; k < patches[p].second.size(); ++k) b[rec + mapAt + 10 * k] = patches[p].second[k];
    }
    const std::string img = (dir / (s550 ? "s550.img" : "s50.img")).string();
    testsupport::WriteBytes(img, b);
    const std::string root = "{" + img + "}";

    const auto columns = [&](const std::string& path) {
      const auto r = Probe({"list", path, "--columns"});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      std::map<std::string, std::vector<std::string>> out;
      for (const auto& row : testsupport::TsvRows(r.out))
        if (row.size() >= 4) out[row[3]] = std::vector<std::string>(row.begin() + 4, row.end());
      return out;
    };
    using Cols = std::vector<std::string>;
    EXPECT_EQ(columns(root), (std::map<std::string, Cols>{{"STRINGS", {"72KB", "Roland S-50/550 Image", "3 Patches"}}}));
    EXPECT_EQ(columns(root + "\\STRINGS"), (std::map<std::string, Cols>{{"VIOLINS", {"72KB", "Roland Patch", "2 Tones"}},
                                                                         {"CELLI", {"48KB", "Roland Patch", "1 Tone"}},
                                                                         {"SILENT", {"0KB", "Roland Patch", "0 Tones"}}}));
  }
}

// Each file and folder of an HFS disk made by hfsutils lists its own modified date from its catalogue
// record, as hls -l shows it, not the image file's date. Two files get dates of their own written into their
// records (HFS dates: seconds since 1904-01-01, local clock time): one of three days ago, one of 1995.
TEST_F(MediaWalk, HfsFilesListTheirOwnDatesAsHlsShowsThem) {
  ASSERT_TRUE(testsupport::HaveTool("hformat") && testsupport::HaveTool("sox") && testsupport::HaveTool("hls"));
  const std::string aiff = (dir / "a.aiff").string();
  ASSERT_EQ(testsupport::Run({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", aiff, "synth", "0.05", "sine", "440"}).exitCode, 0);
  const std::string img = Fixture({"make_mac_disk.py", "@", "DATES", "800", ":Drums:Kick=" + aiff + ",AIFF",
                                   ":Loop=" + aiff + ",AIFF", ":Drums:Hat=" + aiff + ",AIFF"},
                                  "dates.hfs");
  // An HFS date of a local clock time.
  const auto hfsDate = [](std::tm tm) {
    std::tm epoch{};
    epoch.tm_year = 4;
    epoch.tm_mday = 1;
    return int64_t(timegm(&tm) - timegm(&epoch));
  };
  const std::time_t ago = std::time(nullptr) - 3 * 86400;
  std::tm recent{};
  localtime_r(&ago, &recent);
  std::tm old{};
  old.tm_year = 95, old.tm_mon = 5, old.tm_mday = 15, old.tm_hour = 13, old.tm_min = 45;
  for (const auto& [name, when] : {std::pair{"Kick", hfsDate(recent)}, std::pair{"Loop", hfsDate(old)}})
    ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_mac_disk.py").string(), "date", img, name, std::to_string(when)}).exitCode, 0);
  fs::last_write_time(img, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));

  // hls -l: "... Mon dd hh:mm NAME" for recent dates, "... Mon dd  yyyy NAME" for older ones.
  testsupport::TempDir hfsHome;
  const auto hfs = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{"env", "HOME=" + hfsHome.path().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return testsupport::Run(argv);
  };
  ASSERT_EQ(hfs({"hmount", img}).exitCode, 0);
  std::map<std::string, std::vector<std::string>> shown;  // name: month, day, time or year
  for (const std::string folder : {":", ":Drums"}) {
    std::istringstream lines(hfs({"hls", "-l", folder}).out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string x; words >> x;) w.push_back(x);
      if (w.size() >= 4) shown[w.back()] = {w[w.size() - 4], w[w.size() - 3], w[w.size() - 2]};
    }
  }
  hfs({"humount"});
  ASSERT_EQ(shown.size(), 4u) << ::testing::PrintToString(shown);

  const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::set<std::string> dates;
  const std::string root = "{" + img + "}";
  for (const std::string path : {root, root + "\\Drums"}) {
    const auto r = Probe({"list", path, "--columns"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const auto& row : testsupport::TsvRows(r.out)) {
      ASSERT_GE(row.size(), 7u) << r.out;
      const std::string& name = row[3];
      const std::string& date = row[6];  // size, type, modified, data
      ASSERT_EQ(date.size(), 19u) << name << ": " << date;
      dates.insert(date);
      const auto want = shown.find(name);
      ASSERT_NE(want, shown.end()) << name;
      EXPECT_EQ(months[std::stoi(date.substr(5, 2)) - 1], want->second[0]) << name;
      EXPECT_EQ(std::stoi(date.substr(8, 2)), std::stoi(want->second[1])) << name;
      const std::string& clock = want->second[2];
      EXPECT_EQ(clock.find(':') != std::string::npos ? date.substr(11, 5) : date.substr(0, 4), clock) << name;
    }
  }
  EXPECT_TRUE(dates.count("1995-06-15 13:45:00")) << ::testing::PrintToString(dates);
  EXPECT_GE(dates.size(), 3u);  // the two dates written and the day hfsutils made the rest
}

}  // namespace

namespace {

// A Synclavier disk as the user reaches it: the category paths list gives (and the disk itself, bare or
// braced) go to synclavier-bulk, a sound file's path to extract, and with the categories setting off the sound
// files stand at the disk's top and still lead back. What comes out is read back by soxi and compared with
// what the fixture wrote (name, categories, rate, channels, frames per sound file).
TEST_F(MediaWalk, SynclavierPathsLeadBackToBulkAndExtract) {
  ASSERT_TRUE(testsupport::HaveTool("soxi"));
  const std::string img = (dir / "syn.img").string();
  const auto made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_synclavier.py").string(), img});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::map<std::string, std::vector<std::string>> sounds;  // name: categories, rate, channels, frames
  for (const auto& row : testsupport::TsvRows(made.out)) sounds[row[0]] = {row[1], row[2], row[3], row[4]};
  const std::string root = "{" + img + "}";
  const auto soxi = [](const std::string& opt, const fs::path& f) { return testsupport::Run({"soxi", opt, f.string()}).out; };
  const auto checkWav = [&](const fs::path& f, const std::string& name) {
    ASSERT_TRUE(fs::exists(f)) << f;
    EXPECT_EQ(soxi("-r", f), sounds[name][1] + "\n") << f;
    EXPECT_EQ(soxi("-c", f), sounds[name][2] + "\n") << f;
    EXPECT_EQ(soxi("-s", f), sounds[name][3] + "\n") << f;
  };

  // synclavier-bulk takes the disk bare or braced and each listed category path.
  const std::vector<std::string> bulkSources{img, root, root + "\\KEYS", img + "\\KEYS"};
  for (size_t i = 0; i < bulkSources.size(); ++i) {
    const std::string& source = bulkSources[i];
    SCOPED_TRACE(source);
    const std::string out = (dir / ("bulk-" + std::to_string(i))).string();
    const auto r = Probe({"synclavier-bulk", source, "--target", "198", "--dest", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const bool keysOnly = source.ends_with("KEYS");
    checkWav(fs::path(out) / "SYNDISK" / "KEYS" / "PAD.wav", "PAD");
    EXPECT_EQ(fs::exists(fs::path(out) / "SYNDISK" / "DRUMS" / "KICK.wav"), !keysOnly);
  }
  // A sound file is no category; a made-up category names itself; neither writes anything.
  for (const auto& [source, why] : std::vector<std::pair<std::string, std::string>>{
           {root + "\\DRUMS\\KICK", root + "\\DRUMS\\KICK is no Synclavier disk or category"},
           {root + "\\BRASS", "\"BRASS\" not found in " + root}}) {
    const std::string out = (dir / "refused").string();
    const auto r = Probe({"synclavier-bulk", source, "--target", "198", "--dest", out});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(why), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(out) && !fs::is_empty(out));
  }

  // With the categories off the top lists every sound file once, each extracted from its own path.
  velunor::SaveOption("SynclavierCategories", "0");
  auto r = Probe({"list", root});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& row : testsupport::TsvRows(r.out)) {
    names.push_back(row[3]);
    EXPECT_EQ(row[0], root + "\\" + row[3]);
    EXPECT_EQ(row[1], "289");
  }
  EXPECT_EQ(names, (std::vector<std::string>{"KICK", "PAD", "EMPTY"}));
  for (const std::string& name : {"KICK", "PAD"}) {
    const std::string out = (dir / ("top-" + std::string(name))).string();
    r = Probe({"extract", root + "\\" + name, "--target", "198", "--dest", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    checkWav(fs::path(out) / (std::string(name) + ".wav"), name);
  }
  // A sound file without data fails saying so; one whose file is there already keeps that file.
  r = Probe({"extract", root + "\\EMPTY", "--target", "198", "--dest", (dir / "empty").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("holds no sample data"), std::string::npos) << r.err;
  const fs::path kept = dir / "top-KICK" / "KICK.wav";
  { std::ofstream(kept, std::ios::binary | std::ios::trunc) << "keep me"; }
  r = Probe({"extract", root + "\\KICK", "--target", "198", "--dest", (dir / "top-KICK").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find(kept.string() + " exists and is kept"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::ReadText(kept.string()), "keep me");
}

}  // namespace

namespace {

// A Fairlight disk holds a folder "PIANO" and an object "PIANO" side by side: the later one prints "PIANO#2"
// in the tree's listing and in the list pane's alike, and each path leads to its own object (the folder's
// samples under one, the object itself under the other, as extract's message names it).
TEST_F(MediaWalk, SiblingsOfOneNameEachGetAPathOfTheirOwn) {
  const std::string image = Fixture({"make_media.py", "fairlight", "@"}, "fl.img");
  const std::string root = "{" + image + "}";
  for (const char* items : {"", "--items"}) {
    std::vector<std::string> args{"list", root};
    if (*items) args.push_back(items);
    const auto r = Probe(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::string> kinds;  // printed path: kind
    for (const auto& row : testsupport::TsvRows(r.out)) {
      EXPECT_EQ(row[3], "PIANO");
      kinds[row[0]] = row[1];
    }
    EXPECT_EQ(kinds, (std::map<std::string, std::string>{{root + "\\PIANO", "261"}, {root + "\\PIANO#2", "29"}})) << items;
  }
  auto r = Probe({"list", root + "\\PIANO"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(testsupport::TsvRows(r.out).size(), 2u) << r.out;
  for (const char* items : {"", "--items"}) {
    std::vector<std::string> args{"list", root + "\\PIANO#2"};
    if (*items) args.push_back(items);
    r = Probe(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "") << items;
  }
  r = Probe({"extract", root + "\\PIANO#2", "--target", "198", "--dest", (dir / "x").string()});
  EXPECT_NE(r.err.find("PIANO#2 (an object of type 29)"), std::string::npos) << r.err;
  // A third sibling does not exist: its marker names nothing.
  r = Probe({"list", root + "\\PIANO#3"});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("\"PIANO#3\" not found"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// translate of a Synclavier disk (bare or braced) and of each category list prints takes the disk's route:
// sample files of the category's sound files only, read back by soxi. A file already in the destination is
// the user's: translate and synclavier-bulk keep it by default and replace it when the answers say Yes.
TEST_F(MediaWalk, SynclavierTranslateTakesTheDiskRouteAndKeepsFilesAlreadyThere) {
  ASSERT_TRUE(testsupport::HaveTool("soxi"));
  const std::string img = (dir / "syn.img").string();
  const auto made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_synclavier.py").string(), img});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::map<std::string, std::vector<std::string>> sounds;  // name: categories, rate, channels, frames
  for (const auto& row : testsupport::TsvRows(made.out)) sounds[row[0]] = {row[1], row[2], row[3], row[4]};
  const std::string root = "{" + img + "}";
  const auto soxi = [](const std::string& opt, const fs::path& f) { return testsupport::Run({"soxi", opt, f.string()}).out; };
  // The files a folder holds below it, as "CATEGORY/NAME.wav".
  const auto written = [](const fs::path& top) {
    std::set<std::string> out;
    if (!fs::exists(top)) return out;
    for (const auto& e : fs::recursive_directory_iterator(top))
      if (e.is_regular_file()) out.insert(e.path().parent_path().filename().string() + "/" + e.path().filename().string());
    return out;
  };

  auto r = Probe({"list", root});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::pair<std::string, std::string>> sources{{img, ""}, {root, ""}};  // path, category
  for (const auto& row : testsupport::TsvRows(r.out)) {
    ASSERT_EQ(row[1], "340") << r.out;
    sources.emplace_back(row[0], row[3]);
  }
  ASSERT_EQ(sources.size(), 4u) << r.out;
  for (size_t i = 0; i < sources.size(); ++i) {
    const auto& [source, category] = sources[i];
    SCOPED_TRACE(source);
    const fs::path out = dir / ("tr-" + std::to_string(i));
    r = Probe({"translate", source, "--target", "198", "--dest", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::set<std::string> want;
    for (const auto& [name, facts] : sounds) {
      if (facts[3] == "0") continue;  // no sample data: nothing to write
      std::stringstream cats(facts[0]);
      for (std::string c; std::getline(cats, c, ',');)
        if (category.empty() || c == category) want.insert(c + "/" + name + ".wav");
    }
    EXPECT_EQ(written(out / "SYNDISK"), want);
    for (const std::string& f : want) {
      const std::string name = f.substr(f.find('/') + 1, f.size() - f.find('/') - 5);
      const fs::path file = out / "SYNDISK" / f;
      EXPECT_EQ(soxi("-r", file), sounds[name][1] + "\n") << f;
      EXPECT_EQ(soxi("-c", file), sounds[name][2] + "\n") << f;
      EXPECT_EQ(soxi("-s", file), sounds[name][3] + "\n") << f;
    }
  }
  // The route writes sample files only; a sound file is no disk or category.
  r = Probe({"translate", root, "--target", "305", "--dest", (dir / "inst").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("only into sample files"), std::string::npos) << r.err;
  r = Probe({"translate", root + "\\DRUMS\\KICK", "--target", "198", "--dest", (dir / "one").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("(an object of type 289)"), std::string::npos) << r.err;

  // Target-file conflicts: by default the file there is kept (and the other files still written); with Yes
  // in the answers it is replaced.
  const std::string yes = (dir / "yes.txt").string();
  { std::ofstream(yes) << "message\tKEYS/PAD.wav exists. Overwrite?\t6\n"; }
  struct Conflict {
    std::vector<std::string> command;
    bool answerYes;
  };
  const std::vector<Conflict> conflicts{
      {{"translate", root + "\\KEYS", "--target", "198"}, false},
      {{"translate", root + "\\KEYS", "--target", "198"}, true},
      {{"synclavier-bulk", root + "\\KEYS", "--target", "198"}, false},
      {{"synclavier-bulk", root + "\\KEYS", "--target", "198"}, true},
      {{"synclavier-bulk", img, "--target", "198"}, false},
  };
  for (size_t i = 0; i < conflicts.size(); ++i) {
    const Conflict& c = conflicts[i];
    SCOPED_TRACE(c.command[0] + " " + c.command[1] + (c.answerYes ? " (Yes)" : " (default)"));
    const fs::path out = dir / ("conflict-" + std::to_string(i));
    fs::create_directories(out / "SYNDISK" / "KEYS");
    const fs::path pad = out / "SYNDISK" / "KEYS" / "PAD.wav";
    { std::ofstream(pad, std::ios::binary) << "keep me"; }
    std::vector<std::string> args = c.command;
    args.insert(args.end(), {"--dest", out.string()});
    if (c.answerYes) args.insert(args.end(), {"--answers", yes});
    r = Probe(args);
    if (c.answerYes) {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(soxi("-s", pad), sounds["PAD"][3] + "\n");
    } else {
      EXPECT_EQ(testsupport::ReadText(pad.string()), "keep me");
      if (c.command[0] == "synclavier-bulk") EXPECT_NE(r.out.find("kept\t" + pad.string()), std::string::npos) << r.out;
      if (c.command[1] == img) {
        // The whole disk: the other sound files are written all the same.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(soxi("-s", out / "SYNDISK" / "DRUMS" / "KICK.wav"), sounds["KICK"][3] + "\n");
      } else {
        // Nothing else was to be written: the run fails with one line naming the file it kept.
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find(pad.string() + " exists"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      }
    }
  }
}

}  // namespace
