// Conventions that ride on object images between readers, the dispatcher and writers.
//
// Name block: a leading 512-byte block that carries the object's name (its characters from byte 0, the rest
// zero) in front of the object data, for the writers that expect one.
//
// Sample temporary file: the sample data of an object too large to keep in memory waits in a temporary file
// of the program. Which buffer continues in which file is kept in the program's own record (below), never
// in the buffer's bytes: bytes that look like a file reference (as an image read from a medium may hold) are
// only bytes, and no routine here opens, appends or deletes a file that the record does not name. Recorded
// files always lie in the private temporary folder (foundation/folders.h) and were made by
// MakeSampleTempFile.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"

namespace velunor {

class Asker;

// Moves bytes 512.. to the start and shrinks the buffer by 512. False (buffer unchanged) when it holds no
// more than 512 bytes.
bool RemoveNameBlock(ByteBuffer& buf);
// Puts a name block in front of the data: the name's first 512 characters from byte 0, zeros after them.
void InsertNameBlock(ByteBuffer& buf, std::string_view name);

// ---- Sample temporary files ---------------------------------------------------------------------------------
// A new, empty temporary file for the sample data of an object, recorded as made by the program.
std::string MakeSampleTempFile();
// Records that the object in buf continues with the sample data in path: the object is buf's first keep
// bytes (the rest of buf, such as a placeholder block, is not part of it). The record holds while buf has its
// present length. False when path is not a file made by MakeSampleTempFile or keep is outside buf.
bool AttachSampleTempFile(const ByteBuffer& buf, std::string_view path, int64_t keep);
// Forgets the record of buf (a holder that drops the buffer calls it); the file stays until the purge.
void DetachSampleTempFile(const ByteBuffer& buf);
// The recorded temporary file of buf, "" when there is none or buf's length changed since it was attached.
std::string SampleTempFileOf(const ByteBuffer& buf);

// The number under which the recorded temporary file of buf is now open for reading and writing; path
// receives its path. kNoSampleTempFile (path "") when buf has no recorded file.
inline constexpr int kNoSampleTempFile = 720;
int OpenSampleTempFile(const ByteBuffer& buf, std::string& path);

// Joins buf's object and its recorded temporary file (opened as fileNumber) into buf, through a joined
// temporary file; buf is emptied before the joined file is loaded, so both never sit in memory together.
// The sample temporary file is deleted and the record dropped. True on success; a failed step goes to the
// non-fatal error box (OK: false, Cancel: throws Cancelled), put to the asker.
bool CombineSamplesToData(Asker& asker, std::string_view path, int fileNumber, ByteBuffer& buf);

// Writes the object to target (through a temporary file beside it): with a recorded temporary file its kept
// bytes followed by the file's data, after which the temporary file is deleted; otherwise the buffer as it
// is. 2 when written, 1 when the write failed (logged; target untouched).
int32_t WriteBufferWithSampleTempFile(std::string_view target, const ByteBuffer& buf);

// Deletes every "mph*.tmp" file of the private temporary folder and forgets the records of files gone.
void PurgeTempFiles();

}  // namespace velunor
