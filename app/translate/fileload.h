// The common first and last step of the writers that turn one source object into one target file: loads
// the source into the caller's buffer in the form the readers expect, works out the master name from the
// object's own data, and builds, checks and confirms the target file's path.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"
#include "translate/translate_options.h"

namespace velunor {

// path: the source file, or a folder (or "") when the buffer already holds the object. Returns the target
// path, or "" when nothing is to be written (refused, skipped, cancelled, no writable folder, a split
// Kurzweil set not joined); the caller writes only to a non-empty answer. The questions (a file that
// exists, a folder to write to instead of a CD-ROM) go to asker.
std::string FileArrayProcess(Asker& asker, std::string& path, ByteBuffer& buffer, int32_t& sourceType,
                             std::string& extension, const std::string& masterName = {}, int32_t conflictFlags = 3);

// The master name of a loaded object by its type ("" for types that hold none); sourcePath names the file. A
// long name kept in a temporary file is read with its load shown in the asker's status window.
std::string ObjectMasterName(Asker& asker, const ByteBuffer& buffer, int32_t sourceType, const std::string& sourcePath,
                             const FileLoadOptions& options);
std::string ObjectMasterName(Asker& asker, const ByteBuffer& buffer, int32_t sourceType, const std::string& sourcePath);

// Puts the 512-byte object header in front of a loose Kurzweil file image.
void AddKurzweilObjectHeader(ByteBuffer& buffer, const std::string& masterName, const std::string& sourcePath,
                             int64_t fileLength);

}  // namespace velunor
