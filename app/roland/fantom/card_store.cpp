/*
 * Serves a card's files through one interface from two backings: direct calls on a host folder, or
 * mtools child processes working on an image file. On the host side a path is split and resolved
 * by HostPath before use; on the image side it goes to mtools through Target. File contents travel
 * as whole buffers, and image transfers pass through a temporary host file. Tool runs meet in
 * Mtools, which returns a status and leaves it to the caller whether a failure throws.
 * OpenCardStore picks the backing by looking at the path on the host.
 */
#include "roland/fantom/card_store.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/process.h"

extern char** environ;

namespace velunor::roland {
namespace fs = std::filesystem;

namespace {

// Empty components drop out, so "/Roland//Snd/" gives {"Roland", "Snd"}. An empty path gives an
// empty list, which the lookups take as the card's root and the image CopyIn refuses.
std::vector<std::string> SplitRel(const std::string& rel) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= rel.size()) {
    const size_t slash = rel.find('/', start);
    const std::string part = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "." || part == "..")
      throw Error(err::kPathNotFound, "path \"" + rel + "\" on a card may not hold \".\" or \"..\"", "CardStore");
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

std::string TempName() {
  static std::mt19937 rng(std::random_device{}());
  char b[16];
  // The name has 12 characters, such as vl00a3f1.tmp: eight, a dot and three. That fits a FAT
  // short name and leaves room in b for the terminator.
  std::snprintf(b, sizeof b, "vl%06x.tmp", static_cast<unsigned>(rng() & 0xFFFFFF));
  return b;
}

void ThrowIo(const std::error_code& ec, const std::string& what, const char* source) {
  throw Error(ErrorNumberFor(ec.value()), what + ": " + ec.message(), source, ec.value());
}

}  // namespace

std::string JoinRel(const std::string& a, const std::string& b) {
  // Treating an empty side apart avoids a stray "/": "" joined with "Roland" is "Roland", not
  // "/Roland".
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "/" + b;
}

void ReplaceFileAtomically(const fs::path& target, const ByteBuffer& bytes, FileSync sync) {
  WriteFileReplacing(
      target, [&](int fd) { WriteAt(fd, bytes.data(), bytes.size(), 0, "ReplaceFileAtomically"); }, nullptr, sync);
}

// ---- Folder ---------------------------------------------------------------------------------------------

fs::path FolderCardStore::HostPath(const std::string& rel) {
  fs::path p = root_;
  // Once a component is missing, nothing below it can exist, so the rest is appended as given.
  // With Roland/SND on disk, "roland/snd/New/a.wav" becomes Roland/SND/New/a.wav under the root.
  bool resolving = true;
  for (const std::string& part : SplitRel(rel)) {
    std::error_code ec;
    // The exact spelling is tried first, so the folder is scanned just for names that differ. On a
    // case-sensitive host an exact match therefore wins over one that differs in case.
    if (resolving && !fs::exists(p / part, ec)) {
      std::string found;
      for (const auto& e : fs::directory_iterator(p, ec))
        if (EqualNoCase(e.path().filename().string(), part)) {
          found = e.path().filename().string();
          break;
        }
      if (found.empty()) {
        resolving = false;
        p /= part;
      } else {
        p /= found;
      }
    } else {
      p /= part;
    }
  }
  return p;
}

std::optional<std::string> FolderCardStore::Find(const std::string& rel) {
  const fs::path p = HostPath(rel);
  std::error_code ec;
  if (!fs::exists(p, ec)) return std::nullopt;
  return fs::relative(p, root_, ec).generic_string();
}

bool FolderCardStore::IsFolder(const std::string& rel) {
  std::error_code ec;
  return fs::is_directory(HostPath(rel), ec);
}

void FolderCardStore::MakeFolder(const std::string& rel) {
  const fs::path p = HostPath(rel);
  std::error_code ec;
  // create_directory returns false without an error when the folder is there already, so that case
  // passes quietly.
  if (!fs::create_directory(p, ec) && ec) ThrowIo(ec, "cannot create the folder " + p.string(), "MakeFolder");
}

std::vector<CardStore::Entry> FolderCardStore::List(const std::string& rel) {
  std::vector<Entry> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(HostPath(rel), ec))
    out.push_back({e.path().filename().string(), e.is_directory(ec)});
  return out;
}

ByteBuffer FolderCardStore::ReadFile(const std::string& rel) {
  const fs::path p = HostPath(rel);
  std::error_code ec;
  // Tested before loading, so that a folder or a missing item is reported as kFileNotFound.
  if (!fs::is_regular_file(p, ec)) throw Error(err::kFileNotFound, "file not found: " + p.string(), "ReadFile");
  ByteBuffer b;
  const int32_t e = LoadFile(asker_, p.string(), b);
  if (e != 0) throw Error(e, "cannot read " + p.string(), "ReadFile");
  return b;
}

void FolderCardStore::WriteFile(const std::string& rel, const ByteBuffer& bytes) {
  ReplaceFileAtomically(HostPath(rel), bytes);
}

