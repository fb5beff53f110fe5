// The error report and the closing message of the conversions into .gig.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "converters/togiga/giga_frame.h"
#include "foundation/error.h"

namespace velunor::togiga {

// Log line "<routine> Error; Last Error: <number>  Description: <text>" and the "Translation Error" box
// naming the source and the output; run fails with the error's description.
void ShowGigaConversionError(GigaConversionRun& run, const std::string& routine, const Error& e,
                             const std::string& name, const std::string& source, const std::string& output);
// The error of a conversion as ShowGigaConversionError shows it, naming the target or, before one was
// chosen, the folder; returns kGigaFailed.
int32_t FailGigaConversion(GigaConversionRun& run, const std::string& routine, const Error& e, const std::string& name,
                           const std::string& source, const std::string& target, const std::string& folder);
// The end of a conversion that went through: the closing message for the last file written when showFinished
// and one was written; the run is done.
int32_t EndGigaConversion(GigaConversionRun& run, bool showFinished, const std::string& name);
// The work of a conversion into .gig files between its two endings: body(target) converts, returning the
// result when the conversion ends early and nullopt when it went through (target: the file being written,
// "" before one was chosen). An Error is shown as FailGigaConversion shows it; a conversion that went
// through ends as EndGigaConversion ends it, naming finishedName. name and finishedName are read when the
// conversion ends, so the body may change them.
int32_t ConvertIntoGiga(GigaConversionRun& run, const std::string& routine, const std::string& name,
                        const std::string& source, const std::string& folder, bool showFinished,
                        const std::string& finishedName,
                        const std::function<std::optional<int32_t>(std::string& target)>& body);
// The work of a conversion that may be stopped: body returns false after Cancel; a cancel deeper down (the
// pool copy of the file's finish, the error box) throws Cancelled. Either way the run fails as "cancelled".
// An Error is shown as ShowGigaConversionError shows it with name, source and output; a body that went
// through leaves the run done (its closing message is the body's own).
int32_t RunStoppableGigaConversion(GigaConversionRun& run, const std::string& routine, const std::string& name,
                                   const std::string& source, const std::string& output,
                                   const std::function<bool()>& body);
// "Finished converting "<name>" to Giga file <path>."
void ShowGigaFinished(const GigaConversionRun& run, const std::string& name, const std::string& path);

}  // namespace velunor::togiga
