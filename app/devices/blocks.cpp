// The block layer over devices (the SCSI command object) and over image files (single or split in parts).
//
// Device reads follow the drive's sector geometry: a CD-ROM (peripheral type 5) or a drive with a
// "Drive Overrides" multiplier M is read in whole M x 512-byte sectors and the asked blocks are cut out.
// A chunk whose data comes back with another length than asked is a failure like any other command error:
// it is retried, then the read fails. Writes go out in 512-byte blocks only: a CD-ROM is refused before any
// command is sent, and so is a drive whose blocks are not 512 bytes.
//
// Long device transfers show the disk progress window (foundation/diskprogress.h) when the program-name test
// passes; its Cancel raises the disk-pause flag, which reads and writes check after every chunk.
#include "devices/blocks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>

#include "devices/device_options.h"
#include "foundation/diskprogress.h"
#include "foundation/error.h"
#include "foundation/files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"
#include "foundation/text.h"
#include "platform/durnix_bind.h"
#include "platform/sgio.h"

namespace velunor {

namespace {

BlockSettings g_settings;
bool g_diskPause = false;
bool g_deviceBusy = false;
std::optional<bool> g_knownNameOverride;

constexpr int kReadRetries = 6;    // the sixth failure of a chunk fails the read
constexpr int kCountRetries = 10;  // block counts
constexpr int kWriteRetries = 5;   // writes, counted over the whole call

// Holds the device for one transfer; a second transfer asked for meanwhile is refused.
class DeviceGuard {
 public:
  DeviceGuard() : acquired_(!g_deviceBusy) { if (acquired_) g_deviceBusy = true; }
  ~DeviceGuard() { if (acquired_) g_deviceBusy = false; }
  bool acquired() const { return acquired_; }
 private:
  bool acquired_;
};

std::string Str(int64_t v) { return std::to_string(v); }

// The device of one transfer: its host adapter and SCSI ID and the command object, held for the transfer.
// A transfer asked for while another one runs is refused with a log line ("Device busy; <what><path>
// refused").
class DeviceTransfer {
 public:
  DeviceTransfer(const BlockRoutes& routes, std::string_view path, std::string_view what)
      : scsi_(routes.scsi ? *routes.scsi : SystemScsi()), code_(LeadingNumber(path)) {
    if (!guard_.acquired()) WriteLog("Device busy; " + std::string(what) + std::string(path) + " refused");
  }
  bool acquired() const { return guard_.acquired(); }
  int ha() const { return HostAdapterOfCode(code_); }
  int id() const { return ScsiIdOfCode(code_); }
  // The command object, addressed to this device.
  ScsiCommand& Addressed() {
    scsi_.SCSIID = id();
    scsi_.HostAdapter = ha();
    return scsi_;
  }

 private:
  DeviceGuard guard_;
  ScsiCommand& scsi_;
  int64_t code_;
};

// The disk progress window of one transfer (none when the routes have none): shown on request, closed on
// every way out of the transfer.
class ProgressWindow {
 public:
  explicit ProgressWindow(DiskProgress* window) : window_(window) {}
  ~ProgressWindow() {
    if (shown_) shown_->Close(StatusNestingCount() > 0);
  }
  void Open(std::string_view caption, std::string_view text) {
    shown_ = window_;
    if (shown_) shown_->Open(caption, text);
  }
  void SetPercent(int64_t percent) {
    if (shown_) shown_->SetPercent(static_cast<int>(std::clamp<int64_t>(percent, 0, 100)));
  }

 private:
  DiskProgress* window_;
  DiskProgress* shown_ = nullptr;
};

// The two-line text of the progress window: the caller's first line (or the layer's own), then the address.
std::string ProgressText(std::string_view statusText, std::string_view ownLine, std::string_view direction, int ha,
                         int id) {
  return std::string(statusText.empty() ? ownLine : statusText) + "\r\n" + std::string(direction) + Str(ha) +
         "; SCSI ID " + Str(id);
}

// After each chunk: a raised disk-pause flag asks whether to stop; true when the user wants to.
bool DiskPauseWantsStop(Asker& asker) {
  if (!g_diskPause) return false;
  SetCancelFlag(false);
  if (asker.Message("Do you want to cancel this operation?", kYesNo | kQuestion) == kYes) return true;
  g_diskPause = false;
  return false;
}

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes) {
    AppendHexByte(s, b);
    s += ' ';
  }
  return s;
}

