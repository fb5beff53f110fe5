// velunor-probe giga-purge FILE: removes the pool waves of a finished .gig that no sub-region uses and
// prints the number removed.
#include <iostream>

#include "formats/giga/gigwrite.h"
#include "foundation/error.h"
#include "probe.h"

VELUNOR_PROBE_COMMAND("giga-purge", "FILE.gig -- removes unused pool waves; prints {\"removed\": N}",
                      [](const probe::Args& args) {
                        if (args.size() != 1) return probe::Fail("giga-purge: one .gig file expected");
                        try {
                          const int32_t removed = velunor::giga::RemoveUnusedGigaSamples(args[0]);
                          std::cout << "{\"removed\": " << removed << "}\n";
                          return 0;
                        } catch (const velunor::Error& e) {
                          return probe::Fail(args[0] + ": " + e.description());
                        }
                      });
