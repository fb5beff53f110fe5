// Disk image copy in both directions (see diskcopy.h).
#include "devices/diskcopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <cstdio>

#include "devices/blocks.h"
#include "devices/detect.h"
#include "devices/device_options.h"
#include "devices/formatservices.h"
#include "devices/vdrives.h"
#include "foundation/dialogs.h"
#include "foundation/folders.h"
#include "foundation/error.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/process.h"
#include "foundation/prompts.h"
#include "foundation/question.h"
#include "foundation/status.h"

namespace velunor {

namespace fs = std::filesystem;

namespace {

// Widened to 64 bits before the multiplication, so the size of a part cannot overflow a 32-bit
// int.
constexpr int64_t kPartBytes = static_cast<int64_t>(kSplitBlocks) * kBlockSize;
const std::string kCrLf = "\r\n";

std::string Str(int64_t v) { return std::to_string(v); }

// A plain decimal number: whole numbers without a point, others with their significant decimals.
std::string Plain(double v) {
  std::ostringstream o;
  // The default of 6 digits would show 1234567 blocks as 1.23457e+06; 15 digits keep such counts
  // exact.
  o.precision(15);
  o << v;
  return o.str();
}

// Transfer size in bytes, cut down to whole 512-byte blocks: a setting of 10000 gives 19 blocks,
// or 9728 bytes. Values below 8192, zero and negatives included, become 32768, so that a chunk
// never comes out empty and the copy loops move forward.
int32_t ChunkBytes(const DeviceOptions& options) {
  int64_t bs = options.scsiBufferSize;
  if (bs < 8192) bs = 32768;
  return static_cast<int32_t>(bs / kBlockSize * kBlockSize);
}

// The image being written: temporary files beside the target, one per part.
class ImageWriter {
 public:
  explicit ImageWriter(std::string target) : target_(std::move(target)) {
    const fs::path t(target_);
    // The temporary name lies in the target's own folder because a rename works only within one
    // file system. The process id keeps two processes that copy to the same target from sharing
    // files: process 77 writes "a.img" as ".a.img.partial-77".
    tmpBase_ = (t.parent_path() / ("." + t.filename().string() + ".partial-" + Str(::getpid()))).string();
  }
  ~ImageWriter() {
    Close();
    // Leaving the scope before Place has finished, through a thrown error for instance, removes
    // the temporary files here.
    if (!placed_) Discard();
  }
  // Starts the file of the current part. Its name is recorded once the open has succeeded, so
  // tmpFiles_ stays in part order, which Place relies on when it numbers the targets.
  void Open() {
    Close();
    const std::string name = ImagePartPath(tmpBase_, part_);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) throw Error(err::kPathFileAccess, std::strerror(errno), "CopyDriveToVirtualDrive", errno);
    tmpFiles_.push_back(name);
    partBytes_ = 0;
  }
  void Write(const ByteBuffer& chunk) {
    // Files are opened on demand. After a full part is closed, the next chunk opens the next file,
    // so an image that ends exactly on a part boundary gets no empty extra part.
    if (fd_ < 0) Open();
    const uint8_t* p = chunk.data();
    size_t n = chunk.size();
    while (n > 0) {
      // write may take fewer bytes than offered or be interrupted by a signal, so the loop goes on
      // with the rest. A result of 0 counts as a failure, since retrying it might never end.
      const ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) throw Error(err::kDiskFull, std::strerror(errno), "CopyDriveToVirtualDrive", errno);
      p += w;
      n -= static_cast<size_t>(w);
    }
    partBytes_ += static_cast<int64_t>(chunk.size());
    total_ += static_cast<int64_t>(chunk.size());
    if (partBytes_ >= kPartBytes) {  // the next chunk starts the next part
      ++part_;
      Close();
    }
  }
  // Pads the last file so that the whole image is `bytes` long.
  void PadTo(int64_t bytes) {
    if (bytes <= total_ || tmpFiles_.empty()) return;
    Close();
    const int64_t last = static_cast<int64_t>(fs::file_size(tmpFiles_.back()));
    // total_ counts the bytes of all parts, so the last file grows by the difference only: with
    // 1000 bytes written in all, 600 of them in the last file, padding to 1024 makes that file 624
    // long. The added bytes read as zeros.
    fs::resize_file(tmpFiles_.back(), static_cast<uintmax_t>(last + bytes - total_));
    total_ = bytes;
  }
  void Close() {
    if (fd_ >= 0) {
      if (::close(fd_) != 0) {
        // Forgotten before the throw, so that a later Close does not close the same descriptor
        // number again; by then it could belong to another file.
        fd_ = -1;
        throw Error(err::kDeviceIO, std::strerror(errno), "CopyDriveToVirtualDrive", errno);
      }
      fd_ = -1;
    }
  }
  // Replaces the older image (all its parts) by the new files.
  std::vector<std::string> Place() {
    Close();
    // The older parts must go before the renames: an old image with more parts than the new one
    // would otherwise leave its surplus files behind, and ImageFiles would count them as part of
    // the new image.
    RemoveImageFiles(target_);
    std::vector<std::string> placed;
    for (size_t k = 0; k < tmpFiles_.size(); ++k) {
      const std::string dest = ImagePartPath(target_, static_cast<int>(k));
      fs::rename(tmpFiles_[k], dest);
      placed.push_back(dest);
    }
    // Set after the last rename, because the destructor discards the temporary files while this is
    // false.
    placed_ = true;
    return placed;
  }
  void Discard() {
    // Removal errors are ignored, since the destructor calls this and must not throw. The list is
    // cleared, so the destructor finds nothing to do after an explicit Discard.
    std::error_code ec;
    for (const auto& f : tmpFiles_) fs::remove(f, ec);
    tmpFiles_.clear();
  }

