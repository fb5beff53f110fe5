// File access of the sample-file layer: whole-file loads, replacing a file safely, and positioned writes
// into an open numbered file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "foundation/bytebuffer.h"

namespace velunor::sfio {

ByteBuffer LoadWhole(const std::filesystem::path& path);
// n bytes at pos of a file (fewer at its end).
ByteBuffer LoadRange(const std::filesystem::path& path, int64_t pos, int64_t n);
// Replaces the whole file by bytes through the foundation's WriteFileReplacing (foundation/files.h): a
// temporary file in the same folder, flushed and renamed over the target; on failure the temporary file is
// removed and the old file is untouched.
void ReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// Writes bytes in place at pos of an existing file (an in-place patch: the file is never deleted).
void PatchFile(const std::filesystem::path& path, int64_t pos, std::span<const uint8_t> bytes);
// Positioned write into an open numbered file (foundation/filefacts.h).
void WriteAt(int fileNumber, int64_t pos, std::span<const uint8_t> bytes);
int64_t FileLength(int fileNumber);

}  // namespace velunor::sfio
