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

}  // namespace