 private:
  std::string target_, tmpBase_;
  std::vector<std::string> tmpFiles_;
  int fd_ = -1;
  int part_ = 0;
  int64_t partBytes_ = 0, total_ = 0;
  bool placed_ = false;
};

// The file chooser of the image commands: no start folder.
std::string ChooseImageFile(Asker& asker, std::string_view fileName, std::string_view filter, bool open) {
  return ChooseFile(asker, {}, fileName, filter, open);
}

}  // namespace

int32_t GetCopyBlockCount(Asker& asker, std::string_view path, int32_t& startBlock, int32_t& endBlock,
                          const BlockRoutes& routes) {
  (void)startBlock;
  (void)endBlock;
  // An E-mu medium gets its header read first, for the checksum test and repair it offers.
  if (GetDeviceType(routes, asker, path) == family::kEmu) {
    fmtsvc::EmuDiskInfo info;
    ByteBuffer fat, folder;
    fmtsvc::ReadEmuDiskHeader(routes, asker, path, info, fat, folder);
  }
  const double blocks = GetBlockCount(routes, asker, path);
  // A double beyond the 32-bit range has no defined conversion to int32_t, so larger media are
  // capped at 0x7fffffff blocks; a fraction is cut off.
  return blocks > 0x7fffffff ? 0x7fffffff : static_cast<int32_t>(blocks);
}

std::vector<std::string> ImageFiles(const std::string& imagePath) {
  std::vector<std::string> files;
  std::error_code ec;
  // Without the base file the list is empty, even if numbered part files exist.
  if (!fs::exists(imagePath, ec)) return files;
  files.push_back(imagePath);
  for (int k = 1; fs::exists(ImagePartPath(imagePath, k), ec); ++k) files.push_back(ImagePartPath(imagePath, k));
  return files;
}

bool RemoveImageFiles(const std::string& imagePath) {
  std::error_code ec;
  fs::remove(imagePath, ec);
  // Unlike ImageFiles, this looks for parts even when the base file is missing. k advances whether
  // or not a removal worked, so a file that cannot be deleted does not hold up the loop.
  for (int k = 1; fs::exists(ImagePartPath(imagePath, k), ec); ++k) fs::remove(ImagePartPath(imagePath, k), ec);
  return !fs::exists(imagePath, ec) && !fs::exists(ImagePartPath(imagePath, 1), ec);
}

