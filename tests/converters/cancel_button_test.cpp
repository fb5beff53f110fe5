// The Cancel button during an Akai volume's conversion into each kind of target: after No at the pause
// question the conversion stops at once (nothing more is asked), says it was cancelled and leaves no file
// in the destination.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "converters/akai_ensoniq.h"
#include "converters/akai_esi.h"
#include "converters/reaktor_convert.h"
#include "converters/togiga/akai_to_giga.h"
#include "foundation/bytebuffer.h"
#include "foundation/files.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "foundation/templates.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using namespace velunor;

namespace {

// Presses Cancel once, when the status text first holds the fragment (the next poll sees it).
class PressCancelAt : public StatusSink {
 public:
  explicit PressCancelAt(std::string fragment) : fragment_(std::move(fragment)) {}
  void Show() override {}
  void Hide() override {}
  void SetText(std::string_view text) override {
    if (!pressed_ && text.find(fragment_) != std::string_view::npos) {
      pressed_ = true;
      SetCancelFlag(true);
    }
  }
  void SetPercent(std::string_view) override {}
  void SetCancelVisible(bool) override {}
  void SetLayout(int) override {}
  void PumpEvents() override {}
  bool pressed() const { return pressed_; }

 private:
  std::string fragment_;
  bool pressed_ = false;
};

// What a conversion returned: its number and the reason it gave (empty when it gives none).
struct Ended {
  int32_t result;
  std::string why;
};

struct CancelCase {
  const char* name;
  const char* pressAt;  // the status text at which Cancel is pressed (shown after a poll, before the next)
  std::function<Ended(Prompter& prompter, const ByteBuffer& volume, const fs::path& dest)> run;
  int32_t cancelled;  // the conversion's number for a stop
  const char* before = nullptr;  // a question the default settings ask first (answered OK)
};

Ended AkaiToGiga(Prompter& prompter, const ByteBuffer& volume, const fs::path& dest) {
  PrompterAsker asker(prompter);
  togiga::GigaConversionRun run(asker);
  const int32_t r = togiga::AkaiToGigasampler(volume, dest.string() + "/", "", run, true);
  return Ended{r, run.error};
}

const std::vector<CancelCase>& Cases() {
  static const std::vector<CancelCase> cases = {
      {"ensoniq", "Converting Sample \"",
       [](Prompter& prompter, const ByteBuffer& v, const fs::path& d) {
         int32_t folder = 0;
         PrompterAsker asker(prompter);
         return Ended{ensoniq::AkaiToEnsoniq(asker, d.string(), v, folder, true), {}};
       },
       1},
      {"esi", "to Emu Sample",
       [](Prompter& prompter, const ByteBuffer& v, const fs::path& d) {
         std::string error;
         PrompterAsker asker(prompter);
         const int32_t r = emu::AkaiToESi(asker, d.string(), v, "AKAI VOL", &error);
         return Ended{r, error};
       },
       1, "only writes to ESi"},
      {"giga", "Converting sample \"", AkaiToGiga, togiga::kGigaFailed},
      // The same conversion stopped later: while its regions are built, the samples already pooled.
      {"giga-regions", "Assembling Region", AkaiToGiga, togiga::kGigaFailed},
      {"reaktor", "Layer 1;",
       [](Prompter& prompter, const ByteBuffer& v, const fs::path& d) {
         reaktor::ReaktorMapRun run;
         PrompterAsker asker(prompter);
         const int32_t r = reaktor::AkaiToReaktorMap(asker, d.string(), v, true, &run);
         return Ended{r, run.error};
       },
       reaktor::kMapFailed},
  };
  return cases;
}

class AkaiCancel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTemplateFilePath(testsupport::BinDir() / "sampler.dat");
    const fs::path image = dir_ / "giga.ak1";
    ASSERT_EQ(testsupport::Run({"python3", (testsupport::FixturesDir() / "make_akai.py").string(), "image", "giga",
                                image.string()}).exitCode,
              0);
    ASSERT_EQ(LoadFile(testsupport::FixtureAsker(), image.string(), volume_), 0);
  }
  void TearDown() override {
    SetCancelFlag(false);
    SetTemplateFilePath({});
  }

  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  ByteBuffer volume_;
};

TEST_F(AkaiCancel, NoAtThePauseStopsEveryTargetAndWritesNothing) {
  for (const CancelCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const fs::path dest = dir_ / c.name;
    fs::create_directories(dest);
    PressCancelAt sink(c.pressAt);
    ScriptedPrompter script;
    if (c.before) script.ExpectMessage(c.before, kOK);
    script.ExpectMessage("Bulk translation paused", kNo);
    script.SetStatusSink(&sink);
    const Ended ended = c.run(script, volume_, dest);
    SetCancelFlag(false);
    EXPECT_TRUE(sink.pressed());
    EXPECT_EQ(script.remaining(), 0u);
    EXPECT_EQ(ended.result, c.cancelled);
    EXPECT_EQ(StatusNestingCount(), 0);  // no status window is left open by the stop
    PrompterAsker closer(script);
    while (StatusNestingCount() > 0) ShowStatus(closer, -1);  // so that the next case starts with none
    if (std::string(c.name) != "ensoniq") EXPECT_EQ(ended.why, "cancelled");
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(dest)) left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
  }
}

// Yes at the pause goes on: the same conversions end as written, so the stop above is the answer's.
TEST_F(AkaiCancel, YesAtThePauseGoesOn) {
  for (const CancelCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const fs::path dest = dir_ / (std::string(c.name) + "-on");
    fs::create_directories(dest);
    PressCancelAt sink(c.pressAt);
    ScriptedPrompter script;
    if (c.before) script.ExpectMessage(c.before, kOK);
    script.ExpectMessage("Bulk translation paused", kYes);
    for (int i = 0; i < 4; ++i) script.ExpectMessage("", kOK);  // the closing messages
    script.SetStatusSink(&sink);
    const Ended ended = c.run(script, volume_, dest);
    SetCancelFlag(false);
    EXPECT_TRUE(sink.pressed());
    EXPECT_NE(ended.result, c.cancelled) << ended.why;
    EXPECT_FALSE(fs::is_empty(dest));
  }
}

}  // namespace