std::string SenseString(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes) {
    if (b == 0) break;
    s += static_cast<char>(b);
  }
  return s;
}

// The sense data as text: printable bytes as they are, others as '.'.
std::string SenseInfo(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes) s += (b >= 32 && b < 127) ? static_cast<char>(b) : '.';
  return s;
}

std::vector<uint8_t> SafeSense(ScsiCommand& scsi) {
  try {
    return scsi.SenseBuffer();
  } catch (...) {
    return {};
  }
}

void LogSenseReport(ScsiCommand& scsi) {
  const auto sense = SafeSense(scsi);
  WriteLog("Sense Info: " + SenseInfo(sense), true);
  WriteLog("Sense Bytes: " + HexBytes(sense), true);
  WriteLog("Sense String: " + SenseString(sense), true);
}

void Sleep(std::chrono::milliseconds d) {
  if (d.count() > 0) std::this_thread::sleep_for(d);
}

int32_t ChunkSize() {
  if (g_settings.scsiBufferSize < 8192) g_settings.scsiBufferSize = 32768;
  return g_settings.scsiBufferSize;
}

std::vector<uint8_t> Read10(uint8_t op, uint32_t address, uint32_t count) {
  return {op, 0, static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
          static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), 0,
          static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count), 0};
}

// How one failing step of a device read, count or write ends.
enum class Outcome { Ok, Failed };

struct StepError {
  int32_t number = 0;
  int32_t systemError = 0;
  std::string description;
};

StepError FromException(const std::exception& ex) {
  if (auto* e = dynamic_cast<const Error*>(&ex)) return {e->number(), e->systemError(), e->description()};
  return {err::kDeviceIO, 0, ex.what()};
}

// Runs a step until it succeeds or retry(the step's error) says to give up; a cancel goes through.
template <typename F, typename R>
Outcome RetriedStep(F&& step, R&& retry) {
  for (;;) {
    try {
      step();
      return Outcome::Ok;
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& ex) {
      if (!retry(FromException(ex))) return Outcome::Failed;
    }
  }
}

// Error handling of a read step: ASPI-range errors other than a bus timeout, and error 49, are retried
// (the retry counter is shared by the whole call); anything else goes to the non-fatal box (put to the
// asker) and fails the read: the read depends on every chunk, so none is skipped.
template <typename F>
Outcome ReadStep(Asker& asker, ScsiCommand& scsi, int& retries, StepError& last, F&& step) {
  return RetriedStep(step, [&](const StepError& error) {
    last = error;
    WriteLog("ASPI Error (" + Str(scsi.HostAdapter) + ", " + Str(scsi.SCSIID) + ")");
    WriteLog("Error " + Str(last.number), true);
    WriteLog("Description: " + last.description, true);
    const auto sense = SafeSense(scsi);
    WriteLog("Sense Info: " + SenseInfo(sense), true);
    WriteLog("Sense String: " + SenseString(sense), true);
    if (last.number > 999 || last.number == 49) {
      if (last.number > 999 && last.description == kScsiBusTimeout) return false;
      Sleep(g_settings.retryDelay);
      if (++retries < kReadRetries) return true;
      if (last.number > 999) return false;
    }
    ShowNonFatalError(asker, last.number, last.systemError, last.description, "ReadSCSIBlocks");
    return false;
  });
}

// ---- Image files ----------------------------------------------------------------------------------------

struct File {
  int fd = -1;
  ~File() { if (fd >= 0) ::close(fd); }
};

