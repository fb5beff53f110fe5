// MachFive sound banks and the PlugSound container index.
//
// A bank named N is the folder DEST/N.M5b with the subfolders Performances, Backup, Presets and Samples.
// A bulk run that puts all its programs into one bank asks for the bank's name once and keeps the path.
//
// The index ("PlugSound Indexes.ini" in the data folder) keeps the sample catalogue of each PlugSound
// container so that a container need not be scanned twice. Little-endian:
//   0 "UVIM"   4 entry count   8 entries
//   entry: 0 "UVII"  4 entry length - 8  8 key length n  12 key (the container's file name)
//          12 + n data length m  16 + n data (the catalogue text: name|position|size of each sample)
// Keys compare without regard to ASCII letter case.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/bytebuffer.h"
#include "foundation/question.h"

namespace velunor::machfive {

inline constexpr const char* kPlugSoundIndexFile = "PlugSound Indexes.ini";

// bankPath when it is not empty; otherwise asks "Please name your MachFive SoundBank..." (an empty answer or
// Cancel takes defaultName) and returns destFolder / (the answer before its last dot, made legal) + ".M5b".
// The bank never lies outside destFolder.
std::string GetMachFiveBankPath(Asker& asker, const std::string& bankPath, const std::string& destFolder,
                                const std::string& defaultName);
// Creates the bank folder (with missing parents) and its four subfolders. A failure throws velunor::Error.
void MakeMachFiveFolders(const std::string& bankPath);

// The index file this program keeps (in the data folder).
std::filesystem::path PlugSoundIndexPath();
// The catalogue stored for the container name, "" when none is (or the file is missing). A long load of the
// index shows in the asker's status window (here and in SavePlugSoundIndex).
std::string GetPlugSoundIndex(Asker& asker, const std::string& container);
// Stores the catalogue of a container: an entry of the same name (letter case aside) is replaced in place,
// else the entry is appended. The file is replaced through a temporary file.
void SavePlugSoundIndex(Asker& asker, const std::string& container, const std::string& catalogue);

// The same on an index image. A damaged image (a bad tag, a length past its end) is read up to the last
// whole entry; storing keeps those entries and drops the rest.
std::string FindPlugSoundIndexEntry(const ByteBuffer& index, std::string_view container);
ByteBuffer StorePlugSoundIndexEntry(const ByteBuffer& index, std::string_view container, std::string_view catalogue);

}  // namespace velunor::machfive
