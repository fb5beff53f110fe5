// The report paragraph that error boxes of the writers, drivers and converters end with: what the error
// usually means, where to update, the version of this program and what to send.
#pragma once

#include <string>

namespace velunor {

// The address of the page where a newer version is found.
inline constexpr const char* kUpdatePageAddress = "https://velunor.example/update";

// Four paragraphs separated by CR LF CR LF; the last one names sourceName (trailing blanks removed) in
// double quotes when it is not empty.
std::string GetErrorReportText(const std::string& sourceName);

// The first sentence of a conversion error box: "There was an error converting " + what + " to " + target
// + "."; a clause whose text is empty is left out ("There was an error converting SoundFont Patch.").
std::string ConversionErrorLead(const std::string& what, const std::string& target);
// A kind of object with its name in double quotes ("Giga file \"a.gig\""); the kind alone without a name.
std::string NamedObject(const std::string& kind, const std::string& name);

}  // namespace velunor
