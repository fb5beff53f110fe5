// The fixture of the tests that load the main window with its explorer tree: the application first, a
// private home, a scratch folder (the Fantom archive folder lies in it), the scripted prompter and load
// options without a splash; the window hooks and the command line are reset afterwards.
#pragma once

#include <gtest/gtest.h>

#include "app.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "foundation/settings.h"
#include "support/test_support.h"
#include "ui/explorer_globals.h"
#include "ui/explorer_tree.h"
#include "ui/main_window.h"

namespace uitest {

class ExplorerWindowTest : public ::testing::Test {
 protected:
  ExplorerWindowTest() {
    velunor::SetCommandLine("/NOSCSI");
    velunor::ExplorerGlobals() = velunor::ExplorerState{};
    velunor::GetRunFlags() = velunor::RunFlags{};
    options_.splashSeconds = 0;
    options_.showSplash = false;
    velunor::SaveSetting(velunor::SettingsRoot(), "Setup", "FantomArchiveFolder", (dir_.path() / "archive").string());
    options_.explorer = velunor::ui::ExplorerTreeHooks();
  }
  ~ExplorerWindowTest() override { velunor::SetCommandLine(""); }

  AppFirst app_;
  testsupport::ScopedHome home_;
  testsupport::TempDir dir_;
  velunor::ScriptedPrompter prompter_;
  velunor::ui::LoadOptions options_;
};

}  // namespace uitest
