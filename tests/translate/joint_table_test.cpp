// Every source family into every target the program offers for it, through velunor-probe's translate, one
// row per pair. The sources are built in the test by tests/fixtures/make_joints.py (and, for .gig, by the
// libgig fixture program make_gig_joint) from the published layouts, with zones that share a sample under
// different loops, roots and tunings and a velocity split. What each target wrote is read back by the
// readers of tests/fixtures written apart from the product (read_regions.py: svd_reader.py for the Roland
// files, make_akai.py's image reader, its own Ensoniq instrument reader, gigdump and the file's own chunks
// for .gig), and every zone must keep its keys, velocities, pitch (root and fine tune), loop points, loop
// mode and the first frames of its PCM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "foundation/filetypes.h"
#include "roland/s700_fixture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
namespace ft = velunor::ft;
using testsupport::RunResult;

struct Row {
  std::string source;  // make_joints.py kind, or "gig"
  int target;
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.source << " into " << row.target; }

std::string ReaderOf(int target) {
  switch (target) {
    case ft::kFantom: return "fantom";
    case ft::kXv5080: return "xv";
    case ft::kGig: return "gig";
    case ft::kEnsoniqEfe: return "ensoniq";
    default: return "akai";
  }
}

std::vector<fs::path> FilesWith(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ext) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// An S-700 hard-disk image (the layout of tests/roland/s700_fixture.h) with one patch: keys 21-59 play partial
// LOW over sample ID0:LOW (4,000 frames, 44.1 kHz, root 60, loop 500..3999), keys 60-108 partial HIGH over
// ID0:HIGH (3,000 frames, 22,050 Hz, root 72, loop 200..2999). Returns the patch by the path `list` prints,
// and writes the zones it must become (its data carry the Roland emphasis) into dir/expected.json.
std::string BuildS700(const fs::path& dir, int& zones) {
  fs::create_directories(dir);
  const fs::path img = dir / "disk.img";
  velunor::BatchPrompter diskPrompter;
  s700test::Disk d = s700test::BlankDisk(diskPrompter, img);
  const int unit = d.FirstFreeUnit();
  const std::vector<int16_t> low = s700test::Ramp(4000, 7), high = s700test::Ramp(3000, 13);
  d.AddSample(0, "ID0:LOW", low, unit, 500, 3999, 0, 1, 60);
  d.AddSample(1, "ID0:HIGH", high, unit + 1, 200, 2999, 0, 3, 72);
  d.AddPartial(0, "ID0:PART LOW", {0});
  d.AddPartial(1, "ID0:PART HIGH", {1});
  for (int64_t part : {s700test::kParRec, s700test::kParRec + 128}) {
    d.b[static_cast<size_t>(part + 16 + 2)] = 8;    // key follow 100 %
    d.b[static_cast<size_t>(part + 16 + 3)] = 127;  // level
    d.b[static_cast<size_t>(part + 16 + 9)] = 127;  // high velocity
    d.b[static_cast<size_t>(part + 30)] = 127;
  }
  std::vector<int> keys(88, 0);
  for (int k = 60 - 21; k < 88; ++k) keys[static_cast<size_t>(k)] = 1;
  d.AddPatch(0, "ID0:JOINT", keys);
  d.Save(img);
  auto zone = [](const char* name, int lo, int hi, int pitch0, int ls, int le, int frames, int rate,
                 const std::vector<int16_t>& pcm) {
    std::string z = std::string("{\"name\": \"") + name + "\", \"lo\": " + std::to_string(lo) + ", \"hi\": " +
                    std::to_string(hi) + ", \"lovel\": 0, \"hivel\": 127, \"pitch0\": " + std::to_string(pitch0) +
                    ", \"loop\": [" + std::to_string(ls) + ", " + std::to_string(le) + "], \"frames\": " +
                    std::to_string(frames) + ", \"rate\": " + std::to_string(rate) + ", \"emphasized\": true, \"head\": [";
    for (size_t i = 0; i < 32; ++i) z += (i ? ", " : "") + std::to_string(pcm[i]);
    return z + "]}";
  };
  testsupport::WriteText(dir / "expected.json", "[" + zone("LOW 21-59", 21, 59, 6000, 500, 3999, 4000, 44100, low) +
                                                    ", " + zone("HIGH 60-108", 60, 108, 7200, 200, 2999, 3000, 22050, high) +
                                                    "]");
  zones = 2;
  // The patch by the path the listing gives it.
  const std::string patches = "{" + img.string() + "}\\Patches";
  for (const auto& row : testsupport::TsvRows(testsupport::Probe({"list", patches}).out))
    if (row.size() > 3 && row[3] == "ID0:JOINT") return row[0];
  ADD_FAILURE() << "the listing of " << patches << " has no ID0:JOINT";
  return {};
}

