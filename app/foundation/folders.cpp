// Folders, the private temporary folder, deletes and copies, target names, disk space and zip archives; see
// folders.h.
#include "foundation/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#include "foundation/dialogs.h"
#include "foundation/error.h"
#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/process.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/foundation_options.h"
#include "foundation/settings.h"
#include "foundation/text.h"

namespace velunor {
namespace fs = std::filesystem;

namespace {

// 1000 times 1024 bytes, so 10,240,000 bytes count as 10. Results are neither decimal megabytes
// nor MiB.
constexpr double kSpaceUnit = 1'024'000.0;

// The stream's default of 6 digits would write 123456789 as 1.23457e+08; 15 digits keep byte
// counts readable.
std::string Number(double v) {
  std::ostringstream os;
  os << std::setprecision(15) << v;
  return os.str();
}

// The private folders made during this run, removed with their contents when the program ends.
struct PrivateFolders {
  std::vector<std::pair<std::string, std::string>> made;  // (base folder, private folder)
  // Runs at a normal program end, as the object is a static; a run killed by a signal leaves its
  // folders behind. The error code overload is used because a destructor must not throw.
  ~PrivateFolders() {
    for (auto& [base, folder] : made) {
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  }
};
PrivateFolders& Private() {
  static PrivateFolders folders;
  return folders;
}

// The folder under which the private folder is made: the override folder when it is set and not empty,
// else $TMPDIR, else /tmp. An override that is switched on without a name is switched off.
std::string TempBase(bool repairSetting) {
  const FoundationOptions options = CurrentOptions<FoundationOptions>();
  if (options.overrideTempDir) {
    // A name that is blank after trimming counts as not set.
    std::string name = StripSpaces(CutAtNull(options.overrideTempDirName));
    if (!name.empty()) return name;
    // Only GetTempFile asks for this repair; GetTempFolder passes false and leaves the stored
    // settings alone.
    if (repairSetting) SaveOption("OverrideTempDir", "0");
  }
  const char* env = std::getenv("TMPDIR");
  return env && *env ? std::string(env) : std::string("/tmp");
}

// Makes one folder per base and reuses it. When the override setting changes during the run, a
// second folder is made under the new base and the first stays registered for removal.
std::string PrivateFolderUnder(const std::string& base) {
  for (auto& [b, folder] : Private().made)
    if (b == base) return folder;
  std::string pattern = (fs::path(base) / "velunor-XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs a writable buffer that ends with a
  // NUL. The folder it makes is open to its owner only.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) ThrowFileError(errno, pattern, "GetTempFolder");
  // The trailing "/" is relied on by GetTempFile, which appends the file name directly.
  std::string folder = std::string(buf.data()) + "/";
  Private().made.emplace_back(base, folder);
  return folder;
}

// Both sides are made canonical, so a symbolic link or ".." cannot pass for the private folder or
// hide it. Only the folder itself matches, not one below it, and a folder that does not exist
// gives false.
bool IsPrivateFolder(const fs::path& folder) {
  std::error_code ec;
  fs::path canon = fs::canonical(folder, ec);
  if (ec) return false;
  for (auto& [b, f] : Private().made) {
    std::error_code ec2;
    if (fs::canonical(f, ec2) == canon && !ec2) return true;
  }
  return false;
}

void CopyOneFile(const fs::path& source, const fs::path& target) {
  UniqueFd in = OpenOrThrow(source, O_RDONLY, "CopyFiles");
  struct stat st {};
  // Asking the open descriptor, not the path, makes sure that the file tested is the one read.
  if (::fstat(in.get(), &st) != 0) ThrowFileError(errno, source.string(), "CopyFiles");
  if (!S_ISREG(st.st_mode)) ThrowFileError(EISDIR, source.string(), "CopyFiles");
  WriteFileReplacing(target, [&](int out) {
    std::vector<uint8_t> chunk(1 << 20);
    int64_t done = 0;
    while (true) {
      // The offset is explicit and done moves only after a write, so a read broken off by a signal
      // is repeated at the same place.
      ssize_t got = ::pread(in.get(), chunk.data(), chunk.size(), static_cast<off_t>(done));
      if (got < 0) {
        if (errno == EINTR) continue;
        ThrowFileError(errno, source.string(), "CopyFiles");
      }
      if (got == 0) break;
      WriteAt(out, chunk.data(), static_cast<size_t>(got), done, "CopyFiles");
      done += got;
    }
  });
}

// Collects the names before the caller acts, so deleting or copying cannot disturb the directory
// walk. Subfolders are left out, and a folder that cannot be opened gives an empty list.
std::vector<std::string> MatchingNames(const fs::path& folder, std::string_view mask) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
    std::error_code ec2;
    if (!entry.is_regular_file(ec2)) continue;
    std::string name = entry.path().filename().string();
    if (MatchesMask(name, mask)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct KernelVersion {
  std::string major, minor, build;
};
// "6.1.0-18-amd64" gives "6", "1" and "0-18-amd64": everything behind the second dot is the build.
// Parts that are absent stay empty, as do all three when uname fails.
KernelVersion GetKernelVersion() {
  struct utsname u {};
  KernelVersion v;
  if (::uname(&u) != 0) return v;
  std::string r = u.release;
  size_t a = r.find('.');
  size_t b = a == std::string::npos ? a : r.find('.', a + 1);
  v.major = r.substr(0, a);
  if (a != std::string::npos) v.minor = r.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
  if (b != std::string::npos) v.build = r.substr(b + 1);
  return v;
}

// Free and LogFree yield the same number and differ only in the label written to the log.
enum class SpaceKind { Free, Total, LogFree };

// A failure is logged and returns 0, which a caller cannot tell from a full disk.
double DiskSpace(std::string_view path, SpaceKind kind) {
  KernelVersion v = GetKernelVersion();
  WriteLog("  Maj: " + v.major);
  WriteLog("  Min: " + v.minor, true);
  WriteLog("Build: " + v.build, true);
  struct statvfs sv {};
  if (path.empty() || ::statvfs(std::string(path).c_str(), &sv) != 0) {
    int32_t n = path.empty() ? err::kPathNotFound : ErrorNumberFor(errno);
    WriteLog((kind == SpaceKind::Total ? "Error in DiskAvailableSpace: " : "Error in DiskFreeSpace: ") +
             std::to_string(n));
    return 0;
  }
  // The two log lines show what an unprivileged user may still write, split into 32-bit halves: 5
  // GiB gives High 1 and Low 1073741824. The result below instead counts the blocks reserved for
  // root as free.
  const uint64_t avail = static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
  WriteLog("Low: " + std::to_string(avail & 0xFFFFFFFFu));
  WriteLog("High: " + std::to_string(avail >> 32), true);
  const uint64_t bytes = kind == SpaceKind::Total ? static_cast<uint64_t>(sv.f_blocks) * sv.f_frsize
                                                  : static_cast<uint64_t>(sv.f_bfree) * sv.f_frsize;
  const double result = static_cast<double>(bytes) / kSpaceUnit;
  const char* label = kind == SpaceKind::Free ? "Disk Free Space: " : kind == SpaceKind::LogFree ? "DFS: "
                                                                                                : "Disk Available Space: ";
  WriteLog(label + Number(result), true);
  return result;
}

std::string UnescapeLabel(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Device label links write special characters as "\x" and two hex digits, so "MY\x20DISK"
    // gives "MY DISK". The size test makes sure both digits are there; a cut-off escape is copied
    // as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
      out += static_cast<char>(std::strtol(std::string(s.substr(i + 2, 2)).c_str(), nullptr, 16));
      // With the loop's own step this passes the four characters of the escape.
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// The mask has to cover the whole name, case counts, and only '*' is special: '?' stands for
// itself, and "*.*" does not match a name without a dot.
bool MatchesMask(std::string_view name, std::string_view mask) {
  // Iterative '*' matching with one backtrack point.
  size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() && mask[m] == name[n]) {
      ++m;
      ++n;
    } else if (starM != std::string_view::npos) {
      // Lets the last '*' take one more character and tries again behind it. "abab" against "*ab"
      // uses up the mask at n = 2, returns to m = 1 with n = 1, then n = 2, and matches the second
      // "ab". Earlier stars need no retry, as the last one can absorb whatever they would.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // What is left of the mask after the name's end may only have been stars.
  return m == mask.size();
}

std::string GetTempFolder() { return PrivateFolderUnder(TempBase(false)); }

std::string GetTempFile() {
  std::string folder = PrivateFolderUnder(TempBase(true));
  std::string pattern = folder + "mphXXXXXX.tmp";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // 4 is the length of ".tmp" and must change with the pattern. The call creates the file, so the
  // name is already taken when the caller gets it.
  int fd = ::mkstemps(buf.data(), 4);
  if (fd < 0) ThrowFileError(errno, pattern, "GetTempFile");
  ::close(fd);
  return StripSpaces(buf.data());
}

// Trailing dots are cut from the caller's own string: "out." becomes "out", while "." and ".."
// become empty and nothing is made.
void MakeFolder(std::string& path, bool withParents) {
  while (!path.empty() && path.back() == '.') path.pop_back();
  if (path.empty() || FileExists(path)) return;
  if (withParents) {
    // Starts at 1 to pass over a leading "/". "/a/b/c" makes "/a" and "/a/b" here and the last
    // folder after the loop.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      std::string part = path.substr(0, slash);
      if (part.empty() || FileExists(part)) continue;
      // EEXIST is no failure: another process may have made the folder since the test above.
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) ThrowFileError(errno, part, "MakeFolder");
      AddNewFileToExplorer(part, true);
    }
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) ThrowFileError(errno, path, "MakeFolder");
  AddNewFileToExplorer(path, true);
}

// Throws when the folder cannot be read. After a removal path holds the parent folder, or "." when
// there is none, so the caller can go on upwards.
bool IsFolderEmpty(std::string& path, bool remove) {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) ThrowFileError(ec.value(), path, "IsFolderEmpty");
  if (it != fs::directory_iterator()) return false;
  std::string p = RemoveBackslash(path);
  // A path of one character, such as "/" or ".", is reported as empty but not removed.
  if (remove && p.size() > 1) {
    // rmdir refuses a folder with contents, so a file that arrived after the test makes this throw
    // and is not lost.
    if (::rmdir(p.c_str()) != 0) ThrowFileError(errno, p, "IsFolderEmpty");
    std::string parent = RemoveBackslash(GetFolder(p));
    path = parent.empty() ? std::string(".") : parent;
  }
  return true;
}

bool DeleteFiles(std::string_view path) {
  const std::string p(path);
  struct stat st {};
  // Nothing there to delete counts as success. lstat does not follow a symbolic link, so the link
  // is removed and its target stays.
  if (p.empty() || ::lstat(p.c_str(), &st) != 0) return true;
  if (S_ISDIR(st.st_mode) || ::unlink(p.c_str()) != 0) {
    // errno has to be read before the log call can change it. For a folder unlink was not called,
    // so the number is set by hand.
    int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    WriteLog("DeleteFiles Error: " + std::to_string(ErrorNumberFor(e)) + " " + p + ": " + std::strerror(e));
    return false;
  }
  return true;
}

bool DeleteTempFiles(std::string_view mask) {
  std::string folder = GetFolder(mask);
  // The folder text is the front part of the mask including its separator, so its size is where
  // the name mask begins.
  std::string nameMask = folder.empty() ? std::string(mask) : std::string(mask.substr(folder.size()));
  if (folder.empty()) folder = GetTempFolder();
  // The guard that keeps this function to the private folders made in this run; a mask naming
  // another folder is refused before anything is deleted.
  if (nameMask.empty() || nameMask.find('/') != std::string::npos || !IsPrivateFolder(folder)) {
    WriteLog("DeleteTempFiles refused: " + std::string(mask) + " is not inside the temporary folder");
    return false;
  }
  bool all = true;
  // DeleteFiles stands left of && so that it still runs after an earlier failure.
  for (const std::string& name : MatchingNames(folder, nameMask)) all = DeleteFiles(AddBackslash(folder) + name) && all;
  return all;
}

bool CopyFiles(std::string_view source, std::string_view target) {
  std::string name = StripPath(source, kDefaultNameLimit, kNoImageFamily);
  std::string folder = GetFolder(source);
  std::error_code ec;
  // A target that does not exist gives false and is taken as the new file's name.
  const bool targetIsFolder = fs::is_directory(std::string(target), ec);
  std::vector<std::pair<std::string, std::string>> copies;
  if (name.find('*') == std::string::npos) {
    copies.emplace_back(std::string(source), targetIsFolder ? AddBackslash(target) + name : std::string(target));
  } else {
    for (const std::string& match : MatchingNames(folder, name))
      copies.emplace_back(folder + match, targetIsFolder ? AddBackslash(target) + match : std::string(target));
  }
  bool all = true;
  // The list was complete before the first copy, so files written into the source folder are not
  // picked up. A failed copy is logged and the rest go on; a mask without matches returns true.
  for (auto& [from, to] : copies) {
    try {
      CopyOneFile(from, to);
    } catch (const Error& e) {
      WriteLog("CopyFiles Error: " + std::to_string(e.number()) + " " + e.description());
      all = false;
    }
  }
  return all;
}

// Base "take" and extension "wav" give "take1.wav", or the lowest free number. The name is only
// looked up, not reserved.
std::string GetNumberedFileName(std::string_view folder, std::string_view base, std::string_view extension) {
  std::string f = folder.empty() ? std::string() : AddBackslash(folder);
  std::string ext(extension);
  if (!ext.empty() && ext[0] != '.') ext = "." + ext;
  for (int64_t n = 1;; ++n) {
    std::string candidate = f + std::string(base) + std::to_string(n) + ext;
    if (!FileExists(candidate)) return candidate;
    if (n > 1'000'000) throw Error(err::kTooManyFiles, "no free numbered name for " + candidate, "GetNumberedFileName");
  }
}

// Returns 1 when path can be used and 2 when the user cancelled. The low three bits of mode choose
// what happens to an existing file: 1 asks, 3 deletes it, 5 finds a numbered name, and the other
// values keep the name. Bit 8 holds numbered names to the short DOS form.
int ResolveExistingTarget(Asker& asker, std::string& path, int mode) {
  const bool hadFolder = path.find('/') != std::string::npos || path.find('\\') != std::string::npos;
  std::string folder = GetFolder(path);
  std::string name = CleanTargetName(StripPath(path, kDefaultNameLimit, kNoImageFamily), mode);
  const int low = mode & 7;
  const bool dos = (mode & 8) != 0;
  auto finish = [&] {
    path = hadFolder ? folder + name : name;
    return 1;
  };
  // Modes 2 and 4 return the cleaned name without looking for the file.
  if (low == 2 || low == 4 || !FileExists(folder + name)) return finish();
  const auto firstDot = name.find('.');
  const std::string ext = firstDot == std::string::npos ? std::string() : name.substr(firstDot);
  if (low == 1) {
    int answer = asker.Message(name + " exists in " + folder + ". Overwrite?", kYesNoCancel | kQuestion);
    if (answer == kYes) {
      DeleteFiles(folder + name);
    } else if (answer == kNo) {
      std::string chosen = ext.empty()
          ? ChooseFile(asker, folder, folder + "*.*", "All Files (*.*)|*.*", false, false, "Save File As")
          : ChooseFile(asker, folder, folder + "*" + ext,
                       "Selected Files (*" + ext + ")|*" + ext + "|All Files (*.*)|*.*", false, false, "Save File As");
      if (chosen.empty()) {
        // A cancelled dialog leaves only the folder in path, while Cancel in the question leaves
        // the full path.
        path = folder;
        return 2;
      }
      folder = GetFolder(chosen);
      name = StripPath(chosen, kDefaultNameLimit, kNoImageFamily);
    } else {
      path = folder + name;
      return 2;
    }
  } else if (low == 3) {
    DeleteFiles(folder + name);
  } else if (low == 5) {
    // The number goes behind the name's first part: "my.take.wav" gives "my 1.take.wav".
    const std::string stem = firstDot == std::string::npos ? name : name.substr(0, firstDot);
    for (int64_t n = 1;; ++n) {
      const std::string number = std::to_string(n);
      std::string candidate;
      if (!dos) {
        candidate = stem + " " + number;
      } else if (stem.size() <= 4 || stem.size() + 1 + number.size() <= 8) {
        candidate = stem + "_" + number;
      } else {
        // Cuts the stem so that stem and number fill 8 characters: "drumloop" gives "drumloo1",
        // then "drumlo12" for 12. A short stem such as "kick" gives "kick_1" above.
        candidate = stem.substr(0, 8 > number.size() ? 8 - number.size() : 0) + number;
      }
      if (!FileExists(folder + candidate + ext)) {
        name = candidate + ext;
        break;
      }
      if (n > 1'000'000) throw Error(err::kTooManyFiles, "no free numbered name for " + name, "ResolveExistingTarget");
    }
  }
  return finish();
}

double DiskFreeSpace(std::string_view path) { return DiskSpace(path, SpaceKind::Free); }
// Gives the size of the whole file system, used space included.
double DiskAvailableSpace(std::string_view path) { return DiskSpace(path, SpaceKind::Total); }
double LogDiskFreeSpace(std::string_view path) { return DiskSpace(path, SpaceKind::LogFree); }

// The size in bytes of the first swap area listed; further areas are not added. -1 means no swap
// or no readable list, -2 an entry of size 0.
double GetPageFileSize() {
  std::ifstream swaps("/proc/swaps");
  std::string line;
  if (!std::getline(swaps, line)) return -1;  // the heading
  while (std::getline(swaps, line)) {
    std::istringstream fields(line);
    std::string file, type;
    double kib = 0;
    // The third column is in KiB: 2097148 gives 2147479552.
    if (fields >> file >> type >> kib) return kib > 0 ? kib * 1024.0 : -2;
  }
  return -1;
}

void LogSystemStatus(std::string_view heading) {
  WriteLog(heading);
  struct sysinfo si {};
  if (::sysinfo(&si) == 0) {
    // sysinfo counts in blocks of mem_unit bytes; a unit of 0 is read as single bytes.
    const double unit = si.mem_unit ? si.mem_unit : 1;
    const double totalMem = si.totalram * unit, freeMem = (si.freeram + si.bufferram) * unit;
    WriteLog("Total Virt  : " + Number((si.totalram + si.totalswap) * unit), true);
    WriteLog("Free Virt   : " + Number((si.freeram + si.bufferram + si.freeswap) * unit), true);
    WriteLog("Total Mem   : " + Number(totalMem), true);
    WriteLog("Free Mem    : " + Number(freeMem), true);
    // The share in use, rounded down: 3000 free of 8000 gives 62.
    WriteLog("Percent     : " + Number(totalMem > 0 ? std::floor(100.0 - freeMem * 100.0 / totalMem) : 0), true);
  }
  std::string temp = GetTempFolder();
  // LogDiskFreeSpace writes its own lines while this text is being built, so they come before it
  // in the log.
  WriteLog(temp + ": Drive Free: " + Number(LogDiskFreeSpace(temp)), true);
  WriteLog("PageFileSize: " + Number(GetPageFileSize()), true);
  WriteLog("", true);
}

std::string TitleCaseLabel(std::string_view label) {
  std::string out = CutAtNull(label);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.empty()) return out;
  // The cast matters: toupper and tolower are undefined for negative char values, which bytes from
  // 0x80 up can be.
  auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
  auto low = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  out[0] = up(out[0]);
  for (size_t i = 1; i < out.size();) {
    if (out[i] == ' ' && i + 1 < out.size()) {
      out[i + 1] = up(out[i + 1]);
      // Steps over the capital just set, which the other branch would turn back to lower case.
      i += 2;
    } else {
      out[i] = low(out[i]);
      ++i;
    }
  }
  return out;
}

// Finds the label by device number: stat follows each link to its block device, whose own number
// must equal the device that rootPath lies on. A network mount has no such device and gives "".
std::string GetVolumeLabel(std::string_view rootPath) {
  struct stat root {};
  if (::stat(std::string(rootPath).c_str(), &root) != 0) return {};
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/dev/disk/by-label", ec)) {
    struct stat dev {};
    if (::stat(entry.path().c_str(), &dev) == 0 && S_ISBLK(dev.st_mode) && dev.st_rdev == root.st_dev)
      return TitleCaseLabel(UnescapeLabel(entry.path().filename().string()));
  }
  return {};
}

bool ZipFiles(Asker& asker, std::string_view files, std::string_view archive, bool deleteOld) {
  const std::string zip = FindProgramOnPath("zip");
  if (zip.empty()) {
    WriteLog("ZipFiles: no zip program found on PATH");
    return false;
  }
  std::string source(files);
  while (!source.empty() && source.back() == ' ') source.pop_back();
  if (source.empty()) return false;
  // zip adds to an archive that exists, so the one with the default name is removed first.
  if (deleteOld) DeleteFiles(source + ".zip");
  std::string target(archive);
  while (!target.empty() && target.back() == ' ') target.pop_back();
  if (target.empty()) target = source + ".zip";
  // Names beginning with '-' would read as options.
  auto safe = [](std::string s) { return !s.empty() && s[0] == '-' ? "./" + s : s; };
  // -j stores names without their folders and -q keeps zip quiet.
  std::vector<std::string> argv = {zip, "-q", "-j", safe(target)};
  const std::string name = StripPath(source, kDefaultNameLimit, kNoImageFamily);
  if (name.find('*') != std::string::npos) {
    const std::string folder = GetFolder(source);
    std::vector<std::string> matches = MatchingNames(folder, name);
    // A mask without matches fails here, before zip is started.
    if (matches.empty()) return false;
    for (const std::string& m : matches) argv.push_back(safe(folder + m));
  } else {
    argv.push_back(safe(source));
  }
  const int status = RunProgramAndWait(asker, argv);
  if (status != 0) WriteLog("ZipFiles: zip ended with status " + std::to_string(status));
  return status == 0;
}

}  // namespace velunor