// Length of a file in bytes, -1 when it does not exist.
int64_t FileBytes(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

int64_t RoundUpToStep(int64_t v, int64_t step) { return (v + step - 1) / step * step; }

// One span of an image read or write inside one part file.
struct PartSpan {
  int part;
  int64_t firstBlock;  // block within the part
  int64_t blocks;
  int64_t bufferOffset;  // bytes from the start of the transfer
};

std::vector<PartSpan> SplitAcrossParts(int64_t start, int64_t count) {
  std::vector<PartSpan> spans;
  int64_t b = start, done = 0;
  while (done < count) {
    const int part = static_cast<int>(b / kSplitBlocks);
    const int64_t within = b % kSplitBlocks;
    const int64_t n = std::min<int64_t>(count - done, kSplitBlocks - within);
    spans.push_back({part, within, n, done * kBlockSize});
    b += n;
    done += n;
  }
  return spans;
}

// The spans of a transfer that runs across the parts of a split image, when fits(index, span, spans) holds
// for every one of them; empty when a part cannot take its span (a transfer of blocks has at least one span).
template <typename Fits>
std::vector<PartSpan> FittingParts(int64_t start, int64_t count, Fits&& fits) {
  std::vector<PartSpan> spans = SplitAcrossParts(start, count);
  for (size_t i = 0; i < spans.size(); ++i)
    if (!fits(i, spans[i], spans.size())) return {};
  return spans;
}

bool PreadAll(int fd, uint8_t* p, int64_t n, int64_t pos) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, p, static_cast<size_t>(n), pos);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return true;  // past the end: the rest stays zero
    p += r;
    n -= r;
    pos += r;
  }
  return true;
}

bool PwriteAll(int fd, const uint8_t* p, int64_t n, int64_t pos) {
  while (n > 0) {
    const ssize_t r = ::pwrite(fd, p, static_cast<size_t>(n), pos);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false;
    p += r;
    n -= r;
    pos += r;
  }
  return true;
}

// Moves every span between the buffer and its part file (opened with openFlags); move(fd, span) is false
// when the span could not be moved. The part file and the error of the first span that failed, or nullopt.
struct PartFailure {
  std::string name;
  int error = 0;
};
template <typename Move>
std::optional<PartFailure> MoveSpans(const std::string& file, const std::vector<PartSpan>& spans, int openFlags,
                                     Move&& move) {
  for (const auto& s : spans) {
    const std::string name = ImagePartPath(file, s.part);
    File f;
    f.fd = ::open(name.c_str(), openFlags | O_CLOEXEC);
    if (f.fd < 0 || !move(f.fd, s)) return PartFailure{name, errno};
  }
  return std::nullopt;
}

uint8_t ReadImage(Asker& asker, std::string_view path, int32_t startBlock, int32_t count, uint8_t* dest) {
  const std::string file = ImageFileOf(path);
  const int64_t length = FileBytes(file);
  if (length < 0) {
    WriteLog("Image not found: " + file, true);
    ShowNonFatalError(asker, err::kFileNotFound, ENOENT, "File not found", "ReadVirtualDriveBlocks");
    return kFailed;
  }
  const int64_t end = (static_cast<int64_t>(startBlock) + count) * kBlockSize;
  std::vector<PartSpan> spans;
  const bool fullBase = length == static_cast<int64_t>(kSplitBlocks) * kBlockSize;
  // A full base file with a part beside it is a split image: the block after the base is part 1's first.
  const bool split = fullBase && FileBytes(ImagePartPath(file, 1)) >= 0;
  if (end <= length || (!split && end <= RoundUpToStep(length + kBlockSize, kBlockSize))) {
    spans.push_back({0, startBlock, count, 0});
  } else if (static_cast<int64_t>(startBlock) + count > kSplitBlocks - 1 && fullBase) {
    // Every part a read needs must exist; a part the read runs through must be full.
    spans = FittingParts(startBlock, count, [&](size_t i, const PartSpan& s, size_t n) {
      if (s.part == 0) return true;
      const int64_t partLength = FileBytes(ImagePartPath(file, s.part));
      const bool full = partLength == static_cast<int64_t>(kSplitBlocks) * kBlockSize;
      const bool covers = (s.firstBlock + s.blocks) * kBlockSize <= RoundUpToStep(partLength + kBlockSize, kBlockSize);
      return partLength >= 0 && covers && (i + 1 >= n || full);
    });
    if (spans.empty()) {
      ShowNonFatalError(asker, 5, 5, "Multi Disk not available; Read out of range", "ReadVirtualDriveBlocks");
      return kFailed;
    }
  } else {
    ShowNonFatalError(asker, 5, 5, "Disk Read out of range", "ReadVirtualDriveBlocks");
    return kFailed;
  }
  const auto failed = MoveSpans(file, spans, O_RDONLY, [&](int fd, const PartSpan& s) {
    return PreadAll(fd, dest + s.bufferOffset, s.blocks * kBlockSize, s.firstBlock * kBlockSize);
  });
  if (failed) {
    ShowNonFatalError(asker, err::kDeviceIO, failed->error, std::strerror(failed->error), "ReadVirtualDriveBlocks");
    return kFailed;
  }
  return kDone;
}