// The file or folder the target's reader takes.
fs::path OutputOf(int target, const fs::path& dest) {
  if (target == ft::kFantom) return dest / "Snd" / "fans0001.svd";
  const std::string ext = target == ft::kXv5080       ? ".svd"
                          : target == ft::kGig        ? ".gig"
                          : target == ft::kEnsoniqEfe ? ".efa"
                                                      : ".ak3";
  const std::vector<fs::path> found = FilesWith(dest, ext);
  EXPECT_EQ(found.size(), 1u) << "one " << ext << " below " << dest;
  if (found.empty()) return dest / ("missing" + ext);
  return target == ft::kXv5080 ? found[0].parent_path() : found[0];
}

class JointTable : public ::testing::TestWithParam<Row> {
 protected:
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;

  // Builds the source; returns its path and sets the number of zones it holds.
  fs::path Build(const std::string& kind, int& zones) {
    const fs::path src = dir_ / "src";
    if (kind == "s700") return fs::path(BuildS700(src, zones));
    RunResult made;
    if (kind == "gig") {
      fs::create_directories(src);
      made = testsupport::Run({VELUNOR_MAKE_GIG_JOINT, src.string()});
    } else {
      made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_joints.py").string(), kind, src.string()});
    }
    EXPECT_EQ(made.exitCode, 0) << made.err;
    std::smatch m;
    const std::string& out = made.out;
    if (!std::regex_search(out, m, std::regex(R"re("source": "([^"]+)", "zones": (\d+))re"))) {
      ADD_FAILURE() << "no source made: " << out << made.err;
      return {};
    }
    zones = std::stoi(m[2]);
    return fs::path(std::string(m[1]));
  }
};

TEST_P(JointTable, EveryZoneArrivesWhole) {
  const Row& row = GetParam();
  if (row.source == "gig") {
    ASSERT_FALSE(std::string(VELUNOR_MAKE_GIG_JOINT).empty()) << "make_gig_joint (libgig) is needed";
  }
  int zones = 0;
  const fs::path src = Build(row.source, zones);
  ASSERT_FALSE(src.empty());
  ASSERT_GT(zones, 0);
  const fs::path dest = dir_ / "out";
  fs::create_directories(dest);
  const RunResult r = testsupport::Probe(
      {"translate", src.string(), "--target", std::to_string(row.target), "--dest", dest.string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"result\":2"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("left out"), std::string::npos) << r.out;

  const fs::path output = OutputOf(row.target, dest);
  ASSERT_TRUE(fs::exists(output)) << output;
  if (row.target == 202) {
    const RunResult verify = testsupport::Run({"gigdump", "--verify", output.string()});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    EXPECT_EQ(testsupport::RiffFaults(output), "");
  }
  const RunResult check = testsupport::Run({"python3", (testsupport::FixturesDir() / "read_regions.py").string(),
                                            "--compare", ReaderOf(row.target), output.string(),
                                            (dir_ / "src" / "expected.json").string()});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  static const std::regex kZone(
      R"re(\{"name": "([^"]*)", "key": (true|false), "velocity": (true|false), "pitch": (true|false), "loop": (true|false), "mode": (true|false), "pcm": (true|false), "found": (\[[^\]]*\]))re");
  int seen = 0;
  for (std::sregex_iterator it(check.out.begin(), check.out.end(), kZone), end; it != end; ++it) {
    ++seen;
    SCOPED_TRACE(std::string((*it)[1]) + " written as " + std::string((*it)[8]));
    EXPECT_EQ((*it)[2], "true") << "keys";
    EXPECT_EQ((*it)[3], "true") << "velocities";
    EXPECT_EQ((*it)[4], "true") << "root and fine tune";
    EXPECT_EQ((*it)[5], "true") << "loop points";
    EXPECT_EQ((*it)[6], "true") << "loop mode";
    EXPECT_EQ((*it)[7], "true") << "first frames of the PCM";
  }
  EXPECT_EQ(seen, zones) << check.out;
}

// The targets each source offers (.gig into .gig is no translation: the program refuses it; of these
// sources only SoundFonts go into Ensoniq instruments, written as .efa by the EPS-16 Plus mark).
std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const char* source : {"sf2", "exs"})
    for (int target : {305, 237, 202, 207}) rows.push_back({source, target});
  rows.push_back({"sf2", 192});
  for (int target : {305, 237, 202, 207}) rows.push_back({"krz", target});
  for (int target : {305, 237, 207}) rows.push_back({"gig", target});
  for (int target : {305, 237, 202, 207}) rows.push_back({"s700", target});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Pairs, JointTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return info.param.source + "_to_" + std::to_string(info.param.target);
                         });

}  // namespace

namespace {

// The Ensoniq target takes SoundFonts: each zone of the joint bank becomes a wavesample (the second zone
// of a sample a copy sharing the first's data) whose loop is the zone's, read from the file's own layout
// with make_ensoniq.py's address helpers: wavesample pointers at 644 + 4n, loop mode at +238, loop start
// and end at +256 and +264.
TEST(SoundFontIntoEnsoniq, EachWavesampleLoopsAsItsZone) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  const RunResult made =
      testsupport::Run({"python3", (testsupport::FixturesDir() / "make_joints.py").string(), "sf2", (dir / "src").string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  fs::create_directories(dir / "out");
  const RunResult r = testsupport::Probe(
      {"translate", (dir / "src" / "joint.sf2").string(), "--target", "192", "--dest", (dir / "out").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::vector<fs::path> written = FilesWith(dir / "out", ".efa");
  ASSERT_EQ(written.size(), 1u);
  static const char* kLoops = R"py(
import sys
sys.path.insert(0, sys.argv[1])
import make_ensoniq as m
img = open(sys.argv[2], "rb").read()
for n in range(1, 128):
    p = m.g_ptr(img, 644 + 4 * n)
    if p:
        w = 512 + p
        print(n, img[w + 238], m.g_addr(img, w + 256), m.g_addr(img, w + 264))
)py";
  const RunResult loops =
      testsupport::Run({"python3", "-c", kLoops, testsupport::FixturesDir().string(), written[0].string()});
  ASSERT_EQ(loops.exitCode, 0) << loops.err;
  // Tone as it is, Tone under the soft zone's offsets, Bell under the coarse offsets, Bell unlooped.
  EXPECT_EQ(loops.out, "1 2 500 1499\n2 2 600 1299\n3 2 168 999\n4 0 100 1099\n");
}

}  // namespace

namespace {

// The sample header's pitch correction (-20 cents) joins the zone's fine tune on the Ensoniq: at 44.1 kHz
// (no rate correction) the fine-tune byte at +182 holds -20 x 127 / 99 = -26 units; with the zone's -90
// the -110 cents become the root key one up (+170) and -10 cents (-13 units).
TEST(SoundFontIntoEnsoniq, PitchCorrectionJoinsTheFineTune) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  testsupport::WriteText(dir / "tune.json", R"({"name": "Tune",
    "samples": [{"name": "Flat", "frames": 800, "rate": 44100, "key": 60, "correction": -20, "loop": [100, 700]}],
    "instruments": [{"name": "Tune", "zones": [{"gens": [[43, [36, 59]], [54, 1]], "sample": 0},
                                               {"gens": [[43, [60, 84]], [54, 1], [52, -90]], "sample": 0}]}],
    "presets": [{"name": "Tune", "program": 0, "bank": 0, "zones": [{"gens": [], "instrument": 0}]}]})");
  const RunResult made = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_sf2.py").string(),
                                           (dir / "tune.json").string(), (dir / "tune.sf2").string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  fs::create_directories(dir / "out");
  const RunResult r = testsupport::Probe(
      {"translate", (dir / "tune.sf2").string(), "--target", "192", "--dest", (dir / "out").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  const std::vector<fs::path> written = FilesWith(dir / "out", ".efa");
  ASSERT_EQ(written.size(), 1u);
  static const char* kTune = R"py(
import sys
sys.path.insert(0, sys.argv[1])
import make_ensoniq as m
img = open(sys.argv[2], "rb").read()
for n in range(1, 128):
    p = m.g_ptr(img, 644 + 4 * n)
    if p:
        w = 512 + p
        print(n, img[w + 170], img[w + 182] - 256 if img[w + 182] > 127 else img[w + 182])
)py";
  const RunResult tune = testsupport::Run({"python3", "-c", kTune, testsupport::FixturesDir().string(), written[0].string()});
  ASSERT_EQ(tune.exitCode, 0) << tune.err;
  EXPECT_EQ(tune.out, "1 60 -26\n2 61 -13\n");
}

}  // namespace

namespace {

// Loose sample files and an SFZ instrument over them, into the XV-5080: each numbered Sample/NNNN.wav holds
// its channel's PCM after the Roland pre-emphasis exactly once (read_regions.py computes it from the
// published taps; the files are walked by their RIFF chunks). A stereo file becomes its two halves, each
// emphasized on its own; an AIFF source reaches the filter in host order like a WAV.
struct LooseRoad {
  const char* name;
  const char* source;  // the file given to translate, made by kMakeLoose
  const char* halves;  // the source channels (seeds of make_joints.pcm) the numbered files hold, in order
};

void PrintTo(const LooseRoad& road, std::ostream* os) { *os << road.name; }

const char* kMakeLoose = R"py(
import os, struct, sys, wave
sys.path.insert(0, sys.argv[1])
from make_joints import pcm
d = sys.argv[2]
def wav(name, chans, rate=44100):
    with wave.open(os.path.join(d, name), "wb") as w:
        w.setnchannels(len(chans)); w.setsampwidth(2); w.setframerate(rate)
        frames = [v for f in zip(*chans) for v in f]
        w.writeframes(struct.pack("<%dh" % len(frames), *frames))
wav("Low.wav", [pcm(1200, 1)])
wav("Pair.wav", [pcm(900, 3), pcm(900, 4)], 22050)
open(os.path.join(d, "joint.sfz"), "w").write("<region> sample=Low.wav lokey=36 hikey=59 pitch_keycenter=48\n")
# AIFF: COMM with the rate as an 80-bit extended number, SSND with big-endian frames.
x = pcm(1000, 2)
comm = struct.pack(">hIh", 1, len(x), 16) + bytes([0x40, 0x0E, 0xAC, 0x44]) + bytes(6)
ssnd = struct.pack(">II", 0, 0) + struct.pack(">%dh" % len(x), *x)
body = b"AIFF" + b"COMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
open(os.path.join(d, "High.aif"), "wb").write(b"FORM" + struct.pack(">I", len(body)) + body)
)py";

const char* kReadNumbered = R"py(
import os, re, struct, sys
sys.path.insert(0, sys.argv[1])
from make_joints import pcm
from read_regions import pre_emphasis
files = sorted(os.path.join(r, f) for r, _, fs in os.walk(sys.argv[2]) for f in fs if re.fullmatch(r"\d{4}\.wav", f))
seeds = [int(s) for s in sys.argv[3].split(",")]
print(len(files), "files for", len(seeds), "channels")
for path, seed in zip(files, seeds):
    b = open(path, "rb").read()
    at, data = 12, None
    while at + 8 <= len(b):
        tag, size = b[at:at + 4], struct.unpack("<I", b[at + 4:at + 8])[0]
        if tag == b"data":
            data = b[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    head = list(struct.unpack("<8h", data[:16])) if data and len(data) >= 16 else None
    src = pcm(2000, seed)[:32]
    print(os.path.basename(path), "emphasized once" if head == pre_emphasis(src, 8) else
          "as the source" if head == src[:8] else "twice" if head == pre_emphasis(pre_emphasis(src, 32), 8) else
          "other %s" % head)
)py";

class LooseIntoXv : public ::testing::TestWithParam<LooseRoad> {};

TEST_P(LooseIntoXv, EveryNumberedFileIsEmphasizedOnce) {
  const LooseRoad& road = GetParam();
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  fs::create_directories(dir / "src");
  const RunResult made = testsupport::Run({"python3", "-c", kMakeLoose, testsupport::FixturesDir().string(), (dir / "src").string()});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  fs::create_directories(dir / "out");
  const RunResult r = testsupport::Probe(
      {"translate", (dir / "src" / road.source).string(), "--target", "237", "--dest", (dir / "out").string()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\"result\":2"), std::string::npos) << r.out;
  const RunResult check = testsupport::Run(
      {"python3", "-c", kReadNumbered, testsupport::FixturesDir().string(), (dir / "out").string(), road.halves});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  const size_t channels = std::count(road.halves, road.halves + std::char_traits<char>::length(road.halves), ',') + 1;
  std::string want = std::to_string(channels) + " files for " + std::to_string(channels) + " channels\n";
  for (size_t i = 1; i <= channels; ++i) want += "000" + std::to_string(i) + ".wav emphasized once\n";
  EXPECT_EQ(check.out, want);
}

INSTANTIATE_TEST_SUITE_P(Roads, LooseIntoXv,
                         ::testing::Values(LooseRoad{"sfz", "joint.sfz", "1"}, LooseRoad{"wav", "Low.wav", "1"},
                                           LooseRoad{"aif", "High.aif", "2"}, LooseRoad{"stereo_wav", "Pair.wav", "3,4"}),
                         [](const ::testing::TestParamInfo<LooseRoad>& info) { return std::string(info.param.name); });

}  // namespace
