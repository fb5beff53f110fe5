// Drops between disk images through velunor-probe dispatch, with the program's own routines: a damaged
// chain under the source fails the drop with one message and leaves the destination image byte for byte
// as it was; an Akai volume and an E-mu bank reach their sample files and bank files.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/test_support.h"

namespace {

using testsupport::Probe;
using testsupport::Run;
using testsupport::RunResult;
using testsupport::TempDir;
namespace fs = std::filesystem;

fs::path Fixture(const fs::path& dir, const std::vector<std::string>& args, const std::string& file) {
  std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / args[0]).string()};
  argv.insert(argv.end(), args.begin() + 1, args.end());
  argv.push_back((dir / file).string());
  const RunResult r = Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return dir / file;
}

std::string Sha256(const fs::path& file) { return Run({"sha256sum", file.string()}).out.substr(0, 64); }

TEST(MediaDrops, ADamagedSourceLeavesTheDestinationDiskUnchanged) {
  testsupport::ScopedHome home;
  TempDir dir;
  const fs::path bad = Fixture(dir.path(), {"make_akai.py", "disk", "range"}, "bad.img");
  const fs::path dest = Fixture(dir.path(), {"make_akai.py", "disk", "walk"}, "dest.img");
  const std::string before = Sha256(dest);
  const std::string src = "{" + bad.string() + "}\\Partition A";
  struct Case {
    std::vector<std::string> args;
  };
  const Case cases[] = {
      // A program onto a volume, a volume onto a partition.
      {{"dispatch", src + "\\BROKEN", "{" + dest.string() + "}\\Partition A\\KITS", "BR KIT", "--kind", "35",
        "--dest-type", "33"}},
      {{"dispatch", src, "{" + dest.string() + "}\\Partition B", "BROKEN", "--kind", "33", "--dest-type", "32"}},
  };
  for (const Case& c : cases) {
    const RunResult r = Probe(c.args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.out.find("\"result\":1"), std::string::npos) << r.out;
    static const std::regex kOneQuestion(R"re("asked":\["(?:[^"\\]|\\.)*"\]\})re");
    EXPECT_TRUE(std::regex_search(r.out, kOneQuestion)) << r.out;  // one message asked
    EXPECT_NE(r.out.find("damaged chain"), std::string::npos) << r.out;
    EXPECT_EQ(Sha256(dest), before);
  }
}

TEST(MediaDrops, AnAkaiVolumeIntoWavsAndAnEosBankIntoItsBankFile) {
  testsupport::ScopedHome home;
  TempDir dir, out;
  const fs::path akai = Fixture(dir.path(), {"make_akai.py", "disk", "extract"}, "akai.img");
  RunResult r = Probe({"dispatch", "{" + akai.string() + "}\\Partition A", out.path().string(), "SONE", "--targets",
                       "198", "--kind", "33"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The samples at their headers' rates and lengths (150-byte header, 16-bit frames), the pair as one.
  struct Wav {
    const char* file;
    const char* rate;
    const char* frames;
    const char* channels;
  } wavs[] = {{"BASS.wav", "22050", "2500", "1"}, {"LOOPY.wav", "44100", "3000", "1"}, {"PIANO.wav", "44100", "4000", "2"}};
  for (const Wav& w : wavs) {
    const fs::path f = out / w.file;
    ASSERT_TRUE(fs::exists(f)) << w.file;
    EXPECT_EQ(testsupport::Run({"soxi", "-r", f.string()}).out, std::string(w.rate) + "\n");
    EXPECT_EQ(testsupport::Run({"soxi", "-s", f.string()}).out, std::string(w.frames) + "\n");
    EXPECT_EQ(testsupport::Run({"soxi", "-c", f.string()}).out, std::string(w.channels) + "\n");
  }

  const fs::path emu = Fixture(dir.path(), {"make_emu.py", "disk"}, "emu.img");
  TempDir banks;
  r = Probe({"dispatch", "{" + emu.string() + "}\\Banks", banks.path().string(), "EOS Toc", "--targets", "210",
             "--icon", "34", "--tag", "24"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const fs::path eos = banks / "EOS Toc.eos";
  ASSERT_TRUE(fs::exists(eos));
  // The name block (name at 0, bank number at 17), then the bank as it lies on the disk from block 24.
  const RunResult py = testsupport::Run({"python3", "-c",
                            "import struct,sys; e=open(sys.argv[1],'rb').read(); d=open(sys.argv[2],'rb').read(); "
                            "print(e[:16].decode().rstrip(), struct.unpack_from('B', e, 17)[0], e[512:516].decode(), "
                            "e[512:] == d[24*512:24*512+len(e)-512])",
                            eos.string(), emu.string()});
  EXPECT_EQ(py.out, "EOS Toc 0 FORM True\n") << py.err;
}

// An Akai volume of a disk image dropped on a folder with instrument targets: the volume driver makes one
// object per program (a Fantom archive, read by svd-dump), and an .ak3 file per program (the volume driver
// reads it back).
TEST(MediaDrops, AnAkaiVolumeIntoInstrumentTargets) {
  testsupport::ScopedHome home;
  TempDir dir, fantom, akai;
  const fs::path disk = Fixture(dir.path(), {"make_akai.py", "disk", "bulk"}, "bulk.img");
  const std::string volume = "{" + disk.string() + "}\\Partition B";
  RunResult r = Probe({"dispatch", volume, fantom.path().string(), "STRINGS", "--targets", "305", "--kind", "33"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<fs::path> svd;
  for (const auto& e : fs::recursive_directory_iterator(fantom.path()))
    if (e.path().extension() == ".svd") svd.push_back(e.path());
  ASSERT_FALSE(svd.empty()) << testsupport::Run({"ls", "-R", fantom.path().string()}).out;
  r = Probe({"dispatch", volume, akai.path().string(), "STRINGS", "--targets", "207", "--kind", "33"});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::vector<fs::path> images;
  for (const auto& e : fs::recursive_directory_iterator(akai.path()))
    if (e.path().extension() == ".ak3") images.push_back(e.path());
  ASSERT_EQ(images.size(), 1u) << testsupport::Run({"ls", "-R", akai.path().string()}).out;
  const RunResult listing = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--list",
                                 images[0].string()});
  EXPECT_NE(listing.out.find("ST PADS"), std::string::npos) << listing.out;
}

}  // namespace
