// The error report and the closing message of the conversions into .gig.
#pragma once

#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/error.h"

namespace velunor::togiga {

// Log line "<routine> Error; Last Error: <number>  Description: <text>" and the "Translation Error" box
// naming the source and the output; run fails with the error's description.
void ShowGigaConversionError(GigaConversionRun& run, const std::string& routine, const Error& e,
                             const std::string& name, const std::string& source, const std::string& output);
// "Finished converting "<name>" to Giga file <path>."
void ShowGigaFinished(const GigaConversionRun& run, const std::string& name, const std::string& path);

}  // namespace velunor::togiga
