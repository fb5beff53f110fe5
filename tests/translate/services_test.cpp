// The program's services: once installed, reading a Kontakt file as text gives the XML inside it (the
// file is packed by a Python writer), and without the loader the text is empty.
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/files.h"
#include "support/test_support.h"
#include "translate/services.h"

namespace {

using namespace velunor;
namespace ts = testsupport;

TEST(ProgramServices, TextReadsOfKontaktFilesGoThroughTheLoader) {
  const ts::ScopedHome home;
  const ts::TempDir dir;
  const std::string body = "<NiSS_Program><V name=\"n\" value=\"hooked\"/></NiSS_Program>";
  std::ofstream(dir / "in.txt", std::ios::binary) << body;
  const std::string nki = (dir / "inst.nki").string();
  const auto r = ts::Run({"python3", (ts::FixturesDir() / "durnix_kontakt.py").string(), "write", nki,
                          (dir / "in.txt").string(), "7FA89012", "le"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  InstallProgramServices();
  EXPECT_EQ(ReadTextFile(nki).substr(0, body.size()), body);
  const KontaktXmlLoader installed = SetKontaktXmlLoader(nullptr);
  EXPECT_EQ(ReadTextFile(nki), "");
  SetKontaktXmlLoader(installed);
}

}  // namespace