void FolderCardStore::Rename(const std::string& from, const std::string& to) {
  const fs::path a = HostPath(from), b = HostPath(to);
  std::error_code ec;
  // A POSIX rename would silently replace an existing file, hence the test first. HostPath ignores
  // case, so changing "a.wav" to "A.wav" also counts as an existing target and is refused.
  if (fs::exists(b, ec)) throw Error(err::kFileExists, b.string() + " exists already", "Rename");
  fs::rename(a, b, ec);
  if (ec) ThrowIo(ec, "cannot rename " + a.string() + " to " + b.string(), "Rename");
}

void FolderCardStore::Remove(const std::string& rel) {
  std::error_code ec;
  // A missing item is no error here: remove_all then removes nothing and leaves ec clear.
  fs::remove_all(HostPath(rel), ec);
  if (ec) ThrowIo(ec, "cannot remove " + HostPath(rel).string(), "Remove");
}

void FolderCardStore::CopyIn(const fs::path& host, const std::string& rel) {
  ByteBuffer b;
  const int32_t e = LoadFile(asker_, host.string(), b);
  std::error_code ec;
  // A failed load keeps its own error number; a host path that loads but is no regular file gets
  // kFileNotFound.
  if (e != 0 || !fs::is_regular_file(host, ec)) throw Error(e ? e : err::kFileNotFound, "cannot read " + host.string(), "CopyIn");
  WriteFile(rel, b);
}

void FolderCardStore::CopyOut(const std::string& rel, const fs::path& host) {
  ReplaceFileAtomically(host, ReadFile(rel));
}

std::string FolderCardStore::Describe(const std::string& rel) const { return (root_ / rel).string(); }

// ---- FAT image through mtools -----------------------------------------------------------------------------

FatImageCardStore::Result FatImageCardStore::Mtools(const std::string& tool, std::vector<std::string> args) {
  // The status starts at -1 and stays there when the tool is not found, a pipe cannot be made or
  // the spawn fails. Nonzero thus covers both "not started" and "failed".
  Result r;
  const std::string program = FindProgramOnPath(tool);
  if (program.empty()) {
    r.err = tool + " not found (mtools is needed for card images)";
    return r;
  }
  std::vector<std::string> argv{tool, "-i", image_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv;
  // These pointers lead into the strings of argv, so argv must stay unchanged until posix_spawn
  // has returned. The same holds for env and cenv.
  for (auto& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  // The environment as it is, with mtools' geometry check off (images need not match a real drive).
  std::vector<std::string> env{"MTOOLS_SKIP_CHECK=1"};
  // An inherited setting is left out so that the variable does not appear twice; 18 is the length
  // of the prefix with its "=".
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "MTOOLS_SKIP_CHECK=", 18) != 0) env.emplace_back(*e);
  std::vector<char*> cenv;
  for (auto& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);

  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child. The copies that dup2 makes at
  // 1 and 2 do not carry the flag, so they survive the exec.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return r;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // With /dev/null as input, a tool that asks a question reads end of file instead of waiting for
  // an answer.
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, cargv.data(), cenv.data());
  posix_spawn_file_actions_destroy(&fa);
  // The parent's write ends must go before reading starts: while one is open, read would not see
  // end of file and the loop below would not finish.
  close(outPipe[1]);
  close(errPipe[1]);
  if (rc == 0) {
    // Both streams are drained in one loop. Reading one to its end first could hang, with the
    // child blocked on a full pipe for the other.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (int i = 0; i < 2; ++i) {
        // A closed pipe with nothing left to read may report POLLHUP alone; read then returns 0
        // and the stream is counted as done.
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[4096];
        const ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          sinks[i]->append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          // poll skips a negative descriptor, so a finished stream drops out. The real descriptors
          // are closed at the end from outPipe and errPipe.
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by signal 9 gives 137, as in a shell, so it cannot pass for success.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    // posix_spawn returns its error number, so rc is used here and not errno.
    r.err = tool + ": " + std::strerror(rc);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return r;
}

void FatImageCardStore::MtoolsOrThrow(const std::string& tool, std::vector<std::string> args, const std::string& what) {
  const Result r = Mtools(tool, std::move(args));
  if (r.status != 0) {
    std::string detail = r.err;
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
    throw Error(err::kDeviceIO, what + (detail.empty() ? "" : ": " + detail), tool);
  }
}

std::optional<std::string> FatImageCardStore::Find(const std::string& rel) {
  const auto parts = SplitRel(rel);
  if (parts.empty()) return std::string();
  // The stored spelling of each component, from its folder's listing.
  std::string found;
  for (const std::string& part : parts) {
    std::optional<std::string> match;
    // One mdir run per component: "roland/snd" lists the root, finds "Roland", then lists "Roland"
    // to find the stored name of "snd".
    for (const Entry& e : List(found))
      if (EqualNoCase(e.name, part)) {
        match = e.name;
        break;
      }
    if (!match) return std::nullopt;
    found = JoinRel(found, *match);
  }
  return found;
}

