// Finding a file whose name was written on a system that ignores case. Libraries of samples often come from
// such systems, so an instrument may name "Samples/KICK.WAV" for a file stored as "samples/kick.wav". These
// routines look for the exact name first and fall back to the first folder entry that equals it without
// regard to ASCII case. They only read folders; what a caller accepts as a path (containment, "..") stays
// the caller's rule.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velunor {

// The name of the entry of folder equal to name: name itself when it exists, else the first entry (in
// listing order) equal ignoring case; "" when there is none or the folder cannot be listed.
std::string MatchEntryIgnoringCase(const std::filesystem::path& folder, std::string_view name);

// Walks relative (components separated by '/' or '\'; "." skipped, ".." goes to the parent) from base, one
// component at a time, each matched by MatchEntryIgnoringCase. Returns base joined with the matched names;
// a component that has no match keeps its own text, and so do the ones after it. allFound, when given,
// tells whether every component matched.
std::filesystem::path MatchPathIgnoringCase(const std::filesystem::path& base, std::string_view relative,
                                            bool* allFound = nullptr);

}  // namespace velunor