int32_t WriteImage(Asker& asker, std::string_view path, int32_t startBlock, int32_t count, const uint8_t* src) {
  const std::string file = ImageFileOf(path);
  const int64_t length = FileBytes(file);
  const int64_t end = (static_cast<int64_t>(startBlock) + count) * kBlockSize;
  std::vector<PartSpan> spans;
  if (length >= 0 && end <= length) {
    spans.push_back({0, startBlock, count, 0});
  } else if (length == static_cast<int64_t>(kSplitBlocks) * kBlockSize) {
    // A split image is one sequence of blocks across its parts; each part must already hold its span.
    spans = FittingParts(startBlock, count, [&](size_t, const PartSpan& s, size_t) {
      bool ok = FileBytes(ImagePartPath(file, s.part)) >= (s.firstBlock + s.blocks) * kBlockSize;
      // The parts before a used part must be full, or the used part does not belong to the image.
      for (int k = 1; ok && k < s.part; ++k)
        ok = FileBytes(ImagePartPath(file, k)) == static_cast<int64_t>(kSplitBlocks) * kBlockSize;
      return ok;
    });
  }
  if (spans.empty()) {
    ShowNonFatalError(asker, 5, 5, "Disk Write out of range", "WriteVirtualDriveBlocks");
    return kFailed;
  }
  const auto failed = MoveSpans(file, spans, O_WRONLY, [&](int fd, const PartSpan& s) {
    return PwriteAll(fd, src + s.bufferOffset, s.blocks * kBlockSize, s.firstBlock * kBlockSize);
  });
  if (failed) {
    const int e = failed->error;
    WriteLog("WB Failed, image " + failed->name + "; Last Error: " + std::strerror(e));
    NoteReportedError(std::string(std::strerror(e)) + ": " + failed->name);
    ShowNonFatalError(asker, err::kDeviceIO, e, std::strerror(e), "WriteVirtualDriveBlocks");
    return kFailed;
  }
  return kDone;
}

// ---- Devices --------------------------------------------------------------------------------------------

