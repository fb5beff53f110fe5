// The Macintosh disk walk on a volume made with hfsutils: names and types as hls shows them, file places
// checked against hcopy's raw copies, and a damaged catalogue record passed over.
#include <gtest/gtest.h>

#include <algorithm>

#include "directory/media_walks.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "foundation/filetypes.h"
#include "foundation/prompts.h"
#include "foundation/question.h"

using namespace velunor;

namespace {

class MacWalk : public ::testing::Test {
 protected:
  testsupport::ScopedHome home;
  testsupport::TempDir dir;
  std::string img;
  BatchPrompter batch_;  // the questions of the walks

  // hfsutils keep their mounted volume in $HOME: each test gives them its own, so tests running side by
  // side do not share one.
  void Run(std::vector<std::string> argv) {
    if (argv[0][0] == 'h') argv.insert(argv.begin(), {"env", "HOME=" + dir.path().string()});
    const auto r = testsupport::Run(argv);
    ASSERT_EQ(r.exitCode, 0) << argv.back() << ": " << r.err;
  }
  std::string File(const std::string& n) const { return (dir / n).string(); }
  void SetUp() override {
    img = File("mac.img");
    testsupport::WriteBytes(img, std::vector<uint8_t>(4 << 20, 0));
    Run({"hformat", "-l", "Test", img});
    Run({"hmkdir", "Sub"});
    Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", File("tone.aiff"), "synth", "0.2", "sine", "440"});
    Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16", File("tone.wav"), "synth", "0.1", "sine", "440"});
    testsupport::WriteBytes(File("notes.txt"), {'h', 'i', '\n'});
    for (const auto& [name, type] : std::vector<std::pair<std::string, std::string>>{
             {"tone.aiff", "AIFF"}, {"tone.wav", "WAVE"}, {"notes.txt", "TEXT"}}) {
      Run({"hcopy", "-r", File(name), ":"});
      Run({"hattrib", "-t", type, ":" + name});
    }
    Run({"humount"});
  }
  DirectoryList Root(DirectoryPtr* keep = nullptr) {
    auto root = CDirectory::Create();
    root->Path = "{" + img + "}";
    root->FileType = 15;
    PrompterAsker asker(batch_);
    DirectoryList items = WalkMacDisk(asker, *root, img);
    if (keep) *keep = root;
    return items;
  }
  static std::vector<std::string> Names(const DirectoryList& l) {
    std::vector<std::string> out;
    for (const auto& d : l) out.push_back(d->Name + "|" + std::to_string(d->FileType) + "|" + d->UserString);
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(MacWalk, RootListsFoldersAndSamplerFilesWithTheirDataInPlace) {
  DirectoryPtr root;
  const DirectoryList items = Root(&root);
  EXPECT_EQ(root->FileLoc, 2);  // the volume is listed as the root folder and keeps its number
  EXPECT_EQ(Names(items), (std::vector<std::string>{"Sub|29|", "tone.aiff|199|AIFF", "tone.wav|198|WAVE"}));
  const auto disk = testsupport::ReadBytes(img);
  for (const auto& d : items) {
    if (d->FileType == ft::kObjectFolder) {
      EXPECT_EQ(d->FileSize, 0);  // an empty folder
      continue;
    }
    SCOPED_TRACE(d->Name);
    Run({"hmount", img});
    Run({"hcopy", "-r", ":" + d->Name, File("back-" + d->Name)});
    Run({"humount"});
    const auto copy = testsupport::ReadBytes(File("back-" + d->Name));
    EXPECT_EQ(d->FileSize, int32_t(copy.size()) - 1);
    const size_t at = size_t(d->FileLoc) * 512;
    ASSERT_LE(at + copy.size(), disk.size());
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), disk.begin() + std::ptrdiff_t(at)));
  }
}

TEST_F(MacWalk, EveryFileTypeWithTheSetting) {
  SaveOption("AllMacFiles", "1");
  EXPECT_EQ(Names(Root()), (std::vector<std::string>{"Sub|29|", "notes.txt|227|TEXT", "tone.aiff|199|AIFF",
                                                       "tone.wav|198|WAVE"}));
}

TEST_F(MacWalk, RecordOffsetOutsideItsNodeIsPassedOver) {
  // Find the leaf that holds tone.wav's record and point that record's offset past the node's end.
  auto bytes = testsupport::ReadBytes(img);
  const std::string needle = "tone.wav";
  const auto hit = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
  ASSERT_NE(hit, bytes.end());
  const size_t node = size_t(hit - bytes.begin()) / 512 * 512, record = size_t(hit - bytes.begin()) - 7 - node;
  bool patched = false;
  for (size_t r = 0; r < 40; ++r) {
    const size_t slot = node + 510 - 2 * r;
    if (size_t(bytes[slot] << 8 | bytes[slot + 1]) == record) {
      bytes[slot] = 0x7F;
      patched = true;
      break;
    }
  }
  ASSERT_TRUE(patched);
  testsupport::WriteBytes(img, bytes);
  EXPECT_EQ(Names(Root()), (std::vector<std::string>{"Sub|29|", "tone.aiff|199|AIFF"}));
  EXPECT_EQ(testsupport::ReadBytes(img), bytes);
}

TEST_F(MacWalk, DiskWithoutMasterDirectoryBlockListsNothing) {
  auto bytes = testsupport::ReadBytes(img);
  bytes[1024] = 'X';  // the master directory block of an unpartitioned volume is block 2
  testsupport::WriteBytes(img, bytes);
  EXPECT_TRUE(Root().empty());
}

}  // namespace
