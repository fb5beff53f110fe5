// The Velunor program: start-up, then the window toolkit's event loop.
#include <QApplication>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "compose/program_services.h"
#include "foundation/log.h"
#include "foundation/program.h"
#include "foundation/prompts.h"
#include "translate/startup.h"
#include "ui/main_window.h"
#include "ui/disk_status.h"
#include "ui/explorer_tree.h"
#include "ui/qt_prompter.h"
#include "ui/single_instance.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  velunor::SetCommandLineFromArgs(argc, argv);

  // One copy per data folder: a second copy hands over to the running one and ends before it touches the
  // log or the settings.
  velunor::ui::SingleInstance instance(velunor::DataFolder());
  if (!instance.Acquire()) {
    std::cerr << (instance.HandedOver() ? "Velunor is already running; its window was brought to the front.\n"
                                        : "Velunor is already running.\n");
    return 0;
  }

  velunor::ui::QtPrompter prompter;
  velunor::BatchPrompter batch;
  velunor::ui::StatusWindow status;
  // On a display nobody can see (the offscreen platform of tests and headless runs) questions take their
  // default answers instead of waiting for a click: the window is handed a batch prompter then.
  const QString platform = QGuiApplication::platformName();
  const bool headless = platform == "offscreen" || platform == "minimal";
  velunor::Prompter& asks = headless ? static_cast<velunor::Prompter&>(batch) : prompter;
  // The window's status window shows what the runs report through their askers.
  asks.SetStatusSink(&status);
  velunor::ui::DiskStatus diskStatus(nullptr, &status);
  status.SetDiskProgressWindow(&diskStatus);

  std::error_code ec;
  velunor::StartupEnvironment env;
  env.programPath = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) env.programPath = std::filesystem::absolute(argv[0]);
  velunor::PrompterAsker startupAsker(asks);
  if (!velunor::RunStartup(startupAsker, env)) return 1;
  const auto services = velunor::compose::BuildProgramServices();

  velunor::WriteLog("Starting load of frmExplorer...");
  velunor::ui::MainWindow window(asks);
  prompter.setOwner(&window);
  window.SetStatusWindow(&status);
  QObject::connect(&instance, &velunor::ui::SingleInstance::activationRequested, &window, [&window] {
    if (window.isMinimized()) window.showNormal();
    window.raise();
    window.activateWindow();
    window.StartFlash();
  });
  velunor::ui::LoadOptions options;
  options.programFolder = env.programPath.parent_path();
  options.explorer = velunor::ui::ExplorerTreeHooks();
  int rc = 0;
  if (window.Load(options)) {
    velunor::WriteLog("After load of frmExplorer...");
    velunor::WriteLog("Out of Main");
    rc = app.exec();
  }
  velunor::ExitProgram();
  return rc;
}
