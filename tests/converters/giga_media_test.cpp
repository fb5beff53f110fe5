// Items on sampler disk images converted straight into .gig by their braced paths: each read with its
// family's reader first (E-mu banks, Kurzweil files and programs, Ensoniq instruments).
#include <gtest/gtest.h>

#include "giga_fixture.h"

namespace {

using namespace gigtest;

// Fixture for tests that build a disk image with a Python script, run a conversion command on it
// and check the .gig files left on disk.
class GigaMedia : public GigaConversionTest {
 protected:
  // The ASSERT needs a function returning void and ends only this function when it fails. The
  // script's error output goes into the failure message.
  void Build(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"python3", (testsupport::FixturesDir() / script).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = testsupport::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // The files giga-convert reports for source.
  std::vector<std::string> Convert(const std::string& source) {
    // The folder is emptied first, so the returned list holds only this call's files. Without
    // that, the check for exactly one file would count those of earlier cases.
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    const auto r = testsupport::Probe({"giga-convert", source, "--dest", dest_.string()});
    EXPECT_EQ(r.exitCode, 0) << source << ": " << r.err;
    std::vector<std::string> files;
    // Looks at the top level only, and the order of the entries is unspecified.
    for (const auto& e : fs::directory_iterator(dest_))
      if (e.path().extension() == ".gig") files.push_back(e.path().string());
    // The output must also name a .gig file, with the closing quote straight after the extension.
    EXPECT_NE(r.out.find(".gig\""), std::string::npos) << r.out;
    return files;
  }
};

TEST_F(GigaMedia, BracedPathsAreReadWithTheFamilysReader) {
  const std::string emu = (dir_ / "emu.img").string(), krz = (dir_ / "krz.img").string();
  Build("make_emu.py", {"disk", emu});
  Build("make_krz.py", {"disk", krz, "read"});
  Build("make_ensoniq.py", {"build", dir_.path().string()});
  const std::string ens = (dir_ / "vol.img").string();
  struct Case {
    std::string source;
    std::vector<std::string> instruments;  // empty: any, at least one
  };
  // The braces hold the path of the image on the host, and the rest names the item inside it.
  // PIANO.KRZ alone gives both of its instruments in one .gig, while adding \Piano narrows the
  // result to that one.
  const Case cases[] = {
      {"{" + emu + "}\\Banks\\EOS Toc", {}},
      {"{" + emu + "}\\Banks\\ESi Frag", {}},
      {"{" + krz + "}\\SUB\\PIANO.KRZ", {"Piano", "Other"}},
      {"{" + krz + "}\\SUB\\PIANO.KRZ\\Piano", {"Piano"}},
      {"{" + ens + "}\\PIANO", {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> files = Convert(c.source);
    // Fatal, because files[0] below needs an element.
    ASSERT_EQ(files.size(), 1u) << c.source;
    Verify(files[0]);
    // Where names are listed, the comparison covers their number and order too.
    const std::vector<std::string> names = Instruments(files[0]);
    if (c.instruments.empty()) EXPECT_FALSE(names.empty()) << c.source;
    else EXPECT_EQ(names, c.instruments) << c.source;
  }
  // A path that names nothing on the medium fails with one line.
  const auto r = testsupport::Probe({"giga-convert", "{" + emu + "}\\Banks\\No Such Bank", "--dest", dest_.string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(GigaMedia, BulkWalksWriteGigaFilesWithoutTheAdvancedConversion) {
  SaveOption("GigaAdvancedConversion", "0");
  const std::string emu = (dir_ / "emu.img").string(), krz = (dir_ / "krz.img").string();
  Build("make_emu.py", {"disk", emu, "onefolder"});
  Build("make_krz.py", {"disk", krz, "bulk"});
  Build("make_ensoniq.py", {"build", dir_.path().string()});
  struct Case {
    const char* command;
    std::string source;
  };
  // The first two walks start at the root of the image, the third at the SET folder inside it.
  const Case cases[] = {{"emu-bulk", "{" + emu + "}"},
                        {"krz-bulk", "{" + krz + "}"},
                        {"ensoniq-bulk", "{" + (dir_ / "vol.img").string() + "}\\SET"}};
  for (const Case& c : cases) {
    // Each command writes to its own folder, so one command's files can't satisfy the count of
    // another.
    const fs::path out = dir_ / (std::string(c.command) + "-out");
    fs::create_directories(out);
    const auto r = testsupport::Probe({c.command, c.source, "--target", "202", "--dest", out.string()});
    EXPECT_EQ(r.exitCode, 0) << c.command << ": " << r.out << r.err;
    int gigs = 0;
    // Recursive, so that files written into subfolders are checked and counted as well.
    for (const auto& e : fs::recursive_directory_iterator(out))
      if (e.path().extension() == ".gig") {
        ++gigs;
        Verify(e.path().string());
        EXPECT_EQ(testsupport::RiffFaults(e.path()), "") << c.command;
      }
    // Guards against a walk that exits with 0 but writes no .gig, in which case the loop above
    // would check nothing.
    EXPECT_GE(gigs, 1) << c.command << ": " << r.out;
  }
}

}  // namespace