// Reads the source chunk by chunk and appends each chunk to an ImageWriter; a chunk that fails is
// replaced by a zeroed one of equal length, into which the sectors that read singly are put. The
// target path itself is not touched until Place at the end, so an error during the reading or a
// declined partial image leaves an older image as it was.
ImageCopyResult CopyBlocksToImage(Asker& asker, bool interactive, std::string_view sourcePath,
                                  const std::string& imagePath, int32_t blocks, std::string_view driveText,
                                  const BlockRoutes& routes) {
  ImageCopyResult result;
  result.blocks = blocks;
  const DeviceOptions options = CurrentOptions<DeviceOptions>();
  const bool fineGrain = options.fineGrainRead;
  const int32_t chunkBytes = ChunkBytes(options);
  const int32_t chunkBlocks = chunkBytes / kBlockSize;
  const std::string status = "Writing \"" + StripPath(imagePath) + "\" as a Virtual Drive..." + kCrLf;
  WriteLog("Copying " + std::string(driveText) + " (" + std::string(sourcePath) + ") to " + imagePath);
  ShowStatus(asker, 1, status, true);
  const StatusCloser closeStatus{asker};

  ImageWriter image(imagePath);
  image.Open();
  int64_t remaining = blocks;
  int64_t c = 0;
  int lastPercent = -1;
  while (remaining > 0) {
    const int64_t n = std::min<int64_t>(chunkBlocks, remaining);
    remaining -= n;
    // Just the last chunk can be shorter than chunkBlocks, so the chunk number times the full size
    // gives the right start: with 64-block chunks, chunk 3 starts at block 192.
    const int64_t first = c * chunkBlocks;
    ByteBuffer chunk;
    bool failed = false;
    if (ReadSCSIBlocks(routes, asker, sourcePath, static_cast<int32_t>(first), static_cast<int32_t>(n), chunk,
                       kNoStatusDisplay) != kDone) {
      failed = true;
      result.readErrors = true;
      const std::string line = "Error in reading sector " + Str(first) + " for " + Str(n) + " sectors.";
      WriteLog(line);
      result.errorReport += kCrLf + line;
      SetStatusText(asker, status + "Failed at sector " + Str(first));
      chunk = ByteBuffer(static_cast<size_t>(n) * kBlockSize);
      // The first chunk is retried sector by sector even with FineGrainRead off: it holds the
      // blocks whose signatures tell the family of the medium, and losing them all would leave the
      // image unrecognised.
      if (fineGrain || first == 0) {
        WriteLog("Trying to read individual sectors...", true);
        for (int64_t i = 0; i < n; ++i) {
          WriteLog("Attempting read of Sector " + Str(first + i) + " of " + Str(first) + "-" + Str(first + n - 1) +
                       "...",
                   true);
          ByteBuffer one;
          if (ReadSCSIBlocks(routes, asker, sourcePath, static_cast<int32_t>(first + i), 1, one, kNoStatusDisplay) !=
              kDone) {
            WriteLog("Failed reading sector " + Str(i) + " in block " + Str(first) + "!", true);
            result.errorReport += kCrLf + "Sector " + Str(first) + kCrLf + "Failed reading sector " + Str(i) + " also.";
            SetStatusText(asker, status + "Sector " + Str(first) + kCrLf + "Failed reading sector " + Str(i) + " also.");
          } else {
            WriteLog("Succeeded reading sector " + Str(i) + " in block " + Str(first) + "!", true);
            result.errorReport += kCrLf + "Sector " + Str(first) + kCrLf + "Succeeded reading sector " + Str(i) + "!";
            SetStatusText(asker, status + "Sector " + Str(first) + kCrLf + "Succeeded reading sector " + Str(i) + ".");
            // Each recovered sector goes to its own offset within the chunk; sectors that failed
            // again keep their zeros.
            chunk.Write(i * kBlockSize, one.View(0, kBlockSize));
          }
        }
      }
    }
    if (static_cast<int64_t>(chunk.size()) != chunkBytes) {
      WriteLog("Error in writing " + imagePath);
      WriteLog(Str(chunkBlocks), true);
      WriteLog(Str(static_cast<int64_t>(chunk.size())), true);
    }
    image.Write(chunk);
    ++c;
    const int64_t done = blocks - remaining;
    const int percent = static_cast<int>(static_cast<double>(done) / blocks * 100);
    // After a failure the text stays as it is, so the progress line does not overwrite the error
    // message at once; the percentage still moves.
    if (!failed)
      SetStatusText(asker, status + " " + Str(done / 2048) + "mb of " + Str(blocks / 2048) + "mb copied (" + Str(percent) +
                    "%)");
    if (percent != lastPercent) SetStatusPercent(asker, percent);
    lastPercent = percent;
    ShowStatus(asker, 0);
    if (CancelFlag()) {
      if (asker.Message("Do you want to cancel this operation?", kYesNo | kQuestion) == kYes) {
        result.cancelled = true;
        break;
      }
      // Without this reset, the answer No would be followed by the same question after the next
      // chunk.
      SetCancelFlag(false);
    }
  }
  // Rounds up to a multiple of 2048 blocks, 1 MiB at 512 bytes each: 2049 blocks become 4096,
  // while 2048 stay 2048. The count is widened first, so sizes near the 32-bit limit do not
  // overflow.
  const int64_t padded = (static_cast<int64_t>(blocks) + 2047) / 2048 * 2048 * kBlockSize;
  // A cancelled image is padded further down, and only if the user keeps it.
  if (!result.cancelled) image.PadTo(padded);
  image.Close();

  if (result.readErrors) {
    const fs::path log = DataFolder() / "VirtualDriveLog.log";
    std::error_code ec;
    // The old log goes first, so that a failed write cannot leave an earlier copy's report to be
    // taken for this one.
    fs::remove(log, ec);
    const fs::path tmp = log.string() + ".partial";
    {
      std::ofstream out(tmp, std::ios::binary);
      out << result.errorReport;
      out.close();
      // Testing the stream after close also catches errors from the final flush; only a completely
      // written report gets the log's name.
      if (out) fs::rename(tmp, log, ec);
    }
    // The viewer is only offered to someone who can see it, and the copy does not wait for it to close.
    if (!interactive)
      WriteLog("There were errors reading this device; the log is " + log.string());
    else if (asker.Message(
                 "There were errors reading this device; a log was written called VirtualDriveLog.log in your "
                 "Morphane folder. Click Yes to view it.",
                 kYesNo | kQuestion) == kYes)
      StartProgram({"xdg-open", log.string()});
  }
  if (result.cancelled) {
    if (asker.Message("Do you want to keep this Virtual Drive? (The Virtual Drive was not completely written.)",
                      kYesNo | kQuestion) != kYes) {
      // Returning without Place leaves result.files empty and the older image at the target in
      // place.
      image.Discard();
      result.kept = false;
      return result;
    }
    image.PadTo(padded);
  }
  result.files = image.Place();
  return result;
}

