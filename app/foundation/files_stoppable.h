// A replacing file write that the Cancel button can stop.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "foundation/files.h"

namespace velunor {

// WriteFileReplacing with a fill that can stop: when it returns false the temporary file is removed, target
// is untouched and the result is false.
bool WriteFileReplacingUnlessStopped(const std::filesystem::path& target, const std::function<bool(int fd)>& fill,
                                     const struct stat* keepTimes = nullptr, FileSync sync = FileSync::kWhenReplacing);

}  // namespace velunor
