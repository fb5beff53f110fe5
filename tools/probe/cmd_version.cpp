#include <iostream>

#include "probe.h"

VELUNOR_PROBE_COMMAND("version", "-- prints the program version as JSON", [](const probe::Args&) {
  std::cout << "{\"program\":\"Velunor\",\"version\":\"0.1.0\"}\n";
  return 0;
});
