#include "foundation/templates.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/test_support.h"

using namespace velunor;
namespace ts = testsupport;

namespace {

class Templates : public ::testing::Test {
 protected:
  void Make(bool huge = false) {
    std::vector<std::string> argv{"python3", (ts::FixturesDir() / "make_template_file.py").string(),
                                  (dir_ / "sampler.dat").string()};
    if (huge) argv.push_back("--huge");
    ASSERT_EQ(ts::Run(argv).exitCode, 0);
    SetTemplateFilePath(dir_ / "sampler.dat");
  }
  void TearDown() override { SetTemplateFilePath({}); }
  ts::TempDir dir_;
};

TEST_F(Templates, FindsRecordsByTag) {
  Make();
  ByteBuffer b;
  EXPECT_EQ(GetTemplate(b, "efgh"), 13);  // lower case asked, upper case stored
  EXPECT_EQ(b, (ByteBuffer{0x0a, 0x0b}));
  EXPECT_EQ(GetTemplate(b, "ABCD"), 1);
  EXPECT_EQ(b, (ByteBuffer{1, 2, 3}));
  EXPECT_EQ(GetTemplate(b, "ABCD", {}, 13), 23);  // a later record with the same tag
  EXPECT_EQ(b, (ByteBuffer{9}));
  EXPECT_EQ(GetTemplate(b, "AS3S"), 33);
  ASSERT_EQ(b.size(), 192u);  // fixed size, bytes past the end of the file read as 0
  EXPECT_EQ(b[0], 5);
  EXPECT_EQ(b[3], 8);
  EXPECT_EQ(b[4], 0);
  EXPECT_EQ(b[191], 0);
}

TEST_F(Templates, MissingTagOrFileLeavesTheBuffer) {
  Make();
  ByteBuffer b{7, 7};
  EXPECT_EQ(GetTemplate(b, "NONE"), -1);
  EXPECT_EQ(b, (ByteBuffer{7, 7}));
  EXPECT_EQ(GetTemplate(b, "ABCD", {}, 1000), -1);
  EXPECT_EQ(b, (ByteBuffer{7, 7}));
  SetTemplateFilePath(dir_ / "missing.dat");
  EXPECT_EQ(GetTemplate(b, "ABCD"), -1);
  EXPECT_EQ(b, (ByteBuffer{7, 7}));
}

TEST_F(Templates, HugeLengthEndsTheSearch) {
  Make(true);
  ByteBuffer b{7};
  EXPECT_EQ(GetTemplate(b, "ZZZZ"), -1);  // the length past the end stops the walk
  EXPECT_EQ(GetTemplate(b, "XXXX"), -1);  // and a record that size is not copied
  EXPECT_EQ(b, (ByteBuffer{7}));
  EXPECT_EQ(GetTemplate(b, "EFGH"), 13);
}

TEST_F(Templates, OffsetKeepsAndGrows) {
  Make();
  ByteBuffer b{1, 2, 3, 4, 5};
  EXPECT_EQ(GetTemplate(b, "ABCD", 10), 1);
  EXPECT_EQ(b, (ByteBuffer{1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 1, 2, 3}));
  ByteBuffer big(20);
  EXPECT_EQ(GetTemplate(big, "EFGH", 2), 13);
  EXPECT_EQ(big.size(), 20u);
  EXPECT_EQ(big[2], 0x0a);
  EXPECT_EQ(big[3], 0x0b);
}

// The file is kept in memory between lookups, and a change to it (in place or a new file) is seen.
TEST_F(Templates, AChangedFileIsReadAgain) {
  const auto file = dir_ / "own.dat";
  auto write = [&](uint8_t value) { ts::WriteBytes(file, {'A', 'B', 'C', 'D', 1, 0, 0, 0, value, 0}); };
  write(1);
  SetTemplateFilePath(file);
  ByteBuffer b;
  ASSERT_EQ(GetTemplate(b, "ABCD"), 1);
  EXPECT_EQ(b, ByteBuffer{1});
  write(2);  // the same file, the same size: a later modification time
  const auto t = std::filesystem::last_write_time(file);
  std::filesystem::last_write_time(file, t + std::chrono::seconds(1));
  ASSERT_EQ(GetTemplate(b, "ABCD"), 1);
  EXPECT_EQ(b, ByteBuffer{2});
  ts::WriteBytes(dir_ / "new.dat", {'A', 'B', 'C', 'D', 1, 0, 0, 0, 3, 0});
  std::filesystem::last_write_time(dir_ / "new.dat", t + std::chrono::seconds(1));
  std::filesystem::rename(dir_ / "new.dat", file);  // another file in its place
  ASSERT_EQ(GetTemplate(b, "ABCD"), 1);
  EXPECT_EQ(b, ByteBuffer{3});
  std::filesystem::remove(file);
  EXPECT_EQ(GetTemplate(b, "ABCD"), -1);
}

// The generator that builds sampler.dat from data/template/*.tpl.
TEST_F(Templates, GeneratorBuildsRecordsFromSources) {
  ts::WriteText(dir_ / "ZETA.tpl", "# a record\nhex 01 02\nu16le 0x0304\ntext \"Hi\"\nat 6\nzeros 1\n");
  ts::WriteText(dir_ / "ALFA.tpl", "u32be 1\npad 8\n");
  ts::WriteText(dir_ / "ALFA.2.tpl", "tag ALFA\nu8 9\n");
  auto out = dir_ / "gen.dat";
  auto r = ts::Run({"python3", (std::filesystem::path(VELUNOR_SOURCE_DIR) / "tools/gen/gen_templates.py").string(),
                    "--out", out.string(), (dir_ / "ZETA.tpl").string(), (dir_ / "ALFA.tpl").string(),
                    (dir_ / "ALFA.2.tpl").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  SetTemplateFilePath(out);
  ByteBuffer b;
  EXPECT_EQ(GetTemplate(b, "ALFA"), 1);
  EXPECT_EQ(b, (ByteBuffer{0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(GetTemplate(b, "ALFA", {}, 17), 17);
  EXPECT_EQ(b, (ByteBuffer{9}));
  EXPECT_EQ(GetTemplate(b, "ZETA"), 27);  // after the pad byte of the 1-byte record
  EXPECT_EQ(b, (ByteBuffer{1, 2, 4, 3, 'H', 'i', 0}));

  ts::WriteText(dir_ / "bad.tpl", "at 3\n");
  r = ts::Run({"python3", (std::filesystem::path(VELUNOR_SOURCE_DIR) / "tools/gen/gen_templates.py").string(),
               "--out", (dir_ / "bad.dat").string(), (dir_ / "bad.tpl").string()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "bad.dat"));
}

TEST(TemplateFile, BuiltBesideTheProgram) {
  // The build produces sampler.dat in the program folder; with no records it is empty but valid.
  auto dat = ts::BinDir() / "sampler.dat";
  ASSERT_TRUE(std::filesystem::exists(dat));
  SetTemplateFilePath(dat);
  ByteBuffer b{1};
  EXPECT_EQ(GetTemplate(b, "\x01\x02\x03\x04"), -1);
  SetTemplateFilePath({});
}

}  // namespace
