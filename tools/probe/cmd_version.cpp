/*
 * Registers a command that prints the program's name and version as one JSON line.
 */
#include <iostream>

#include "foundation/version.h"
#include "probe.h"

VELUNOR_PROBE_COMMAND("version", "-- prints the program version as JSON", [](const probe::Args&) {
  std::cout << "{\"program\":\"Velunor\",\"version\":\"" << velunor::VersionNumberText() << "\"}\n";
  return 0;
});
