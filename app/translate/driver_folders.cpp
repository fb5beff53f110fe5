/*
 * Chooses and creates the folder a translated object is written to and the folder for its samples,
 * and takes such folders away again when a translation fails. GetEXSDir comes first: it may rename
 * the object after its source, and the folder it returns is what GetTargetSampleFolder expects as
 * its destination. Both work on the disk as they go, so a FolderSnapshot has to be taken before a
 * folder is made; RemoveFoldersMade relies on it to tell new folders from old ones. The target
 * type is weighed before the user's folder options in both functions.
 */
#include "translate/driver_folders.h"

#include <algorithm>
#include <filesystem>

#include "foundation/filetypes.h"
#include "foundation/folders.h"
#include "foundation/identify.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "roland/fantom/fantom_card.h"
#include "samples/extract.h"
#include "samples/fileio.h"

namespace velunor {

namespace {
namespace fs = std::filesystem;

// The size test keeps the root folder "/" whole, while "/a//" becomes "/a".
std::string WithoutSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}
void MakeTree(const std::string& path) {
  std::string p = path;
  MakeFolder(p, true);
}
// The length is compared first, because the unsigned subtraction would wrap for a text shorter
// than the tail.
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && EqualNoCase(s.substr(s.size() - tail.size()), tail);
}
std::string FileTitle(const std::string& path) {
  return StripExtension(fs::path(path).filename().string());
}
// A name stored in the source, cut at its first NUL, right-trimmed and made legal; "" when nothing usable
// is left ("." and ".." are no names).
std::string StoredName(std::string text) {
  text = text.substr(0, text.find('\0'));
  // For a text of blanks the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  text = MakeLegalName(text);
  return text == "." || text == ".." ? std::string() : text;
}

