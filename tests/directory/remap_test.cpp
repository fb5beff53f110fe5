// Remapping Reason zones on a patch built from the layout: shifts by rule, two rules shifting twice, keys
// held to 0..127, the root key following only when asked, and no write when nothing changes.
#include <gtest/gtest.h>

#include <filesystem>

#include "directory/remap.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "support/test_support.h"

using namespace velunor;
namespace fs = std::filesystem;

namespace {

struct ZoneKeys {
  int lo, hi, root;
  bool rootFollows;
};

// FORM, an empty container chunk at 12, and a BODY chunk with no 7-byte records and the zones.
std::vector<uint8_t> Patch(const std::vector<ZoneKeys>& zones) {
  std::vector<uint8_t> v = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'T', 'C', 'H', 'C', 'A', 'T', ' ', 0, 0, 0, 0};
  const size_t body = v.size();
  const size_t size = 31 + 241 * zones.size() + zones.size() - 8;
  v.resize(body + 8 + size, 0);
  std::copy_n("BODY", 4, v.begin() + body);
  for (int i = 0; i < 4; ++i) v[body + 4 + i] = static_cast<uint8_t>(size >> (24 - 8 * i));
  v[body + 27 + 3] = static_cast<uint8_t>(zones.size());
  for (size_t z = 0; z < zones.size(); ++z) {
    const size_t rec = body + 31 + 241 * z;
    v[rec + 1] = static_cast<uint8_t>(zones[z].lo);
    v[rec + 2] = static_cast<uint8_t>(zones[z].hi);
    v[rec + 8] = static_cast<uint8_t>(zones[z].root);
    v[rec + 181] = zones[z].rootFollows ? 1 : 0;
  }
  return v;
}

std::string Rules(const std::vector<std::pair<int, int>>& pairs) {
  std::string s;
  for (const auto& [from, to] : pairs) s += std::to_string(from) + '\0' + std::to_string(to) + '\0' + 'x';
  return s;
}

ZoneKeys Read(const std::vector<uint8_t>& v, size_t z) {
  const size_t rec = 20 + 31 + 241 * z;
  return {v[rec + 1], v[rec + 2], v[rec + 8], v[rec + 181] != 0};
}

}  // namespace

TEST(RemapSamples, ShiftsZonesByRule) {
  testsupport::TempDir dir;
  ScriptedPrompter p;
  p.ExpectMessage("Finished remapping samples.", kOK).ExpectMessage("Finished remapping samples.", kOK);
  PrompterAsker asker(p);
  const auto original = Patch({{36, 47, 40, true}, {48, 59, 50, false}, {120, 127, 124, true}, {0, 3, 1, false}});
  testsupport::WriteBytes(dir / "a.sxt", original);
  std::vector<std::string> files{(dir / "a.sxt").string()};
  // 40 -> 52 moves zone 0 into 48..59, where the second rule (50 -> 60) finds it again with zone 1.
  std::string rules = Rules({{40, 52}, {50, 60}, {125, 140}, {2, 0}});
  EXPECT_EQ(ParseRemapRules(rules).size(), 4u);
  EXPECT_EQ(RemapSamples(asker, files, rules), 2);
  EXPECT_TRUE(rules.empty());
  EXPECT_TRUE(files.empty());
  const auto v = testsupport::ReadBytes(dir / "a.sxt");
  ASSERT_EQ(v.size(), original.size());
  struct Want {
    int lo, hi, root;
  };
  const Want want[] = {{58, 69, 62}, {58, 69, 50}, {127, 127, 127}, {0, 1, 1}};
  for (size_t z = 0; z < 4; ++z) {
    const ZoneKeys k = Read(v, z);
    EXPECT_EQ(k.lo, want[z].lo) << z;
    EXPECT_EQ(k.hi, want[z].hi) << z;
    EXPECT_EQ(k.root, want[z].root) << z;
  }
  // A rule outside every zone writes nothing.
  files = {(dir / "a.sxt").string()};
  rules = Rules({{100, 10}});
  const auto before = fs::last_write_time(dir / "a.sxt");
  EXPECT_EQ(RemapSamples(asker, files, rules), 2);
  EXPECT_EQ(fs::last_write_time(dir / "a.sxt"), before);
  EXPECT_EQ(testsupport::ReadBytes(dir / "a.sxt"), v);
}
