// Starting outside programs: always with an argument vector (posix_spawn), never through a shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velunor {

class Asker;

// The full path of an executable found on $PATH (or the name itself when it holds a '/' and is
// executable); "" when there is none.
std::string FindProgramOnPath(std::string_view name);

// Starts argv[0] (looked up on $PATH when it holds no '/') with the arguments, standard input from
// /dev/null, and waits until it has ended, letting window events run meanwhile. Returns the program's exit
// status (0..255), 128 + the signal number when a signal ended it, or -1 when it could not be started.
int RunProgramAndWait(Asker& asker, const std::vector<std::string>& argv);

// Starts argv[0] the same way but does not wait for it (a viewer, not a step of the work); its end is
// collected in the background. False when it could not be started.
bool StartProgram(const std::vector<std::string>& argv);

}  // namespace velunor
