// Folders, temporary files, deletes and copies, numbered and clashing target names, disk space, the
// system-status report and zip archives.
//
// Temporary files live in one private folder per run, made with mkdtemp under $TMPDIR (or under the folder
// that the settings OverrideTempDir = "1" and OverrideTempDirName name) and removed with its contents when
// the program ends. Deleting by pattern is a separate routine that works only inside that private folder;
// DeleteFiles deletes exactly the one path it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velunor {
class Asker;
}

namespace velunor {

// The private temporary folder of this run, ending with '/'. Created on first use.
std::string GetTempFolder();
// A new, empty, uniquely named file "mphXXXXXX.tmp" in the private temporary folder.
std::string GetTempFile();

// Creates the folder (trailing dots removed from path in place); withParents creates every missing folder
// above it too. Each folder made is shown in the explorer. A failure throws velunor::Error.
void MakeFolder(std::string& path, bool withParents = false);
// True when the folder holds no files and no folders. With remove, an empty folder is removed and path
// becomes its parent (without the final '/'; the root stays "/"). A failed remove throws velunor::Error.
bool IsFolderEmpty(std::string& path, bool remove = false);

// Deletes the one file named (a '*' in the name is part of the name). Returns true when no such file is left;
// a failure (permission) is logged and gives false.
bool DeleteFiles(std::string_view path);
// Deletes the files of the private temporary folder whose names match the mask ('*' matches any run of
// characters). A mask with a folder part must name the private temporary folder; anything else is refused
// (false, logged). Returns true when every match was deleted.
bool DeleteTempFiles(std::string_view mask);
// Copies one file onto target, or every file that a '*' mask in source's name matches into the target
// folder (or onto target when it is not a folder). Each copy is written through a temporary file and
// renamed. Returns true when every copy succeeded; failures are logged.
bool CopyFiles(std::string_view source, std::string_view target);

// folder + base + n + extension for the smallest n >= 1 whose file does not exist.
std::string GetNumberedFileName(std::string_view folder, std::string_view base, std::string_view extension);

// Before a writer creates path: resolves a clash with an existing file by the mode's low three bits (1 ask,
// 3 delete the old file, 5 a numbered name; 2 and 4 check nothing); bit 8 asks for DOS 8.3 names. Returns 1
// to go on with the (possibly changed) path, 2 when the user cancelled.
int ResolveExistingTarget(Asker& asker, std::string& path, int mode);

// Space of the file system that holds path, in units of 1,024,000 bytes; 0 on failure.
double DiskFreeSpace(std::string_view path);
double DiskAvailableSpace(std::string_view path);  // the total size
double LogDiskFreeSpace(std::string_view path);
void LogSystemStatus(std::string_view heading);
// The size in bytes of the first swap area (/proc/swaps); -2 when it is empty, -1 when there is none.
double GetPageFileSize();

// The label of the file system that holds rootPath, in title case; "" when it has none.
std::string GetVolumeLabel(std::string_view rootPath);
// "SAMPLE DISK" -> "Sample Disk".
std::string TitleCaseLabel(std::string_view label);

// Packs files (one path, or a folder with a '*' mask in the name) into archive (files + ".zip" when empty)
// with the `zip` program found on $PATH. deleteOld removes files + ".zip" first. True only when zip ran and
// reported success.
bool ZipFiles(Asker& asker, std::string_view files, std::string_view archive, bool deleteOld = false);

// '*' matches any run of characters, everything else itself.
bool MatchesMask(std::string_view name, std::string_view mask);

}  // namespace velunor
