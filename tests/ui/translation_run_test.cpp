// A translation run as the window shows it: problems of single objects are told in one box at the end,
// and the status window's Cancel stops the run between two objects with a box that says what was kept.
#include <gtest/gtest.h>

#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "app.h"
#include "dispatch/distributor.h"
#include "dispatch/drop.h"
#include "dispatch/matrix.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "support/test_support.h"
#include "ui/status_window.h"
#include "support/services_fixture.h"

namespace {

using namespace velunor;
namespace fs = std::filesystem;

const fs::path kGeneralMidi = "/usr/share/sounds/sf2/TimGM6mb.sf2";

CDirectory Node(const std::string& path, int32_t type = 0) {
  CDirectory d;
  d.Path = path;
  d.FileType = type;
  return d;
}

int ChooserIndexOf(const std::string& ext, int32_t type) {
  const std::vector<int32_t> offered = dispatch::ChooserTargetTypes(32, ext, false);
  const auto it = std::find(offered.begin(), offered.end(), type);
  return it == offered.end() ? -1 : static_cast<int>(it - offered.begin());
}

size_t CountContaining(const std::vector<std::string>& texts, const std::string& part) {
  return size_t(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; }));
}

// The status window whose Cancel button is clicked when the given object's status line appears.
class CancellingStatus : public ui::StatusWindow {
 public:
  explicit CancellingStatus(int cancelAt) : cancelAt_(cancelAt) {}
  void SetText(std::string_view text) override {
    ui::StatusWindow::SetText(text);
    if (first.empty()) first = std::string(text.substr(0, text.find('\r')));
    if (text.find("Converting Preset") == std::string_view::npos) return;
    objects.emplace_back(text);
    if (int(objects.size()) == cancelAt_ && cancelButton()) cancelButton()->click();
  }
  std::vector<std::string> objects;
  std::string first;  // the first line of the first status text

 private:
  int cancelAt_;
};

class TranslationRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kGeneralMidi)) GTEST_SKIP() << "no General MIDI SoundFont";
    programServices_.emplace();
    dispatch::State() = {};
    SetCancelFlag(false);
    fs::create_directories(archive_ / "Snd");
  }
  void TearDown() override {
    prompter_.SetStatusSink(nullptr);
    SetCancelFlag(false);
  }
  dispatch::DropOutcome DropSoundFont() {
    PrompterAsker asker(prompter_);
    return dispatch::TranslateDrop(asker, Node(kGeneralMidi.parent_path().string()), Node(archive_.string(), 347),
                                   {kGeneralMidi.string()}, {kGeneralMidi.filename().string()});
  }

  uitest::AppFirst app_;
  testsupport::ScopedHome home_;
  std::optional<testsupport::ScopedTranslateServices> programServices_;
  testsupport::TempDir dir_;
  fs::path archive_ = dir_ / "archive";
  ScriptedPrompter prompter_;
};

// Most presets of a General MIDI set do not fit into one Fantom archive: one box lists them at the end.
TEST_F(TranslationRunTest, PresetsThatDoNotFitAreToldInOneBox) {
  ui::StatusWindow status;
  prompter_.SetStatusSink(&status);
  prompter_.ExpectList("Translate into which format?", ChooserIndexOf(".sf2", 305))
      .ExpectInput("Name Fantom Archive", "GM")
      .ExpectMessage("Finished converting \"TimGM6mb\"", kOK)
      .ExpectMessage("objects of this translation could not be translated", kOK);
  const dispatch::DropOutcome out = DropSoundFont();
  EXPECT_EQ(out.calls, 1);
  EXPECT_EQ(prompter_.remaining(), 0u);
  const auto& asked = prompter_.asked();
  EXPECT_EQ(CountContaining(asked, "does not fit on this Card or Archive"), 1u) << "one summary box";
  EXPECT_EQ(CountContaining(asked, "see the log"), 1u);
  EXPECT_EQ(asked.size(), 4u);
}

// Cancel clicked while the third preset is translated: the run stops before the fourth, and says so.
TEST_F(TranslationRunTest, CancelBetweenObjectsStopsTheRunAndSaysWhatWasKept) {
  CancellingStatus status(3);
  prompter_.SetStatusSink(&status);
  // The archive's set file is written at the end of a run: a stopped run writes none, and says so.
  prompter_.ExpectList("Translate into which format?", ChooserIndexOf(".sf2", 305))
      .ExpectMessage("Bulk translation paused", kNo)
      .ExpectMessage("Translation cancelled; the translated file was not written", kOK);
  DropSoundFont();
  EXPECT_EQ(prompter_.remaining(), 0u);
  for (const auto& e : fs::recursive_directory_iterator(archive_))
    EXPECT_NE(e.path().extension(), ".svd") << e.path();
  EXPECT_EQ(status.objects.size(), 3u);
  // The first line says what is written where.
  EXPECT_NE(status.first.find("Fantom"), std::string::npos) << status.first;
  EXPECT_NE(status.first.find(archive_.string()), std::string::npos) << status.first;
  EXPECT_EQ(CountContaining(prompter_.asked(), "Finished converting"), 0u);
  EXPECT_EQ(CountContaining(prompter_.asked(), "does not fit"), 0u) << "the stop is told, not the list";
}

}  // namespace
