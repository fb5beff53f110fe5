// Reaktor sample maps through their driver: embedded float samples written out as 16-bit files (channels
// stored one after the other interleaved, values clamped), older maps' key ranges from their low keys,
// "entr" blocks' own ranges, a sample file named twice prepared once, the map's byte order undone after
// every map, names from the map kept inside the sample folder, and a damaged map failing cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "foundation/bytebuffer.h"
#include "foundation/folders.h"
#include "foundation/prompts.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/driver_recorder.h"
#include "translate/drivers.h"

namespace {

using namespace velunor;
namespace ts = testsupport;
namespace fs = std::filesystem;

// Builds one map with the fixture script. The first argument is the kind of map and must be
// present; the output path goes in behind it and the rest follows. The big-endian map gets its own
// name so that both can lie in one folder, and that name shows up again where a sample is named
// after its map.
fs::path NiMap(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path out = dir / (args[0] + (args.size() > 1 && args[1] == "big" ? "-big" : "") + ".map");
  std::vector<std::string> argv{"python3", (ts::FixturesDir() / "make_nimap.py").string(), args[0], out.string()};
  argv.insert(argv.end(), args.begin() + 1, args.end());
  const auto r = ts::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return out;
}

// The script that embeds the samples also prints the values they should become, one line for each
// sample, so test and fixture cannot drift apart. Should the script fail, the list is short, which
// the callers catch by its size.
std::vector<std::string> ExpectedFrames() {
  const auto r = ts::Run({"python3", (ts::FixturesDir() / "make_nimap.py").string(), "--frames"});
  std::vector<std::string> lines;
  std::stringstream s(r.out);
  for (std::string line; std::getline(s, line);) lines.push_back(line);
  return lines;
}

// The sample data of a file as sox reads it: raw signed 16-bit values, comma-joined.
std::string SoxFrames(const fs::path& wav) {
  // Raw output leaves out the header, and -L fixes the byte order whatever machine runs the test.
  const auto r = ts::Run({"sox", wav.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string out;
  for (size_t i = 0; i + 1 < r.out.size(); i += 2) {
    // The bytes pass through uint8_t because char may be signed and would spread its sign over the
    // upper bits. FE FF becomes 0xFFFE, which is -2 as int16_t.
    const auto v = static_cast<int16_t>(static_cast<uint8_t>(r.out[i]) | (static_cast<uint8_t>(r.out[i + 1]) << 8));
    out += (out.empty() ? "" : ",") + std::to_string(v);
  }
  return out;
}

std::vector<fs::path> FilesUnder(const fs::path& dir, const std::string& ext) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ext) files.push_back(e.path());
  // A directory is read in no fixed order; sorting makes the result the same on each run.
  std::sort(files.begin(), files.end());
  return files;
}

// Runs the driver on one map and returns its result. No output object may be left with the caller,
// on failure as on success.
int32_t Translate(Prompter& prompter, const fs::path& map, const fs::path& dest, int32_t target) {
  PrompterAsker asker(prompter);
  std::vector<std::string> selection{map.string()};
  std::string destPath = dest.string();
  int32_t location = -1;
  std::unique_ptr<OutputObject> out;
  bool show = false;
  const int32_t r = ReaktorToEXS(testsupport::Drivers(asker), map.string(), destPath, selection, location, target,
                                 nullptr, out, show);
  EXPECT_FALSE(out);
  return r;
}
// The same with every question answered by its default.
int32_t Translate(const fs::path& map, const fs::path& dest, int32_t target) {
  BatchPrompter batch;
  return Translate(batch, map, dest, target);
}

TEST(ReaktorDriver, OlderMapWritesInterleavedClampedSamplesOverTheLowKeysRanges) {
  ts::ScopedHome home;
  ts::TempDir dir, dest;
  const std::vector<std::string> expected = ExpectedFrames();
  ASSERT_EQ(expected.size(), 3u);
  for (const bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    const fs::path outDir = dest / (big ? "big" : "little");
    fs::create_directories(outDir);
    const fs::path map = big ? NiMap(dir.path(), {"older", "big"}) : NiMap(dir.path(), {"older"});
    // A new recorder for each byte order, so the zone counts and indexes below start from an empty
    // log.
    drivertest::ScopedTypedRecorder rec(225);
    ASSERT_EQ(Translate(map, outDir, 225), 2);
    // The byte order is a global that the readers share. If a big-endian map left it set, whatever
    // is read next would come out with its bytes swapped.
    EXPECT_EQ(ByteOrderMode, 0) << "the next map reads little-endian";
    ASSERT_EQ(rec.log.zones.size(), 3u);
    // Older maps store low keys only. With 36, 48 and 60 a zone ends one key below the next, 48 -
    // 1 = 47 and 60 - 1 = 59, and the last one runs up to 127.
    const std::vector<std::pair<int, int>> keys{{36, 47}, {48, 59}, {60, 127}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rec.log.zones[i].wInfo.LoKey, keys[i].first) << i;
      EXPECT_EQ(rec.log.zones[i].wInfo.HiKey, keys[i].second) << i;
    }
    // The root comes from the map and is not tied to the low key, which is 48 here.
    EXPECT_EQ(rec.log.zones[1].wInfo.RootKey, 50);
    // No velocity range is derived from neighbours; the zone takes the full one.
    EXPECT_EQ(rec.log.zones[1].wInfo.LoVel, 0);
    EXPECT_EQ(rec.log.zones[1].wInfo.HiVel, 127);
    EXPECT_EQ(rec.log.zones[0].wInfo.LS, 2);
    EXPECT_EQ(rec.log.zones[0].wInfo.LE, 6);
    EXPECT_EQ(rec.log.zones[1].wInfo.Channels, 2);
    ASSERT_EQ(rec.log.returned.size(), 1u);
    // mono.wav, stereo.wav and the entry without a name, each as the zone plays it.
    ASSERT_TRUE(fs::exists(rec.log.zones[0].SampleFileName));
    EXPECT_EQ(fs::path(rec.log.zones[0].SampleFileName).filename(), "mono.wav");
    EXPECT_EQ(fs::path(rec.log.zones[1].SampleFileName).filename(), "stereo.wav");
    // An entry without a name is called after the map and its place counted from 1, so the zone at
    // index 2 becomes Entry 3.
    EXPECT_EQ(fs::path(rec.log.zones[2].SampleFileName).filename(), (big ? "older-big" : "older") + std::string(" Entry 3.wav"));
    // The zones come in the order of the map's entries, as do the expected lines. Comparing the
    // values shows both the interleaving and the clamping.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(SoxFrames(rec.log.zones[i].SampleFileName), expected[i]) << i;
  }
}