uint8_t ReadDevice(const BlockRoutes& routes, Asker& asker, std::string_view path, int32_t startBlock,
                   int32_t count, ByteBuffer& buffer, int64_t p, std::string_view statusText) {
  DeviceTransfer device(routes, path, "read of ");
  ProgressWindow progress(routes.progress ? routes.progress : asker.status().DiskProgressWindow());
  if (!device.acquired()) return kFailed;
  const int ha = device.ha(), id = device.id();
  ScsiCommand& scsi = device.Addressed();
  int retries = 0;
  StepError last;
  int t = 0;
  int64_t lastSector = 0;
  int64_t sectorsAsked = count;

  auto fail = [&]() -> uint8_t {
    int64_t at = lastSector;
    if (sectorsAsked > 20) {
      if (t == 5) at /= 4;
      if (!g_settings.readFailNoAlert)
        asker.Message(
            "Reading Failed: HA: " + Str(ha) + "; ID: " + Str(id) + " at " + Str(at) + "; Error: " + last.description,
            kOKOnly);
    }
    WriteLog("RB Failed, HA: " + Str(ha) + "; ID: " + Str(id) + " at " + Str(at) + "; Error: " + last.description);
    return kFailed;
  };

  if (ReadStep(asker, scsi, retries, last, [&] {
        const auto inq = scsi.Inquiry();
        t = inq.empty() ? 0 : inq[0];
      }) == Outcome::Failed)
    return fail();

  // Sector geometry.
  const int32_t m = g_settings.masterDriveOverride ? 0 : DriveOverrideMultiplier(ha, id);
  int32_t M = 0;
  if (m > 0) {
    M = m;
    t = 5;
  } else if (t == 5) {
    M = 4;
  }
  int64_t bs = ChunkSize();
  int64_t n = count, skip = 0, startSector = startBlock, sectorSize = kBlockSize;
  if (M > 0) {
    sectorSize = static_cast<int64_t>(M) * kBlockSize;
    skip = startBlock % M;
    startSector = startBlock / M;
    n = (skip + count + M - 1) / M;
  }
  bs = std::max<int64_t>(bs / sectorSize, 1) * sectorSize;  // whole sectors per chunk
  sectorsAsked = n;
  const int64_t end = p + static_cast<int64_t>(count) * kBlockSize;

  if (g_settings.advancedEngine) {
    // One raw call for the whole range; the raw reader does its own CD-ROM sector arithmetic.
    int32_t r = -1;
    if (routes.rawReader) {
      r = routes.rawReader(ha, id, startBlock, count, buffer.data() + p);
    } else {
      try {
        r = durnix::RBinDLL(ha, id, startBlock, count, buffer.MutableView(p, end - p));
      } catch (const Error& e) {
        WriteLog("Raw block read unavailable: " + e.description());
        r = -1;
      }
    }
    if (r != 0) {
      last = {err::kDeviceIO, r, "Raw block read failed; status " + Str(r)};
      WriteLog("ASPI Error (" + Str(ha) + ", " + Str(id) + ")");
      WriteLog("Error " + Str(r), true);
      WriteLog("Description: " + last.description, true);
      return fail();
    }
    return kDone;
  }

  scsi.CDBSize = 10;
  int64_t remaining = n * sectorSize;
  const int64_t total = remaining;
  int64_t c = 0;
  if (bs * 30 < remaining && statusText != kNoStatusDisplay && IsKnownProgramName())
    progress.Open("Reading...", ProgressText(statusText, "Reading SCSI-ATAPI Device...", "From Host ", ha, id));
  while (remaining > 0) {
    progress.SetPercent(100 - remaining * 100 / total);
    const int64_t k = std::min(remaining, bs);
    const int64_t sectors = (k + sectorSize - 1) / sectorSize;
    const int64_t s = startSector + bs * c / sectorSize;
    lastSector = s;
    std::vector<uint8_t> data;
    if (ReadStep(asker, scsi, retries, last, [&] {
          scsi.SCSIID = id;
          scsi.HostAdapter = ha;
          scsi.CDB = Read10(0x28, static_cast<uint32_t>(s), static_cast<uint32_t>(sectors));
          data = scsi.ExecuteIn(static_cast<uint32_t>(k));
          if (static_cast<int64_t>(data.size()) != k) {
            WriteLog("Error in RB: Returned buffer does not match requested length");
            WriteLog(Str(static_cast<int64_t>(data.size())), true);
            WriteLog(Str(k), true);
            LogSenseReport(scsi);
            throw Error(scsierr::kInternal, "Returned buffer does not match requested length", "ReadSCSIBlocks");
          }
        }) == Outcome::Failed)
      return fail();
    size_t from = 0;
    if (c == 0 && skip > 0) from = static_cast<size_t>(skip * kBlockSize);
    const int64_t avail = static_cast<int64_t>(data.size()) - static_cast<int64_t>(from);
    const int64_t copy = std::min(avail, end - p);
    if (copy > 0) std::memcpy(buffer.data() + p, data.data() + from, static_cast<size_t>(copy));
    p += std::max<int64_t>(copy, 0);
    if (p >= end) break;
    remaining -= bs;
    ++c;
    PumpMessages(asker);
    if (DiskPauseWantsStop(asker)) return kFailed;
  }
  return kDone;
}

// Error handling of a write step: errors of 1000 and up are retried (5 over the whole call, 0.5 s apart);
// any other error goes to the non-fatal box (put to the asker) and fails the write (a skipped chunk would be
// lost data).
template <typename F>
Outcome WriteStep(Asker& asker, int32_t startBlock, int& errors, StepError& last, F&& step) {
  return RetriedStep(step, [&](const StepError& error) {
    last = error;
    if (last.number < 1000) {
      ShowNonFatalError(asker, last.number, last.systemError, last.description, "WriteSCSIBlocks");
      return false;
    }
    Sleep(g_settings.writeRetryDelay);
    WriteLog("Error writing at: " + Str(startBlock) + ", ErrAmount " + Str(errors) + "; Error Number: " +
             Str(last.number) + "\r\n");
    ++errors;
    if (errors > kWriteRetries) {
      WriteLog("Error FAILED writing at: " + Str(startBlock) + ", ErrAmount " + Str(errors) + "; Error Number: " +
               Str(last.number) + "\r\n");
      return false;
    }
    return true;
  });
}

