// The program's version, from the project's version in the build (major.minor.revision). One source for
// the About box, the error report, the probe and the software tag of the sample files.
#pragma once

#include <string>

namespace velunor {

struct ProgramVersion {
  int major = 0;
  int minor = 0;
  int revision = 0;
};
ProgramVersion Version();

// "0.1, Build 0": major + "." + minor + ", Build " + revision.
std::string VersionText();
// "0.1.0".
std::string VersionNumberText();

}  // namespace velunor