int32_t CopyDriveToVirtualDrive(Asker& asker, bool interactive, std::string_view devicePath,
                                std::string_view driveText, VirtualDriveTree* tree, const BlockRoutes& routes) {
  WriteLog("DeviceCode before Read Capacity: " + std::string(devicePath));
  int32_t s = 0, e = 0;
  const int32_t blocks = GetCopyBlockCount(asker, devicePath, s, e, routes);
  if (blocks == 0) {
    asker.Message("Your source is reporting zero capcity. Morphane cannot copy this drive.", kOKOnly);
    return 1;
  }
  WriteLog("DriveText: " + std::string(driveText));
  std::string path;
  for (;;) {
    std::string name = MakeLegalName(driveText);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    path = ChooseImageFile(asker, name + ".*",
                           "Virtual Drives|*.img|Nero Extension (*.nrg)|*.nrg|ISO Extension (*.iso)|*.iso", false);
    // Closing the file chooser returns 0, whereas Cancel at the free-space question returns 1.
    if (path.empty()) return 0;
    const double freeBlocks = std::floor(DiskFreeSpace(fs::path(path).parent_path().string()) / kBlockSize);
    if (freeBlocks >= blocks) break;
    const int a =
        asker.Message("Error: Not enough space on Drive " + fs::path(path).parent_path().string() + "." + kCrLf +
                          Str(blocks) + " blocks are needed, while only " + Plain(freeBlocks) + " blocks are free." +
                          kCrLf + kCrLf + "Click Yes to continue, No to retry, or Cancel to cancel.",
                      kYesNoCancel | kQuestion);
    // Yes goes on despite the shortage, Cancel leaves, and No falls through to the top of the
    // loop, where another file can be chosen.
    if (a == kYes) break;
    if (a == kCancel) return 1;
  }
  try {
    const ImageCopyResult r = CopyBlocksToImage(asker, interactive, devicePath, path, blocks, driveText, routes);
    if (!r.kept) return 0;
    // An incomplete image is registered with family 0 and is not probed. The braces mark the path
    // as a disk image, so that its contents are examined as a medium.
    const int fam = r.cancelled ? 0 : GetDeviceType(routes, asker, "{" + path + "}");
    AddVirtualDrive(asker, path, 1, fam, tree);
    std::error_code ec;
    const double length = static_cast<double>(fs::file_size(path, ec));
    asker.Message(path + " written; " + Plain(length / 2048) + " sectors (" + Plain(length) + " bytes; " +
                      Plain(length / 1024000) + "mb) written, 0 blocks cleaned.",
                  kOKOnly);
  } catch (const Cancelled&) {
    // Passed on to the caller without the error message below.
    throw;
  } catch (const Error& ex) {
    asker.Message("An error has occured reading this drive; Error " + Str(ex.number()) + ". Do you want to continue?",
                  kYesNo | kQuestion);
  }
  return 0;
}