TEST(ReaktorDriver, EntrBlocksKeepTheirRangesAndASampleFileNamedTwiceIsPreparedOnce) {
  ts::ScopedHome home;
  ts::TempDir dir, dest;
  const fs::path sample = dir / "lib" / "piano.wav";
  fs::create_directories(sample.parent_path());
  wavfixture::WriteWav(sample, 300);
  // This map refers to a sample file by its path, so the file has to be there before the map is
  // translated.
  const fs::path map = NiMap(dir.path(), {"newer", sample.string()});
  drivertest::ScopedRecorder rec;
  ASSERT_EQ(Translate(map, dest.path(), 305), 2);
  ASSERT_EQ(rec.log.zones.size(), 3u);
  // Three zones but two rows: the second and third zones share one file, which the sample numbers
  // further down confirm.
  EXPECT_EQ(rec.log.waves.FilledRows().size(), 2u);
  const auto& z = rec.log.zones;
  // Here the ranges are those stored in the blocks. Deriving them from the low keys would end the
  // first zone only at the next one's start and lose its velocity range of 10 to 100.
  EXPECT_EQ(z[0].wInfo.LoKey, 40);
  EXPECT_EQ(z[0].wInfo.HiKey, 50);
  EXPECT_EQ(z[0].wInfo.LoVel, 10);
  EXPECT_EQ(z[0].wInfo.HiVel, 100);
  EXPECT_EQ(z[0].wInfo.RootKey, 45);
  EXPECT_EQ(z[0].Pan, -127);
  EXPECT_EQ(z[0].wInfo.LoopType, 6);
  EXPECT_EQ(z[1].wInfo.LoKey, 51);
  EXPECT_EQ(z[2].wInfo.HiKey, 90);
  EXPECT_EQ(z[1].Pan, 63);
  EXPECT_EQ(z[1].wInfo.LoopType, 3);
  EXPECT_EQ(z[1].wInfo.SampleNum, z[2].wInfo.SampleNum);
  EXPECT_NE(z[0].wInfo.SampleNum, z[1].wInfo.SampleNum);
  EXPECT_EQ(ByteOrderMode, 0);
}

