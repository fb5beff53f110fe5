// EXS24 instruments through their driver (tests/fixtures/make_exs.py kit): both byte orders alike, the
// default parameter chunk, zones without group, the "TEMP" mark, two files of one folder with their own
// sample 0, and a zone count that runs past the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "driver_recorder.h"
#include "formats/soft/exs_params.h"
#include "foundation/folders.h"
#include "foundation/prompts.h"
#include "model/zone_json.h"
#include "support/test_support.h"
#include "translate/drivers.h"
#include "support/services_fixture.h"

using namespace velunor;
namespace fs = std::filesystem;
namespace ts = testsupport;

namespace {

class ExsDriver : public ::testing::Test {
 protected:
  ts::ScopedHome home_;
  ts::TempDir dir_;
  // The program's services, then the recorder as the writer of every target.
  ts::ScopedTranslateServices services_;
  drivertest::ScopedRecorder rec_;
  BatchPrompter batch_;

  fs::path Make(const std::string& file, const std::vector<std::string>& flags = {}, const std::string& folder = "kit") {
    const fs::path f = dir_.path() / folder;
    fs::create_directories(f);
    std::vector<std::string> argv{"python3", (ts::FixturesDir() / "make_exs.py").string(), "kit",
                                  (f / file).string(), f.string()};
    argv.insert(argv.end(), flags.begin(), flags.end());
    const auto r = ts::Run(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return f / file;
  }
  int32_t Drive(const std::vector<fs::path>& sources, const std::string& destName = "out") {
    PrompterAsker asker(batch_);
    std::vector<std::string> selection;
    for (const auto& s : sources) selection.push_back(s.string());
    const fs::path dest = dir_.path() / destName;
    fs::create_directories(dest);
    std::string d = dest.string();
    std::unique_ptr<OutputObject> out;
    int32_t location = -1;
    bool show = false;
    return EXStoEXS(testsupport::Drivers(asker), selection[0], d, selection, location, 305, nullptr, out, show);
  }
  // The zone of a file (0 the first of the call) whose keys start at lowKey (36, 48 or 60: zones 0, 1, 2).
  const CKontaktStruct& ZoneAt(size_t file, int32_t lowKey) const {
    size_t seen = 0;
    for (const CKontaktStruct& z : rec_.log.zones)
      if (z.wInfo.LoKey == lowKey && seen++ == file) return z;
    throw std::runtime_error("no zone from key " + std::to_string(lowKey));
  }
  // The zones without the paths of the files the run wrote.
  std::vector<std::string> Zones() const {
    std::vector<std::string> out;
    for (CKontaktStruct z : rec_.log.zones) {
      z.SampleFileName.clear();
      out.push_back(ZoneToJson(z));
    }
    return out;
  }
};

TEST_F(ExsDriver, BothByteOrdersGiveTheSameZones) {
  ASSERT_EQ(Drive({Make("little.exs")}, "a"), 2);
  const std::vector<std::string> little = Zones();
  rec_.log = {};
  ASSERT_EQ(Drive({Make("big.exs", {"--big"})}, "b"), 2);
  ASSERT_EQ(little.size(), 3u);
  EXPECT_EQ(Zones(), little);
  EXPECT_EQ(ZoneAt(0, 36).Master_Volume, -6);
  // Zone 0 keeps its own range inside its group's; zone 2 has no group and plays every velocity.
  EXPECT_EQ(ZoneAt(0, 36).wInfo.LoVel, 10);
  EXPECT_EQ(ZoneAt(0, 36).wInfo.HiVel, 100);
  EXPECT_EQ(ZoneAt(0, 60).wInfo.LoVel, 0);
  EXPECT_EQ(ZoneAt(0, 60).wInfo.HiVel, 127);
  EXPECT_EQ(ZoneAt(0, 48).TriggerController, 11);
  EXPECT_TRUE(batch_.asked().empty());
}

TEST_F(ExsDriver, NoParameterChunkReadsTheDefault) {
  ASSERT_EQ(Drive({Make("plain.exs", {"--no-params"})}), 2);
  ASSERT_EQ(rec_.log.zones.size(), 3u);
  EXPECT_EQ(rec_.log.zones[0].Master_Volume, NewEXSDefaultParams().ReadParam(7));
  EXPECT_TRUE(rec_.log.zones[0].GlobalRead);
  EXPECT_FALSE(rec_.log.zones[1].GlobalRead);
}

TEST_F(ExsDriver, TempMarkDeletesNothing) {
  const fs::path f = Make("temp.exs", {"--temp"});
  ASSERT_EQ(Drive({f}), 2);
  EXPECT_TRUE(fs::exists(f));
  EXPECT_EQ(rec_.log.zones.size(), 3u);
  // A copy the program made in its own temporary folder goes once it is read.
  const fs::path copy = fs::path(GetTempFolder()) / "copy.exs";
  fs::copy_file(f, copy, fs::copy_options::overwrite_existing);
  rec_.log = {};
  ASSERT_EQ(Drive({copy}, "copy-out"), 2);
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(ExsDriver, FilesOfOneFolderKeepTheirOwnSamples) {
  const fs::path a = Make("a.exs", {"--first", "Alpha.wav"}, "two");
  const fs::path b = Make("b.exs", {"--first", "Beta.wav"}, "two");
  ASSERT_EQ(Drive({a, b}), 2);
  const auto& log = rec_.log;
  ASSERT_EQ(log.zones.size(), 6u);
  // Sample 0 of each file: Alpha in the first file's zones 0 and 2, Beta in the second's.
  EXPECT_EQ(ZoneAt(0, 36).wInfo.Name, "Alpha");
  EXPECT_EQ(ZoneAt(0, 60).wInfo.Name, "Alpha");
  EXPECT_EQ(ZoneAt(1, 36).wInfo.Name, "Beta");
  EXPECT_EQ(ZoneAt(1, 60).wInfo.Name, "Beta");
  EXPECT_NE(ZoneAt(0, 36).wInfo.SampleNum, ZoneAt(1, 36).wInfo.SampleNum);
  EXPECT_NE(ZoneAt(0, 36).SampleFileName, ZoneAt(1, 36).SampleFileName);
  // Snare, shared, is prepared once.
  EXPECT_EQ(ZoneAt(0, 48).wInfo.SampleNum, ZoneAt(1, 48).wInfo.SampleNum);
}

TEST_F(ExsDriver, MissingSampleAsksAndLeavesTheZoneOut) {
  const fs::path f = Make("gone.exs");
  fs::remove(f.parent_path() / "Snare.wav");
  ASSERT_EQ(Drive({f}), 2);
  ASSERT_EQ(batch_.asked().size(), 1u);
  EXPECT_NE(batch_.asked()[0].find("continue to translate \"gone\""), std::string::npos);
  EXPECT_EQ(rec_.log.zones.size(), 2u);
}

TEST_F(ExsDriver, ZoneCountPastTheFileEndsInOneErrorBox) {
  const fs::path f = Make("huge.exs");
  std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
  io.seekp(88);
  const char count[4] = {'\xff', '\xff', '\xff', '\x7f'};
  io.write(count, 4);
  io.close();
  Drive({f});
  ASSERT_EQ(batch_.asked().size(), 1u);
  EXPECT_NE(batch_.asked()[0].find("There was an error"), std::string::npos) << batch_.asked()[0];
  EXPECT_TRUE(rec_.log.returned.empty());
  for (const auto& e : fs::recursive_directory_iterator(dir_.path() / "out"))
    EXPECT_FALSE(e.is_regular_file()) << e.path();
}

}  // namespace
