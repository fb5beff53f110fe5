// Akai edits ended at every block write (the probe stops as a kill would, just before its Nth write), each
// medium then checked by the fixture's own reader: no entry may point into free space and no earlier object
// may change; a cluster the table holds that nothing names is allowed only until the next edit, which frees
// it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Checked {
  std::map<std::string, std::string> objects;  // "VOLUME/NAME" -> sha256 of its bytes
  std::vector<std::string> faults;             // every line but the object lines
  std::vector<std::string> lost;               // the "lost" lines among them
};

Checked Check(const std::string& image) {
  const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "--check", image});
  Checked c;
  for (const auto& row : testsupport::TsvRows(r.out)) {
    if (row.empty()) continue;
    if (row[0] == "object" && row.size() >= 5) {
      c.objects[row[2] + "/" + row[3]] = row[4];
      continue;
    }
    std::string line;
    for (const auto& cell : row) line += (line.empty() ? "" : " ") + cell;
    c.faults.push_back(line);
    if (row[0] == "lost") c.lost.push_back(line);
  }
  return c;
}

// The probe's exit status with the stop before write n (0: no stop).
int ProbeStoppedAt(const std::vector<std::string>& args, int n) {
  std::vector<std::string> argv{(testsupport::BinDir() / "velunor-probe").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = testsupport::StartInBackground(argv, {"VELUNOR_PROBE_STOP_AT_WRITE=" + std::to_string(n)});
  if (pid < 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class AkaiKillPoints : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  std::string Make(const std::string& kind, const std::string& name, const std::string& file) {
    const std::string out = (dir / file).string();
    const auto r = testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), kind, name, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
};

TEST_F(AkaiKillPoints, EveryStopLeavesNamedClustersAndTheEarlierObjects) {
  const std::string base = Make("disk", "four", "four.img");
  const std::string piano = Make("image", "piano", "piano.ak1");
  const std::string answers = (dir / "answers.tsv").string();
  testsupport::WriteText(answers, "input\tAkai Volume Name\tNEWVOL\n");
  const Checked before = Check(base);
  ASSERT_TRUE(before.faults.empty()) << before.faults.front();
  ASSERT_EQ(before.objects.size(), 12u);
  struct Case {
    std::string name;
    std::vector<std::string> args;  // IMG stands for the image's braced path
    std::string removed;            // the object the edit takes away ("" none)
  };
  const std::vector<Case> cases = {
      {"write into a volume", {"akai-write", "IMG\\Partition A\\VOL1", piano}, ""},
      {"write into a new volume", {"akai-write", "IMG\\Partition A", piano, "--answers", answers}, ""},
      {"delete an object", {"akai-delete", "IMG\\Partition A\\VOL2\\V2 KICK"}, "VOL2/V2 KICK"},
      {"delete a volume", {"akai-delete", "IMG\\Partition A\\VOL3"}, "VOL3/"},
  };
  for (const Case& c : cases) {
    int writes = 0;
    for (int n = 1; n < 64; ++n) {
      const std::string img = (dir / ("k" + std::to_string(n) + ".img")).string();
      fs::copy_file(base, img, fs::copy_options::overwrite_existing);
      std::vector<std::string> args = c.args;
      for (auto& a : args)
        if (a.rfind("IMG", 0) == 0) a = "{" + img + "}" + a.substr(3);
      const int code = ProbeStoppedAt(args, n);
      if (code != 137) {
        ASSERT_EQ(code, 0) << c.name << ": the edit without a stop fails";
        writes = n - 1;
        break;
      }
      const std::string at = c.name + ", stopped before write " + std::to_string(n);
      Checked after = Check(img);
      for (const auto& f : after.faults)
        EXPECT_EQ(f.rfind("lost", 0), 0u) << at << ": " << f;  // only clusters nothing names yet
      for (const auto& [object, sha] : before.objects) {
        const bool removable = !c.removed.empty() && object.rfind(c.removed, 0) == 0;
        if (removable && !after.objects.count(object)) continue;
        EXPECT_EQ(after.objects[object], sha) << at << ": " << object;
      }
      // The next edit accounts for every cluster.
      ASSERT_EQ(testsupport::Probe({"akai-write", "{" + img + "}\\Partition A\\VOL4", piano}).exitCode, 0) << at;
      after = Check(img);
      EXPECT_TRUE(after.faults.empty()) << at << ": " << after.faults.front();
      for (const auto& [object, sha] : before.objects) {
        const bool removable = !c.removed.empty() && object.rfind(c.removed, 0) == 0;
        if (removable && !after.objects.count(object)) continue;
        EXPECT_EQ(after.objects[object], sha) << at << ": " << object;
      }
      fs::remove(img);
    }
    EXPECT_GE(writes, c.removed.empty() ? 2 : 1) << c.name;
  }
}

// What the next edit frees: a cluster the table holds and nothing names, and nothing at all when an entry of
// a kind the walk does not know might own it.
TEST_F(AkaiKillPoints, TheNextEditFreesOnlyClustersItCanAccountFor) {
  const std::string piano = Make("image", "piano", "piano.ak1");
  // The fixture's disk "four": partition A from block 0, VOL1's directory in cluster 3, its third entry
  // (V1 SNARE) on clusters 6, 7, 8; cluster 40 is free.
  auto fat = [](const std::vector<uint8_t>& img, int c) { return img[1802 + 2 * c] | img[1803 + 2 * c] << 8; };
  struct Case {
    const char* what;
    bool unknownEntry;  // V1 SNARE's type byte made one no Akai object has
    bool freed;         // cluster 40 is free afterwards
  };
  for (const Case& c : {Case{"every entry known", false, true}, Case{"an entry of an unknown kind", true, false}}) {
    SCOPED_TRACE(c.what);
    const std::string img = Make("disk", "four", std::string("reclaim") + (c.unknownEntry ? "1" : "0") + ".img");
    std::vector<uint8_t> bytes = testsupport::ReadBytes(img);
    bytes[1802 + 2 * 40] = 0x00;
    bytes[1803 + 2 * 40] = 0xC0;  // cluster 40 held as a one-cluster object
    if (c.unknownEntry) bytes[3 * 8192 + 2 * 24 + 16] = 0x42;
    testsupport::WriteBytes(img, bytes);
    ASSERT_EQ(testsupport::Probe({"akai-write", "{" + img + "}\\Partition A\\VOL4", piano}).exitCode, 0);
    const std::vector<uint8_t> after = testsupport::ReadBytes(img);
    EXPECT_EQ(fat(after, 40) == 0, c.freed);
    // V1 SNARE's clusters stay held either way.
    EXPECT_EQ(fat(after, 6), 7);
    EXPECT_EQ(fat(after, 7), 8);
    EXPECT_EQ(fat(after, 8), 0xC000);
    EXPECT_EQ(std::vector<uint8_t>(after.begin() + 6 * 8192, after.begin() + 9 * 8192),
              std::vector<uint8_t>(bytes.begin() + 6 * 8192, bytes.begin() + 9 * 8192));
  }
}

}  // namespace