int32_t WriteDevice(const BlockRoutes& routes, Asker& asker, std::string_view path, int32_t startBlock,
                    int32_t count, const uint8_t* src, std::string_view statusText) {
  DeviceTransfer device(routes, path, "write to ");
  ProgressWindow progress(routes.progress ? routes.progress : asker.status().DiskProgressWindow());
  if (!device.acquired()) return kFailed;
  const int ha = device.ha(), id = device.id();
  ScsiCommand& scsi = device.Addressed();
  int errors = 0;
  StepError last;
  auto fail = [&]() -> int32_t {
    WriteLog("WB Failed, HA: " + Str(ha) + "; ID: " + Str(id) + "; Last Error: " + last.description);
    return kFailed;
  };
  const int64_t bs = ChunkSize();
  const int64_t b = bs / kBlockSize;
  int t = 0;
  if (WriteStep(asker, startBlock, errors, last, [&] {
        const auto inq = scsi.Inquiry();
        t = inq.empty() ? 0 : inq[0];
      }) == Outcome::Failed)
    return fail();
  if (t == 5) {
    asker.Message("Is CD-ROM; is read-only and cannot write...", kOKOnly);
    return kFailed;
  }
  // Blocks of another length than 512 bytes: refused, since a 512-byte block address would land elsewhere.
  int64_t blockLength = 0;
  const int32_t m = g_settings.masterDriveOverride ? 0 : DriveOverrideMultiplier(ha, id);
  if (m > 1) blockLength = static_cast<int64_t>(m) * kBlockSize;
  if (blockLength == 0) {
    try {
      scsi.CDBSize = 10;
      scsi.CDB = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      const auto cap = scsi.ExecuteIn(8);
      if (cap.size() >= 8) blockLength = (int64_t{cap[4]} << 24) | (cap[5] << 16) | (cap[6] << 8) | cap[7];
    } catch (const std::exception&) {
      blockLength = 0;  // the capacity is unknown; the device is written in 512-byte blocks as asked
    }
  }
  if (blockLength != 0 && blockLength != kBlockSize) {
    asker.Message("This drive uses " + Str(blockLength) + "-byte sectors; writing to it is not supported.", kOKOnly);
    WriteLog("WB refused, HA: " + Str(ha) + "; ID: " + Str(id) + "; block length " + Str(blockLength));
    return kFailed;
  }
  scsi.CDBSize = 10;
  int64_t left = count;
  const int64_t lastChunk = (count - 1) / b;
  g_diskPause = false;
  if (lastChunk > 29 && IsKnownProgramName())
    progress.Open({}, ProgressText(statusText, "Writing SCSI-ATAPI Device...", "To Host ", ha, id));
  for (int64_t i = 0; i <= lastChunk; ++i) {
    progress.SetPercent(lastChunk > 0 ? i * 100 / lastChunk : 0);
    const int64_t blockNo = startBlock + i * b;
    const int64_t nBlocks = std::min(b, left);
    left -= nBlocks;
    if (WriteStep(asker, startBlock, errors, last, [&] {
          scsi.SCSIID = id;
          scsi.HostAdapter = ha;
          scsi.CDBSize = 10;
          scsi.CDB = Read10(0x2A, static_cast<uint32_t>(blockNo), static_cast<uint32_t>(nBlocks));
          scsi.ExecuteOut(src + bs * i, static_cast<uint32_t>(nBlocks * kBlockSize));
        }) == Outcome::Failed)
      return fail();
    PumpMessages(asker);
    // The window's Cancel is honoured between chunks, as in reads.
    if (DiskPauseWantsStop(asker)) return kFailed;
  }
  return kDone;
}

}  // namespace

// ---- Public -----------------------------------------------------------------------------------------------

BlockPathKind KindOfBlockPath(std::string_view path) {
  // The path model's rule (foundation/paths.h): a device path is digits followed by "\" or the end, so a
  // PC file such as "1take.wav" stays a PC file.
  if (IsVirtualDrivePath(path)) return BlockPathKind::VirtualDrive;
  if (IsDevicePath(path)) return BlockPathKind::Device;
  return BlockPathKind::PcFile;
}

int64_t LeadingNumber(std::string_view path) {
  if (path.empty() || path[0] < '0' || path[0] > '9') return -1;
  int64_t v = 0;
  for (char ch : path) {
    if (ch < '0' || ch > '9') break;
    v = v * 10 + (ch - '0');
    if (v > 0x7fffffff) break;
  }
  return v;
}