// The object's name as the source gives it (objectName, where the source type names it), and whether the
// source type makes its own folder.
bool NameObjectFromSource(const std::string& objectPath, const ByteBuffer& sourceBuffer, std::string& objectName,
                          int32_t sourceType, const FolderOptions& options) {
  bool ownFolder = false;
  switch (sourceType) {
    case ft::kSoundFont:
      if (objectName.empty()) objectName = FileTitle(objectPath);
      ownFolder = true;
      break;
    case ft::kReaktorMap: case ft::kVstSamplesText: case ft::kMachFive:
      objectName = FileTitle(objectPath);
      ownFolder = true;
      break;
    case ft::kGig:
      if (objectName.empty()) objectName = FileTitle(objectPath);
      ownFolder = true;
      break;
    case ft::kBatteryKit:
      objectName = FileTitle(objectPath);
      break;
    case ft::kExs24:
      // The instrument's own name (its header chunk) when EXSNames asks for it and the image is there.
      objectName.clear();
      // 64 bytes have to be there from offset 20; a shorter image leaves the name empty and the
      // file's title is used below.
      if (options.exsNames != 0 && sourceBuffer.Contains(20, 64)) {
        std::string text = sourceBuffer.Slice(20, 64).ToString();
        text = text.substr(0, text.find('\0'));
        // Blanks go from both ends here, one for each pass, whereas StoredName trims the right end
        // alone.
        while (!text.empty() && (text.back() == ' ' || text.front() == ' '))
          text = text.back() == ' ' ? text.substr(0, text.size() - 1) : text.substr(1);
        objectName = MakeLegalName(text);
      }
      if (objectName.empty()) objectName = FileTitle(objectPath);
      break;
    case ft::kHalionProgram: {
      // HALion: the file's title, or with EXSNames the program name the file holds at 28.
      std::string stored;
      // The field is 28 bytes at offset 28, hence the 56. Unlike the EXS and NN-XT cases, which
      // take any nonzero exsNames, this one wants exactly 1.
      if (options.exsNames == 1 && sourceBuffer.size() >= 56) {
        stored = sourceBuffer.Slice(28, 28).ToString();
        stored = stored.substr(0, stored.find('\0'));
        stored.erase(stored.find_last_not_of(' ') + 1);
        stored = MakeLegalName(stored);
      }
      objectName = stored.empty() ? FileTitle(objectPath) : stored;
      break;
    }
    case ft::kUnitySessionBank: case ft::kUnityDs1Bank: {
      // Unity: the bank's stored name (length at 16, text at 20) with UnityNames, else the file's title.
      std::string stored;
      if (options.unityNames != 0) {
        const ByteBuffer head = sfio::LoadRange(objectPath, 0, 512);
        if (head.Contains(16, 4)) {
          // The stored length is held to what was read: a length of 600 in a full head of 512
          // bytes is cut to 512 - 20 = 492. Zero or less leaves the name empty.
          const int64_t n = std::min<int64_t>(GetDWordBE(head, 16), static_cast<int64_t>(head.size()) - 20);
          if (n > 0) stored = StoredName(head.Slice(20, n).ToString());
        }
      }
      objectName = stored.empty() ? FileTitle(objectPath) : stored;
      ownFolder = true;
      break;
    }
    case ft::kReasonPatch: {
      // NN-XT: the patch's "DESC" text (length at the chunk + 14, text from + 18) with EXSNames.
      std::string stored;
      if (options.exsNames != 0) {
        const std::string_view bytes(reinterpret_cast<const char*>(sourceBuffer.data()), sourceBuffer.size());
        // The search starts at offset 12. With "DESC" found at 40, the length is read at 54 and
        // the text from 58, so a buffer of 100 bytes yields at most 42 bytes of text.
        const size_t at = bytes.size() > 12 ? bytes.find("DESC", 12) : std::string_view::npos;
        if (at != std::string_view::npos && sourceBuffer.Contains(static_cast<int64_t>(at) + 14, 4)) {
          const int64_t from = static_cast<int64_t>(at) + 18;
          const int64_t n = std::min<int64_t>(GetDWordBE(sourceBuffer, static_cast<int64_t>(at) + 14),
                                              static_cast<int64_t>(sourceBuffer.size()) - from);
          if (n > 0) stored = StoredName(sourceBuffer.Slice(from, n).ToString());
        }
      }
      objectName = stored.empty() ? FileTitle(objectPath) : stored;
      break;
    }
    case ft::kSampleCell: {
      // SampleCell: the name the image holds in its first 512 bytes, else the name given, else the file's
      // title.
      std::string stored;
      // StoredName cuts at the first NUL, so the name is what the image starts with, up to 512
      // bytes.
      if (sourceBuffer.size() >= 512) stored = StoredName(sourceBuffer.Slice(0, 512).ToString());
      if (stored.empty()) stored = StoredName(objectName);
      objectName = stored.empty() ? FileTitle(objectPath) : stored;
      break;
    }
    default:
      break;
  }
  return ownFolder;
}
}  // namespace

std::string GetEXSDir(Asker& asker, const std::string& objectPath, const ByteBuffer& sourceBuffer,
                      std::string& objectName, int32_t sourceType, int32_t targetType, int32_t uniqueMode,
                      const std::string& baseFolder) {
  return GetEXSDir(asker, objectPath, sourceBuffer, objectName, sourceType, targetType, uniqueMode, baseFolder,
                   FolderOptions::Load());
}

