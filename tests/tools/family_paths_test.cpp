// The family subcommands take the paths list prints: each finds the object list names (a sample listed
// under its Akai program is the volume's sample, read byte for byte as through its volume path), and a
// made-up path fails with one line naming the missing part, whatever the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Probe;

class FamilyPaths : public ::testing::Test {
 public:
  testsupport::TempDir dir;

  std::string Fixture(const std::vector<std::string>& argv) {
    std::vector<std::string> full{"python3", (testsupport::FixturesDir() / argv[0]).string()};
    full.insert(full.end(), argv.begin() + 1, argv.end());
    const auto r = testsupport::Run(full);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  }

  // The printed path of the row named name that list (or list --items) prints for parent.
  std::string Listed(const std::string& parent, const std::string& name, bool items = false) {
    std::vector<std::string> args{"list", parent};
    if (items) args.push_back("--items");
    const auto r = Probe(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const auto& row : testsupport::TsvRows(r.out))
      if (row.size() >= 4 && row[3] == name) return row[0];
    ADD_FAILURE() << name << " is not listed under " << parent << ":\n" << r.out;
    return parent + "\\" + name;
  }
};

TEST_F(FamilyPaths, EveryFamilyCommandTakesAListedPathAndRefusesAMadeUpOne) {
  const std::string akai = (dir / "akai.img").string(), emu = (dir / "emu.img").string(),
                    krz = (dir / "krz.img").string(), ens = (dir / "ens" / "vol.img").string();
  Fixture({"make_akai.py", "disk", "walk", akai});
  Fixture({"make_emu.py", "disk", emu});
  Fixture({"make_krz.py", "disk", krz, "bulk", "insignia"});
  Fixture({"make_ensoniq.py", "build", (dir / "ens").string()});
  const std::string A = "{" + akai + "}", E = "{" + emu + "}", K = "{" + krz + "}", N = "{" + ens + "}";

  const std::string kits = Listed(Listed(A, "Partition A"), "KITS");
  const std::string kick = Listed(kits, "KICK"), program = Listed(kits, "ONE KIT");
  const std::string programKick = Listed(program, "KICK");
  const std::string choir = Listed(Listed(N, "SET"), "CHOIR");
  const std::string copy = Listed(choir, "WAVE 2 (2, Copy of 1)");
  const std::string esi = Listed(Listed(E, "Banks"), "ESi Frag");
  const std::string piano = Listed(K, "PIANO.krz");
  const std::string pianoProgram = Listed(piano, "Piano", true);
  // The Ensoniq commands take the image and the path inside it.
  const auto inner = [&](const std::string& printed) { return printed.substr(N.size() + 1); };
  const std::string out = (dir / "out").string();

  struct Case {
    std::string label;
    std::vector<std::string> works;   // with a listed path: exit 0 and out written
    std::vector<std::string> madeUp;  // with a made-up one: one line, exit non-zero
    std::string in;                   // the printed path that lacks the made-up part, as list names it
  };
  const std::string none = "NO SUCH THING";
  const std::vector<Case> cases{
      {"akai-read, a volume's sample", {"akai-read", kick, out}, {"akai-read", kits + "\\" + none, out}, kits},
      {"akai-read, a program's sample", {"akai-read", programKick, out}, {"akai-read", program + "\\" + none, out}, program},
      {"akai-read, a program", {"akai-read", program, out}, {"akai-read", A + "\\" + none + "\\KITS", out}, A},
      {"akai-delete", {}, {"akai-delete", kits + "\\" + none}, kits},
      {"akai-mkvol", {}, {"akai-mkvol", A + "\\" + none, "NEW"}, A},
      {"akai-write", {}, {"akai-write", kits + "\\" + none, akai}, kits},
      {"akai-bulk", {}, {"akai-bulk", A + "\\" + none, "--target", "198", "--dest", out}, A},
      {"ensoniq-cat", {"ensoniq-cat", ens, inner(choir), out}, {"ensoniq-cat", ens, "SET\\" + none, out}, N + "\\SET"},
      {"ensoniq-read", {"ensoniq-read", ens, inner(choir), out}, {"ensoniq-read", ens, "SET\\" + none, out}, N + "\\SET"},
      {"ensoniq-wavesample", {"ensoniq-wavesample", ens, inner(copy), out},
       {"ensoniq-wavesample", ens, inner(choir) + "\\" + none, out}, choir},
      {"ensoniq-delete", {}, {"ensoniq-delete", ens, "SET\\" + none}, N + "\\SET"},
      {"ensoniq-mkdir", {}, {"ensoniq-mkdir", ens, none + "\\NEW"}, N},
      {"ensoniq-bulk", {}, {"ensoniq-bulk", N + "\\" + none, "--target", "12", "--dest", out}, N},
      {"emu-read", {"emu-read", esi, out}, {"emu-read", E + "\\Banks\\" + none, out}, E + "\\Banks"},
      {"emu-write", {}, {"emu-write", emu, none, akai}, E},
      {"emu-bulk", {}, {"emu-bulk", E + "\\" + none, "--target", "27", "--dest", out}, E},
      {"emu-wavs", {}, {"emu-wavs", E + "\\Banks\\" + none + "\\DEEPER", akai}, E + "\\Banks"},
      {"krz-read, a file", {"krz-read", piano, out}, {"krz-read", K + "\\" + none, out}, K},
      {"krz-read, a program", {"krz-read", pianoProgram, out}, {"krz-read", piano + "\\" + none, out}, piano},
      {"krz-bulk", {}, {"krz-bulk", K + "\\" + none, "--target", "212", "--dest", out}, K},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.works.empty()) {
      fs::remove_all(out);
      const auto r = Probe(c.works);
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_TRUE(fs::exists(out) && fs::file_size(out) > 0);
    }
    const auto sha = testsupport::Run({"sha1sum", akai, emu, krz, ens}).out;
    fs::remove_all(out);
    const auto r = Probe(c.madeUp);
    EXPECT_NE(r.exitCode, 0);
    // The resolver's one line, word for word as list gives it.
    EXPECT_EQ(r.err, "velunor-probe: \"" + none + "\" not found in " + c.in + "\n");
    EXPECT_EQ(Probe({"list", c.in + "\\" + none}).err, r.err);
    EXPECT_EQ(testsupport::Run({"sha1sum", akai, emu, krz, ens}).out, sha) << "a refused command changed an image";
  }

  // The sample listed under its program is the volume's sample: the same bytes through either path.
  const std::string viaVolume = (dir / "kick-volume").string(), viaProgram = (dir / "kick-program").string();
  ASSERT_EQ(Probe({"akai-read", kick, viaVolume}).exitCode, 0);
  ASSERT_EQ(Probe({"akai-read", programKick, viaProgram}).exitCode, 0);
  EXPECT_EQ(testsupport::ReadBytes(viaVolume), testsupport::ReadBytes(viaProgram));
  // A copied wavesample's listed path gives its source's bytes, as the wavesample itself does.
  const std::string source = (dir / "wave-1").string(), copied = (dir / "wave-2").string();
  ASSERT_EQ(Probe({"ensoniq-wavesample", ens, inner(Listed(choir, "WAVE 1 (1)")), source}).exitCode, 0);
  ASSERT_EQ(Probe({"ensoniq-wavesample", ens, inner(copy), copied}).exitCode, 0);
  EXPECT_EQ(testsupport::ReadBytes(source), testsupport::ReadBytes(copied));
}

}  // namespace

