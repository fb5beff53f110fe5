// A directory of an Ensoniq volume translated at once: mirrored as PC folders with .efe files (an empty
// directory leaves no folder), copied onto another volume file for file, names kept inside the destination,
// and refused destinations and targets that make nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "converters/ensoniq_bulk.h"
#include "formats/ensoniq/ensoniq_files.h"
#include "formats/ensoniq/key_values.h"
#include "foundation/prompts.h"
#include "foundation/templates.h"
#include "support/test_support.h"

using namespace velunor;
using namespace velunor::ensoniq;

namespace {

namespace fs = std::filesystem;

class EnsoniqBulkTest : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string vol;

  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    SetEnsoniqReplaceAnswer("");
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "build",
                                     (dir / "src").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    vol = (dir / "src" / "vol.img").string();
    // SET holds CHOIR, SUB (five drums) and now an empty directory.
    const auto m = testsupport::Probe({"ensoniq-mkdir", vol, "SET\\EMPTY"});
    ASSERT_EQ(m.exitCode, 0) << m.err;
  }
  void TearDown() override { SetTemplateFilePath({}); }

  std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.insert(fs::relative(e.path(), root).string());
    return out;
  }
  std::vector<uint8_t> Cat(const std::string& image, const std::string& path, const char* command = "ensoniq-cat") {
    const std::string out = (dir / "cat.efe").string();
    const auto r = testsupport::Probe({command, image, path, out});
    EXPECT_EQ(r.exitCode, 0) << path << ": " << r.err;
    return testsupport::ReadBytes(out);
  }
};

TEST_F(EnsoniqBulkTest, DirectoryTreeBecomesFoldersOfEfeFiles) {
  BatchPrompter batch;
  const fs::path out = dir / "out";
  fs::create_directories(out);
  std::vector<std::string> written;
  PrompterAsker asker(batch);
  ASSERT_EQ(TranslateEnsoniqDirectory(EnsoniqBulkHooks{}, asker, "{" + vol + "}\\", "{" + vol + "}\\SET", 0, kFamilyPC,
                                      out.string(), {192}, &written),
            2);
  const std::set<std::string> expect = {"SET", "SET/CHOIR.efe", "SET/SUB", "SET/SUB/DRUM 1.efe", "SET/SUB/DRUM 2.efe",
                                        "SET/SUB/DRUM 3.efe", "SET/SUB/DRUM 4.efe", "SET/SUB/DRUM 5.efe"};
  EXPECT_EQ(Tree(out), expect);
  EXPECT_EQ(written.size(), 6u);
  // Each file is the instrument as the volume reader gives it (files are named after their entries: the
  // five drums all call themselves DRUM inside).
  EXPECT_EQ(testsupport::ReadBytes(out / "SET" / "CHOIR.efe"), Cat(vol, "SET\\CHOIR", "ensoniq-read"));
  EXPECT_EQ(testsupport::ReadBytes(out / "SET" / "SUB" / "DRUM 3.efe"), Cat(vol, "SET\\SUB\\DRUM 3", "ensoniq-read"));

  // The root of the volume is named after the volume's label.
  const fs::path all = dir / "all";
  fs::create_directories(all);
  ASSERT_EQ(TranslateEnsoniqDirectory(EnsoniqBulkHooks{}, asker, "{" + vol + "}\\", "{" + vol + "}\\", 0, kFamilyPC,
                                      all.string(), {192}),
            2);
  EXPECT_TRUE(fs::exists(all / "VELUNOR" / "PIANO.efe"));
  EXPECT_TRUE(fs::exists(all / "VELUNOR" / "SET" / "SUB" / "DRUM 5.efe"));
}

TEST_F(EnsoniqBulkTest, OntoAVolumeEveryFileIsCopied) {
  BatchPrompter batch;
  // A second volume from the same builder, its SET directory removed first.
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "build",
                                   (dir / "dst").string()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string dst = (dir / "dst" / "vol.img").string();
  ASSERT_EQ(testsupport::Probe({"ensoniq-delete", dst, "SET"}).exitCode, 0);
  std::vector<std::string> written;
  PrompterAsker asker(batch);
  ASSERT_EQ(TranslateEnsoniqDirectory(EnsoniqBulkHooks{}, asker, "{" + vol + "}\\", "{" + vol + "}\\SET", 0, kFamilyEnsoniq,
                                      "{" + dst + "}\\", {192},
                                      &written),
            2);
  EXPECT_EQ(written.size(), 6u);
  EXPECT_EQ(Cat(dst, "SET\\CHOIR"), Cat(vol, "SET\\CHOIR"));
  // The drums keep their entry names; apart from the name fields they are the stored bytes.
  for (const std::string p : {"SET\\SUB\\DRUM 1", "SET\\SUB\\DRUM 5"}) {
    std::vector<uint8_t> a = Cat(dst, p), b = Cat(vol, p);
    ASSERT_EQ(a.size(), b.size()) << p;
    for (size_t i = 0; i < a.size(); ++i) {
      const bool name = (i >= 18 && i < 30) || (i >= 522 && i < 546);
      if (!name) {
        ASSERT_EQ(a[i], b[i]) << p << " byte " << i;
      }
    }
  }
  // Empty directories are made on a volume as the tree is walked.
  const auto check = testsupport::Run(
      {"python3", (testsupport::FixturesDir() / "make_ensoniq.py").string(), "checkflat", dst});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  const auto kv = ensoniq_test::KeyValues(check.out);
  EXPECT_EQ(kv.at("dir:SET:count"), "3");
  EXPECT_EQ(kv.at("dir:SET\\SUB:count"), "5");
  EXPECT_EQ(kv.at("dir:SET\\EMPTY:count"), "0");
}

TEST_F(EnsoniqBulkTest, RefusedDestinationsAndTargetsMakeNothing) {
  const fs::path out = dir / "out";
  fs::create_directories(out);
  struct Case {
    int32_t family;
    std::vector<int32_t> targets;
    const char* message;
  };
  for (const Case& c : {Case{kFamilyAkai, {192}, "Akai"}, Case{kFamilyPC, {202}, "not supported"}}) {
    SCOPED_TRACE(c.message);
    ScriptedPrompter script;
    script.ExpectMessage(c.message, kOK);
    PrompterAsker asker(script);
    EXPECT_EQ(TranslateEnsoniqDirectory(EnsoniqBulkHooks{}, asker, "{" + vol + "}\\", "{" + vol + "}\\SET", 0, c.family,
                                        out.string(), c.targets),
              1);
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_TRUE(fs::is_empty(out));
  }
}

}  // namespace
