// Every object of an S-700 hard disk, laid down by the fixture from the disk layout, is reached through
// velunor-probe's list with its kind, and its printed path leads back to it in list, extract and translate.
#include <gtest/gtest.h>

#include <map>

#include "roland/s700/s700_layout.h"
#include "s700_fixture.h"
#include "support/media_walk.h"

namespace {

using namespace s700test;

TEST(S700Walk, EveryObjectIsReachedAndItsPathLeadsBack) {
  velunor::BatchPrompter batch;
  testsupport::TempDir dir;
  testsupport::ScopedHome home;
  const fs::path img = dir / "disk.img";
  Disk d = BlankDisk(batch, img);
  const int unit = d.FirstFreeUnit();
  d.AddSample(0, "ID0:PIANO-L", Ramp(4000, 7), unit, 500, 3999, 0, 1, 60);
  d.AddSample(1, "ID0:BASS", Ramp(3000, 13), unit + 1, 0, 2999, 5, 6, 40);
  d.AddPartial(0, "ID0:PART 0", {0});
  d.AddPartial(1, "ID0:PART 1", {1});
  std::vector<int> keys(88, 0);
  for (int k = 44; k < 88; ++k) keys[static_cast<size_t>(k)] = 1;
  d.AddPatch(0, "ID0:PATCH A", keys);
  d.AddPerformance(0, "ID0:PERF", {0});
  d.Save(img);
  // What the fixture put on the disk that the listing shows (performances, patches, samples; partials are
  // reached through their patch): each object's name and kind.
  const std::map<std::string, int32_t> laid{{"ID0:PIANO-L", velunor::roland::kS700SampleCode},
                                            {"ID0:BASS", velunor::roland::kS700SampleCode},
                                            {"ID0:PATCH A", velunor::roland::kS700PatchCode},
                                            {"ID0:PERF", velunor::roland::kS700PerformanceCode}};

  std::vector<std::string> errors;
  const std::vector<testsupport::Walked> walked = testsupport::WalkImage(img.string(), errors);
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  std::map<std::string, std::string> kindOf;  // name -> kind, the first place it is met
  for (const auto& w : walked) {
    std::string name = w.name;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    kindOf.emplace(name, w.type);
  }
  for (const auto& [name, kind] : laid) {
    ASSERT_TRUE(kindOf.count(name)) << name << " not reached";
    EXPECT_EQ(kindOf[name], std::to_string(kind)) << name;
  }

  for (const auto& w : walked) {
    const auto l = testsupport::Probe({"list", w.path});
    EXPECT_EQ(l.exitCode, 0) << w.path << ": " << l.err;
    const std::string out = (dir / ("out-" + std::to_string(&w - walked.data()))).string();
    if (w.type == std::to_string(velunor::roland::kS700PatchCode) ||
        w.type == std::to_string(velunor::roland::kS700PerformanceCode)) {
      const auto t = testsupport::Probe({"translate", w.path, "--target", "305", "--dest", out});
      EXPECT_EQ(t.exitCode, 0) << "translate " << w.path << ": " << t.err;
    }
    if (w.type != std::to_string(velunor::roland::kS700PatchCode) &&
        w.type != std::to_string(velunor::roland::kS700PerformanceCode) &&
        w.type != std::to_string(velunor::roland::kS700SampleCode))
      continue;
    const auto x = testsupport::Probe({"extract", w.path, "--target", "198", "--dest", out + "-wav"});
    EXPECT_EQ(x.exitCode, 0) << "extract " << w.path << ": " << x.err;
    EXPECT_FALSE(fs::is_empty(out + "-wav")) << w.path;
  }
  const auto none = testsupport::Probe({"list", "{" + img.string() + "}\\NO SUCH THING"});
  EXPECT_NE(none.exitCode, 0);
  EXPECT_NE(none.err.find("\"NO SUCH THING\" not found"), std::string::npos) << none.err;
}

}  // namespace