std::string GetEXSDir(Asker& asker, const std::string& objectPath, const ByteBuffer& sourceBuffer,
                      std::string& objectName, int32_t sourceType, int32_t targetType, int32_t uniqueMode,
                      const std::string& baseFolder, const FolderOptions& options) {
  std::string work = objectPath;
  WriteLog("Device given to GetEXSDir: " + objectPath);
  // The name comes from objectPath even when baseFolder then replaces that path as the place to
  // work in.
  bool ownFolder = NameObjectFromSource(objectPath, sourceBuffer, objectName, sourceType, options);
  if (!baseFolder.empty()) work = baseFolder;
  // The target's rule overrides the source's wish for a folder of its own. It does not override
  // exsMakeDirectory, which can still ask for one further down.
  if (IsKurzweilFile(targetType) || IsAkaiFile(targetType) || IsEmuFile(targetType) ||
      targetType == ft::kMotifAllVoices || targetType == ft::kSoundFont || targetType == ft::kTritonInstrument)
    ownFolder = false;
  else if (targetType == ft::kXv5080)
    ownFolder = true;

  if (IsFantomFile(targetType)) {
    work = WithSlash(work);
    // A path ending in ".svd" stands for the archive itself, so it goes back without a slash and
    // nothing is created.
    if (EndsWithNoCase(work, ".svd/")) return WithoutSlash(work);
    if (roland::IsFantomCardRoot(work)) {
      roland::FormatFantomCard(asker, fs::path(work));
      return work + "Roland/Snd/";
    }
    MakeTree(work + "Snd");
    const int n = roland::NextArchiveNumber(fs::path(work + "Snd"));
    // Zero means that no archive number is left. The Snd folder exists by then, but no sample
    // folder has been made.
    if (n == 0) throw Error(err::kFileExists, "Every Fantom archive number of " + work + " is in use", "GetEXSDir");
    MakeTree(work + roland::ArchiveSampleFolderName(n));
    return work + "Snd/";
  }

  // Device paths get no subfolder. Otherwise either the source and target rules or the option is
  // enough: with "/out" and an object "Viola" the result is "/out/Viola/".
  if (!IsDevicePath(work) && (ownFolder || options.exsMakeDirectory == 1)) {
    work = SafeChildPath(WithoutSlash(work), objectName);
    WriteLog("FileName for EXS Routines: " + work);
    std::error_code ec;
    if (!fs::exists(work, ec)) CheckTargetFile(asker, work, "", uniqueMode);
    MakeTree(work);
  }
  return WithSlash(work);
}

std::string GetTargetSampleFolder(const std::string& destFolder, int32_t t, const std::string& objectName,
                                  const std::string& baseFolder) {
  return GetTargetSampleFolder(destFolder, t, objectName, baseFolder, FolderOptions::Load());
}

