// Every object of a sampler disk image is reached through velunor-probe's list, breadth first (the tree's
// children, then the list pane's items of every node), and agrees with the image's own layout as
// tests/fixtures/read_media_tree.py reads it; every path list prints leads back to its object in list,
// extract and translate, and a made-up path fails naming its missing part.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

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