std::string ImageFileOf(std::string_view path) {
  if (!path.empty() && path[0] == '{') {
    const size_t close = path.find('}');
    return std::string(path.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
  }
  return std::string(path);
}

std::string ImagePartPath(std::string_view imageFile, int k) {
  std::string s(imageFile);
  if (k > 0) s += std::to_string(k);
  return s;
}

BlockSettings& BlockOptions() { return g_settings; }

void LoadBlockSettings() { LoadBlockSettings(CurrentOptions<DeviceOptions>()); }

void LoadBlockSettings(const DeviceOptions& options) {
  g_settings.scsiBufferSize = static_cast<int32_t>(options.scsiBufferSize);
  if (g_settings.scsiBufferSize < 8192) g_settings.scsiBufferSize = 32768;
  g_settings.advancedEngine = options.advancedScsiEngine;
  g_settings.masterDriveOverride = options.masterDriveOverride;
  g_settings.readFailNoAlert = options.readFailNoAlert;
}

bool& GlobalDiskPause() { return g_diskPause; }
bool DeviceTransferBusy() { return g_deviceBusy; }

BlockRoutes ProgramBlockRoutes() {
  BlockRoutes routes;
  return routes;
}

int32_t DriveOverrideMultiplier(int hostAdapter, int scsiId) {
  return CurrentOptions<DeviceOptions>().DriveOverride(hostAdapter, scsiId);
}

uint8_t ReadSCSIBlocks(Asker& asker, std::string_view path, int32_t startBlock, int32_t count, ByteBuffer& buffer,
                       std::string_view statusText, int32_t mode) {
  return ReadSCSIBlocks(ProgramBlockRoutes(), asker, path, startBlock, count, buffer, statusText, mode);
}

uint8_t ReadSCSIBlocks(const BlockRoutes& routes, Asker& asker, std::string_view path, int32_t startBlock,
                       int32_t count, ByteBuffer& buffer, std::string_view statusText, int32_t mode) {
  WriteLog("Ready to read (in RB) " + std::string(path) + ", " + Str(startBlock) + ", " + Str(count));
  g_diskPause = false;
  ChunkSize();
  if (startBlock < 0 || count < 0) {
    WriteLog("Block range refused: " + Str(startBlock) + ", " + Str(count), true);
    return kFailed;
  }
  // An image is not asked for more blocks than it holds (with its partial last block) before the buffer for
  // them is allocated: a hostile block count in a directory would otherwise cost gigabytes first.
  // A split image's missing parts are the read's own message to give.
  const int64_t imageBytes = KindOfBlockPath(path) == BlockPathKind::Device ? -1 : FileBytes(ImageFileOf(path));
  if (imageBytes >= 0 && imageBytes != static_cast<int64_t>(kSplitBlocks) * kBlockSize &&
      static_cast<double>(startBlock) + count > GetBlockCount(routes, asker, path) + 2) {
    buffer = ByteBuffer();
    ShowNonFatalError(asker, 5, 5, "Disk Read out of range", "ReadVirtualDriveBlocks");
    return kFailed;
  }
  const int64_t p = mode == 1 ? kBlockSize : 0;
  buffer = ByteBuffer(static_cast<size_t>(p + static_cast<int64_t>(count) * kBlockSize));
  if (count == 0) return kDone;
  if (KindOfBlockPath(path) == BlockPathKind::Device)
    return ReadDevice(routes, asker, path, startBlock, count, buffer, p, statusText);
  return ReadImage(asker, path, startBlock, count, buffer.data() + p);
}

int32_t WriteSCSIBlocks(Asker& asker, std::string_view path, int32_t startBlock, int32_t count,
                        const ByteBuffer& buffer, std::string_view statusText) {
  return WriteSCSIBlocks(ProgramBlockRoutes(), asker, path, startBlock, count, buffer, statusText);
}

int32_t WriteSCSIBlocks(const BlockRoutes& routes, Asker& asker, std::string_view path, int32_t startBlock,
                        int32_t count, const ByteBuffer& buffer, std::string_view statusText) {
  ChunkSize();
  if (count > 0) CountWriteTowardsStop();
  if (startBlock < 0 || count < 0 || buffer.size() < static_cast<size_t>(count) * kBlockSize) {
    WriteLog("WB refused: " + std::string(path) + ", " + Str(startBlock) + ", " + Str(count) + "; buffer holds " +
             Str(static_cast<int64_t>(buffer.size())) + " bytes");
    return kFailed;
  }
  if (count == 0) return kDone;
  if (KindOfBlockPath(path) == BlockPathKind::Device)
    return WriteDevice(routes, asker, path, startBlock, count, buffer.data(), statusText);
  return WriteImage(asker, path, startBlock, count, buffer.data());
}

double GetBlockCount(Asker& asker, std::string_view path) { return GetBlockCount(ProgramBlockRoutes(), asker, path); }

double GetBlockCount(const BlockRoutes& routes, Asker& asker, std::string_view path) {
  if (KindOfBlockPath(path) != BlockPathKind::Device) {
    const std::string file = ImageFileOf(path);
    const int64_t length = FileBytes(file);
    if (length < 0) return 0;
    double blocks = static_cast<double>(length / kBlockSize);
    // Part files belong to the image only behind full parts.
    int64_t partLength = length;
    for (int k = 1; partLength == static_cast<int64_t>(kSplitBlocks) * kBlockSize; ++k) {
      partLength = FileBytes(ImagePartPath(file, k));
      if (partLength < 0) break;
      blocks += static_cast<double>(partLength / kBlockSize);
    }
    return blocks;
  }
  DeviceTransfer device(routes, path, "block count of ");
  if (!device.acquired()) return 1;
  const int ha = device.ha(), id = device.id();
  ScsiCommand& scsi = device.Addressed();
  int retries = 0;
  // Runs one step; false when the count has to give up.
  auto step = [&](auto&& f, bool& skipped) -> bool {
    skipped = false;
    for (;;) {
      try {
        f();
        return true;
      } catch (const Cancelled&) {
        throw;
      } catch (const std::exception& ex) {
        const StepError e = FromException(ex);
        if (e.number < 1000) {
          if (ShowNonFatalError(asker, e.number, e.systemError, e.description, "ReadSCSIBlocks") == kCancel)
            return false;
          skipped = true;
          return true;
        }
        if (e.description == kScsiBusTimeout) return false;
        Sleep(g_settings.retryDelay);
        if (++retries >= kCountRetries) return false;
      }
    }
  };
  int t = 0;
  bool skipped = false;
  if (!step([&] {
        const auto inq = scsi.Inquiry();
        t = inq.empty() ? 0 : inq[0];
      }, skipped))
    return 1;
  const int32_t m = g_settings.masterDriveOverride ? 0 : DriveOverrideMultiplier(ha, id);
  std::vector<uint8_t> cap;
  if (!step([&] {
        scsi.SCSIID = id;
        scsi.HostAdapter = ha;
        scsi.CDBSize = 10;
        scsi.CDB = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        cap = scsi.ExecuteIn(8);
        if (cap.size() < 8) throw Error(scsierr::kInternal, "Returned buffer does not match requested length");
      }, skipped) || skipped)
    return 1;
  const double lastLba = static_cast<double>((uint32_t{cap[0]} << 24) | (uint32_t{cap[1]} << 16) |
                                             (uint32_t{cap[2]} << 8) | cap[3]);
  const uint32_t blockLength = (uint32_t{cap[4]} << 24) | (uint32_t{cap[5]} << 16) | (uint32_t{cap[6]} << 8) | cap[7];
  // The count is the last block address + 1, in the block length the device reports.
  double perBlock = 1;
  if (blockLength >= kBlockSize && blockLength % kBlockSize == 0) perBlock = blockLength / kBlockSize;
  else if (t == 5) perBlock = 4;
  else if (m > 0) perBlock = m;
  return (lastLba + 1) * perBlock;
}

void PumpMessages(Asker& asker) { asker.status().PumpEvents(); }

// The program-name test: true when the running program's own file name, lower-cased, begins with this
// program's name (the window program; its headless probe shows no window, as no progress sink is set there).
bool IsKnownProgramName() {
  if (g_knownNameOverride) return *g_knownNameOverride;
  static const bool known = [] {
    std::error_code ec;
    std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !ec && name.rfind("velunor", 0) == 0;
  }();
  return known;
}

void SetKnownProgramNameOverride(std::optional<bool> value) { g_knownNameOverride = value; }

}  // namespace velunor