// The first matching test decides, so the order of the tests counts. Some results end in '/' and
// others do not; a caller that appends a file name has to add the slash itself, for example with
// WithSlash.
std::string GetTargetSampleFolder(const std::string& destFolder, int32_t t, const std::string& objectName,
                                  const std::string& baseFolder, const FolderOptions& options) {
  const std::string dest = WithSlash(destFolder);
  if (IsMesaFile(t) || IsPulsarOrStsFile(t) || t == ft::kSampleTankInstrument || t == ft::kAkaiS5000Program ||
      t == ft::kAkaiMpcProgram || t == ft::kSfz || t == ft::kShortCircuitGroup)
    return dest;
  if (t == ft::kMachFive) { MakeTree(dest + "samples"); return dest + "samples"; }
  if (t == ft::kFusionProgram) { MakeTree(dest + "Volumes/Samples/Sample"); return dest + "Volumes/Samples/Sample"; }
  if (t == ft::kXv5080) { MakeTree(dest + "Sample"); return dest + "Sample"; }
  if (t == ft::kGig) return GetTempFolder();
  if (t == ft::kRolandImage) return GetTempFolder();  // the samples go onto the S-700 disk inside the object image
  if (t == ft::kTritonInstrument) { MakeTree(WithoutSlash(dest)); return WithoutSlash(dest); }
  if (IsFantomFile(t)) {
    const fs::path snd = fs::path(WithoutSlash(dest));
    fs::path samples;
    // The archive file is recognised from baseFolder, while the other two cases go by the
    // destination folder.
    if (EndsWithNoCase(WithSlash(baseFolder), ".svd/")) {
      samples = roland::SampleFolderOfSvd(fs::path(WithoutSlash(baseFolder)));
    } else if (roland::IsFantomCardDestination(snd)) {
      samples = roland::SampleFolderOfDestination(snd, 0);
    } else {
      // The number is looked up anew and not handed over by GetEXSDir. Both lookups must give the
      // same number for the samples to land in the folder made there.
      const int n = roland::NextArchiveNumber(snd);
      samples = roland::SampleFolderOfDestination(snd, n);
    }
    MakeTree(samples.string());
    return samples.string();
  }
  // Tested ahead of IsEmuFile, so this bank gets its SamplePool whatever that test says of the
  // type.
  if (t == ft::kEmulatorXBank) { MakeTree(dest + "SamplePool"); return dest + "SamplePool"; }
  if (IsEmuFile(t)) return GetTempFolder();
  if (t == ft::kAsrxSound) return GetFolder(WithoutSlash(dest)) + "waves";
  // With batteryStandard set, a Battery kit falls through to the general rule below.
  if (t == ft::kBatteryKit && options.batteryStandard == 0) {
    const std::string folder = SafeChildPath(WithoutSlash(dest), objectName + " samples");
    MakeTree(folder);
    return folder;
  }
  // The central samples folder is used when exsCentralRepository is 1 and exsMakeDirectory is not;
  // otherwise the samples lie beside the object.
  if (options.exsMakeDirectory == 1 || options.exsCentralRepository != 1) return dest;
  std::string root = options.exsSamplesDir;
  if (options.writeParallelTrees == 0) return root;
  // Repeats the part of the destination that lies below baseFolder. With base "/out", destination
  // "/out/Strings/" and samples root "/samples", the root becomes "/samples/Strings/", and an
  // object "Viola" gets "/samples/Strings/Viola". Case is ignored in the comparison, but the part
  // is cut from the original spelling.
  if (!baseFolder.empty() && LowerAscii(WithSlash(baseFolder)) != LowerAscii(dest) &&
      LowerAscii(dest).starts_with(LowerAscii(WithSlash(baseFolder))))
    root = WithSlash(root) + dest.substr(WithSlash(baseFolder).size());
  const std::string folder = SafeChildPath(WithoutSlash(root), objectName);
  MakeTree(folder);
  return folder;
}

namespace {
// Works on the text of the path without looking at the disk: "/a/./b/" becomes "/a/b". Snapshot
// and removal both use this form, since their paths are compared as strings.
std::string NormalFolder(const std::string& folder) {
  std::filesystem::path p = std::filesystem::path(folder).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return p.string();
}
}  // namespace

// Calls add up, so one snapshot can cover several folders. A folder that does not exist yet is
// still listed, with no entries, and whatever is later made in it counts as new.
void FolderSnapshot::Take(const std::string& folder) {
  namespace fs = std::filesystem;
  const std::string f = NormalFolder(folder);
  listed.insert(f);
  std::error_code ec;
  for (fs::directory_iterator it(f, ec), end; !ec && it != end; it.increment(ec))
    entries.insert(it->path().lexically_normal().string());
}

void RemoveFoldersMade(const std::vector<std::string>& folders, const std::vector<std::string>& files,
                       const FolderSnapshot& before) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Files go first, since a folder that still holds one would fail the empty test below. A file
  // that cannot be removed is passed over.
  for (const std::string& f : files) fs::remove(f, ec);
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    const fs::path p = NormalFolder(folder);
    // With "/out" listed and "/out/Old" among its entries, "/out/Viola" may go, "/out/Old" stays,
    // and "/else/X" stays because its parent was not listed.
    if (!before.listed.count(p.parent_path().string()) || before.entries.count(p.string())) continue;
    if (!fs::is_directory(p, ec) || !fs::is_empty(p, ec)) continue;
    // This removes a single empty folder and no contents, so a file that turns up after the test
    // makes the call fail and is not lost.
    fs::remove(p, ec);
    if (ec) WriteLog("The folder " + p.string() + " made for the failed translation could not be removed: " + ec.message());
    else WriteLog("The folder " + p.string() + " made for the failed translation was removed");
  }
}

}  // namespace velunor