namespace {

// The test tones the fixtures write: frame i of a channel with seed s holds ((i * (s + 3) * 37) mod 20000)
// - 10000.
std::vector<int16_t> Tone(int frames, int seed) {
  std::vector<int16_t> out;
  for (int i = 0; i < frames; ++i) out.push_back(static_cast<int16_t>((i * (seed + 3) * 37) % 20000 - 10000));
  return out;
}

std::string LittleEndian(const std::vector<int16_t>& words) {
  std::string out;
  for (int16_t w : words) {
    out += static_cast<char>(static_cast<uint16_t>(w) & 0xFF);
    out += static_cast<char>(static_cast<uint16_t>(w) >> 8);
  }
  return out;
}

std::vector<int16_t> Interleave(const std::vector<int16_t>& left, const std::vector<int16_t>& right) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < left.size(); ++i) out.push_back(left[i]), out.push_back(right[i]);
  return out;
}

// One sample of an E-mu bank or a Kurzweil file, at the path list prints for it, comes out as its own WAV
// file alone: sox reads the sample's frames, rate and samples as the fixture wrote them.
TEST_F(FamilyPaths, ALoneEmuOrKurzweilSampleIsExtractedAsItsOwnFile) {
  ASSERT_TRUE(testsupport::HaveTool("sox") && testsupport::HaveTool("soxi"));
  const std::string emu = (dir / "emu.img").string(), krz = (dir / "krz.img").string();
  Fixture({"make_emu.py", "disk", emu});
  Fixture({"make_krz.py", "disk", krz, "bulk", "insignia"});
  const std::string E = "{" + emu + "}", K = "{" + krz + "}";
  const std::string eos = Listed(Listed(E, "Banks"), "EOS Toc"), esi = Listed(Listed(E, "Banks"), "ESi Frag");
  struct Case {
    std::string label, path, file;
    int channels, rate;
    std::vector<int16_t> pcm;
  };
  const std::vector<Case> cases{
      {"EOS mono sample of the bank", Listed(eos, "Mono Loop"), "Mono Loop.wav", 1, 44100, Tone(300, 1)},
      {"EOS stereo sample under its preset", Listed(Listed(eos, "Three Samples"), "Stereo Loop"), "Stereo Loop.wav", 2,
       44100, Interleave(Tone(200, 2), Tone(200, 9))},
      {"ESi sample of the bank's items", Listed(esi, "Low Tone", true), "Low Tone.wav", 1, 22050,
       Tone(400, int(std::string("Low Tone").size()))},
      {"Kurzweil sample of a file", Listed(Listed(K, "PIANO.krz"), "Low", true), "Low.wav", 1, 48000,
       Tone(400, 200 * 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path out = dir / ("out-" + std::to_string(&c - cases.data()));
    auto r = Probe({"extract", c.path, "--target", "198", "--dest", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto rows = testsupport::TsvRows(r.out);
    ASSERT_EQ(rows.size(), 1u) << r.out;
    const fs::path wav = out / c.file;
    EXPECT_EQ(rows[0][1], wav.string());
    // The sample alone, and nothing of the work left behind.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(out)) entries.push_back(e.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{c.file});
    const auto soxi = [&](const char* flag) { return testsupport::Run({"soxi", flag, wav.string()}).out; };
    EXPECT_EQ(soxi("-c"), std::to_string(c.channels) + "\n");
    EXPECT_EQ(soxi("-s"), std::to_string(c.pcm.size() / size_t(c.channels)) + "\n");
    EXPECT_NEAR(std::stoi(soxi("-r")), c.rate, 1);
    EXPECT_EQ(testsupport::Run({"sox", wav.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"}).out,
              LittleEndian(c.pcm));
    // Given again, the file there is kept, and extract says so.
    const std::vector<uint8_t> before = testsupport::ReadBytes(wav);
    r = Probe({"extract", c.path, "--target", "198", "--dest", out.string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(wav.string() + " exists and is kept"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::ReadBytes(wav), before);
  }
}

}  // namespace
