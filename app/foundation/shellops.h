// Handing files to outside programs and to the desktop: a sample editor run on a file, opening a document
// with its associated program (xdg-open), the file manager's properties window (the desktop file-manager
// interface over D-Bus) and moving a file to the trash (gio trash). Every program is started with an
// argument vector (foundation/process.h); no text is ever given to a shell.
#pragma once

#include <string>
#include <string_view>

namespace velunor {

class Asker;

// Runs program with the file as its one argument and waits for it to end (window events keep running).
// True only when the file's last-write time changed meanwhile; false when either argument is empty, the
// file's time cannot be read, or the program left the file alone (a program that cannot be started changes
// nothing).
bool RunEditorOnFile(Asker& asker, std::string_view program, std::string_view file);

// Result codes of ShellOpenFile: above 32 means the opener was started.
inline constexpr int kShellOpened = 33;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellNoAssociation = 31;
// Opens a file (or an address such as "https://...") with its associated program through xdg-open and does
// not wait. kShellFileNotFound for a local path that does not exist, kShellNoAssociation when the opener
// could not be started.
int ShellOpenFile(std::string_view fileOrAddress);

// Asks the desktop's file manager to show the file's properties window; false when none answered.
bool ShowFileProperties(Asker& asker, std::string_view path);

// Moves a file or folder to the desktop trash (gio trash), from where the user can restore it; the path is
// never deleted outright. True when it went to the trash.
bool DeleteToRecycleBin(Asker& asker, std::string_view path);

// "file://" and the path with every byte outside the unreserved set and "/" percent-encoded.
std::string FileUri(std::string_view path);

}  // namespace velunor
