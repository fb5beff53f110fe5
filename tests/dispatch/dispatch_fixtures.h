// Small fixtures of the dispatcher tests: a Fantom card folder, SFZ instruments over a sox-made sample,
// and the state of a fresh drop.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dispatch/distributor.h"
#include "dispatch/matrix.h"
#include "foundation/prompts.h"
#include "foundation/status.h"
#include "support/services_fixture.h"
#include "support/test_support.h"

namespace dispatchtest {

namespace fs = std::filesystem;

// An empty card: the folders that make a folder a Fantom card root.
inline void MakeCard(const fs::path& card) {
  fs::create_directories(card / "Roland");
  fs::create_directories(card / "Tmp");
}

// name.sfz with one region over one.wav (made once per folder).
inline void MakeSfz(const fs::path& folder, const std::string& name) {
  if (!fs::exists(folder / "one.wav")) {
    const testsupport::RunResult r = testsupport::Run({"sox", "-n", "-r", "22050", "-c", "1", "-b", "16",
                                                       (folder / "one.wav").string(), "synth", "0.2", "sine", "440"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  testsupport::WriteText(folder / (name + ".sfz"), "<region> sample=one.wav lokey=40 hikey=60\n");
}

// The chooser's list position of a type for a source extension.
inline int ChooserIndexOf(const std::string& ext, int32_t type) {
  const std::vector<int32_t> offered = velunor::dispatch::ChooserTargetTypes(32, ext, false);
  const auto it = std::find(offered.begin(), offered.end(), type);
  return it == offered.end() ? -1 : static_cast<int>(it - offered.begin());
}

// A fresh drop while it lives: no kept target types, no explorer view, the program's services in force.
class FreshDrop {
 public:
  FreshDrop() { velunor::dispatch::State() = {}; }

 private:
  testsupport::ScopedTranslateServices services_;
};

// A status window whose Cancel button is pressed once: at the given window event (a pass of pending events,
// 1 the first) after its text first holds the given words. A status level opened resets the button, so the
// press must come after the last one a step opens.
class CancelAtStatus : public velunor::StatusSink {
 public:
  CancelAtStatus(std::string words, int event) : words_(std::move(words)), event_(event) {}
  void Show() override {}
  void Hide() override {}
  void SetText(std::string_view text) override {
    if (!seen_ && text.find(words_) != std::string_view::npos) seen_ = true;
  }
  void SetPercent(std::string_view) override {}
  void SetCancelVisible(bool) override {}
  void SetLayout(int) override {}
  void PumpEvents() override {
    if (seen_ && !pressed && ++events_ == event_) {
      pressed = true;
      velunor::SetCancelFlag(true);
    }
  }
  bool pressed = false;

 private:
  std::string words_;
  int event_;
  bool seen_ = false;
  int events_ = 0;
};

inline size_t CountFiles(const fs::path& folder) {
  size_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) ++n;
  return n;
}

}  // namespace dispatchtest