TEST(ReaktorDriver, NamesFromTheMapStayInsideTheSampleFolder) {
  ts::ScopedHome home;
  ts::TempDir dir, dest;
  const fs::path map = NiMap(dir.path(), {"names"});
  drivertest::ScopedTypedRecorder rec(225);
  ASSERT_EQ(Translate(map, dest.path(), 225), 2);
  ASSERT_EQ(rec.log.zones.size(), 3u);
  // Three files for three zones also shows that no two names were reduced to the same one, with
  // one sample overwriting another.
  const std::vector<fs::path> written = FilesUnder(dest.path(), ".wav");
  EXPECT_EQ(written.size(), 3u);
  for (const auto& z : rec.log.zones) {
    // The path is resolved before it is compared, so .. parts and links cannot make a file outside
    // look as if it were inside.
    const fs::path f = fs::weakly_canonical(z.SampleFileName);
    EXPECT_EQ(f.parent_path(), fs::weakly_canonical(written.front()).parent_path()) << f;
    EXPECT_TRUE(f.string().starts_with(fs::weakly_canonical(dest.path()).string())) << f;
  }
  // The folder of the map and the one above the destination are outside the sample folder, so a
  // name that climbs must not put evil.wav in either.
  EXPECT_FALSE(fs::exists(dir / "evil.wav"));
  EXPECT_FALSE(fs::exists(dest.path().parent_path() / "evil.wav"));
  // A name of two dots with .wav added gives "...wav", whose stem is again "..". The third entry
  // must have received a proper name instead.
  EXPECT_NE(fs::path(rec.log.zones[2].SampleFileName).stem(), "..");
}

TEST(ReaktorDriver, AMapWhoseCountRunsPastTheFileIsOneErrorAndLeavesNothing) {
  ts::ScopedHome home;
  ts::TempDir dir, dest;
  const fs::path map = NiMap(dir.path(), {"counts"});
  drivertest::ScopedTypedRecorder rec(225);
  ScriptedPrompter script;
  script.ExpectMessage("There was an error converting", kOK);
  // This failure gives 1, where the good maps above give 2.
  EXPECT_EQ(Translate(script, map, dest.path(), 225), 1);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_TRUE(rec.log.zones.empty());
  EXPECT_TRUE(fs::is_empty(dest.path()));
  // The byte order has to be restored on the error path too, or one damaged map would spoil the
  // next file.
  EXPECT_EQ(ByteOrderMode, 0);
}

// A converting target takes the embedded samples through a folder of the run's own in the private
// temporary folder: the zones play the converted files, which keep the sample data, and the folder is
// gone when the driver returns.
TEST(ReaktorDriver, EmbeddedSamplesIntoAConvertingTargetLeaveNoPrivateFolderBehind) {
  ts::ScopedHome home;
  ts::TempDir dir, dest;
  const std::vector<std::string> expected = ExpectedFrames();
  ASSERT_EQ(expected.size(), 3u);
  const fs::path map = NiMap(dir.path(), {"older"});
  // Resolved once before the run, so both counts look into the same folder.
  const fs::path temp = fs::weakly_canonical(GetTempFolder());
  auto ownFolders = [&] {
    size_t n = 0;
    std::error_code ec;
    // With an error code the iterator ends at once if the folder does not exist, which counts as 0
    // instead of throwing.
    for (const auto& e : fs::directory_iterator(temp, ec))
      if (e.path().filename().string().starts_with("reaktor")) ++n;
    return n;
  };
  // The comparison is with the state before the run, so folders already lying there do not disturb
  // it.
  const size_t foldersBefore = ownFolders();
  drivertest::ScopedRecorder rec;
  ASSERT_EQ(Translate(map, dest.path(), 305), 2);
  ASSERT_EQ(rec.log.zones.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const fs::path f = fs::weakly_canonical(rec.log.zones[i].SampleFileName);
    ASSERT_TRUE(fs::is_regular_file(f)) << f;
    // The zones must point into the destination. A path into the private folder would lead nowhere
    // once that folder is removed.
    EXPECT_TRUE(f.string().starts_with(fs::weakly_canonical(dest.path()).string())) << f;
    EXPECT_EQ(SoxFrames(f), expected[i]) << i;
  }
  EXPECT_EQ(ownFolders(), foldersBefore);
}

}  // namespace
