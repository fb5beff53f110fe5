// The "Convert to" and tool commands of the main window and the starters of the batch jobs: each names a
// target or tool code, the source extensions it accepts and a title, and runs the bulk conversion. The
// popup dispatch maps the ids of the own popup items onto these commands.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dispatch/dispatch_services.h"

namespace velunor {
class Asker;
}

namespace velunor::dispatch {

struct MenuCommand {
  std::string_view name;        // "mnuXV_Click", "StartZipUpMultiFile", ...
  int32_t code;                 // target file type, tool code (2054 and up), 0 several formats, -1 no action
  std::string_view title;       // empty: the display name of the code and " format"
  std::string_view extensions;  // blank-separated; empty: every extension of the file-type table
  bool hourglass;               // the busy pointer while it runs
};

// The command of a name; nullptr when none.
const MenuCommand* FindMenuCommand(std::string_view name);
// Every command, in table order.
const std::vector<MenuCommand>& MenuCommands();
std::string CommandTitle(const MenuCommand& command);
// The accepted source extensions, lower case with their dots.
std::vector<std::string> CommandExtensions(const MenuCommand& command);

// Whether this program has the writer or tool behind the command for at least one of the files (or, with
// no files, for at least one accepted extension).
bool CommandHasWriter(const MenuCommand& command, const std::vector<std::string>& files = {});

// Runs a command. selection: the host paths it works on (folders give their files of the accepted
// extensions, files of another extension are passed over); empty: the bulk conversion asks for the
// folder. A command without a writer in this program says so before anything else happens. Returns the
// result of the bulk run (0 when nothing ran). The folder asked for goes to services' bulk conversion. The
// command's questions and messages go to the asker.
int32_t RunMenuCommand(Asker& asker, const MenuCommand& command, const std::vector<std::string>& selection,
                       const DispatchServices& services = ProgramDispatchServices());

// What the popup dispatch needs of the window.
struct PopupHost {
  std::vector<std::string> selection;  // the selected items' host paths
  std::string selectedPath;            // the tree node's folder and the list's selected item
  std::function<void(const std::string& path)> audition;
  // The commands the window keeps itself (the Giga editor and extraction); without it they say that they
  // need the main window.
  std::function<void(std::string_view command)> windowCommand;
  std::function<void(bool busy)> busyPointer;
  DispatchServices services = ProgramDispatchServices();  // what the commands hand on
};

// The command that a popup item id runs ("" for an id that runs none).
std::string_view PopupCommandName(int32_t id);
// Runs the command of a chosen popup item id (200 and up) with its questions put to the asker; an unknown id
// does nothing.
void DispatchPopupCommand(Asker& asker, int32_t id, const PopupHost& host);

// The path handed to the SampleTank region items: cut just after its last ".sth" (a path without one
// keeps its first three characters).
std::string SampleTankRegionPath(const std::string& path);
// The SampleTank region and velocity items 600 to 605: the instrument is left as it is (says so).
void RunSampleTankRegionCommand(Asker& asker, const std::string& path, int32_t id);

}  // namespace velunor::dispatch
