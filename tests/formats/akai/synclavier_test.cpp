// Synclavier disks made by tests/fixtures/make_synclavier.py, translated through velunor-probe and checked
// with soxi and sox.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/akai/synclavier.h"
#include "foundation/bytebuffer.h"
#include "foundation/filetype_codes.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "support/test_support.h"

using namespace velunor;
using testsupport::Probe;
namespace fs = std::filesystem;

namespace {

class Synclavier : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  // Reading an image asks nothing: a question put here fails the test.
  ScriptedPrompter silent_;
  PrompterAsker quiet_{silent_};

  std::string Make(const std::string& file, const std::string& diskName = "SYNDISK") {
    const std::string out = (dir / file).string();
    const auto r = testsupport::Run(
        {"python3", (testsupport::FixturesDir() / "make_synclavier.py").string(), out, diskName});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  // The 16-bit words of a sound file as the disk holds them (big-endian, after three header blocks).
  static std::vector<int16_t> DiskWords(const ByteBuffer& img, int64_t block, int64_t count) {
    std::vector<int16_t> w;
    for (int64_t i = 0; i < count; ++i) w.push_back(static_cast<int16_t>(GetWordBE(img, (block + 3) * 512 + 2 * i)));
    return w;
  }
  // The samples of a file as sox decodes them, as signed 16-bit little-endian words.
  std::vector<int16_t> SoxWords(const fs::path& file) {
    const std::string raw = (dir / (file.filename().string() + ".raw")).string();
    const auto r = testsupport::Run({"sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16", "-L", raw});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ByteBuffer b;
    LoadFile(testsupport::FixtureAsker(), raw, b);
    std::vector<int16_t> w;
    for (int64_t i = 0; i + 1 < static_cast<int64_t>(b.size()); i += 2) w.push_back(static_cast<int16_t>(GetWordLE(b, i)));
    return w;
  }
};

TEST_F(Synclavier, DirectoryAndCategories) {
  const auto disk = akai::ReadSynclavierDisk(quiet_, Make("syn.img"));
  EXPECT_EQ(disk.name, "SYNDISK");
  EXPECT_EQ(disk.categories, (std::vector<std::string>{"DRUMS", "KEYS"}));
  ASSERT_EQ(disk.sounds.size(), 3u);
  EXPECT_EQ(disk.sounds[1].name, "PAD");
  EXPECT_EQ(disk.sounds[1].categories, (std::vector<std::string>{"DRUMS", "KEYS"}));  // read from the end

  // A record whose last two bytes are zero carries no names; a name already listed is not added again.
  ByteBuffer rec(1024);
  std::vector<std::string> list{"KEYS"};
  akai::GetSynclavierCategories(quiet_, rec, 0, list);
  EXPECT_EQ(list.size(), 1u);
  // "KEYS" (4, even) then "HAT" (3, padded to 4): length bytes at 1019 and 1014.
  const auto put = [&](int64_t at, const std::string& n) {
    rec[at] = static_cast<uint8_t>(n.size());
    for (size_t i = 0; i < n.size(); ++i) rec[at + 1 + static_cast<int64_t>(i ^ 1)] = static_cast<uint8_t>(n[i]);
  };
  put(1019, "KEYS");
  put(1014, "HAT");
  akai::GetSynclavierCategories(quiet_, rec, 0, list);
  EXPECT_EQ(list, (std::vector<std::string>{"KEYS", "HAT"}));
}

TEST_F(Synclavier, WavsGetTheHeaderRateAndLittleEndianData) {
  const std::string img = Make("syn.img");
  const std::string dest = (dir / "out").string();
  const auto r = Probe({"synclavier-bulk", img, "--target", "198", "--dest", dest});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("aborted\tEMPTY"), std::string::npos) << r.out;
  const fs::path drums = fs::path(dest) / "SYNDISK" / "DRUMS", keys = fs::path(dest) / "SYNDISK" / "KEYS";
  ASSERT_TRUE(fs::exists(drums / "KICK.wav")) << r.out;
  ASSERT_TRUE(fs::exists(keys / "PAD.wav")) << r.out;
  EXPECT_FALSE(fs::exists(keys / "EMPTY.wav"));
  EXPECT_EQ(testsupport::Run({"soxi", "-r", (drums / "KICK.wav").string()}).out, "44100\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-r", (keys / "PAD.wav").string()}).out, "32000\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-c", (keys / "PAD.wav").string()}).out, "2\n");
  EXPECT_EQ(testsupport::Run({"soxi", "-c", (drums / "KICK.wav").string()}).out, "1\n");
  ByteBuffer disk;
  LoadFile(testsupport::FixtureAsker(), img, disk);
  const auto sounds = akai::ReadSynclavierDisk(quiet_, img).sounds;
  EXPECT_EQ(SoxWords(drums / "KICK.wav"), DiskWords(disk, sounds[0].block, 900));
  EXPECT_EQ(SoxWords(keys / "PAD.wav"), DiskWords(disk, sounds[1].block, 1400));
}

