/*
 * Turns the three version macros of the build into a struct and two texts; both texts go through
 * Version, so their numbers cannot differ.
 */
#include "foundation/version.h"

namespace velunor {

ProgramVersion Version() { return {VELUNOR_VERSION_MAJOR, VELUNOR_VERSION_MINOR, VELUNOR_VERSION_REVISION}; }

std::string VersionText() {
  const ProgramVersion v = Version();
  return std::to_string(v.major) + "." + std::to_string(v.minor) + ", Build " + std::to_string(v.revision);
}

std::string VersionNumberText() {
  const ProgramVersion v = Version();
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.revision);
}

}  // namespace velunor
