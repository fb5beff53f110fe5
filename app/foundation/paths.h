// Path texts and file names. The program meets four kinds of path and handles them with one set of text
// routines that never touch the disk:
//
//   device path        "704\VOLUME\PROGRAM"   leading digits (the device code, family x 64 + unit), then "\"
//   disk-image path    "{/img/disk.iso}\VOL"   the braced image name, then "\" and the path inside the image
//   Macintosh path     "Macintosh HD:Samples:Kick"   parts separated by ':' (no "\" from position 3 on)
//   host (PC) path     "/home/u/a:b.wav"       an absolute POSIX path: '/' separates, ':' and '\' are part
//                                              of a name, and a name may begin with digits or '{'
//
// Texts that are none of these (a bare name, "c:\x" read from a file) follow the classic rules: "\" separates,
// a drive letter with ':' may lead, and '/' counts as "\" in StripPath. Positions in the interfaces that
// return one count from 1, as the callers expect; 0 means "not found".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {

// True for a path text with no empty, "." or ".." part and no trailing '/': it is its own lexically normal
// form, so its folder and name can be read off the text without taking the path apart.
bool IsLexicallyNormal(std::string_view path);
// The lexically normal text of a path (std::filesystem's lexically_normal), the text itself when it is
// already normal.
std::string LexicallyNormalText(const std::string& path);

// True for an absolute POSIX path (the form every host path takes).
bool IsHostPath(std::string_view path);
// The separator of a path text: '/' for a host path, else "\" or ':' by the classic rule.
char PathSeparator(std::string_view path);

// The family code of the medium a disk-image path ("{image}") names. Finding it reads the image, so the text
// routines here only take it from their caller; devices/detect.h pairs them with device detection.
using ImageFamilyFn = int (*)(std::string_view imagePath);
constexpr ImageFamilyFn kNoImageFamily = nullptr;  // disk-image paths count as no family
constexpr int kDefaultNameLimit = 45;

// Splitting and joining. StripPath splits E-mu paths by their own rule (nameLimit sets how many "\" the path
// holds before the name); a disk-image path is an E-mu path when imageFamily says so.
std::string StripPath(std::string_view path, int nameLimit, ImageFamilyFn imageFamily);
std::string GetFolder(std::string_view path);     // ends with its separator; "" when there is none
std::string GetExtension(std::string_view name);  // with its dot, lower case; "" without a '.'
std::string StripExtension(std::string_view name);
std::string AddBackslash(std::string_view path);  // adds the path's separator unless it ends with one
// A host folder with its trailing '/' (added unless there is one; "" gives "/").
std::string WithSlash(std::string_view folder);
std::string RemoveBackslash(std::string_view path);          // keeps roots ("c:\", "/")
std::string StripTrailingBackslash(std::string_view path);   // "c:\" gives "c:"; "/" stays
std::vector<std::string> SplitPath(std::string_view path);
// The parts of a path split at every "\" and "/", whatever the path's kind; empty parts are dropped.
std::vector<std::string> PathParts(std::string_view path);
std::string ResolveRelativePath(std::string_view base, std::string_view relative);
// levels, when given, receives the number of folders to go up and no "..\" is written.
std::string MakeRelativePath(std::string_view target, std::string_view base, int* levels = nullptr);

// Kinds of path.
bool IsDevicePath(std::string_view path);        // device path or disk-image path
bool IsVirtualDrivePath(std::string_view path);  // disk-image path
std::string GetDevicePart(std::string_view path);
bool HasNoDriveLetter(std::string_view path);
int InStrAfterImage(std::string_view text, std::string_view find);
// The family of a device path (device code / 64); for a disk-image path imageFamily's answer (0 without
// one); 0 for anything else.
int FamilyOfPath(std::string_view path, ImageFamilyFn imageFamily = kNoImageFamily);

// Legal and display names. None of these ever returns a name holding a separator or a wildcard, or a name
// that is "." or "..".
std::string MakeLegalName(std::string_view name, bool strict = false);
std::string MakeDosFileName(std::string_view name);
std::string CleanTargetName(std::string_view name, int flags);
std::string FitMacNameLength(std::string_view path);
// A path shortened to fit columnWidth; the name it keeps is split as StripPath does, with imageFamily.
std::string AbbreviatePath(std::string_view path, double textWidth, double columnWidth,
                           ImageFamilyFn imageFamily = kNoImageFamily);

// Small text helpers used by the path routines and their neighbours.
std::string LowerAscii(std::string_view s);
bool EqualNoCase(std::string_view a, std::string_view b);

}  // namespace velunor