bool FatImageCardStore::IsFolder(const std::string& rel) {
  const auto parts = SplitRel(rel);
  // The root appears in no parent's listing, so it has to be answered here.
  if (parts.empty()) return true;
  std::string parent;
  for (size_t i = 0; i + 1 < parts.size(); ++i) parent = JoinRel(parent, parts[i]);
  for (const Entry& e : List(parent))
    if (EqualNoCase(e.name, parts.back())) return e.folder;
  return false;
}

void FatImageCardStore::MakeFolder(const std::string& rel) {
  MtoolsOrThrow("mmd", {Target(rel)}, "cannot create the folder " + Describe(rel));
}

std::vector<CardStore::Entry> FatImageCardStore::List(const std::string& rel) {
  const std::string dir = Target(rel.empty() ? "" : rel + "/");
  const Result r = Mtools("mdir", {"-b", dir});
  std::vector<Entry> out;
  if (r.status != 0) return out;
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    std::string line = r.out.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    Entry e;
    if (line.back() == '/') {
      e.folder = true;
      line.pop_back();
    }
    // mdir -b prints full paths and marks folders with a final "/": "::/Roland/Snd/" becomes the
    // folder Snd, "::/Roland/a.wav" the file a.wav.
    const size_t slash = line.rfind('/');
    e.name = slash == std::string::npos ? line : line.substr(slash + 1);
    if (!e.name.empty() && e.name != "." && e.name != "..") out.push_back(std::move(e));
  }
  return out;
}

namespace {
// A private host file for one transfer, removed when it goes.
struct HostTemp {
  fs::path path;
  HostTemp() {
    std::string t = (fs::temp_directory_path() / "velunor-card-XXXXXX").string();
    // mkstemp fills in the X's within t and creates the file, so the name is taken from then on.
    // The descriptor is closed because later users open the file by its path.
    const int fd = mkstemp(t.data());
    if (fd < 0) throw Error(ErrorNumberFor(errno), "cannot create a temporary file", "FatImageCardStore");
    close(fd);
    path = t;
  }
  ~HostTemp() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};
}  // namespace

ByteBuffer FatImageCardStore::ReadFile(const std::string& rel) {
  HostTemp t;
  // HostTemp has already created the destination, so mcopy needs "-n" to overwrite it without
  // asking.
  MtoolsOrThrow("mcopy", {"-n", "-o", Target(rel), t.path.string()}, "cannot read " + Describe(rel));
  ByteBuffer b;
  const int32_t e = LoadFile(asker_, t.path.string(), b);
  if (e != 0) throw Error(e, "cannot read " + Describe(rel), "ReadFile");
  return b;
}

void FatImageCardStore::CopyIn(const fs::path& host, const std::string& rel) {
  const auto parts = SplitRel(rel);
  if (parts.empty()) throw Error(err::kInvalidCall, "no file name", "CopyIn");
  std::string parent;
  for (size_t i = 0; i + 1 < parts.size(); ++i) parent = JoinRel(parent, parts[i]);
  // The temporary name lies in the target's own folder because mren below gets just a bare new
  // name and renames in place.
  const std::string temp = JoinRel(parent, TempName());
  MtoolsOrThrow("mcopy", {"-D", "o", host.string(), Target(temp)}, "cannot write " + Describe(rel));
  const Result r = Mtools("mren", {"-D", "o", Target(temp), parts.back()});
  if (r.status != 0) {
    // The result of this clean-up is ignored, so the error reported is the one from mren.
    Mtools("mdel", {Target(temp)});
    throw Error(err::kDeviceIO, "cannot write " + Describe(rel) + ": " + r.err, "mren");
  }
}

void FatImageCardStore::WriteFile(const std::string& rel, const ByteBuffer& bytes) {
  HostTemp t;
  ReplaceFileAtomically(t.path, bytes);
  CopyIn(t.path, rel);
}

void FatImageCardStore::CopyOut(const std::string& rel, const fs::path& host) {
  ReplaceFileAtomically(host, ReadFile(rel));
}

void FatImageCardStore::Rename(const std::string& from, const std::string& to) {
  if (Exists(to)) throw Error(err::kFileExists, Describe(to) + " exists already", "Rename");
  MtoolsOrThrow("mmove", {Target(from), Target(to)}, "cannot move " + Describe(from) + " to " + Describe(to));
}

void FatImageCardStore::Remove(const std::string& rel) {
  // Returning early makes a missing item a success, as in the folder store, where mdel would fail.
  if (!Exists(rel)) return;
  if (IsFolder(rel))
    MtoolsOrThrow("mdeltree", {Target(rel)}, "cannot remove " + Describe(rel));
  else
    MtoolsOrThrow("mdel", {Target(rel)}, "cannot remove " + Describe(rel));
}

std::string FatImageCardStore::Describe(const std::string& rel) const { return image_.string() + "::/" + rel; }

std::unique_ptr<CardStore> OpenCardStore(Asker& asker, const fs::path& root) {
  std::error_code ec;
  // Anything but a regular file, a path that does not exist included, gets the folder store.
  if (fs::is_regular_file(root, ec)) return std::make_unique<FatImageCardStore>(asker, root);
  return std::make_unique<FolderCardStore>(asker, root);
}

}  // namespace velunor::roland
