// The reference report: rows by low key (stable), alternating colours, a file name made legal, and a page
// that an HTML parser accepts.
#include <gtest/gtest.h>

#include <filesystem>

#include "directory/htmlreport.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {
CKontaktStruct Zone(const std::string& name, int lo) {
  CKontaktStruct z;
  z.wInfo.Name = name;
  z.wInfo.LoKey = lo;
  z.wInfo.HiKey = lo + 11;
  z.KeyTrack = 1;
  z.Volume = -3;
  z.Pan = 20;
  return z;
}
}  // namespace

TEST(HtmlReport, RowsByLowKeyAndAValidPage) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  {
    CHTMLReport report;
    report.AddRefs(Zone("first60", 60));
    report.AddRefs(Zone("low36 <&>", 36));
    report.AddRefs(Zone("second60", 60));
    report.WriteReport(dir.path().string(), "Grand/Piano:*?", true);
    const std::string& doc = report.Document();
    const size_t a = doc.find("low36"), b = doc.find("first60"), c = doc.find("second60");
    ASSERT_NE(a, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_NE(doc.find("3 References"), std::string::npos);
    // Row colours: even, odd, even (the header row is black).
    std::vector<std::string> colours;
    for (size_t p = doc.find("</strong>"); (p = doc.find("<tr><td align=\"center\" bgcolor=\"#", p)) != std::string::npos; ++p)
      colours.push_back(doc.substr(p + 33, 6));
    EXPECT_EQ(colours, (std::vector<std::string>{"649ECE", "85BD75", "649ECE"}));
    EXPECT_NE(doc.find(">-3<"), std::string::npos);  // volume in its column
  }
  std::vector<fs::path> pages;
  for (const auto& e : fs::directory_iterator(dir.path())) pages.push_back(e.path());
  ASSERT_EQ(pages.size(), 1u);  // the master name is not set: nothing more is flushed
  EXPECT_EQ(pages[0].extension(), ".html");
  EXPECT_EQ(pages[0].parent_path(), dir.path());
  auto r = testsupport::Run({"xmllint", "--html", "--noout", pages[0].string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(HtmlReport, FlushOnReleaseWithMasterName) {
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  {
    CHTMLReport report;
    report.SetMasterName("All");
    report.AddRefs(Zone("a", 40));
    report.WriteReport(dir.path().string(), "One", false);
    report.AddRefs(Zone("b", 41));
    report.WriteReport(dir.path().string(), "Two", false);
  }
  const std::string page = testsupport::ReadText(dir / "All.html");
  EXPECT_LT(page.find("Report for One"), page.find("Report for Two"));
  EXPECT_FALSE(fs::exists(dir / "One.html"));
  auto r = testsupport::Run({"xmllint", "--html", "--noout", (dir / "All.html").string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}
