// Folder arithmetic on path texts, the folders of two host programs, the file-system folder behind an
// explorer tree path and the choice of a target path beside a source.
//
// Host paths are POSIX ("/" separates); texts in the classic form ("c:\a\b") keep their "\" rules. None of
// the routines here touches a file except GetTargetFilePath, which may ask the user.
#pragma once

#include <string>
#include <string_view>

namespace velunor {
class Asker;
}

namespace velunor {

// The folder above the path's folder, with its trailing separator: "/a/b/file.wav" gives "/a/". Roots stay
// roots; a path shorter than 4 characters comes back unchanged.
std::string GetParentFolderPath(std::string_view path);

// The name of the folder that holds the path (of the folder itself when the path ends with its separator):
// "/a/b/file.wav" gives "b". A root ("/", "c:\") comes back unchanged; a drive letter alone ("d") or with its
// colon ("d:") gives that drive's root ("d:\").
std::string GetContainingFolderName(std::string_view path);

// The user's desktop folder: $XDG_DESKTOP_DIR, else ~/Desktop (no trailing '/').
std::string GetDesktopFolder();
// The folder of the running program (no trailing '/'). It is not the user's: nothing is written there.
std::string GetProgramFolder();
// Where folder dialogs start and default output goes when nothing else is known: the user's data folder
// (DataFolder, created when first used), no trailing '/'.
std::string GetUserFilesFolder();

// The Giga host's working folder: GSWrkSpcDefault of "NemeSys\GigaSampler", else InstallDirectory of
// "NemeSys\GigaStudio" (both section "Settings" of the user's store), else the program's folder.
std::string GetGigaStudioFolder();
// The EXS host's "Sampler Instruments" folder found through the machine-wide "Emagic\Logic..." keys, or "".
std::string GetEXSInstrumentsFolder();

// The file-system folder (or path) of an explorer tree path:
//   "Desktop\Giga Folder\rest"       the Giga host's folder + "/" + rest
//   "Desktop\EXS Instruments\rest"   the EXS folder + "/" + rest
//   "Desktop"                        the desktop folder
//   "Desktop\SCSI-ATAPI Drives\...", "Desktop\Virtual Drives\...", "Desktop\My Computer"
//                                    selectedItemPath, the Path of the item selected in the tree (without
//                                    its trailing "\"); "" when the caller has no tree
//   "Desktop\rest" (not below "Desktop\My Computer\")   the desktop folder + "/" + rest
//   otherwise a drive node: its text ends with its root folder in parentheses ("Data (/media/data)", "(/)");
//   the result is that root followed by the rest of the tree path below the node, without a trailing "/".
//   For item kinds 71 to 74 the folder that holds the result is returned instead. "" when no drive node is
//   found. The "\" of the tree path separates node texts; below the drive node they become "/".
std::string GetFolderFromTreePath(std::string_view treePath, int itemKind = 0, std::string_view selectedItemPath = {});

// The path to write beside a source: with the setting CmDlgDOS = 1 (and an empty command line) the user
// chooses it in the save dialog (a CD-ROM answer is refused with "Cannot write to non-writable medium.
// Please try again."); otherwise the source's folder (a folder the user chooses when the source lies on a
// CD-ROM) + the legal form of name + extension. "" when the user cancelled.
std::string GetTargetFilePath(Asker& asker, std::string_view sourcePath, std::string_view name,
                              std::string_view extension);

}  // namespace velunor
