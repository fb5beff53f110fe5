// Editing files in place.
//
// Appending, inserting, deleting and cutting move the data in passes through one work buffer (16,000,000
// bytes for inserts and deletes, 17,000,000 for appending a file, 12,000,000 for copies), so no call holds a
// whole large file in memory. No routine deletes a file before its new content is safely in place:
// DeleteFromFile and ReplaceFileKeepingTimes build the new file beside the old one and rename it over;
// TruncateFile cuts in place and keeps the file's times. Offsets count from 0.
//
// The partial loads of DLS, Giga and SoundFont files are in samples/riff_lists.h and
// formats/soundfont/sf2_load.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

inline constexpr int64_t kEditPassSize = 16'000'000;
inline constexpr int64_t kAppendPassSize = 17'000'000;
inline constexpr int64_t kCopyPassSize = 12'000'000;

// Appends the buffer to the file (created when missing), with the numbered-file writer's status in the asker's
// window (foundation/files.h). Failures are logged and give false.
bool AppendBytesToFile(Asker& asker, std::string_view path, const ByteBuffer& buf);
// Appends the whole source file to the target. On failure the target is cut back to its old length and
// velunor::Error is thrown.
void AppendFile(Asker& asker, std::string_view target, std::string_view source);
// Inserts the first count bytes of buf at offset (offset may equal the file length: an append). The room is
// reserved before any byte moves, so a full disk fails before the file changes.
void InsertIntoFile(std::string_view path, int64_t offset, const ByteBuffer& buf, int64_t count);
// Removes count bytes from offset (a range reaching past the end removes up to the end).
void DeleteFromFile(std::string_view path, int64_t offset, int64_t count);
// Keeps the first length bytes (a longer length extends the file with zeros); keeps the file's times.
void TruncateFile(std::string_view path, int64_t length);
// Replaces the file at path by a copy of source, with the permissions and the access and modification
// times that the replaced file had.
void ReplaceFileKeepingTimes(std::string_view path, std::string_view source);

}  // namespace velunor
