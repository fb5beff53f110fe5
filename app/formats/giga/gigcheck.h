// The integrity check of .gig files: walks each file's wave pool, pool table and instrument list and
// collects the faults it finds into a report.
//
// Faults that only add to the report (a bad wave head, a loop outside the wave, a sub-region pointing past
// the pool) let the walk go on; a missing chunk or a read outside the file ends the check of every file with
// "Corrupt .gig file." and the cause or the error.
#pragma once

#include <string>
#include <vector>

#include "foundation/question.h"

namespace velunor::giga {

struct GigaCheckResult {
  std::string report;    // the fault lines, each preceded by CR LF; empty for healthy files
  std::string lastPath;  // the file checked last (the damaged one when a cause stopped the check)
  bool stopped = false;  // a cause or an error ended the check
};

// Checks the files in order until a cause stops the check. Pool-table mismatches ("HELP:") and region lists
// of another kind ("ALERT at") are shown as messages and also go into the report. Shows progress.
GigaCheckResult RunGigaIntegrityCheck(Asker& asker, const std::vector<std::string>& paths);

// The tool: runs the check, then shows the report, saves it as gigalog.txt in the data folder and offers to
// move the file to the trash (default No), or says that the file is likely good. Returns 0; the check's
// result goes to result when given.
int32_t CheckGigaIntegrity(Asker& asker, const std::vector<std::string>& paths, GigaCheckResult* result = nullptr);

}  // namespace velunor::giga
