// Editing files in place and loading parts of RIFF files.
//
// Appending, inserting, deleting and cutting move the data in passes through one work buffer (16,000,000
// bytes for inserts and deletes, 17,000,000 for appending a file, 12,000,000 for copies), so no call holds a
// whole large file in memory. No routine deletes a file before its new content is safely in place:
// DeleteFromFile and ReplaceFileKeepingTimes build the new file beside the old one and rename it over;
// TruncateFile cuts in place and keeps the file's times. Offsets count from 0.
//
// Partial loads walk the RIFF chunk headers from byte 12 with FindChunkInFile (chunks.h: sizes unsigned, a
// walk that does not move forward ends): ReadDlsInstrumentList reads the "colh" count and the "lins" list of a DLS or Giga file;
// LoadSoundFontHeaders loads a SoundFont without its "sdta" list. A missing chunk is a format error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

inline constexpr int64_t kEditPassSize = 16'000'000;
inline constexpr int64_t kAppendPassSize = 17'000'000;
inline constexpr int64_t kCopyPassSize = 12'000'000;

// Appends the buffer to the file (created when missing). Failures are logged and give false.
bool AppendBytesToFile(std::string_view path, const ByteBuffer& buf);
// Appends the whole source file to the target. On failure the target is cut back to its old length and
// velunor::Error is thrown.
void AppendFile(std::string_view target, std::string_view source);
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

// The Giga version layout of a file: 76 when the 16-bit word 2 bytes into the "vers" chunk's data is 3
// (pool entry size 8, offset field 4), else 52 (4 and 0). With fileNumber 0 the path is opened for the call.
int32_t GetGigaVersionLayout(int fileNumber, std::string_view path, int32_t& poolEntrySize, int32_t& offsetField);

// The instrument list of a DLS or Giga file: count from "colh", list = the data of the "lins" list after
// its type, listOffset = the file offset of the list's first byte, layout = GetGigaVersionLayout.
void ReadDlsInstrumentList(std::string_view path, ByteBuffer& list, int32_t& count, int64_t& listOffset,
                           int32_t& layout);
// A SoundFont without its sample data: buffer = the bytes before the "sdta" list followed by everything from
// the "pdta" list on; sampleDataOffset = the file offset of the first sample byte; pdtaOffset = the file
// offset of the "pdta" list header. The RIFF size inside the buffer is left as it was.
void LoadSoundFontHeaders(std::string_view path, ByteBuffer& buffer, int64_t& sampleDataOffset, int64_t& pdtaOffset);

}  // namespace velunor
