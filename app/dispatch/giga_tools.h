// The .gig editing tools of the explorer's Giga commands, run over the chosen files as one job each:
// integrity check (2058), importing split samples (2061), splitting samples into files (2062), decompressing (2065), tuning (2070), name adjustment (2072), articulation merge
// (2073) and stereo to mono (2076; 2077 "To Stereo" says it is not supported).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velunor {
class Asker;
}

namespace velunor::dispatch {

bool IsGigaToolJob(int32_t code);
// Runs the tool over the files with progress and Cancel (between files, and between waves inside a file),
// ends with one message, clears the list and returns 2. The tools ask through the job's asker.
int32_t RunGigaToolJob(Asker& asker, int32_t code, std::vector<std::string>& files);

}  // namespace velunor::dispatch