TEST_F(Synclavier, OtherTargetsKeepTheDiskOrderAndOneCategoryFillsOneFolder) {
  const std::string img = Make("syn.img");
  const std::string dest = (dir / "aiff").string();
  const auto r = Probe({"synclavier-bulk", img + "\\KEYS", "--target", "199", "--dest", dest});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<std::string> folders;
  for (auto& e : fs::directory_iterator(fs::path(dest) / "SYNDISK")) folders.push_back(e.path().filename().string());
  EXPECT_EQ(folders, std::vector<std::string>{"KEYS"});
  const fs::path pad = fs::path(dest) / "SYNDISK" / "KEYS" / "PAD.aif";
  ASSERT_TRUE(fs::exists(pad)) << r.out;
  ByteBuffer disk;
  LoadFile(testsupport::FixtureAsker(), img, disk);
  // AIFF holds big-endian samples: the disk's words, unswapped, decode to the same values.
  EXPECT_EQ(SoxWords(pad), DiskWords(disk, akai::ReadSynclavierDisk(quiet_, img).sounds[1].block, 1400));
}

// Cancel at the first overwrite question stops the translation there: nothing more is asked or written,
// the files already there stay as they were and the status window is closed.
TEST_F(Synclavier, CancelAtTheOverwriteQuestionStopsWithTheStatusClosed) {
  const std::string img = Make("syn.img");
  const std::string dest = (dir / "wav").string();
  ScriptedPrompter none;  // the first translation asks nothing
  PrompterAsker quiet(none);
  const akai::SynclavierResult first = akai::TranslateSynclavierDisk(quiet, img, dest, img + "\\", ft::kWav);
  ASSERT_EQ(first.code, 2);
  ASSERT_FALSE(first.files.empty());
  std::vector<std::string> before;
  for (const std::string& f : first.files) before.push_back(testsupport::Sha256(f));

  ScriptedPrompter script;
  script.ExpectMessage("exists. Overwrite?", kCancel);
  PrompterAsker asker(script);
  const akai::SynclavierResult again = akai::TranslateSynclavierDisk(asker, img, dest, img + "\\", ft::kWav);
  EXPECT_TRUE(again.cancelled);
  EXPECT_TRUE(again.files.empty());
  EXPECT_EQ(again.written, 0);
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(StatusNestingCount(), 0);
  for (size_t i = 0; i < first.files.size(); ++i) EXPECT_EQ(testsupport::Sha256(first.files[i]), before[i]);
}

TEST_F(Synclavier, DiskNameFromTheMediumStaysInsideTheDestination) {
  const std::string img = Make("evil.img", "../x");
  const std::string dest = (dir / "d" / "out").string();
  const auto r = Probe({"synclavier-bulk", img, "--target", "198", "--dest", dest});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "d" / "x"));
  int files = 0;
  for (auto& e : fs::recursive_directory_iterator(dir / "d")) {
    if (!e.is_regular_file()) continue;
    ++files;
    EXPECT_EQ(e.path().string().rfind(dest + "/", 0), 0u) << e.path();
  }
  EXPECT_EQ(files, 3);  // KICK and PAD in DRUMS, PAD in KEYS
}

}  // namespace
