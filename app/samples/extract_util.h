// Small text helpers shared by the extractors (trimming, case, zero-padded numbers, name endings).
#pragma once

#include "foundation/paths.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace velunor::xutil {

std::string Trim(std::string_view s);
std::string RTrim(std::string_view s);
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
// The last `digits` digits of "0000..." & n (n >= 0).
std::string ZeroPad(int64_t n, int digits);
bool EndsWithNoCase(std::string_view s, std::string_view tail);
// The text cut at its first NUL.
std::string CutNul(std::string_view s);
// Whole percentage of done / total, 0 for an empty total.
int Percent(int64_t done, int64_t total);
// The folder part of a POSIX path with its trailing '/'; the file name; the name without extension.
std::string FolderOf(std::string_view path);
std::string FileNameOf(std::string_view path);
std::string StemOf(std::string_view path);
using ::velunor::WithSlash;  // foundation/paths.h

}  // namespace velunor::xutil
