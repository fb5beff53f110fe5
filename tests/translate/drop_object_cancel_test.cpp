// The drivers over a drop's objects (EXS24, Reason, SFZ) stopped by the Cancel button in their zone loops:
// the run answers kDriverCancelPressed, which its callers end as they end a cancel from below, hands no
// object over and leaves no sample file or folder it made.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver_recorder.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "support/services_fixture.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"
#include "translate/driver_frame.h"
#include "translate/drivers.h"

using namespace velunor;
namespace fs = std::filesystem;
namespace ts = testsupport;

namespace {

// Makes the source in folder and returns its path.
using MakeSource = std::function<fs::path(const fs::path& folder)>;

fs::path MakeExs(const fs::path& folder) {
  const fs::path file = folder / "kit.exs";
  const auto r = ts::Run({"python3", (ts::FixturesDir() / "make_exs.py").string(), "kit", file.string(), folder.string()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return file;
}

fs::path MakeSfz(const fs::path& folder) {
  wavfixture::WriteWav(folder / "one.wav", 2205);
  wavfixture::WriteWav(folder / "two.wav", 4410);
  ts::WriteText(folder / "kit.sfz", "<region> sample=one.wav lokey=0 hikey=59\n<region> sample=two.wav lokey=60 hikey=127\n");
  return folder / "kit.sfz";
}

fs::path MakeSxt(const fs::path& folder) {
  wavfixture::WriteWav(folder / "A.wav", 100);
  wavfixture::WriteWav(folder / "B.wav", 200);
  auto ref = [](const std::string& f) {
    return "{\"steps\":0,\"rel\":[\"" + f + "\"],\"abs\":[\"Label (D_)\",\"Audio\",\"" + f + "\"],\"name\":\"" + f +
           "\"}";
  };
  const fs::path file = folder / "P.sxt";
  const std::string layout = "{\"refs\":[" + ref("A.wav") + "," + ref("B.wav") +
                           "],\"items\":[{\"sample\":0,\"fields\":[[5,1,59]]},{\"sample\":1,\"fields\":[[5,1,127]]}]}";
  const auto r = ts::Run({"python3", (ts::FixturesDir() / "make_sxt.py").string(), "make", file.string(), layout});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return file;
}

struct Road {
  const char* name;
  MakeSource make;
  FileDriver* driver;
};

const Road kRoads[] = {
    {"EXStoEXS", MakeExs, EXStoEXS},
    {"ReasonToEXS", MakeSxt, ReasonToEXS},
    {"SFZToEXS", MakeSfz, SFZToEXS},
};

}  // namespace

// Cancel is pressed when the waves reach the output object, so the zone loop's poll is the first to see it;
// the user answers No to going on.
TEST(DropObjectCancel, TheCancelButtonInTheZoneLoopIsReturnedAndLeavesNothingMade) {
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.name);
    ts::ScopedHome home;
    ts::TempDir src, dest;
    const ts::ScopedTranslateServices services;
    drivertest::ScopedRecorder rec;
    size_t wavesHanded = 0;
    rec.log.onWaves = [&](const WaveMap&) {
      ++wavesHanded;
      SetCancelFlag(true);
    };
    const fs::path source = road.make(src.path());
    ScriptedPrompter script;
    script.ExpectMessage("Bulk translation paused", kNo);
    PrompterAsker asker(script);
    std::vector<std::string> selection{source.string()};
    std::string d = dest.path().string();
    std::unique_ptr<OutputObject> out;
    int32_t location = -1;
    bool show = true;
    int32_t result = 0;
    try {
      result = road.driver(testsupport::Drivers(asker), selection[0], d, selection, location, 305, nullptr, out, show);
    } catch (const ScriptedPrompter::UnexpectedPrompt& e) {
      ADD_FAILURE() << e.what();  // the run went on past the Cancel
    }
    EXPECT_EQ(result, kDriverCancelPressed);
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(wavesHanded, 1u);
    EXPECT_TRUE(rec.log.returned.empty());
    EXPECT_FALSE(out);
    EXPECT_FALSE(CancelFlag());
    // Nothing the run made stays: no sample file, no folder.
    EXPECT_TRUE(fs::is_empty(dest.path())) << fs::begin(fs::recursive_directory_iterator(dest.path()))->path();
    EXPECT_TRUE(fs::exists(source));  // the source stays
  }
}
