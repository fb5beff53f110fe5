/*
 * Manages objects whose leading bytes sit in a buffer while their sample data sits in a temporary
 * file. A path must come from MakeSampleTempFile before AttachSampleTempFile accepts it; the
 * shared records then tie the buffer to the file. Combining or writing puts the kept bytes first
 * and the file's contents after them, then deletes the file and drops its record.
 */
#include "foundation/objectbuffers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "foundation/filefacts.h"
#include "foundation/files.h"
#include "foundation/folders.h"
#include "foundation/log.h"

namespace velunor {

namespace {
struct Record {
  std::string path;
  int64_t length = 0;  // buf's length when attached
  int64_t keep = 0;    // bytes of buf that belong to the object
};

std::set<std::string>& MadeFiles() {
  static std::set<std::string> made;
  return made;
}
// Keyed by the buffer's address, so a record does not follow a copy or a move. Detach it before
// the buffer is destroyed, or a later buffer at that address with the same length would match it.
std::map<const ByteBuffer*, Record>& Records() {
  static std::map<const ByteBuffer*, Record> records;
  return records;
}

// A buffer resized since it was attached counts as having no record, because keep may no longer
// mark the right place. A change that leaves the size alone goes unnoticed.
const Record* RecordOf(const ByteBuffer& buf) {
  auto it = Records().find(&buf);
  if (it == Records().end() || it->second.length != static_cast<int64_t>(buf.size())) return nullptr;
  return &it->second;
}

// Copies the whole file at from to the descriptor at offset.
void AppendFileTo(int fd, int64_t offset, const std::string& from, std::string_view source) {
  UniqueFd in = OpenOrThrow(from, O_RDONLY, source);
  std::vector<uint8_t> chunk(1 << 20);
  while (true) {
    const ssize_t n = ::read(in.get(), chunk.data(), chunk.size());
    if (n < 0) {
      // A read interrupted by a signal is repeated, not treated as a failure.
      if (errno == EINTR) continue;
      ThrowFileError(errno, from, source);
    }
    if (n == 0) break;
    WriteAt(fd, chunk.data(), static_cast<size_t>(n), offset, source);
    offset += n;
  }
}

void Forget(const std::string& path) {
  MadeFiles().erase(path);
  // Several buffers may be attached to one path, so the whole map is searched.
  for (auto it = Records().begin(); it != Records().end();)
    it = it->second.path == path ? Records().erase(it) : std::next(it);
}
}  // namespace

bool RemoveNameBlock(ByteBuffer& buf) {
  // A buffer of exactly 512 bytes is refused too, so the result is never empty.
  if (buf.size() <= 512) return false;
  auto& v = buf.vec();
  v.erase(v.begin(), v.begin() + 512);
  return true;
}

void InsertNameBlock(ByteBuffer& buf, std::string_view name) {
  auto& v = buf.vec();
  // The insertion moves the buffer's bytes before the name is read, so name must not point into
  // buf. Shorter names are padded with zeros and longer ones cut at 512.
  v.insert(v.begin(), 512, 0);
  const size_t n = std::min<size_t>(name.size(), 512);
  std::memcpy(v.data(), name.data(), n);
}

std::string MakeSampleTempFile() {
  std::string path = GetTempFile();
  MadeFiles().insert(path);
  return path;
}

bool AttachSampleTempFile(const ByteBuffer& buf, std::string_view path, int64_t keep) {
  const std::string p(path);
  if (!MadeFiles().count(p) || keep < 0 || keep > static_cast<int64_t>(buf.size())) return false;
  // Replaces any earlier record of this buffer without deleting that record's file. With 1000
  // bytes in the buffer and keep = 600, the last 400 are left out when the object is written.
  Records()[&buf] = Record{p, static_cast<int64_t>(buf.size()), keep};
  return true;
}

void DetachSampleTempFile(const ByteBuffer& buf) { Records().erase(&buf); }

std::string SampleTempFileOf(const ByteBuffer& buf) {
  const Record* r = RecordOf(buf);
  return r ? r->path : std::string();
}

int OpenSampleTempFile(const ByteBuffer& buf, std::string& path) {
  const Record* r = RecordOf(buf);
  if (!r) {
    path.clear();
    WriteLog("No SampleTempFile found. Object length: " + std::to_string(buf.size()));
    return kNoSampleTempFile;
  }
  WriteLog("Got SampleTempFile (in function) at: " + std::to_string(r->keep));
  WriteLog(r->path, true);
  const int number = GetFreeFileNumber();
  if (number == 0) ThrowFileError(EMFILE, r->path, "OpenSampleTempFile");
  OpenFileNumber(number, r->path, FileMode::ReadWrite);
  path = r->path;
  return number;
}

bool CombineSamplesToData(Asker& asker, std::string_view path, int fileNumber, ByteBuffer& buf) {
  constexpr std::string_view kSource = "CombineSamplesToData";
  const std::string samples(path);
  const Record* r = RecordOf(buf);
  if (!r || r->path != samples) {
    WriteLog("Error in CombineSamplesToData");
    WriteLog(samples + " is not the recorded sample file of the object", true);
    CloseFileNumber(fileNumber);
    return false;
  }
  const int64_t keep = r->keep;
  std::string joined;
  bool ok = GuardStep(asker, kSource, [&] {
    joined = GetTempFile();
    UniqueFd out = OpenOrThrow(joined, O_WRONLY | O_TRUNC, kSource);
    WriteAt(out.get(), buf.data(), static_cast<size_t>(keep), 0, kSource);
    // The number is closed before the sample file is opened again by name for reading.
    CloseFileNumber(fileNumber);
    AppendFileTo(out.get(), keep, samples, kSource);
  });
  // On failure the buffer, its record and the sample file are still in place, but the number may
  // already be closed.
  if (!ok) return false;
  // The old parts are dropped only once the joined file is complete; the buffer is then refilled
  // from it.
  DetachSampleTempFile(buf);
  buf.clear();
  DeleteFiles(samples);
  Forget(samples);
  WriteLog("SIZEFILE: " + std::to_string(static_cast<int64_t>(GetFileLength(joined))));
  ok = LoadFile(asker, joined, buf) == 0;
  WriteLog("SIZEMEM: " + std::to_string(buf.size()), true);
  WriteLog("AFTER KILL");
  return ok;
}

int32_t WriteBufferWithSampleTempFile(std::string_view target, const ByteBuffer& buf) {
  constexpr std::string_view kSource = "WriteBufferWithSampleTempFile";
  const Record* r = RecordOf(buf);
  // The path is copied because detaching destroys the record r points to.
  const std::string samples = r ? r->path : std::string();
  const int64_t keep = r ? r->keep : static_cast<int64_t>(buf.size());
  try {
    WriteFileReplacing(std::string(target), [&](int fd) {
      WriteAt(fd, buf.data(), static_cast<size_t>(keep), 0, kSource);
      if (!samples.empty()) AppendFileTo(fd, keep, samples, kSource);
    });
  } catch (const Error& e) {
    WriteLog(std::string(kSource) + ": " + std::string(target) + ": " + e.description());
    NoteReportedError("cannot write " + std::string(target) + ": " + e.description());
    // The record and sample file are kept on failure, so the write can be tried again.
    return 1;
  }
  if (!samples.empty()) {
    // The buffer itself is not extended with the samples, so a second call would write just the
    // buffer's own bytes.
    DetachSampleTempFile(buf);
    DeleteFiles(samples);
    Forget(samples);
  }
  return 2;
}

void PurgeTempFiles() {
  DeleteTempFiles(GetTempFolder() + "mph*.tmp");
  std::vector<std::string> gone;
  // Paths are collected first because Forget erases from the set being walked. Files that still
  // exist stay registered.
  for (const std::string& p : MadeFiles())
    if (!FileExists(p)) gone.push_back(p);
  for (const std::string& p : gone) Forget(p);
}

}  // namespace velunor
