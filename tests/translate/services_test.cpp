// The program's services: reading a Kontakt file as text with their loader gives the XML inside it (the
// file is packed by a Python writer), and without the loader the text is empty; a test's services last as
// long as the test.
#include <gtest/gtest.h>

#include <fstream>

#include "foundation/files.h"
#include "foundation/filetypes.h"
#include "support/services_fixture.h"
#include "support/test_support.h"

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
  const testsupport::ScopedTranslateServices services;
  EXPECT_EQ(ReadTextFile(testsupport::FixtureAsker(), nki, services.services().kontaktXml).substr(0, body.size()), body);
  EXPECT_EQ(ReadTextFile(testsupport::FixtureAsker(), nki), "");
}

// The services of one test replace the drivers' services for its length only.
TEST(ProgramServices, TheTestFixturePutsBackWhatItReplaced) {
  const ts::ScopedHome home;
  const ts::ScopedDrivers outer{DriverServices{
      {[](velunor::Asker&) { return std::unique_ptr<OutputObject>(); }, [](int32_t t) { return t == 999; }, {}}, {}}};
  {
    const ts::ScopedTranslateServices services;
    EXPECT_TRUE(TargetHasWriter(ts::ServicesInScope().writer, ft::kGig));
    EXPECT_FALSE(TargetHasWriter(ts::ServicesInScope().writer, 999));
  }
  EXPECT_FALSE(TargetHasWriter(ts::ServicesInScope().writer, ft::kGig));
  EXPECT_TRUE(TargetHasWriter(ts::ServicesInScope().writer, 999));
}

}  // namespace