// Copies the image to the same block positions on the device, chunk by chunk. A true result means
// the loop ran to its end; the user may have chosen to continue past failed chunks on the way.
bool WriteImageToDevice(Asker& asker, const std::string& imagePath, std::string_view devicePath,
                        const BlockRoutes& routes) {
  const std::string image = "{" + imagePath + "}";
  int32_t s = 0, e = 0;
  int64_t total = GetCopyBlockCount(asker, image, s, e, routes);
  const double deviceBlocks = GetBlockCount(routes, asker, devicePath);
  if (deviceBlocks < total) {
    if (asker.Message("The image holds " + Str(total) + " blocks, but the device holds only " + Plain(deviceBlocks) +
                          " blocks." + kCrLf + "Write only the blocks that fit?",
                      kOKCancel | kExclamation) != kOK)
      return false;
    // From here on total is the device's size, so no chunk reaches beyond its end.
    total = static_cast<int64_t>(deviceBlocks);
  }
  const std::string status = "Writing from Virtual Drive (" + imagePath + ").";
  ShowStatus(asker, 1, status, true);
  const StatusCloser closeStatus{asker};
  const int32_t chunkBlocks = ChunkBytes(CurrentOptions<DeviceOptions>()) / kBlockSize;
  int64_t written = 0;
  bool ok = true;
  for (int64_t c = 0; written < total; ++c) {
    const int64_t n = std::min<int64_t>(chunkBlocks, total - written);
    const int32_t at = static_cast<int32_t>(c * chunkBlocks);
    ByteBuffer chunk;
    bool failed = ReadSCSIBlocks(routes, asker, image, at, static_cast<int32_t>(n), chunk, kNoStatusDisplay) != kDone;
    // A chunk that could not be read is not written, so the device keeps its old contents there.
    // Both kinds of failure lead to the same question.
    if (!failed) failed = WriteSCSIBlocks(routes, asker, devicePath, at, static_cast<int32_t>(n), chunk) != kDone;
    // Failed chunks count too; otherwise the loop would run past the end of the image after the
    // user chose to continue.
    written += n;
    if (failed && asker.Message("Writing failed. Do you want to continue?", kYesNo | kQuestion) != kYes) {
      ok = false;
      break;
    }
    // The text is refreshed at multiples of 4096 blocks, which is every 64th chunk at 64 blocks
    // each, and once more at the end.
    if (written % 4096 == 0 || written == total) {
      char mb[64];
      std::snprintf(mb, sizeof mb, "(%.2fmb of %.2fmb)", written / 2048.0, total / 2048.0);
      SetStatusText(asker, status + " " + Str(written) + " blocks of " + Str(total) + " blocks..." + kCrLf + mb);
      SetStatusPercent(asker, static_cast<int>(static_cast<double>(written) / static_cast<double>(total) * 100));
    }
    ShowStatus(asker, 0);
    if (CancelFlag()) {
      // Stopping here leaves the chunks already written on the device.
      if (asker.Message("Do you want to cancel this operation?", kYesNo | kQuestion) == kYes) return false;
      SetCancelFlag(false);
    }
  }
  return ok;
}

int32_t WriteVirtualDriveToDrive(Asker& asker, std::string_view devicePath, std::string_view deviceCaption,
                                 const BlockRoutes& routes) {
  const std::string path = ChooseImageFile(asker, "*.img;*.nrg;*.iso", "Virtual Drives|*.img;*.nrg;*.iso", true);
  if (path.empty()) return 0;
  if (asker.Message("Are you sure you want to overwrite what is on " + std::string(deviceCaption) + "?",
                    kOKCancel | kExclamation) != kOK)
    return 0;
  // The result is dropped: the caller gets 0 whether the writing was completed or stopped.
  WriteImageToDevice(asker, path, devicePath, routes);
  return 0;
}

}  // namespace velunor
